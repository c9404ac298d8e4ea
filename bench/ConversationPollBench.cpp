// One side-channel poll pass over a .vantle folder with every file present
// and a 100 KB live reply, timed over many passes. Prints the median and the
// 95th percentile per pass and their share of the 140 ms period.
// Run it from the build folder: bench/vantle_conversation_poll_bench [passes]
#include "conversation-model/TerminalViewModel.h"
#include "core/ProjectStore.h"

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

void write(const QString &root, const QString &relative, const QByteArray &content)
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

QByteArray liveReply()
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
            text += "Line " + QByteArray::number(line) + " of the agent's reply, with some ordinary prose in it.\n";
        ++line;
    }
    return text;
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
    const int passes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;

    QTemporaryDir project;
    const QString root = project.path();
    write(root, QStringLiteral(".vantle/stream.txt"), liveReply());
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
    ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(root), true);

    ConversationServices services = ConversationServices::defaults();
    services.renderPage = [](const PageRenderJob &, std::function<void(PageRenderOutcome)> done) {
        done(PageRenderOutcome{QStringLiteral("not rendered in the benchmark"), {}, {}});
    };
    TerminalViewModel model([] { return std::unique_ptr<ConversationDispatcher>(); }, services);
    AgentRun &poller = model.agentRun();
    poller.beginAgentRun(AgentRunStart{root, QDateTime(), 0});

    // The first pass takes every request on. Answering them leaves their files
    // in place with handled ids, so every later pass reads and parses all of
    // them again: the most a pass ever reads.
    poller.pass();
    model.answerApproval(true);
    model.answerQuestion(QStringLiteral("yes"));
    model.closeProjectForm();
    write(root, QStringLiteral(".vantle/shot_request.json"), R"({"id":"s1"})");
    std::vector<double> micros;
    micros.reserve(passes);
    QElapsedTimer timer;
    for (int i = 0; i < passes; ++i) {
        timer.start();
        poller.pass();
        micros.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double p95 = micros[micros.size() * 95 / 100];
    std::printf("poll pass over a full .vantle folder, 100 KB live reply, %d passes\n", passes);
    std::printf("median %.1f us (%.2f%% of the 140 ms period), p95 %.1f us (%.2f%%)\n", median, median / 1400.0, p95,
                p95 / 1400.0);
    return 0;
}
