#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// A grid of 14-point cells, seven to a row, each the colour at an opacity
// that follows its value.
class SpecHeatmap : public QWidget
{
    Q_OBJECT

public:
    static constexpr int columns = 7;
    static constexpr int cellSide = 14;
    static constexpr int gap = 3;

    SpecHeatmap(const QList<double> &values, const QColor &color, QWidget *parent = nullptr);

    // 0.12 at or below zero, full colour at one and above.
    static double cellOpacity(double value);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_values;
    QColor m_color;
};
