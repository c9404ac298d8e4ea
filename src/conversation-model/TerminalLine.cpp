#include "conversation-model/TerminalLine.h"

TerminalLine TerminalLine::make(const QString &text, Style style, std::optional<QString> html,
                                std::optional<QUrl> imageURL)
{
    return TerminalLine{QUuid::createUuid(), text, style, std::move(html), std::move(imageURL)};
}

QString TerminalLine::styleName(Style style)
{
    switch (style) {
    case Style::plain:
        return QStringLiteral("plain");
    case Style::prompt:
        return QStringLiteral("prompt");
    case Style::info:
        return QStringLiteral("info");
    case Style::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("plain");
}

TerminalLine::Style TerminalLine::styleFromName(const QString &name)
{
    if (name == QLatin1String("prompt"))
        return Style::prompt;
    if (name == QLatin1String("info"))
        return Style::info;
    if (name == QLatin1String("error"))
        return Style::error;
    return Style::plain;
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
