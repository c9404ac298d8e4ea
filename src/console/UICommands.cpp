#include "console/UICommands.h"

#include "console/DesignFileLookups.h"
#include "console/ScreenSpecListing.h"
#include "console/ConsoleWindowState.h"
#include "console/UIGenerationCommands.h"
#include "project/ProjectRoot.h"
#include "core/TextBlanks.h"
#include "design/UISpecFiles.h"
#include "design/UISpecStore.h"
#include "runtime/AgentRunHandler.h"
#include "runtime/CardPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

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

// A card with the effect that goes with it.
ConsoleReply withEffect(ConsoleReply reply, ConsoleEffect effect)
{
    reply.effects.append(std::move(effect));
    return reply;
}

// Newer than what the Design tab read last (or it read nothing yet).
bool newerThanShown(const QUrl &file, const ConsoleWindowState &window)
{
    const QDateTime date = QFileInfo(file.toLocalFile()).lastModified();
    return !window.designModified || !date.isValid() || date > *window.designModified;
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

UICommands::UICommands(ConsolePathContext context, AgentRun runAgent, std::shared_ptr<EdgeServer> edgeServer,
                       const ConsoleWindowState &window)
    : m_context(std::move(context))
    , m_runAgent(std::move(runAgent))
    , m_edgeServer(std::move(edgeServer))
    , m_window(window)
{
}

ConsoleEffect UICommands::showSpec(const QUrl &file, const UISpecFormat::Document &document,
                                   const QString &projectRoot)
{
    // The walk reads every JSON file of the project: here, not on the window's thread.
    return ConsoleEffects::ShowDesign{file, false, document.title, document.tree,
                                      UISpecFiles::availableSpecs(projectRoot)};
}

ConsoleReply UICommands::run(const QStringList &words)
{
    const QString sub = words.value(0);
    const QStringList rest = words.mid(1);
    if (sub == u"list")
        return UICommands::card(u"ui list"_qs, ScreenSpecListing::listScreenSpecs(m_context.projectRoot));
    if (sub == u"clear")
        return withEffect(UICommands::card(u"ui"_qs, u"Cleared the Design tab."_qs), ConsoleEffects::ClearDesign{});
    if (sub == u"new")
        return newScreen(rest);
    if (sub == u"rename")
        return rename(rest);
    UIGenerationCommands generation(m_context, m_runAgent, m_edgeServer, m_window.uiWebOnDevice);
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
    if (!read.document)
        return UICommands::card(u"ui"_qs, u"Could not load spec: "_qs + read.error);
    return withEffect(UICommands::card(u"ui"_qs, u"Loaded "_qs + file + u" — opening the Design tab."_qs),
                      showSpec(target, *read.document, root));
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

ConsoleReply UICommands::newScreen(const QStringList &words)
{
    const QString header = u"ui new"_qs;
    const QString name = TextBlanks::trimmedSpacesAndTabs(words.join(u' '));
    if (name.isEmpty())
        return card(header, newUsage());
    ConsoleReply reply = card(header, u"Created a blank screen “"_qs + name
                                          + u"”. Opening the Design tab — add elements, then Save to write design/"_qs
                                          + name + u".json."_qs);
    reply.effects.append(ConsoleEffects::NewDesignScreen{name});
    reply.effects.append(ConsoleEffects::ShowTab{ConsoleEffects::ShowTab::Tab::design});
    return reply;
}

ConsoleReply UICommands::rename(const QStringList &words)
{
    const QString header = u"ui rename"_qs;
    const auto answer = [&](const QString &text) { return card(header, text); };
    if (words.size() < 2)
        return answer(renameUsage());
    const QString oldName = renameFileName(words.at(0));
    const QString newName = renameFileName(words.at(1));
    const QDir project(m_context.projectRoot);
    const QString design = QString::fromLatin1(UISpecFiles::DesignFolder);
    QString source = project.filePath(design + u'/' + oldName);
    if (!QFileInfo::exists(source))
        source = project.filePath(oldName);
    if (!QFileInfo::exists(source))
        return answer(u"No screen named "_qs + oldName + u". Run `ui list` to see screens."_qs);
    UISpecFiles::ensureDesignFolder(m_context.projectRoot);
    const QString target = project.filePath(design + u'/' + newName);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return answer(newName + u" already exists — choose another name."_qs);
    const QString formerPath = UISpecFiles::specRelativePath(QUrl::fromLocalFile(source), m_context.projectRoot);
    QFile moving(source);
    if (!moving.rename(target))
        return answer(u"Rename failed: "_qs + moving.errorString());
    return withEffect(answer(u"Renamed "_qs + oldName + u" → "_qs + newName + u" in design/."_qs),
                      ConsoleEffects::RenamedDesignFile{m_context.projectRoot, formerPath, design + u'/' + newName});
}

ConsoleReply UICommands::afterRunCard(const AgentRunContext &context, const QDateTime &since)
{
    const ConsoleWindowState &window = ConsoleWindowState::of(context.snapshot.window);
    ConsoleReply diagram = showDiagram(window, since);
    return diagram.isEmpty() ? openNativeUI(window, since) : diagram;
}

ConsoleReply UICommands::openNativeUI(const ConsoleWindowState &window, const QDateTime &since)
{
    const QString root = currentProjectRootPath();
    const QList<QUrl> fresh = writtenSince(UISpecFiles::findUISpecFiles(root), since);
    if (fresh.isEmpty() || !newerThanShown(fresh.first(), window))
        return {};
    const UISpecFormat::ShowableDocument read = UISpecStore::readShowable(fresh.first());
    if (!read.document)
        return {};
    const ConsoleEffect shown = showSpec(fresh.first(), *read.document, root);
    if (fresh.size() == 1)
        return withEffect(ConsoleReply::card(cardPage(
                              u"<p class=\"ok\">🎨 Native UI ready</p><p>Rendered "_qs + codeName(fresh.first())
                              + u" as real Qt Widgets — open the <b>Design</b> tab to view it.</p>"_qs)),
                          shown);
    QStringList others;
    for (const QUrl &file : fresh.mid(1))
        others.append(codeName(file));
    return withEffect(
        ConsoleReply::card(cardPage(
            u"<p class=\"ok\">🎨 "_qs + QString::number(fresh.size()) + u" native UI screens ready</p><p>Opened "_qs
            + codeName(fresh.first()) + u" in the <b>Design</b> tab. "_qs + QString::number(fresh.size() - 1)
            + u" more screen(s) were also created: "_qs + others.join(u", "_qs)
            + u" — switch to one with <code>ui &lt;name&gt;</code>, or <code>ui list</code> to see all "
              u"screens.</p>"_qs)),
        shown);
}

ConsoleReply UICommands::showDiagram(const ConsoleWindowState &window, const QDateTime &since)
{
    const QString root = currentProjectRootPath();
    QList<QUrl> diagrams = UISpecFiles::findMermaidFiles(root);
    DesignFileLookups::sortByModificationDate(diagrams);
    if (diagrams.isEmpty() || !DesignFileLookups::modifiedSince(diagrams.first(), since))
        return {};
    const QUrl newest = diagrams.first();
    const bool shownNow = window.designFile == UISpecFiles::specRelativePath(newest, root);
    if ((shownNow && !newerThanShown(newest, window)) || !QFileInfo(newest.toLocalFile()).isReadable())
        return {};
    return withEffect(ConsoleReply::card(cardPage(u"<p class=\"ok\">📐 Diagram ready</p><p>Rendered "_qs
                                                  + codeName(newest) + u" in the <b>Design</b> tab.</p>"_qs)),
                      ConsoleEffects::ShowDesign{newest, true, {}, {}, UISpecFiles::availableSpecs(root)});
}
