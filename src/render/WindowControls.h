#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

// Window-style round controls (close, minimise, zoom) for sheets and cards.
// Only the controls given an action are shown, in that order.
class WindowControls : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> close;
        std::function<void()> minimise;
        std::function<void()> zoom;
    };

    WindowControls(Actions actions, int size = 12, int gap = 8, QWidget *parent = nullptr);

    QToolButton *closeButton() const { return m_close; }
    QToolButton *minimiseButton() const { return m_minimise; }
    QToolButton *zoomButton() const { return m_zoom; }

private:
    QToolButton *addControl(const QString &name, const QColor &color, std::function<void()> action, int size);

    QToolButton *m_close = nullptr;
    QToolButton *m_minimise = nullptr;
    QToolButton *m_zoom = nullptr;
};
