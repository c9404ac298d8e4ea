#pragma once

#include <QStringView>

#include <optional>

#include <cstdint>

// The colour roles of the source editor, as Scintilla style numbers; text is
// the default style. Capture names of the highlight queries map onto them by
// their longest known prefix.
enum class SourceStyle : std::uint8_t {
    text = 0,
    keyword,
    command,
    type,
    attribute,
    variable,
    value,
    number,
    string,
    character,
    comment,
};

inline constexpr int SourceStyleCount = 11;

// The role of a capture name ("keyword.function" is keyword, "comment" with
// "@spell" stays comment); none for names that colour nothing.
std::optional<SourceStyle> sourceStyleForCapture(QStringView name);
