// Round trip of a tiny snippet through PythonBridge::run, against the same
// frame through a bare python3 echo loop over a pipe. Prints both and their
// ratio. Run it from the build folder: bench/vantle_bridge_bench [rounds]
#include "runtime/PythonBridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Reads frames and writes each body back as its own frame.
const char *EchoLoop = R"PY(
import sys
fin, fout = sys.stdin.buffer, sys.stdout.buffer
while True:
    header = b""
    while True:
        ch = fin.read(1)
        if not ch:
            sys.exit(0)
        if ch == b"\n":
            break
        header += ch
    count = int(header)
    body = b""
    while len(body) < count:
        chunk = fin.read(count - len(body))
        if not chunk:
            sys.exit(0)
        body += chunk
    fout.write(str(len(body)).encode() + b"\n" + body)
    fout.flush()
)PY";

struct EchoChild
{
    pid_t pid = 0;
    int toChild = -1;
    int fromChild = -1;

    bool start()
    {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        char *argv[] = {const_cast<char *>("python3"), const_cast<char *>("-u"), const_cast<char *>("-c"),
                        const_cast<char *>(EchoLoop), nullptr};
        const int error = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toChild = in[1];
        fromChild = out[0];
        return error == 0;
    }

    bool readExactly(char *into, size_t count)
    {
        while (count > 0) {
            const ssize_t got = read(fromChild, into, count);
            if (got <= 0)
                return false;
            into += got;
            count -= size_t(got);
        }
        return true;
    }

    // One frame out, one frame back; the header is read a byte at a time.
    QByteArray roundTrip(const QByteArray &body)
    {
        const QByteArray frame = QByteArray::number(body.size()) + '\n' + body;
        if (write(toChild, frame.constData(), size_t(frame.size())) != frame.size())
            return {};
        QByteArray header;
        char c = 0;
        while (readExactly(&c, 1) && c != '\n')
            header.append(c);
        QByteArray reply(header.toInt(), '\0');
        if (!readExactly(reply.data(), size_t(reply.size())))
            return {};
        return reply;
    }

    ~EchoChild()
    {
        if (toChild >= 0)
            close(toChild);
        if (fromChild >= 0)
            close(fromChild);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
};

double medianMicros(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // A developer tool: point the bridge at the fake runtime unless told otherwise.
    if (!qEnvironmentVariableIsSet("VANTLE_RESOURCES_DIR"))
        qputenv("VANTLE_RESOURCES_DIR", VANTLE_BENCH_RUNTIME);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const QString snippet = QStringLiteral("print('ok')");
    const QByteArray frameBody = snippet.toUtf8();

    QTemporaryDir project;
    PythonBridge bridge;
    bridge.setWorkingFolderProvider([path = project.path()] { return path; });
    if (bridge.run(snippet) != QStringLiteral("ok\n")) {
        std::fprintf(stderr, "bridge did not answer; is python3 installed?\n");
        return 1;
    }
    EchoChild echo;
    if (!echo.start() || echo.roundTrip(frameBody) != frameBody) {
        std::fprintf(stderr, "echo loop did not answer\n");
        return 1;
    }

    // Interleave the two so that both see the same machine load.
    std::vector<double> bridgeSamples;
    std::vector<double> echoSamples;
    bridgeSamples.reserve(size_t(rounds));
    echoSamples.reserve(size_t(rounds));
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        const QString reply = bridge.run(snippet);
        bridgeSamples.push_back(double(timer.nsecsElapsed()) / 1000.0);
        timer.start();
        const QByteArray echoed = echo.roundTrip(frameBody);
        echoSamples.push_back(double(timer.nsecsElapsed()) / 1000.0);
        if (reply != QStringLiteral("ok\n") || echoed != frameBody) {
            std::fprintf(stderr, "round %d failed\n", i);
            return 1;
        }
    }

    const double bridgeMedian = medianMicros(bridgeSamples);
    const double echoMedian = medianMicros(echoSamples);
    std::printf("rounds: %d\n", rounds);
    std::printf("PythonBridge::run(\"print('ok')\") median: %.1f us\n", bridgeMedian);
    std::printf("bare python3 echo loop median:      %.1f us\n", echoMedian);
    std::printf("ratio bridge / bare pipe:           %.2f\n", echoMedian > 0 ? bridgeMedian / echoMedian : 0.0);
    return 0;
}
