/*
 * Reduces free text to its letters, marks and digits, either dropping the other characters or
 * turning them into single dashes. Both functions walk UTF-32 scalars, so a character stored as a
 * surrogate pair is judged whole.
 */
#include "projects/ProjectNaming.h"

#include "core/UnicodeText.h"

#include <QStringList>

namespace ProjectNaming {

bool isAlphanumeric(char32_t scalar)
{
    return UnicodeText::isLetterMarkOrNumber(scalar);
}

QString alphanumericOnly(const QString &text)
{
    QString kept;
    for (const char32_t scalar : text.toUcs4()) {
        if (isAlphanumeric(scalar))
            kept.append(QString::fromUcs4(&scalar, 1));
    }
    return kept;
}

QString slug(const QString &text)
{
    QString mapped;
    for (const char32_t scalar : text.toUcs4()) {
        if (isAlphanumeric(scalar))
            mapped.append(QString::fromUcs4(&scalar, 1));
        else
            mapped.append(QLatin1Char('-'));
    }
    // " My  App!" is mapped to "-My--App-"; skipping the empty parts leaves "My-App".
    return mapped.split(QLatin1Char('-'), Qt::SkipEmptyParts).join(QLatin1Char('-'));
}

} // namespace ProjectNaming
