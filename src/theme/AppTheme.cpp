#include "theme/AppTheme.h"

#include "core/RawValueTable.h"

namespace {

const RawValueRow<AppTheme> ThemeRows[]{
    {AppTheme::matrix, "matrix"},
    {AppTheme::amber, "amber"},
    {AppTheme::ocean, "ocean"},
    {AppTheme::light, "light"},
    {AppTheme::contrast, "contrast"},
};

} // namespace

QString rawValue(AppTheme value)
{
    return rawValueIn(ThemeRows, value);
}

std::optional<AppTheme> appThemeFromRawValue(const QString &raw)
{
    return valueForRaw(ThemeRows, raw);
}

const QList<AppTheme> &allAppThemes()
{
    static const QList<AppTheme> values = valuesIn(ThemeRows);
    return values;
}
