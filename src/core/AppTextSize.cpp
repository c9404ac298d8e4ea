#include "core/AppTextSize.h"

QString rawValue(AppTextSize value)
{
    switch (value) {
    case AppTextSize::small:
        return QStringLiteral("small");
    case AppTextSize::medium:
        return QStringLiteral("medium");
    case AppTextSize::large:
        return QStringLiteral("large");
    }
    return {};
}

std::optional<AppTextSize> appTextSizeFromRawValue(const QString &raw)
{
    for (AppTextSize value : allAppTextSizes()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

const QList<AppTextSize> &allAppTextSizes()
{
    static const QList<AppTextSize> values{AppTextSize::small, AppTextSize::medium, AppTextSize::large};
    return values;
}

double baseSize(AppTextSize value)
{
    switch (value) {
    case AppTextSize::small:
        return 12.0;
    case AppTextSize::medium:
        return 13.5;
    case AppTextSize::large:
        return 16.0;
    }
    return 13.5;
}
