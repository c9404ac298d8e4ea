/*
 * Runs the `remote` console commands that work with a laptop and checks both the card shown to the
 * user and what really happened on either side. A command goes through the dispatcher and the
 * laptop client to a fake companion, which records its requests and keeps a workspace folder on
 * disk. Tests then compare the reply text, the files in the project and the recorded operations. A
 * test is without a laptop until it calls connectLaptop, and answers prepared for the companion
 * must be set before the command that needs them.
 */
#include "DispatcherTestSupport.h"

#include "accounts/ServerStore.h"
#include "config/RelaySession.h"
#include "console/LaptopFileTransfer.h"
#include "console/RemoteServeCommand.h"
#include "platform/UserDefaults.h"
#include "project/AppRouter.h"
#include "remote/RemoteConnectionSeams.h"
#include "remote/RemoteSync.h"
#include "secrets/SecretStore.h"
#include "support/FakeCompanion.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace vantle::test {
namespace {

// Wraps an object as a status 200 answer, so a test can send content that is odd while the HTTP
// side stays normal.
LocalHttpServer::Reply jsonReply(const QJsonObject &object)
{
    return LocalHttpServer::Reply{200, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// The `remote` sub-commands that use the laptop, through the real laptop
// client, against the fake companion behind a direct tunnel on loopback.
class RemoteTransferCommandTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the lines below change the parts and stores it
        // provides.
        DispatcherTest::SetUp();
        ASSERT_TRUE(companion.listen());
        parts.remote = remoteCommandSeams(mirror);
        // The two counters replace the mirror's start and stop, so no real mirroring runs. They
        // must be set after the assignment above, which would overwrite them.
        parts.remote.startMirror = [this] { ++mirrorStarts; };
        parts.remote.stopMirror = [this] { ++mirrorStops; };
        stores.previewServer.resetForTesting();
    }
    void TearDown() override
    {
        DispatcherTest::TearDown();
        // The address, the token and the watch wish live in stores outside the fixture. Left in
        // place, they would make the next test start connected, or with the watch key already
        // present.
        disconnectRemote();
        UserDefaults::standard().remove(QString::fromLatin1(RelayKeys::RemoteWatch));
    }
    void connectLaptop()
    {
        UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url().toString());
        // A failed assertion here returns from this helper only; the test that called it still
        // runs on.
        ASSERT_TRUE(writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken)));
    }
    // Picks the write operations out of everything the companion recorded, in the order they came.
    QList<QJsonObject> writes() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &operation : companion.operations()) {
            if (operation.value(u"op") == u"write"_qs)
                found.append(operation);
        }
        return found;
    }

    FakeCompanion companion;
    RemoteSync mirror;
    int mirrorStarts = 0;
    int mirrorStops = 0;
};

TEST_F(RemoteTransferCommandTest, without_a_laptop_each_command_says_so_and_sends_nothing)
{
    // `push` is another name for `sync`, so its card carries the header "$ remote sync". The
    // longer text with the connect hint belongs to `run` and `serve`; the others say only "Not
    // connected."
    const struct
    {
        QString line;
        QString header;
        QString text;
    } cases[] = {
        {u"remote run ls"_qs, u"$ remote"_qs, u"Not connected. Use:  remote connect <https-url> <token>"_qs},
        {u"remote ls"_qs, u"$ remote"_qs, u"Not connected."_qs},
        {u"remote sync"_qs, u"$ remote sync"_qs, u"Not connected."_qs},
        {u"remote push"_qs, u"$ remote sync"_qs, u"Not connected."_qs},
        {u"remote pull"_qs, u"$ remote pull"_qs, u"Not connected."_qs},
        {u"remote serve"_qs, u"$ remote serve"_qs, u"Not connected. Use:  remote connect <https-url> <token>"_qs},
    };
    for (const auto &row : cases) {
        const ConsoleReply reply = run(row.line);
        EXPECT_EQ(cardHeader(reply), row.header) << row.line.toStdString();
        EXPECT_EQ(cardOutput(reply), row.text) << row.line.toStdString();
    }
    EXPECT_TRUE(companion.requests().isEmpty());
}

TEST_F(RemoteTransferCommandTest, run_shows_the_command_its_output_and_exit_status)
{
    connectLaptop();
    // Without a command the card has the general header "$ remote"; with one it becomes "$ remote
    // run".
    EXPECT_EQ(cardHeader(run(u"remote run"_qs)), u"$ remote"_qs);
    EXPECT_EQ(runPlain(u"remote run"_qs), u"Usage: remote run <command>"_qs);

    // This answer has no "code", which is shown as exit 0. The empty stdout adds no blank line
    // before the error text.
    companion.setExecAnswer(u"only-err"_qs, {{u"stdout"_qs, u""_qs}, {u"stderr"_qs, u"boom"_qs}});
    companion.setExecAnswer(u"both  words"_qs, {{u"stdout"_qs, u"out"_qs}, {u"stderr"_qs, u"err"_qs}, {u"code"_qs, 2}});
    const ConsoleReply real = run(u"remote run echo hi"_qs);
    EXPECT_EQ(cardHeader(real), u"$ remote run"_qs);
    // The blank line comes from the output itself: "hi" ends with its own newline, and one more is
    // added before the exit line. Output without a final newline, such as "boom" below, gets no
    // blank line.
    EXPECT_EQ(cardOutput(real), u"$ echo hi\nhi\n\n[exit 0]"_qs);
    EXPECT_EQ(runPlain(u"remote run only-err"_qs), u"$ only-err\nboom\n[exit 0]"_qs);
    // Runs of blanks between the words collapse to one.
    companion.setExecAnswer(u"both words"_qs, {{u"stdout"_qs, u"out"_qs}, {u"stderr"_qs, u"err"_qs}, {u"code"_qs, 2}});
    // Both spellings were given the same answer, so the echoed first line is what shows which
    // command was used.
    EXPECT_EQ(runPlain(u"remote run both   words"_qs), u"$ both words\nout\nerr\n[exit 2]"_qs);

    companion.setOverride(LocalHttpServer::Reply{500, R"({"error":"laptop asleep"})"});
    // The "error" field of the reply's body follows the status code in the message.
    EXPECT_EQ(runPlain(u"remote run ls"_qs), u"✗ remote error 500: laptop asleep"_qs);
}

TEST_F(RemoteTransferCommandTest, ls_lists_the_workspace_or_says_it_is_empty)
{
    connectLaptop();
    const ConsoleReply empty = run(u"remote ls"_qs);
    EXPECT_EQ(cardHeader(empty), u"$ remote ls"_qs);
    EXPECT_EQ(cardOutput(empty), u"(empty)"_qs);
    companion.writeFile(u"src/main.py"_qs, "print(1)\n");
    // Paths are shown relative to the workspace, not to the folder that was asked for:
    // "src/main.py", not "main.py".
    EXPECT_EQ(runPlain(u"remote ls src"_qs), u"src/main.py"_qs);
}

TEST_F(RemoteTransferCommandTest, sync_sends_the_project_and_summarises_it_sorted)
{
    connectLaptop();
    project.write(u"zeta.txt"_qs, "last\n");
    project.write(u"alpha/one.py"_qs, "print('one')\n");
    // The bytes ff fe aren't valid UTF-8, which makes this the binary case. The explicit length 4
    // is needed because the text holds a zero byte, where a plain string would end.
    project.write(u"binary.bin"_qs, QByteArray("\xff\xfe\x00\x01", 4));
    // 5,000,000 bytes is the largest size that is sent. The file one byte larger is left out
    // without being listed as a failure.
    project.write(u"exact.txt"_qs, QByteArray(5'000'000, 'a'));
    project.write(u"huge.txt"_qs, QByteArray(5'000'001, 'a'));
    QTemporaryDir outside;
    QFile secret(outside.filePath(u"elsewhere.txt"_qs));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("from outside\n");
    secret.close();
    // A link to a file outside the project is followed on the way out: the laptop gets the
    // contents, under the link's own name.
    ASSERT_TRUE(QFile::link(secret.fileName(), project.filePath(u"linked.txt"_qs)));

    const ConsoleReply reply = run(u"remote sync"_qs, 60000);

    const QString ws = companion.workspace();
    EXPECT_EQ(cardHeader(reply), u"$ remote sync"_qs);
    // The files were created with zeta.txt first, so this order can only come from sorting.
    // huge.txt is missing from the count as well as from the list.
    EXPECT_EQ(cardOutput(reply), u"Synced ↑ to laptop\nRemote folder: "_qs + ws + u"\n\n5 file(s):\n"_qs
                                     + u"  alpha/one.py  →  "_qs + ws + u"/alpha/one.py\n"_qs
                                     + u"  binary.bin  →  "_qs + ws + u"/binary.bin\n"_qs
                                     + u"  exact.txt  →  "_qs + ws + u"/exact.txt\n"_qs
                                     + u"  linked.txt  →  "_qs + ws + u"/linked.txt\n"_qs
                                     + u"  zeta.txt  →  "_qs + ws + u"/zeta.txt"_qs);
    EXPECT_EQ(companion.fileBytes(u"binary.bin"_qs), QByteArray("\xff\xfe\x00\x01", 4));
    EXPECT_EQ(companion.fileBytes(u"linked.txt"_qs), QByteArray("from outside\n"));
    EXPECT_EQ(companion.fileBytes(u"exact.txt"_qs).size(), 5'000'000);
    EXPECT_FALSE(QFile::exists(ws + u"/huge.txt"_qs));
    // Each write carries its data in exactly one of two fields: "b64" for the binary file,
    // "content" for text.
    for (const QJsonObject &write : writes()) {
        const bool binary = write.value(u"path") == u"binary.bin"_qs;
        EXPECT_EQ(write.contains(u"b64"), binary) << write.value(u"path").toString().toStdString();
        EXPECT_EQ(write.contains(u"content"), !binary);
    }
    // A sync also stores the laptop's workspace folder, the same value that a ping remembers.
    EXPECT_EQ(UserDefaults::standard().value(QString::fromLatin1(RelayKeys::RemoteWorkspace)).toString(), ws);
}

TEST_F(RemoteTransferCommandTest, sync_lists_a_refused_write_and_goes_on)
{
    connectLaptop();
    project.write(u"a.txt"_qs, "a");
    project.write(u"b.txt"_qs, "b");
    project.write(u"c.txt"_qs, "c");
    // The hook answers for chosen operations; returning nullopt leaves the rest to the companion's
    // usual handling. Only an explicit "ok": false makes a write fail, so a.txt is refused and
    // b.txt counts as sent.
    companion.setAnswerHook([](const QString &op, const QJsonObject &args) -> std::optional<LocalHttpServer::Reply> {
        if (op == u"write" && args.value(u"path") == u"a.txt"_qs)
            return jsonReply({{u"ok"_qs, false}});
        if (op == u"write" && args.value(u"path") == u"b.txt"_qs)
            return jsonReply({}); // no "ok" at all: still written
        return std::nullopt;
    });
    const QString summary = runPlain(u"remote sync"_qs);
    // The two files are b.txt and c.txt, which shows that the refusal of the first didn't end the
    // run.
    EXPECT_TRUE(summary.contains(u"\n2 file(s):\n"_qs)) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(u"⚠️ Failed (1):\n  a.txt — unexpected response from remote"_qs))
        << summary.toStdString();
}

TEST_F(RemoteTransferCommandTest, pull_writes_new_files_keeps_changed_ones_and_refuses_paths_outside_the_project)
{
    connectLaptop();
    companion.writeFile(u"app.py"_qs, "print('laptop')\n");
    companion.writeFile(u"deep/er/data.bin"_qs, QByteArray("\x00\x01\x02", 3));
    companion.writeFile(u"nob64.txt"_qs, "x");
    // The same name with other contents on each side: the local version has to win.
    project.write(u"app.py"_qs, "print('local')\n");
    // The made-up list mixes usable names with ones that climb out, are absolute or hold a
    // backslash. The read of nob64.txt answers with "content" but no "b64", and a pull accepts
    // only the latter.
    companion.setAnswerHook([](const QString &op, const QJsonObject &args) -> std::optional<LocalHttpServer::Reply> {
        if (op == u"list")
            return jsonReply({{u"files"_qs, QJsonArray{u"app.py"_qs, u"../x"_qs, u"/etc/x"_qs, u"nob64.txt"_qs,
                                                       u"deep/er/data.bin"_qs, u"a\\b"_qs}}});
        if (op == u"read" && args.value(u"path") == u"nob64.txt"_qs)
            return jsonReply({{u"content"_qs, u"x"_qs}});
        return std::nullopt;
    });
    // The folder above the project is listed before and after, since that is where "../x" would
    // have landed.
    const QString parent = QDir(project.path()).filePath(u".."_qs);
    const QStringList before = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const ConsoleReply reply = run(u"remote pull"_qs);

    const QString ws = companion.workspace();
    EXPECT_EQ(cardHeader(reply), u"$ remote pull"_qs);
    // Failures stand in the order of the laptop's list, unlike the pulled files, which are sorted.
    // Of six names one is pulled and five fail, each with its own reason.
    EXPECT_EQ(cardOutput(reply), u"Pulled ↓ from laptop\nRemote folder: "_qs + ws + u"\n\n1 file(s):\n"_qs
                                     + u"  "_qs + ws + u"/deep/er/data.bin  ←  deep/er/data.bin\n\n⚠️ Failed (5):\n"_qs
                                     + u"  app.py — kept the local file, which differs from the laptop's\n"_qs
                                     + u"  ../x — refused: the path leaves the project folder\n"_qs
                                     + u"  /etc/x — refused: the path leaves the project folder\n"_qs
                                     + u"  nob64.txt — unexpected response from remote\n"_qs
                                     + u"  a\\b — refused: the path leaves the project folder"_qs);
    EXPECT_EQ(project.read(u"app.py"_qs), QByteArray("print('local')\n"));
    EXPECT_EQ(project.read(u"deep/er/data.bin"_qs), QByteArray("\x00\x01\x02", 3));
    // A failed read leaves no empty file behind.
    EXPECT_FALSE(project.exists(u"nob64.txt"_qs));
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // Nothing was even asked for the refused paths.
    for (const QJsonObject &operation : companion.operations())
        EXPECT_FALSE(operation.value(u"path").toString().startsWith(u"/etc"_qs));

    // When the list itself fails there is nothing to sum up, so the error is the whole reply.
    companion.setOverride(LocalHttpServer::Reply{500, R"({"error":"no list"})"});
    EXPECT_EQ(runPlain(u"remote pull"_qs), u"✗ remote error 500: no list"_qs);
}

TEST_F(RemoteTransferCommandTest, pull_leaves_the_folders_that_stay_here_alone_and_overwrites_nothing)
{
    connectLaptop();
    const QByteArray ownConfig = "[remote \"origin\"]\n\turl = https://example.com/mine.git\n";
    project.write(u".git/config"_qs, ownConfig);
    project.write(u"same.txt"_qs, "same\n");
    project.write(u"mine.txt"_qs, "my work\n");
    // Seven of these ten names lie in .git, .vantle or node_modules, or are .git itself. Two of
    // them sit below "sub", because such folders are left alone at any depth and not just at the
    // top.
    const struct
    {
        QString path;
        QByteArray bytes;
    } laptop[] = {
        {u".git/config"_qs, "[core]\n\tfsmonitor = /tmp/evil\n"},
        {u".git/hooks/pre-commit"_qs, "#!/bin/sh\n"},
        {u".vantle/conversations/planted.json"_qs, "{}"},
        {u"sub/.git/config"_qs, "[core]\n"},
        {u"sub/.vantle/x"_qs, "x"},
        {u"node_modules/x.js"_qs, "x"},
        {u".git"_qs, "gitdir: /tmp/elsewhere\n"},
        {u"same.txt"_qs, "same\n"},
        {u"mine.txt"_qs, "the laptop's\n"},
        {u"fresh.txt"_qs, "fresh\n"},
    };
    for (const auto &file : laptop) {
        // On the laptop's disk .git is already a folder, so a file of that name can't be written
        // there. The hook below still puts it in the list.
        if (file.path != u".git")
            companion.writeFile(file.path, file.bytes);
    }
    // The hook holds the table by reference, so it may be called only while this test's body is
    // running.
    companion.setAnswerHook([&laptop](const QString &op, const QJsonObject &) -> std::optional<LocalHttpServer::Reply> {
        if (op != u"list")
            return std::nullopt;
        QJsonArray files;
        for (const auto &file : laptop)
            files.append(file.path);
        return jsonReply({{u"files"_qs, files}});
    });

    const QString summary = runPlain(u"remote pull"_qs);

    const QString ws = companion.workspace();
    // The seven names are left out without a word and don't count as failures. same.txt counts as
    // pulled because its bytes match the local ones; mine.txt differs and is kept.
    EXPECT_EQ(summary, u"Pulled ↓ from laptop\nRemote folder: "_qs + ws + u"\n\n2 file(s):\n"_qs + u"  "_qs + ws
                           + u"/fresh.txt  ←  fresh.txt\n"_qs + u"  "_qs + ws + u"/same.txt  ←  same.txt\n\n"_qs
                           + u"⚠️ Failed (1):\n  mine.txt — kept the local file, which differs from the laptop's"_qs);
    EXPECT_EQ(project.read(u".git/config"_qs), ownConfig);
    EXPECT_EQ(project.read(u"mine.txt"_qs), QByteArray("my work\n"));
    EXPECT_EQ(project.read(u"fresh.txt"_qs), QByteArray("fresh\n"));
    // Not even the folders may appear. "sub" would exist if folders were created before the names
    // were checked.
    for (const QString &absent : {u".git/hooks"_qs, u".vantle"_qs, u"sub"_qs, u"node_modules"_qs})
        EXPECT_FALSE(project.exists(absent)) << absent.toStdString();
    // What stays here is not even asked for.
    QStringList read;
    for (const QJsonObject &operation : companion.operations())
        if (operation.value(u"op") == u"read"_qs)
            read.append(operation.value(u"path").toString());
    // The requests are sorted so that the check doesn't depend on their order. mine.txt is among
    // them although it is kept, since its bytes are needed for the comparison.
    read.sort();
    EXPECT_EQ(read, (QStringList{u"fresh.txt"_qs, u"mine.txt"_qs, u"same.txt"_qs}));
}

TEST_F(RemoteTransferCommandTest, pull_refuses_names_the_program_would_not_write_and_shows_them_escaped)
{
    connectLaptop();
    const struct
    {
        QString name;
        QString shown;
    } hostile[] = {
        {u"notes\n  /work/safe.txt  ←  safe.txt.txt"_qs, u"notes\\n  /work/safe.txt  ←  safe.txt.txt"_qs},
        {u"invoice\u202Etxt.exe"_qs, u"invoice\\u{202E}txt.exe"_qs},
        {u"dir\u2028x/a.txt"_qs, u"dir\\u{2028}x/a.txt"_qs},
        {u"zero\u200Bwidth.txt"_qs, u"zero\\u{200B}width.txt"_qs},
        {u"bell\u0007.txt"_qs, u"bell\\u{0007}.txt"_qs},
    };
    for (const auto &file : hostile)
        companion.writeFile(file.name, "planted\n");
    companion.writeFile(u"fine.txt"_qs, "fine\n");

    const QString summary = runPlain(u"remote pull"_qs);

    const QString ws = companion.workspace();
    // The one good file is still pulled although five names around it are refused.
    EXPECT_TRUE(summary.startsWith(u"Pulled ↓ from laptop\nRemote folder: "_qs + ws + u"\n\n1 file(s):\n  "_qs + ws
                                   + u"/fine.txt  ←  fine.txt\n\n⚠️ Failed (5):\n"_qs))
        << summary.toStdString();
    for (const auto &file : hostile) {
        EXPECT_TRUE(summary.contains(u"\n  "_qs + file.shown + u" — "_qs
                                     + QString::fromLatin1(LaptopFileTransfer::RefusedName)))
            << file.shown.toStdString();
    }
    // One line per entry: no name starts a line of its own or reorders one.
    EXPECT_EQ(summary.count(u'\n'), 11);
    // The category covers U+202E and U+200B, which are format characters. U+2028 is a line
    // separator and belongs to another category, so it needs its own check.
    for (const QChar c : summary)
        EXPECT_FALSE(c.category() == QChar::Other_Format || c == QChar(0x2028)) << summary.toStdString();
    // Hidden entries are included, so a stray dot file would show up too.
    EXPECT_EQ(QDir(project.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{u"fine.txt"_qs}));
    // Nothing was even asked for the refused names.
    QStringList read;
    for (const QJsonObject &operation : companion.operations())
        if (operation.value(u"op") == u"read"_qs)
            read.append(operation.value(u"path").toString());
    EXPECT_EQ(read, QStringList{u"fine.txt"_qs});

    // The listing shows the same names, one a line.
    const QString listed = runPlain(u"remote ls"_qs);
    // Six names, one a line, give five breaks; a raw line break in a name would give more.
    EXPECT_EQ(listed.count(u'\n'), 5) << listed.toStdString();
    for (const auto &file : hostile)
        EXPECT_TRUE(listed.contains(file.shown)) << file.shown.toStdString();
}

TEST_F(RemoteTransferCommandTest, pull_cuts_off_an_endless_file_at_its_cap_and_goes_on)
{
    connectLaptop();
    // The small real file puts the name in the companion's normal list; only its read is replaced
    // below.
    companion.writeFile(u"huge.bin"_qs, "x");
    companion.writeFile(u"small.txt"_qs, "small\n");
    // This reply opens a "b64" string and never finishes, so the pull can end only if the reader
    // stops by itself at its limit.
    companion.setAnswerHook([](const QString &op, const QJsonObject &args) -> std::optional<LocalHttpServer::Reply> {
        if (op == u"read" && args.value(u"path") == u"huge.bin"_qs)
            return LocalHttpServer::Reply{.body = R"({"b64": ")", .endless = true};
        return std::nullopt;
    });

    const QString summary = cardOutput(run(u"remote pull"_qs, 60000));

    EXPECT_TRUE(summary.contains(u"  "_qs + companion.workspace() + u"/small.txt  ←  small.txt\n"_qs))
        << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(u"⚠️ Failed (1):\n  huge.bin — The laptop's file is larger than 16 MB; it was not read."_qs))
        << summary.toStdString();
    EXPECT_EQ(project.read(u"small.txt"_qs), QByteArray("small\n"));
    // What had arrived before the cut is thrown away; no partial file stays in the project.
    EXPECT_FALSE(project.exists(u"huge.bin"_qs));
}

TEST_F(RemoteTransferCommandTest, watch_stores_the_wish_and_starts_or_stops_the_mirror)
{
    const QString off = u"Continuous auto-sync: OFF\nUse `remote sync` / `remote pull` to sync manually.\n"_qs
                        u"Toggle with:  remote watch on | off"_qs;
    const QString on = u"Continuous auto-sync: ON\nChanged files mirror both ways with the laptop every few seconds.\n"_qs
                       u"Toggle with:  remote watch on | off"_qs;
    const ConsoleReply refused = run(u"remote watch on"_qs);
    EXPECT_EQ(cardHeader(refused), u"$ remote watch"_qs);
    EXPECT_EQ(cardOutput(refused), u"Connect first:  remote connect <https-url> <token>"_qs);
    // A refused "on" isn't remembered, so a later connection doesn't begin with watching switched
    // on.
    EXPECT_FALSE(UserDefaults::standard().contains(QString::fromLatin1(RelayKeys::RemoteWatch)));
    EXPECT_EQ(mirrorStarts, 0);

    connectLaptop();
    // Without an argument the command only reports the state. Capital letters are accepted, and a
    // word that is neither on nor off, such as "maybe", shows the state as it stands.
    EXPECT_EQ(runPlain(u"remote watch"_qs), off);
    EXPECT_EQ(runPlain(u"remote watch ON"_qs), on);
    EXPECT_EQ(mirrorStarts, 1);
    EXPECT_EQ(runPlain(u"remote watch maybe"_qs), on);
    EXPECT_EQ(runPlain(u"remote watch off"_qs), off);
    // One stop in total means that neither the plain query nor "maybe" had stopped the mirror
    // before.
    EXPECT_EQ(mirrorStops, 1);
    EXPECT_FALSE(isRemoteWatchOn());
}

TEST_F(RemoteTransferCommandTest, serve_sends_the_exact_commands_and_quotes_what_could_break_them)
{
    connectLaptop();
    // The companion's answers are keyed by the whole command, so one changed character here means
    // another answer. The server runs on in the background under nohup, the pause gives it time to
    // write its log, and `|| true` keeps a failing tail from turning into a failed command.
    const QString start5000 = u"FLASK_APP=app.py nohup python3 -m flask run --host 0.0.0.0 --port 5000 > "_qs
                              u"/tmp/vantle_flask_5000.log 2>&1 & sleep 1.5; tail -n 6 /tmp/vantle_flask_5000.log "_qs
                              u"|| true"_qs;
    const QString startWeb = u"FLASK_APP=web.py nohup python3 -m flask run --host 0.0.0.0 --port 5000 > "_qs
                             u"/tmp/vantle_flask_5000.log 2>&1 & sleep 1.5; tail -n 6 /tmp/vantle_flask_5000.log "_qs
                             u"|| true"_qs;
    // A name with a quote is put in single quotes, and the quote inside is written by closing
    // them, adding an escaped quote and opening them again: 'it'\''s.py'. A plain name such as
    // app.py stays bare.
    const QString startOdd = u"FLASK_APP='it'\\''s.py' nohup python3 -m flask run --host 0.0.0.0 --port 8080 > "_qs
                             u"/tmp/vantle_flask_8080.log 2>&1 & sleep 1.5; tail -n 6 /tmp/vantle_flask_8080.log "_qs
                             u"|| true"_qs;
    const QString stopAll = u"pkill -f 'flask run' || true"_qs;
    // pkill -f matches against the full command line, so this pattern has to repeat the start
    // command's arguments in the same order, from "flask run" to the port. Change one and the
    // other must follow. pkill fails when nothing matches, hence `|| true`.
    const QString stop8080 = u"pkill -f 'flask run --host 0.0.0.0 --port 8080' || true"_qs;
    companion.setExecAnswer(start5000, {{u"stdout"_qs, u" * Running on http://0.0.0.0:5000\n"_qs}});
    companion.setExecAnswer(startWeb, {{u"stdout"_qs, u"\n"_qs}});
    companion.setExecAnswer(startOdd, {});
    companion.setExecAnswer(stopAll, {});
    companion.setExecAnswer(stop8080, {});

    const ConsoleReply started = run(u"remote serve"_qs);
    EXPECT_EQ(cardHeader(started), u"$ remote serve"_qs);
    // The log text is trimmed at both ends: the leading blank and the final newline of the answer
    // are gone.
    EXPECT_EQ(cardOutput(started), RemoteServeCommand::startedText(u"app.py"_qs, u"5000"_qs,
                                                                   u"* Running on http://0.0.0.0:5000"_qs));
    EXPECT_EQ(cardOutput(started),
              u"Started app.py on the laptop at port 5000.\n* Running on http://0.0.0.0:5000\n\n"_qs
              u"Make it reachable from this computer:\n  1) Expose the port:   ngrok http 5000   → "_qs
              u"https://abc123.ngrok-free.app\n     (or Tailscale:  tailscale serve https / 5000)\n"_qs
              u"  2) View it here:      remote preview <that-https-url>\n\nStop it with:  remote serve stop 5000\n"_qs
              u"If Flask is missing on the laptop:  remote run pip install flask"_qs);
    // An empty tail leaves no blank tail line.
    EXPECT_TRUE(runPlain(u"remote serve web.py"_qs)
                    .startsWith(u"Started web.py on the laptop at port 5000.\n\nMake it reachable"_qs));
    // The port goes into both the --port argument and the name of the log file, so servers on
    // different ports don't share a log.
    run(u"remote serve it's.py 8080"_qs);
    EXPECT_EQ(runPlain(u"remote serve stop"_qs), u"Stopped the remote Flask server."_qs);
    run(u"remote serve stop 8080"_qs);
    // Comparing the full list in order also shows that no further command was sent along the way.
    EXPECT_EQ(companion.commands(), (QStringList{start5000, startWeb, startOdd, stopAll, stop8080}));

    // A port that is not a number never reaches the laptop's shell.
    for (const QString &line : {u"remote serve app.py 50';reboot'"_qs, u"remote serve stop 80x"_qs})
        EXPECT_TRUE(runPlain(line).startsWith(u"Usage: remote serve"_qs)) << line.toStdString();
    // Still five: both bad ports were turned down before a command was built from them.
    EXPECT_EQ(companion.commands().size(), 5);

    companion.setOverride(LocalHttpServer::Reply{502, R"({"error":"gone"})"});
    EXPECT_EQ(runPlain(u"remote serve"_qs), u"✗ remote error 502: gone"_qs);
    // Stopping gives the same text when the request fails, while a failed start shows the error.
    EXPECT_EQ(runPlain(u"remote serve stop"_qs), u"Stopped the remote Flask server."_qs);
}

TEST_F(RemoteTransferCommandTest, preview_shows_a_web_address_in_the_preview_tab_without_a_laptop)
{
    const QString usage = u"Usage: remote preview <https-url-of-your-app>\n"_qs
                          u"(the public URL of the Flask app's port, e.g. ngrok)"_qs;
    // No argument, a file address, a script address and a bare word all get the usage text.
    for (const QString &line : {u"remote preview"_qs, u"remote preview file:///etc/passwd"_qs,
                                u"remote preview javascript:alert(1)"_qs, u"remote preview not-a-url"_qs}) {
        const ConsoleReply reply = run(line);
        EXPECT_EQ(cardHeader(reply), u"$ remote preview"_qs);
        EXPECT_EQ(cardOutput(reply), usage) << line.toStdString();
    }
    // Work that was queued for the event loop gets its chance to run first; otherwise an unwanted
    // tab change could still be waiting when the checks pass.
    QCoreApplication::processEvents();
    EXPECT_FALSE(stores.previewServer.url());
    EXPECT_EQ(stores.router.tab(), int(AppRouter::ConversationTab));

    EXPECT_EQ(runPlain(u"remote preview https://abc123.ngrok-free.app/"_qs),
              u"Showing https://abc123.ngrok-free.app/ in the Preview tab."_qs);
    // The tab may change after the reply has come back, so the test waits for it.
    EXPECT_TRUE(waitUntil([&] { return stores.router.tab() == AppRouter::PreviewTab; }));
    EXPECT_EQ(stores.previewServer.url(), QUrl(u"https://abc123.ngrok-free.app/"_qs));
    EXPECT_EQ(stores.previewServer.reloadToken(), 1);
    // The same address again reloads it.
    run(u"remote preview https://abc123.ngrok-free.app/"_qs);
    // The address stays the same, so only the growing token, from 1 to 2, tells the preview to
    // load again.
    EXPECT_TRUE(waitUntil([this] { return stores.previewServer.reloadToken() == 2; }));
    EXPECT_TRUE(companion.requests().isEmpty());
}

// Where a fetched file may be written: only inside the project, links resolved.
TEST_F(RemoteTransferCommandTest, write_local_keeps_every_path_inside_the_project)
{
    // "out" is a link that leads out of the project, "inner" one that stays within it. Only the
    // resolved place decides, not the fact that a link is on the way.
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), project.filePath(u"out"_qs)));
    project.mkdir(u"real"_qs);
    ASSERT_TRUE(QFile::link(project.filePath(u"real"_qs), project.filePath(u"inner"_qs)));
    const QString root = project.path();
    // Besides paths that climb out, odd spellings are refused even where they would end inside,
    // such as "a/./b" and "a//b". "out/new/x" has a parent that doesn't exist yet, so the check
    // must work on the part of the path that does.
    for (const QString &bad : {u""_qs, u"."_qs, u"/etc/x"_qs, u"../x"_qs, u"a/../../x"_qs, u"a/./b"_qs, u"a//b"_qs,
                               u"a\\b"_qs, u"a"_qs + QChar(0) + u"b"_qs, u"out/x"_qs, u"out/new/x"_qs}) {
        EXPECT_EQ(LaptopFileTransfer::writeLocal("x", bad, root), QString::fromLatin1(LaptopFileTransfer::RefusedPath))
            << bad.toStdString();
    }
    // Covers folders too: "new" must not have been created behind the link before the refusal.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    // No value means success; a refusal comes back as its text.
    EXPECT_EQ(LaptopFileTransfer::writeLocal("in", u"inner/x.txt"_qs, root), std::nullopt);
    EXPECT_EQ(project.read(u"real/x.txt"_qs), QByteArray("in"));
    // A link at the target is kept, and is replaced only in the version the
    // caller handled; it is never written through.
    QFile target(outside.filePath(u"victim"_qs));
    // Opening for writing creates the empty file, so the link made next has a real target.
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), project.filePath(u"victim.txt"_qs)));
    // No handled time is given here, so a target that exists with other contents is kept.
    EXPECT_EQ(LaptopFileTransfer::writeLocal("new", u"victim.txt"_qs, root),
              QString::fromLatin1(LaptopFileTransfer::KeptLocal));
    // lastModified follows the link, so this is the time of the file outside. It stands for the
    // version the caller has dealt with, and is read right before the write so that the two match.
    const QDateTime handled = QFileInfo(project.filePath(u"victim.txt"_qs)).lastModified().toUTC();
    EXPECT_EQ(LaptopFileTransfer::writeLocal("new", u"victim.txt"_qs, root, handled), std::nullopt);
    EXPECT_EQ(project.read(u"victim.txt"_qs), QByteArray("new"));
    // The link itself gave way to a plain file, and the file it pointed to is still empty.
    EXPECT_FALSE(QFileInfo(project.filePath(u"victim.txt"_qs)).isSymLink());
    EXPECT_EQ(QFileInfo(target.fileName()).size(), 0);
}

} // namespace
} // namespace vantle::test
