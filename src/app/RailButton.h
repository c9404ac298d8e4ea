#pragma once

#include <QToolButton>

class ThemeStore;

// One square button of the route rail: a symbol in the accent colour when
// selected, else in the plain colour at 60 %, over a rounded accent tint
// while selected. The whole 44 × 38 frame takes clicks.
class RailButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int Width = 44;
    static constexpr int Height = 38;
    static constexpr int SymbolSize = 18;

    RailButton(ThemeStore &theme, const QString &symbol, const QString &title, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    // The colour the symbol is drawn in now.
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeStore &m_theme;
    QString m_symbol;
};
