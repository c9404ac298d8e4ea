#include "InAppTest.h"
#include "conversation-model/SavedConversation.h"
#include "render/HTMLWebView.h"
#include "runtime/SideChannel.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <QWebEngineView>

#include <map>
#include <set>

#include <unistd.h>

using namespace vantle::test;

namespace {

// The web engine in the whole program: started with the first web page the
// window shows, not with the window.
class WebEngineStartInApp : public InAppTest
{
protected:
    // Today's chat of the project, text rows only: the window resumes it.
    void plantTextChat(int turns)
    {
        const QDateTime now = QDateTime::currentDateTime();
        SavedConversation chat{QUuid::createUuid(), QStringLiteral("today's text"), now, now, {}, {}};
        for (int turn = 0; turn < turns; ++turn) {
            chat.lines.append(
                StoredLine{QStringLiteral("$ step %1").arg(turn), QStringLiteral("prompt"), std::nullopt});
            chat.lines.append(
                StoredLine{QStringLiteral("done with step %1").arg(turn), QStringLiteral("plain"), std::nullopt});
        }
        project.write(QString::fromLatin1(SideChannel::Conversations) + u'/' + chat.fileName(), chat.encode());
    }

    // The web engine's helper processes among this process's descendants.
    static std::set<pid_t> webEngineProcesses()
    {
        std::map<pid_t, pid_t> parents;
        std::map<pid_t, QByteArray> names;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool numeric = false;
            const pid_t pid = pid_t(entry.toInt(&numeric));
            if (!numeric)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces and parentheses.
            const QByteArray line = stat.readAll();
            const qsizetype open = line.indexOf('(');
            const qsizetype close = line.lastIndexOf(')');
            if (open < 0 || close < open)
                continue;
            const QList<QByteArray> rest = line.mid(close + 2).split(' ');
            if (rest.size() < 2)
                continue;
            parents[pid] = pid_t(rest.at(1).toInt());
            names[pid] = line.mid(open + 1, close - open - 1);
        }
        std::set<pid_t> found;
        for (const auto &[pid, parent] : parents) {
            bool descendant = false;
            for (pid_t up = parent; up > 1 && !descendant; up = parents.count(up) ? parents[up] : 0)
                descendant = up == getpid();
            if (descendant && names[pid] == "QtWebEngineProc") // the kernel keeps 15 characters
                found.insert(pid);
        }
        return found;
    }

    static qsizetype webViews()
    {
        qsizetype count = 0;
        for (QWidget *widget : QApplication::allWidgets())
            count += qobject_cast<QWebEngineView *>(widget) != nullptr;
        return count;
    }
};

TEST_F(WebEngineStartInApp, a_reopened_chat_of_text_shows_without_the_engine_and_the_first_card_starts_it)
{
    // What an earlier test of this process started may still run; none of it is this window's.
    const std::set<pid_t> earlier = webEngineProcesses();
    plantTextChat(30);
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    TranscriptList *list = screen->transcript();
    ASSERT_TRUE(waitUntil(
        [&] {
            if (vm.transcript().lines().size() < 60)
                return false;
            QWidget *row = list->rowFor(vm.transcript().lines().last().id);
            return row && row->isVisible();
        },
        30000));
    // The window, its conversation and its tabs out of sight make no web view,
    // and start no process of the engine.
    EXPECT_EQ(webViews(), 0);
    std::set<pid_t> started;
    for (pid_t pid : webEngineProcesses())
        if (!earlier.count(pid))
            started.insert(pid);
    EXPECT_TRUE(started.empty()) << started.size() << " web engine processes started with the window";

    // The first card starts the engine and is drawn.
    runtime().setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("The first card"));
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent say it")));
    HTMLCard *card = list->cardFor(vm.transcript().lines().last().id);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([&] { return card->hasPage() && card->measured(); }, 30000));
    EXPECT_GT(card->cardHeight(), HTMLCard::StartHeight);
    EXPECT_GE(webViews(), 1);
    EXPECT_FALSE(webEngineProcesses().empty());
}

} // namespace
