/*
 * Holds the table of built-in commands and finds those that fit what is typed. matches walks the
 * table from builtIns in order and keeps the names that start with the typed text, so the order of
 * the table is the order of the results. symbolName turns a command's kind into the name of its
 * icon.
 */
#include "conversation-screen/SlashSpec.h"

const QList<SlashSpec> &SlashSpec::builtIns()
{
    using K = Kind;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<SlashSpec> table{
        {QStringLiteral("review"), K::prompt, QStringLiteral("Review the recent changes")},
        {QStringLiteral("explain"), K::prompt, QStringLiteral("Explain code or a file")},
        {QStringLiteral("fix"), K::prompt, QStringLiteral("Find and fix a problem")},
        {QStringLiteral("build"), K::prompt, QStringLiteral("Build the project and fix errors")},
        {QStringLiteral("test"), K::prompt, QStringLiteral("Run the tests and fix failures")},
        {QStringLiteral("deploy"), K::prompt, QStringLiteral("Prepare and run a deployment")},
        {QStringLiteral("pipeline"), K::prompt, QStringLiteral("Plan, build, test and review in one go")},
        {QStringLiteral("project_usage_report"), K::localHTML, QStringLiteral("Token and cost report of this project")},
        {QStringLiteral("version"), K::local, QStringLiteral("Show the app and runtime versions")},
        {QStringLiteral("clear"), K::local, QStringLiteral("Save and start a new conversation")},
        {QStringLiteral("commit"), K::prompt, QStringLiteral("Commit the changes with a good message")},
        {QStringLiteral("git-create-pr"), K::prompt, QStringLiteral("Open a pull request for this branch")},
        {QStringLiteral("help"), K::localHTML, QStringLiteral("Commands and capabilities")},
        {QStringLiteral("cost"), K::localHTML, QStringLiteral("Tokens and cost of this session")},
        {QStringLiteral("crash"), K::prompt, QStringLiteral("Diagnose the last crash")},
        {QStringLiteral("doctor"), K::localHTML, QStringLiteral("Check the setup")},
        {QStringLiteral("mcp"), K::localHTML, QStringLiteral("MCP servers")},
        {QStringLiteral("skills"), K::localHTML, QStringLiteral("Skills of this project")},
        {QStringLiteral("plugins"), K::localHTML, QStringLiteral("Installed plugins")},
        {QStringLiteral("plugin"), K::local, QStringLiteral("Install a plugin from GitHub")},
    };
    return table;
}

QList<SlashSpec> SlashSpec::matches(const QString &inputText)
{
    // Only a command still being typed has matches: text without a leading slash gives none, and
    // neither does "/fix login", where a space has ended the name.
    if (!inputText.startsWith(u'/') || inputText.contains(u' '))
        return {};
    // Both sides are compared in lower case, so "/RE" finds review. A lone "/" leaves an empty
    // query, which every name starts with, so the whole table is returned.
    const QString query = inputText.mid(1).toLower();
    QList<SlashSpec> found;
    for (const SlashSpec &spec : builtIns()) {
        // Only the start of a name counts: "/pl" finds plugins and then plugin, but not deploy,
        // which has those letters further in.
        if (spec.name.toLower().startsWith(query))
            found.append(spec);
    }
    return found;
}

QString SlashSpec::symbolName(Kind kind)
{
    switch (kind) {
    case Kind::prompt:
        return QStringLiteral("sparkles");
    case Kind::local:
        return QStringLiteral("terminal");
    case Kind::localHTML:
        return QStringLiteral("rectangle.on.rectangle");
    }
    // Reached only by a value outside the enumeration; it gets the same symbol as a prompt.
    return QStringLiteral("sparkles");
}
