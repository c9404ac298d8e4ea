#pragma once

#include "theme/AppFont.h"
#include "theme/AppTextSize.h"
#include "theme/AppTheme.h"
#include "theme/Palette.h"

#include <QFont>
#include <QLinearGradient>
#include <QObject>

class AccountScope;

// The appearance every view observes: colour theme, font and text size, kept
// per account in the scoped suite and reloaded when the account scope changes.
// Every assignment is stored at once, also when the value did not change.
class ThemeStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AppTheme theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(AppFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(AppTextSize textSize READ textSize WRITE setTextSize NOTIFY textSizeChanged)

public:
    static constexpr auto ThemeKey = "appearance.theme";
    static constexpr auto FontKey = "appearance.font";
    static constexpr auto TextSizeKey = "appearance.textSize";

    // Loads from the current scope and follows the changes `scope` announces.
    // The program's one instance is made by the composition root and handed
    // to every view; tests make their own.
    explicit ThemeStore(AccountScope &scope, QObject *parent = nullptr);

    AppTheme theme() const { return m_theme; }
    void setTheme(AppTheme theme);
    AppFont font() const { return m_font; }
    void setFont(AppFont font);
    AppTextSize textSize() const { return m_textSize; }
    void setTextSize(AppTextSize textSize);

    Palette palette() const;
    // From headerStart to headerEnd, leading edge to trailing edge of the
    // filled shape (object bounding mode).
    QLinearGradient headerGradient() const;
    // The themed font at `scale` times the text size's base (1.0 = body text).
    QFont font(double scale) const;

    // Takes the stored values of the (new) current scope and stores them back,
    // so the scope's suite afterwards holds all three keys.
    void reloadForScope();

signals:
    void themeChanged(AppTheme theme);
    void fontChanged(AppFont font);
    void textSizeChanged(AppTextSize textSize);
    // Any of the three changed.
    void appearanceChanged();

private:
    AppTheme m_theme;
    AppFont m_font;
    AppTextSize m_textSize;
};

// The appearance stored in the current account scope, read anew at every
// call, with the fallbacks matrix, systemMono and medium for a missing or
// unrecognised value.
AppTheme storedAppTheme();
AppFont storedAppFont();
AppTextSize storedAppTextSize();
