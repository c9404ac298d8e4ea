#include "design-screen/SpecOverlayLayer.h"

#include "design-screen/SpecRenderer.h"

#include <QSet>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace {
const char *const rankProperty = "specOverlayRank";

// The marked hosts. Every renderer asks of each widget above it whether it
// is one, and a property asked by name is first looked for among the
// widget's sixty-odd declared ones.
QSet<const QObject *> &hosts()
{
    static QSet<const QObject *> marked;
    return marked;
}
} // namespace

void SpecOverlayLayer::markHost(QWidget *host)
{
    if (hosts().contains(host))
        return;
    hosts().insert(host);
    QObject::connect(host, &QObject::destroyed, [host] { hosts().remove(host); });
}

QWidget *SpecOverlayLayer::hostOf(QWidget *renderer)
{
    QWidget *outermost = renderer;
    for (QWidget *widget = renderer->parentWidget(); widget; widget = widget->parentWidget()) {
        if (hosts().contains(widget))
            return widget;
        if (qobject_cast<SpecRenderer *>(widget))
            outermost = widget;
    }
    return outermost;
}

namespace {

std::optional<int> rankOf(const QObject *object)
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    const QVariant rank = widget ? widget->property(rankProperty) : QVariant();
    return rank.isValid() ? std::optional(rank.toInt()) : std::nullopt;
}

// The nearest widget of the layer from `from` on, stepping by `step`
// through the host's children (bottom to top); none past the end.
std::optional<int> nearestRank(const QObjectList &children, qsizetype from, qsizetype step)
{
    for (qsizetype i = from; i >= 0 && i < children.size(); i += step) {
        if (const auto rank = rankOf(children.at(i)))
            return rank;
    }
    return std::nullopt;
}

} // namespace

void SpecOverlayLayer::place(QWidget *widget, QWidget *host, int rank)
{
    widget->setProperty(rankProperty, rank);
    if (widget->parentWidget() != host)
        widget->setParent(host); // on top of the host's children
    // Only this widget moves, and only when its neighbours in the layer say
    // it is out of order: restacking the whole layer for each element
    // placed made a screen of many moved elements cost the cube of their number.
    const QObjectList &children = host->children();
    const qsizetype at = children.indexOf(widget);
    const auto below = nearestRank(children, at - 1, -1);
    const auto above = nearestRank(children, at + 1, 1);
    if ((!below || *below <= rank) && (!above || *above >= rank))
        return;
    // Under the lowest of those of a higher rank that lie above all of its own rank or lower.
    QWidget *under = nullptr;
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        const auto other = children.at(i) == widget ? std::nullopt : rankOf(children.at(i));
        if (!other)
            continue;
        if (*other <= rank)
            break;
        under = static_cast<QWidget *>(children.at(i));
    }
    if (under)
        widget->stackUnder(under);
    else
        widget->raise();
}

void SpecOverlayLayer::release(QWidget *widget)
{
    widget->setProperty(rankProperty, QVariant());
}

bool SpecOverlayLayer::holds(const QWidget *widget, const QWidget *host)
{
    return widget && host && widget->parentWidget() == host && widget->property(rankProperty).isValid();
}
