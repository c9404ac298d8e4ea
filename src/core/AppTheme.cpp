#include "core/AppTheme.h"

QString rawValue(AppTheme value)
{
    switch (value) {
    case AppTheme::matrix:
        return QStringLiteral("matrix");
    case AppTheme::amber:
        return QStringLiteral("amber");
    case AppTheme::ocean:
        return QStringLiteral("ocean");
    case AppTheme::light:
        return QStringLiteral("light");
    case AppTheme::contrast:
        return QStringLiteral("contrast");
    }
    return {};
}

std::optional<AppTheme> appThemeFromRawValue(const QString &raw)
{
    for (AppTheme value : allAppThemes()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

const QList<AppTheme> &allAppThemes()
{
    static const QList<AppTheme> values{AppTheme::matrix, AppTheme::amber, AppTheme::ocean, AppTheme::light,
                                        AppTheme::contrast};
    return values;
}
