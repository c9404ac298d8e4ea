/*
 * Keeps theme, font and text size in members and mirrors them in the scoped defaults under one key
 * each. A setter writes its key first, then announces a real change with its own signal followed
 * by appearanceChanged. A change of account scope goes through the same setters, so listeners hear
 * only of values that differ.
 */
#include "theme/ThemeStore.h"

#include "config/AccountScope.h"
#include "core/AssignIfChanged.h"
#include "platform/UserDefaults.h"
#include "theme/Color.h"
#include "theme/Theme.h"

namespace {

// The scoped defaults are fetched anew on each call, so the write goes to the scope that is
// current at that moment.
void store(const char *key, const QString &raw)
{
    scopedDefaults().setValue(QString::fromLatin1(key), raw);
}

QString storedRaw(const char *key)
{
    return scopedDefaults().value(QString::fromLatin1(key)).toString();
}

} // namespace

AppTheme storedAppTheme()
{
    return appThemeFromRawValue(storedRaw(ThemeStore::ThemeKey)).value_or(AppTheme::matrix);
}

AppFont storedAppFont()
{
    return appFontFromRawValue(storedRaw(ThemeStore::FontKey)).value_or(AppFont::systemMono);
}

AppTextSize storedAppTextSize()
{
    return appTextSizeFromRawValue(storedRaw(ThemeStore::TextSizeKey)).value_or(AppTextSize::medium);
}

// Loading fills the members directly: no signal is sent and fallback values are not written until
// a setter runs.
ThemeStore::ThemeStore(AccountScope &scope, QObject *parent)
    : QObject(parent)
    , m_theme(storedAppTheme())
    , m_font(storedAppFont())
    , m_textSize(storedAppTextSize())
{
    connect(&scope, &AccountScope::accountScopeChanged, this, &ThemeStore::reloadForScope);
}

void ThemeStore::setTheme(AppTheme theme)
{
    // Written before the comparison so that a new scope without this key receives it even when the
    // member already has the value.
    store(ThemeKey, rawValue(theme));
    if (!assignIfChanged(m_theme, theme))
        return;
    emit themeChanged(theme);
    emit appearanceChanged();
}

void ThemeStore::setFont(AppFont font)
{
    store(FontKey, rawValue(font));
    if (!assignIfChanged(m_font, font))
        return;
    emit fontChanged(font);
    emit appearanceChanged();
}

void ThemeStore::setTextSize(AppTextSize textSize)
{
    store(TextSizeKey, rawValue(textSize));
    if (!assignIfChanged(m_textSize, textSize))
        return;
    emit textSizeChanged(textSize);
    emit appearanceChanged();
}

Palette ThemeStore::palette() const
{
    return Palette::forTheme(m_theme);
}

QLinearGradient ThemeStore::headerGradient() const
{
    const Palette p = palette();
    // These are unit coordinates for ObjectMode; in the default mode the gradient would span a
    // single pixel.
    QLinearGradient gradient(0.0, 0.0, 1.0, 0.0);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, Color::fromHex(p.headerStart));
    gradient.setColorAt(1.0, Color::fromHex(p.headerEnd));
    return gradient;
}

QFont ThemeStore::font(double scale) const
{
    return appFont(m_font, scale * baseSize(m_textSize));
}

void ThemeStore::reloadForScope()
{
    // The setters signal one by one, so a listener called during the first still sees the old
    // scope's font and text size in the members.
    setTheme(storedAppTheme());
    setFont(storedAppFont());
    setTextSize(storedAppTextSize());
}
