/*
 * Turns an appearance into the forms views need: CSS text for HTML pages, a comparison key, and
 * fonts for widgets. The CSS block and the key each come in a version that takes the three values
 * and one that first reads them from the store. appFont picks a candidate face, lets
 * fixedPitchFont or proportionalFont check what it really resolves to, and sets the size last.
 */
#include "theme/Theme.h"

#include "theme/Color.h"
#include "theme/Palette.h"
#include "theme/ThemeStore.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {
// Faces scripts/install-deps.sh installs, for when the machine's own choice
// is not what it claims to be.
const char *const PackagedMonoFamily = "DejaVu Sans Mono";
const char *const PackagedSansFamily = "DejaVu Sans";
} // namespace

QString themeCSSRootBlock(AppTheme theme, AppFont font, AppTextSize textSize)
{
    const Palette p = Palette::forTheme(theme);
    // Ten spaces are the width of "  :root { ", so the following lines start under color-scheme.
    const QString indent(10, u' ');
    // Prose text is one pixel larger than the base: a base of 13 gives --fs:13.0px and
    // --fs-prose:14.0px.
    const double size = baseSize(textSize);
    const QString scheme = p.isDark ? QStringLiteral("dark") : QStringLiteral("light");
    // Palette has no dim colour, so this grey depends on isDark alone and is shared by the dark
    // themes.
    const QString dim = p.isDark ? QStringLiteral("#9aa0a6") : QStringLiteral("#5f6368");
    const QStringList lines{
        QStringLiteral("  :root { color-scheme: %1;").arg(scheme),
        indent + QStringLiteral("--bg:%1; --surface:%2; --border:%3;").arg(p.background, p.surface, p.border),
        indent + QStringLiteral("--fg:%1; --accent:%2; --info:%3; --err:%4;").arg(p.plain, p.accent, p.info, p.error),
        indent + QStringLiteral("--dim:%1;").arg(dim),
        indent + QStringLiteral("--mono:%1; --fs:%2px;").arg(cssFontStack(font), QString::asprintf("%.1f", size)),
        indent + QStringLiteral("--fs-prose:%1px; }").arg(QString::asprintf("%.1f", size + 1.0)),
    };
    return lines.join(u'\n');
}

QString themeCSSRootBlock()
{
    return themeCSSRootBlock(storedAppTheme(), storedAppFont(), storedAppTextSize());
}

QString appearanceKey(AppTheme theme, AppFont font, AppTextSize textSize)
{
    return rawValue(theme) + u'-' + rawValue(font) + u'-' + rawValue(textSize);
}

QString appearanceKey()
{
    return appearanceKey(storedAppTheme(), storedAppFont(), storedAppTextSize());
}

QString cssFontStack(AppFont font)
{
    switch (font) {
    case AppFont::systemMono:
        return QStringLiteral("ui-monospace,SFMono-Regular,Menlo,monospace");
    case AppFont::menlo:
        return QStringLiteral("Menlo,ui-monospace,monospace");
    case AppFont::courier:
        return QStringLiteral("'Courier New',Courier,ui-monospace,monospace");
    case AppFont::systemSans:
        return QStringLiteral("-apple-system,system-ui,sans-serif");
    }
    return cssFontStack(AppFont::systemMono);
}

QFont fixedPitchFont(const QFont &preferred)
{
    // QFontInfo describes the face the font system matched, not the one asked for, so a missing or
    // mislabelled family is noticed here.
    if (QFontInfo(preferred).fixedPitch())
        return preferred;
    // Copying keeps the weight, slant and size of the preferred font; only the family list and the
    // style hint are replaced.
    QFont packaged = preferred;
    packaged.setFamilies({QString::fromLatin1(PackagedMonoFamily)});
    packaged.setStyleHint(QFont::Monospace);
    return packaged;
}

QFont proportionalFont(const QFont &preferred)
{
    if (!QFontInfo(preferred).fixedPitch())
        return preferred;
    QFont packaged = preferred;
    packaged.setFamilies({QString::fromLatin1(PackagedSansFamily)});
    packaged.setStyleHint(QFont::SansSerif);
    return packaged;
}

QFont appFont(AppFont font, double size)
{
    QFont result;
    switch (font) {
    case AppFont::systemMono: {
        QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        system.setStyleHint(QFont::Monospace);
        result = fixedPitchFont(system);
        break;
    }
    case AppFont::menlo:
        // The real face wins where it is installed.
        result.setFamilies({QStringLiteral("Menlo"), QString::fromLatin1(PackagedMonoFamily)});
        result.setStyleHint(QFont::Monospace);
        result = fixedPitchFont(result);
        break;
    case AppFont::courier:
        // The second family stands in when the first is not installed; if the match is still not
        // fixed-pitch, the check below switches to the packaged face.
        result.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
        result.setStyleHint(QFont::TypeWriter);
        result = fixedPitchFont(result);
        break;
    case AppFont::systemSans:
        result = proportionalFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        break;
    }
    // Set after the switch because system fonts bring a size of their own. The size must be above
    // zero, since Qt refuses other values.
    result.setPointSizeF(size);
    return result;
}

QColor nsColorFromHex(const QString &hex)
{
    // Unlike Color::fromHex, three digits are not doubled: "#ff8000" gives 255, 128, 0, but "#f80"
    // is read as 0x000f80 and gives 0, 15, 128.
    const QString digits = hex.startsWith(u'#') ? hex.mid(1) : hex;
    const quint64 value = Color::leadingHexValue(digits);
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}
