#pragma once

#include <QWidget>

#include <functional>

// A see-through layer over a cell's body at rest: a click anywhere on it
// (a rendered page included) starts editing. It follows its parent's size.
class CellClickOverlay : public QWidget
{
    Q_OBJECT

public:
    CellClickOverlay(std::function<void()> clicked, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_clicked;
};
