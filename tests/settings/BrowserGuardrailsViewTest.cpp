#include "chrome/SettingsGroup.h"
#include "chrome/SettingsSwitch.h"
#include "config/BrowserGuardrails.h"
#include "platform/UserDefaults.h"
#include "settings/BrowserGuardrailsView.h"
#include "settings/GuardrailEntryRow.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

QStringList shownEntries(const QList<GuardrailEntryRow *> &rows)
{
    QStringList entries;
    for (GuardrailEntryRow *row : rows)
        entries << row->entry();
    return entries;
}

TEST(BrowserGuardrailsView, sections_and_texts)
{
    UserDefaults guardDefaults;
    BrowserGuardrails guard{guardDefaults};
    BrowserGuardrailsView view(guard);
    ASSERT_EQ(view.sections().size(), 3);
    EXPECT_EQ(view.headerOf(view.sections()[0]), nullptr);
    EXPECT_EQ(view.headerOf(view.sections()[1])->text(), QStringLiteral("Blocked sites"));
    EXPECT_EQ(view.headerOf(view.sections()[2])->text(), QStringLiteral("Allowed sites"));
    EXPECT_EQ(
        view.footerOf(view.sections()[1])->text(),
        QStringLiteral("Always blocked, including subdomains — e.g. \"example.com\" also blocks \"m.example.com\"."));
    EXPECT_TRUE(view.footerOf(view.sections()[0])->text().startsWith(QStringLiteral("Blocks raw-IP addresses")));
    EXPECT_TRUE(view.footerOf(view.sections()[2])->text().startsWith(QStringLiteral("Strict mode: when the toggle")));
    EXPECT_TRUE(view.heuristicsSwitch()->isChecked());
    EXPECT_FALSE(view.allowlistSwitch()->isChecked());
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Browser Guardrails"));
}

TEST(BrowserGuardrailsView, adds_ignores_duplicates_deletes_and_keeps_entries_across_a_restart)
{
    {
        UserDefaults guardDefaults;
        BrowserGuardrails guard{guardDefaults};
        BrowserGuardrailsView view(guard);
        view.show();
        QLineEdit *field = view.newDenyField();
        EXPECT_FALSE(view.addDenyButton()->isEnabled());
        QTest::keyClicks(field, QStringLiteral(" \t "));
        EXPECT_FALSE(view.addDenyButton()->isEnabled()) << "blanks and tabs alone add nothing";
        field->setText(QStringLiteral("  Example.COM \t"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(guard.denylist().isEmpty()) << "Return does nothing";
        view.addDenyButton()->click();
        EXPECT_EQ(guard.denylist(), QStringList{QStringLiteral("example.com")});
        EXPECT_TRUE(field->text().isEmpty());

        field->setText(QStringLiteral("EXAMPLE.com"));
        view.addDenyButton()->click();
        EXPECT_EQ(guard.denylist(), QStringList{QStringLiteral("example.com")});
        EXPECT_EQ(field->text(), QStringLiteral("EXAMPLE.com")) << "a duplicate leaves the field as typed";

        field->setText(QStringLiteral("https://tracker.example/page"));
        view.addDenyButton()->click();
        field->setText(QStringLiteral("ads.example"));
        view.addDenyButton()->click();
        view.newAllowField()->setText(QStringLiteral("Docs.Example.org"));
        view.addAllowButton()->click();
        view.allowlistSwitch()->click();
        view.heuristicsSwitch()->click();
        ASSERT_TRUE(waitUntil([&] { return view.denyRows().size() == 3; }));
        EXPECT_EQ(shownEntries(view.denyRows()),
                  (QStringList{QStringLiteral("example.com"), QStringLiteral("https://tracker.example/page"),
                               QStringLiteral("ads.example")}));

        // Delete key on the middle row.
        GuardrailEntryRow *middle = view.denyRows().at(1);
        middle->setFocus();
        QTest::keyClick(middle, Qt::Key_Delete);
        EXPECT_EQ(guard.denylist(), (QStringList{QStringLiteral("example.com"), QStringLiteral("ads.example")}));
        ASSERT_TRUE(waitUntil([&] { return view.denyRows().size() == 2; }));

        // The context menu's Delete on the allowed site.
        ASSERT_EQ(view.allowRows().size(), 1);
        GuardrailEntryRow *allowed = view.allowRows().first();
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu && !menu->actions().isEmpty())
                menu->actions().first()->trigger();
            if (menu)
                menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), allowed->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(allowed, &event);
        EXPECT_TRUE(guard.allowlist().isEmpty());
        view.newAllowField()->setText(QStringLiteral("docs.example.org"));
        view.addAllowButton()->click();
    }
    UserDefaults::reopenAllForTesting();
    UserDefaults restartedDefaults;
    BrowserGuardrails restarted{restartedDefaults};
    EXPECT_EQ(restarted.denylist(), (QStringList{QStringLiteral("example.com"), QStringLiteral("ads.example")}));
    EXPECT_EQ(restarted.allowlist(), QStringList{QStringLiteral("docs.example.org")});
    EXPECT_TRUE(restarted.allowlistEnabled());
    EXPECT_FALSE(restarted.heuristicsEnabled());
    BrowserGuardrailsView again(restarted);
    EXPECT_EQ(shownEntries(again.denyRows()), restarted.denylist());
    EXPECT_TRUE(again.allowlistSwitch()->isChecked());
    EXPECT_FALSE(again.heuristicsSwitch()->isChecked());
}

} // namespace
