/*
 * Checks how a second start of the program passes its links to the copy already running, and what
 * the receiving socket accepts. One test runs the real binary as a child process against an
 * application and a channel living in this process, then follows the links through the signal to
 * the router and the window. The other speaks to the socket directly, first with a dead socket
 * file in the way and then with malformed messages. Both depend on the fixture pointing
 * XDG_RUNTIME_DIR at a temporary folder before a channel is made.
 */
#include "accounts/AccountStore.h"
#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/InstanceChannel.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/MainWindowModel.h"
#include "app/VantleAgentApp.h"
#include "config/AccountScope.h"
#include "project/AppRouter.h"
#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/RuntimeBridge.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using vantle::test::waitUntil;

namespace {

// Each test gets a runtime folder of its own, so no running copy of the
// program elsewhere on the machine answers it.
class InstanceChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        m_previous = qgetenv("XDG_RUNTIME_DIR");
        setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);

        resetProjectRootForTesting();
    }
    // The skipped sign-in is a stored setting that a new AccountStore over a new scope reaches, so
    // it is put back here even when a test stopped half-way.
    void TearDown() override
    {
        setenv("XDG_RUNTIME_DIR", m_previous.constData(), 1);
        AccountScope scope;
        AccountStore(scope).setSkipped(false);
    }

    // The real program started as a second copy with `arguments`.
    void startSecondCopy(QProcess &process, const QStringList &arguments, const QString &workingFolder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingFolder);
        // Error output joins standard output, so the one readAll() in the test sees log lines
        // whichever stream they went to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(VANTLE_AGENT_BINARY), arguments);
    }

    QTemporaryDir runtime;

private:
    QByteArray m_previous;
};

} // namespace

TEST_F(InstanceChannelTest, a_second_start_hands_its_links_to_the_first_and_exits)
{
    AccountScope scope;
    AccountStore(scope).setSkipped(true);
    VantleAgentApp app(vantle::test::runtimeBridge());
    InstanceChannel channel;
    // Connected before listen(), so that no message can arrive while nobody handles the signal.
    QObject::connect(&channel, &InstanceChannel::urlsReceived, &app, &VantleAgentApp::openForwardedURLs);
    // The channel has to be listening before the second copy starts. Otherwise that copy would
    // find nobody to hand its links to.
    ASSERT_TRUE(channel.listen());
    app.showMainWindow();
    AppRouter &router = app.services().router();
    ASSERT_EQ(router.tab(), 0);

    QTemporaryDir folder;
    QProcess second;
    // One argument is a link and the other a bare file name, which gets its folder from the
    // working directory given here. The file itself is never created.
    startSecondCopy(second, {QStringLiteral("vantleagent://settings"), QStringLiteral("Analysis.ipynb")},
                    folder.path());

    // The channel lives on this thread, so events must keep running while the child is alive. A
    // blocking wait on the process would keep the channel from taking the links.
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000)) << "the second copy ended";
    const QByteArray output = second.readAll();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << output.constData();
    EXPECT_FALSE(output.contains("VantleAgentApp initializing")) << "the second copy ran no start-up";
    ASSERT_TRUE(waitUntil([&] { return router.openedNotebook().has_value(); }));
    EXPECT_EQ(router.tab(), 4);
    EXPECT_EQ(app.mainWindow()->contentView()->rootView()->model().route(), MacRoute::settings);
    // A file name is resolved where the second copy was started.
    const QFileInfo notebook(router.openedNotebook()->url.toLocalFile());
    EXPECT_EQ(notebook.fileName(), QStringLiteral("Analysis.ipynb"));
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link, and the two processes may then spell its path differently.
    EXPECT_EQ(QDir(notebook.absolutePath()).canonicalPath(), QDir(folder.path()).canonicalPath());
    // It opens in the notebook sheet over the running copy's window.
    EXPECT_TRUE(waitUntil([&] { return app.mainWindow()->contentView()->notebookSheet() != nullptr; }));
}

TEST_F(InstanceChannelTest, messages_are_read_as_urls_only_and_a_stale_socket_is_replaced)
{
    // A socket file left by a copy that ended without cleaning up: bound, never removed.
    const QByteArray path = InstanceChannel::socketPath().toLocal8Bit();
    // Plain socket calls are used because bind() creates the file and close() leaves it there,
    // which is the state a crashed copy leaves behind.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and the last byte is left out of the copy, so the path stays
    // terminated even if it is cut short.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(InstanceChannel::socketPath()));
    // The file exists but nobody listens behind it, so forwarding must report false; a check for
    // the file alone would take it for a running copy.
    EXPECT_FALSE(InstanceChannel::forwardToRunningInstance({QStringLiteral("vantleagent://design")}, 1000));

    InstanceChannel channel;
    ASSERT_TRUE(channel.listen()) << "the stale file is replaced";
    QSignalSpy received(&channel, &InstanceChannel::urlsReceived);

    // Anything but a list of texts is dropped; texts stay texts.
    const QByteArray messages[] = {"not json\n", "{\"run\":\"rm -rf ~\"}\n", "[1, \"vantleagent://design\", null]\n"};
    for (const QByteArray &message : messages) {
        QLocalSocket client;
        client.connectToServer(InstanceChannel::socketPath());
        ASSERT_TRUE(waitUntil([&] { return client.state() == QLocalSocket::ConnectedState; }));
        client.write(message);
        // The client never disconnects by itself, so this waits for the channel to end the
        // connection, also after a message it drops.
        ASSERT_TRUE(waitUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }));
    }
    // Three messages give one signal: the first two raise none at all, not even one with an empty
    // list. From the third, the number and the null are left out and the text remains.
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("vantleagent://design")});
}
