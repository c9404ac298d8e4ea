/*
 * Reads a JSON shadow description and puts a matching drop shadow effect on a widget, filling in
 * defaults for what is missing.
 */
#include "design-screen/ShadowIfPresent.h"

#include "design/SpecAttributes.h"

#include <QGraphicsDropShadowEffect>
#include <QJsonObject>
#include <QWidget>

#include <cmath>

void ShadowIfPresent::apply(QWidget *widget) const
{
    if (!shadow.isObject())
        return;
    const QJsonObject object = shadow.toObject();
    auto *effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(specColor(object.value(QLatin1String("color"))).value_or(QColor(0, 0, 0, 77)));
    // A blur radius spreads about half as far as the same shadow radius elsewhere.
    effect->setBlurRadius(SpecAttributes::length(object.value(QLatin1String("radius"))).value_or(8) * 2);
    // An explicit 0 is kept, because the optional is tested and not the number; a missing or
    // non-finite y becomes 4.
    const auto y = specNumber(object.value(QLatin1String("y")));
    effect->setOffset(0, y && std::isfinite(*y) ? *y : 4);
    // The widget owns the effect and deletes one set earlier.
    widget->setGraphicsEffect(effect);
}
