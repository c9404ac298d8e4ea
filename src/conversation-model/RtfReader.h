#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The plain text of an RTF document: group structure, control words, hex and
// Unicode escapes, paragraph and line breaks; destinations that hold no body
// text (font and colour tables, pictures, "\*" groups, binary data) are
// skipped. None when the bytes are not RTF or the groups do not balance.
class RtfReader
{
public:
    static std::optional<QString> plainText(const QByteArray &rtf);
};
