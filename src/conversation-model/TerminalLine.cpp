#include "conversation-model/TerminalLine.h"

#include "core/RawValueTable.h"

namespace {

const RawValueRow<TerminalLine::Style> StyleRows[]{
    {TerminalLine::Style::plain, "plain"},
    {TerminalLine::Style::prompt, "prompt"},
    {TerminalLine::Style::info, "info"},
    {TerminalLine::Style::error, "error"},
};

} // namespace

TerminalLine TerminalLine::make(const QString &text, Style style, std::optional<QString> html,
                                std::optional<QUrl> imageURL)
{
    return TerminalLine{QUuid::createUuid(), text, style, std::move(html), std::move(imageURL)};
}

QString TerminalLine::styleName(Style style)
{
    return rawValueIn(StyleRows, style);
}

TerminalLine::Style TerminalLine::styleFromName(const QString &name)
{
    return valueForRaw(StyleRows, name).value_or(Style::plain);
}

QJsonObject TerminalLine::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("style"), styleName(style)}};
    if (html)
        object.insert(QStringLiteral("html"), *html);
    if (imageURL)
        object.insert(QStringLiteral("imageURL"), imageURL->toString());
    return object;
}
