/*
 * Paints one whole droid from its stored expression, pose, palette and live inputs. The setters
 * store a value and request a repaint, while describe keeps the accessible texts in line with the
 * expression and the pose.
 */
#include "mascots-screen/DroidRobotView.h"

#include "core/AssignIfChanged.h"
#include "mascots/DroidBody.h"
#include "mascots/DroidRobotPainter.h"

#include <QPainter>

DroidRobotView::DroidRobotView(DroidExpression expression, DroidPose pose, const DroidPalette &palette,
                               const DroidLiveInputs &live, QWidget *parent)
    : QWidget(parent)
    , m_expression(expression)
    , m_pose(pose)
    , m_palette(palette)
    , m_live(live)
{
    setObjectName(QStringLiteral("droidRobot"));
    setAttribute(Qt::WA_TranslucentBackground);
    describe();
}

DroidPose DroidRobotView::resolvedPose() const
{
    return DroidBody::resolvedPose(m_expression, m_pose);
}

void DroidRobotView::setPose(DroidPose pose)
{
    if (!assignIfChanged(m_pose, pose))
        return;
    describe();
    update();
}

void DroidRobotView::setLive(const DroidLiveInputs &live)
{
    // Stored without a comparison, so each call schedules a repaint. The accessible texts do not
    // depend on the live inputs and need no refresh.
    m_live = live;
    update();
}

void DroidRobotView::describe()
{
    setAccessibleName(DroidBody::accessibleName(m_expression));
    setAccessibleDescription(DroidBody::accessibleValue(m_expression, m_pose));
}

void DroidRobotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDroidRobot(painter, size(), m_expression, m_pose, m_palette, m_live);
}
