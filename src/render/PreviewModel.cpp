/*
 * Decides which page the preview shows and keeps the project's list of HTML files. refreshFiles()
 * walks the project on a pool thread; back on the main thread applyScan() replaces the list and
 * settles the choice, and loadSelection() turns the served address, the chosen file or neither
 * into one load. Two generation counters tell the current scan from an outdated one. appear() has
 * to come first, since loadSelection() returns at once until then.
 */
#include "render/PreviewModel.h"

#include "accounts/ServerStore.h"
#include "core/AssignIfChanged.h"
#include "project/ProjectListing.h"
#include "project/ProjectRoot.h"
#include "render/WebViewController.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

PreviewModel::PreviewModel(WebViewController &web, ServerStore &server, QObject *parent)
    : QObject(parent)
    , m_web(web)
    , m_server(server)
{
    // A served address that comes or goes changes which page wins, so the page is picked anew.
    connect(&m_server, &ServerStore::urlChanged, this, &PreviewModel::loadSelection);
    connect(&m_server, &ServerStore::reloadTokenChanged, &m_web, &WebViewController::reload);
}

QString PreviewModel::menuLabel() const
{
    if (!m_selected)
        return QString::fromLatin1(NoSelectionLabel);
    // indexOf() gives -1 for a file the last scan did not list; its label is then worked out from
    // its path.
    const qsizetype index = m_htmlFiles.indexOf(*m_selected);
    return index >= 0 ? m_htmlFileLabels.value(index) : projectRelativePath(*m_selected);
}

void PreviewModel::appear()
{
    m_appeared = true;
    QPointer<PreviewModel> self(this);
    refreshFiles([self] {
        if (self)
            self->loadSelection();
    });
}

void PreviewModel::refreshFiles(std::function<void()> then)
{
    // Two calls in a row take 1 and 2: when scan 1 ends, 1 != 2, so its result is dropped along
    // with its `then`.
    const int generation = ++m_scanGeneration;
    // A large project takes a while to walk: the window's thread does not wait for it.
    auto *watcher = new QFutureWatcher<Scan>(this);
    connect(watcher, &QFutureWatcher<Scan>::finished, this, [this, watcher, generation, then] {
        watcher->deleteLater();
        if (generation != m_scanGeneration)
            return; // a newer scan is on its way
        m_appliedGeneration = generation;
        applyScan(watcher->result());
        if (then)
            then();
    });
    watcher->setFuture(QtConcurrent::run(&PreviewModel::scanProject));
}

PreviewModel::Scan PreviewModel::scanProject()
{
    // Static and free of members, so the worker shares no state with the main thread.
    Scan scan;
    scan.files = listCurrentProjectHTMLFiles();
    for (const QUrl &file : scan.files)
        scan.labels.append(projectRelativePath(file));
    return scan;
}

void PreviewModel::applyScan(const Scan &scan)
{
    if (scan.files != m_htmlFiles || scan.labels != m_htmlFileLabels) {
        m_htmlFiles = scan.files;
        m_htmlFileLabels = scan.labels;
        emit filesChanged();
    }
    setSelected(chooseSelection(m_htmlFiles, m_selected));
}

std::optional<QUrl> PreviewModel::chooseSelection(const QList<QUrl> &files, const std::optional<QUrl> &selected)
{
    if (selected && files.contains(*selected))
        return selected;
    for (const QUrl &file : files) {
        if (QFileInfo(file.path()).fileName().toLower() == u"index.html")
            return file;
    }
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

void PreviewModel::setSelected(const std::optional<QUrl> &file)
{
    if (assignIfChanged(m_selected, file))
        emit selectedChanged();
}

void PreviewModel::loadSelection()
{
    // Nothing is loaded, and no web engine started, before the preview is first shown.
    if (!m_appeared)
        return;
    if (const auto served = m_server.url())
        m_web.loadRequest(*served);
    else if (!m_selected)
        m_web.loadPlaceholder();
    else
        m_web.loadFile(*m_selected, currentProjectRoot());
}

void PreviewModel::select(const QUrl &file)
{
    setSelected(file);
    loadSelection();
}

void PreviewModel::reloadPage()
{
    // No `then` is passed: the reload below does not wait for the scan.
    refreshFiles();
    // The constructor ties the token's change to the web view's reload, so this branch does not
    // call reload() itself.
    if (m_server.url())
        m_server.bumpReloadToken();
    else
        m_web.reload();
}

void PreviewModel::goBackFromBlock()
{
    m_web.clearBlock();
    m_web.back();
}
