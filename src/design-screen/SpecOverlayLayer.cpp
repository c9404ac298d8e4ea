#include "design-screen/SpecOverlayLayer.h"

#include "design-screen/SpecRenderer.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {
const char *const hostProperty = "specOverlayHost";
const char *const rankProperty = "specOverlayRank";
} // namespace

void SpecOverlayLayer::markHost(QWidget *host)
{
    host->setProperty(hostProperty, true);
}

QWidget *SpecOverlayLayer::hostOf(QWidget *renderer)
{
    QWidget *outermost = renderer;
    for (QWidget *widget = renderer->parentWidget(); widget; widget = widget->parentWidget()) {
        if (widget->property(hostProperty).toBool())
            return widget;
        if (qobject_cast<SpecRenderer *>(widget))
            outermost = widget;
    }
    return outermost;
}

void SpecOverlayLayer::place(QWidget *widget, QWidget *host, int rank)
{
    widget->setProperty(rankProperty, rank);
    if (widget->parentWidget() != host)
        widget->setParent(host);
    restack(host);
}

void SpecOverlayLayer::release(QWidget *widget)
{
    widget->setProperty(rankProperty, QVariant());
}

bool SpecOverlayLayer::holds(const QWidget *widget, const QWidget *host)
{
    return widget && host && widget->parentWidget() == host && widget->property(rankProperty).isValid();
}

void SpecOverlayLayer::restack(QWidget *host)
{
    QList<QWidget *> layer;
    for (QObject *child : host->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget->property(rankProperty).isValid())
            layer.append(widget);
    }
    std::stable_sort(layer.begin(), layer.end(), [](QWidget *a, QWidget *b) {
        return a->property(rankProperty).toInt() < b->property(rankProperty).toInt();
    });
    for (QWidget *widget : layer)
        widget->raise();
}
