#include "theme/AppTextSize.h"

#include "core/RawValueTable.h"

namespace {

const RawValueRow<AppTextSize> TextSizeRows[]{
    {AppTextSize::small, "small"},
    {AppTextSize::medium, "medium"},
    {AppTextSize::large, "large"},
};

} // namespace

QString rawValue(AppTextSize value)
{
    return rawValueIn(TextSizeRows, value);
}

std::optional<AppTextSize> appTextSizeFromRawValue(const QString &raw)
{
    return valueForRaw(TextSizeRows, raw);
}

const QList<AppTextSize> &allAppTextSizes()
{
    static const QList<AppTextSize> values = valuesIn(TextSizeRows);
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
