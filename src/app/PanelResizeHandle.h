#pragma once

#include <QWidget>

#include <functional>
#include <optional>

// The thin strip on a side panel's trailing edge. A drag sets the width to
// the width at the drag's first move plus the horizontal distance, within
// the range; each drag starts from its own width.
class PanelResizeHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int HitWidth = 6;

    PanelResizeHandle(std::function<double()> width, std::function<void(double)> setWidth, double minimum,
                      double maximum, QWidget *parent = nullptr);

    std::optional<double> startWidth() const { return m_startWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<double()> m_width;
    std::function<void(double)> m_setWidth;
    double m_minimum;
    double m_maximum;
    std::optional<double> m_startWidth;
    // Global, because the strip itself moves while the panel grows.
    std::optional<qreal> m_pressX;
};
