#include "mascots-screen/MascotView.h"

#include "mascots-screen/CanvasMascotView.h"

#include <QVBoxLayout>

namespace {
QWidget *drawingFor(const QString &style, const CanvasMascotFlags &flags, QWidget *parent)
{
    // The droid has views of its own; here it, like any unknown style, is the robot.
    const CanvasMascotKind kind = CanvasMascot::forStyle(style).value_or(CanvasMascotKind::robot);
    return new CanvasMascotView(kind, flags, parent);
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
    setFocusProxy(m_drawing);
}
