// Side-channel poll passes as the polls run them: the files read on a worker,
// the result applied on this thread. Every side-channel file is present and
// the live reply is 100 KB. Each round times a block of passes per case:
//  - no side-channel files at all (the baseline: the hop to the worker and back),
//  - nothing changed since the last pass, the files written long ago,
//  - nothing changed, the files written just before (within the file time's step),
//  - a line appended to the live reply before each pass (a streaming reply),
//  - the whole live reply rewritten before each pass.
// Each pass is timed twice: whole, from the call to the applied result, and
// its reading alone on the worker (a second reading beside the pass's, with a
// memory of its own). It prints, per case, the median of the round medians
// with the lowest and highest round median and the 90th percentile of all
// passes, each case's ratio to the baseline of the same round, and the targets.
// Run it from the build folder: bench/vantle_conversation_poll_bench [passes per block] [rounds]
#include "BenchConversationStores.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-model/SideChannelScan.h"
#include "project/ProjectFiles.h"
#include "secrets/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace std::chrono_literals;

void write(const QString &root, const QString &relative, const QByteArray &content)
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

void append(const QString &root, const QString &relative, const QByteArray &content)
{
    QFile file(root + QLatin1Char('/') + relative);
    if (file.open(QIODevice::Append))
        file.write(content);
}

QByteArray liveReply(const char *word)
{
    QByteArray text;
    int line = 0;
    while (text.size() < 100 * 1024) {
        if (line % 50 == 10)
            text += "@@PHASE@@ building\n";
        else if (line % 50 == 20)
            text += "@@SAY@@ Still working on it.\n";
        else if (line % 50 == 30)
            text += "@@FEEL@@ working nod\n";
        else
            text += word + (' ' + QByteArray::number(line)) + " of the agent's reply, with some ordinary prose in it.\n";
        ++line;
    }
    return text;
}

void writeSideChannel(const QString &root)
{
    write(root, QStringLiteral(".vantle/stream.txt"), liveReply("Line"));
    write(root, QStringLiteral(".vantle/think.txt"), QByteArray(4000, 'r'));
    write(root, QStringLiteral(".vantle/live_usage.json"), R"({"cumulative_input":123456,"cumulative_output":7890})");
    write(root, QStringLiteral(".vantle/perm_request.json"), R"({"id":"p1","name":"write_file","path":"a.py"})");
    write(root, QStringLiteral(".vantle/ask_request.json"), R"({"id":"q1","question":"Go?","options":["yes","no"]})");
    write(root, QStringLiteral(".vantle/shot_request.json"), R"({"id":"s1"})");
    write(root, QStringLiteral(".vantle/project_form_request.json"), R"({"id":"f1","platform":"ios"})");
    write(root, QStringLiteral(".vantle/image_pending"), "Painting");
    QByteArray todos = "[";
    for (int i = 0; i < 20; ++i)
        todos
            += (i ? "," : "") + QByteArray(R"({"content":"Step )") + QByteArray::number(i) + R"(","status":"pending"})";
    write(root, QStringLiteral(".vantle/todos.json"), todos + "]");
}

enum Case { NoFiles, SettledUnchanged, FreshUnchanged, Appended, Rewritten, CaseCount };

const std::array<const char *, CaseCount> CaseNames{
    "no side-channel files (baseline)", "nothing changed, written long ago", "nothing changed, written just before",
    "100 KB reply, a line appended", "100 KB reply, rewritten whole"};

// What one pass took: from the call to the applied result, and the reading
// alone on the worker.
enum Measure { WholePass, WorkerRead, MeasureCount };

// Per measure and case, the passes of each round.
using Samples = std::array<std::array<std::vector<std::vector<double>>, CaseCount>, MeasureCount>;

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * share))];
}

QCoro::Task<double> timedPass(LiveRun &run)
{
    for (;;) {
        QElapsedTimer timer;
        timer.start();
        if (co_await run.passInBackground())
            co_return double(timer.nsecsElapsed()) / 1000.0;
        co_await QCoro::sleepFor(1ms);
    }
}

// The same reading as the pass's, timed on the worker itself, with a memory
// of its own that has seen the same files.
QCoro::Task<double> timedWorkerRead(SideChannelScan::Memory &memory)
{
    QFuture<double> reading = QtConcurrent::run([&memory] {
        QElapsedTimer timer;
        timer.start();
        SideChannelScan scan
            = SideChannelScan::read(ProjectFiles::current(), QDateTime(), QDateTime::currentDateTime(), std::move(memory));
        const double micros = double(timer.nsecsElapsed()) / 1000.0;
        memory = std::move(scan.memory);
        return micros;
    });
    co_await qCoro(reading).waitForFinished();
    co_return reading.result();
}

struct Block
{
    std::vector<double> whole;
    std::vector<double> worker;
};

// The first pass of a block only brings the state to the block's case.
QCoro::Task<Block> block(LiveRun &run, SideChannelScan::Memory &memory, int passes, std::function<void(int)> prepare)
{
    prepare(-1);
    co_await timedPass(run);
    co_await timedWorkerRead(memory);
    Block timed;
    for (int i = 0; i < passes; ++i) {
        prepare(i);
        timed.whole.push_back(co_await timedPass(run));
        timed.worker.push_back(co_await timedWorkerRead(memory));
    }
    co_return timed;
}

QCoro::Task<> measure(LiveRun &run, const QString &root, int passes, int rounds, Samples &samples)
{
    const QString folder = root + QStringLiteral("/.vantle");
    const QString aside = root + QStringLiteral("/.vantle-aside");
    const QString stream = QStringLiteral(".vantle/stream.txt");
    const std::array<QByteArray, 2> replies{liveReply("Line"), liveReply("Row")};
    const auto nothing = [](int) {};
    SideChannelScan::Memory memory;
    const auto keep = [&samples](Case c, const Block &timed) {
        samples[WholePass][c].push_back(timed.whole);
        samples[WorkerRead][c].push_back(timed.worker);
    };
    for (int round = 0; round < rounds; ++round) {
        QDir().rename(folder, aside);
        keep(NoFiles, co_await block(run, memory, passes, nothing));
        QDir().rename(aside, folder);

        write(root, stream, replies[0]);
        keep(Appended, co_await block(run, memory, passes, [&](int i) {
            append(root, stream, "Line " + QByteArray::number(i) + " streamed in while the agent works.\n");
        }));
        keep(Rewritten,
             co_await block(run, memory, passes, [&](int i) { write(root, stream, replies[size_t(i + 2) % 2]); }));
        keep(FreshUnchanged, co_await block(run, memory, passes, nothing));
        // Older than the coarsest file time step (two seconds).
        co_await QCoro::sleepFor(2500ms);
        keep(SettledUnchanged, co_await block(run, memory, passes, nothing));
    }
    QCoreApplication::quit();
}

void reportMeasure(const std::array<std::vector<std::vector<double>>, CaseCount> &samples)
{
    for (int c = 0; c < CaseCount; ++c) {
        std::vector<double> medians;
        std::vector<double> ratios;
        std::vector<double> all;
        for (size_t r = 0; r < samples[c].size(); ++r) {
            medians.push_back(percentile(samples[c][r], 0.5));
            ratios.push_back(medians.back() / std::max(1e-9, percentile(samples[NoFiles][r], 0.5)));
            all.insert(all.end(), samples[c][r].begin(), samples[c][r].end());
        }
        std::sort(medians.begin(), medians.end());
        std::sort(ratios.begin(), ratios.end());
        std::printf("  %-38s %8.1f us [%7.1f - %7.1f]  p90 %8.1f us  x%.2f [%.2f - %.2f]\n", CaseNames[size_t(c)],
                    percentile(medians, 0.5), medians.front(), medians.back(), percentile(all, 0.9),
                    percentile(ratios, 0.5), ratios.front(), ratios.back());
    }
}

void report(const Samples &samples, int passes, int rounds)
{
    std::printf("side-channel poll pass, %d rounds x %d passes per case: median of the round medians "
                "[lowest - highest round median], p90 of all passes, ratio to the baseline of the same round "
                "(median [range])\n",
                rounds, passes);
    std::printf("the whole pass, from the call to the applied result (the files read on a worker):\n");
    reportMeasure(samples[WholePass]);
    std::printf("the reading alone, on the worker:\n");
    reportMeasure(samples[WorkerRead]);
    std::printf("targets for the reading: nothing changed (written long ago) under 100 us, a changed 100 KB reply "
                "under 1000 us; the polls come every 140000 us\n");
}

} // namespace

int main(int argc, char **argv)
{
    // A private home, so the benchmark never touches the user's settings.
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    SecretStore::installKeychains(); // as the application object does
    const int passes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir project;
    const QString root = project.path();
    writeSideChannel(root);

    // The settings in the benchmark's own home, as the program makes them.
    BenchConversationStores stores(root);
    ConversationServices &services = stores.services;
    services.renderPage = [](const PageRenderJob &, std::function<void(PageRenderOutcome)> done) {
        done(PageRenderOutcome{QStringLiteral("not rendered in the benchmark"), {}, {}});
    };
    TerminalViewModel model([] { return std::unique_ptr<ConversationDispatcher>(); }, services);
    LiveRun &poller = model.liveRun();
    // No timer-driven pass may come between a change and the pass that times it.
    poller.setPollPeriodMs(24 * 3600 * 1000);
    poller.beginAgentRun(AgentRunStart{root, QDateTime(), 0});

    // The first pass takes every request on. Answering them leaves their files
    // in place with handled ids, so every later pass reads and parses all of
    // them again: the most a pass ever reads.
    poller.pass();
    model.liveRun().answerApproval(true);
    model.liveRun().answerQuestion(QStringLiteral("yes"));
    model.liveRun().closeProjectForm();
    write(root, QStringLiteral(".vantle/shot_request.json"), R"({"id":"s1"})");

    Samples samples;
    QCoro::Task<> running = measure(poller, root, passes, rounds, samples);
    app.exec();
    report(samples, passes, rounds);
    return 0;
}
