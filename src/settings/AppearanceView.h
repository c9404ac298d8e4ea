#pragma once

#include "theme/ThemeStore.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class SettingsRow;

// The Appearance page: a live console preview, then the theme, terminal font
// and text size choices. Every choice is an assignment to the theme store,
// which stores it for the account and tells every screen, this page
// included; there is nothing to save.
class AppearanceView : public QWidget
{
    Q_OBJECT

public:
    explicit AppearanceView(ThemeStore &theme, QWidget *parent = nullptr);

    // Names and captions of the choices, in the order shown.
    static QString themeCaption(AppTheme theme);
    static QString fontName(AppFont font);
    static QString fontCaption(AppFont font);
    static QString textSizeName(AppTextSize size);

    SettingsRow *themeRow(AppTheme theme) const;
    SettingsRow *fontRow(AppFont font) const;
    QAbstractButton *textSizeButton(AppTextSize size) const;
    QList<QLabel *> previewLines() const { return m_previewLines; }

    static constexpr double SampleSize = 17.0;
    static constexpr int SwatchWidth = 46;
    static constexpr int SwatchHeight = 30;

private:
    void restyle();
    void showChoices();

    ThemeStore &m_theme;
    QList<SettingsRow *> m_themeRows;
    QList<SettingsRow *> m_fontRows;
    QList<QAbstractButton *> m_sizeButtons;
    QList<QLabel *> m_previewLines;
    QWidget *m_previewHeader = nullptr;
    QWidget *m_previewBody = nullptr;
};
