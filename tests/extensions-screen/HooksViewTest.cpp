/*
 * Drives the hooks page through its rows, its editor and its empty label, against a real store for
 * the active account scope. Adding or clicking a row opens an editor; saving writes to the store,
 * and the page then shows the store's list. Closing an editor and redrawing rows may take a turn
 * of the event loop, so most steps wait for their result before the next one begins. Rows and
 * editors are asked for again after each change, because an earlier pointer may no longer be the
 * one on show.
 */
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsPalette.h"
#include "chrome/SettingsRow.h"
#include "chrome/SettingsSwitch.h"
#include "chrome/SheetChrome.h"
#include "config/AccountScope.h"
#include "extensions-screen/HookEditor.h"
#include "extensions-screen/HookRow.h"
#include "extensions-screen/HooksView.h"
#include "extensions/HookStore.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

using vantle::test::saveScreenshot;
using vantle::test::screenshotFolder;
using vantle::test::waitUntil;

namespace {

// Keeps the store's order, so comparing the result also checks the place of each hook.
QStringList hookNames(const HookStore &store)
{
    QStringList names;
    for (const Hook &hook : store.hooks())
        names.append(hook.name);
    return names;
}

class HooksViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<HooksView>(store, theme);
        view->setPalette(settingsPalette(theme.palette()));
        view->resize(700, 600);
        // The page has to be shown, because isVisible() is false for the children of a hidden
        // window.
        view->show();
    }
    // Back to the guest scope, even when a test stopped at a failed ASSERT while an account was
    // active.
    void TearDown() override { setActiveAccountScope(accountScope, {}); }

    // Returns whatever editor the page has after the click, which is null if none opened. The
    // pointer is good only until that editor closes.
    HookEditor *openAdd()
    {
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        return view->editor();
    }
    // Selects the old text first, so the typed keys replace it when an existing hook is edited.
    static void typeInto(HookEditor *editor, const QString &name, const QString &prompt)
    {
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), name);
        editor->promptField()->selectAll();
        QTest::keyClicks(editor->promptField(), prompt);
    }

    // The page and the stores use what stands above them here. Members are destroyed in reverse
    // order, so the view goes first.
    AccountScope accountScope;
    HookStore store{accountScope};
    ThemeStore theme{accountScope};
    std::unique_ptr<HooksView> view;
};

TEST_F(HooksViewTest, adds_edits_toggles_and_deletes_hooks)
{
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->emptyLabel()->text(), QString::fromUtf8(HooksView::EmptyText));

    HookEditor *editor = openAdd();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->chrome()->titleLabel()->text(), u"New Hook"_qs);
    EXPECT_EQ(editor->size(), QSize(560, 540));
    typeInto(editor, u"remind-tests"_qs, u"run the test suite"_qs);
    EXPECT_EQ(editor->chrome()->titleLabel()->text(), u"remind-tests"_qs);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // The page reports no editor once the sheet is gone. Without the wait, the next openAdd()
    // could get the old one.
    ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));

    ASSERT_EQ(view->rows().size(), 1);
    EXPECT_FALSE(view->emptyLabel()->isVisible());
    const Hook saved = store.hooks().first();
    // The event picker was not touched, so this is the default event of a new hook.
    EXPECT_EQ(saved.event, HookEvent::afterAgentReply);
    EXPECT_TRUE(saved.enabled);

    // A second hook at session start, then an edit of the first keeps its place.
    editor = openAdd();
    typeInto(editor, u"conventions"_qs, u"read CONVENTIONS.md"_qs);
    editor->eventPicker()->setCurrentIndex(1);
    EXPECT_TRUE(editor->eventFooter().startsWith(u"Runs once at the start of a new conversation"_qs));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 2 && view->editor() == nullptr; }));
    EXPECT_EQ(store.hooks().at(1).event, HookEvent::sessionStart);

    QTest::mouseClick(view->rows().first(), Qt::LeftButton);
    editor = view->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->nameField()->text(), u"remind-tests"_qs);
    EXPECT_TRUE(editor->eventFooter().startsWith(u"Runs once the agent finishes a turn"_qs));
    typeInto(editor, u"lint"_qs, u"check for lint errors"_qs);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    // Saving an edit replaces the hook in its place: lint stands where remind-tests was, still
    // first, and under the same id. Had the edit been stored as a new hook, there would be three
    // names.
    EXPECT_EQ(hookNames(store), (QStringList{u"lint"_qs, u"conventions"_qs}));
    EXPECT_EQ(store.hooks().first().id, saved.id);

    // Cancel leaves the list as it was.
    editor = openAdd();
    typeInto(editor, u"dropped"_qs, u"never saved"_qs);
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    EXPECT_EQ(store.hooks().size(), 2);

    view->rows().first()->enabledSwitch()->click();
    // The store changes first and the row follows, so each is waited for. The row is fetched anew
    // because the list may have been rebuilt.
    ASSERT_TRUE(waitUntil([&] { return !store.hooks().first().enabled; }));
    ASSERT_TRUE(waitUntil([&] { return !view->rows().first()->enabledSwitch()->isChecked(); }));

    // The Delete key removes the focused row at once.
    view->rows().first()->setFocus();
    QTest::keyClick(view->rows().first(), Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 1; }));
    EXPECT_EQ(hookNames(store), QStringList{u"conventions"_qs});
    // A second store over the same scope reads what was saved, so this fails if the changes lived
    // only in the first store's memory.
    EXPECT_EQ(HookStore(accountScope).hooks(), store.hooks()) << "saved";
}

TEST_F(HooksViewTest, save_stays_disabled_for_a_blank_name_or_prompt)
{
    HookEditor *editor = openAdd();
    ASSERT_NE(editor, nullptr);
    struct Case
    {
        QString name;
        QString prompt;
        bool valid;
    };
    // A no-break space and tabs count as blank, but line breaks count as a written prompt, so
    // "\n\n" can be saved. Blanks around a name don't stop it from being saved either.
    const QList<Case> cases{
        {QString(), QString(), false},        {u"name"_qs, QString(), false}, {u" \t "_qs, u"prompt"_qs, false},
        {u"name"_qs, u"\u00a0 \t"_qs, false}, {u"name"_qs, u"\n\n"_qs, true}, {u" padded "_qs, u"prompt"_qs, true},
    };
    for (const Case &c : cases) {
        editor->nameField()->setText(c.name);
        editor->promptField()->setPlainText(c.prompt);
        EXPECT_EQ(editor->saveButton()->isEnabled(), c.valid) << c.name.toStdString() << '|' << c.prompt.toStdString();
    }
    // A name of blanks is shown as it is.
    editor->nameField()->setText(u"  "_qs);
    EXPECT_EQ(editor->chrome()->titleLabel()->text(), u"  "_qs);
    // Closes the editor without saving, so the test leaves no hook behind.
    editor->reject();
}

TEST_F(HooksViewTest, a_scope_switch_swaps_the_list)
{
    Hook guest = Hook::made();
    guest.name = u"guest hook"_qs;
    guest.prompt = u"p"_qs;
    store.upsert(guest);
    ASSERT_EQ(view->rows().size(), 1);

    // The account has no hooks of its own yet, so the guest's hook must vanish from the page and
    // the empty label must return.
    setActiveAccountScope(accountScope, u"acct-hooks-view"_qs);
    ASSERT_TRUE(waitUntil([&] { return view->rows().isEmpty() && view->emptyLabel()->isVisible(); }));
    HookEditor *editor = openAdd();
    typeInto(editor, u"account hook"_qs, u"q"_qs);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 1; }));

    setActiveAccountScope(accountScope, {});
    // Each scope holds one hook, so the number of rows can't tell them apart. The names in the
    // store are waited for first, and the row's own name is checked last.
    ASSERT_TRUE(waitUntil([&] { return hookNames(store) == QStringList{u"guest hook"_qs}; }));
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 1; }));
    EXPECT_EQ(view->rows().first()->hook().name, u"guest hook"_qs);
}

// Pictures of the page and its editor in a dark and a light theme, for a
// person to look at. Runs only when VANTLE_SCREENSHOT_DIR names a folder.
TEST_F(HooksViewTest, screenshots_in_dark_and_light)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "set VANTLE_SCREENSHOT_DIR to take the pictures";
    // One of the three hooks is switched off, so the pictures show the switch in both positions.
    for (const auto &[name, prompt, event, enabled] :
         {std::tuple{u"remind-tests"_qs, u"Run the whole test suite and fix anything that fails."_qs,
                     HookEvent::afterAgentReply, true},
          std::tuple{u"conventions"_qs, u"Read CONVENTIONS.md before you start."_qs, HookEvent::sessionStart, true},
          std::tuple{u"changelog"_qs, u"Update CHANGELOG.md with what changed."_qs, HookEvent::afterAgentReply,
                     false}}) {
        Hook hook = Hook::made();
        hook.name = name;
        hook.prompt = prompt;
        hook.event = event;
        hook.enabled = enabled;
        store.upsert(hook);
    }
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        // The page doesn't get its palette from the theme here, so it is set by hand after each
        // change, as in SetUp.
        view->setPalette(settingsPalette(theme.palette()));
        // Lets pending layout and style changes take effect before the picture is taken.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*view, u"hooks-page-"_qs + rawValue(look)));
        QTest::mouseClick(view->rows().first(), Qt::LeftButton);
        HookEditor *editor = view->editor();
        ASSERT_NE(editor, nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*editor, u"hooks-editor-"_qs + rawValue(look)));
        // The editor must be gone before the next theme, or it would still stand open when the
        // page is pictured.
        editor->reject();
        ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    }
}

} // namespace
