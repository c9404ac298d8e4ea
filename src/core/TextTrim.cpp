/*
 * Turns a set of characters into the drop rule for trimmed().
 */
#include "core/TextTrim.h"

namespace TextTrim {

QString trimmedOf(const QString &text, QStringView characters)
{
    return trimmed(text, [characters](QChar c) { return characters.contains(c); });
}

} // namespace TextTrim
