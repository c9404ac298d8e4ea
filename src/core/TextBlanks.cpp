/*
 * Decides which characters are blank by two rules, a wide one and one of just space and tab, and
 * applies each to trimming and to whole-text tests.
 */
#include "core/TextBlanks.h"

#include "core/TextTrim.h"

#include <algorithm>

namespace TextBlanks {

bool isBlank(QChar c)
{
    // A tab is a control character by category, so it needs its own test.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString &text)
{
    return TextTrim::trimmed(text, isBlank);
}

bool isAllBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), isBlank);
}

QString trimmedSpacesAndTabs(const QString &text)
{
    return TextTrim::trimmedOf(text, u" \t");
}

bool isAllSpacesAndTabs(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace TextBlanks
