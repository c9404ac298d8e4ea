#pragma once

#include <QColor>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

class SpecNode;
class SpecState;

enum class SpecHorizontalAlignment { leading, center, trailing };
enum class SpecVerticalAlignment { top, center, bottom };
enum class SpecTextStyle {
    largeTitle, title, title2, title3, headline, subheadline, body, callout, caption, caption2, footnote
};
enum class SpecFontWeight { regular, bold, semibold, medium, light, heavy };

// A JSON number (true and false as 1 and 0) or text that is wholly one
// C-locale number ("0x10", "1e2"); none otherwise. Infinity and NaN pass.
std::optional<double> specNumber(const QJsonValue &value);
// The JSON numbers of an array, in order; every other entry skipped.
QList<double> specNumberList(const QJsonValue &value);
// Hex colours of an array of texts; none unless all entries are texts and
// there is at least one.
std::optional<QList<QColor>> specColorList(const QJsonValue &value);
// A colour word (any case) or "#"-led hex text; none otherwise.
std::optional<QColor> specColor(const QJsonValue &value);

// Lenient readers of UI-spec attributes: any value becomes a number, list,
// colour, alignment, style, weight or flag, with a fixed default for what
// they don't accept. Pure functions.
class SpecAttributes
{
public:
    // A number for a size, spacing, padding or count: finite and not negative.
    static std::optional<double> length(const QJsonValue &value);
    // Text of the value, when it is text.
    static std::optional<QString> text(const QJsonValue &value);

    static SpecHorizontalAlignment horizontalAlignmentFor(const QJsonValue &value);
    static SpecVerticalAlignment verticalAlignmentFor(const QJsonValue &value);
    static SpecHorizontalAlignment textAlignmentFor(const QJsonValue &value);
    static SpecTextStyle fontFor(const QJsonValue &value);
    static SpecFontWeight weightFor(const QJsonValue &value);

    // "enabledWhen": the toggle under the key is on; "!" in front negates.
    // Absent, non-text or empty: enabled.
    static bool isEnabled(const SpecNode &node, const SpecState &state);
};
