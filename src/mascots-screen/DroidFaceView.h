#pragma once

#include "mascots/DroidExpression.h"
#include "mascots/DroidFace.h"
#include "mascots/DroidPalette.h"

#include <QWidget>

// The droid's head alone, scaled to fit; one accessible element ("Curious agent face").
class DroidFaceView : public QWidget
{
    Q_OBJECT

public:
    DroidFaceView(DroidExpression expression, const DroidPalette &palette, const DroidLiveInputs &live = {},
                  QWidget *parent = nullptr);

    void setLive(const DroidLiveInputs &live);
    QSize sizeHint() const override { return {92, 75}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DroidExpression m_expression;
    DroidPalette m_palette;
    DroidLiveInputs m_live;
};
