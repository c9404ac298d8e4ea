// The bridge against a real python3 child running the fake runtime.
#include "BridgeTestSupport.h"

#include "platform/AppPaths.h"
#include "project/ChildEnvironment.h"
#include "project/ProjectRoot.h"
#include "runtime/PythonLiteral.h"
#include "runtime/ReplySink.h"
#include "support/Processes.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <atomic>
#include <thread>

using vantle::test::BridgeTest;
using vantle::test::FakeRuntime;
using vantle::test::pidInFile;
using vantle::test::processEnded;
using vantle::test::waitUntil;

namespace {

// Resolves symbolic links, so that two spellings of one folder compare equal; a path that does not
// exist gives an empty string.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Byte counts of the requests the fake runtime has logged, in log order. The tests use the length
// of this list to see that a request has reached the child, and an empty list to see that none
// did.
QList<int> requestSizes(const FakeRuntime &runtime)
{
    QList<int> sizes;
    for (const QJsonObject &entry : runtime.entries()) {
        if (entry.value(QStringLiteral("event")).toString() == QLatin1String("request"))
            sizes.append(entry.value(QStringLiteral("bytes")).toInt());
    }
    return sizes;
}

} // namespace

TEST_F(BridgeTest, first_run_launches_waits_for_ready_and_answers_the_request)
{
    // Creating the bridge starts nothing: the first run launches the child, and the generation
    // counts the launches from there.
    EXPECT_EQ(bridge->generation(), 0);
    EXPECT_EQ(bridge->processId(), 0);

    EXPECT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
    EXPECT_EQ(bridge->generation(), 1);
    EXPECT_GT(bridge->processId(), 0);

    // The variable set by one request is still there for the next, 41 + 1 = 42, which only holds
    // if both ran in the same interpreter.
    bridge->run(QStringLiteral("x = 41"));
    EXPECT_EQ(bridge->run(QStringLiteral("print(x + 1)")), QStringLiteral("42\n")) << "one persistent interpreter";
    EXPECT_EQ(runtime.starts(), 1);
    EXPECT_EQ(bridge->generation(), 1);
}

TEST_F(BridgeTest, frames_count_bytes_not_characters)
{
    // "é" is one character and two bytes; a wrong count would desynchronise the pipe.
    bridge->run(QStringLiteral("\u00e9"));
    // Counted in UTF-8: 7 bytes up to the quote, 1 for h, 2 for the accented letter, 3 for the
    // euro sign, 4 for the emoji, 2 blanks and 2 closing characters make 21. QString counts 16
    // units for the same text, so its size() would be the wrong header.
    const QString mixed = QStringLiteral("print('h\u00e9 \u20ac \U0001F600')");
    EXPECT_EQ(bridge->run(mixed), QStringLiteral("h\u00e9 \u20ac \U0001F600\n"));
    EXPECT_EQ(bridge->run(QString()), QString()) << "an empty request is the header 0 and no body";
    EXPECT_EQ(requestSizes(runtime), (QList<int>{2, int(mixed.toUtf8().size()), 0}));
    EXPECT_EQ(mixed.toUtf8().size(), 21);
}

TEST_F(BridgeTest, the_runtime_starts_in_the_project_with_its_own_environment)
{
    // Set before the first run, because the child's environment is put together when it is
    // launched.
    qputenv("PYTHONPATH", "/somewhere/else");
    ASSERT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));

    const QList<QJsonObject> entries = runtime.entries();
    ASSERT_FALSE(entries.isEmpty());
    // The fake's first entry describes its start: folder, arguments and environment.
    const QJsonObject start = entries.first();
    const QJsonObject env = start.value(QStringLiteral("env")).toObject();
    auto var = [&](const char *name) { return env.value(QString::fromLatin1(name)); };

    EXPECT_EQ(canonical(start.value(QStringLiteral("cwd")).toString()), canonical(project.path()));
    EXPECT_EQ(start.value(QStringLiteral("argv")).toArray().first().toString(), FakeRuntime::entryScript());
    EXPECT_EQ(canonical(var("VANTLE_AGENT_DIR").toString()), canonical(FakeRuntime::agentDir()));
    EXPECT_EQ(var("VANTLE_LOCAL_SHELL").toString(), QStringLiteral("1"));
    EXPECT_EQ(var("PYTHONDONTWRITEBYTECODE").toString(), QStringLiteral("1"));
    EXPECT_EQ(var("PYTHONUNBUFFERED").toString(), QStringLiteral("1"));
    EXPECT_EQ(var("TERM").toString(), QStringLiteral("xterm-256color"));
    EXPECT_EQ(var("PYTHONNOUSERSITE").toString(), QStringLiteral("1"));
    // A key absent from the object would give an undefined value, for which isNull() is false. The
    // check therefore needs the fake to log an explicit null for an unset variable.
    EXPECT_TRUE(var("PYTHONPATH").isNull()) << "PYTHONPATH is removed";
    // HOME is the project, while the variables that tell zsh and git where their settings are
    // point to AppPaths::homeDir(). A change to one of them must keep this split.
    EXPECT_EQ(var("HOME").toString(), project.path()) << "the runtime sees the project as its home";
    EXPECT_EQ(var("TMPDIR").toString(), ChildEnvironment::tempFolder());
    EXPECT_EQ(var("ZDOTDIR").toString(), AppPaths::homeDir());
    EXPECT_TRUE(var("GIT_CONFIG_GLOBAL").toString().startsWith(AppPaths::homeDir()));
    EXPECT_EQ(qgetenv("HOME"), QDir::homePath().toLocal8Bit()) << "our own environment is untouched";
}

TEST_F(BridgeTest, two_threads_are_served_one_after_the_other)
{
    // Launches the child beforehand, so that start-up plays no part in the timing below and
    // exactly one request is in the log before the slow one.
    ASSERT_EQ(bridge->run(QStringLiteral("print('warm')")), QStringLiteral("warm\n"));

    // The first request waits, while it runs, until the second one is in line,
    // then looks for bytes of it already waiting on its standard input. There
    // must be none.
    const QString inLine = project.filePath(QStringLiteral("second-in-line"));
    // FIONREAD gives the number of unread bytes on descriptor 0. A 0 shows that the second request
    // was held back in the bridge and not written to the pipe early. The 60 second deadline lets
    // the snippet end even if the marker file never appears.
    const QString slow = QStringLiteral("import array, fcntl, os, termios, time\n"
                                        "deadline = time.monotonic() + 60\n"
                                        "while not os.path.exists(%1) and time.monotonic() < deadline:\n"
                                        "    time.sleep(0.01)\n"
                                        "pending = array.array('i', [0])\n"
                                        "fcntl.ioctl(0, termios.FIONREAD, pending)\n"
                                        "print('first', pending[0])")
                             .arg(PythonLiteral::escaped(inLine));
    QString first;
    QString second;
    std::thread a([&] { first = bridge->run(slow); });
    // The fake records each request as it reads it.
    EXPECT_TRUE(waitUntil([&] { return requestSizes(runtime).size() == 2; }, 30000));
    std::atomic<bool> secondNumbered = false;
    // The callback reports the request's number while the request is still waiting its turn; if it
    // came only with the exchange, the marker would not be written until the first snippet ran
    // into its deadline.
    std::thread b(
        [&] { second = bridge->run(QStringLiteral("print('second')"), [&](quint64) { secondNumbered = true; }); });
    // This must not become an ASSERT: returning here would destroy threads that are still
    // joinable, which ends the whole process.
    EXPECT_TRUE(waitUntil([&] { return secondNumbered.load(); }, 30000));
    QFile marker(inLine);
    EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // The replies are plain strings written by the two threads, so they may be read only after
    // both joins.
    a.join();
    b.join();

    EXPECT_EQ(first, QStringLiteral("first 0\n"));
    EXPECT_EQ(second, QStringLiteral("second\n"));
    EXPECT_EQ(bridge->generation(), 1);
}

TEST_F(BridgeTest, many_threads_each_get_their_own_reply)
{
    constexpr int Threads = 6;
    constexpr int Calls = 15;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // The thread number is captured by value because the loop goes on changing it; everything
        // else is shared, and the failure count is atomic for that reason.
        threads.emplace_back([&, t] {
            for (int i = 0; i < Calls; ++i) {
                // Each of the 6 x 15 = 90 requests prints a tag of its own, such as "3-14", so a
                // reply given to the wrong caller is noticed.
                const QString tag = QStringLiteral("%1-%2").arg(t).arg(i);
                if (bridge->run(QStringLiteral("print('%1')").arg(tag)) != tag + QLatin1Char('\n'))
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // No request was made beforehand, so the threads also compete for the first launch; a
    // generation of 1 shows that only one of them started a child.
    EXPECT_EQ(bridge->generation(), 1);
}

TEST_F(BridgeTest, a_child_killed_mid_reply_gives_the_text_and_the_next_call_relaunches)
{
    ASSERT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
    const qint64 firstPid = bridge->processId();

    // The header promises 100 bytes, but 10 arrive before the child kills itself. The caller must
    // get the failure text and not the partial body.
    const QString dying = QStringLiteral("import fake_support, os, signal\n"
                                         "fake_support.raw_write(b'100\\n0123456789')\n"
                                         "os.kill(os.getpid(), signal.SIGKILL)");
    EXPECT_EQ(bridge->run(dying), failure(PythonBridge::Exited));
    EXPECT_EQ(bridge->processId(), 0);

    EXPECT_EQ(bridge->run(QStringLiteral("print('again')")), QStringLiteral("again\n"));
    EXPECT_EQ(bridge->generation(), 2);
    EXPECT_NE(bridge->processId(), firstPid);
    EXPECT_EQ(runtime.starts(), 2);
}

TEST_F(BridgeTest, a_child_that_exits_between_requests_is_replaced)
{
    ASSERT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
    const qint64 pid = bridge->processId();
    ::kill(pid_t(pid), SIGKILL);
    // Wait until it is really gone (a zombie nobody has reaped yet).
    ASSERT_TRUE(waitUntil([pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
    }));
    // Unlike a death in the middle of a reply, this one costs the caller nothing: the dead child
    // is noticed and replaced, and the request is answered normally.
    EXPECT_EQ(bridge->run(QStringLiteral("print('fresh')")), QStringLiteral("fresh\n"));
    EXPECT_EQ(bridge->generation(), 2);
}

TEST_F(BridgeTest, run_in_generation_only_reaches_that_living_child)
{
    // An empty optional says that the asked generation is not there to answer, which callers can
    // tell apart from a failure text. It fits code that depends on state kept in one particular
    // child.
    EXPECT_EQ(bridge->runInGeneration(1, QStringLiteral("print('early')")), std::nullopt) << "starts no child";
    EXPECT_EQ(runtime.starts(), 0);

    ASSERT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
    EXPECT_EQ(bridge->runInGeneration(1, QStringLiteral("print('same')")), std::optional(QStringLiteral("same\n")));
    // Generation 2 does not exist yet; the living child of generation 1 must not answer in its
    // place.
    EXPECT_EQ(bridge->runInGeneration(2, QStringLiteral("print('other')")), std::nullopt);

    const qint64 pid = bridge->processId();
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(waitUntil([pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
    }));
    // The number still matches the last launch, so the bridge also has to notice that the process
    // is dead.
    EXPECT_EQ(bridge->runInGeneration(1, QStringLiteral("print('gone')")), std::nullopt);
    EXPECT_EQ(runtime.starts(), 1) << "a dead child is not replaced here";
}

TEST_F(BridgeTest, writing_to_a_child_that_stopped_reading_is_a_failure_not_a_signal)
{
    // The child closes its standard input, answers, and stays alive.
    const QByteArray closedFrame = "6\nclosed";
    // The reply is written as a raw frame, 6 being the length of "closed", and the child then
    // hangs, so the bridge still sees a living process.
    const QString closing = QStringLiteral("import os\nos.close(0)\n") + misbehaving(closedFrame, "hang");
    ASSERT_EQ(bridge->run(closing), QStringLiteral("closed"));

    // Writing to a pipe without a reader raises SIGPIPE, which by default would end the test
    // program itself. Only the start of the text is checked, so any failure of the bridge is
    // accepted here.
    const QString reply = bridge->run(QStringLiteral("print('anyone?')"));
    EXPECT_TRUE(reply.startsWith(QLatin1String(PythonBridge::FailurePrefix))) << reply.toStdString();
    EXPECT_EQ(bridge->run(QStringLiteral("print('back')")), QStringLiteral("back\n"));
    // The child was still alive but of no more use, so it was replaced: a second launch.
    EXPECT_EQ(bridge->generation(), 2);
}

// A raw reply and what the bridge must make of it. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores, and no two cases may share one.
struct HeaderCase
{
    const char *name;
    QByteArray raw;
    QString reply; // empty with `refused` set: a protocol error
    bool refused;
};

void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.name;
}

// BridgeTest already brings the test base class, so the parameter comes through
// WithParamInterface; TestWithParam would add a second one.
class ReplyHeaderTest : public BridgeTest, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P(ReplyHeaderTest, reply_headers_are_read_exactly_or_refused)
{
    const HeaderCase &c = GetParam();
    // Gets the greeting out of the way, so that the raw bytes are read as the reply to a request
    // and the generation starts at 1.
    ASSERT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
    // A refused header must not leave the caller waiting on a child that
    // never answers: the child hangs after its garbage.
    const QString reply = bridge->run(misbehaving(c.raw, c.refused ? "hang" : "skip"));
    // After a bad header nobody can tell where the next frame begins, so the child is given up and
    // the following call launches generation 2.
    if (c.refused) {
        EXPECT_EQ(reply, failure(PythonBridge::ProtocolError));
        EXPECT_EQ(bridge->processId(), 0) << "the child is dropped";
        EXPECT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
        EXPECT_EQ(bridge->generation(), 2);
    } else {
        EXPECT_EQ(reply, c.reply);
        // A count wrong by even one byte would leave a rest in the pipe, or take too much, and
        // this second reply would be misread.
        EXPECT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n")) << "still in step";
        EXPECT_EQ(bridge->generation(), 1);
    }
}

// Blanks, tabs and a plus sign around the count are accepted; a carriage return, hex or an inner
// blank is not. Counts are bytes and decoding comes later: 4 covers the three bytes of the euro
// sign and "!", and each invalid byte becomes one replacement character. The 4000 digits have to
// be refused without their line feed, since the child then hangs. Literals are split after an
// escape so that the next character does not become part of it, and the case with a NUL passes its
// size because the NUL would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Headers, ReplyHeaderTest,
    ::testing::Values(
        HeaderCase{"plain", "12\nabcdefghijkl", QStringLiteral("abcdefghijkl"), false},
        HeaderCase{"leading_blank", " 12\nabcdefghijkl", QStringLiteral("abcdefghijkl"), false},
        HeaderCase{"trailing_blank", "12 \nabcdefghijkl", QStringLiteral("abcdefghijkl"), false},
        HeaderCase{"tabs", "\t12\t\nabcdefghijkl", QStringLiteral("abcdefghijkl"), false},
        HeaderCase{"plus", "+12\nabcdefghijkl", QStringLiteral("abcdefghijkl"), false},
        HeaderCase{"zero", "0\n", QString(), false},
        HeaderCase{"invalid_utf8",
                   "3\n\xff\xfe"
                   "a",
                   QStringLiteral("\ufffd\ufffda"), false},
        HeaderCase{"multibyte", "4\n\xe2\x82\xac!", QStringLiteral("\u20ac!"), false},
        HeaderCase{"carriage_return", "12\r\nabcdefghijkl", {}, true}, HeaderCase{"empty", "\nabc", {}, true},
        HeaderCase{"letters", "abc\nabc", {}, true}, HeaderCase{"negative", "-5\nabcde", {}, true},
        HeaderCase{"hex", "0x10\nabc", {}, true}, HeaderCase{"inner_blank", "1 2\nabc", {}, true},
        HeaderCase{"sign_only", "+\nabc", {}, true}, HeaderCase{"over_long", QByteArray(40, '1') + "\nabc", {}, true},
        HeaderCase{"over_long_without_newline", QByteArray(4000, '7'), {}, true},
        HeaderCase{"huge_count", "99999999999999\nabc", {}, true},
        HeaderCase{"just_over_the_frame_cap", QByteArray::number(PythonBridge::MaxFrameBytes + 1) + "\nabc", {}, true},
        HeaderCase{"nul",
                   QByteArray("1\0"
                              "2\nabc",
                              6),
                   {},
                   true}),
    [](const ::testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.name); });

TEST_F(BridgeTest, a_first_frame_other_than_ready_is_refused_and_the_next_call_tries_again)
{
    qputenv("VANTLE_FAKE_READY", "__NOT_READY__");
    EXPECT_EQ(bridge->run(QStringLiteral("print('ok')")), QString::fromLatin1(PythonBridge::Unavailable));
    // A launch counts even when the greeting is refused, so the successful retry below is
    // generation 2. The request itself was not sent.
    EXPECT_EQ(bridge->generation(), 1);
    EXPECT_EQ(bridge->processId(), 0);
    EXPECT_TRUE(runtime.calls().isEmpty());

    qunsetenv("VANTLE_FAKE_READY");
    EXPECT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
    EXPECT_EQ(bridge->generation(), 2);
}

TEST_F(BridgeTest, a_child_that_dies_before_its_first_frame_is_unavailable)
{
    // The header announces 5 bytes and only 4 follow before the exit. During start-up this gives
    // the Unavailable text, not the Exited one used once a request is under way. Base64 lets the
    // variable carry arbitrary bytes.
    qputenv("VANTLE_FAKE_BOOT_RAW", QByteArray("5\n__RE").toBase64());
    qputenv("VANTLE_FAKE_BOOT_THEN", "exit");
    EXPECT_EQ(bridge->run(QStringLiteral("print('ok')")), QString::fromLatin1(PythonBridge::Unavailable));
    EXPECT_EQ(requestSizes(runtime), QList<int>{}) << "nothing is sent to a child that never got ready";
}

TEST_F(BridgeTest, without_an_interpreter_every_call_is_unavailable)
{
    bridge->setInterpreterSearch({QStringLiteral("/nonexistent/python3"), project.filePath(QStringLiteral("nope"))},
                                 QString());
    // The second call shows that a failed search leaves the bridge in a state where it can be
    // asked again.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(bridge->run(QStringLiteral("print('ok')")), QString::fromLatin1(PythonBridge::Unavailable));
    // No process was started, so the generation stays at 0, whereas a child that is launched and
    // then refused counts as 1.
    EXPECT_EQ(bridge->generation(), 0);
    EXPECT_EQ(runtime.starts(), 0);
}

TEST_F(BridgeTest, a_login_shell_finds_the_interpreter_when_the_fixed_places_do_not)
{
    // The only fixed place does not exist, so an answer proves that the interpreter was found
    // through the shell.
    bridge->setInterpreterSearch({QStringLiteral("/nonexistent/python3")}, QStringLiteral("/bin/sh"));
    EXPECT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
}

TEST_F(BridgeTest, interrupt_stops_a_running_snippet_and_keeps_the_child)
{
    ASSERT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
    QString reply;
    std::thread running([&] {
        reply
            = bridge->run(QStringLiteral("import time\nprint('start')\nopen('started', 'w').close()\ntime.sleep(20)"));
    });
    // The file shows that the snippet is past its print and about to sleep; an interrupt sent
    // earlier could arrive before there is anything to stop.
    EXPECT_TRUE(waitUntil([&] { return project.exists(QStringLiteral("started")); }));
    EXPECT_TRUE(bridge->interrupt());
    running.join();
    // Output printed before the interrupt is kept, and the KeyboardInterrupt text follows in the
    // same reply.
    EXPECT_TRUE(reply.startsWith(QLatin1String("start\n"))) << reply.toStdString();
    EXPECT_TRUE(reply.contains(QLatin1String("KeyboardInterrupt")));
    EXPECT_EQ(bridge->run(QStringLiteral("print('still here')")), QStringLiteral("still here\n"));
    EXPECT_EQ(bridge->generation(), 1);
}

TEST_F(BridgeTest, a_numbered_request_is_interrupted_only_while_it_is_the_one_exchanged)
{
    // The first request holds the child until the test lets it go.
    QString first;
    std::thread holding([&] {
        first
            = bridge->run(QStringLiteral("import os, time\nopen('first', 'w').close()\n"
                                         "while not os.path.exists('go'):\n    time.sleep(0.01)\nprint('first done')"));
    });
    ASSERT_TRUE(waitUntil([&] { return project.exists(QStringLiteral("first")); }));
    // -1 stands for "no number yet", which is why the type is signed: 0 has to count as a valid
    // number.
    std::atomic<qint64> number = -1;
    QString second;
    std::thread queued([&] {
        second = bridge->run(QStringLiteral("import time\nopen('second', 'w').close()\ntime.sleep(20)"),
                             [&](quint64 request) { number = qint64(request); });
    });
    ASSERT_TRUE(waitUntil([&] { return number.load() >= 0; }));
    // A refusal must also have no side effect. A signal sent now would hit the first request,
    // which is the one the child is running.
    EXPECT_FALSE(bridge->interruptRequest(quint64(number.load()))) << "still waiting its turn";
    project.write(QStringLiteral("go"), "");
    holding.join();
    EXPECT_EQ(first, QStringLiteral("first done\n")) << "the request ahead was never signalled";

    // Only this file shows that the second request is running; its number alone was known long
    // before.
    ASSERT_TRUE(waitUntil([&] { return project.exists(QStringLiteral("second")); }));
    EXPECT_TRUE(bridge->interruptRequest(quint64(number.load())));
    queued.join();
    EXPECT_TRUE(second.contains(QLatin1String("KeyboardInterrupt"))) << second.toStdString();
    // The number is spent once the reply is in, so a late interrupt cannot hit whatever the child
    // runs next.
    EXPECT_FALSE(bridge->interruptRequest(quint64(number.load()))) << "answered";
}

TEST_F(BridgeTest, a_runtime_that_ignores_signals_is_ended_with_everything_it_started)
{
    // Deaf to the interrupt and to the request to end, with a child of its own.
    const QString deaf = QStringLiteral("import fake_support\n"
                                        "fake_support._run_steps([\n"
                                        "  {'ignore_signals': ['SIGINT', 'SIGTERM']},\n"
                                        "  {'spawn': ['sleep', '600'], 'pid_file': 'helper.pid'},\n"
                                        "  {'wait_for': 'never', 'timeout_ms': 600000}])");
    // Both ways to end the runtime must give the same result. Shutting down is the last case, so
    // nothing here asks the bridge for another run after it.
    struct Case
    {
        const char *name;
        std::function<void(PythonBridge &)> end;
    } cases[] = {
        {"terminate", [](PythonBridge &bridge) { EXPECT_TRUE(bridge.terminate()); }},
        {"shut down", [](PythonBridge &bridge) { bridge.shutDown(); }},
    };
    for (const Case &c : cases) {
        // The file from the case before would satisfy the wait below at once and hand over the pid
        // of a helper that has already ended.
        QFile::remove(project.filePath(QStringLiteral("helper.pid")));
        std::atomic<bool> returned = false;
        QString reply;
        std::thread running([&] {
            reply = bridge->run(deaf);
            returned = true;
        });
        ASSERT_TRUE(waitUntil([&] { return project.exists(QStringLiteral("helper.pid")); }, 15000)) << c.name;
        const qint64 runtimePid = bridge->processId();
        const qint64 helperPid = pidInFile(project.filePath(QStringLiteral("helper.pid")));
        // True although the child ignores SIGINT, so the result does not mean that the snippet
        // stopped.
        EXPECT_TRUE(bridge->interrupt());

        c.end(*bridge);
        // The snippet would wait for 600 seconds, so returning within 10 means that the caller was
        // released by the end of the child.
        EXPECT_TRUE(waitUntil([&] { return returned.load(); }, 10000)) << c.name;
        running.join();
        EXPECT_EQ(reply, failure(PythonBridge::Exited)) << c.name;
        // The helper is checked as well, because killing just the runtime would leave its sleep
        // running on its own.
        EXPECT_TRUE(waitUntil([&] { return processEnded(runtimePid) && processEnded(helperPid); })) << c.name;
    }
}

TEST_F(BridgeTest, a_request_right_after_terminate_gets_a_new_runtime_not_the_dying_one)
{
    // The outcome depends on timing between the kill and the next request, so one round would
    // prove little.
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(bridge->run(QStringLiteral("print('ok')")).trimmed(), QStringLiteral("ok")) << round;
        // Read before terminate(), since afterwards the bridge may already report another process
        // or none.
        const qint64 before = bridge->processId();
        EXPECT_TRUE(bridge->terminate());
        // Sent before the kill has surely landed: it must not reach that child.
        EXPECT_EQ(bridge->run(QStringLiteral("print('again')")).trimmed(), QStringLiteral("again")) << round;
        EXPECT_NE(bridge->processId(), before) << round;
    }
}

TEST_F(BridgeTest, a_reply_over_the_kept_size_is_cut_with_a_note_and_the_next_reply_is_whole)
{
    // One MiB over the limit, so the cut is certain. The letter takes two bytes, hence size / 2 of
    // them.
    const qint64 size = PythonBridge::MaxKeptReplyBytes + 1024 * 1024;
    const QString reply = bridge->run(QStringLiteral("import sys\nsys.stdout.write('é' * %1)").arg(size / 2));
    EXPECT_TRUE(reply.endsWith(QString::fromUtf8(PythonBridge::ReplyCutNote)));
    EXPECT_LE(reply.toUtf8().size(), PythonBridge::MaxKeptReplyBytes + qsizetype(strlen(PythonBridge::ReplyCutNote)));
    // Only whole characters are kept.
    EXPECT_FALSE(reply.contains(QChar::ReplacementCharacter));
    // The part over the limit still has to be read from the pipe and thrown away, or this call
    // would take leftover text for its header.
    EXPECT_EQ(bridge->run(QStringLiteral("print('next')")), QStringLiteral("next\n"));
}

// Counts what reaches it and keeps only the last bytes.
class TailSink : public ReplySink
{
public:
    // The tail is cut to 16 bytes after each piece, so the sink stays small however long the reply
    // is, and an ending split over two pieces is still put together.
    void append(QByteArrayView bytes) override
    {
        total += bytes.size();
        ++pieces;
        tail = (tail + bytes.toByteArray()).right(16);
    }
    qint64 total = 0;
    int pieces = 0;
    QByteArray tail;
};

TEST_F(BridgeTest, a_reply_handed_to_a_sink_arrives_whole_in_pieces_and_a_failure_is_told)
{
    // Twice the size at which a reply returned as text is cut, to show that this limit does not
    // apply to a sink.
    const qint64 size = PythonBridge::MaxKeptReplyBytes * 2;
    TailSink sink;
    // The callback stores the number plus one, so that a value above 0 proves it was called even
    // if the request's number is 0.
    quint64 number = 0;
    const std::optional<QString> answer = bridge->run(
        QStringLiteral("import sys\nsys.stdout.write('x' * %1 + 'end')").arg(size),
        [&](quint64 request) { number = request + 1; }, sink);
    // With a sink an empty optional means success, because the text has already been handed over;
    // a value is the failure text.
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(sink.total, size + 3);
    // More than one piece shows that the reply was passed on as it arrived and not collected
    // first.
    EXPECT_GT(sink.pieces, 1);
    EXPECT_TRUE(sink.tail.endsWith("xxxend")) << sink.tail.constData();
    EXPECT_GT(number, 0u);

    // Dies after 10 of 100 bytes. What the sink got until then is not checked: only the returned
    // text tells that the reply is incomplete. The callback may be left empty.
    TailSink dying;
    EXPECT_EQ(bridge->run(QStringLiteral("import fake_support, os, signal\n"
                                         "fake_support.raw_write(b'100\\n0123456789')\n"
                                         "os.kill(os.getpid(), signal.SIGKILL)"),
                          {}, dying),
              failure(PythonBridge::Exited));
    EXPECT_EQ(bridge->run(QStringLiteral("print('next')")), QStringLiteral("next\n"));
}

TEST_F(BridgeTest, run_python_async_leaves_the_calling_thread_free)
{
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    // The timer belongs to this thread's event loop, so the ticks stand still whenever the call
    // blocks the thread.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] { ++ticks; });
    timer.start();

    // The child answers only once the test has seen ten ticks go by.
    std::optional<QString> reply;
    auto task = runPythonAsync(*bridge, QStringLiteral("import os, time\n"
                                                       "while not os.path.exists('go'):\n"
                                                       "    time.sleep(0.01)\n"
                                                       "print('slow')"));
    task.then([&](const QString &text) { reply = text; });
    EXPECT_FALSE(reply.has_value()) << "returned before the child answered";
    // Ten ticks of 10 ms take about a tenth of a second, during which the child cannot finish
    // because the file it waits for is not there yet.
    ASSERT_TRUE(waitUntil([&] { return ticks >= 10; })) << "the event loop kept running while the child worked";
    EXPECT_FALSE(reply.has_value());
    project.write(QStringLiteral("go"), "");
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }, 10000));
    EXPECT_EQ(*reply, QStringLiteral("slow\n"));
}

TEST_F(BridgeTest, by_default_the_runtime_starts_in_the_current_project_root)
{
    // A bridge of its own, without what the fixture sets up, so that the default folder is the one
    // being tested.
    PythonBridge plain;
    // getcwd() reports the path with links resolved, so the expected side needs the same
    // treatment; trimming removes the line feed of print.
    ASSERT_EQ(plain.run(QStringLiteral("import os\nprint(os.getcwd())")).trimmed(),
              canonical(currentProjectRootPath()));
}
