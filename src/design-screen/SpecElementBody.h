#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

class QLabel;
class SpecRenderer;

// What a renderer draws: the element's view and, in edit mode, the
// placeholder of an empty container. Normally it fills its renderer's slot;
// drawn at an offset it moves to the screen's overlay layer.
//
// In edit mode it takes the canvas's mouse gestures, inside out: a click
// selects the element, a press that travels 4 points moves the nearest
// selected element (this one or one it lies in). The innermost element
// under the pointer takes the press, so a click selects it.
class SpecElementBody : public QWidget
{
    Q_OBJECT

public:
    explicit SpecElementBody(SpecRenderer &renderer);

    SpecRenderer &renderer() const { return m_renderer; }
    // Replaces the element's view.
    void setContent(QWidget *content);
    void setPlaceholder(QLabel *placeholder);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A press straight on the slot acts as one on the body it holds.
    friend class SpecRenderer;

    SpecRenderer &m_renderer;
    QPointer<QLabel> m_placeholder;
    bool m_pressed = false;
    bool m_moving = false;
    QPointF m_pressAt;
    QPointer<SpecRenderer> m_moveTarget;
};
