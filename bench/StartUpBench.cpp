// Cold start of the built program, as a user starts it: a fresh process in a
// home folder of its own, on the offscreen platform, told to quit at the first
// turn of its event loop (VANTLE_QUIT_AFTER_MS=1). Two cases of ten starts
// each: a first start (an empty home every time) and a start with settings
// that reopen a project folder (one home, opened once through the program's
// own ProjectStore before the timed starts). Each start is timed from the
// spawn to the child's exit, and to the line the program logs when its quit
// timer fires, which is the first turn of the event loop. Prints median and
// spread per case and the child's peak memory (ru_maxrss).
//
// Run it from the build folder, best inside the tests' environment (a session
// bus with an unlocked keyring): bench/vantle_startup_bench [vantle-agent] [starts]
// The program defaults to the one built beside this bench.
#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

// The line main() logs when the quit timer fires.
constexpr const char *EventLoopMarker = "Quitting after VANTLE_QUIT_AFTER_MS";
constexpr const char *OpenProjectFlag = "--open-project";

double nowSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Start
{
    bool ok = false;
    double toEventLoop = -1; // seconds from spawn to the marker line, -1 when not seen
    double toExit = 0;       // seconds from spawn to exit
    double peakMiB = 0;
    std::string output;
};

// The environment of one start: the caller's, with the home and its XDG
// folders pointed into `home` and the settings of a quick, headless start.
std::vector<std::string> childEnvironment(const QString &home, const QString &resources)
{
    const std::string h = home.toStdString();
    const std::vector<std::string> set{"HOME=" + h,
                                       "XDG_CONFIG_HOME=" + h + "/.config",
                                       "XDG_DATA_HOME=" + h + "/.local/share",
                                       "XDG_CACHE_HOME=" + h + "/.cache",
                                       "XDG_RUNTIME_DIR=" + h + "/run",
                                       "QT_QPA_PLATFORM=offscreen",
                                       "VANTLE_QUIT_AFTER_MS=1",
                                       "VANTLE_RESOURCES_DIR=" + resources.toStdString(),
                                       "QTWEBENGINE_DISABLE_SANDBOX=1"};
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string &s) {
            return s.compare(0, name.size() + 1, name + "=") == 0;
        });
        // No display: offscreen would still make its GL contexts on one.
        if (!replaced && name != "DISPLAY" && name != "WAYLAND_DISPLAY")
            env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

Start runOnce(const std::vector<std::string> &argv, const QString &home, const QString &resources)
{
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                             | QFileDevice::ExeOwner);
    const std::vector<std::string> env = childEnvironment(home, resources);
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    Start start;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return start;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = 0;
    const double began = nowSeconds();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        start.output = std::string("spawn failed: ") + std::strerror(spawned);
        return start;
    }
    // Read what the child logs as it comes, to see when the marker arrives.
    char buffer[8192];
    for (;;) {
        pollfd fd{out[0], POLLIN, 0};
        if (poll(&fd, 1, 60'000) <= 0)
            break;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        start.output.append(buffer, size_t(n));
        if (start.toEventLoop < 0 && start.output.find(EventLoopMarker) != std::string::npos)
            start.toEventLoop = nowSeconds() - began;
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    start.toExit = nowSeconds() - began;
    start.peakMiB = double(usage.ru_maxrss) / 1024.0;
    start.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return start;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double index = p * double(values.size() - 1);
    const size_t low = size_t(index);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (index - double(low));
}

void printFigure(const char *what, const std::vector<double> &values, const char *unit, double scale)
{
    if (values.empty()) {
        std::printf("  %-16s not seen\n", what);
        return;
    }
    std::printf("  %-16s median %7.3f %s  [%.3f - %.3f]  p25-p75 %.3f - %.3f\n", what,
                percentile(values, 0.5) * scale, unit, *std::min_element(values.begin(), values.end()) * scale,
                *std::max_element(values.begin(), values.end()) * scale, percentile(values, 0.25) * scale,
                percentile(values, 0.75) * scale);
}

bool report(const char *title, const std::vector<Start> &starts)
{
    std::vector<double> toLoop;
    std::vector<double> toExit;
    std::vector<double> peak;
    bool allOk = true;
    for (const Start &s : starts) {
        allOk = allOk && s.ok;
        if (s.toEventLoop >= 0)
            toLoop.push_back(s.toEventLoop);
        toExit.push_back(s.toExit);
        peak.push_back(s.peakMiB);
    }
    std::printf("%s, %zu starts%s:\n", title, starts.size(), allOk ? "" : " (some failed)");
    printFigure("to event loop", toLoop, "s", 1);
    printFigure("to exit", toExit, "s", 1);
    printFigure("peak memory", peak, "MiB", 1);
    return allOk;
}

// Run in a child with the bench home as its HOME: opens the folder as the
// Open Folder command does, so the next start of the program reopens it.
int openProject(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    AccountScope projectScope;
    ProjectStore store(projectScope, UserDefaults::standard());
    store.openFolder(QUrl::fromLocalFile(folder));
    if (store.path() != QDir::cleanPath(folder) || !store.isExternal()) {
        std::fprintf(stderr, "could not open the project %s\n", argv[2]);
        return 1;
    }
    return 0;
}

void writeProject(const QString &root)
{
    QDir().mkpath(root + QStringLiteral("/src"));
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("README.md"), "# Bench project\n\nA small project the start-up bench opens.\n"},
        {QStringLiteral("src/main.py"), "def main():\n    print('hello')\n\n\nif __name__ == '__main__':\n    main()\n"},
        {QStringLiteral("src/util.py"), "def add(a, b):\n    return a + b\n"},
        {QStringLiteral(".gitignore"), "__pycache__/\n"}};
    for (const auto &[name, text] : files) {
        QFile file(root + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], OpenProjectFlag) == 0)
        return openProject(argc, argv);

    const std::string self = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath().toStdString();
    const std::string program = argc > 1 ? std::string(argv[1]) : self + "/../src/app/vantle-agent";
    const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    if (access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no program at %s; pass the path of vantle-agent\n", program.c_str());
        return 2;
    }
    const QString resources = QStringLiteral(VANTLE_BENCH_RUNTIME);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    std::printf("program %s\n", program.c_str());

    // First start: an empty home every time.
    std::vector<Start> first;
    for (int i = 0; i < starts; ++i) {
        const QString home = scratch.filePath(QStringLiteral("first-%1").arg(i));
        first.push_back(runOnce({program}, home, resources));
        if (!first.back().ok)
            std::fprintf(stderr, "first start %d failed:\n%s\n", i, first.back().output.c_str());
    }

    // With a project: one home, started once so that its settings exist, the
    // project opened through the program's own store, then timed.
    const QString home = scratch.filePath(QStringLiteral("with-project"));
    const QString project = scratch.filePath(QStringLiteral("project"));
    writeProject(project);
    const Start seeded = runOnce({program}, home, resources);
    const Start opened = runOnce({self + "/" + QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString(),
                                  OpenProjectFlag, project.toStdString()},
                                 home, resources);
    if (!seeded.ok || !opened.ok) {
        std::fprintf(stderr, "could not prepare the home with a project:\n%s%s\n", seeded.output.c_str(),
                     opened.output.c_str());
        return 1;
    }
    std::vector<Start> withProject;
    for (int i = 0; i < starts; ++i) {
        withProject.push_back(runOnce({program}, home, resources));
        if (!withProject.back().ok)
            std::fprintf(stderr, "start with a project %d failed:\n%s\n", i, withProject.back().output.c_str());
    }

    const bool firstOk = report("first start", first);
    const bool projectOk = report("with a project", withProject);
    return firstOk && projectOk ? 0 : 1;
}
