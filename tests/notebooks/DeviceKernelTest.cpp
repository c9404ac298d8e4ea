/*
 * Runs notebook cells through DeviceKernel and compares the results, the calls the runtime
 * recorded and the files left in the project. The fixture opens a temporary project and puts a
 * kernel on a bridge to the fake runtime; its run() blocks until the cell has answered. Tests that
 * must act while a cell is still running start the coroutine themselves and keep step with the
 * Python side through files under .vantle. The tests near the end need no running cell: they check
 * how a reply is parsed, how live output files are named, and what a kernel does before any child
 * exists.
 */
#include "notebooks/DeviceKernel.h"

#include "project/ChildEnvironment.h"
#include "project/ProjectEnv.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

namespace vantle::test {
namespace {

// Undoes the base64 that the run call wraps around id, code and root. Base64 is plain ASCII, so
// toLatin1 loses nothing; the bytes inside are UTF-8.
QString decoded(const QJsonValue &value)
{
    return QString::fromUtf8(QByteArray::fromBase64(value.toString().toLatin1()));
}

// A file that cannot be opened reads as empty, so a test can poll the live output before the cell
// has created it.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A device kernel on a bridge of its own to the fake runtime, whose
// notebook_kernel really runs the cells, in a temporary project.
class DeviceKernelTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    // The working folder is given as a function rather than a path, so a test that opens another
    // project after SetUp still gets its cells run in that project's folder.
    void SetUp() override
    {
        ChildEnvironment::resetForTesting();
        openProject(project.path());
        bridge = std::make_unique<PythonBridge>();
        bridge->setWorkingFolderProvider([] { return currentProjectRootPath(); });
        kernel = std::make_unique<DeviceKernel>(*bridge, nullptr);
    }
    // The kernel was built on a reference to the bridge, so it has to go first.
    void TearDown() override
    {
        kernel.reset();
        bridge.reset();
        ChildEnvironment::resetForTesting();
    }
    void openProject(const QString &folder) { projectStore.setCurrentRoot(QUrl::fromLocalFile(folder), true); }

    // Blocks until the cell is done. A test that has to interrupt a cell or answer it midway
    // cannot use this and awaits kernel->run itself.
    CellResult run(const QString &code, const QString &id = u"nb"_qs) { return QCoro::waitFor(kernel->run(code, id)); }

    // Declared before the bridge and the kernel, so that on destruction the runtime and the
    // project folder outlast them.
    FakeRuntime runtime;
    TempProject project;
    std::unique_ptr<PythonBridge> bridge;
    std::unique_ptr<DeviceKernel> kernel;
};

TEST_F(DeviceKernelTest, each_kernel_id_keeps_its_own_namespace_until_reset)
{
    // The last line is a bare expression, so its result comes back as the value: 41 + 1 gives
    // "42". The print goes to stderr, which leaves stdout empty.
    const CellResult set = run(u"import math\nx = 41\nprint('set', file=__import__('sys').stderr)\nx + 1"_qs);
    EXPECT_EQ(set, (CellResult{u""_qs, u"set\n"_qs, u"42"_qs, std::nullopt}));

    EXPECT_EQ(run(u"print(x, math.pi > 3)"_qs).stdoutText, u"41 True\n"_qs);
    // Same code, different kernel id: x was set under "nb", so "other" must not see it.
    const CellResult other = run(u"x"_qs, u"other"_qs);
    ASSERT_TRUE(other.error);
    EXPECT_TRUE(other.error->contains(u"NameError: name 'x' is not defined"_qs)) << other.error->toStdString();

    QCoro::waitFor(kernel->reset(u"nb"_qs));
    const CellResult forgotten = run(u"x"_qs);
    ASSERT_TRUE(forgotten.error);
    EXPECT_TRUE(forgotten.error->contains(u"NameError"_qs));

    const auto calls = runtime.calls(u"notebook_kernel"_qs, u"run"_qs);
    ASSERT_FALSE(calls.isEmpty());
    const QJsonObject last = calls.last();
    // The arguments are id, code and root in that order, so index 2 is the project folder.
    EXPECT_EQ(decoded(last.value(u"args").toArray().at(2)), project.path());
    EXPECT_EQ(last.value(u"env").toObject().value(u"VANTLE_SITE_PACKAGES").toString(),
              project.path() + u"/.venv/lib/python3.12/site-packages"_qs);
}

TEST_F(DeviceKernelTest, live_output_grows_while_a_cell_sleeps_and_interrupt_stops_it)
{
    const QString live = liveOutputPath(u"sales-2024 final"_qs);
    // The hyphen and the space of the id both turn into underscores in the file name; letters and
    // digits stay.
    EXPECT_EQ(live, project.path() + u"/.vantle/nb-live-sales_2024_final.txt"_qs);
    // Each line is printed only after the test has seen the one before.
    const QString code = uR"(import os, time
for i in range(3):
    print('line', i)
    while not os.path.exists('.vantle/seen-%d' % i):
        time.sleep(0.01)
time.sleep(60)
)"_qs;
    // The task is held instead of waited for, because the test has to read the live file and
    // interrupt while the cell is running. The result stays empty until the awaiting coroutine
    // resumes with the reply.
    QCoro::Task<CellResult> task = kernel->run(code, u"sales-2024 final"_qs);
    std::optional<CellResult> result;
    // The closure outlives its coroutine, which reads its captures when it resumes.
    const auto awaitResult = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
    auto awaiting = awaitResult();
    for (int i = 0; i < 3; ++i) {
        const QByteArray expected = "line " + QByteArray::number(i) + "\n";
        ASSERT_TRUE(waitUntil([&] { return fileText(live).endsWith(expected); }, 15000)) << fileText(live).constData();
        project.write(u".vantle/seen-%1"_qs.arg(i), "");
    }
    EXPECT_EQ(fileText(live), "line 0\nline 1\nline 2\n");
    EXPECT_FALSE(result);

    kernel->interrupt();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 15000));
    EXPECT_EQ(result->error, u"KeyboardInterrupt"_qs);
    EXPECT_EQ(result->stdoutText, u"line 0\nline 1\nline 2\n"_qs) << "the reply is still read";
    // The interrupt ends the cell, not the kernel: the next run is answered as usual. The value is
    // Python's repr, hence the inner quotes.
    EXPECT_EQ(run(u"'still here'"_qs).value, u"'still here'"_qs);
}

TEST_F(DeviceKernelTest, stop_never_reaches_a_request_ahead_of_the_run)
{
    // An agent request holds the bridge; the cell waits behind it.
    runtime.setAnswer(u"agent_ios.send"_qs,
                      QJsonObject{{u"steps"_qs, QJsonArray{QJsonObject{{u"write"_qs, u".vantle/agent-started"_qs}},
                                                           QJsonObject{{u"wait_for"_qs, u".vantle/agent-go"_qs},
                                                                       {u"timeout_ms"_qs, 15000}},
                                                           QJsonObject{{u"print"_qs, u"agent finished"_qs}}}}});
    PythonBridge *b = bridge.get();
    // The bridge's run blocks until the answer is there, so it goes to another thread and leaves
    // this one free to queue the cell.
    QFuture<QString> agent = QtConcurrent::run([b] { return b->run(u"import agent_ios\nagent_ios.send()"_qs); });
    ASSERT_TRUE(waitUntil([&] { return project.exists(u".vantle/agent-started"_qs); }, 15000));

    QCoro::Task<CellResult> task = kernel->run(u"import time\nprint('cell')\ntime.sleep(60)"_qs, u"nb"_qs);
    std::optional<CellResult> result;
    // The closure outlives its coroutine, which reads its captures when it resumes.
    const auto awaitResult = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
    auto awaiting = awaitResult();
    kernel->interrupt(); // the cell is only waiting: nothing is signalled
    project.write(u".vantle/agent-go"_qs, "");
    ASSERT_TRUE(waitUntil([&] { return agent.isFinished(); }, 15000));
    // Had the first interrupt reached the agent's request, this text would not have arrived whole.
    EXPECT_EQ(agent.result(), u"agent finished\n"_qs);

    const QString live = liveOutputPath(u"nb"_qs);
    // The cell's own output shows that it is now the running request, and also that the earlier
    // interrupt did not drop it from the queue. Only from here on does an interrupt have something
    // to stop.
    ASSERT_TRUE(waitUntil([&] { return fileText(live) == "cell\n"; }, 15000));
    kernel->interrupt();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 15000));
    EXPECT_EQ(result->error, u"KeyboardInterrupt"_qs);
    EXPECT_FALSE(bridge->interruptRequest(0)) << "an answered request is never signalled";
}

TEST_F(DeviceKernelTest, a_killed_runtime_gives_the_bridge_text_and_the_next_run_starts_fresh)
{
    run(u"kept = 1"_qs);
    // SIGKILL cannot be caught, so Python gets no chance to print a reply line and the bridge's
    // own message becomes the error.
    const CellResult killed = run(u"import os, signal\nos.kill(os.getpid(), signal.SIGKILL)"_qs);
    EXPECT_EQ(killed.error, u"python3: interpreter exited"_qs);
    // The new process has an empty namespace, so the name set before the kill is gone.
    const CellResult fresh = run(u"kept"_qs);
    ASSERT_TRUE(fresh.error);
    EXPECT_TRUE(fresh.error->contains(u"NameError"_qs));
}

TEST_F(DeviceKernelTest, a_project_path_with_quotes_backslashes_and_line_breaks_reaches_the_runtime_unchanged)
{
    QTemporaryDir parent;
    // The folder name holds double quotes, a backslash, a carriage return and a line feed, each of
    // which would break or alter a Python string literal if it were pasted in unescaped.
    const QString hostile = parent.path() + u"/a \"q\" \\b\r\nc"_qs;
    ASSERT_TRUE(QDir().mkpath(hostile));
    openProject(hostile);

    const CellResult result = run(u"import os\nprint(os.getcwd(), end='')"_qs);
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.stdoutText, hostile);
    const QJsonObject env = runtime.calls(u"notebook_kernel"_qs, u"run"_qs).last().value(u"env").toObject();
    EXPECT_EQ(env.value(u"VANTLE_NB_LIVE").toString(), hostile + u"/.vantle/nb-live-nb.txt"_qs);
    EXPECT_EQ(env.value(u"VANTLE_SITE_PACKAGES").toString(), hostile + u"/.venv/lib/python3.12/site-packages"_qs);
}

TEST_F(DeviceKernelTest, a_flood_of_output_arrives_cut_with_a_note_instead_of_being_lost)
{
    struct Case
    {
        const char *code;
        QChar stdoutChar;
        const char *stdoutNote;
        QChar valueChar;
        const char *valueNote;
    };
    // The notes count UTF-8 bytes of the decoded text, with 1 MB as 1048576 bytes. The first print
    // writes 24,000,001 bytes with its newline, which is 22.9 MB, and the value is 3,000,002 bytes
    // with its quotes, 2.9 MB. The accents are two bytes each, so 4,000,000 bytes or 3.8 MB,
    // although their JSON escapes take 12,000,000. A null valueNote means the value is short
    // enough to pass uncut.
    const Case cases[] = {
        {"print('x' * 24_000_000)\n'v' * 3_000_000", u'x', "the cell wrote 22.9 MB)", u'v', "the cell wrote 2.9 MB)"},
        // Escaped in JSON, each of these takes six bytes.
        {"print('\u00e9' * 2_000_000, end='')\n'ok'", QChar(0xE9), "the cell wrote 3.8 MB)", u'o', nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const CellResult result = run(QString::fromUtf8(c.code));
        ASSERT_EQ(result.error, std::nullopt);
        const QString note = u"\n… (output cut at 1 MB: "_qs + QString::fromUtf8(c.stdoutNote);
        EXPECT_TRUE(result.stdoutText.endsWith(note)) << result.stdoutText.right(80).toStdString();
        const QString kept = result.stdoutText.chopped(note.size());
        // The bound is well below a million because of the accents: 1 MB has room for at most
        // 174,762 escapes of six bytes.
        EXPECT_GT(kept.size(), 100000);
        // Each kept character must be the printed one, which rules out a broken escape or a stray
        // replacement character at the cut.
        EXPECT_EQ(kept.count(c.stdoutChar), kept.size());
        EXPECT_LE(result.stdoutText.toUtf8().size(), DeviceKernel::MaxReplyTextBytes);
        ASSERT_TRUE(result.value.has_value());
        EXPECT_TRUE(result.value->contains(c.valueChar));
        if (c.valueNote)
            EXPECT_TRUE(result.value->endsWith(QString::fromUtf8(c.valueNote)));
        else
            EXPECT_EQ(*result.value, u"'ok'"_qs);
        EXPECT_EQ(result.stderrText, QString());
    }
    // Small replies pass unchanged, an earlier marker line in the output included.
    const CellResult plain = run(u"print('@@CELL@@{\"stdout\": \"fake\"}')\n1 + 1"_qs);
    // The imitation marker comes back as ordinary output, and the value 2 shows that the real
    // reply was the one parsed.
    EXPECT_EQ(plain, (CellResult{u"@@CELL@@{\"stdout\": \"fake\"}\n"_qs, u""_qs, u"2"_qs, std::nullopt}));
}

// The run call as the runtime expects it, spelled out here by hand.
QString expectedRunCall(const QString &root, const QString &environment, const QString &liveName, const QString &id,
                        const QString &code)
{
    // Backslashes are doubled first; done last, that step would also double the ones just added
    // before quotes and line feeds. A folder a"b becomes "a\"b".
    const auto path = [](QString text) {
        text.replace(u"\\"_qs, u"\\\\"_qs).replace(u"\""_qs, u"\\\""_qs).replace(u"\n"_qs, u"\\n"_qs);
        return u'"' + text + u'"';
    };
    // Base64 contains no quote, backslash or line break, so these arguments need no escaping: nb
    // becomes "bmI=".
    const auto encoded
        = [](const QString &text) { return u'"' + QString::fromLatin1(text.toUtf8().toBase64()) + u'"'; };
    // Both environment variables are set before the run call, which comes last and has no line
    // feed after it.
    return u"import os, notebook_kernel\n"_qs + u"os.environ[\"VANTLE_SITE_PACKAGES\"] = "_qs
           + path(root + u'/' + environment + u"/lib/python3.12/site-packages"_qs) + u"\n"_qs
           + u"os.environ[\"VANTLE_NB_LIVE\"] = "_qs + path(root + u"/.vantle/nb-live-"_qs + liveName + u".txt"_qs)
           + u"\n"_qs + u"notebook_kernel.run("_qs + encoded(id) + u", "_qs + encoded(code) + u", "_qs + encoded(root)
           + u')';
}

TEST_F(DeviceKernelTest, the_run_call_is_the_four_lines_the_runtime_expects_and_nothing_else)
{
    QTemporaryDir parent;
    // Unlike the folder in the test above, this one has no carriage return, which the hand-written
    // escaping in expectedRunCall does not cover.
    const QString hostile = parent.path() + u"/a \"q\" \\b\nc"_qs;
    ASSERT_TRUE(QDir().mkpath(hostile));
    project.write(u"env311/pyvenv.cfg"_qs, "home = /usr/bin\n");
    ASSERT_TRUE(ProjectEnv::activateVenv(u"env311"_qs, QUrl::fromLocalFile(project.path())));
    // The environment follows the root that is passed in: env311 was activated for the temporary
    // project only, so the other two roots get .venv. The last case also has empty code, which
    // must still be passed as an empty argument.
    const struct
    {
        QString root;
        QString environment;
        QString id;
        QString liveName;
        QString code;
    } cases[] = {
        {u"/p/plain"_qs, u".venv"_qs, u"nb"_qs, u"nb"_qs, u"print(1)"_qs},
        {hostile, u".venv"_qs, u"sales-2024 final"_qs, u"sales_2024_final"_qs,
         u"s = \"\"\"caf\u00e9\n\\\"\"\"\nprint(s)\n"_qs},
        {project.path(), u"env311"_qs, u"\u00fcber"_qs, u"\u00fcber"_qs, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        const QString snippet = DeviceKernel::runSnippet(c.code, c.id, c.root);
        EXPECT_EQ(snippet, expectedRunCall(c.root, c.environment, c.liveName, c.id, c.code));
        // Three line feeds make four lines. The one in the folder name and those in the code must
        // not show up here as real line breaks.
        EXPECT_EQ(snippet.count(u'\n'), 3);
        EXPECT_FALSE(snippet.endsWith(u'\n'));
    }
}

TEST_F(DeviceKernelTest, an_oversized_reply_is_read_bounded_and_one_too_large_says_so)
{
    // About 10 MB of numbers. Only strings can be shortened, so cutting the texts does not bring
    // this reply under the 8 MB limit.
    const QByteArray bigRows = "[" + QByteArray("0,").repeated(5 * 1024 * 1024) + "0]";
    const QByteArray tooLarge = "@@CELL@@{\"stdout\": \"ok\", \"rows\": " + bigRows + "}";
    const QByteArray small = "@@CELL@@{\"stdout\": \"small\", \"stderr\": \"\"}";
    // 15 bytes repeated 716,800 times is 10,752,000 bytes, past the limit. The text is ASCII, so
    // cutting it at an exact byte count cannot split a character.
    const QByteArray flood = QByteArray("Traceback line\n").repeated(700 * 1024);
    const QString cutNote = u"\n… (the reply was longer than 8 MB and was cut here)"_qs;
    const struct
    {
        const char *what;
        QByteArray printed;
        CellResult expected;
    } cases[] = {
        {"a reply line over the limit even with its texts cut", tooLarge,
         CellResult::failure(QString::fromLatin1(DeviceKernel::ReplyTooLarge))},
        {"only the last reply line counts", tooLarge + "\n" + small, CellResult{u"small"_qs, u""_qs, {}, {}}},
        {"the last one too large", small + "\n" + tooLarge,
         CellResult::failure(QString::fromLatin1(DeviceKernel::ReplyTooLarge))},
        {"no reply line: the output, kept to 8 MB", flood,
         CellResult::failure(QString::fromUtf8(flood.first(DeviceKernel::MaxReplyBytes)) + cutNote)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        project.write(u"printed.txt"_qs, c.printed);
        // The scripted answer replaces the real run, so the code "1" does not matter: the runtime
        // prints the file just written.
        runtime.setAnswer(u"notebook_kernel.run"_qs,
                          QJsonObject{{u"steps"_qs, QJsonArray{QJsonObject{{u"print_file"_qs, u"printed.txt"_qs}}}}});
        EXPECT_EQ(run(u"1"_qs), c.expected);
    }
    // The generation is 0 before any child starts, so 1 means that a single child served all four
    // cases.
    EXPECT_EQ(bridge->generation(), 1) << "the runtime was never restarted";
}

TEST_F(DeviceKernelTest, the_active_environment_names_the_site_packages_folder)
{
    project.write(u"env311/pyvenv.cfg"_qs, "home = /usr/bin\n");
    ASSERT_TRUE(ProjectEnv::activateVenv(u"env311"_qs, QUrl::fromLocalFile(project.path())));
    // The 3.12 in the path is fixed, whatever interpreter the tests run on.
    EXPECT_EQ(DeviceKernel::sitePackagesPath(project.path()),
              project.path() + u"/env311/lib/python3.12/site-packages"_qs);
    // A package put there imports (through this interpreter's own version folder too).
    project.write(u"env311/lib/python3.12/site-packages/nbprobe.py"_qs, "WHERE = 'env'\n");
    EXPECT_EQ(run(u"import nbprobe\nnbprobe.WHERE"_qs).value, u"'env'"_qs);
    // What the installer put under this interpreter's own version folder imports as well.
    const QString version = run(u"import sys\nprint('%d.%d' % sys.version_info[:2], end='')"_qs).stdoutText;
    ASSERT_FALSE(version.isEmpty());
    // On a 3.12 interpreter this is the same folder as above; the check adds something only when
    // the versions differ.
    project.write(u"env311/lib/python%1/site-packages/nbprobe_own.py"_qs.arg(version), "WHERE = 'own'\n");
    EXPECT_EQ(run(u"import nbprobe_own\nnbprobe_own.WHERE"_qs).value, u"'own'"_qs);
}

TEST(DeviceKernelReplyTest, reads_the_last_reply_line)
{
    // Members of the wrong type count as absent, so a numeric stdout and value with a null error
    // give an empty result. A last marked line that is not a JSON object is an error, even after a
    // good one. Without a marked line the whole output becomes the error text, and empty output
    // has a message of its own.
    const std::pair<QString, CellResult> cases[] = {
        {u"hello\n@@CELL@@{\"stdout\": \"hello\\n\", \"stderr\": \"\", \"value\": \"42\"}\n"_qs,
         CellResult{u"hello\n"_qs, u""_qs, u"42"_qs, std::nullopt}},
        {u"@@CELL@@{\"stdout\": 1, \"value\": 5, \"error\": null}"_qs, CellResult{}},
        {u"@@CELL@@{\"stdout\": \"a\"}\n@@CELL@@{not json"_qs,
         CellResult::failure(u"Could not read the kernel's reply."_qs)},
        {u"@@CELL@@[1]"_qs, CellResult::failure(u"Could not read the kernel's reply."_qs)},
        {u"Traceback (most recent call last):\n  x\nValueError\n"_qs,
         CellResult::failure(u"Traceback (most recent call last):\n  x\nValueError\n"_qs)},
        {u""_qs, CellResult::failure(u"The kernel returned nothing."_qs)},
        {u"python3: interpreter unavailable"_qs, CellResult::failure(u"python3: interpreter unavailable"_qs)},
    };
    for (const auto &[output, expected] : cases)
        EXPECT_EQ(DeviceKernel::parseReply(output), expected) << output.toStdString();
}

TEST(DeviceKernelReplyTest, live_output_names_keep_letters_of_every_script)
{
    EXPECT_EQ(liveOutputPath(u"café_ü-1 ½"_qs, u"/p"_qs), u"/p/.vantle/nb-live-café_ü_1_½.txt"_qs);
    // Slashes and dots are replaced one for one, so "/../" becomes four underscores and an id
    // cannot lead out of the .vantle folder.
    EXPECT_EQ(liveOutputPath(u"a/../b"_qs, u"/p"_qs), u"/p/.vantle/nb-live-a____b.txt"_qs);
}

TEST(DeviceKernelReplyTest, install_without_an_installer_says_so_and_interrupt_without_a_run_does_nothing)
{
    PythonBridge bridge;
    DeviceKernel kernel(bridge, nullptr);
    EXPECT_EQ(QCoro::waitFor(kernel.install({u"six"_qs}, u"nb"_qs)), QString::fromLatin1(DeviceKernel::NoInstaller));
    kernel.interrupt();
    // Neither the refused install nor the idle interrupt may launch Python. canInterrupt is true
    // all the same, so it does not tell whether a cell is running.
    EXPECT_EQ(bridge.generation(), 0) << "no child was started";
    EXPECT_TRUE(kernel.canInterrupt());
}

} // namespace
} // namespace vantle::test
