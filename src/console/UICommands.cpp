#include "console/UICommands.h"

#include "console/DesignFileLookups.h"
#include "console/ScreenSpecListing.h"
#include "console/UIGenerationCommands.h"
#include "core/AppRouter.h"
#include "core/ProjectRoot.h"
#include "core/TextBlanks.h"
#include "core/ThreadHop.h"
#include "design/SpecNode.h"
#include "design/UISpecFiles.h"
#include "design/UISpecStore.h"
#include "runtime/CardPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

template<typename Work>
auto onWindowThread(Work work)
{
    return onThreadOf(QCoreApplication::instance(), std::move(work));
}

// A rename word as a file name of design/: trimmed, "/" made "-", ".json".
QString renameFileName(const QString &word)
{
    QString name = TextBlanks::trimmedSpacesAndTabs(word).replace(u'/', u'-');
    const QString suffix = QString::fromLatin1(UISpecFiles::JsonSuffix);
    return name.endsWith(suffix) ? name : name + suffix;
}

QString codeName(const QUrl &file)
{
    return u"<code>"_qs + escapeHTML(file.fileName()) + u"</code>"_qs;
}

// One hop: `open` reads into the store; when it did, the project's specs
// are listed again and the Design tab shows.
bool openInDesignTab(const QString &root, const std::function<bool(UISpecStore &)> &open)
{
    // The walk reads every JSON file of the project: here, not on the window's thread.
    const QStringList specs = UISpecFiles::availableSpecs(root);
    return onWindowThread([&] {
        UISpecStore &store = UISpecStore::shared();
        if (!open(store))
            return false;
        store.setAvailableSpecs(specs);
        AppRouter::shared().setTab(AppRouter::DesignTab);
        return true;
    });
}

// The files written after `since`, newest first.
QList<QUrl> writtenSince(QList<QUrl> files, const QDateTime &since)
{
    DesignFileLookups::sortByModificationDate(files);
    QList<QUrl> fresh;
    for (const QUrl &file : files) {
        if (DesignFileLookups::modifiedSince(file, since))
            fresh.append(file);
    }
    return fresh;
}

} // namespace

UICommands::UICommands(ConsolePathContext context, AgentRun runAgent, std::shared_ptr<EdgeServer> edgeServer)
    : m_context(std::move(context))
    , m_runAgent(std::move(runAgent))
    , m_edgeServer(std::move(edgeServer))
{
}

ConsoleReply UICommands::run(const QStringList &words)
{
    const QString sub = words.value(0);
    const QStringList rest = words.mid(1);
    if (sub == u"list")
        return UICommands::card(u"ui list"_qs, ScreenSpecListing::listScreenSpecs(m_context.projectRoot));
    if (sub == u"clear") {
        onWindowThread([] { UISpecStore::shared().clear(); });
        return UICommands::card(u"ui"_qs, u"Cleared the Design tab."_qs);
    }
    if (sub == u"new")
        return UICommands::card(u"ui new"_qs, newScreen(rest));
    if (sub == u"rename")
        return UICommands::card(u"ui rename"_qs, rename(rest));
    UIGenerationCommands generation(m_context, m_runAgent, m_edgeServer);
    if (sub == u"design" || sub == u"import")
        return generation.design(rest);
    if (sub == u"web")
        return generation.web(rest);
    if (sub == u"both")
        return generation.both(rest);
    return openScreen(words);
}

QUrl UICommands::specFileURL(const QString &name, const ConsolePathContext &context)
{
    if (name.contains(u'/') || name.startsWith(u'~') || name.startsWith(u".."))
        return QUrl::fromLocalFile(resolveProjectPath(name, context));
    return UISpecFiles::specURL(name, context.projectRoot);
}

QUrl UICommands::newestSpecOrDefault(const QString &projectRoot)
{
    QList<QUrl> specs = UISpecFiles::findUISpecFiles(projectRoot);
    if (specs.isEmpty())
        return QUrl::fromLocalFile(QDir(projectRoot).filePath(QString::fromLatin1(UISpecFiles::DefaultFile)));
    DesignFileLookups::sortByModificationDate(specs);
    return specs.first();
}

ConsoleReply UICommands::openScreen(const QStringList &words)
{
    const QString root = m_context.projectRoot;
    const QUrl target = words.isEmpty() ? newestSpecOrDefault(root) : specFileURL(words.first(), m_context);
    const QString file = target.fileName();
    if (!QFileInfo::exists(target.toLocalFile()))
        return UICommands::card(u"ui"_qs, u"No spec found at "_qs + file
                                    + u". Ask the agent to design a screen first, or run `ui list`."_qs);
    // A file the user names is loaded wherever it lies; it is read and
    // checked here, and only the document goes to the window's thread.
    const UISpecFormat::ShowableDocument read = UISpecStore::readShowable(target);
    std::optional<QString> failure = read.document ? std::nullopt : std::optional<QString>(read.error);
    const bool loaded = !failure && openInDesignTab(root, [&](UISpecStore &store) {
        if (store.showRead(target, read))
            return true;
        failure = store.error();
        return false;
    });
    if (!loaded)
        return UICommands::card(u"ui"_qs, u"Could not load spec: "_qs + failure.value_or(u"parse error"_qs));
    return UICommands::card(u"ui"_qs, u"Loaded "_qs + file + u" — opening the Design tab."_qs);
}

ConsoleReply UICommands::card(const QString &header, const QString &body)
{
    return ConsoleReply::card(commandCard(header, body));
}

QString UICommands::newUsage()
{
    return u"Usage: ui new <screen name>   (e.g. ui new login)"_qs;
}

QString UICommands::renameUsage()
{
    return u"Usage: ui rename <old> <new>   (e.g. ui rename ui home)"_qs;
}

QString UICommands::newScreen(const QStringList &words)
{
    const QString name = TextBlanks::trimmedSpacesAndTabs(words.join(u' '));
    if (name.isEmpty())
        return newUsage();
    onWindowThread([&] {
        auto *blank = new SpecNode(u"vstack"_qs, QJsonObject{{u"spacing"_qs, 12}});
        UISpecStore::shared().newScreen(blank, name, u"Untitled"_qs);
        AppRouter::shared().setTab(AppRouter::DesignTab);
    });
    return u"Created a blank screen “"_qs + name
           + u"”. Opening the Design tab — add elements, then Save to write design/"_qs + name + u".json."_qs;
}

QString UICommands::rename(const QStringList &words)
{
    if (words.size() < 2)
        return renameUsage();
    const QString oldName = renameFileName(words.at(0));
    const QString newName = renameFileName(words.at(1));
    const QDir project(m_context.projectRoot);
    const QString design = QString::fromLatin1(UISpecFiles::DesignFolder);
    QString source = project.filePath(design + u'/' + oldName);
    if (!QFileInfo::exists(source))
        source = project.filePath(oldName);
    if (!QFileInfo::exists(source))
        return u"No screen named "_qs + oldName + u". Run `ui list` to see screens."_qs;
    UISpecFiles::ensureDesignFolder(m_context.projectRoot);
    const QString target = project.filePath(design + u'/' + newName);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return newName + u" already exists — choose another name."_qs;
    const QString formerPath = UISpecFiles::specRelativePath(QUrl::fromLocalFile(source), m_context.projectRoot);
    QFile moving(source);
    if (!moving.rename(target))
        return u"Rename failed: "_qs + moving.errorString();
    const QString root = m_context.projectRoot;
    onWindowThread([&] {
        UISpecStore &store = UISpecStore::shared();
        store.refreshAvailableSpecs(root);
        if (store.currentFile() == formerPath)
            store.openSpec(design + u'/' + newName);
    });
    return u"Renamed "_qs + oldName + u" → "_qs + newName + u" in design/."_qs;
}

std::optional<QString> UICommands::afterRunCard(const QDateTime &since)
{
    if (auto diagram = showDiagram(since))
        return diagram;
    return openNativeUI(since);
}

std::optional<QString> UICommands::openNativeUI(const QDateTime &since)
{
    const QString root = currentProjectRootPath();
    const QList<QUrl> fresh = writtenSince(UISpecFiles::findUISpecFiles(root), since);
    if (fresh.isEmpty())
        return std::nullopt;
    if (!openInDesignTab(root, [&](UISpecStore &store) { return store.reloadIfChanged(fresh.first()); }))
        return std::nullopt;
    if (fresh.size() == 1)
        return cardPage(u"<p class=\"ok\">🎨 Native UI ready</p><p>Rendered "_qs + codeName(fresh.first())
                        + u" as real Qt Widgets — open the <b>Design</b> tab to view it.</p>"_qs);
    QStringList others;
    for (const QUrl &file : fresh.mid(1))
        others.append(codeName(file));
    return cardPage(u"<p class=\"ok\">🎨 "_qs + QString::number(fresh.size())
                    + u" native UI screens ready</p><p>Opened "_qs + codeName(fresh.first())
                    + u" in the <b>Design</b> tab. "_qs + QString::number(fresh.size() - 1)
                    + u" more screen(s) were also created: "_qs + others.join(u", "_qs)
                    + u" — switch to one with <code>ui &lt;name&gt;</code>, or <code>ui list</code> to see all "
                      u"screens.</p>"_qs);
}

std::optional<QString> UICommands::showDiagram(const QDateTime &since)
{
    const QString root = currentProjectRootPath();
    QList<QUrl> diagrams = UISpecFiles::findMermaidFiles(root);
    DesignFileLookups::sortByModificationDate(diagrams);
    if (diagrams.isEmpty() || !DesignFileLookups::modifiedSince(diagrams.first(), since))
        return std::nullopt;
    const QUrl newest = diagrams.first();
    if (!openInDesignTab(root, [&](UISpecStore &store) { return store.reloadDiagramIfChanged(newest); }))
        return std::nullopt;
    return cardPage(u"<p class=\"ok\">📐 Diagram ready</p><p>Rendered "_qs + codeName(newest)
                    + u" in the <b>Design</b> tab.</p>"_qs);
}
