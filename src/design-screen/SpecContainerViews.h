#pragma once

#include "design-screen/SpecViewContext.h"

#include <QList>
#include <QString>

class QWidget;

// The views of the container and composite kinds: stacks, overlay stack,
// scroll, list, card, chips, heatmap, chart, tab bar and menu. Containers
// render each child with a renderer of its own.
class SpecContainerViews
{
public:
    // Wraps the stack itself: the kind switch doesn't wrap it again.
    static QWidget *stackView(const SpecViewContext &context, bool vertical);
    static QWidget *overlayStackView(const SpecViewContext &context);
    static QWidget *scrollView(const SpecViewContext &context);
    static QWidget *listView(const SpecViewContext &context);
    static QWidget *cardView(const SpecViewContext &context);
    static QWidget *chipsView(const SpecViewContext &context);
    static QWidget *heatmapView(const SpecViewContext &context);
    static QWidget *chartView(const SpecViewContext &context);
    static QWidget *tabBarView(const SpecViewContext &context);
    static QWidget *menuView(const SpecViewContext &context);

    // The x category of each chart value: its label, else its position from 1.
    static QStringList chartCategories(int count, const QStringList &labels);
};
