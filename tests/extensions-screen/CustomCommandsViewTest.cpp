/*
 * Drives the custom commands page and its editor with clicks and typed keys, over a real store.
 * The page opens the editor, the editor writes to the store when saved, and the page then builds
 * its rows from the store. The tests therefore look at the store for what was saved and at the
 * rows for what is shown.
 */
#include "config/AccountScope.h"
#include "extensions-screen/CustomCommandsView.h"

#include "chrome/SettingsGroup.h"
#include "extensions-screen/CustomCommandEditor.h"
#include "extensions/CustomCommandStore.h"
#include "support/Wait.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

// Only the section's button rows stand for commands; other widgets in it are passed over. The
// tests call this again after a change and don't hold on to an old list.
QList<QPushButton *> commandRows(const CustomCommandsView &page)
{
    QList<QPushButton *> rows;
    for (QWidget *row : page.listSection()->rows()) {
        if (auto *button = qobject_cast<QPushButton *>(row))
            rows.append(button);
    }
    return rows;
}

TEST(CustomCommandsViewTest, a_command_saved_on_the_page_is_stored_under_its_normal_name)
{
    AccountScope accountScope;
    CustomCommandStore store{accountScope};
    CustomCommandsView page(store);
    page.show();
    EXPECT_TRUE(commandRows(page).isEmpty());

    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.editor() && page.editor()->isVisible(); }));
    CustomCommandEditor *editor = page.editor();
    EXPECT_EQ(editor->title(), u"New Command"_qs);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // The title shows the name as it will be stored: the slash, the blank and the exclamation mark
    // are dropped and the letters lowered, so "/Stand Up!" becomes standup.
    QTest::keyClicks(editor->nameField(), u"/Stand Up!"_qs);
    EXPECT_EQ(editor->title(), u"/standup"_qs);
    EXPECT_FALSE(editor->saveButton()->isEnabled()); // no prompt yet
    editor->promptField()->setPlainText(u"<b>Summarise</b> today"_qs);
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);

    ASSERT_EQ(store.commands().size(), 1);
    EXPECT_EQ(store.commands().first().name, u"standup"_qs);
    EXPECT_TRUE(store.commands().first().enabled);
    // The row may appear later than the stored command, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return commandRows(page).size() == 1; }));
    // The stored prompt shows as plain text, markup included.
    const QList<QLabel *> labels = commandRows(page).first()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
        return label->text() == u"<b>Summarise</b> today"_qs && label->textFormat() == Qt::PlainText;
    }));
}

TEST(CustomCommandsViewTest, the_switch_disables_and_a_blank_name_keeps_save_off)
{
    AccountScope accountScope;
    CustomCommandStore store{accountScope};
    CustomCommand command = CustomCommand::made();
    command.name = u"standup"_qs;
    command.prompt = u"Summarise"_qs;
    store.upsert(command);
    CustomCommandsView page(store);
    page.show();
    ASSERT_EQ(commandRows(page).size(), 1);
    auto *enabled = commandRows(page).first()->findChild<QCheckBox *>(u"enabledSwitch"_qs);
    ASSERT_NE(enabled, nullptr);
    enabled->click();
    EXPECT_FALSE(store.commands().first().enabled);

    CustomCommandEditor editor(store, CustomCommand::made());
    // The prompt is filled in first, so the name alone decides whether saving is possible. Names
    // without a letter or digit leave nothing usable.
    editor.promptField()->setPlainText(u"\n"_qs);
    for (const QString &name : {u"!!!"_qs, u"__"_qs}) {
        editor.nameField()->setText(name);
        EXPECT_FALSE(editor.saveButton()->isEnabled()) << name.toStdString();
    }
    editor.nameField()->setText(u"ok"_qs);
    EXPECT_TRUE(editor.saveButton()->isEnabled()); // line breaks count as a written prompt
}

} // namespace
