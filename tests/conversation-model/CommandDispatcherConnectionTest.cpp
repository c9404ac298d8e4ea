/*
 * Checks the string-based connection to a console, as the default factory hands it to a
 * conversation. A line goes in as plain text and one string comes back, with a marker in front
 * when it holds a card. What the last run was and which actions it left are asked for separately,
 * after the run.
 */
#include "conversation-model/CommandDispatcherConnection.h"
#include "core/ChildEnvironment.h"
#include "core/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using vantle::test::TempProject;

namespace {

class CommandDispatcherConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ChildEnvironment::resetForTesting();
        ProjectStore::resetSharedForTesting();
        ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    }
    void TearDown() override { ChildEnvironment::resetForTesting(); }

    TempProject project;
};

} // namespace

TEST_F(CommandDispatcherConnectionTest, the_default_factory_gives_each_conversation_a_console)
{
    // The first call fetches the factory, the second makes a dispatcher with it.
    auto first = ConversationDispatcher::defaultFactory()();
    auto second = ConversationDispatcher::defaultFactory()();
    const QString answer = QCoro::waitFor(first->run(u"echo hello"_qs));
    EXPECT_TRUE(answer.startsWith(u"@@HTML@@"_qs));
    EXPECT_TRUE(answer.contains(u">hello</pre>"_qs));
    // The reply is the terminal sequence that erases the screen, not a card.
    EXPECT_EQ(QCoro::waitFor(second->run(u"clear"_qs)), u"\x1b[2J"_qs);
    EXPECT_FALSE(QCoro::waitFor(first->lastRunWasAgent()));
    EXPECT_TRUE(QCoro::waitFor(first->lastActions()).isEmpty());
    // The interface type is cast back to the concrete class to reach dispatcher() and its thread.
    auto *a = dynamic_cast<CommandDispatcherConnection *>(first.get());
    auto *b = dynamic_cast<CommandDispatcherConnection *>(second.get());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->dispatcher()->thread(), b->dispatcher()->thread());
    EXPECT_NE(a->dispatcher()->thread(), QThread::currentThread());
}

TEST_F(CommandDispatcherConnectionTest, stop_ends_a_command_that_never_ends)
{
    project.write(u"log.txt"_qs, "so far\n");
    CommandDispatcherConnection dispatcher;
    QFuture<QString> line =
        dispatcher.dispatcher()->post(u"env sh -c 'cat log.txt; touch started; exec tail -f log.txt'"_qs);
    QDeadlineTimer deadline(10000);
    while (!project.exists(u"started"_qs) && !deadline.hasExpired())
        QThread::msleep(10);
    // Looks at the file again instead of the deadline, so a file that came at the last moment
    // still counts.
    ASSERT_TRUE(project.exists(u"started"_qs));
    QElapsedTimer timer;
    timer.start();
    dispatcher.stop();
    line.waitForFinished();
    // Timed from the stop, so a slow start of the command does not count against the second
    // allowed.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(line.result().contains(u"so far"_qs));
}
