#include "projects/ProjectNaming.h"

#include <QStringList>

namespace ProjectNaming {

bool isAlphanumeric(char32_t scalar)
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
    default:
        return false;
    }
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
    return mapped.split(QLatin1Char('-'), Qt::SkipEmptyParts).join(QLatin1Char('-'));
}

} // namespace ProjectNaming
