/*
 * Declares a fixed-size widget whose rotation follows from elapsed time instead of a count of
 * frames, so nothing has to be advanced between repaints.
 */
#pragma once

#include "mascots/MascotClock.h"

#include <QColor>
#include <QWidget>

class QTimer;

// A sparkle glyph turning clockwise on its own clock.
class RotatingSparkle : public QWidget
{
    Q_OBJECT

public:
    RotatingSparkle(double size, const QColor &color, double rotationsPerSecond, QWidget *parent = nullptr);

    // Degrees after t seconds, below 360 for a speed that is not negative.
    static double angleAt(double t, double rotationsPerSecond);
    double angle() const { return angleAt(m_clock.elapsed(), m_rotationsPerSecond); }

    QSize sizeHint() const override;
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MascotClock m_clock;
    double m_size;
    QColor m_color;
    double m_rotationsPerSecond;
    QTimer *m_timer;
};
