#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The one helper for values placed into a snippet for the agent runtime.
// Every result is a complete Python string literal, double quotes included,
// that reads back as exactly the given value and cannot end the literal
// early, whatever the value holds.
class PythonLiteral
{
public:
    // Any text: the standard base64 of its UTF-8 bytes, in double quotes.
    static QString base64(const QString &text);
    static QString base64(const QByteArray &bytes);

    // A path (or any short text the runtime reads as it stands), escaped:
    // backslash, double quote, line feed, carriage return, tab and every other
    // control character.
    static QString escaped(const QString &text);

    // A fixed word (provider, mode, permission word…) in double quotes, only
    // when it is one of `allowed`; nothing otherwise.
    static std::optional<QString> word(const QString &word, const QStringList &allowed);

    // An identifier the runtime receives in plain (a model id): only letters,
    // digits and . _ - : / @ + are accepted, at most 200 of them.
    static std::optional<QString> token(const QString &text);

    // True when `payload` is non-empty and uses only the standard base64
    // alphabet with at most two "=" at its end.
    static bool isBase64Payload(const QString &payload);
};
