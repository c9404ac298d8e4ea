/*
 * Tests what a conversation screen shows when there is nothing to read yet, and the sheet that
 * brings saved chats back. The welcome tests step a hand-driven clock and read the wallpaper's
 * tip, glow and cursor after known spans of time. The history tests save chats through the store
 * under a chosen time, then work the sheet with mouse and key events and compare its rows with the
 * files on disk. Both groups take the model, the theme store, the services and the scripted
 * replies from ScreenFixture, so each model run ends with a reply the test has set beforehand.
 */
#include "ScreenFixture.h"

#include "conversation-model/ConversationDays.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-screen/AnimationClock.h"
#include "conversation-screen/CenterOverlay.h"
#include "conversation-screen/ConversationHistoryView.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TerminalWallpaper.h"
#include "platform/ReduceMotion.h"
#include "runtime/SideChannel.h"
#include "theme/AppTheme.h"
#include "theme/ThemeStore.h"
#include "support/BoundByFileModes.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Animations step by hand, and the desktop's reduce-motion answer is the test's.
class WelcomeTest : public ScreenFixture
{
protected:
    // The base fixture comes first here and last in TearDown, so the manual clock and the faked
    // setting are in place only while it is up. The lambda reads `reduce` at each call, so a test
    // can change the answer midway.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        AnimationClock::setManualForTesting(true);
        setReduceMotionForTesting([this] { return reduce; });
    }
    void TearDown() override
    {
        // The hook captured this fixture, so it has to be replaced before the object goes; a later
        // call through it would read a dead field.
        setReduceMotionForTesting({});
        AnimationClock::setManualForTesting(false);
        ScreenFixture::TearDown();
    }
    // One tick per 100 ms of the clock, as frames would come.
    static void play(TerminalWallpaper &wallpaper, int ms)
    {
        // The division drops a remainder: 250 ms would move the clock by 200 only. Spans passed
        // here should be multiples of 100.
        for (int i = 0; i < ms / 100; ++i)
            wallpaper.clock()->advance(100);
    }
    TerminalWallpaper *wallpaperOf(TerminalView &view)
    {
        // Null means the overlay holds no wallpaper object, which is stronger than a hidden one;
        // the tests rely on that difference.
        return view.centerOverlay()->findChild<TerminalWallpaper *>();
    }

    // Off by default, so the animations run unless a test turns it on.
    bool reduce = false;
};

class HistoryTest : public ScreenFixture
{
protected:
    // A saved chat last updated at `updatedAt`; its file's path.
    QString saveChat(const QString &prompt, const QDateTime &updatedAt)
    {
        // The store's clock stands at `updatedAt` during the save, then goes back to the default
        // so that later saves are not dated in the past. The path returned is worked out from the
        // same id and time, so it names the saved file only if all three steps use the same
        // `updatedAt`.
        ConversationStore &store = appServices.conversations();
        store.setClockForTesting([updatedAt] { return updatedAt; });
        const QUuid id = QUuid::createUuid();
        // The line is stored as it appears in the terminal, with "$ " in front; the history rows
        // show the title without it.
        store.save(id, updatedAt, {TerminalLine::make(QStringLiteral("$ ") + prompt, TerminalLine::Style::prompt)});
        store.setClockForTesting({});
        return ConversationStore::folderPath() + u'/' + SavedConversation::fileName(id, updatedAt);
    }
    static QByteArray contents(const QString &path)
    {
        // A file that cannot be opened reads as empty bytes, the same as an empty file.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList titles(const ConversationHistoryView &sheet)
    {
        // Keeps the order of the sheet's rows, so comparing the list also checks the sorting.
        QStringList list;
        for (const SavedConversation &conversation : sheet.rowConversations())
            list.append(conversation.title);
        return list;
    }
    static QListWidgetItem *rowItem(const ConversationHistoryView &sheet, const QString &title)
    {
        // The text alone is not enough: an item counts only if it also carries a conversation
        // under ConversationRole, so one that merely shows the same text is passed over. Null when
        // no row matches.
        for (int i = 0; i < sheet.list()->count(); ++i) {
            QListWidgetItem *item = sheet.list()->item(i);
            if (item->data(Qt::AccessibleTextRole).toString() == title
                && item->data(ConversationHistoryView::ConversationRole).isValid())
                return item;
        }
        return nullptr;
    }
    static void click(const ConversationHistoryView &sheet, QListWidgetItem *item)
    {
        // visualItemRect answers in the viewport's coordinates, so the click has to go to the
        // viewport and not to the list widget around it.
        const QRect rect = sheet.list()->visualItemRect(item);
        QTest::mouseClick(sheet.list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

} // namespace

// The first tip is read before any tick, then one after each of nine beats, which makes ten
// entries. With nine tips the tenth entry is the first tip again and the index is back at 0.
TEST_F(WelcomeTest, tips_change_every_three_seconds_and_come_round_again)
{
    TerminalWallpaper wallpaper(themeStore, nullptr, AnimationClock::manual());
    wallpaper.resize(600, 500);
    wallpaper.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wallpaper));

    QStringList seen{wallpaper.tip().cmd};
    for (int beat = 1; beat <= 9; ++beat) {
        play(wallpaper, TerminalWallpaper::BeatMs);
        seen.append(wallpaper.tip().cmd);
    }

    EXPECT_EQ(seen, (QStringList{"help", "agent build a todo app", "/skills", "/mcp", "remote", "ui new login",
                                 "db list", "/cost", "clear", "help"}));
    EXPECT_EQ(wallpaper.index(), 0);
    saveShotsInBothThemes(wallpaper, themeStore, QStringLiteral("wallpaper"));
}

// Glow and cursor share one clock but have different half periods, 1.6 s and 0.6 s, so the test
// stops at the turning points of each, where the expected value is exactly 0 or 1.
TEST_F(WelcomeTest, animations_follow_their_clock_and_stand_still_under_reduce_motion)
{
    TerminalWallpaper wallpaper(themeStore, nullptr, AnimationClock::manual());
    wallpaper.resize(600, 500);
    wallpaper.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wallpaper));
    EXPECT_DOUBLE_EQ(wallpaper.glowAmount(), 0.0);
    EXPECT_DOUBLE_EQ(wallpaper.cursorOpacity(), 1.0);
    play(wallpaper, TerminalWallpaper::BlinkHalfPeriodMs);
    EXPECT_NEAR(wallpaper.cursorOpacity(), 0.0, 1e-9); // faded out in 0.6 s
    // The clock already stands at 600 ms, so only the remaining 1000 ms are played to reach the
    // glow's peak at 1600 ms.
    play(wallpaper, TerminalWallpaper::GlowHalfPeriodMs - TerminalWallpaper::BlinkHalfPeriodMs);
    EXPECT_NEAR(wallpaper.glowAmount(), 1.0, 1e-9); // swelled in 1.6 s
    play(wallpaper, TerminalWallpaper::GlowHalfPeriodMs);
    EXPECT_NEAR(wallpaper.glowAmount(), 0.0, 1e-9); // and back

    // Changing the field does nothing to a wallpaper already on screen; hiding and showing it
    // makes it ask again.
    reduce = true;
    wallpaper.hide();
    wallpaper.show(); // each appearance reads the setting again
    // Long enough to expose a moving cursor: 27000 ms is 22 full blinks of 1200 ms and a half one,
    // which would leave its opacity at 0 and not at the resting 1.
    play(wallpaper, 27000);
    EXPECT_EQ(wallpaper.tip().cmd, QStringLiteral("help"));
    EXPECT_EQ(wallpaper.tip().note, QStringLiteral("Browse every command"));
    EXPECT_DOUBLE_EQ(wallpaper.glowAmount(), 0.0);
    EXPECT_DOUBLE_EQ(wallpaper.cursorOpacity(), 1.0);
}

// Follows one view through empty, running, filled and cleared again. The wallpaper belongs only to
// the empty and idle state, so it has to go as soon as a run starts and come back once the
// transcript is emptied.
TEST_F(WelcomeTest, an_empty_idle_conversation_shows_the_wallpaper_until_its_first_line)
{
    TerminalView view(model.get(), themeStore);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.centerOverlay()->indicator(), CenterOverlay::Indicator::wallpaper);
    TerminalWallpaper *wallpaper = wallpaperOf(view);
    ASSERT_TRUE(wallpaper);
    EXPECT_TRUE(wallpaper->isVisible());
    // Moves the tip away from the first one, so that the index of 0 checked at the end shows a
    // fresh start and not a wallpaper that never moved.
    play(*wallpaper, 4 * TerminalWallpaper::BeatMs);
    EXPECT_EQ(wallpaper->index(), 4);
    saveShotsInBothThemes(view, view.theme(), QStringLiteral("welcome"));

    script.replies = {RecordingDispatcher::Script::text({QStringLiteral("hello back")})};
    model->composer().setInputText(QStringLiteral("hello"));
    model->composer().submit(false);
    // Checked straight after submit, before the event loop turns again: the overlay changes within
    // the call itself.
    EXPECT_NE(view.centerOverlay()->indicator(), CenterOverlay::Indicator::wallpaper); // the run starts
    ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));
    // The wallpaper is no longer found in the overlay, so the pointer taken above must not be used
    // from here on; the checks below look it up again.
    EXPECT_FALSE(wallpaperOf(view));

    // A cleared reply empties the transcript instead of adding to it, which brings the screen back
    // to its welcome state.
    script.replies = {ConsoleReply::cleared()};
    model->composer().setInputText(QStringLiteral("clear"));
    model->composer().submit(false);
    ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));
    ASSERT_TRUE(model->transcript().lines().isEmpty());
    ASSERT_TRUE(wallpaperOf(view));
    EXPECT_EQ(wallpaperOf(view)->index(), 0);
    EXPECT_EQ(wallpaperOf(view)->tip().cmd, QStringLiteral("help"));
}

// While an opened project's chats are looked up the transcript is empty for
// a moment only: the wallpaper drawn then cost the window's first drawing
// half its time, and the chat, or a line saying where the user is, comes
// right after.
TEST_F(WelcomeTest, no_wallpaper_while_an_opened_projects_chat_is_looked_up)
{
    TerminalView view(model.get(), themeStore);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(wallpaperOf(view));

    TempProject other;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const SavedConversation chat{QUuid::createUuid(),
                                 QStringLiteral("today"),
                                 now,
                                 now,
                                 {{QStringLiteral("$ hello"), QStringLiteral("prompt"), std::nullopt}},
                                 {}};
    // The chat has to be on disk before the root changes, since the lookup starts with that
    // change.
    other.write(QString::fromLatin1(SideChannel::Conversations) + u'/' + chat.fileName(), chat.encode());
    // The spy is attached before the root changes, so the signal is caught however early it comes.
    QSignalSpy opened(model.get(), &TerminalViewModel::projectOpened);
    model->services().project->setCurrentRoot(QUrl::fromLocalFile(other.path()), true);
    // No event is handled between the change of root and these checks, so they see the moment when
    // the old lines are gone and the new chat has not arrived.
    EXPECT_TRUE(model->transcript().isOpeningProject());
    EXPECT_TRUE(model->transcript().lines().isEmpty());
    EXPECT_NE(view.centerOverlay()->indicator(), CenterOverlay::Indicator::wallpaper);
    EXPECT_FALSE(wallpaperOf(view));

    // wait() answers only to a further signal, so one that has already arrived must be looked for
    // first; otherwise the test would wait in vain until the time ran out.
    ASSERT_TRUE(!opened.isEmpty() || opened.wait(DefaultWaitMs));
    EXPECT_FALSE(model->transcript().isOpeningProject());
    ASSERT_FALSE(model->transcript().lines().isEmpty());
    EXPECT_EQ(model->transcript().lines().first().text, QStringLiteral("$ hello"));
    EXPECT_FALSE(wallpaperOf(view));

    // An empty chat shows it again.
    model->agentRun().startNewConversation();
    EXPECT_EQ(view.centerOverlay()->indicator(), CenterOverlay::Indicator::wallpaper);
}

// Two chats of the last minutes and one from the day before make two sections. Picking the old one
// shows its lines again, but going on with it must write a new file and leave the old one byte for
// byte as it was.
TEST_F(HistoryTest, chats_of_two_days_in_two_sections_and_an_older_pick_saves_anew)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString yesterdayFile = saveChat(QStringLiteral("fix the parser"), now.addDays(-1));
    saveChat(QStringLiteral("add a button"), now.addSecs(-120));
    saveChat(QStringLiteral("write the docs"), now.addSecs(-60));
    // Read before the view exists, so nothing the screen does can have touched the file yet.
    const QByteArray yesterdayBytes = contents(yesterdayFile);
    TerminalView view(model.get(), themeStore);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    view.openHistory();
    ConversationHistoryView *sheet = view.historySheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_GE(sheet->width(), ConversationHistoryView::MinimumWidth);
    EXPECT_GE(sheet->height(), ConversationHistoryView::MinimumHeight);
    // Both lists run from newest to oldest: the chats saved 60 and 120 seconds ago come before the
    // one from yesterday.
    EXPECT_EQ(sheet->sectionTitles(),
              (QStringList{ConversationDays::dayText(now.addSecs(-60)), ConversationDays::dayText(now.addDays(-1))}));
    EXPECT_EQ(titles(*sheet), (QStringList{"write the docs", "add a button", "fix the parser"}));
    EXPECT_TRUE(sheet->emptyState()->isHidden());
    saveShotsInBothThemes(*sheet, view.theme(), QStringLiteral("history"));

    click(*sheet, rowItem(*sheet, QStringLiteral("fix the parser")));
    // The pick closes the sheet by itself. The transcript then holds the one saved line and a
    // second line that says which chat is being continued.
    ASSERT_TRUE(waitUntil([&] { return !view.historySheet(); }));
    ASSERT_EQ(model->transcript().lines().size(), 2);
    EXPECT_TRUE(model->transcript().lines()[1].text.startsWith(QStringLiteral("Continuing fix the parser from ")));

    script.replies = {RecordingDispatcher::Script::text({QStringLiteral("done")})};
    model->composer().setInputText(QStringLiteral("and the tests"));
    model->composer().submit(false);
    ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));
    EXPECT_EQ(contents(yesterdayFile), yesterdayBytes);
    // Reads the chats again from disk, so the count covers files and not what the store still
    // remembers: three saved at the start and one for the continued chat make four.
    appServices.conversations().load();
    EXPECT_EQ(appServices.conversations().conversations().size(), 4);
}

// The sheet is built here without a terminal view, and its pick callback does nothing because no
// chat is picked.
TEST_F(HistoryTest, delete_removes_row_and_file_and_no_chats_show_the_empty_state)
{
    const QString file = saveChat(QStringLiteral("old idea"), QDateTime::currentDateTime().addDays(-2));
    ConversationHistoryView sheet(
        appServices.conversations(), [](const SavedConversation &) {}, themeStore);
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_EQ(titles(sheet), QStringList{QStringLiteral("old idea")});

    // The Delete key acts on the current row, so the row is made current before the key is sent to
    // the list.
    sheet.list()->setCurrentItem(rowItem(sheet, QStringLiteral("old idea")));
    QTest::keyClick(sheet.list(), Qt::Key_Delete);

    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(titles(sheet).isEmpty());
    EXPECT_TRUE(sheet.isVisible()); // the sheet stays open
    EXPECT_FALSE(sheet.emptyState()->isHidden());
    EXPECT_TRUE(sheet.list()->isHidden());
    saveShotsInBothThemes(sheet, themeStore, QStringLiteral("history-empty"));
}

// When the file cannot be removed the row has to stay, or the sheet would hide a chat that is
// still on disk.
TEST_F(HistoryTest, a_delete_the_store_cannot_carry_out_keeps_the_row)
{
    const QString file = saveChat(QStringLiteral("kept"), QDateTime::currentDateTime().addDays(-2));
    ConversationHistoryView sheet(
        appServices.conversations(), [](const SavedConversation &) {}, themeStore);
    sheet.open();
    ASSERT_EQ(titles(sheet).size(), 1);
    const QString folder = QFileInfo(file).absolutePath();
    // Deleting a file needs write permission on its folder, not on the file, so the folder is the
    // one made read-only.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        // Holds this thread to the file modes for the length of the block, so that the removal
        // really is refused.
        const BoundByFileModes boundByModes;
        sheet.remove(sheet.rowConversations().first());
    }
    // Write permission comes back before the checks, as a failed check must not leave a folder
    // whose files can't be deleted.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(titles(sheet), QStringList{QStringLiteral("kept")});
}

// Another chat is picked between the start and the end of a run. The reply has to be saved with
// the chat that asked for it and must not show up in the one now on screen.
TEST_F(HistoryTest, a_pick_during_a_run_leaves_the_reply_in_the_chat_it_started_in)
{
    saveChat(QStringLiteral("another chat"), QDateTime::currentDateTime().addDays(-1));
    TerminalView view(model.get(), themeStore);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Noted before the run, because the transcript's id changes with the pick and the first chat
    // could not be found afterwards.
    const QUuid started = model->transcript().conversationID();
    script.replies = {RecordingDispatcher::Script::text({QStringLiteral("the late reply")})};
    startRun();

    view.openHistory();
    ASSERT_TRUE(view.historySheet());
    click(*view.historySheet(), rowItem(*view.historySheet(), QStringLiteral("another chat")));
    ASSERT_NE(model->transcript().conversationID(), started);
    finishRun();

    for (const TerminalLine &line : model->transcript().lines())
        EXPECT_NE(line.text, QStringLiteral("the late reply"));
    appServices.conversations().load();
    // Stays false both when the first chat was not saved and when it was saved without the reply,
    // so either case fails the test.
    bool savedWithItsChat = false;
    for (const SavedConversation &conversation : appServices.conversations().conversations()) {
        if (conversation.id != started)
            continue;
        for (const StoredLine &line : conversation.lines)
            savedWithItsChat |= line.text == QStringLiteral("the late reply");
    }
    EXPECT_TRUE(savedWithItsChat);
}
