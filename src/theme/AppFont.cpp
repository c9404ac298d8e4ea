#include "theme/AppFont.h"

#include "core/RawValueTable.h"

namespace {

const RawValueRow<AppFont> FontRows[]{
    {AppFont::systemMono, "systemMono"},
    {AppFont::menlo, "menlo"},
    {AppFont::courier, "courier"},
    {AppFont::systemSans, "systemSans"},
};

} // namespace

QString rawValue(AppFont value)
{
    return rawValueIn(FontRows, value);
}

std::optional<AppFont> appFontFromRawValue(const QString &raw)
{
    return valueForRaw(FontRows, raw);
}

const QList<AppFont> &allAppFonts()
{
    static const QList<AppFont> values = valuesIn(FontRows);
    return values;
}
