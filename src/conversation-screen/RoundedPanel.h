#pragma once

#include <QColor>
#include <QWidget>

// A box with rounded corners, a fill and a one-point outline: the frame of the
// cards in the conversation column. Children are clipped to the corners. The
// widget's contents margins are the card's outer inset in the column.
class RoundedPanel : public QWidget
{
    Q_OBJECT

public:
    RoundedPanel(double radius, QWidget *parent = nullptr);

    void setColors(const QColor &fill, const QColor &outline);
    QColor fill() const { return m_fill; }
    QColor outline() const { return m_outline; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double m_radius;
    QColor m_fill;
    QColor m_outline;
};

// A colour at an opacity, for the many "accent at 25 %" of the screens.
QColor withOpacity(QColor colour, double opacity);
// "color: rgba(…)" for a label's style sheet.
QString textColorCss(const QColor &colour);
