#pragma once

#include <QString>

// One agent role: a sub-agent persona kept as a markdown file in the
// project's ".vantle/agents/" folder, its name and description in a front
// matter and its system prompt as the body.
struct AgentRoleFile
{
    // The file's name in the roles folder ("code-reviewer.md"); empty until saved.
    QString fileName;
    QString name;
    QString description;
    QString body;

    friend bool operator==(const AgentRoleFile &, const AgentRoleFile &) = default;

    // Reads any text: without a front matter the name comes from the file
    // name and the description from the body.
    static AgentRoleFile parse(const QString &text, const QString &fileName);
    // The file text; reads only name, description and body.
    QString render() const;
    // "Code Reviewer" gives "code-reviewer.md"; nothing usable gives "agent.md".
    static QString fileNameForName(const QString &name);

    // Fallback descriptions are cut to this many characters.
    static constexpr qsizetype FallbackDescriptionLength = 200;
};
