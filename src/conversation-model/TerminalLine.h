#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One entry of the transcript: a text line, a card line (`html` set) or an
// image line (`imageURL` set). Lines have identity, not equality: two lines
// with the same text are two rows.
struct TerminalLine
{
    enum class Style { plain, prompt, info, error };

    QUuid id;
    QString text;
    Style style = Style::plain;
    std::optional<QString> html;
    std::optional<QUrl> imageURL;
    // A card this session made from a runtime reply: only such a card runs
    // its page's scripts, loads remote content and acts on its action links.
    // Never saved, so a card read back from a file is never one.
    bool madeThisSession = false;

    // A line with a fresh id.
    static TerminalLine make(const QString &text, Style style, std::optional<QString> html = std::nullopt,
                             std::optional<QUrl> imageURL = std::nullopt);

    // "plain", "prompt", "info", "error"; any other word reads as plain.
    static QString styleName(Style style);
    static Style styleFromName(const QString &name);

    QJsonObject toJson() const;
};

Q_DECLARE_METATYPE(TerminalLine)
