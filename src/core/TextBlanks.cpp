#include "core/TextBlanks.h"

#include "core/TextTrim.h"

namespace TextBlanks {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString &text)
{
    return TextTrim::trimmed(text, isBlank);
}

QString trimmedSpacesAndTabs(const QString &text)
{
    return TextTrim::trimmedOf(text, u" \t");
}

} // namespace TextBlanks
