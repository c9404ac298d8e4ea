#include "chrome/RowInput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace RowInput {

bool isClick(const QWidget &row, const QMouseEvent &event)
{
    return event.button() == Qt::LeftButton && row.rect().contains(event.position().toPoint());
}

bool keyPressed(const QKeyEvent &event, const std::function<void()> &open, const std::function<void()> &remove)
{
    const int key = event.key();
    if (remove && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
        remove();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        open();
        return true;
    }
    return false;
}

} // namespace RowInput
