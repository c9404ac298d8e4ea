/*
 * Tests one whole scalar by the general category in Qt's character tables, keeping no state.
 */
#include "core/UnicodeText.h"

#include <QChar>

namespace UnicodeText {

bool isLetterMarkOrNumber(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    // Underscore (Punctuation_Connector), unassigned scalars and lone surrogates land here, so
    // UTF-16 pairs must be joined before the call.
    default:
        return false;
    }
}

} // namespace UnicodeText
