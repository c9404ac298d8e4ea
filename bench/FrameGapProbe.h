#pragma once

// The frame-gap probe the benchmarks share: a 1 ms timer on the window's
// thread records the gaps between its ticks.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

inline constexpr double FrameMs = 16.0;

// Points the benchmark's settings and data at `home`, a folder of its own,
// so that a run never reads or changes the user's.
inline void useHome(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
}

// The gaps between the ticks of a 1 ms timer while `loop` runs.
inline std::vector<double> probe(QEventLoop &loop)
{
    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer tick;
    tick.setObjectName(QStringLiteral("frameGapProbe"));
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back((now - last) / 1e6);
        last = now;
    });
    tick.start();
    loop.exec();
    return gaps;
}

// The gaps between the ticks of a 1 ms timer for `ms`.
inline std::vector<double> probe(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    return probe(loop);
}

inline void report(const char *name, std::vector<double> gaps)
{
    std::sort(gaps.begin(), gaps.end());
    const double longest = gaps.empty() ? 0 : gaps.back();
    const double p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
    std::printf("%-6s ticks %6zu  longest %7.2f ms (%.2f frame)  p99 %6.2f ms (%.2f frame)\n", name, gaps.size(),
                longest, longest / FrameMs, p99, p99 / FrameMs);
}

