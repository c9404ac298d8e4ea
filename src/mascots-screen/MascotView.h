#pragma once

#include "mascots/CanvasMascot.h"

#include <QWidget>

// Shows the canvas mascot of an avatar style with the flags passed on
// unchanged; "droid" and any unknown style show the robot (the droid is drawn
// by its own views).
class MascotView : public QWidget
{
    Q_OBJECT

public:
    MascotView(const QString &style, const CanvasMascotFlags &flags, QWidget *parent = nullptr);

    QString style() const { return m_style; }
    // The view that draws the mascot.
    QWidget *drawing() const { return m_drawing; }

private:
    QString m_style;
    QWidget *m_drawing;
};
