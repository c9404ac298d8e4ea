#include "source-editor/SourceEditorTheme.h"

namespace {

QColor rgb(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

SourceEditorTheme SourceEditorTheme::forAppearance(bool dark)
{
    if (dark)
        return {rgb(0.92, 0.94, 0.96), rgb(0.52, 0.58, 0.65), rgb(0.08, 0.09, 0.11), rgb(0.14, 0.15, 0.18),
                rgb(0.18, 0.36, 0.62, 0.55)};
    return {rgb(0.10, 0.11, 0.13), rgb(0.42, 0.47, 0.52), rgb(0.98, 0.98, 0.97), rgb(0.91, 0.93, 0.95),
            rgb(0.45, 0.65, 0.95, 0.35)};
}

QColor SourceEditorTheme::colour(SourceStyle style) const
{
    switch (style) {
    case SourceStyle::keyword:
        return rgb(0.69, 0.45, 0.95);
    case SourceStyle::command:
        return rgb(0.90, 0.35, 0.62);
    case SourceStyle::type:
        return rgb(0.25, 0.65, 0.70);
    case SourceStyle::attribute:
    case SourceStyle::number:
        return rgb(0.86, 0.52, 0.22);
    case SourceStyle::value:
        return rgb(0.25, 0.50, 0.90);
    case SourceStyle::string:
    case SourceStyle::character:
        return rgb(0.25, 0.62, 0.34);
    case SourceStyle::comment:
        return invisibles;
    case SourceStyle::text:
    case SourceStyle::variable:
        break;
    }
    return text;
}
