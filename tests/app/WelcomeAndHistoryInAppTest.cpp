#include "InAppTest.h"
#include "accounts/AccountStore.h"
#include "app/MainWindow.h"
#include "app/StartUpTasks.h"
#include "app/VantleAgentApp.h"
#include "config/SettingsStore.h"
#include "conversation-model/ConversationDays.h"
#include "conversation-model/ConversationFileLimit.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/SavedConversation.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/AnimationClock.h"
#include "conversation-screen/CenterOverlay.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/ConversationHistoryView.h"
#include "conversation-screen/HeaderBar.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TerminalWallpaper.h"
#include "platform/ReduceMotion.h"
#include "project/AppRouter.h"
#include "project/ProjectStore.h"
#include "runtime/PythonBridge.h"
#include "runtime/SideChannel.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vantle::test;

namespace {

// The whole program on a project of the test's: the welcome wallpaper of an
// empty conversation and the history sheet of saved chats. Animation clocks
// step by hand and the desktop's reduce-motion answer is the test's.
class WelcomeAndHistoryInApp : public InAppTest
{
protected:
    void SetUp() override
    {
        InAppTest::SetUp();
        AnimationClock::setManualForTesting(true);
        setReduceMotionForTesting([this] { return reduce; });
    }
    void TearDown() override
    {
        InAppTest::TearDown();
        setReduceMotionForTesting({});
        AnimationClock::setManualForTesting(false);
    }

    // Types the line into the composer and waits until its run has ended with `done`.

    static TerminalWallpaper *wallpaperOf(TerminalView &screen)
    {
        return screen.centerOverlay()->findChild<TerminalWallpaper *>();
    }

    // The tip after each of `beats` beats, the clock stepped as frames would step it.
    static QStringList tipsOver(TerminalWallpaper &wallpaper, int beats)
    {
        QStringList seen;
        for (int beat = 0; beat < beats; ++beat) {
            for (int ms = 0; ms < TerminalWallpaper::BeatMs; ms += 100)
                wallpaper.clock()->advance(100);
            seen.append(wallpaper.tip().cmd);
        }
        return seen;
    }

    // A chat saved by an earlier session, written as the store writes it; its file's path.
    QString plantChat(const QString &prompt, const QDateTime &updatedAt)
    {
        SavedConversation chat{QUuid::createUuid(), prompt, updatedAt, updatedAt, {}, {}};
        chat.lines.append(StoredLine{QStringLiteral("$ ") + prompt, QStringLiteral("prompt"), std::nullopt});
        chat.lines.append(StoredLine{QStringLiteral("done: ") + prompt, QStringLiteral("plain"), std::nullopt});
        const QString relative = QString::fromLatin1(SideChannel::Conversations) + u'/' + chat.fileName();
        project.write(relative, chat.encode());
        return project.path() + u'/' + relative;
    }

    QStringList chatFiles() const
    {
        return QDir(project.path() + u'/' + QString::fromLatin1(SideChannel::Conversations))
            .entryList({QStringLiteral("*.json")}, QDir::Files);
    }

    static QStringList rowTitles(const ConversationHistoryView &sheet)
    {
        QStringList titles;
        for (const SavedConversation &conversation : sheet.rowConversations())
            titles.append(conversation.title);
        return titles;
    }

    static QListWidgetItem *rowTitled(const ConversationHistoryView &sheet, const QString &title)
    {
        for (int i = 0; i < sheet.list()->count(); ++i) {
            QListWidgetItem *item = sheet.list()->item(i);
            if (item->data(Qt::AccessibleTextRole).toString() == title
                && item->data(ConversationHistoryView::ConversationRole).isValid())
                return item;
        }
        return nullptr;
    }

    // The header's History button, and the sheet once it is on screen.
    static ConversationHistoryView *openHistory(TerminalView &screen)
    {
        QToolButton *button = screen.headerBar()->historyButton();
        if (!waitUntil([&] { return button->isVisible(); }))
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        if (!waitUntil([&] { return screen.historySheet() && screen.historySheet()->isVisible(); }))
            return nullptr;
        return screen.historySheet();
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool reduce = false;
};

TEST_F(WelcomeAndHistoryInApp, an_empty_chat_shows_the_wallpaper_until_the_first_line_and_clear_brings_it_back)
{
    FakeRuntime::shared().setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("Hello from the agent"));
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();

    // The project's greeting is a line; New chat leaves the conversation empty.
    QToolButton *newChat = screen->headerBar()->newChatButton();
    ASSERT_TRUE(waitUntil([&] { return newChat->isEnabled(); }));
    QTest::mouseClick(newChat, Qt::LeftButton);
    ASSERT_TRUE(vm.transcript().lines().isEmpty());
    ASSERT_EQ(screen->centerOverlay()->indicator(), CenterOverlay::Indicator::wallpaper);
    TerminalWallpaper *wallpaper = wallpaperOf(*screen);
    ASSERT_NE(wallpaper, nullptr);
    ASSERT_TRUE(waitUntil([&] { return wallpaper->isVisible(); }));

    // A tip every three seconds: all nine in 27 s, then "help" again.
    EXPECT_EQ(wallpaper->tip().cmd, QStringLiteral("help"));
    EXPECT_EQ(tipsOver(*wallpaper, 9), (QStringList{"agent build a todo app", "/skills", "/mcp", "remote",
                                                    "ui new login", "db list", "/cost", "clear", "help"}));

    // Under reduce motion the card keeps its tip.
    reduce = true;
    EXPECT_EQ(tipsOver(*wallpaper, 9), QStringList(9, QStringLiteral("help")));
    reduce = false;
    EXPECT_EQ(tipsOver(*wallpaper, 2), (QStringList{"agent build a todo app", "/skills"}));

    // The first typed line takes the wallpaper away.
    const auto replied = [&] { return !vm.transcript().lines().isEmpty() && vm.transcript().lines().last().html; };
    ASSERT_TRUE(typeAndAwait(*screen, QStringLiteral("agent say hello"), replied));
    EXPECT_EQ(wallpaperOf(*screen), nullptr);
    EXPECT_NE(screen->centerOverlay()->indicator(), CenterOverlay::Indicator::wallpaper);

    // "clear" brings it back at its first tip, moving again.
    const auto cleared = [&] { return vm.transcript().lines().isEmpty(); };
    ASSERT_TRUE(typeAndAwait(*screen, QStringLiteral("clear"), cleared));
    wallpaper = wallpaperOf(*screen);
    ASSERT_NE(wallpaper, nullptr);
    EXPECT_TRUE(wallpaper->isVisible());
    EXPECT_EQ(wallpaper->index(), 0);
    EXPECT_EQ(wallpaper->tip().cmd, QStringLiteral("help"));
    EXPECT_EQ(tipsOver(*wallpaper, 1), QStringList{QStringLiteral("agent build a todo app")});

    // One that appears under reduce motion stands still: no glow, a lit cursor, "help".
    reduce = true;
    ASSERT_TRUE(typeAndAwait(*screen, QStringLiteral("agent say hello"), replied));
    ASSERT_TRUE(typeAndAwait(*screen, QStringLiteral("clear"), cleared));
    wallpaper = wallpaperOf(*screen);
    ASSERT_NE(wallpaper, nullptr);
    EXPECT_EQ(tipsOver(*wallpaper, 9), QStringList(9, QStringLiteral("help")));
    EXPECT_DOUBLE_EQ(wallpaper->glowAmount(), 0.0);
    EXPECT_DOUBLE_EQ(wallpaper->cursorOpacity(), 1.0);
}

TEST_F(WelcomeAndHistoryInApp, history_shows_two_days_continues_an_older_chat_and_deletes_a_file)
{
    FakeRuntime::shared().setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("Tests added"));
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime earlierToday = std::max(now.addSecs(-60), now.date().startOfDay());
    const QDateTime yesterday = now.addDays(-1);
    const QString yesterdayFile = plantChat(QStringLiteral("fix the parser"), yesterday);
    const QString todayFile = plantChat(QStringLiteral("add a button"), earlierToday);
    plantChat(QStringLiteral("write the docs"), now);
    const QByteArray yesterdayBytes = contents(yesterdayFile);

    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    ConversationHistoryView *sheet = openHistory(*screen);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->sectionTitles(),
              (QStringList{ConversationDays::dayText(now), ConversationDays::dayText(yesterday)}));
    EXPECT_EQ(rowTitles(*sheet), (QStringList{"write the docs", "add a button", "fix the parser"}));

    // Picking yesterday's chat closes the sheet and says it goes on as today's.
    QListWidgetItem *older = rowTitled(*sheet, QStringLiteral("fix the parser"));
    ASSERT_NE(older, nullptr);
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->visualItemRect(older).center());
    ASSERT_TRUE(waitUntil([&] { return !screen->historySheet(); }));
    ASSERT_FALSE(vm.transcript().lines().isEmpty());
    EXPECT_TRUE(vm.transcript().lines().last().text.startsWith(QStringLiteral("Continuing fix the parser from ")))
        << vm.transcript().lines().last().text.toStdString();
    EXPECT_EQ(vm.transcript().lines().first().text, QStringLiteral("$ fix the parser"));

    // The next turn saves a file of its own; yesterday's stays as it was.
    ASSERT_TRUE(typeAndAwait(*screen, QStringLiteral("agent and the tests"), [&] {
        return !vm.transcript().lines().isEmpty() && vm.transcript().lines().last().html;
    }));
    EXPECT_TRUE(waitUntil([&] { return chatFiles().size() == 4; }, 10000)) << chatFiles().join(u' ').toStdString();
    EXPECT_EQ(contents(yesterdayFile), yesterdayBytes);

    // Delete on a row removes it and its file; the sheet stays open.
    sheet = openHistory(*screen);
    ASSERT_NE(sheet, nullptr);
    QListWidgetItem *doomed = rowTitled(*sheet, QStringLiteral("add a button"));
    ASSERT_NE(doomed, nullptr);
    sheet->list()->setCurrentItem(doomed);
    QTest::keyClick(sheet->list(), Qt::Key_Delete);
    EXPECT_TRUE(waitUntil([&] { return !rowTitles(*sheet).contains(QStringLiteral("add a button")); }));
    EXPECT_FALSE(QFile::exists(todayFile));
    EXPECT_EQ(chatFiles().size(), 3);
    EXPECT_TRUE(sheet->isVisible());

    // With every chat deleted the sheet shows its empty state.
    while (sheet->list()->count() > 0 && !rowTitles(*sheet).isEmpty()) {
        const qsizetype before = rowTitles(*sheet).size();
        sheet->list()->setCurrentItem(rowTitled(*sheet, rowTitles(*sheet).first()));
        QTest::keyClick(sheet->list(), Qt::Key_Delete);
        ASSERT_TRUE(waitUntil([&] { return rowTitles(*sheet).size() < before; }));
    }
    EXPECT_TRUE(chatFiles().isEmpty()) << chatFiles().join(u' ').toStdString();
    EXPECT_FALSE(sheet->emptyState()->isHidden());
}

TEST_F(WelcomeAndHistoryInApp, a_chat_with_a_ten_megabyte_reply_is_listed_in_history_reopened_and_resumed)
{
    // A reply of 10 MB as the runtime prints it, numbered line by line.
    QByteArray reply;
    for (int i = 0; reply.size() < 10 * 1024 * 1024; ++i)
        reply += "line " + QByteArray::number(i) + " of the build log, with enough words to make it long\n\n";
    project.write(QStringLiteral("answer.txt"), reply);
    runtime().setAnswer(QStringLiteral("agent_ios.send"),
                        QJsonObject{{"steps", QJsonArray{QJsonObject{{"print_file", "answer.txt"}}}}});
    const auto isThePrompt
        = [](const TerminalLine &line) { return line.text == QStringLiteral("$ agent dump the build log"); };
    // Its card: the reply page and the reply's words.
    const auto isTheCard = [](const TerminalLine &line) {
        return line.html && line.text.startsWith(QStringLiteral("line 0 of the build log"));
    };

    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    ASSERT_TRUE(typeAndAwait(*screen, QStringLiteral("agent dump the build log"), [&] {
        return !vm.transcript().lines().isEmpty() && isTheCard(vm.transcript().lines().last());
    }));
    ASSERT_TRUE(waitUntil([&] { return chatFiles().size() == 1; }, 10000));
    const QString file
        = project.path() + u'/' + QString::fromLatin1(SideChannel::Conversations) + u'/' + chatFiles().first();
    EXPECT_LE(QFileInfo(file).size(), ConversationStore::maxFileBytes());

    // After New chat the big one is in History, and picking it brings it back.
    QToolButton *newChat = screen->headerBar()->newChatButton();
    ASSERT_TRUE(waitUntil([&] { return newChat->isEnabled(); }));
    QTest::mouseClick(newChat, Qt::LeftButton);
    ASSERT_TRUE(vm.transcript().lines().isEmpty());
    ConversationHistoryView *sheet = openHistory(*screen);
    ASSERT_NE(sheet, nullptr);
    QListWidgetItem *row = rowTitled(*sheet, QStringLiteral("dump the build log"));
    ASSERT_NE(row, nullptr) << rowTitles(*sheet).join(u',').toStdString();
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->visualItemRect(row).center());
    ASSERT_TRUE(waitUntil([&] { return !screen->historySheet(); }));
    const QList<TerminalLine> reopened = vm.transcript().lines();
    EXPECT_TRUE(std::any_of(reopened.begin(), reopened.end(), isThePrompt));
    const auto card = std::find_if(reopened.begin(), reopened.end(), isTheCard);
    ASSERT_NE(card, reopened.end());
    // Kept as far as a saved chat holds, and said so.
    EXPECT_TRUE(card->text.endsWith(ConversationFileLimit::textNote(ConversationStore::maxFileBytes())));
    EXPECT_TRUE(card->html->endsWith(ConversationFileLimit::pageNote(ConversationStore::maxFileBytes())));

    // A restart resumes it as today's chat.
    app.reset();
    resetProjectRootForTesting();
    screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const TerminalViewModel &restarted = screen->model();
    ASSERT_TRUE(waitUntil([&] {
        return !restarted.transcript().lines().isEmpty()
               && restarted.transcript().lines().last().text.contains(QStringLiteral("resuming today's chat"));
    }));
    const QList<TerminalLine> resumed = restarted.transcript().lines();
    EXPECT_TRUE(std::any_of(resumed.begin(), resumed.end(), isThePrompt));
    EXPECT_TRUE(std::any_of(resumed.begin(), resumed.end(), isTheCard));
}

} // namespace
