// How the integrated terminal takes a flood: 200 000 lines printed without a
// pause into a shown terminal widget (screen model and painting) while a
// 1 ms timer on the window's thread records the gaps between its ticks. In
// the same run, as baselines: the same child's output drained with no
// emulation and no painting, and the window's thread idle as long.
//
// A gap is wall time, so on a loaded machine it includes the time the thread
// waited for a processor; the thread's own processor time in the same gap is
// the work it did in one stretch, apart from that load. Several runs; prints
// each and the median with its spread, and exits non-zero when the median
// longest block reaches a frame.
// Run it from the build folder: QT_QPA_PLATFORM=offscreen bench/vantle_terminal_bench [runs]
// With VANTLE_BENCH_SLOW_EVENTS=1 it names every event that takes the window
// thread more than half a frame of processor time.
#include "FrameGapProbe.h"
#include "bridges-screen/TerminalWidget.h"
#include "bridges/PtyProcess.h"
#include "bridges/TerminalSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int Lines = 200000;
constexpr int Rows = 40;
constexpr int Columns = 120;

// Floods once it reads a line: a flood comes in a terminal opened before, and
// the start stays out of the measure (after a fork, the parent's first write
// to each page of its memory faults once).
PtyLaunch printer()
{
    PtyLaunch launch;
    launch.program = QStringLiteral("/bin/sh");
    launch.arguments
        = {QStringLiteral("-c"),
           QStringLiteral("read go; exec seq -f 'line %g of the terminal benchmark output' 1 %1").arg(Lines)};
    launch.environment = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    launch.workingDirectory = QStringLiteral("/");
    launch.rows = Rows;
    launch.columns = Columns;
    return launch;
}

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Gaps
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

// The wall and processor time of the window's thread between the ticks of a
// 1 ms timer while `loop` runs.
Gaps probeGaps(QEventLoop &loop)
{
    Gaps gaps;
    QElapsedTimer clock;
    clock.start();
    double lastWall = clock.nsecsElapsed() / 1e6;
    double lastCpu = threadCpuMs();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double wall = clock.nsecsElapsed() / 1e6;
        const double cpu = threadCpuMs();
        gaps.wall.push_back(wall - lastWall);
        gaps.cpu.push_back(cpu - lastCpu);
        lastWall = wall;
        lastCpu = cpu;
    });
    tick.start();
    loop.exec();
    return gaps;
}

Gaps probeGaps(double ms)
{
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    return probeGaps(loop);
}

struct Run
{
    double ms = 0;
    qint64 bytes = 0;
    int paints = 0;
    double longestGap = 0;
    double p99Gap = 0;
    int gapsOverFrame = 0;
    double longestCpu = 0;
    double p99Cpu = 0;
    double paintMs = 0;
    bool complete = false;
};

void takeGaps(Run &run, Gaps gaps)
{
    if (gaps.wall.empty())
        return;
    run.gapsOverFrame = int(std::count_if(gaps.wall.begin(), gaps.wall.end(), [](double g) { return g >= FrameMs; }));
    std::sort(gaps.wall.begin(), gaps.wall.end());
    std::sort(gaps.cpu.begin(), gaps.cpu.end());
    run.longestGap = gaps.wall.back();
    run.p99Gap = gaps.wall[gaps.wall.size() * 99 / 100];
    run.longestCpu = gaps.cpu.back();
    run.p99Cpu = gaps.cpu[gaps.cpu.size() * 99 / 100];
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The median time of a full screen's repaint: the window thread's share of
// one frame.
double fullPaintMs(QWidget &widget)
{
    std::vector<double> paints;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer paint;
        paint.start();
        widget.repaint();
        paints.push_back(paint.nsecsElapsed() / 1e6);
    }
    std::sort(paints.begin(), paints.end());
    return paints[paints.size() / 2];
}

Run flood()
{
    TerminalSession session;
    TerminalWidget widget(session);
    PaintCounter counter;
    widget.installEventFilter(&counter);
    widget.resize(widget.cellSize().width() * Columns, widget.cellSize().height() * Rows);
    widget.show();
    Run run;
    if (!session.start(printer()))
        return run;
    QObject::connect(session.process(), &PtyProcess::output, [&](const QByteArray &b) { run.bytes += b.size(); });
    // A terminal in use has painted a screen of text before.
    for (int row = 0; row < Rows; ++row)
        session.screen().showLine(QStringLiteral("warming up line %1 of the terminal").arg(row));
    probe(500);

    QEventLoop loop;
    QObject::connect(&session, &TerminalSession::finished, &loop, &QEventLoop::quit);
    counter.paints = 0;
    run.bytes = 0;
    QElapsedTimer clock;
    clock.start();
    session.sendToProcess("\n");
    takeGaps(run, probeGaps(loop));
    run.ms = clock.nsecsElapsed() / 1e6;
    run.paints = counter.paints;
    run.complete = session.screen().screenText().contains(QStringLiteral("line %1 of").arg(Lines));
    run.paintMs = fullPaintMs(widget);
    return run;
}

Run drained()
{
    PtyProcess process;
    Run run;
    if (!process.start(printer()))
        return run;
    QObject::connect(&process, &PtyProcess::output, [&](const QByteArray &b) { run.bytes += b.size(); });
    probe(500);

    QEventLoop loop;
    QObject::connect(&process, &PtyProcess::finished, &loop, &QEventLoop::quit);
    run.bytes = 0;
    QElapsedTimer clock;
    clock.start();
    process.write("\n");
    takeGaps(run, probeGaps(loop));
    run.ms = clock.nsecsElapsed() / 1e6;
    run.complete = run.bytes > 0;
    return run;
}

Run idle(double ms)
{
    Run run;
    takeGaps(run, probeGaps(ms));
    run.ms = ms;
    run.complete = true;
    return run;
}

double megabytesPerSecond(const Run &run)
{
    return run.ms > 0 ? run.bytes / 1e6 / (run.ms / 1e3) : 0;
}

void printRun(const char *name, const Run &run)
{
    std::printf("  %-6s %7.0f ms %5.2f MB/s %3d paints | wall gap longest %6.2f p99 %5.2f, %3d over a frame | "
                "cpu longest %5.2f p99 %5.2f ms%s\n",
                name, run.ms, megabytesPerSecond(run), run.paints, run.longestGap, run.p99Gap, run.gapsOverFrame,
                run.longestCpu, run.p99Cpu, run.complete ? "" : "  INCOMPLETE");
}

template<typename Field>
void printSpread(const char *what, const std::vector<Run> &runs, Field field, const char *unit)
{
    std::vector<double> values;
    for (const Run &run : runs)
        values.push_back(field(run));
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    std::printf("  %-40s median %8.2f %-5s (min %8.2f, max %8.2f)\n", what, median, unit, values.front(),
                values.back());
}

void printSummary(const char *title, const std::vector<Run> &runs)
{
    std::printf("%s\n", title);
    printSpread(
        "longest window-thread block (wall)", runs, [](const Run &r) { return r.longestGap; }, "ms");
    printSpread(
        "p99 gap (wall)", runs, [](const Run &r) { return r.p99Gap; }, "ms");
    printSpread(
        "gaps of a frame or more", runs, [](const Run &r) { return double(r.gapsOverFrame); }, "");
    printSpread(
        "longest stretch of own work (thread cpu)", runs, [](const Run &r) { return r.longestCpu; }, "ms");
    printSpread(
        "p99 stretch of own work (thread cpu)", runs, [](const Run &r) { return r.p99Cpu; }, "ms");
    printSpread(
        "time", runs, [](const Run &r) { return r.ms; }, "ms");
    printSpread("throughput", runs, megabytesPerSecond, "MB/s");
}

// Names the events that take the window thread long.
class EventTimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const double start = threadCpuMs();
        const bool handled = QApplication::notify(receiver, event);
        const double spent = threadCpuMs() - start;
        if (spent > FrameMs / 2)
            std::fprintf(stderr, "slow event: type %d to %s \"%s\", %.2f ms of processor time\n", int(event->type()),
                         receiver->metaObject()->className(), qPrintable(receiver->objectName()), spent);
        return handled;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
    std::unique_ptr<QApplication> app;
    if (qEnvironmentVariableIntValue("VANTLE_BENCH_SLOW_EVENTS"))
        app = std::make_unique<EventTimingApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    std::vector<Run> floods;
    std::vector<Run> drains;
    std::vector<Run> idles;
    std::vector<Run> ratios;
    bool complete = true;
    for (int i = 0; i < runs; ++i) {
        floods.push_back(flood());
        drains.push_back(drained());
        idles.push_back(idle(floods.back().ms));
        complete = complete && floods.back().complete && drains.back().complete;
        Run ratio;
        ratio.ms = drains.back().ms > 0 ? floods.back().ms / drains.back().ms : 0;
        ratios.push_back(ratio);
        std::printf("run %d\n", i + 1);
        printRun("shown", floods.back());
        printRun("drain", drains.back());
        printRun("idle", idles.back());
        std::fflush(stdout);
    }

    std::printf("\n%d lines into a shown %dx%d terminal, %d runs, frame = %.0f ms\n", Lines, Columns, Rows, runs,
                FrameMs);
    printSummary("shown terminal (emulation and painting):", floods);
    printSpread(
        "paints", floods, [](const Run &r) { return double(r.paints); }, "");
    printSpread(
        "one full-screen paint", floods, [](const Run &r) { return r.paintMs; }, "ms");
    printSpread(
        "time against the plain drain", ratios, [](const Run &r) { return r.ms; }, "x");
    printSummary("baseline, the same output drained without emulation or painting:", drains);
    printSummary("baseline, the window thread idle as long as each flood:", idles);

    std::vector<double> longest;
    for (const Run &run : floods)
        longest.push_back(run.longestGap);
    std::sort(longest.begin(), longest.end());
    return complete && longest[longest.size() / 2] < FrameMs ? 0 : 1;
}
