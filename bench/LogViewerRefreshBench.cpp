// One refresh of the Logs page on a 100 MB day file, against reading the
// file's last 64 KB in the same run. The refresh reads on the log queue and
// hands its result back later, so a round is timed from the ask until the
// result has landed on the window's thread; meanwhile every event that
// thread handles is timed, and the ask itself, for the thread's longest
// block (a round is shorter than a frame-gap probe's tick could see).
// Prints both medians and their ratio, the longest block over all rounds,
// and once the whole-file tail for contrast. The targets are a block below
// one frame and a text equal to the whole-file tail's (exit 2 when it
// differs, 1 when a refresh never lands); the ratio is reported, never
// turned into a failing exit.
// Run it from the build folder: bench/vantle_log_viewer_bench [rounds]
#include "core/AppLog.h"
#include "diagnostics/LogViewerModel.h"
#include "platform/AppPaths.h"

#include "FrameGapProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr qint64 FileBytes = 100LL * 1024 * 1024;
constexpr qint64 BaselineBytes = 64 * 1024;
// How long one refresh may take to land before the round gives up.
constexpr int RefreshTimeoutMs = 30'000;

bool writeDayFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int i = 0; block.size() < 1024 * 1024; ++i)
        block += QByteArray("12:00:00.000  🟢 EdgeServer: request ") + QByteArray::number(i)
                 + " answered in 12 ms with 345 tokens\n";
    for (qint64 written = 0; written < FileBytes; written += block.size()) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Times every event the window's thread handles while `watching`: the
// longest is that thread's longest block.
class TimedApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool watching = false;
    double longestMs = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!watching || m_depth > 0)
            return QCoreApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const bool handled = QCoreApplication::notify(receiver, event);
        longestMs = std::max(longestMs, double(timer.nsecsElapsed()) / 1e6);
        --m_depth;
        return handled;
    }

private:
    int m_depth = 0;
};

struct Round
{
    double landedMs = 0;
    double longestBlockMs = 0;
    bool landed = false;
};

// One refresh, asked for from inside the loop, until its result is shown
// (the model no longer refreshing) or the round times out.
Round refreshOnce(TimedApplication &app, LogViewerModel &model)
{
    Round round;
    QEventLoop loop;
    QElapsedTimer clock;
    // Polled from the loop: the text need not change, so no signal says it landed.
    QTimer landed;
    landed.setTimerType(Qt::PreciseTimer);
    landed.setInterval(0);
    QObject::connect(&landed, &QTimer::timeout, &loop, [&] {
        if (!model.isRefreshing()) {
            round.landedMs = double(clock.nsecsElapsed()) / 1e6;
            round.landed = true;
            loop.quit();
        } else if (clock.elapsed() > RefreshTimeoutMs) {
            loop.quit();
        }
    });
    QTimer::singleShot(0, &loop, [&] {
        app.watching = true;
        clock.start();
        model.refresh();
        app.longestMs = double(clock.nsecsElapsed()) / 1e6; // the ask's own turn
        landed.start();
    });
    loop.exec();
    app.watching = false;
    round.longestBlockMs = app.longestMs;
    return round;
}

} // namespace

int main(int argc, char *argv[])
{
    TimedApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;
    QTemporaryDir root;
    AppPaths::overrideForTesting(root.path());
    QDir().mkpath(appLogFolder());
    const QString path = appLogFileForToday();
    if (!writeDayFile(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }

    LogViewerModel model;
    model.setAutoRefresh(false);
    std::vector<double> refresh;
    std::vector<double> baseline;
    double longestBlockMs = 0;
    for (int i = 0; i < rounds; ++i) {
        const Round round = refreshOnce(app, model);
        if (!round.landed) {
            std::fprintf(stderr, "refresh %d did not land within %d ms\n", i + 1, RefreshTimeoutMs);
            return 1;
        }
        refresh.push_back(round.landedMs);
        longestBlockMs = std::max(longestBlockMs, round.longestBlockMs);

        QElapsedTimer timer;
        timer.start();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        file.seek(file.size() - BaselineBytes);
        const QByteArray tail = file.read(BaselineBytes);
        baseline.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (tail.size() != BaselineBytes)
            return 1;
    }
    QElapsedTimer whole;
    whole.start();
    const QString wholeTail = appLogTail(LogViewerModel::TailLines);
    const double wholeMs = double(whole.nsecsElapsed()) / 1e6;

    const double refreshMs = medianMs(refresh);
    const double baselineMs = medianMs(baseline);
    const bool same = model.text() == wholeTail;
    std::printf("day file: %lld MB, %d rounds\n", FileBytes / (1024 * 1024), rounds);
    std::printf("refresh until shown (800 lines + folder size): median %.3f ms\n", refreshMs);
    std::printf("read last 64 KB:                               median %.3f ms\n", baselineMs);
    std::printf("ratio refresh / 64 KB read:                    %.2f\n", refreshMs / baselineMs);
    std::printf("window thread's longest block while refreshing: %.3f ms = %.3f frames (target below 1)\n",
                longestBlockMs, longestBlockMs / FrameMs);
    std::printf("whole-file tail, once:                         %.1f ms (%lld characters kept)\n", wholeMs,
                static_cast<long long>(wholeTail.size()));
    std::printf("shown text %s the whole-file tail\n", same ? "equals" : "DIFFERS FROM");
    std::printf("targets %s\n", same && longestBlockMs < FrameMs ? "met" : "not met yet");
    return same ? 0 : 2;
}
