#include "config/RelaySession.h"
#include "notebooks/NoRemoteKernel.h"
#include "notebooks/NotebookKernels.h"
#include "notebooks/RemoteKernel.h"
#include "platform/UserDefaults.h"
#include "runtime/PythonBridge.h"

#include "support/FakeCompanion.h"
#include "support/FakeRuntime.h"
#include "support/LocalHttpServer.h"
#include "support/SettingsKeychain.h"
#include "support/SlowSecretService.h"
#include "support/Wait.h"
#include "support/WindowGapProbe.h"

#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace vantle::test {
namespace {

// The remote kernel against the loopback companion, whose commands run
// through /bin/sh in a temporary workspace; the kernel server is the
// fixture runtime's stand-in nb_remote.py.
class RemoteKernelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeRuntime::shared(); // points the resources at the fixture runtime
        ASSERT_TRUE(companion.listen());
    }
    RemoteKernel kernel() const { return RemoteKernel(RemoteClient({companion.url(), FakeCompanion::token()})); }
    QByteArray workspaceFile(const QString &relative) const
    {
        QFile file(companion.workspace() + u'/' + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    FakeCompanion companion;
};

TEST_F(RemoteKernelTest, the_first_run_copies_the_scripts_and_starts_the_server_later_runs_reuse_it)
{
    RemoteKernel remote = kernel();
    const CellResult first = QCoro::waitFor(remote.run(u"y = 20\nprint('on the host')\ny + 1"_qs, u"sales-1"_qs));
    EXPECT_EQ(first, (CellResult{u"on the host\n"_qs, u""_qs, u"21"_qs, std::nullopt}));
    QFile bundled(FakeRuntime::agentDir() + u"/nb_remote.py"_qs);
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    EXPECT_EQ(workspaceFile(u".vantle/nb_remote.py"_qs), bundled.readAll());
    EXPECT_EQ(companion.commands(),
              (QStringList{u"test -f .vantle/nb/sales-1/alive && echo up || echo down"_qs,
                           u"nohup python3 .vantle/nb_remote.py serve sales-1 >/dev/null 2>&1 & echo started"_qs,
                           RemoteKernel::requestCommand(
                               u"sales-1"_qs, RemoteKernel::runRequest(u"y = 20\nprint('on the host')\ny + 1"_qs))}));

    // The server marks itself alive in its own time; then it is reused.
    ASSERT_TRUE(waitUntil([&] { return !workspaceFile(u".vantle/nb/sales-1/alive"_qs).isEmpty(); }, 15000));
    const int before = int(companion.operations().size());
    EXPECT_EQ(QCoro::waitFor(remote.run(u"y * 2"_qs, u"sales-1"_qs)).value, u"40"_qs);
    const auto later = companion.operations().mid(before);
    ASSERT_EQ(later.size(), 2) << "health test and request only";
    EXPECT_EQ(workspaceFile(u".vantle/nb/sales-1/starts"_qs), "started\n") << "one server start";

    QCoro::waitFor(remote.reset(u"sales-1"_qs));
    EXPECT_EQ(companion.commands().last(),
              u"python3 .vantle/nb_remote.py run sales-1 <<'VANTLE_CELL_EOF'\n{\"op\":\"reset\"}\nVANTLE_CELL_EOF"_qs);
    const CellResult forgotten = QCoro::waitFor(remote.run(u"y"_qs, u"sales-1"_qs));
    ASSERT_TRUE(forgotten.error);
    EXPECT_TRUE(forgotten.error->contains(u"NameError"_qs));
}

// A notebook's remote cell finds the tunnel's token while the keychain takes
// two seconds for every answer, without holding the window, and runs there.
TEST_F(RemoteKernelTest, a_slow_keychain_never_holds_the_window_while_a_cell_goes_to_the_laptop)
{
    SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    auto keychain = std::make_shared<SettingsKeychain>(slow.keychain());
    SecretStore::setKeychainsForTesting(keychain, nullptr);
    const auto restore = qScopeGuard([] {
        finishPendingSecretWrites();
        SecretStore::setKeychainsForTesting(nullptr, nullptr);
        disconnectRemote();
    });
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url().toString());
    ASSERT_TRUE(writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken)));
    keychain->clearReads();
    PythonBridge bridge;
    const NotebookEditorModel::KernelMaker kernels = NotebookKernels::maker(bridge);

    std::optional<CellResult> result;
    double gap = 0;
    {
        WindowGapProbe probe;
        const std::shared_ptr<NotebookKernel> remote = kernels(KernelBackend::remote);
        auto running = [&]() -> QCoro::Task<> { result = co_await remote->run(u"2 + 3"_qs, u"slow-1"_qs); };
        QCoro::Task<> task = running();
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
        gap = probe.longestMs();
    }

    EXPECT_LT(gap, slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_EQ(result->value, u"5"_qs);
}

TEST_F(RemoteKernelTest, install_quotes_every_package_spec_and_adds_the_restart_note_on_success)
{
    const QStringList specs{u"x;rm -rf ~"_qs, u"$(touch pwned)"_qs, u"pandas>=2"_qs, u"it's"_qs};
    companion.setPipOutput(u"Successfully installed pandas-2.2\n"_qs);
    const QString ok = QCoro::waitFor(kernel().install(specs, u"nb"_qs));
    EXPECT_EQ(companion.pipArguments(), QStringList{u"install"_qs} + specs);
    EXPECT_EQ(companion.commands().last(),
              uR"(python3 -m pip install 'x;rm -rf ~' '$(touch pwned)' 'pandas>=2' 'it'\''s')"_qs);
    EXPECT_FALSE(QFile::exists(companion.workspace() + u"/pwned"_qs));
    EXPECT_EQ(ok, u"Successfully installed pandas-2.2\n\nRestart the kernel to import it."_qs);

    companion.setPipExitStatus(1);
    companion.setPipOutput(u"ERROR: No matching distribution\n"_qs);
    EXPECT_EQ(QCoro::waitFor(kernel().install({u"nothing"_qs}, u"nb"_qs)), u"ERROR: No matching distribution"_qs);
}

TEST_F(RemoteKernelTest, an_unsafe_kernel_id_is_refused_before_anything_is_sent)
{
    for (const QString &id : {u"a;touch x"_qs, u"../up"_qs, u""_qs, u"a b"_qs, u"naïve"_qs}) {
        const CellResult result = QCoro::waitFor(kernel().run(u"1"_qs, id));
        EXPECT_EQ(result.error, QString::fromLatin1(RemoteKernel::BadKernelId)) << id.toStdString();
        QCoro::waitFor(kernel().reset(id));
    }
    EXPECT_TRUE(companion.operations().isEmpty());
    EXPECT_TRUE(RemoteKernel::isValidKernelId(u"Sales_2024-final"_qs));
}

TEST_F(RemoteKernelTest, an_unreachable_host_is_reported_in_words)
{
    LocalHttpServer refusing;
    ASSERT_TRUE(refusing.listen());
    LocalHttpServer::Reply down;
    down.status = 500;
    down.body = R"({"error": "tunnel down"})";
    refusing.setReply(down);
    RemoteKernel remote(RemoteClient({refusing.url(), FakeCompanion::token()}));
    EXPECT_EQ(QCoro::waitFor(remote.run(u"1"_qs, u"nb"_qs)).error,
              u"Remote host unreachable: remote error 500: tunnel down"_qs);
    EXPECT_EQ(QCoro::waitFor(remote.install({u"six"_qs}, u"nb"_qs)),
              u"Remote host unreachable: remote error 500: tunnel down"_qs);
    // Through the relay, an answer without its "result" object.
    LocalHttpServer::Reply notAnObject;
    notAnObject.body = "[1]";
    refusing.setReply(notAnObject);
    RemoteKernel relayed(RemoteClient::relay(refusing.url(), u"relay-token"_qs, u"h1"_qs));
    EXPECT_EQ(QCoro::waitFor(relayed.run(u"1"_qs, u"nb"_qs)).error,
              u"Remote host unreachable: unexpected response from remote"_qs);

    // The token goes only over https or to this computer.
    RemoteKernel plain(RemoteClient({QUrl(u"http://example.com:9"_qs), FakeCompanion::token()}));
    EXPECT_EQ(QCoro::waitFor(plain.run(u"1"_qs, u"nb"_qs)).error,
              u"Remote host unreachable: "_qs + QString::fromLatin1(RemoteClient::InsecureAddress));
}

TEST(RemoteKernelReplyTest, reads_the_host_reply)
{
    struct Case
    {
        QString out;
        QString err;
        CellResult expected;
    };
    const Case cases[] = {
        {u"\n{\"stdout\": \"a\", \"stderr\": \"b\", \"value\": \"1\"}\n"_qs, u""_qs,
         CellResult{u"a"_qs, u"b"_qs, u"1"_qs, {}}},
        {u"{\"stdout\": 3, \"error\": \"E\"}"_qs, u"warn"_qs, CellResult{u""_qs, u""_qs, {}, u"E"_qs}},
        {u"Traceback (most recent call last):\n  boom\n\n"_qs, u"x"_qs,
         CellResult::failure(u"Traceback (most recent call last):\n  boom"_qs)},
        {u"  \n"_qs, u"  sh: python3: not found\n"_qs, CellResult::failure(u"  sh: python3: not found\n"_qs)},
        {u""_qs, u""_qs, CellResult::failure(u"The remote kernel returned nothing."_qs)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RemoteKernel::parseReply(c.out, c.err), c.expected) << c.out.toStdString();
}

TEST(NoRemoteKernelTest, answers_with_its_message_and_sends_nothing)
{
    LocalHttpServer nobody;
    ASSERT_TRUE(nobody.listen());
    NoRemoteKernel kernel;
    const CellResult result = QCoro::waitFor(kernel.run(u"1"_qs, u"nb"_qs));
    EXPECT_EQ(result, CellResult::failure(NoRemoteKernel::Message));
    EXPECT_EQ(QCoro::waitFor(kernel.install({u"six"_qs}, u"nb"_qs)), NoRemoteKernel::Message);
    QCoro::waitFor(kernel.reset(u"nb"_qs));
    kernel.interrupt();
    EXPECT_TRUE(nobody.requests().isEmpty());
    EXPECT_FALSE(kernel.canInterrupt());
    EXPECT_EQ(kernel.backend(), KernelBackend::remote);
    // The words of this platform: a laptop, and this computer rather than a phone.
    EXPECT_TRUE(NoRemoteKernel::Message.startsWith(u"No remote host is connected, so this cell did not run.\n\n"_qs));
    EXPECT_TRUE(NoRemoteKernel::Message.contains(u"Switch back to \"On device\" "_qs));
    EXPECT_EQ(NoRemoteKernel::Message.size(), 238);
    EXPECT_EQ(NoRemoteKernel::Message.toUtf8().size(), 240);
}

} // namespace
} // namespace vantle::test
