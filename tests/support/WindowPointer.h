#pragma once

#include <QPointF>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <initializer_list>

namespace vantle::test {

// Left-button input delivered through a window like a real pointer, so hit
// testing and mouse grabs decide which widget gets it (QTest's widget
// helpers hand each event straight to one widget). Points are in the
// window's coordinates.
class WindowPointer
{
public:
    explicit WindowPointer(QWidget &window) : m_window(*window.windowHandle()) {}

    void press(QPointF at) { send(at, Qt::LeftButton, QEvent::MouseButtonPress); }
    void moveTo(QPointF at) { send(at, Qt::LeftButton, QEvent::MouseMove); }
    void release(QPointF at) { send(at, Qt::NoButton, QEvent::MouseButtonRelease); }
    // Press, move by each step from the start in turn, release at the last.
    void drag(QPointF from, std::initializer_list<QPointF> steps)
    {
        press(from);
        QPointF at = from;
        for (QPointF step : steps) {
            at = from + step;
            moveTo(at);
        }
        release(at);
    }

private:
    void send(QPointF at, Qt::MouseButtons buttons, QEvent::Type type)
    {
        // Far apart in time, so no two clicks make a double click.
        s_time += 10000;
        const QPointF global = at + QPointF(m_window.mapToGlobal(QPoint()));
        qt_handleMouseEvent(&m_window, at, global, buttons, Qt::LeftButton, type, {}, s_time);
    }

    QWindow &m_window;
    static inline int s_time = 0;
};

} // namespace vantle::test
