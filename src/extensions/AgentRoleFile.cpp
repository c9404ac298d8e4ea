#include "extensions/AgentRoleFile.h"

#include "core/TextBlanks.h"
#include "core/TextTrim.h"
#include "extensions/FrontMatterText.h"

namespace {

bool isRoleValueEdge(QChar c)
{
    return c == u' ' || c == u'"' || c == u'\'';
}

bool isRoleHeadingEdge(QChar c)
{
    return c == u' ' || c == u'#';
}

void readRoleFrontMatter(const QString &frontMatter, AgentRoleFile &role)
{
    for (const QString &line : FrontMatterText::nonEmptyLines(frontMatter)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = TextBlanks::trimmed(line.left(colon)).toLower();
        const QString value = TextTrim::trimmed(line.mid(colon + 1), isRoleValueEdge);
        if (value.isEmpty())
            continue;
        if (key == u"name")
            role.name = value;
        else if (key == u"description" || key == u"desc" || key == u"when")
            role.description = value;
    }
}

// A "description:", "desc:" or "when:" line anywhere in the body.
std::optional<QString> roleDescriptionLine(const QString &body)
{
    for (const QString &line : FrontMatterText::nonEmptyLines(body)) {
        const QString trimmed = TextBlanks::trimmed(line);
        const QString lower = trimmed.toLower();
        if (lower.startsWith(u"description:") || lower.startsWith(u"desc:") || lower.startsWith(u"when:")) {
            const QString after = TextBlanks::trimmed(trimmed.mid(trimmed.indexOf(u':') + 1));
            return FrontMatterText::leftCharacters(after, AgentRoleFile::FallbackDescriptionLength);
        }
    }
    return std::nullopt;
}

// The first line of text, a heading without its number signs.
QString roleFirstTextLine(const QString &body)
{
    for (const QString &line : FrontMatterText::nonEmptyLines(body)) {
        const QString trimmed = TextTrim::trimmed(line, isRoleHeadingEdge);
        if (!trimmed.isEmpty() && !trimmed.toLower().startsWith(u"description:"))
            return FrontMatterText::leftCharacters(trimmed, AgentRoleFile::FallbackDescriptionLength);
    }
    return {};
}

} // namespace

AgentRoleFile AgentRoleFile::parse(const QString &text, const QString &fileName)
{
    AgentRoleFile role{fileName, FrontMatterText::baseName(fileName), QString(), text};
    if (const auto split = FrontMatterText::split(text)) {
        role.body = FrontMatterText::withoutLeadingLineFeeds(split->rest);
        readRoleFrontMatter(split->frontMatter, role);
    }
    if (role.description.isEmpty()) {
        if (const auto line = roleDescriptionLine(role.body))
            role.description = *line;
    }
    if (role.description.isEmpty())
        role.description = roleFirstTextLine(role.body);
    return role;
}

QString AgentRoleFile::render() const
{
    return FrontMatterText::render(name, description, body);
}

QString AgentRoleFile::fileNameForName(const QString &name)
{
    return FrontMatterText::fileNameForName(name, QStringLiteral("agent"));
}
