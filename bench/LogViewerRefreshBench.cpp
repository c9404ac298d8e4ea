// One refresh of the Logs page on a 100 MB day file, against reading the
// file's last 64 KB in the same run. Prints both medians and their ratio,
// and once the whole-file tail for contrast.
// Run it from the build folder: bench/vantle_log_viewer_bench [rounds]
#include "core/AppLog.h"
#include "diagnostics/LogViewerModel.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr qint64 FileBytes = 100LL * 1024 * 1024;
constexpr qint64 BaselineBytes = 64 * 1024;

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        model.refresh();
        refresh.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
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
    std::printf("day file: %lld MB, %d rounds\n", FileBytes / (1024 * 1024), rounds);
    std::printf("refresh (800 lines + folder size): median %.3f ms\n", refreshMs);
    std::printf("read last 64 KB:                   median %.3f ms\n", baselineMs);
    std::printf("ratio refresh / 64 KB read:        %.2f\n", refreshMs / baselineMs);
    std::printf("whole-file tail, once:             %.1f ms (%lld characters kept)\n", wholeMs,
                static_cast<long long>(wholeTail.size()));
    return model.text() == wholeTail ? 0 : 2;
}
