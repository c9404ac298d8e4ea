/*
 * Runs the file mirror between a temporary project and a fake laptop and checks what crosses, in
 * which direction and in which pass. A test prepares files on either side, starts the mirror and
 * waits on the fixture's pass counter, which the passEnded signal raises. It then compares the
 * files, the mirror's own counts and last error, and the operations the laptop received. Where a
 * laptop must misbehave, an answer hook replaces its reply for chosen operations and leaves the
 * rest to the fake.
 */
#include "config/RelaySession.h"
#include "platform/UserDefaults.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "remote/RemoteSync.h"
#include "secrets/SecretStore.h"
#include "support/FakeCompanion.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <chrono>

namespace vantle::test {
namespace {

using namespace std::chrono_literals;

// Builds the reply a hook gives in place of the companion's own; a status other than 200 plays a
// failing laptop.
LocalHttpServer::Reply mirrorReply(const QJsonObject &object, int status = 200)
{
    return LocalHttpServer::Reply{status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// Sets the modification time on an open file, as setFileTime requires. ReadWrite keeps the
// contents, where WriteOnly alone would empty the file. A failed ASSERT here returns from this
// helper only, and the calling test goes on.
void dateLocalFile(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The file mirror of a test's own, against the fake companion behind a
// direct tunnel, over a temporary project. Passes rest 150 ms: long enough
// that the test acts between two passes, as nothing runs until it waits.
class RemoteSyncTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    // The project root is set before any test can start the mirror. The pass counter is connected
    // with the mirror as context, so it lasts through every start and stop of a test.
    void SetUp() override
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        ASSERT_TRUE(companion.listen());
        mirror.setInterval(150ms);
        QObject::connect(&mirror, &RemoteSync::passEnded, &mirror, [this] { ++passes; });
    }
    void TearDown() override
    {
        // A test's hook reads its own locals, gone by now; the mirror's last pass must not reach it.
        companion.setAnswerHook({});
        mirror.stop();
        EXPECT_TRUE(waitUntil([this] { return mirror.isIdle(); }));
        disconnectRemote();
    }
    // Kept out of SetUp because one test starts the mirror with no connection. The address goes
    // into the defaults and the token into the secret store; the mirror needs both.
    void connectLaptop()
    {
        UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url().toString());
        ASSERT_TRUE(writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken)));
    }
    // The count is a total since the fixture was built and not a number of further passes: after
    // awaitPasses(1), awaitPasses(2) waits for one more.
    bool awaitPasses(int count, int timeoutMs = 20000)
    {
        return waitUntil([&] { return passes >= count; }, timeoutMs);
    }
    // The operations of one kind the companion received, by path.
    QStringList paths(const QString &op) const
    {
        // Paths stay in order of arrival with repeats kept, so a file sent twice appears twice.
        // Operations that a hook answered are included.
        QStringList found;
        for (const QJsonObject &operation : companion.operations()) {
            if (operation.value(u"op") == op)
                found.append(operation.value(u"path").toString());
        }
        return found;
    }
    // Later matches overwrite earlier ones, which leaves the newest write. If the path was never
    // written the object is empty, and lookups in it give undefined values.
    QJsonObject lastWriteOf(const QString &path) const
    {
        QJsonObject found;
        for (const QJsonObject &operation : companion.operations()) {
            if (operation.value(u"op") == u"write"_qs && operation.value(u"path") == path)
                found = operation;
        }
        return found;
    }

    TempProject project;
    FakeCompanion companion;
    RemoteSync mirror;
    int passes = 0;
};

TEST_F(RemoteSyncTest, a_change_on_either_side_crosses_in_one_pass)
{
    connectLaptop();
    project.write(u"local.txt"_qs, "from here\n");
    companion.writeFile(u"src/laptop.py"_qs, "print('there')\n");

    mirror.start();
    ASSERT_TRUE(awaitPasses(1));
    EXPECT_EQ(companion.fileBytes(u"local.txt"_qs), QByteArray("from here\n"));
    EXPECT_EQ(project.read(u"src/laptop.py"_qs), QByteArray("print('there')\n"));
    EXPECT_EQ(mirror.lastPassPushed(), 1);
    EXPECT_EQ(mirror.lastPassPulled(), 1);
    EXPECT_EQ(paths(u"read"_qs), QStringList{u"src/laptop.py"_qs}) << "a file just sent is not fetched back";

    // A pass with nothing new moves nothing, so the files that just crossed are not taken for
    // changes on the other side.
    ASSERT_TRUE(awaitPasses(2));
    EXPECT_EQ(mirror.lastPassPushed(), 0);
    EXPECT_EQ(mirror.lastPassPulled(), 0);

    project.write(u"local.txt"_qs, "changed here\n");
    // The date a minute ahead makes the change certain to look newer than the copy already sent,
    // however close together the two writes were.
    dateLocalFile(project.filePath(u"local.txt"_qs), QDateTime::currentDateTime().addSecs(60));
    ASSERT_TRUE(awaitPasses(3));
    EXPECT_EQ(companion.fileBytes(u"local.txt"_qs), QByteArray("changed here\n"));
    EXPECT_EQ(mirror.lastPassPushed(), 1);
    EXPECT_EQ(mirror.lastPassPulled(), 0);

    // Again a date in the future, this time on the laptop's side, so that its copy is plainly the
    // newer one.
    companion.writeFile(u"src/laptop.py"_qs, "print('changed there')\n", QDateTime::currentDateTime().addSecs(120));
    ASSERT_TRUE(awaitPasses(4));
    EXPECT_EQ(project.read(u"src/laptop.py"_qs), QByteArray("print('changed there')\n"));
    EXPECT_EQ(mirror.lastPassPushed(), 0);
    EXPECT_EQ(mirror.lastPassPulled(), 1);
    EXPECT_EQ(mirror.lastError(), std::nullopt);
    ASSERT_TRUE(mirror.lastPassEnded().has_value());
}

TEST_F(RemoteSyncTest, sizes_and_encodings_of_what_is_sent)
{
    connectLaptop();
    // The size limit is inclusive: 5,000,000 bytes are sent, and one byte more leaves the file
    // out.
    project.write(u"exact.txt"_qs, QByteArray(5'000'000, 'a'));
    project.write(u"over.txt"_qs, QByteArray(5'000'001, 'a'));
    // A lone 0xE9 byte is not valid UTF-8, so this file cannot travel as JSON text.
    project.write(u"latin1.txt"_qs, QByteArray("caf\xe9", 4));
    project.write(u"empty.txt"_qs, QByteArray());

    mirror.start();
    ASSERT_TRUE(awaitPasses(1, 60000));
    QStringList sent = paths(u"write"_qs);
    // Several writes are in flight at once, so their order of arrival is not fixed.
    sent.sort();
    EXPECT_EQ(sent, (QStringList{u"empty.txt"_qs, u"exact.txt"_qs, u"latin1.txt"_qs}));
    // Bytes that are not UTF-8 go as base64 under "b64" and without a "content" field. An empty
    // file is valid text and goes as an empty "content".
    EXPECT_EQ(lastWriteOf(u"latin1.txt"_qs).value(u"b64").toString(), QString::fromLatin1(QByteArray("caf\xe9", 4).toBase64()));
    EXPECT_FALSE(lastWriteOf(u"latin1.txt"_qs).contains(u"content"));
    EXPECT_EQ(lastWriteOf(u"empty.txt"_qs).value(u"content"), QJsonValue(u""_qs));
    EXPECT_EQ(companion.fileBytes(u"exact.txt"_qs).size(), 5'000'000);
}

TEST_F(RemoteSyncTest, dependency_git_and_side_channel_folders_of_the_laptop_are_not_fetched_at_any_depth)
{
    connectLaptop();
    companion.writeFile(u"node_modules/x.js"_qs, "top");
    companion.writeFile(u".git/config"_qs, "[core]");
    companion.writeFile(u"src/node_modules/x.js"_qs, "nested");
    companion.writeFile(u"src/.git/HEAD"_qs, "ref");
    // Replacing the listing makes sure these paths reach the mirror, whatever the fake would list
    // by itself. Returning nullopt hands the other operations back to the companion, which does
    // hold the first four files, so a wrongly sent read would succeed.
    companion.setAnswerHook([](const QString &op, const QJsonObject &) -> std::optional<LocalHttpServer::Reply> {
        if (op != u"list")
            return std::nullopt;
        // What the laptop lists, and a path that climbs out of its workspace.
        const QJsonObject times{{u"node_modules/x.js"_qs, 1000.0}, {u".git/config"_qs, 1000.0},
                                {u"src/node_modules/x.js"_qs, 1000.0}, {u"src/.git/HEAD"_qs, 1000.0},
                                {u"../escape.txt"_qs, 1000.0}};
        return mirrorReply({{u"mtimes"_qs, times}});
    });

    mirror.start();
    ASSERT_TRUE(awaitPasses(1));
    // The paths are dropped before the request, not fetched and thrown away. The missing "src"
    // below shows that no parent folder is created for a skipped file.
    EXPECT_EQ(paths(u"read"_qs), QStringList());
    for (const QString &absent : {u"node_modules"_qs, u".git"_qs, u"src"_qs})
        EXPECT_FALSE(project.exists(absent)) << absent.toStdString();
}

TEST_F(RemoteSyncTest, names_the_program_would_not_write_are_not_fetched)
{
    connectLaptop();
    // The names hold a line break, a right-to-left override, a line separator inside a folder name
    // and a zero-width space. The override makes "invoice", U+202E, "txt.exe" display as
    // "invoiceexe.txt", which hides the real ending.
    const QStringList hostile{u"notes\nfake.txt"_qs, u"invoice\u202Etxt.exe"_qs, u"dir\u2028x/a.txt"_qs,
                              u"zero\u200Bwidth.txt"_qs};
    for (const QString &name : hostile)
        companion.writeFile(name, "planted\n");
    companion.writeFile(u"fine.txt"_qs, "fine\n");

    mirror.start();
    ASSERT_TRUE(awaitPasses(1));
    EXPECT_EQ(paths(u"read"_qs), QStringList{u"fine.txt"_qs});
    EXPECT_EQ(mirror.lastPassPulled(), 1);
    // Hidden entries are listed too, so a stray dot file or a leftover folder would fail the
    // check.
    EXPECT_EQ(QDir(project.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{u"fine.txt"_qs}));
}

// A local file may be replaced only if the mirror sent or fetched it before. The two files show
// both sides of that rule: .env existed here first, while fresh.txt arrived through the mirror.
TEST_F(RemoteSyncTest, a_local_file_the_mirror_has_not_handled_is_never_replaced)
{
    connectLaptop();
    // Hidden files are never sent, so the mirror has not handled this one.
    project.write(u".env"_qs, "MINE=1\n");
    companion.writeFile(u".env"_qs, "THEIRS=1\n");
    companion.writeFile(u"fresh.txt"_qs, "fresh\n");

    mirror.start();
    ASSERT_TRUE(awaitPasses(1));
    EXPECT_EQ(project.read(u".env"_qs), QByteArray("MINE=1\n"));
    EXPECT_EQ(project.read(u"fresh.txt"_qs), QByteArray("fresh\n"));
    EXPECT_EQ(mirror.lastPassPulled(), 1);

    // A file it fetched itself follows the laptop's later changes.
    companion.writeFile(u"fresh.txt"_qs, "changed there\n", QDateTime::currentDateTime().addSecs(120));
    // Waiting for two further passes also gives the mirror more chances to replace .env, which it
    // must not take.
    ASSERT_TRUE(awaitPasses(3));
    EXPECT_EQ(project.read(u"fresh.txt"_qs), QByteArray("changed there\n"));
    EXPECT_EQ(project.read(u".env"_qs), QByteArray("MINE=1\n"));
}

TEST_F(RemoteSyncTest, three_failures_leave_a_path_out_for_fourteen_passes)
{
    connectLaptop();
    project.write(u"good.txt"_qs, "fine");
    project.write(u"bad.txt"_qs, "refused");
    QList<int> attempts;
    companion.setAnswerHook([&](const QString &op, const QJsonObject &args) -> std::optional<LocalHttpServer::Reply> {
        if (op == u"write" && args.value(u"path") == u"bad.txt"_qs) {
            // passCount already includes the running pass, so the first attempt is recorded as 1.
            attempts.append(mirror.passCount());
            return mirrorReply({{u"error"_qs, u"disk full"_qs}}, 500);
        }
        return std::nullopt;
    });

    mirror.start();
    ASSERT_TRUE(awaitPasses(1));
    // One file moved in that stage: the failure beside it is not kept.
    EXPECT_EQ(mirror.lastError(), std::nullopt);
    // In the second pass good.txt is already up to date, so the failure is the only outcome and
    // its message stays.
    ASSERT_TRUE(awaitPasses(2));
    EXPECT_EQ(mirror.lastError(), u"bad.txt: remote error 500: disk full"_qs);
    // Shortens the rest between passes, since many more have to go by.
    mirror.setInterval(1ms);
    ASSERT_TRUE(awaitPasses(19));
    // The path fails in passes 1, 2 and 3, is left out of passes 4 to 17, which are fourteen, and
    // is tried again in 18. Waiting for 19 makes sure that pass 18 has ended, and mid() ignores
    // any later attempts.
    EXPECT_EQ(attempts.mid(0, 4), (QList<int>{1, 2, 3, 18}));
}

TEST_F(RemoteSyncTest, a_write_answered_ok_false_fails_and_is_tried_again)
{
    connectLaptop();
    project.write(u"flaky.txt"_qs, "1");
    project.write(u"quiet.txt"_qs, "2");
    int flakyWrites = 0;
    companion.setAnswerHook([&](const QString &op, const QJsonObject &args) -> std::optional<LocalHttpServer::Reply> {
        // The counter stands last in the condition, so it rises only for writes of flaky.txt, and
        // only the first of them is refused.
        if (op == u"write" && args.value(u"path") == u"flaky.txt"_qs && ++flakyWrites == 1)
            return mirrorReply({{u"ok"_qs, false}});
        if (op == u"write" && args.value(u"path") == u"quiet.txt"_qs)
            return mirrorReply({}); // no "ok": a success
        return std::nullopt;
    });

    mirror.start();
    ASSERT_TRUE(awaitPasses(1));
    // A status of 200 is not enough: "ok": false counts as a failure, so quiet.txt is the one file
    // pushed here. The next pass pushes flaky.txt alone.
    EXPECT_EQ(mirror.lastPassPushed(), 1);
    ASSERT_TRUE(awaitPasses(2));
    EXPECT_EQ(mirror.lastPassPushed(), 1);
    EXPECT_EQ(flakyWrites, 2);
    EXPECT_EQ(paths(u"write"_qs).count(u"quiet.txt"_qs), 1);
}

TEST_F(RemoteSyncTest, pending_and_last_error_follow_the_passes)
{
    mirror.start();
    ASSERT_TRUE(waitUntil([&] { return mirror.lastError().has_value(); }));
    EXPECT_EQ(mirror.lastError(), u"Not connected to a Mac."_qs);
    // A round without a connection sets the error but is not a pass: neither the mirror's count
    // nor the signal moves.
    EXPECT_EQ(mirror.passCount(), 0);
    EXPECT_EQ(passes, 0);

    // The mirror is already running and finds the new connection by itself, without a restart.
    connectLaptop();
    ASSERT_TRUE(awaitPasses(1));
    EXPECT_EQ(mirror.lastError(), u"Not connected to a Mac."_qs) << "nothing moved, so the message stays";

    QList<int> pendingSeen;
    // As the connection's context, this object cuts the lambda off when the test body ends. It is
    // declared after pendingSeen, so it goes first and the lambda never writes to a list that is
    // gone.
    QObject watching; // the mirror runs on into TearDown
    QObject::connect(&mirror, &RemoteSync::pendingChanged, &watching, [&] { pendingSeen.append(mirror.pending()); });
    project.write(u"one.txt"_qs, "1");
    project.write(u"two.txt"_qs, "2");
    ASSERT_TRUE(awaitPasses(2));
    // Both files are announced together and settled together, with no step of 1 between.
    EXPECT_EQ(pendingSeen, (QList<int>{2, 0}));
    EXPECT_EQ(mirror.pending(), 0);
    // Files moved in this pass, and that is what clears the old message.
    EXPECT_EQ(mirror.lastError(), std::nullopt);
}

TEST_F(RemoteSyncTest, stop_mid_pass_ends_the_requests_in_flight_and_starts_no_further_slice)
{
    connectLaptop();
    // There must be more files than RemoteSync::Concurrency, or the final count could not show
    // that a further slice was held back.
    for (int i = 0; i < 8; ++i)
        project.write(u"f%1.txt"_qs.arg(i), "x");
    companion.setAnswerHook([](const QString &op, const QJsonObject &) -> std::optional<LocalHttpServer::Reply> {
        if (op != u"write")
            return std::nullopt;
        // A reply that never comes keeps the whole first slice in flight until stop() ends it.
        LocalHttpServer::Reply never;
        never.hang = true;
        return never;
    });
    mirror.start();
    ASSERT_TRUE(waitUntil([&] { return paths(u"write"_qs).size() == RemoteSync::Concurrency; }));

    mirror.stop();
    EXPECT_FALSE(mirror.running());
    // passEnded is still emitted for a stopped pass. The short limit would run out if the pass
    // waited for the hanging replies.
    ASSERT_TRUE(awaitPasses(1, 3000)) << "the pass ends at once";
    EXPECT_EQ(mirror.lastPassPushed(), 0);
    EXPECT_EQ(mirror.lastError(), u"Could not list the Mac's files."_qs);
    EXPECT_EQ(paths(u"write"_qs).size(), RemoteSync::Concurrency);
    EXPECT_TRUE(paths(u"list"_qs).isEmpty()) << "the listing after the stop fails without a request";
}

TEST_F(RemoteSyncTest, a_second_start_changes_nothing_and_a_restart_sends_everything_first)
{
    connectLaptop();
    project.write(u"a.txt"_qs, "local");
    mirror.start();
    ASSERT_TRUE(awaitPasses(1));
    // Called while the mirror is running; the single write checked below shows that it neither
    // sends again nor forgets what was sent.
    mirror.start();
    ASSERT_TRUE(awaitPasses(3));
    EXPECT_EQ(paths(u"write"_qs), QStringList{u"a.txt"_qs});

    // The laptop's copy is newer, but a restart sends the local one first.
    mirror.stop();
    // Dated five minutes ahead, so going by time alone the laptop's copy would win.
    companion.writeFile(u"a.txt"_qs, "laptop", QDateTime::currentDateTime().addSecs(300));
    mirror.start();
    ASSERT_TRUE(awaitPasses(4));
    // The second write comes from the restart, which sends local files as if none had been
    // handled. The laptop's newer text is overwritten and not fetched.
    EXPECT_EQ(paths(u"write"_qs), (QStringList{u"a.txt"_qs, u"a.txt"_qs}));
    EXPECT_EQ(companion.fileBytes(u"a.txt"_qs), QByteArray("local"));
    EXPECT_EQ(project.read(u"a.txt"_qs), QByteArray("local"));
}

} // namespace
} // namespace vantle::test
