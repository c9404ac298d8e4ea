/*
 * Wraps the one widget that draws the mascot and fills itself with it. The choice is made once, at
 * construction, so another style needs a new view.
 */
#include "mascots/MascotView.h"

#include "mascots/CanvasMascotView.h"
#include "mascots/DroidRobotView.h"

#include <QVBoxLayout>

namespace {
QWidget *drawingFor(const QString &style, const CanvasMascotFlags &flags, QWidget *parent)
{
    // A style without a canvas mascot falls through to the droid.
    if (const auto kind = CanvasMascot::forStyle(style))
        return new CanvasMascotView(*kind, flags, parent);
    return new DroidRobotView(DroidExpression::happy, DroidPose::automatic, DroidPalette::standard(), {}, parent);
}
} // namespace

MascotView::MascotView(const QString &style, const CanvasMascotFlags &flags, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_drawing(drawingFor(style, flags, this))
{
    setObjectName(QStringLiteral("mascotView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_drawing);
    // Focus given to the wrapper goes on to the drawing.
    setFocusProxy(m_drawing);
}
