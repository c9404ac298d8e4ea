// Key to pixels on a real X display, as a user without a graphics card has
// it. Starts a virtual display of its own (Xvfb, Mesa's software GL), writes
// a project holding a Python file of 40,000 lines and opens the program's
// real window on it at 1180x820 (this binary again, in its --window mode),
// with the editor on line 20,000. Then, from a client of its own, it sends
// keys with XTest and times each from the key press to the first damage
// notification of the window, and adds up the area the window repaints for
// it (the union of the damage rectangles until the window is quiet again).
// Cases: the editor at once; the editor after a conversation has shown a
// card (a web page), the case that used to put the whole window on OpenGL
// composition; the same with the web views drawn as textures, as the window
// drew them before (the old figures, in the same run); a caret move in each;
// lines appended to a running answer's stream file in the conversation
// beside the card (timed from the write, so the side channel's poll is in
// it; beside the damage, the area the program painted for each line, as a
// scroll's damage covers all it moved while the program paints less); and
// Kate on the same file in the same window size, when installed.
// Each case is run several times; prints the median and spread of the runs'
// medians. Figures are reported, never turned into a failing exit.
//
// With VANTLE_BENCH_SHOT=<path> the windows with a card save what the screen
// shows of it (<path>-card.png, <path>-textures.png, <path>-stream.png).
// With VANTLE_BENCH_RECTS set it prints the rectangles that x, backspace, x,
// backspace and a caret move repaint in each window, and the first streamed
// lines'. With VANTLE_BENCH_PAINTS set the stream window logs its larger
// widget paints, moves and resizes to the bench's log (vantle_key_to_damage_bench.log in the
// temporary folder), beside what the windows print.
// Run it from the build folder, best inside the tests' environment (a session
// bus with an unlocked keyring):
//   bench/vantle_key_to_damage_bench [runs] [keys per run] [cases: plain,card,texture,stream,kate]
#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/MainWindowModel.h"
#include "app/StartUpTasks.h"
#include "app/VantleAgentApp.h"
#include "accounts/AccountStore.h"
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/TerminalView.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "render/HTMLCard.h"
#include "render/WebSchemes.h"
#include "render/WebViewSurface.h"
#include "runtime/PythonBridge.h"

#include "FrameGapProbe.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegion>
#include <QSaveFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int WindowWidth = 1180;
constexpr int WindowHeight = 820;
constexpr int FileLines = 40000;
constexpr int CaretLine = 20000;
// The window is quiet once no damage came for this long.
constexpr int QuietMs = 60;
constexpr int WaitMs = 60000;

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// ---- the program's window (the --window mode) ----------------------------

bool await(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void typeKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// Types as a user does, a key for each character.
void typeInto(QWidget *target, const QString &text)
{
    for (const QChar c : text)
        typeKey(target, c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c));
}

const char *surfaceName(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    if (!handle)
        return "none";
    switch (handle->surfaceType()) {
    case QSurface::RasterSurface:
        return "raster";
    case QSurface::OpenGLSurface:
        return "opengl";
    default:
        return "other";
    }
}

// Logs every widget paint larger than a small part of the window, and every
// move and resize, to stderr (the bench's log): which widget repaints, how
// much of itself, and what changed its place.
class PaintLog : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::Paint) {
            const QRect r = static_cast<QPaintEvent *>(event)->rect();
            if (r.width() * r.height() >= 20000)
                std::fprintf(stderr, "paint %s '%s' %dx%d at %d,%d\n", watched->metaObject()->className(),
                             qPrintable(watched->objectName()), r.width(), r.height(), r.x(), r.y());
        } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            const QRect g = static_cast<QWidget *>(watched)->geometry();
            std::fprintf(stderr, "%s %s '%s' (parent %s) now %dx%d at %d,%d\n",
                         event->type() == QEvent::Resize ? "resize" : "move", watched->metaObject()->className(),
                         qPrintable(watched->objectName()),
                         watched->parent() ? watched->parent()->metaObject()->className() : "-", g.width(),
                         g.height(), g.x(), g.y());
        }
        return false;
    }
};

// The area the window paints, summed over its paint passes (each pass the
// union of its widgets' paints), in a file the driver maps as well.
class PaintTally : public QObject
{
public:
    PaintTally(QWidget *window, const QByteArray &path)
        : QObject(window)
        , m_window(window)
    {
        const int fd = open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return;
        void *map = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (map != MAP_FAILED)
            m_total = static_cast<volatile std::uint64_t *>(map);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_total)
            return false;
        if (event->type() == QEvent::UpdateRequest && watched == m_window) {
            m_done += area(m_pass);
            m_pass = QRegion();
        } else if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->window() == m_window) {
                m_pass += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(m_window, QPoint()));
                *m_total = m_done + area(m_pass);
            }
        }
        return false;
    }

private:
    static std::uint64_t area(const QRegion &region)
    {
        std::uint64_t sum = 0;
        for (const QRect &r : region)
            sum += std::uint64_t(r.width()) * std::uint64_t(r.height());
        return sum;
    }

    QWidget *m_window;
    volatile std::uint64_t *m_total = nullptr;
    std::uint64_t m_done = 0;
    QRegion m_pass;
};

// What the window shows when the driver starts its keys.
enum class WindowMode {
    plain,   // the editor at once
    card,    // the editor after the conversation has shown a card
    texture, // as card, with the web views drawn as textures (the old drawing)
    stream,  // the conversation with its card, a second answer streaming
};

// Prints "READY <window id> <surface>" once the editor has the keyboard on
// the caret line (in stream mode: once the second answer runs; the driver
// then writes its stream file and ends it with .vantle/bench-done).
int runWindow(const QString &projectPath, const QString &filePath, WindowMode mode)
{
    const bool withCard = mode != WindowMode::plain;
    const bool asTextures = mode == WindowMode::texture;
    QTemporaryDir home;
    useHome(home.path());
    qputenv("VANTLE_RESOURCES_DIR", VANTLE_BENCH_RUNTIME);
    QFile script(home.filePath(QStringLiteral("fake-script.json")));
    if (!script.open(QIODevice::WriteOnly))
        return 2;
    // The first request gets a card; the next one runs until the driver is done.
    script.write(R"({"agent_ios.send": ["Hello from the agent", {"steps": [)"
                 R"({"wait_for": ".vantle/bench-done", "timeout_ms": 600000}, {"print": "Done."}]}]})");
    script.close();
    qputenv("VANTLE_FAKE_SCRIPT", script.fileName().toLocal8Bit());
    AppPaths::overrideForTesting(home.path());
    UserDefaults::reopenAllForTesting();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    WebSchemes::registerSchemes();
    if (!asTextures)
        WebViewSurface::drawInBackingStore(); // as the program's main() does
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int argc = 1;
    char name[] = "vantle_key_to_damage_bench";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);

    AccountScope scope;
    AccountStore(scope).setSkipped(true);
    PythonBridge bridge;
    VantleAgentApp vantle(bridge);
    vantle.services().settings().selectProvider(Provider::claude);
    vantle.services().settings().setAPIKey(QStringLiteral("sk-test-0000"), Provider::claude);
    MainWindow *window = vantle.showMainWindow();
    window->resize(WindowWidth, WindowHeight);
    if (!await([&] { return vantle.startUpTasks()->projectTaskDone(); }, WaitMs))
        return 3;
    vantle.services().project().setCurrentRoot(QUrl::fromLocalFile(projectPath), true);
    settle(500);

    if (withCard) {
        if (auto *chat = window->findChild<QToolButton *>(QStringLiteral("rail:chat")))
            chat->click();
        auto *screen = window->findChild<TerminalView *>();
        if (!screen || !await([&] { return screen->isVisible(); }, WaitMs))
            return 4;
        QLineEdit *field = screen->composer()->inputField();
        field->setFocus();
        typeInto(field, QStringLiteral("agent say hello"));
        typeKey(field, Qt::Key_Return, QStringLiteral("\r"));
        TerminalViewModel &vm = screen->model();
        const auto shownCard = [&] {
            const auto cards = window->findChildren<HTMLCard *>();
            return std::any_of(cards.begin(), cards.end(), [](HTMLCard *card) {
                return card->isVisible() && card->hasPage() && card->measured();
            });
        };
        if (!await([&] { return !vm.agentRun().isRunning() && shownCard(); }, WaitMs)) {
            std::fprintf(stderr, "no card was shown; the transcript:\n");
            for (const TerminalLine &line : vm.transcript().lines())
                std::fprintf(stderr, "  %s%s\n", qPrintable(line.text), line.html ? " (card)" : "");
            return 5;
        }
        settle(1000);
        // What the screen shows of the conversation, for a look by eye.
        const QString shot = qEnvironmentVariable("VANTLE_BENCH_SHOT");
        if (!shot.isEmpty() && window->screen())
            window->screen()->grabWindow(window->winId()).save(shot + (asTextures ? "-textures.png" : "-card.png"));
        if (mode == WindowMode::stream) {
            typeInto(field, QStringLiteral("agent write the report"));
            typeKey(field, Qt::Key_Return, QStringLiteral("\r"));
            if (!await([&] { return vm.agentRun().isRunning(); }, WaitMs))
                return 8;
            settle(1500);
            window->activateWindow();
            std::printf("READY %llu %s\n", static_cast<unsigned long long>(window->winId()), surfaceName(window));
            std::fflush(stdout);
            if (qEnvironmentVariableIsSet("VANTLE_BENCH_PAINTS"))
                app.installEventFilter(new PaintLog(&app));
            if (qEnvironmentVariableIsSet("VANTLE_BENCH_TALLY"))
                app.installEventFilter(new PaintTally(window, qgetenv("VANTLE_BENCH_TALLY")));
            if (!shot.isEmpty())
                QTimer::singleShot(5000, window, [window, shot] {
                    window->screen()->grabWindow(window->winId()).save(shot + "-stream.png");
                });
            return app.exec();
        }
    }

    MacRootView *root = window->contentView()->rootView();
    root->model().openFile(QUrl::fromLocalFile(filePath));
    if (!await([&] { return root->fileView() && root->fileView()->isVisible(); }, WaitMs))
        return 6;
    QsciScintilla *editor = nullptr;
    if (!await([&] {
            editor = root->fileView()->findChild<QsciScintilla *>();
            return editor && editor->isVisible() && editor->lines() >= FileLines;
        }, WaitMs))
        return 7;
    window->activateWindow();
    editor->setFocus();
    editor->setCursorPosition(CaretLine - 1, 0);
    editor->ensureLineVisible(CaretLine - 1);
    settle(1500); // highlighting and the first paints
    std::printf("READY %llu %s\n", static_cast<unsigned long long>(window->winId()), surfaceName(window));
    std::fflush(stdout);
    return app.exec();
}

// ---- the driver ------------------------------------------------------------

struct Child
{
    pid_t pid = 0;
    int out = -1; // its standard output
};

// The child's standard error goes to `errors` (nowhere when empty).
Child spawn(const std::vector<std::string> &argv, bool readOutput, const std::string &errors = {})
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    Child child;
    int out[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readOutput && pipe2(out, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (!readOutput)
        posix_spawn_file_actions_adddup2(&actions, quiet, 1);
    const int errorFile = errors.empty() ? -1 : open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    posix_spawn_file_actions_adddup2(&actions, errorFile >= 0 ? errorFile : quiet, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP); // its own group, ended whole
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawnp(&child.pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(quiet);
    if (errorFile >= 0)
        close(errorFile);
    if (out[1] >= 0)
        close(out[1]);
    if (spawned != 0) {
        child.pid = 0;
        if (out[0] >= 0)
            close(out[0]);
        return child;
    }
    child.out = out[0];
    return child;
}

void end(Child &child)
{
    if (child.pid > 0) {
        kill(-child.pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(child.pid, &status, WNOHANG) == 0; ++i)
            usleep(100'000);
        if (waitpid(child.pid, &status, WNOHANG) == 0) {
            kill(-child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
        }
    }
    if (child.out >= 0)
        close(child.out);
    child = {};
}

// A line from the child's output, waiting at most `timeoutMs`.
std::string readLine(Child &child, int timeoutMs)
{
    std::string line;
    const double until = nowMs() + timeoutMs;
    char c = 0;
    while (nowMs() < until) {
        pollfd fd{child.out, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0)
            continue;
        const ssize_t n = read(child.out, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
    return line;
}

struct Display
{
    Child server;
    std::string name;
};

Display startDisplay()
{
    int fds[2];
    Display display;
    if (pipe(fds) != 0)
        return display;
    display.server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                            "tcp", "+extension", "GLX", "+extension", "DAMAGE", "-noreset"},
                           false);
    close(fds[1]);
    Child reader{0, fds[0]};
    const std::string number = readLine(reader, 10000);
    close(fds[0]);
    if (!number.empty())
        display.name = ":" + number;
    return display;
}

struct Measure
{
    std::vector<double> latencies; // ms from key press to the first damage
    std::vector<double> areas;     // pixels repainted for the key
};

class DamageWatch
{
public:
    explicit DamageWatch(const std::string &display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            return;
        m_damageEvent = damage->first_event;
        xcb_damage_query_version_reply_t *version = xcb_damage_query_version_reply(
            m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr);
        free(version);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_ok = true;
    }
    ~DamageWatch()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool ok() const { return m_ok; }
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    void watch(xcb_window_t window)
    {
        if (m_damage)
            xcb_damage_destroy(m_connection, m_damage);
        m_window = window;
        m_damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(m_connection);
    }

    // The window's keyboard focus, its size and the pointer inside it.
    void prepare(xcb_window_t window)
    {
        const uint32_t size[] = {uint32_t(WindowWidth), uint32_t(WindowHeight)};
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    // Damage rectangles: the first within `firstWithinMs`, then more until
    // the window has been quiet for QuietMs. Returns the time of the first
    // (-1 when none came) and the area of their union.
    std::pair<double, double> collect(double firstWithinMs)
    {
        QRegion region;
        double first = -1;
        double last = 0;
        const double began = nowMs();
        const int fd = xcb_get_file_descriptor(m_connection);
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == m_damageEvent + XCB_DAMAGE_NOTIFY) {
                    auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                    if (notify->drawable == m_window) {
                        last = nowMs();
                        if (first < 0)
                            first = last;
                        region += QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
                    }
                }
                free(event);
            }
            const double now = nowMs();
            if (first < 0 ? now - began >= firstWithinMs : (now - last >= QuietMs || now - first >= 300))
                break;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 1);
        }
        double area = 0;
        for (const QRect &r : region)
            area += double(r.width()) * double(r.height());
        if (m_showRects && first >= 0) {
            for (const QRect &r : region)
                std::printf("    repainted %dx%d at %d,%d\n", r.width(), r.height(), r.x(), r.y());
            m_showRects = false;
        }
        return {first, area};
    }

    // Waits until no damage came for QuietMs (a window that animates may
    // never be long quiet: then after a second).
    void quiet()
    {
        const double until = nowMs() + 1000;
        while (nowMs() < until) {
            if (collect(QuietMs).first < 0)
                return;
        }
    }

    xcb_keycode_t keycodeOf(xcb_keysym_t symbol)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr);
        xcb_keycode_t code = 0;
        if (map) {
            const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(map);
            for (int i = 0; i < count && !code; ++i)
                for (int j = 0; j < map->keysyms_per_keycode; ++j)
                    if (symbols[i * map->keysyms_per_keycode + j] == symbol) {
                        code = xcb_keycode_t(setup->min_keycode + i);
                        break;
                    }
            free(map);
        }
        return code;
    }

    // One key: pressed and released; its latency and repainted area.
    std::pair<double, double> key(xcb_keycode_t code)
    {
        return timed([&] {
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_flush(m_connection);
        });
    }

    // Once the window is quiet, the time from `cause` to the first damage
    // (-1 when none came within a second) and the area repainted.
    std::pair<double, double> timed(const std::function<void()> &cause)
    {
        quiet();
        m_showRects = m_wantRects;
        m_wantRects = false;
        const double began = nowMs();
        cause();
        const auto [first, area] = collect(1000);
        return {first < 0 ? -1 : first - began, area};
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_damage_damage_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    bool m_ok = false;
    bool m_showRects = false;
    bool m_wantRects = false;

public:
    // The rectangles of the next key's repaint are printed.
    void showNextRects() { m_wantRects = true; }
};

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

struct CaseFigures
{
    std::vector<double> latency; // per run: median ms
    std::vector<double> area;    // per run: median pixels
    std::vector<double> painted; // per run: median pixels the program painted (stream only)
    int missed = 0;              // keys without any damage
};

CaseFigures runKeys(DamageWatch &watch, xcb_keycode_t code, int runs, int keys, xcb_keycode_t undo = 0)
{
    CaseFigures figures;
    for (int run = 0; run < runs; ++run) {
        std::vector<double> latencies;
        std::vector<double> areas;
        for (int k = 0; k < keys; ++k) {
            const xcb_keycode_t sent = (undo && k % 2) ? undo : code;
            const auto [latency, area] = watch.key(sent);
            if (latency < 0) {
                ++figures.missed;
                continue;
            }
            latencies.push_back(latency);
            areas.push_back(area);
        }
        figures.latency.push_back(percentile(latencies, 0.5));
        figures.area.push_back(percentile(areas, 0.5));
    }
    return figures;
}

void print(const char *what, const CaseFigures &f)
{
    if (f.latency.empty()) {
        std::printf("  %-34s not measured\n", what);
        return;
    }
    const double windowArea = double(WindowWidth) * WindowHeight;
    std::printf("  %-34s key to damage median %6.2f ms [%.2f - %.2f], area median %8.0f px (%5.1f %% of the "
                "window) [%.0f - %.0f]%s\n",
                what, percentile(f.latency, 0.5), *std::min_element(f.latency.begin(), f.latency.end()),
                *std::max_element(f.latency.begin(), f.latency.end()), percentile(f.area, 0.5),
                100.0 * percentile(f.area, 0.5) / windowArea, *std::min_element(f.area.begin(), f.area.end()),
                *std::max_element(f.area.begin(), f.area.end()),
                f.missed ? (" (" + std::to_string(f.missed) + " keys without damage)").c_str() : "");
    if (!f.painted.empty())
        std::printf("  %-34s painted median %8.0f px (%5.1f %% of the window) [%.0f - %.0f]\n", "",
                    percentile(f.painted, 0.5), 100.0 * percentile(f.painted, 0.5) / windowArea,
                    *std::min_element(f.painted.begin(), f.painted.end()),
                    *std::max_element(f.painted.begin(), f.painted.end()));
    std::fflush(stdout);
}

// Kate's top-level window: a mapped child of the root whose class names Kate.
xcb_window_t findKateWindow(DamageWatch &watch)
{
    xcb_connection_t *c = watch.connection();
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, watch.root()), nullptr);
    xcb_window_t found = 0;
    if (!tree)
        return 0;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!mapped)
            continue;
        xcb_get_property_reply_t *cls = xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        if (cls) {
            const std::string text(static_cast<const char *>(xcb_get_property_value(cls)),
                                   size_t(xcb_get_property_value_length(cls)));
            if (text.find("kate") != std::string::npos)
                found = children[i];
            free(cls);
        }
    }
    free(tree);
    return found;
}

std::string writeProject(const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/big.py");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray text;
    for (int i = 0; i < FileLines; ++i) {
        if (i % 8 == 0)
            text += "def function_" + QByteArray::number(i) + "(value, count=3):\n";
        else if (i % 8 == 7)
            text += "    return value  # the end of function " + QByteArray::number(i - 7) + "\n";
        else
            text += "    value = value * " + QByteArray::number(i) + " + len(\"text of line\")\n";
    }
    file.write(text);
    file.commit();
    return path.toStdString();
}

struct Keys
{
    xcb_keycode_t letter = 0;
    xcb_keycode_t backspace = 0;
    xcb_keycode_t right = 0;
    xcb_keycode_t left = 0;
};

void measureWindow(const char *title, DamageWatch &watch, xcb_window_t window, const Keys &keys, int runs,
                   int perRun)
{
    watch.prepare(window);
    watch.watch(window);
    usleep(300'000);
    watch.quiet();
    std::printf("%s:\n", title);
    if (qEnvironmentVariableIsSet("VANTLE_BENCH_RECTS")) {
        for (const xcb_keycode_t key : {keys.letter, keys.backspace, keys.letter, keys.backspace, keys.right}) {
            watch.showNextRects();
            watch.key(key);
        }
    }
    print("keystroke (x, then backspace)", runKeys(watch, keys.letter, runs, perRun, keys.backspace));
    print("caret move (right, then left)", runKeys(watch, keys.right, runs, perRun, keys.left));
}

// Lines appended to the running answer's stream file, each timed from its
// write to the first damage of the window, with the area it repaints.
void measureStream(const char *title, DamageWatch &watch, xcb_window_t window, const QString &project, int runs,
                   int perRun, const volatile std::uint64_t *painted)
{
    watch.prepare(window);
    watch.watch(window);
    usleep(300'000);
    watch.quiet();
    std::printf("%s:\n", title);
    const QString stream = project + QStringLiteral("/.vantle/stream.txt");
    int line = 0;
    const bool showRects = qEnvironmentVariableIsSet("VANTLE_BENCH_RECTS");
    CaseFigures figures;
    for (int run = 0; run < runs; ++run) {
        std::vector<double> latencies;
        std::vector<double> areas;
        std::vector<double> paints;
        for (int k = 0; k < perRun; ++k) {
            if (showRects && k < 2)
                watch.showNextRects();
            std::uint64_t paintedBefore = 0;
            const auto [latency, area] = watch.timed([&] {
                paintedBefore = painted ? *painted : 0;
                QFile file(stream);
                if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                    file.write("Line " + QByteArray::number(++line) + " of the streamed report, as it comes.\n");
            });
            if (latency < 0) {
                ++figures.missed;
                continue;
            }
            latencies.push_back(latency);
            areas.push_back(area);
            if (painted)
                paints.push_back(double(*painted - paintedBefore));
        }
        figures.latency.push_back(percentile(latencies, 0.5));
        figures.area.push_back(percentile(areas, 0.5));
        if (painted)
            figures.painted.push_back(percentile(paints, 0.5));
    }
    print("streamed line (write to damage)", figures);
    QFile done(project + QStringLiteral("/.vantle/bench-done"));
    if (done.open(QIODevice::WriteOnly))
        done.write("done");
}

// The stream window's paint tally (see PaintTally), made and mapped before
// the window starts; null when it cannot be.
const volatile std::uint64_t *mapTally(const QString &path)
{
    const QByteArray name = path.toLocal8Bit();
    const int fd = open(name.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    void *map = ftruncate(fd, sizeof(std::uint64_t)) == 0
                    ? mmap(nullptr, sizeof(std::uint64_t), PROT_READ, MAP_SHARED, fd, 0)
                    : MAP_FAILED;
    close(fd);
    if (map == MAP_FAILED)
        return nullptr;
    setenv("VANTLE_BENCH_TALLY", name.constData(), 1);
    return static_cast<const volatile std::uint64_t *>(map);
}

int runDriver(const std::string &self, int runs, int perRun, const std::string &cases)
{
    Display display = startDisplay();
    if (display.name.empty()) {
        std::printf("Xvfb did not start; is it installed?\n");
        return 1;
    }
    setenv("DISPLAY", display.name.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    DamageWatch watch(display.name);
    if (!watch.ok()) {
        std::printf("no DAMAGE extension on %s\n", display.name.c_str());
        end(display.server);
        return 1;
    }
    Keys keys{watch.keycodeOf('x'), watch.keycodeOf(0xff08), watch.keycodeOf(0xff53), watch.keycodeOf(0xff51)};
    QTemporaryDir folder;
    const std::string file = writeProject(folder.path() + QStringLiteral("/project"));
    std::printf("Xvfb %s, 1280x1024x24, Mesa software GL; %d lines, window %dx%d, caret on line %d; "
                "%d runs of %d keys\n",
                display.name.c_str(), FileLines, WindowWidth, WindowHeight, CaretLine, runs, perRun);
    std::fflush(stdout);

    // What the program's windows say, for when one does not come up.
    const std::string log = (QDir::tempPath() + QStringLiteral("/vantle_key_to_damage_bench.log")).toStdString();
    unlink(log.c_str());
    const struct
    {
        const char *name;  // of the case and of the window's mode
        const char *title;
    } windows[] = {{"plain", "editor"},
                   {"card", "editor after a card was shown"},
                   {"texture", "editor after a card, web views drawn as textures (the old drawing)"},
                   {"stream", "conversation with a card, lines streamed into a running answer"}};
    for (const auto &kind : windows) {
        if (cases.find(kind.name) == std::string::npos)
            continue;
        // Each window starts on a project without a saved conversation.
        QDir(folder.path() + QStringLiteral("/project/.vantle")).removeRecursively();
        const volatile std::uint64_t *tally =
            std::strcmp(kind.name, "stream") == 0 ? mapTally(folder.filePath(QStringLiteral("painted"))) : nullptr;
        Child window = spawn({self, "--window", (folder.path() + QStringLiteral("/project")).toStdString(), file,
                              kind.name},
                             true, log);
        std::string ready;
        for (int i = 0; i < 200 && ready.rfind("READY", 0) != 0; ++i)
            ready = readLine(window, WaitMs);
        if (ready.rfind("READY", 0) != 0) {
            std::printf("the program's window did not come up (%s); see %s\n", kind.name, log.c_str());
            end(window);
            continue;
        }
        unsigned long long id = 0;
        char surface[32] = {0};
        std::sscanf(ready.c_str(), "READY %llu %31s", &id, surface);
        const std::string title =
            std::string("Vantle Agent, ") + kind.title + " (window surface " + surface + ")";
        if (std::strcmp(kind.name, "stream") == 0)
            measureStream(title.c_str(), watch, xcb_window_t(id), folder.path() + QStringLiteral("/project"), runs,
                          perRun, tally);
        else
            measureWindow(title.c_str(), watch, xcb_window_t(id), keys, runs, perRun);
        end(window);
    }

    Child kate;
    if (cases.find("kate") != std::string::npos)
        kate = spawn({"kate", "-n", "-l", std::to_string(CaretLine), file}, false);
    if (cases.find("kate") == std::string::npos) {
    } else if (kate.pid == 0) {
        std::printf("Kate: not installed (apt-get install -y kate), skipped\n");
    } else {
        xcb_window_t window = 0;
        for (int i = 0; i < 300 && !window; ++i) {
            usleep(100'000);
            window = findKateWindow(watch);
        }
        if (!window) {
            std::printf("Kate: no window came up, skipped\n");
        } else {
            usleep(3'000'000); // its file loaded and painted
            measureWindow("Kate", watch, window, keys, runs, perRun);
        }
        end(kate);
    }
    end(display.server);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--window") == 0)
    {
        const std::string mode = argv[4];
        return runWindow(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         mode == "card"      ? WindowMode::card
                         : mode == "texture" ? WindowMode::texture
                         : mode == "stream"  ? WindowMode::stream
                                             : WindowMode::plain);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int perRun = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20;
    char self[4096] = {0};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    const std::string cases = argc > 3 ? argv[3] : "plain,card,texture,stream,kate";
    return runDriver(std::string(self, size_t(n)), runs, perRun, cases);
}
