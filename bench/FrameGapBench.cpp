// How smooth the conversation screen stays under load: a transcript of 400
// lines (20 of them HTML cards) on screen, a scripted agent run streaming a
// 5 MB live reply and 5 MB of reasoning into the side channel, and a new
// transcript line every 100 ms. A 1 ms timer on the window's thread records the gaps between its
// ticks; the same probe runs first on the idle window. Prints the longest gap
// and the 99th percentile as ratios to a 16 ms frame, and exits non-zero when
// the longest gap under load reaches a frame.
// Run it from the build folder: QT_QPA_PLATFORM=offscreen bench/vantle_frame_gap_bench
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/TerminalView.h"
#include "secrets/SecretStore.h"
#include "render/WebSchemes.h"
#include "render/WebViewSurface.h"
#include "runtime/CardPage.h"
#include "BenchConversationStores.h"
#include "FrameGapProbe.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qint64 ReplyBytes = 5 * 1024 * 1024;

// The runtime's writing: the live reply and the reasoning grow to 5 MB each.
// Its thread is made before the measurement and waits for the request: in
// the program the runtime is another process, and the window's thread only
// hands the request on.
class RuntimeWriter
{
public:
    explicit RuntimeWriter(const QString &root)
        : m_thread(QThread::create([this, root] {
            m_go.acquire();
            if (!m_cancelled)
                write(root);
            m_done = true;
        }))
    {
        m_thread->start();
    }
    ~RuntimeWriter()
    {
        m_cancelled = true;
        m_go.release();
        m_thread->wait();
    }

    void begin() { m_go.release(); }
    bool isDone() const { return m_done; }

private:
    static void write(const QString &root)
    {
        QFile stream(root + QStringLiteral("/.vantle/stream.txt"));
        stream.open(QIODevice::WriteOnly);
        QFile think(root + QStringLiteral("/.vantle/think.txt"));
        think.open(QIODevice::WriteOnly);
        const QByteArray chunk
            = QByteArray("Some prose of the agent's reply, streaming in as it is written.\n").repeated(256);
        for (qint64 written = 0; written < ReplyBytes; written += chunk.size()) {
            stream.write(chunk);
            stream.flush();
            think.write(chunk);
            think.flush();
            QThread::msleep(10);
        }
    }

    QSemaphore m_go;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_done = false;
    std::unique_ptr<QThread> m_thread;
};

// A console that plays one agent run: it announces the run, lets the runtime
// write, then answers with a card.
class ScriptedRun : public ConversationDispatcher
{
public:
    ScriptedRun(QString root, RuntimeWriter *writer)
        : m_root(std::move(root))
        , m_writer(writer)
    {
    }

    QCoro::Task<ConsoleReply> run(ConsoleRequest) override
    {
        // The console announces a run from its own thread: the window takes
        // the news in a turn of its own.
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                if (m_started)
                    m_started(AgentRunStart{m_root, QDateTime::currentDateTimeUtc(), 0});
            },
            Qt::QueuedConnection);
        m_writer->begin();
        while (!m_writer->isDone()) {
            QTimer wait;
            wait.start(20);
            co_await wait;
        }
        co_return ConsoleReply::card(commandCard(QStringLiteral("agent"), QStringLiteral("done")));
    }
    QCoro::Task<QString> capabilityNote() override { co_return QString(); }
    void setAgentRunStartedHandler(std::function<void(const AgentRunStart &)> handler) override
    {
        m_started = std::move(handler);
    }

private:
    QString m_root;
    RuntimeWriter *m_writer;
    std::function<void(const AgentRunStart &)> m_started;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    WebSchemes::registerSchemes();
    WebViewSurface::drawInBackingStore(); // as the program's main() does
    QApplication app(argc, argv);
    SecretStore::installKeychains(); // as the application object does

    QTemporaryDir project;
    QDir(project.path()).mkpath(QStringLiteral(".vantle"));
    const QString root = project.path();
    // The settings in the benchmark's own home, as the program makes them.
    BenchConversationStores stores(root);
    ConversationServices &services = stores.services;
    RuntimeWriter writer(root);
    services.makeDispatcher = [root, &writer] { return std::make_unique<ScriptedRun>(root, &writer); };
    TerminalViewModel model(services);
    for (int i = 0; i < 400; ++i) {
        if (i % 20 == 19) {
            const QString page = commandCard(QStringLiteral("ls"), QStringLiteral("card %1").arg(i));
            model.transcript().append(TerminalLine::make(plainTextFromHTML(page), TerminalLine::Style::plain, page));
        } else {
            model.transcript().appendLine(QStringLiteral("line %1 of the transcript").arg(i),
                                          TerminalLine::Style::plain);
        }
    }
    AccountScope scope;
    ThemeStore theme(scope);
    TerminalView view(&model, theme);
    view.resize(1180, 820);
    view.show();
    // Let the cards load before measuring.
    probe(3000);

    const std::vector<double> idle = probe(3000);

    QTimer newLines;
    int added = 0;
    QObject::connect(&newLines, &QTimer::timeout, [&] {
        model.transcript().appendLine(QStringLiteral("new line %1").arg(++added), TerminalLine::Style::plain);
    });
    // The request is sent from inside the measured time, as a key press would.
    model.composer().setInputText(QStringLiteral("agent write a long reply"));
    QTimer::singleShot(0, [&] { model.composer().submit(true); });
    newLines.start(100);
    std::vector<double> loaded;
    do {
        const std::vector<double> part = probe(250);
        loaded.insert(loaded.end(), part.begin(), part.end());
    } while (model.agentRun().isRunning());
    newLines.stop();

    std::printf("frame gaps of the window's thread (1 ms probe), frame = %.0f ms\n", FrameMs);
    report("idle", idle);
    report("loaded", loaded);
    const double longest = loaded.empty() ? 0 : *std::max_element(loaded.begin(), loaded.end());
    return longest < FrameMs ? 0 : 1;
}
