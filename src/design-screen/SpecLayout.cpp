/*
 * Reads an element's padding, size and fill from its props and wraps its widget in up to two
 * frames. The inner frame holds the padding and the fixed size, the outer one stretches across the
 * width. The returned widget replaces the element in the caller's layout.
 */
#include "design-screen/SpecLayout.h"

#include "design-screen/OptionalPadding.h"
#include "design-screen/SpecHug.h"
#include "design/SpecAttributes.h"
#include "design/SpecNode.h"

#include <QHBoxLayout>
#include <QWidget>

SpecLayout SpecLayout::of(const SpecNode &node)
{
    const QJsonObject props = node.props();
    return SpecLayout{SpecAttributes::length(props.value(QLatin1String("pad"))),
                      SpecAttributes::length(props.value(QLatin1String("width"))),
                      SpecAttributes::length(props.value(QLatin1String("height"))),
                      props.value(QLatin1String("fill")).toBool(false)};
}

QWidget *SpecLayout::apply(QWidget *element) const
{
    // This tests whether values are present, so a padding holding 0 still makes a frame.
    if (!padding && !width && !height && !fill)
        return element;
    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("specFrame"));
    auto *frameLayout = new QHBoxLayout(frame);
    OptionalPadding{padding}.apply(frameLayout);
    // Centred at its own size, unless the element fills what it is given.
    const QSizePolicy policy = element->sizePolicy();
    // A Preferred side may grow but does not ask to, so it is centred as well.
    Qt::Alignment centred;
    if (!(policy.horizontalPolicy() & QSizePolicy::ExpandFlag))
        centred |= Qt::AlignHCenter;
    if (!(policy.verticalPolicy() & QSizePolicy::ExpandFlag))
        centred |= Qt::AlignVCenter;
    frameLayout->addWidget(element, 0, centred);
    // The layout outside sees only the frame, so the frame must answer as the element would. A
    // fixed width or height set below overrides this.
    frame->setSizePolicy(element->sizePolicy());
    if (width)
        frame->setFixedWidth(qRound(*width));
    if (height)
        frame->setFixedHeight(qRound(*height));
    if (!fill)
        return frame;
    auto *full = new QWidget;
    full->setObjectName(QStringLiteral("specFill"));
    auto *fullLayout = new QHBoxLayout(full);
    fullLayout->setContentsMargins(0, 0, 0, 0);
    // A frame of fixed width sits in the middle. Without one it gets no horizontal alignment,
    // which lets it take the full width.
    fullLayout->addWidget(frame, 0, width ? Qt::AlignCenter : SpecHug::vertical(frame));
    full->setSizePolicy(QSizePolicy::Expanding, frame->sizePolicy().verticalPolicy());
    return full;
}
