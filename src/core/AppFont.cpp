#include "core/AppFont.h"

QString rawValue(AppFont value)
{
    switch (value) {
    case AppFont::systemMono:
        return QStringLiteral("systemMono");
    case AppFont::menlo:
        return QStringLiteral("menlo");
    case AppFont::courier:
        return QStringLiteral("courier");
    case AppFont::systemSans:
        return QStringLiteral("systemSans");
    }
    return {};
}

std::optional<AppFont> appFontFromRawValue(const QString &raw)
{
    for (AppFont value : allAppFonts()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

const QList<AppFont> &allAppFonts()
{
    static const QList<AppFont> values{AppFont::systemMono, AppFont::menlo, AppFont::courier, AppFont::systemSans};
    return values;
}
