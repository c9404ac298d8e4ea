// How fast the file browser reads a large project and how smooth the window
// stays meanwhile. Generates a project of 20,000 files (or the count given)
// in deep and wide folders with links among them (one a loop), then
//  1. times loading the tree against a plain recursive listing of the same
//     entries in the same run (taking turns, median of nine each) and prints
//     the ratio;
//  2. shows the file browser panel on it and records the gaps of a 1 ms timer
//     on the window's thread while the panel loads and publishes the tree,
//     printed as a ratio to a 16 ms frame.
// Run it from the build folder: QT_QPA_PLATFORM=offscreen bench/vantle_file_tree_bench [files]
#include "project/ProjectEnv.h"
#include "config/AccountScope.h"
#include "project/AppRouter.h"
#include "project/ProjectStore.h"
#include "secrets/SecretStore.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "runtime/PythonBridge.h"
#include "theme/ThemeStore.h"
#include "workspace/FileBrowserModel.h"
#include "workspace-screen/FileBrowserView.h"
#include "workspace/FileTree.h"

#include "FrameGapProbe.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int DefaultFileCount = 20000;

void touch(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

// 40 top folders; each holds a chain of 14 nested folders with 10 files on
// every level and a wide folder with the rest of its share; links to a
// folder, to a file and back to the root.
int generate(const QString &root, int fileCount)
{
    int files = 0;
    const int perTop = fileCount / 40;
    for (int top = 0; top < 40 && files < fileCount; ++top) {
        const QString base = root + QStringLiteral("/module%1").arg(top);
        QString deep = base;
        int made = 0;
        for (int level = 0; level < 14; ++level) {
            deep += QStringLiteral("/level%1").arg(level);
            QDir().mkpath(deep);
            for (int i = 0; i < 10; ++i, ++made)
                touch(deep + QStringLiteral("/file%1.swift").arg(i));
        }
        const QString wide = base + QStringLiteral("/Resources");
        QDir().mkpath(wide);
        for (; made < perTop; ++made)
            touch(wide + QStringLiteral("/asset%1.png").arg(made));
        QFile::link(wide, base + QStringLiteral("/linked-resources"));
        QFile::link(root, base + QStringLiteral("/loop"));
        QFile::link(wide + QStringLiteral("/asset0.png"), base + QStringLiteral("/icon.png"));
        files += made;
    }
    return files;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

constexpr int Rounds = 9;

template<typename Work>
double timeOnceMs(Work work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// What a plain recursive listing of the same entries costs: each folder read
// once, every entry's name, path and type (links not followed), the text of
// each link, and the same folders entered as deep as the tree opens them.
qint64 plainListing(const QString &folder, int depth = 0)
{
    qint64 entries = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (info.fileName().startsWith(QLatin1Char('.')))
            continue;
        ++entries;
        if (info.isSymLink()) {
            char target[4096];
            (void)::readlink(QFile::encodeName(info.filePath()).constData(), target, sizeof target);
        } else if (info.isDir() && depth < FileTree::MaxOpenedDepth
                   && !FileTree::treeSkipFolderNames().contains(info.fileName())) {
            entries += plainListing(info.filePath(), depth + 1);
        }
    }
    return entries;
}

qint64 countNodes(const QList<FileNode> &nodes)
{
    qint64 count = nodes.size();
    for (const FileNode &node : nodes)
        if (node.children)
            count += countNodes(*node.children);
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("VANTLE_RESOURCES_DIR", VANTLE_BENCH_RUNTIME);
    QTemporaryDir home;
    AppPaths::overrideForTesting(home.path());
    UserDefaults::reopenAllForTesting();
    QApplication app(argc, argv);
    SecretStore::installKeychains(); // as the application object does

    const int fileCount = argc > 1 ? std::max(40, QByteArray(argv[1]).toInt()) : DefaultFileCount;
    QTemporaryDir project;
    const int files = generate(project.path(), fileCount);
    qint64 listed = 0;
    qint64 loaded = 0;
    // The two take turns, each going first every other round, so a change
    // in the machine's load meanwhile falls on both alike.
    std::vector<double> plainRuns;
    std::vector<double> treeRuns;
    const auto plain = [&] { plainRuns.push_back(timeOnceMs([&] { listed = plainListing(project.path()); })); };
    const auto tree = [&] {
        treeRuns.push_back(timeOnceMs([&] { loaded = countNodes(FileTree::loadFileTree(project.path(), false)); }));
    };
    for (int round = 0; round < Rounds; ++round) {
        if (round % 2 == 0) {
            plain();
            tree();
        } else {
            tree();
            plain();
        }
    }
    const double plainMs = median(plainRuns);
    const double treeMs = median(treeRuns);
    std::printf("project: %d files; plain listing %lld entries, tree %lld nodes\n", files, listed, loaded);
    std::printf("load: tree %.1f ms, plain listing %.1f ms, ratio %.2f\n", treeMs, plainMs, treeMs / plainMs);

    AccountScope projectScope;

    ProjectStore projectStore(projectScope, UserDefaults::standard());
    projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    ProjectEnv::setProjectChosen(true);
    AccountScope accountScope;
    ThemeStore theme(accountScope);
    FileBrowserServices services = FileBrowserServices::defaults(theme);
    services.openFile = [](const QString &) {};
    AppRouter router;
    PythonBridge bridge;
    FileBrowserView view(theme, router, bridge, projectStore, services);
    view.resize(320, 800);

    // The first showing lays out and paints the window; measure a reload
    // of the panel on screen, the same work the Refresh item starts.
    view.show();
    {
        // The panel's own loads and the agent-root sync that reloads again
        // may end in any order, and a load overtaken by a newer one ends
        // without a signal: wait for no work in flight, not for a signal.
        QEventLoop settle;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &settle, [&] {
            if (!view.model().isBusy() && view.model().treeLoaded()) {
                poll.stop();
                QTimer::singleShot(200, &settle, &QEventLoop::quit);
            }
        });
        poll.start(10);
        settle.exec();
    }

    // Ends with the load started here, shown or overtaken by a newer one.
    QEventLoop loop;
    quint64 started = 0;
    const auto endOnceShown = [&] {
        if (started != 0 && view.model().loadShown() >= started)
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
    };
    QObject::connect(&view.model(), &FileBrowserModel::treeChanged, &loop, endOnceShown);
    // Started once the loop runs, so the probe sees the whole load.
    QTimer::singleShot(0, &view.model(), [&] {
        started = view.model().reloadTree();
        endOnceShown();
    });
    const std::vector<double> gaps = probe(loop);
    const double longest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    std::printf("window thread while loading: %zu ticks, longest gap %.2f ms = %.2f frame\n", gaps.size(), longest,
                longest / FrameMs);
    bridge.shutDown();
    return 0;
}
