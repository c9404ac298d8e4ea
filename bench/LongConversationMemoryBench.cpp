// How much memory a long conversation holds on the conversation screen: a
// saved chat of 300 turns, 100 of them answered by HTML cards of a few
// thousand pixels (the newest twenty shown as cards, the others as their text),
// is opened as History does, then the transcript is scrolled
// from its newest line to its first and back, a screen at a time, each step
// given 300 ms to load and draw the cards it brings near. A thread samples the
// proportional memory (PSS) of the program and of every process it started
// (the web engine's renderers) every 100 ms; the peak is printed with the
// most card web views that were alive at once.
//
// The baseline does the same work on the same chat with its cards' text in
// place of the cards. Each run is a process of its own (the program starts
// itself twice), so one run's memory does not hide in the other's figures.
// The bound: the chat with its cards peaks below 800 MB in all (the web views
// of the twenty newest cards kept alive at once took 2 GB), and scrolled
// through all its cards and back it holds no more than 200 MB above what it
// held when opened, so memory does not grow with the cards passed; the exit
// status is non-zero when either fails. Also printed: the same figures for
// the baseline.
//
// Run it from the build folder under a display, as the program runs:
//   xvfb-run -a -s "-screen 0 1600x1200x24" bench/vantle_long_conversation_bench
// (QT_QPA_PLATFORM=offscreen works too; the web engine then draws in software).
#include "conversation-model/SavedConversation.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "render/WebSchemes.h"
#include "render/WebViewSurface.h"
#include "runtime/CardPage.h"
#include "secrets/SecretStore.h"
#include "theme/ThemeStore.h"
#include "BenchConversationStores.h"
#include "FrameGapProbe.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int Turns = 300;
constexpr int CardEvery = 3; // 100 of the 300 replies are cards
constexpr double BoundMB = 800;
constexpr double BoundGrowthMB = 200;

// The proportional set size of one process in kB, 0 when it is gone.
qint64 pssKB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// This process and every process below it.
QList<qint64> processTree()
{
    QHash<qint64, qint64> parents;
    QDirIterator entries(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        bool number = false;
        const qint64 pid = entries.fileName().toLongLong(&number);
        if (!number)
            continue;
        QFile stat(entries.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        parents.insert(pid, fields.value(1).toLongLong());
    }
    QList<qint64> tree{qint64(::getpid())};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == tree[i])
                tree.append(it.key());
        }
    }
    return tree;
}

// Samples the memory of the process tree every 100 ms on a thread of its own.
class MemorySampler
{
public:
    MemorySampler()
        : m_thread([this] {
            while (!m_stop) {
                qint64 total = 0;
                const QList<qint64> tree = processTree();
                for (qint64 pid : tree)
                    total += pssKB(pid);
                m_nowKB = total;
                m_peakKB = std::max<qint64>(m_peakKB, total);
                m_peakSelfKB = std::max<qint64>(m_peakSelfKB, pssKB(::getpid()));
                m_peakProcesses = std::max<int>(m_peakProcesses, int(tree.size()));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        })
    {
    }
    ~MemorySampler()
    {
        m_stop = true;
        m_thread.join();
    }
    double peakMB() const { return m_peakKB / 1024.0; }
    double nowMB() const { return m_nowKB / 1024.0; }
    double peakSelfMB() const { return m_peakSelfKB / 1024.0; }
    int peakProcesses() const { return m_peakProcesses; }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_peakKB = 0;
    std::atomic<qint64> m_nowKB = 0;
    std::atomic<qint64> m_peakSelfKB = 0;
    std::atomic<int> m_peakProcesses = 0;
    std::thread m_thread;
};

// A reply card of a few thousand pixels: prose and a long listing.
QString cardOf(int turn)
{
    QString body = QStringLiteral("<p class='ok'>Step %1 done</p>").arg(turn);
    for (int p = 0; p < 12; ++p)
        body += QStringLiteral("<p>Paragraph %1 of the reply to turn %2, saying what was changed and why, "
                               "with enough words to wrap over a few lines of the card.</p>")
                    .arg(p)
                    .arg(turn);
    body += QStringLiteral("<pre>");
    for (int l = 0; l < 40 + (turn % 5) * 40; ++l)
        body += QStringLiteral("src/module_%1/file_%2.cpp | 12 ++++++------\n").arg(turn).arg(l);
    body += QStringLiteral("</pre>");
    return cardPage(body);
}

SavedConversation longChat(bool withCards)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SavedConversation chat{QUuid::createUuid(), QStringLiteral("A long chat"), now, now, {}, {}};
    for (int turn = 0; turn < Turns; ++turn) {
        chat.lines.append(StoredLine{QStringLiteral("$ agent do step %1 of the plan").arg(turn),
                                     QStringLiteral("prompt"), std::nullopt});
        if (turn % CardEvery == CardEvery - 1) {
            const QString page = cardOf(turn);
            chat.lines.append(StoredLine{plainTextFromHTML(page), QStringLiteral("plain"),
                                         withCards ? std::optional<QString>(page) : std::nullopt});
        } else {
            chat.lines.append(
                StoredLine{QStringLiteral("Done with step %1.").arg(turn), QStringLiteral("plain"), std::nullopt});
        }
    }
    return chat;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int liveWebViews(const QWidget &view)
{
    return int(view.findChildren<HTMLWebView *>().size());
}

// One run: opens the chat, scrolls to its start and back; prints
// "peak <total MB> <own MB> <processes> <most live web views>".
int runOnce(bool withCards)
{
    QTemporaryDir project;
    QDir(project.path()).mkpath(QStringLiteral(".vantle"));
    BenchConversationStores stores(project.path());
    TerminalViewModel model(stores.services);
    AccountScope scope;
    ThemeStore theme(scope);
    TerminalView view(&model, theme);
    view.resize(1180, 820);
    view.show();
    runFor(2000);

    MemorySampler sampler;
    int mostLive = 0;
    const auto step = [&](int ms) {
        for (int waited = 0; waited < ms; waited += 100) {
            runFor(100);
            mostLive = std::max(mostLive, liveWebViews(view));
        }
    };
    model.transcript().continueConversation(longChat(withCards));
    step(4000);
    const double opened = sampler.nowMB();
    QScrollBar *bar = view.transcript()->scrollArea()->verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    for (int value = bar->maximum(); value > 0; value -= page) {
        bar->setValue(value);
        step(300);
    }
    bar->setValue(0);
    step(1000);
    const double atStart = sampler.nowMB();
    for (int value = 0; value < bar->maximum(); value += page) {
        bar->setValue(value);
        step(300);
    }
    bar->setValue(bar->maximum());
    step(2000);
    std::printf("peak %.1f %.1f %d %d %.1f %.1f %.1f\n", sampler.peakMB(), sampler.peakSelfMB(),
                sampler.peakProcesses(), mostLive, opened, atStart, sampler.nowMB());
    std::fflush(stdout);
    return 0;
}

struct Figures
{
    double totalMB = -1;
    double selfMB = -1;
    int processes = 0;
    int live = 0;
    double openedMB = -1; // once opened at its newest line
    double atStartMB = -1; // scrolled to its first line
    double endMB = -1; // back at its newest line
};

Figures runChild(const QString &mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {mode});
    child.waitForFinished(600000);
    Figures figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("peak "))
            continue;
        const QList<QByteArray> parts = line.split(' ');
        figures
            = {parts.value(1).toDouble(), parts.value(2).toDouble(), parts.value(3).toInt(),   parts.value(4).toInt(),
               parts.value(5).toDouble(), parts.value(6).toDouble(), parts.value(7).toDouble()};
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir home;
    useHome(home.path());
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    WebSchemes::registerSchemes();
    WebViewSurface::drawInBackingStore(); // as the program's main() does
    QApplication app(argc, argv);
    SecretStore::installKeychains(); // as the application object does
    if (mode == QLatin1String("--cards"))
        return runOnce(true);
    if (mode == QLatin1String("--baseline"))
        return runOnce(false);

    const Figures baseline = runChild(QStringLiteral("--baseline"));
    const Figures cards = runChild(QStringLiteral("--cards"));
    std::printf("a chat of %d turns, %d of them cards, opened and scrolled through at 1180 x 820\n", Turns,
                Turns / CardEvery);
    std::printf("%-9s peak PSS %7.1f MB (program %6.1f MB), %3d processes, %2d card web views at most\n", "baseline",
                baseline.totalMB, baseline.selfMB, baseline.processes, baseline.live);
    std::printf("%-9s peak PSS %7.1f MB (program %6.1f MB), %3d processes, %2d card web views at most\n", "cards",
                cards.totalMB, cards.selfMB, cards.processes, cards.live);
    for (const auto &[name, run] : {std::pair{"baseline", baseline}, std::pair{"cards", cards}})
        std::printf("%-9s PSS opened %7.1f MB, at the first line %7.1f MB, back at the newest %7.1f MB\n", name,
                    run.openedMB, run.atStartMB, run.endMB);
    std::printf("bound: a peak below %.0f MB, and back at the newest line within %.0f MB of the opened chat\n", BoundMB,
                BoundGrowthMB);
    const bool within = cards.totalMB > 0 && cards.totalMB < BoundMB && cards.endMB - cards.openedMB < BoundGrowthMB;
    std::printf("%s\n", within ? "within the bound" : "over the bound");
    return within ? 0 : 1;
}
