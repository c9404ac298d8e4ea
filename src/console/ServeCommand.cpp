/*
 * Turns the words after the command into short Python snippets, runs them through the bridge and
 * makes a card of what they print. The Python side answers with a marked line among its ordinary
 * output, and serverURLFromOutput() picks that line out for all three actions. Starting and
 * stopping also attach an effect to the reply that changes the Preview's address; nothing here
 * touches the Preview directly.
 */
#include "console/ServeCommand.h"

#include "accounts/ServerStore.h"
#include "project/ProjectEnv.h"
#include "project/ProjectRoot.h"
#include "runtime/CardPage.h"
#include "runtime/MarkerLines.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString ServeCommandName = QStringLiteral("serve");

ConsoleReply serveCard(const QString &output)
{
    return ConsoleReply::card(commandCard(ServeCommandName, output));
}

// Empty when no environment is active; the start snippet then sets its variable to an empty
// string.
QString sitePackagesOfActiveEnvironment()
{
    // A copy taken under the root's lock.
    const QUrl root = currentProjectRoot();
    const auto name = ProjectEnv::activeVenvName(root);
    if (!name)
        return {};
    return QDir(root.toLocalFile()).filePath(*name + u'/' + QString::fromLatin1(ProjectEnv::SitePackagesPath));
}

} // namespace

// Any first word other than "stop" and "status" is taken as a script name, so a script with one of
// those two names can't be started by its bare name. Words after the first are ignored.
ConsoleReply ServeCommand::run(PythonBridge &bridge, const QStringList &arguments, const ConsolePathContext &context)
{
    // value(0) gives an empty string for an empty list, which start() then receives as "app.py".
    const QString first = arguments.value(0);
    if (first == u"stop") {
        const QString output = bridge.run(QStringLiteral("import server_ios\nserver_ios.stop()"));
        ConsoleReply reply = serveCard(serverURLFromOutput(output).value_or(QStringLiteral("stopped")));
        // The Preview loses its address whatever the output says, even when no marked line came
        // back.
        reply.effects.append(ConsoleEffects::SetPreviewAddress{std::nullopt, false});
        return reply;
    }
    if (first == u"status") {
        const QString output = bridge.run(QStringLiteral("import server_ios\nserver_ios.status()"));
        return serveCard(serverURLFromOutput(output).value_or(QStringLiteral("not running")));
    }
    return start(bridge, first.isEmpty() ? QStringLiteral("app.py") : first, context);
}

// The script is checked before Python runs, so a wrong name gets a hint and not a Python error.
// After that, a marked web address gives the running card, other marked text is shown as it is,
// and without either the raw output is shown.
ConsoleReply ServeCommand::start(PythonBridge &bridge, const QString &file, const ConsolePathContext &context)
{
    const QString path = resolveProjectPath(file, context);
    if (!QFileInfo(path).isFile())
        return serveCard(
            file
            + QStringLiteral(" not found. Create a Flask app first, e.g.\n  agent build a Flask todo API in app.py"));
    const QString output = bridge.run(startSnippet(path, sitePackagesOfActiveEnvironment()));
    const auto address = serverURLFromOutput(output);
    if (address && address->startsWith(u"http")) {
        // Only an address that parses as a web address reaches the Preview.
        ConsoleReply reply = ConsoleReply::card(cardPage(runningFragment(*address)));
        reply.effects.append(ConsoleEffects::SetPreviewAddress{ServerStore::webURL(*address), true});
        return reply;
    }
    // A marked line with nothing after the marker falls through to the raw output, where an error
    // text may stand.
    if (address && !address->isEmpty())
        return serveCard(*address);
    return serveCard(output.isEmpty() ? QStringLiteral("(no output)") : output);
}

// The first marked line wins. No such line gives nullopt, while a marker with only blanks after it
// gives an empty string, so the value_or() fallbacks in run() don't apply to it.
std::optional<QString> ServeCommand::serverURLFromOutput(const QString &output)
{
    const QString marker = QString::fromLatin1(ServeMarker);
    for (const QString &line : output.split(u'\n')) {
        if (const auto payload = MarkerLines::payload(line, marker))
            return MarkerLines::trimBlanks(*payload);
    }
    return std::nullopt;
}

// The variable is assigned before the start call so that the server code can already read it
// there. It is assigned even when the folder is empty, replacing any value set before. The port is
// passed as a Python string, not a number.
QString ServeCommand::startSnippet(const QString &scriptPath, const QString &sitePackages)
{
    // Paths go through the one escaping helper: a line break in a folder name
    // cannot end the literal.
    return QStringLiteral("import os, server_ios\nos.environ[\"VANTLE_SITE_PACKAGES\"] = ")
           + PythonLiteral::escaped(sitePackages) + QStringLiteral("\nserver_ios.start(")
           + PythonLiteral::escaped(scriptPath) + QStringLiteral(", \"") + QString::fromLatin1(Port)
           + QStringLiteral("\")");
}

// The address comes from printed output, so it is escaped before it goes into the markup.
QString ServeCommand::runningFragment(const QString &address)
{
    return QStringLiteral("<div class='steps'><div class='hd'>🐍 Python server running</div>\n  <p><b>")
           + escapeHTML(address)
           + QStringLiteral("</b></p>\n  <p class='dim'>Open the <b>Preview</b> tab to view it. Stop with "
                            "<code>serve stop</code>.</p>\n</div>");
}
