#pragma once

#include "mascots/CanvasMascot.h"

#include <QWidget>

// Shows the mascot of an avatar style: the droid (standing happy, its default
// pose) for "droid" or an unknown style, else the canvas mascot of that name
// with the flags passed on unchanged.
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
