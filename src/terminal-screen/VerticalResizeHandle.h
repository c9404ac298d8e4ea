#pragma once

#include <QWidget>

#include <functional>
#include <optional>

// A thin bar above a bottom panel: dragging it up makes the panel taller.
// The height belongs to the caller (read and written through the functions
// given), kept within [minimum, maximum].
class VerticalResizeHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Thickness = 6;

    VerticalResizeHandle(std::function<double()> height, std::function<void(double)> setHeight, double minimum,
                         double maximum, QWidget *parent = nullptr);

    // One step of a drag whose pointer has moved `translation` points down
    // since the drag began.
    void dragChanged(double translation);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<double()> m_height;
    std::function<void(double)> m_setHeight;
    double m_minimum;
    double m_maximum;
    std::optional<double> m_startHeight;
    double m_pressY = 0;
};
