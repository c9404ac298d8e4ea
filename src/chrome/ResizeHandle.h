#pragma once

#include <QWidget>

#include <functional>
#include <optional>

// The thin strip on the edge of a panel that a drag resizes: the trailing
// edge of a side panel (drag right to widen) or the top edge of a bottom
// panel (drag up to heighten). The size belongs to the caller, read and
// written through the functions given and kept within [minimum, maximum];
// each drag starts from the size at its first move.
class ResizeHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Thickness = 6;

    // `edge` is Qt::RightEdge or Qt::TopEdge: the panel's edge the strip sits on.
    ResizeHandle(Qt::Edge edge, std::function<double()> size, std::function<void(double)> setSize, double minimum,
                 double maximum, QWidget *parent = nullptr);

    // One step of a drag whose pointer has moved `translation` points right
    // or down since the drag began.
    void dragChanged(double translation);
    void dragEnded();
    std::optional<double> startSize() const { return m_startSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool horizontal() const { return m_edge == Qt::RightEdge; }
    double along(const QMouseEvent *event) const;

    Qt::Edge m_edge;
    std::function<double()> m_size;
    std::function<void(double)> m_setSize;
    double m_minimum;
    double m_maximum;
    std::optional<double> m_startSize;
    // Global, because the strip itself moves while the panel grows.
    std::optional<double> m_pressAt;
};
