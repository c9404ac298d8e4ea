#include "source-editor/SourceStyle.h"

#include <QHash>
#include <QString>

std::optional<SourceStyle> sourceStyleForCapture(QStringView name)
{
    static const QHash<QString, SourceStyle> prefixes = {
        {QStringLiteral("keyword"), SourceStyle::keyword},
        {QStringLiteral("conditional"), SourceStyle::keyword},
        {QStringLiteral("repeat"), SourceStyle::keyword},
        {QStringLiteral("include"), SourceStyle::keyword},
        {QStringLiteral("exception"), SourceStyle::keyword},
        {QStringLiteral("storageclass"), SourceStyle::keyword},
        {QStringLiteral("text.title"), SourceStyle::keyword},
        {QStringLiteral("markup.heading"), SourceStyle::keyword},
        {QStringLiteral("function"), SourceStyle::command},
        {QStringLiteral("method"), SourceStyle::command},
        {QStringLiteral("function.macro"), SourceStyle::attribute},
        {QStringLiteral("type"), SourceStyle::type},
        {QStringLiteral("constructor"), SourceStyle::type},
        {QStringLiteral("module"), SourceStyle::type},
        {QStringLiteral("namespace"), SourceStyle::type},
        {QStringLiteral("attribute"), SourceStyle::attribute},
        {QStringLiteral("tag"), SourceStyle::attribute},
        {QStringLiteral("label"), SourceStyle::attribute},
        {QStringLiteral("decorator"), SourceStyle::attribute},
        {QStringLiteral("preproc"), SourceStyle::attribute},
        {QStringLiteral("text.reference"), SourceStyle::attribute},
        {QStringLiteral("markup.link"), SourceStyle::attribute},
        {QStringLiteral("variable"), SourceStyle::variable},
        {QStringLiteral("property"), SourceStyle::variable},
        {QStringLiteral("field"), SourceStyle::variable},
        {QStringLiteral("parameter"), SourceStyle::variable},
        {QStringLiteral("constant"), SourceStyle::value},
        {QStringLiteral("boolean"), SourceStyle::value},
        {QStringLiteral("text.uri"), SourceStyle::value},
        {QStringLiteral("number"), SourceStyle::number},
        {QStringLiteral("float"), SourceStyle::number},
        {QStringLiteral("string"), SourceStyle::string},
        {QStringLiteral("text.literal"), SourceStyle::string},
        {QStringLiteral("markup.raw"), SourceStyle::string},
        {QStringLiteral("embedded"), SourceStyle::text},
        {QStringLiteral("string.escape"), SourceStyle::character},
        {QStringLiteral("escape"), SourceStyle::character},
        {QStringLiteral("character"), SourceStyle::character},
        {QStringLiteral("comment"), SourceStyle::comment},
    };
    // Longest prefix first: cut the last dotted part until a name is known.
    QStringView rest = name;
    while (!rest.isEmpty()) {
        const auto found = prefixes.constFind(rest.toString());
        if (found != prefixes.constEnd())
            return *found;
        const qsizetype dot = rest.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            break;
        rest = rest.left(dot);
    }
    return std::nullopt;
}
