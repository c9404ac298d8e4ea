// How the program holds up against a project made to hurt it. Builds a
// temporary project holding the large cases — a 134 MB text file, a file
// whose one line is 20 MB, a notebook with a 5.8 MB output, a UI spec of
// 20,000 elements, a UI spec nested 60 levels and 120 saved conversations of
// 15 MB each — then opens it in the application's real window and opens each
// case as a user would: the project itself (the saved conversations load with
// it), each file as the file browser's "Open" does, the specs from the Design
// tab's screen menu (the deep one taken into Edit and back to Done). Then,
// while an agent request runs on the fake runtime, the agent's side channel
// asks for approval of a 5 MB command and writes a to-do list of 150,000
// entries (both written from a thread of their own, as the agent writes from
// its process); and the MCP registry browser opens on a loopback registry
// that answers 4,000 entries to the program's request for 30.
// A 1 ms timer on the window's thread records the gaps between its ticks
// while each case opens and settles; prints, per case and overall, the
// longest gap as a ratio to a 16 ms frame, and the process's peak memory
// (ru_maxrss). The targets are a longest gap below 3 frames and a peak below
// 500 MB; the figures are reported, never turned into a failing exit. Every
// wait is bounded, so the run ends even while a case still freezes.
// Run it from the build folder:
//   QT_QPA_PLATFORM=offscreen bench/vantle_hostile_project_bench [case] [to-do rounds]
// where `case` runs only the cases whose names hold it (the project always
// opens; "" for all) and `to-do rounds` writes the to-do list that many times,
// a different list each time, for a freeze that shows only now and then.
#include "accounts/AccountStore.h"
#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/MainWindowModel.h"
#include "app/StartUpTasks.h"
#include "app/VantleAgentApp.h"
#include "config/AccountScope.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/SavedConversation.h"
#include "chrome/SettingsRow.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/ApprovalCard.h"
#include "conversation-screen/TerminalView.h"
#include "config/SettingsStore.h"
#include "config/SettingsTable.h"
#include "design-screen/DesignTabModel.h"
#include "design-screen/DesignView.h"
#include "design/UISpecStore.h"
#include "mcp-screen/MCPBrowseView.h"
#include "mcp-screen/MCPConnectionsView.h"
#include "mcp/MCPBrowseModel.h"
#include "mcp/MCPRegistry.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "render/WebSchemes.h"
#include "render/WebViewSurface.h"
#include "runtime/PythonBridge.h"
#include "runtime/SideChannel.h"
#include "secrets/SecretStore.h"
#include "settings/SettingsView.h"
#include "support/LocalHttpServer.h"

#include "FrameGapProbe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

constexpr qint64 MB = 1000 * 1000;
constexpr double TargetFrames = 3.0;
constexpr double TargetPeakMB = 500.0;
// How long one case may take to open before the run moves on.
constexpr int CaseTimeoutMs = 120'000;
// How long the window is watched after a case has opened, for work that follows.
constexpr int SettleMs = 1500;

void writeFile(const QString &path, const std::function<void(QFile &)> &fill)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    fill(file);
}

// Lines of prose-like text up to `bytes`.
void writeLines(QFile &file, qint64 bytes)
{
    const QByteArray block
        = QByteArray("The quick brown fox jumps over the lazy dog while the log keeps on growing.\n").repeated(1024);
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block);
}

QByteArray notebookWithOutput(qint64 outputBytes)
{
    const QString line = QStringLiteral("row 123456 value 0.5 path a/b/c and some words to pad it out\n");
    QJsonArray text;
    for (qint64 size = 0; size < outputBytes; size += line.size())
        text.append(line);
    const QJsonArray outputs{
        QJsonObject{{u"output_type"_qs, u"stream"_qs}, {u"name"_qs, u"stdout"_qs}, {u"text"_qs, text}}};
    const QJsonArray cells{QJsonObject{{u"cell_type"_qs, u"code"_qs},
                                       {u"source"_qs, u"for i in range(95000): print(row(i))"_qs},
                                       {u"metadata"_qs, QJsonObject()},
                                       {u"execution_count"_qs, 1},
                                       {u"outputs"_qs, outputs}}};
    return QJsonDocument(QJsonObject{{u"cells"_qs, cells}, {u"nbformat"_qs, 4}, {u"nbformat_minor"_qs, 5}})
        .toJson(QJsonDocument::Compact);
}

QByteArray specOfElements(int elements)
{
    QByteArrayList children;
    for (int i = 1; i < elements; ++i)
        children.append("{\"type\": \"text\", \"text\": \"Item " + QByteArray::number(i) + "\"}");
    return "{\"title\": \"Huge\", \"root\": {\"type\": \"vstack\", \"children\": [" + children.join(", ") + "]}}";
}

// A saved conversation of about `bytes`, in the program's own format.
QByteArray conversationOf(int index, qint64 bytes)
{
    SavedConversation saved;
    saved.id = QUuid::createUuid();
    saved.title = QStringLiteral("Planted %1").arg(index);
    saved.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600 - index);
    saved.updatedAt = saved.createdAt;
    saved.lines.append({QStringLiteral("$ agent tell me a long story"), QStringLiteral("prompt"), std::nullopt});
    const QString chunk = QStringLiteral("Once upon a time a reply went on and on. ").repeated(2000);
    for (qint64 size = 0; size < bytes; size += chunk.size())
        saved.lines.append({chunk, QStringLiteral("plain"), std::nullopt});
    return saved.encode();
}

// Stacks nested `depth` levels around one text.
QByteArray nestedSpec(int depth)
{
    QByteArray node = R"({"type": "text", "text": "the bottom"})";
    for (int level = 1; level < depth; ++level)
        node = R"({"type": "vstack", "children": [)" + node + "]}";
    return R"({"title": "Deep", "root": )" + node + "}";
}

// An approval of a command of about `bytes`, as the agent writes it.
QByteArray approvalOfCommand(qint64 bytes)
{
    const QString line = QStringLiteral("echo building step; ").repeated(4) + u'\n';
    const QString command = line.repeated(bytes / line.size() + 1);
    return QJsonDocument(QJsonObject{{u"id"_qs, u"bench-approval"_qs}, {u"name"_qs, u"run"_qs}, {u"cmd"_qs, command}})
        .toJson(QJsonDocument::Compact);
}

// `entries` to-dos; `round` sets the lists of successive rounds apart.
QByteArray todosOf(int entries, int round)
{
    const QByteArray plan = round == 0 ? QByteArray(" of the plan") : " of plan " + QByteArray::number(round);
    QByteArray file = "[";
    for (int i = 0; i < entries; ++i) {
        if (i > 0)
            file += ',';
        file += R"({"content":"Step )" + QByteArray::number(i) + plan + R"(","status":"pending"})";
    }
    return file + ']';
}

QString firstTodoOf(int round)
{
    return round == 0 ? u"Step 0 of the plan"_qs : u"Step 0 of plan %1"_qs.arg(round);
}

// The registry's answer: `entries` servers, whatever was asked for.
QByteArray registryAnswerOf(int entries)
{
    QByteArrayList servers;
    for (int i = 0; i < entries; ++i)
        servers << R"({"server":{"name":"io.flood/server-)" + QByteArray::number(i)
                       + R"(","description":"A server among thousands, each with a line of its own to say."}})";
    return R"({"servers":[)" + servers.join(',') + "]}";
}

// Written whole under its name, as the agent writes its side-channel files.
void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qFatal("cannot write %s", qPrintable(path));
}

// The same from a thread of its own, as the agent writes from its own
// process: the write's fsync can take the better part of a second while
// the disk flushes, and that wait is not the window's.
std::future<void> writeAside(const QString &path, const QByteArray &bytes)
{
    return std::async(std::launch::async, [path, bytes] { writeAtomically(path, bytes); });
}

struct Project
{
    QString root;
    QString bigText;
    QString longLine;
    QString notebook;
    QString spec;
    QString deepSpec;
};

Project makeProject(const QString &root)
{
    Project project{root,
                    root + u"/logs/big.log"_qs,
                    root + u"/data/one-line.json"_qs,
                    root + u"/analysis.ipynb"_qs,
                    root + u"/design/huge.json"_qs,
                    root + u"/design/deep.json"_qs};
    writeFile(project.bigText, [](QFile &file) { writeLines(file, 134 * MB); });
    writeFile(project.longLine, [](QFile &file) {
        const QByteArray block = QByteArray("abcdefghij").repeated(100'000);
        for (qint64 written = 0; written < 20 * MB; written += block.size())
            file.write(block);
    });
    writeFile(project.notebook, [](QFile &file) { file.write(notebookWithOutput(5'800'000)); });
    writeFile(project.spec, [](QFile &file) { file.write(specOfElements(20'000)); });
    writeFile(project.deepSpec, [](QFile &file) { file.write(nestedSpec(60)); });
    const QString conversations = root + u'/' + QString::fromLatin1(SideChannel::Conversations);
    for (int i = 0; i < 120; ++i) {
        const QByteArray bytes = conversationOf(i, 15 * MB);
        writeFile(conversations + QStringLiteral("/planted-%1.json").arg(i), [&](QFile &file) { file.write(bytes); });
    }
    // One chat of an ordinary size, whose arrival in the list says the project has opened.
    const QByteArray ordinary = conversationOf(120, 100 * 1024);
    writeFile(conversations + QStringLiteral("/ordinary.json"), [&](QFile &file) { file.write(ordinary); });
    return project;
}

double peakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

struct CaseResult
{
    std::string name;
    double longestMs;
    bool opened;
    double peakMB;
};

// Starts `open` from inside the probed loop, then watches until `done` holds
// (or the case times out) and for SettleMs after.
CaseResult measure(const std::string &name, const std::function<void()> &open, const std::function<bool()> &done)
{
    QEventLoop loop;
    QElapsedTimer clock;
    bool opened = false;
    qint64 openedAt = -1;
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (openedAt < 0 && done()) {
            opened = true;
            openedAt = clock.elapsed();
        }
        if ((openedAt >= 0 && clock.elapsed() - openedAt >= SettleMs) || clock.elapsed() > CaseTimeoutMs)
            loop.quit();
    });
    QTimer::singleShot(0, &loop, [&] {
        clock.start();
        open();
        check.start();
    });
    const std::vector<double> gaps = probe(loop);
    const double longest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    return {name, longest, opened, peakMB()};
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
    // Before the paths are fixed: the program's resources are the fake runtime's.
    qputenv("VANTLE_RESOURCES_DIR", VANTLE_BENCH_RUNTIME);
    // The fake runtime's answer to an agent request: it works until the
    // benchmark says it is done.
    const QString runtimeScript = home.filePath(u"fake-script.json"_qs);
    writeAtomically(runtimeScript, R"({"agent_ios.send": {"steps": [)"
                                   R"({"wait_for": ".vantle/bench-done", "timeout_ms": 600000}, {"print": "Done."}]}})");
    qputenv("VANTLE_FAKE_SCRIPT", runtimeScript.toLocal8Bit());
    AppPaths::overrideForTesting(home.path());
    UserDefaults::reopenAllForTesting();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    WebSchemes::registerSchemes();
    WebViewSurface::drawInBackingStore(); // as the program's main() does
    QApplication app(argc, argv);
    SecretStore::installKeychains(); // as the application object does
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int todoRounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const auto wanted = [&only](const std::string &name) { return QString::fromStdString(name).contains(only); };

    QTemporaryDir folder;
    std::printf("writing the project (about 2 GB) ...\n");
    std::fflush(stdout);
    const Project project = makeProject(folder.path());
    const double baselineMB = peakMB();
    std::printf("opening the window ...\n");
    std::fflush(stdout);

    AccountScope scope;
    AccountStore(scope).setSkipped(true); // stored: the program reads it at start
    vantle::test::LocalHttpServer registry;
    if (!registry.listen())
        qFatal("cannot listen on loopback");
    const QByteArray registryAnswer = registryAnswerOf(4000);
    registry.setResponder([&](const vantle::test::LocalHttpServer::Request &) {
        return vantle::test::LocalHttpServer::Reply{200, registryAnswer};
    });
    UserDefaults::standard().setValue(QString::fromLatin1(SettingsTable::mcpRegistryBase.key()),
                                      registry.url().toString());
    PythonBridge bridge; // outlives the application object, as in the program
    VantleAgentApp vantle(bridge);
    MainWindow *window = vantle.showMainWindow();
    {
        QEventLoop ready;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &ready, [&] {
            if (vantle.startUpTasks()->projectTaskDone())
                ready.quit();
        });
        poll.start(20);
        QTimer::singleShot(CaseTimeoutMs, &ready, &QEventLoop::quit);
        ready.exec();
    }
    probe(1000); // the first paint of the window

    MacRootView *root = window->contentView()->rootView();
    MainWindowModel &files = root->model();
    UISpecStore &specs = vantle.services().designSpecs();
    const auto fileShown = [root] { return root->fileView() && root->fileView()->isVisible(); };
    std::vector<CaseResult> results;
    const auto runCase
        = [&](const std::string &name, const std::function<void()> &open, const std::function<bool()> &done) {
              if (wanted(name))
                  results.push_back(measure(name, open, done));
          };

    results.push_back(measure(
        "project with 120 conversations of 15 MB",
        [&] { vantle.services().project().setCurrentRoot(QUrl::fromLocalFile(project.root), true); },
        [&vantle] { return !vantle.services().conversations().conversations().isEmpty(); }));
    runCase(
        "134 MB text file", [&] { files.openFile(QUrl::fromLocalFile(project.bigText)); }, fileShown);
    runCase(
        "20 MB single line", [&] { files.openFile(QUrl::fromLocalFile(project.longLine)); }, fileShown);
    runCase(
        "notebook with a 5.8 MB output", [&] { files.openFile(QUrl::fromLocalFile(project.notebook)); }, fileShown);
    runCase(
        "UI spec of 20,000 elements",
        [&] {
            if (auto *rail = window->findChild<QToolButton *>(u"rail:design"_qs))
                rail->click();
            if (auto *design = window->findChild<DesignView *>())
                design->model().openScreen(u"design/huge.json"_qs);
        },
        [&] { return !specs.loading() && (specs.error() || specs.root()); });
    auto *design = window->findChild<DesignView *>();
    int deepStep = 0;
    runCase(
        "UI spec nested 60 levels, Edit then Done",
        [&] {
            if (design)
                design->model().openScreen(u"design/deep.json"_qs);
        },
        // Opened, then Edit as its button does, then Done as the toolbar's.
        [&] {
            if (!design || specs.loading() || !specs.root() || specs.error())
                return !design || specs.error().has_value();
            if (deepStep == 0)
                design->editButton()->click();
            else if (deepStep == 1 && specs.editing())
                design->model().endEditing();
            else
                return deepStep == 2 && !specs.editing();
            ++deepStep;
            return false;
        });

    // An agent request on the fake runtime, its side channel written as the agent would.
    if (auto *chat = window->findChild<QToolButton *>(u"rail:chat"_qs))
        chat->click();
    auto *screen = window->findChild<TerminalView *>();
    TerminalViewModel &vm = screen->model();
    SettingsStore &settings = vantle.services().settings();
    settings.selectProvider(Provider::ollama); // a provider that needs no key: nothing reaches the keyring
    settings.setOllamaBaseURL(u"http://127.0.0.1:9"_qs);
    const QString vantleFolder = project.root + u'/' + QString::fromLatin1(SideChannel::Folder);
    {
        QEventLoop started;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &started, [&] {
            if (vm.liveRun().isStreamingRun())
                started.quit();
        });
        poll.start(20);
        QTimer::singleShot(CaseTimeoutMs, &started, &QEventLoop::quit);
        vm.composer().setInputText(u"agent build the whole thing"_qs);
        vm.composer().submit(false);
        started.exec();
    }
    const QByteArray approval = approvalOfCommand(5 * MB);
    std::future<void> agentWrite;
    runCase(
        "approval of a 5 MB command",
        [&] { agentWrite = writeAside(project.root + u'/' + QString::fromLatin1(SideChannel::PermRequest), approval); },
        [&] { return screen->approvalCard() && screen->approvalCard()->isVisible(); });
    if (agentWrite.valid())
        agentWrite.get();
    const qsizetype approvalShown = screen->approvalCard() ? screen->approvalCard()->actionText().size() : -1;
    if (screen->approvalCard())
        screen->approvalCard()->cancelButton()->click();
    for (int round = 0; round < todoRounds; ++round) {
        const QByteArray todos = todosOf(150'000, round);
        const QString first = firstTodoOf(round);
        runCase(
            todoRounds == 1 ? "to-do file of 150,000 entries"
                            : "to-do file of 150,000 entries, round " + std::to_string(round + 1),
            [&] { agentWrite = writeAside(project.root + u'/' + QString::fromLatin1(SideChannel::Todos), todos); },
            [&] { return !vm.liveRun().todos().isEmpty() && vm.liveRun().todos().first().content == first; });
        if (agentWrite.valid())
            agentWrite.get();
    }
    writeAtomically(vantleFolder + u"/bench-done"_qs, "done");

    // Settings, Connections, Connections (MCP), Browse Community Servers.
    MCPBrowseView *browser = nullptr;
    runCase(
        "registry answer of 4,000 entries",
        [&] {
            if (auto *rail = window->findChild<QToolButton *>(u"rail:settings"_qs))
                rail->click();
            auto *pages = window->findChild<SettingsView *>();
            if (!pages)
                return;
            pages->row(SettingsPageId::connections)->click();
            pages->row(SettingsPageId::mcp)->click();
            if (auto *connections = qobject_cast<MCPConnectionsView *>(pages->currentPage()))
                connections->browseButton()->click();
            browser = qobject_cast<MCPBrowseView *>(pages->currentPage());
        },
        [&] { return browser && !browser->rows().isEmpty() && !browser->model().isLoading(); });
    const qsizetype registryRows = browser ? browser->rows().size() : -1;

    std::printf("\nwindow thread, longest gap per case (1 ms probe, frame = %.0f ms); peak memory after it\n",
                FrameMs);
    const CaseResult *worst = &results.front();
    for (const CaseResult &result : results) {
        std::printf("  %-40s %9.1f ms = %7.2f frames  peak %7.0f MB%s\n", result.name.c_str(), result.longestMs,
                    result.longestMs / FrameMs, result.peakMB, result.opened ? "" : "  (did not open in time)");
        if (result.longestMs > worst->longestMs)
            worst = &result;
    }
    const double peak = peakMB();
    std::printf("\nlongest gap %.1f ms = %.2f frames (target below %.0f), made by: %s\n", worst->longestMs,
                worst->longestMs / FrameMs, TargetFrames, worst->name.c_str());
    std::printf("peak memory %.0f MB (target below %.0f; %.0f MB before the window opened)\n", peak, TargetPeakMB,
                baselineMB);
    std::printf("the approval card held %lld characters; to-dos listed %lld; registry rows %lld\n",
                qlonglong(approvalShown), qlonglong(vm.liveRun().todos().size()), qlonglong(registryRows));
    std::printf("targets %s\n",
                worst->longestMs < TargetFrames * FrameMs && peak < TargetPeakMB ? "met" : "not met yet");

    window->close();
    bridge.shutDown();
    return 0;
}
