// Cold start of the built program, as a user starts it: a fresh process in a
// home folder of its own.
//
// Offscreen, told to quit at the first turn of its event loop
// (VANTLE_QUIT_AFTER_MS=1), two cases: a first start (an empty home every
// time) and a start as a returning user has it: sign-in skipped, a project
// reopened and today's chat of text rows resumed (one home, prepared once
// through the program's own stores before the timed starts). Each start is
// timed from the spawn to the child's exit, and to the line the program logs
// when its quit timer fires, which is the first turn of the event loop.
//
// On a virtual X display (the caller's DISPLAY, else an Xvfb of the bench's
// own), the returning user's start again, beside gedit and Kate started on a
// file of the same project in the same run: each start is timed from the
// spawn to the MapNotify of its first top-level window, and its memory (PSS
// and RSS summed over the process tree, and the main process's PSS) sampled
// until it is ended, at the same time after the spawn for all three. The
// program reports how long its event loop's first turn and longest turn held
// the window's thread, and how many web engine processes it ran: none are due
// while it shows no web page. Editors that are not installed are skipped with
// a message.
//
// Prints median and spread per case.
//
// Run it from the build folder, best inside the tests' environment (a session
// bus with an unlocked keyring):
//   bench/vantle_startup_bench [vantle-agent] [starts] [settle-ms]
// The program defaults to the one built beside this bench; settle-ms (3000)
// is how long each start on the display runs.
#include "accounts/AccountStore.h"
#include "config/AccountScope.h"
#include "conversation-model/SavedConversation.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "runtime/SideChannel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifdef VANTLE_BENCH_XCB
#include <xcb/xcb.h>
#endif

extern char **environ;

namespace {

// The line main() logs when the quit timer fires.
constexpr const char *EventLoopMarker = "Quitting after VANTLE_QUIT_AFTER_MS";
constexpr const char *FirstTurnMarker = "first turn ";
constexpr const char *LongestTurnMarker = "longest turn ";
constexpr const char *OpenProjectFlag = "--open-project";
// What the kernel calls the web engine's helper processes (15 characters at most).
constexpr const char *WebEngineProcessName = "QtWebEngineProc";
constexpr const char *ProjectFile = "src/main.py";
constexpr double SampleSeconds = 0.1;
constexpr double StartLimitSeconds = 60;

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
    double peakMiB = 0;      // ru_maxrss of the main process
    std::string output;
    // On the display.
    double toMap = -1; // seconds from spawn to the MapNotify of its window
    double firstTurnMs = -1;
    double longestTurnMs = -1;
    double treePssMiB = 0; // the highest sample of each
    double treeRssMiB = 0;
    double mainPssMiB = 0;
    int webProcesses = 0;
};

// Environment entries replaced by `set`, and any named in `drop` left out.
std::vector<std::string> environmentWith(const std::vector<std::string> &set, const std::vector<std::string> &drop)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string &s) {
            return s.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!replaced && std::find(drop.begin(), drop.end(), name) == drop.end())
            env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

// The home and its XDG folders pointed into `home`, its runtime folder made.
std::vector<std::string> homeEntries(const QString &home)
{
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                             | QFileDevice::ExeOwner);
    const std::string h = home.toStdString();
    return {"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config", "XDG_DATA_HOME=" + h + "/.local/share",
            "XDG_CACHE_HOME=" + h + "/.cache", "XDG_RUNTIME_DIR=" + h + "/run"};
}

// The program's environment: offscreen without a display, else on `display`;
// quitting after `quitAfterMs`.
std::vector<std::string> programEnvironment(const QString &home, const QString &resources,
                                            const std::string &display, int quitAfterMs)
{
    std::vector<std::string> set = homeEntries(home);
    set.push_back("VANTLE_QUIT_AFTER_MS=" + std::to_string(quitAfterMs));
    set.push_back("VANTLE_RESOURCES_DIR=" + resources.toStdString());
    set.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    if (display.empty()) {
        set.push_back("QT_QPA_PLATFORM=offscreen");
        // No display: offscreen would still make its GL contexts on one.
        return environmentWith(set, {"DISPLAY", "WAYLAND_DISPLAY"});
    }
    set.push_back("QT_QPA_PLATFORM=xcb");
    set.push_back("DISPLAY=" + display);
    return environmentWith(set, {"WAYLAND_DISPLAY"});
}

std::vector<std::string> editorEnvironment(const QString &home, const std::string &display)
{
    std::vector<std::string> set = homeEntries(home);
    set.push_back("DISPLAY=" + display);
    set.push_back("GDK_BACKEND=x11");
    return environmentWith(set, {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES"});
}

// --- The process tree and its memory ---------------------------------------

struct ProcessEntry
{
    pid_t pid;
    pid_t parent;
    std::string name;
};

std::vector<ProcessEntry> allProcesses()
{
    std::vector<ProcessEntry> list;
    DIR *proc = opendir("/proc");
    if (!proc)
        return list;
    while (dirent *entry = readdir(proc)) {
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        list.push_back({pid, parent, line.substr(open + 1, close - open - 1)});
    }
    closedir(proc);
    return list;
}

// `root` and everything it started, and what those started.
std::vector<ProcessEntry> processTree(pid_t root)
{
    const std::vector<ProcessEntry> all = allProcesses();
    std::vector<ProcessEntry> tree;
    std::vector<pid_t> frontier{root};
    for (const ProcessEntry &p : all)
        if (p.pid == root)
            tree.push_back(p);
    while (!frontier.empty()) {
        const pid_t parent = frontier.back();
        frontier.pop_back();
        for (const ProcessEntry &p : all) {
            if (p.parent == parent) {
                tree.push_back(p);
                frontier.push_back(p.pid);
            }
        }
    }
    return tree;
}

// The "Name: N kB" field of a /proc file, in MiB; 0 when absent.
double fieldMiB(const std::string &path, const std::string &field)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, field.size(), field) == 0)
            return std::atof(line.c_str() + field.size()) / 1024.0;
    }
    return 0;
}

double rssMiB(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double pssMiB(pid_t pid)
{
    return fieldMiB("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss:");
}

// Takes one sample of the tree's memory into `start`, keeping the highest.
// The proportional figure walks page tables: it is taken once the window is
// up, so as not to slow the start it measures.
void sampleMemory(pid_t root, bool withPss, Start &start)
{
    const std::vector<ProcessEntry> tree = processTree(root);
    double rss = 0;
    double pss = 0;
    double mainPss = 0;
    int web = 0;
    for (const ProcessEntry &p : tree) {
        rss += rssMiB(p.pid);
        if (p.name == WebEngineProcessName)
            ++web;
        if (!withPss)
            continue;
        const double own = pssMiB(p.pid);
        pss += own;
        if (p.pid == root)
            mainPss = own;
    }
    start.treeRssMiB = std::max(start.treeRssMiB, rss);
    start.treePssMiB = std::max(start.treePssMiB, pss);
    start.mainPssMiB = std::max(start.mainPssMiB, mainPss);
    start.webProcesses = std::max(start.webProcesses, web);
}

// --- Windows mapped on the display -----------------------------------------

// Watches the display for top-level windows being mapped and tells whose
// process they are (_NET_WM_PID, which Qt and GTK set before mapping).
class MapWatcher
{
public:
#ifdef VANTLE_BENCH_XCB
    explicit MapWatcher(const std::string &display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (atom)
            m_pidAtom = atom->atom;
        free(atom);
        xcb_flush(m_connection);
        m_ok = m_pidAtom != XCB_NONE;
    }
    ~MapWatcher()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool ok() const { return m_ok; }
    int fd() const { return xcb_get_file_descriptor(m_connection); }
    // Reads what has come; true when a window of `root` or a process it started was mapped.
    bool mappedFor(pid_t root)
    {
        bool seen = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (!map->override_redirect && sizable(map->window) && belongsTo(map->window, root))
                    seen = true;
            }
            free(event);
        }
        return seen;
    }

private:
    // A window of a few pixels is a toolkit's helper, not what the user sees.
    bool sizable(xcb_window_t window)
    {
        xcb_get_geometry_reply_t *geometry
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        const bool large = geometry && geometry->width >= 50 && geometry->height >= 50;
        free(geometry);
        return large;
    }

    bool belongsTo(xcb_window_t window, pid_t root)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(reply)));
        free(reply);
        if (pid <= 0)
            return false;
        for (const ProcessEntry &p : processTree(root))
            if (p.pid == pid)
                return true;
        return false;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_pidAtom = XCB_NONE;
    bool m_ok = false;
#else
    explicit MapWatcher(const std::string &) { }
    bool ok() const { return false; }
    int fd() const { return -1; }
    bool mappedFor(pid_t) { return false; }
#endif
};

// --- One start -------------------------------------------------------------

struct Launch
{
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string folder;          // working folder, empty: the bench's
    MapWatcher *watcher = nullptr; // on the display: watch for the window and sample memory
    double stopAfter = 0;        // seconds after the spawn to send SIGTERM; 0: it ends by itself
};

void readTurns(Start &start)
{
    const size_t marker = start.output.find(EventLoopMarker);
    if (marker == std::string::npos)
        return;
    const size_t first = start.output.find(FirstTurnMarker, marker);
    const size_t longest = start.output.find(LongestTurnMarker, marker);
    if (first != std::string::npos)
        start.firstTurnMs = std::atof(start.output.c_str() + first + std::strlen(FirstTurnMarker));
    if (longest != std::string::npos)
        start.longestTurnMs = std::atof(start.output.c_str() + longest + std::strlen(LongestTurnMarker));
}

Start runOnce(const Launch &launch)
{
    std::vector<char *> envp;
    for (const std::string &e : launch.env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<char *> args;
    for (const std::string &a : launch.argv)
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
    if (!launch.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, launch.folder.c_str());
    // Its own process group, so that an editor's helpers end with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    if (launch.watcher)
        launch.watcher->mappedFor(0); // what came before this start is not its window
    const double began = nowSeconds();
    const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        start.output = std::string("spawn failed: ") + std::strerror(spawned);
        return start;
    }
    // Read what the child logs as it comes, to see when the marker arrives;
    // on the display, watch for its window and sample its memory as well.
    bool outputOpen = true;
    bool terminated = false;
    bool exited = false;
    int status = 0;
    rusage usage{};
    double nextSample = began;
    char buffer[8192];
    while (!exited) {
        const double now = nowSeconds();
        if (launch.watcher && now >= nextSample) {
            sampleMemory(pid, start.toMap >= 0, start);
            nextSample = now + SampleSeconds;
        }
        if (!terminated && launch.stopAfter > 0 && now - began >= launch.stopAfter) {
            kill(-pid, SIGTERM);
            terminated = true;
        }
        if (now - began > StartLimitSeconds + 5) {
            kill(-pid, SIGKILL);
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (outputOpen)
            fds[count++] = {out[0], POLLIN, 0};
        if (launch.watcher)
            fds[count++] = {launch.watcher->fd(), POLLIN, 0};
        poll(fds, count, 20);
        if (outputOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0) {
                start.output.append(buffer, size_t(n));
                if (start.toEventLoop < 0 && start.output.find(EventLoopMarker) != std::string::npos)
                    start.toEventLoop = nowSeconds() - began;
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                outputOpen = false;
            }
        }
        if (launch.watcher && start.toMap < 0 && launch.watcher->mappedFor(pid))
            start.toMap = nowSeconds() - began;
        const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        exited = ended == pid || (ended < 0 && errno != EINTR);
        if (!outputOpen && !exited && launch.stopAfter <= 0) {
            while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            exited = true;
        }
    }
    start.toExit = nowSeconds() - began;
    // Whatever of its group is left (an editor's helpers) goes too.
    kill(-pid, SIGKILL);
    if (outputOpen) {
        // The rest of its lines, without waiting for helpers that still hold the pipe.
        fcntl(out[0], F_SETFL, O_NONBLOCK);
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            start.output.append(buffer, size_t(n));
    }
    close(out[0]);
    start.peakMiB = double(usage.ru_maxrss) / 1024.0;
    readTurns(start);
    // An editor is ended by the bench: it did its part when its window came.
    const bool exitedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (launch.stopAfter > 0)
        start.ok = start.toMap >= 0;
    else
        start.ok = exitedWell && (!launch.watcher || start.toMap >= 0);
    return start;
}

// --- Figures ----------------------------------------------------------------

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
        std::printf("  %-20s not seen\n", what);
        return;
    }
    std::printf("  %-20s median %8.1f %s  [%.1f - %.1f]  p25-p75 %.1f - %.1f\n", what,
                percentile(values, 0.5) * scale, unit, *std::min_element(values.begin(), values.end()) * scale,
                *std::max_element(values.begin(), values.end()) * scale, percentile(values, 0.25) * scale,
                percentile(values, 0.75) * scale);
}

template<typename Field>
std::vector<double> figures(const std::vector<Start> &starts, Field field)
{
    std::vector<double> values;
    for (const Start &s : starts) {
        const double value = field(s);
        if (value >= 0)
            values.push_back(value);
    }
    return values;
}

bool report(const char *title, const std::vector<Start> &starts)
{
    const bool allOk = std::all_of(starts.begin(), starts.end(), [](const Start &s) { return s.ok; });
    std::printf("%s, %zu starts%s:\n", title, starts.size(), allOk ? "" : " (some failed)");
    printFigure("to event loop", figures(starts, [](const Start &s) { return s.toEventLoop; }), "ms", 1000);
    printFigure("to exit", figures(starts, [](const Start &s) { return s.toExit; }), "ms", 1000);
    printFigure("peak memory", figures(starts, [](const Start &s) { return s.peakMiB; }), "MiB", 1);
    return allOk;
}

bool reportOnDisplay(const char *title, const std::vector<Start> &starts, bool program)
{
    const bool allOk = std::all_of(starts.begin(), starts.end(), [](const Start &s) { return s.ok; });
    std::printf("%s, %zu starts%s:\n", title, starts.size(), allOk ? "" : " (some failed)");
    printFigure("to window mapped", figures(starts, [](const Start &s) { return s.toMap; }), "ms", 1000);
    printFigure("PSS with children", figures(starts, [](const Start &s) { return s.treePssMiB; }), "MiB", 1);
    printFigure("RSS with children", figures(starts, [](const Start &s) { return s.treeRssMiB; }), "MiB", 1);
    printFigure("PSS main process", figures(starts, [](const Start &s) { return s.mainPssMiB; }), "MiB", 1);
    if (program) {
        printFigure("first turn", figures(starts, [](const Start &s) { return s.firstTurnMs; }), "ms", 1);
        printFigure("longest turn", figures(starts, [](const Start &s) { return s.longestTurnMs; }), "ms", 1);
        printFigure("web engine processes", figures(starts, [](const Start &s) { return double(s.webProcesses); }),
                    "", 1);
    }
    return allOk;
}

// --- The returning user's home ---------------------------------------------

// Run in a child with the bench home as its HOME: sign-in skipped as on the
// sign-in page, the folder opened as the Open Folder command does, so the
// next start of the program reopens it.
int openProject(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    AccountScope scope;
    AccountStore(scope).setSkipped(true);
    ProjectStore store(scope, UserDefaults::standard());
    store.openFolder(QUrl::fromLocalFile(folder));
    if (store.path() != QDir::cleanPath(folder) || !store.isExternal()) {
        std::fprintf(stderr, "could not open the project %s\n", argv[2]);
        return 1;
    }
    return 0;
}

// Today's chat of the project, text rows only: the program resumes it.
void writeChat(const QString &root)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SavedConversation chat{QUuid::createUuid(), QStringLiteral("Bench chat"), now, now, {}, {}};
    for (int turn = 0; turn < 40; ++turn) {
        chat.lines.append(StoredLine{QStringLiteral("$ step %1").arg(turn), QStringLiteral("prompt"), std::nullopt});
        chat.lines.append(StoredLine{QStringLiteral("Done with step %1: the change is in src/util.py.").arg(turn),
                                     QStringLiteral("plain"), std::nullopt});
    }
    const QString folder = root + QLatin1Char('/') + QString::fromLatin1(SideChannel::Conversations);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + chat.fileName());
    if (file.open(QIODevice::WriteOnly))
        file.write(chat.encode());
}

void writeProject(const QString &root)
{
    QDir().mkpath(root + QStringLiteral("/src"));
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("README.md"), "# Bench project\n\nA small project the start-up bench opens.\n"},
        {QString::fromLatin1(ProjectFile),
         "def main():\n    print('hello')\n\n\nif __name__ == '__main__':\n    main()\n"},
        {QStringLiteral("src/util.py"), "def add(a, b):\n    return a + b\n"},
        {QStringLiteral(".gitignore"), "__pycache__/\n"}};
    for (const auto &[name, text] : files) {
        QFile file(root + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
}

// --- The display -----------------------------------------------------------

// An Xvfb of the bench's own while no display is given; ends with the bench.
class OwnDisplay
{
public:
    OwnDisplay()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> argv{"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"};
        std::vector<char *> args;
        for (std::string &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The display number comes on this end; it must stay open in the child.
        posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_pid = 0;
            close(fds[0]);
            return;
        }
        std::string number;
        char c = 0;
        pollfd wait{fds[0], POLLIN, 0};
        while (poll(&wait, 1, 10'000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            m_name = ":" + number;
    }
    ~OwnDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::string name() const { return m_name; }

private:
    pid_t m_pid = 0;
    std::string m_name;
};

bool installed(const char *program)
{
    const char *path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

struct Editor
{
    const char *name;
    const char *program;
    std::vector<std::string> arguments;
    std::vector<Start> starts;
    QString home;
};

// The program with a project, gedit and Kate, in turn, `starts` times each.
bool runOnDisplay(const std::string &program, const QString &home, const QString &project, const QString &scratch,
                  const QString &resources, int starts, int settleMs)
{
    std::optional<OwnDisplay> own;
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    if (display.empty()) {
        own.emplace();
        display = own->name();
    }
    if (display.empty()) {
        std::printf("on the display: skipped, no DISPLAY and no Xvfb could be started\n");
        return true;
    }
    MapWatcher watcher(display);
    if (!watcher.ok()) {
        std::printf("on the display %s: skipped, cannot watch its windows (built without xcb?)\n", display.c_str());
        return true;
    }
    std::printf("on the display %s, each start ended %d ms after its spawn\n", display.c_str(), settleMs);
    const std::string file = (project + QLatin1Char('/') + QString::fromLatin1(ProjectFile)).toStdString();
    std::vector<Editor> editors;
    for (const auto &[name, binary] : {std::pair{"gedit", "gedit"}, std::pair{"Kate", "kate"}}) {
        if (!installed(binary)) {
            std::printf("%s: not installed, skipped (apt-get install -y kate gedit)\n", name);
            continue;
        }
        editors.push_back({name, binary, {binary, file}, {}, scratch + QLatin1Char('/') + QString::fromLatin1(binary)});
    }
    const double settle = settleMs / 1000.0;
    const Launch vantle{{program}, programEnvironment(home, resources, display, settleMs), "", &watcher, 0};
    // One untimed start of each first: the files they read are then in the page cache for all.
    runOnce(vantle);
    for (Editor &editor : editors)
        runOnce({editor.arguments, editorEnvironment(editor.home, display), project.toStdString(), &watcher, settle});

    std::vector<Start> ours;
    for (int i = 0; i < starts; ++i) {
        ours.push_back(runOnce(vantle));
        if (!ours.back().ok)
            std::fprintf(stderr, "start on the display %d failed:\n%s\n", i, ours.back().output.c_str());
        for (Editor &editor : editors) {
            editor.starts.push_back(runOnce(
                {editor.arguments, editorEnvironment(editor.home, display), project.toStdString(), &watcher, settle}));
            if (!editor.starts.back().ok)
                std::fprintf(stderr, "%s start %d failed:\n%s\n", editor.name, i,
                             editor.starts.back().output.c_str());
        }
    }
    bool ok = reportOnDisplay("with a project on the display (this program)", ours, true);
    for (const Editor &editor : editors)
        ok = reportOnDisplay((std::string(editor.name) + " on a file of the project").c_str(), editor.starts, false)
             && ok;
    // Each ratio is of the medians.
    const double ourMap = percentile(figures(ours, [](const Start &s) { return s.toMap; }), 0.5);
    for (const Editor &editor : editors) {
        const double theirs = percentile(figures(editor.starts, [](const Start &s) { return s.toMap; }), 0.5);
        if (theirs > 0)
            std::printf("  window mapped: %.2fx %s\n", ourMap / theirs, editor.name);
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], OpenProjectFlag) == 0)
        return openProject(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);

    const std::string self = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath().toStdString();
    const std::string program = argc > 1 ? std::string(argv[1]) : self + "/../src/app/vantle-agent";
    const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int settleMs = argc > 3 ? std::max(500, std::atoi(argv[3])) : 3000;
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
        first.push_back(runOnce({{program}, programEnvironment(home, resources, "", 1)}));
        if (!first.back().ok)
            std::fprintf(stderr, "first start %d failed:\n%s\n", i, first.back().output.c_str());
    }

    // With a project: one home, started once so that its settings exist,
    // sign-in skipped and the project opened through the program's own
    // stores, today's chat in the project; then timed.
    const QString home = scratch.filePath(QStringLiteral("with-project"));
    const QString project = scratch.filePath(QStringLiteral("project"));
    writeProject(project);
    writeChat(project);
    const Start seeded = runOnce({{program}, programEnvironment(home, resources, "", 1)});
    const std::string bench = self + "/" + QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString();
    const Start opened
        = runOnce({{bench, OpenProjectFlag, project.toStdString()}, programEnvironment(home, resources, "", 1)});
    if (!seeded.ok || !opened.ok) {
        std::fprintf(stderr, "could not prepare the home with a project:\n%s%s\n", seeded.output.c_str(),
                     opened.output.c_str());
        return 1;
    }
    std::vector<Start> withProject;
    for (int i = 0; i < starts; ++i) {
        withProject.push_back(runOnce({{program}, programEnvironment(home, resources, "", 1)}));
        if (!withProject.back().ok)
            std::fprintf(stderr, "start with a project %d failed:\n%s\n", i, withProject.back().output.c_str());
    }

    const bool firstOk = report("first start", first);
    const bool projectOk = report("with a project, sign-in skipped", withProject);
    const bool displayOk
        = runOnDisplay(program, home, project, scratch.path(), resources, starts, settleMs);
    return firstOk && projectOk && displayOk ? 0 : 1;
}
