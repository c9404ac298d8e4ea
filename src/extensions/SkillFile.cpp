#include "extensions/SkillFile.h"

#include "core/TextTrim.h"
#include "extensions/FrontMatterText.h"

namespace {

bool isSkillBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isSkillValueEdge(QChar c)
{
    return c == u' ' || c == u'"' || c == u'\'';
}

bool isSkillHeadingEdge(QChar c)
{
    return isSkillBlank(c) || c == u'#';
}

void readSkillFrontMatter(const QString &frontMatter, SkillFile &skill)
{
    for (QString line : FrontMatterText::nonEmptyLines(frontMatter)) {
        // Files saved with Windows line endings keep no carriage return in a value.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = TextTrim::trimmed(line.left(colon), isSkillBlank).toLower();
        const QString value = TextTrim::trimmed(line.mid(colon + 1), isSkillValueEdge);
        if (value.isEmpty())
            continue;
        if (key == u"name")
            skill.name = value;
        else if (key == u"description" || key == u"desc" || key == u"when")
            skill.description = value;
    }
}

std::optional<QString> skillDescriptionLine(const QString &body)
{
    for (const QString &line : FrontMatterText::nonEmptyLines(body)) {
        const QString trimmed = TextTrim::trimmed(line, isSkillBlank);
        const QString lower = trimmed.toLower();
        if (lower.startsWith(u"description:") || lower.startsWith(u"desc:") || lower.startsWith(u"when:")) {
            const QString after = TextTrim::trimmed(trimmed.mid(trimmed.indexOf(u':') + 1), isSkillBlank);
            return FrontMatterText::leftCharacters(after, SkillFile::FallbackDescriptionLength);
        }
    }
    return std::nullopt;
}

QString skillFirstTextLine(const QString &body)
{
    for (const QString &line : body.split(u'\n')) {
        const QString trimmed = TextTrim::trimmed(line, isSkillHeadingEdge);
        if (!trimmed.isEmpty() && !trimmed.toLower().startsWith(u"description:"))
            return FrontMatterText::leftCharacters(trimmed, SkillFile::FallbackDescriptionLength);
    }
    return {};
}

} // namespace

SkillFile SkillFile::parse(const QString &text, const QString &fileName)
{
    SkillFile skill{fileName, FrontMatterText::baseName(fileName), QString(), text};
    if (const auto split = FrontMatterText::split(text)) {
        skill.body = FrontMatterText::withoutLeadingLineFeeds(split->rest);
        readSkillFrontMatter(split->frontMatter, skill);
    }
    if (skill.description.isEmpty()) {
        if (const auto line = skillDescriptionLine(skill.body))
            skill.description = *line;
    }
    if (skill.description.isEmpty())
        skill.description = skillFirstTextLine(skill.body);
    return skill;
}

QString SkillFile::serialized() const
{
    return FrontMatterText::render(name, description, body);
}

QString SkillFile::fileNameForName(const QString &name)
{
    return FrontMatterText::fileNameForName(name, QStringLiteral("skill"));
}
