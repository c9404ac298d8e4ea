#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

// One button of the floating toolbar: a symbol over a small caption, both in
// the tint, on the tint at 18 % in a rounded box. A disabled button is drawn
// at 40 % and, like every disabled button, takes no click or key.
class ToolbarButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr double SymbolPointSize = 16;
    static constexpr double CaptionPointSize = 9;
    static constexpr int Spacing = 3;
    static constexpr int HorizontalPadding = 8;
    static constexpr int VerticalPadding = 6;
    static constexpr double CornerRadius = 9;
    static constexpr double FillOpacity = 0.18;
    static constexpr double DisabledOpacity = 0.4;

    ToolbarButton(const QString &symbol, const QString &caption, const QColor &tint, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    // 1 while enabled, else DisabledOpacity.
    double shownOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont captionFont() const;
    // The symbol is as tall as a letter of its point size.
    int symbolSide() const;

    QString m_symbol;
    QColor m_tint;
};
