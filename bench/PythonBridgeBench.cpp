// Round trip of a tiny snippet through PythonBridge::run, against the same
// frames sent by a bare pipe client to a second copy of the same runtime
// script, on the same interpreter, in the same environment and folder: both
// sides compile and run the snippet the same way, so the ratio is what the
// bridge itself adds. The two are interleaved, each first every other time, so
// that both see the same load; several rounds give the spread.
// Run it from the build folder: bench/vantle_bridge_bench [rounds of 1000] [interpreter]
#include "platform/AppPaths.h"
#include "project/ChildEnvironment.h"
#include "runtime/PythonBridge.h"
#include "secrets/SecretStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int RoundTripsPerRound = 1000;

// The interpreter the program would pick, unless one is named.
QString interpreter(int argc, char **argv)
{
    // The interpreter is the second argument, so naming one means giving the rounds too, as in "5
    // /usr/bin/python3".
    if (argc > 2)
        return QString::fromLocal8Bit(argv[2]);
    for (const char *candidate : {"/opt/homebrew/bin/python3", "/usr/local/bin/python3", "/usr/bin/python3"}) {
        if (QFileInfo(QString::fromLatin1(candidate)).isExecutable())
            return QString::fromLatin1(candidate);
    }
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// A client with nothing between the caller and the pipes: one write per
// request, replies read in large chunks.
struct BareClient
{
    // Stays 0 until a child is spawned; the destructor waits only for a positive pid.
    pid_t pid = 0;
    int toChild = -1;
    int fromChild = -1;
    std::vector<char> buffer = std::vector<char>(64 * 1024);
    // Bytes from begin up to end have been read from the pipe but not yet consumed; they may
    // already belong to the next frame.
    size_t begin = 0;
    size_t end = 0;

    // Spawns the runtime with its input and output on two pipes, then blocks until its first frame
    // arrives. True only if that frame is the ready mark, so no request can be sent before it.
    bool start(const QString &python, const QString &agentDir, const QString &folder)
    {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The actions run in order: once the pipe ends sit on 0 and 1, everything from 3 up is
        // closed. Otherwise the child would keep a copy of the write end of its own input and
        // would not see end of input when the parent closes its side.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        const QByteArray folderBytes = QFile::encodeName(folder);
        posix_spawn_file_actions_addchdir_np(&actions, folderBytes.constData());
        QByteArray program = QFile::encodeName(python);
        QByteArray script = QFile::encodeName(agentDir + QStringLiteral("/agent_mac.py"));
        char *argv[] = {program.data(), script.data(), nullptr};
        std::vector<QByteArray> entries
            = ChildEnvironment::toEntries(ChildEnvironment::forAgentRuntime(agentDir, folder));
        // These pointers lead into the entries above, which must stay alive and unchanged until
        // the spawn. A null pointer ends the list.
        std::vector<char *> envp;
        for (QByteArray &entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const int error = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends. If it kept out[1] open, a read would block after the
        // child's death instead of reporting end of input.
        close(in[0]);
        close(out[1]);
        toChild = in[1];
        fromChild = out[0];
        return error == 0 && readFrame() == "__READY__";
    }

    // Appends whatever one read delivers, going back to the start of the buffer once everything in
    // it is consumed. False on end of input or a read error.
    bool fill()
    {
        if (begin == end)
            begin = end = 0;
        const ssize_t got = read(fromChild, buffer.data() + end, buffer.size() - end);
        if (got <= 0)
            return false;
        end += size_t(got);
        return true;
    }

    // A frame is a decimal byte count, a newline and that many bytes: "3\nok\n" gives count 3 and
    // the body "ok\n". A failed read returns an empty array, which looks the same as an empty
    // body.
    QByteArray readFrame()
    {
        const char *newline = nullptr;
        // The count may arrive in pieces, and fill() may move begin, so each pass searches again
        // from the current begin.
        while (!(newline = static_cast<const char *>(std::memchr(buffer.data() + begin, '\n', end - begin)))) {
            if (!fill())
                return {};
        }
        const size_t count = size_t(std::atoll(buffer.data() + begin));
        begin = size_t(newline - buffer.data()) + 1;
        QByteArray body;
        body.reserve(qsizetype(count));
        while (size_t(body.size()) < count) {
            if (begin == end && !fill())
                return {};
            // Takes no more than this frame still needs and leaves the rest for the next call. A
            // body larger than the buffer is gathered over several fills.
            const size_t take = std::min(count - size_t(body.size()), end - begin);
            body.append(buffer.data() + begin, qsizetype(take));
            begin += take;
        }
        return body;
    }

    QByteArray roundTrip(const QByteArray &body)
    {
        // The count is in bytes, so the snippet print('ok') goes out as "11\nprint('ok')". A
        // partial write counts as failure. One request is answered before the next is sent, so
        // replies need no matching.
        const QByteArray frame = QByteArray::number(body.size()) + '\n' + body;
        if (write(toChild, frame.constData(), size_t(frame.size())) != frame.size())
            return {};
        return readFrame();
    }

    // The pipes are closed before the wait: waitpid blocks until the child exits, and a child
    // still waiting for input would hold it up. The object owns both descriptors and the child, so
    // it must not be copied.
    ~BareClient()
    {
        if (toChild >= 0)
            close(toChild);
        if (fromChild >= 0)
            close(fromChild);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
};

// Sorts its own copy and picks an existing sample without interpolating: for a share of 0.5, 1000
// samples give index 500 and five give index 2. The clamp keeps a share of 1 inside the vector.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * share))];
}

// Needs at least one value, because the lowest and highest are dereferenced; main() ensures it by
// running at least one round.
void printSpread(const char *name, const std::vector<double> &medians, const char *unit)
{
    std::printf("%-40s %8.2f %s [%.2f - %.2f]\n", name, percentile(medians, 0.5), unit,
                *std::min_element(medians.begin(), medians.end()), *std::max_element(medians.begin(), medians.end()));
}

} // namespace

int main(int argc, char **argv)
{
    // A developer tool: point the bridge at the fake runtime unless told otherwise.
    if (!qEnvironmentVariableIsSet("VANTLE_RESOURCES_DIR"))
        qputenv("VANTLE_RESOURCES_DIR", VANTLE_BENCH_RUNTIME);
    QCoreApplication app(argc, argv);
    SecretStore::installKeychains(); // as the application object does
    // Zero, a negative number or text that is not a number becomes one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString python = interpreter(argc, argv);
    const QString snippet = QStringLiteral("print('ok')");
    const QByteArray frameBody = snippet.toUtf8();
    const QString agentDir = AppPaths::resourcesDir() + QStringLiteral("/PythonHome/lib/python3.12");

    QTemporaryDir project;
    PythonBridge bridge;
    bridge.setInterpreterSearch({python}, QString());
    bridge.setWorkingFolderProvider([path = project.path()] { return path; });
    // This first call is not timed, so what the bridge does only once stays out of the samples. It
    // also shows that the interpreter works before a long run begins.
    if (bridge.run(snippet) != QStringLiteral("ok\n")) {
        std::fprintf(stderr, "the bridge did not answer; is %s a python3?\n", qPrintable(python));
        return 1;
    }
    BareClient bare;
    if (!bare.start(python, agentDir, project.path()) || bare.roundTrip(frameBody) != "ok\n") {
        std::fprintf(stderr, "the bare client's runtime did not answer\n");
        return 1;
    }

    std::vector<double> bridgeMedians;
    std::vector<double> bareMedians;
    std::vector<double> ratios;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> bridgeSamples;
        std::vector<double> bareSamples;
        for (int i = 0; i < RoundTripsPerRound; ++i) {
            // Both replies outlive the timed lambdas, so they are checked after both clocks have
            // been read and the comparison costs neither side.
            QString reply;
            QByteArray echoed;
            const auto timeBridge = [&] {
                timer.start();
                reply = bridge.run(snippet);
                bridgeSamples.push_back(double(timer.nsecsElapsed()) / 1000.0);
            };
            const auto timeBare = [&] {
                timer.start();
                echoed = bare.roundTrip(frameBody);
                bareSamples.push_back(double(timer.nsecsElapsed()) / 1000.0);
            };
            // Each goes first every other time: neither always runs on a
            // core the other just warmed.
            if (i % 2 == 0) {
                timeBridge();
                timeBare();
            } else {
                timeBare();
                timeBridge();
            }
            if (reply != QStringLiteral("ok\n") || echoed != "ok\n") {
                std::fprintf(stderr, "round trip %d of round %d failed\n", i, round);
                return 1;
            }
        }
        bridgeMedians.push_back(percentile(bridgeSamples, 0.5));
        bareMedians.push_back(percentile(bareSamples, 0.5));
        // Dividing within a round lets load that slowed both sides in that round largely cancel
        // out: medians of 42 and 40 us give 1.05.
        ratios.push_back(bridgeMedians.back() / bareMedians.back());
    }

    std::printf("interpreter: %s (both sides), runtime: %s\n", qPrintable(python), qPrintable(agentDir));
    std::printf("%d rounds of %d interleaved round trips of \"print('ok')\": median of the round medians "
                "[lowest - highest]\n",
                rounds, RoundTripsPerRound);
    printSpread("PythonBridge::run", bridgeMedians, "us");
    printSpread("bare pipe client, same runtime", bareMedians, "us");
    // The target is only printed; the exit status does not depend on the ratio, just on every
    // round trip having answered correctly.
    printSpread("ratio bridge / bare (target <= 1.05)", ratios, "  ");
    return 0;
}
