#pragma once

#include "mascots/DroidExpression.h"
#include "mascots/DroidFace.h"
#include "mascots/DroidPalette.h"

#include <QWidget>

// The whole droid, scaled to fit; one accessible element named after the
// expression ("Happy robot") whose value is the resolved pose ("Wave").
class DroidRobotView : public QWidget
{
    Q_OBJECT

public:
    DroidRobotView(DroidExpression expression, DroidPose pose, const DroidPalette &palette,
                   const DroidLiveInputs &live = {}, QWidget *parent = nullptr);

    DroidExpression expression() const { return m_expression; }
    DroidPose pose() const { return m_pose; }
    DroidPose resolvedPose() const;
    void setPose(DroidPose pose);
    void setLive(const DroidLiveInputs &live);

    QSize sizeHint() const override { return {160, 190}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void describe();

    DroidExpression m_expression;
    DroidPose m_pose;
    DroidPalette m_palette;
    DroidLiveInputs m_live;
};
