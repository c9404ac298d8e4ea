#pragma once

#include <QPointF>
#include <QWidget>

class SpecRenderer;

// The round accent handle on the selected element's bottom-right corner:
// dragging it resizes the element, writing "width" and "height" on every
// change. Lives in the screen's overlay layer.
class SpecResizeHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int side = 22;

    explicit SpecResizeHandle(SpecRenderer &renderer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SpecRenderer &m_renderer;
    bool m_pressed = false;
    bool m_resizing = false;
    QPointF m_pressAt;
};
