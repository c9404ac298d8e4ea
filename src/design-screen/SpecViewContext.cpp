/*
 * Looks up a node's JSON props by key and passes them to shared parsers, with a fallback where a
 * parser yields nothing.
 */
#include "design-screen/SpecViewContext.h"

#include "design/SpecAttributes.h"
#include "design/SpecNode.h"

#include <QJsonObject>

const QColor SpecViewContext::green = QColor(52, 199, 89);
const QColor SpecViewContext::orange = QColor(255, 149, 0);

QJsonValue SpecViewContext::prop(const char *key) const
{
    return node.props().value(QLatin1String(key));
}

std::optional<QString> SpecViewContext::text(const char *key) const
{
    return SpecAttributes::text(prop(key));
}

QColor SpecViewContext::color(const QColor &fallback) const
{
    return specColor(prop("color")).value_or(fallback);
}

int SpecViewContext::spacing() const
{
    // Rounded to the nearest whole number: 7.5 gives 8.
    return qRound(SpecAttributes::length(prop("spacing")).value_or(10));
}
