/*
 * Builds the Qt widgets for the container-like nodes of a spec: stacks, scroll views, lists,
 * cards, chips, charts, tab bars and menus. Each builder reads its props from the context, falls
 * back to defaults, and returns a widget without a parent for the caller to place. Child nodes are
 * rendered through childRenderer, and columns and rows share childStack, whose size policy tells
 * the outer layout whether to grow. Chips and tabs keep their selection in the shared SpecState
 * under a key and redraw when its strings change.
 */
#include "design-screen/SpecContainerViews.h"

#include "theme/Color.h"
#include "design-screen/SpecChip.h"
#include "design-screen/SpecContentViews.h"
#include "design-screen/SpecElementWrapper.h"
#include "design-screen/ShadowIfPresent.h"
#include "design-screen/SpecHeatmap.h"
#include "design-screen/SpecHug.h"
#include "design-screen/SpecMenu.h"
#include "design-screen/SpecOverlayLayer.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/SpecRoundedBox.h"
#include "design-screen/SpecSymbols.h"
#include "design-screen/SpecTabItem.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecAttributes.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineSeries>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
// Leading leaves the switch and shares the final return, which also covers a value outside the
// enum. The vertical version below does the same with centre.
Qt::Alignment horizontalFlag(SpecHorizontalAlignment alignment)
{
    switch (alignment) {
    case SpecHorizontalAlignment::center: return Qt::AlignHCenter;
    case SpecHorizontalAlignment::trailing: return Qt::AlignRight;
    case SpecHorizontalAlignment::leading: break;
    }
    return Qt::AlignLeft;
}

Qt::Alignment verticalFlag(SpecVerticalAlignment alignment)
{
    switch (alignment) {
    case SpecVerticalAlignment::top: return Qt::AlignTop;
    case SpecVerticalAlignment::bottom: return Qt::AlignBottom;
    case SpecVerticalAlignment::center: break;
    }
    return Qt::AlignVCenter;
}

SpecRenderer *childRenderer(const SpecViewContext &context, SpecNode *child)
{
    return new SpecRenderer(*child, context.state, context.store, context.images);
}

// A column or row of the children; a spacer child takes the leftover space
// along the stack only.
QWidget *childStack(const SpecViewContext &context, bool vertical, Qt::Alignment crossAlignment, int spacing)
{
    auto *stack = new QWidget;
    auto *layout = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Records whether some child grows along the stack. The stack's own size policy is derived
    // from it at the end, so a spacer deep inside nested stacks can still make the outer ones
    // grow.
    bool expands = false;
    for (SpecNode *child : context.node.children()) {
        SpecRenderer *renderer = childRenderer(context, child);
        if (child->type().toLower() == QLatin1String("spacer")) {
            // Keeps the spacer's minimum length along the stack and drops the one across it: in a
            // column a minimum of 20 by 20 becomes 0 by 20, so the spacer cannot widen the column.
            // The content gets the same minimum as its renderer, or its old one would still count.
            const QSize least = renderer->content()->minimumSize();
            renderer->setMinimumSize(vertical ? QSize(0, least.height()) : QSize(least.width(), 0));
            renderer->content()->setMinimumSize(renderer->minimumSize());
            renderer->setSizePolicy(vertical ? QSizePolicy::Minimum : QSizePolicy::Expanding,
                                    vertical ? QSizePolicy::Expanding : QSizePolicy::Minimum);
            // Spacers have stretch 1 and the other children 0, so several spacers share the free
            // space equally.
            layout->addWidget(renderer, 1);
            expands = true;
            continue;
        }
        // An alignment caps a child at its size hint; a child that fills
        // the cross axis takes the whole breadth instead.
        const QSizePolicy policy = renderer->sizePolicy();
        const bool fillsAcross = (vertical ? policy.horizontalPolicy() : policy.verticalPolicy()) & QSizePolicy::ExpandFlag;
        Qt::Alignment alignment = fillsAcross ? Qt::Alignment() : crossAlignment;
        // In a column the cross alignment covers only the horizontal direction, so the vertical
        // part is added here. In a row the cross alignment is already the vertical part.
        if (vertical)
            alignment |= SpecHug::vertical(renderer);
        layout->addWidget(renderer, 0, alignment);
        if ((vertical ? policy.verticalPolicy() : policy.horizontalPolicy()) & QSizePolicy::ExpandFlag)
            expands = true;
    }
    // Along its own direction the stack expands only if a child does. A column without such a
    // child is Fixed and keeps its natural height, and a row is Fixed in height in either case.
    if (vertical)
        stack->setSizePolicy(QSizePolicy::Preferred, expands ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    else
        stack->setSizePolicy(expands ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    return stack;
}

QStringList textItems(const QJsonValue &value)
{
    QStringList items;
    // One entry that is no string voids the whole list: ["a", 2, "b"] gives an empty list, not "a"
    // and "b". A value that is no array also gives an empty list.
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return {};
        items.append(item.toString());
    }
    return items;
}
} // namespace

QWidget *SpecContainerViews::stackView(const SpecViewContext &context, bool vertical)
{
    // The same "align" prop is read as a horizontal alignment for a column and as a vertical one
    // for a row.
    const Qt::Alignment cross = vertical ? horizontalFlag(SpecAttributes::horizontalAlignmentFor(context.prop("align")))
                                         : verticalFlag(SpecAttributes::verticalAlignmentFor(context.prop("align")));
    QWidget *stack = childStack(context, vertical, cross, context.spacing());
    stack->setObjectName(vertical ? QStringLiteral("specVStack") : QStringLiteral("specHStack"));
    return SpecElementWrapper::wrap(stack, context);
}

QWidget *SpecContainerViews::overlayStackView(const SpecViewContext &context)
{
    auto *overlay = new QWidget;
    overlay->setObjectName(QStringLiteral("specZStack"));
    auto *layout = new QGridLayout(overlay);
    layout->setContentsMargins(0, 0, 0, 0);
    for (SpecNode *child : context.node.children()) {
        SpecRenderer *renderer = childRenderer(context, child);
        // The children share one grid cell, so they overlap around a common centre and the cell is
        // as large as the largest needs. Raising each in turn puts later children in front of
        // earlier ones.
        layout->addWidget(renderer, 0, 0, Qt::AlignCenter);
        renderer->raise();
    }
    return overlay;
}

QWidget *SpecContainerViews::scrollView(const SpecViewContext &context)
{
    const QJsonValue axis = context.prop("axis");
    // A string starting with "h" in either case selects horizontal; a missing axis or another
    // value scrolls vertically.
    const bool horizontal = axis.isString() && axis.toString().toLower().startsWith(QLatin1Char('h'));
    // A horizontal scroll view centres its children vertically and does not read "align".
    const Qt::Alignment cross = horizontal ? Qt::AlignVCenter
                                           : horizontalFlag(SpecAttributes::horizontalAlignmentFor(context.prop("align")));
    auto *area = new QScrollArea;
    area->setObjectName(horizontal ? QStringLiteral("specHorizontalScroll") : QStringLiteral("specVerticalScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    QWidget *content = childStack(context, !horizontal, cross, context.spacing());
    // Children drawn at an offset stay inside the scroll view and scroll with it.
    SpecOverlayLayer::markHost(content);
    if (!horizontal) {
        // The layer spans the whole view, the children kept at its top, so
        // what is drawn below the last of them still shows.
        static_cast<QBoxLayout *>(content->layout())->addStretch();
        // A column without growing children comes back Fixed, which would hold the content at its
        // natural height. Preferred lets the scroll area enlarge it to the full viewport.
        content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // The content must have its layout before it is handed over, and the area owns it from here
    // on.
    area->setWidget(content);
    area->setSizePolicy(QSizePolicy::Expanding, horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    // The scroll bar's height is added to the content's, so the bar does not cover the children
    // when it appears: content 60 high with a bar of 14 gives 74.
    if (horizontal)
        area->setFixedHeight(area->widget()->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
    return area;
}

QWidget *SpecContainerViews::listView(const SpecViewContext &context)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("specList"));
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QList<SpecNode *> &children = context.node.children();
    for (int i = 0; i < children.size(); ++i) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("specListRow"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 8, 0, 8);
        SpecRenderer *renderer = childRenderer(context, children.at(i));
        // The renderer gets the row's stretch but is aligned left, so it stays at its natural
        // width instead of filling the row.
        rowLayout->addWidget(renderer, 1, Qt::AlignLeft | SpecHug::vertical(renderer));
        layout->addWidget(row);
        // Lines go between rows only: three children give two separators, and a single child or
        // none gives no line.
        if (i + 1 < children.size()) {
            auto *separator = new QWidget;
            separator->setObjectName(QStringLiteral("specListSeparator"));
            separator->setFixedHeight(1);
            separator->setAttribute(Qt::WA_StyledBackground);
            separator->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.12);"));
            layout->addWidget(separator);
        }
    }
    // The fixed vertical policy keeps the list at its natural height, so spare room is not spread
    // over the rows.
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return list;
}

QWidget *SpecContainerViews::cardView(const SpecViewContext &context)
{
    auto *card = new SpecRoundedBox;
    card->setObjectName(QStringLiteral("specCard"));
    const double corner = SpecAttributes::length(context.prop("corner")).value_or(12);
    card->setRadius(corner);
    card->setClipsChildren(true);
    const auto gradient = specColorList(context.prop("gradient"));
    // The first match decides the fill: "frosted" beats a gradient, and a gradient beats
    // "background". Only a real boolean true counts as frosted. A card with none of these gets a
    // faint white, 15 out of 255 in alpha.
    if (context.prop("frosted").toBool(false)) {
        card->setFill(Color::withOpacity(card->palette().color(QPalette::Window).lighter(130), 0.55));
        card->setProperty("frosted", true);
    } else if (gradient) {
        card->setGradient(*gradient);
    } else {
        card->setFill(specColor(context.prop("background")).value_or(QColor(255, 255, 255, 15)));
    }
    auto *layout = new QVBoxLayout(card);
    const int padding = qRound(SpecAttributes::length(context.prop("padding")).value_or(16));
    layout->setContentsMargins(padding, padding, padding, padding);
    QWidget *column = childStack(context, true, horizontalFlag(SpecAttributes::horizontalAlignmentFor(context.prop("align"))),
                                 context.spacing());
    layout->addWidget(column, 0, SpecHug::vertical(column));
    // The card takes over the column's vertical policy, so a card holding a spacer grows with its
    // surroundings and other cards keep their natural height.
    card->setSizePolicy(QSizePolicy::Expanding, column->sizePolicy().verticalPolicy());
    ShadowIfPresent{context.prop("shadow")}.apply(card);
    return card;
}

QWidget *SpecContainerViews::chipsView(const SpecViewContext &context)
{
    const QStringList items = textItems(context.prop("items"));
    const QString key = context.text("key").value_or(QStringLiteral("chips"));
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("specChips"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The callbacks capture pointers to the state and the store instead of the context, which is
    // only a reference parameter of this call. Both objects must outlive the widgets.
    SpecState *state = &context.state;
    UISpecStore *store = &context.store;
    QList<SpecChip *> chips;
    for (const QString &item : items) {
        auto *chip = new SpecChip(item, context.color());
        SpecContentViews::makeInert(chip, store->editing());
        // A click only writes the state; the chips change their look when stringsChanged runs
        // refresh. Editing mode is tested at click time too, as it may differ from when the chip
        // was built.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [state, store, key, item] {
            if (!store->editing())
                state->setString(key, item);
        });
        layout->addWidget(chip, 0, Qt::AlignVCenter);
        chips.append(chip);
    }
    layout->addStretch(1);
    area->setWidget(row);
    const auto refresh = [chips, items, state, key] {
        const QString stored = state->string(key);
        // With nothing stored the first item is shown as selected, but that default is not written
        // to the state. A stored text that matches no item leaves the chips unselected, and equal
        // items are selected together.
        const QString selected = stored.isEmpty() ? items.value(0) : stored;
        for (SpecChip *chip : chips)
            chip->setSelected(!items.isEmpty() && chip->text() == selected);
    };
    refresh();
    QObject::connect(state, &SpecState::stringsChanged, area, refresh);
    // The row has its chips by now, so its hint gives the real height. With both scroll bars off,
    // no room is added for one.
    area->setFixedHeight(row->sizeHint().height());
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return area;
}

QWidget *SpecContainerViews::heatmapView(const SpecViewContext &context)
{
    auto *heatmap = new SpecHeatmap(specNumberList(context.prop("values")), context.color());
    heatmap->setObjectName(QStringLiteral("specHeatmap"));
    return heatmap;
}

QStringList SpecContainerViews::chartCategories(int count, const QStringList &labels)
{
    QStringList categories;
    // Gives exactly one category per value: a count of 3 with the single label "Mon" yields "Mon",
    // "2" and "3". Surplus labels are dropped.
    for (int i = 0; i < count; ++i)
        categories.append(i < labels.size() ? labels.at(i) : QString::number(i + 1));
    return categories;
}

QWidget *SpecContainerViews::chartView(const SpecViewContext &context)
{
    const QList<double> values = specNumberList(context.prop("values"));
    const QStringList categories = chartCategories(int(values.size()), textItems(context.prop("labels")));
    const bool line = context.text("kind").value_or(QString()).toLower() == QLatin1String("line");
    const QColor color = context.color();
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    auto *axisX = new QBarCategoryAxis;
    axisX->append(categories);
    auto *axisY = new QValueAxis;
    // The axis starts at 0, so the search for its top does too, and non-finite values count as 0.
    // Values of 3 and 8 give the range 0 to 8. If no value is above 0, the range becomes 0 to 1
    // instead of empty.
    double top = 0;
    for (double value : values)
        top = std::max(top, std::isfinite(value) ? value : 0.0);
    axisY->setRange(0, top > 0 ? top : 1);
    axisY->setLabelFormat(QStringLiteral("%g"));
    // The axes must belong to the chart before a series can attach to them, and in both branches
    // below the series is added to the chart before it is attached.
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(axisX), static_cast<QAbstractAxis *>(axisY)}) {
        axis->setLabelsColor(chart->palette().color(QPalette::WindowText));
        axis->setLabelsFont(SpecTextFonts::system(9));
    }
    if (line) {
        auto *series = new QLineSeries;
        series->setName(QStringLiteral("y"));
        // A category axis puts its entries at 0, 1, 2 and so on, so using the index as x places
        // each point over its own label.
        for (int i = 0; i < values.size(); ++i)
            series->append(i, values.at(i));
        series->setColor(color);
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    } else {
        auto *set = new QBarSet(QStringLiteral("y"));
        for (double value : values)
            set->append(value);
        set->setColor(color);
        set->setBorderColor(color);
        auto *series = new QBarSeries;
        series->append(set);
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }
    // The view owns the chart, which in turn owns the axes and series added to it.
    auto *view = new QChartView(chart);
    view->setObjectName(QStringLiteral("specChart"));
    // The chart kind and category names are kept as properties, so they can be read from the view
    // without going through its series.
    view->setProperty("lineChart", line);
    view->setProperty("categories", categories);
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setFixedHeight(qRound(SpecAttributes::length(context.prop("height")).value_or(160)));
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    SpecContentViews::makeInert(view, context.store.editing());
    return view;
}

QWidget *SpecContainerViews::tabBarView(const SpecViewContext &context)
{
    QList<QJsonObject> items;
    for (const QJsonValue &item : context.prop("items").toArray()) {
        // One entry that is no object discards those already collected, so the bar has either its
        // full set of tabs or none.
        if (!item.isObject()) {
            items.clear();
            break;
        }
        items.append(item.toObject());
    }
    const QString key = context.text("key").value_or(QStringLiteral("tabbar"));
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("specTabBar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 8, 0, 8);
    SpecState *state = &context.state;
    UISpecStore *store = &context.store;
    QList<SpecTabItem *> tabs;
    for (const QJsonObject &item : items) {
        const QString label = SpecAttributes::text(item.value(QLatin1String("label"))).value_or(QString());
        const QString icon = SpecAttributes::text(item.value(QLatin1String("icon"))).value_or(QStringLiteral("circle"));
        auto *tab = new SpecTabItem(icon, label, context.color());
        SpecContentViews::makeInert(tab, store->editing());
        // The tab's label, not its position, is what gets stored, so a later change of order keeps
        // the same tab selected, and tabs with equal labels are selected together.
        QObject::connect(tab, &QAbstractButton::clicked, tab, [state, store, key, label] {
            if (!store->editing())
                state->setString(key, label);
        });
        layout->addWidget(tab, 1);
        tabs.append(tab);
    }
    const auto refresh = [tabs, state, key] {
        const QString stored = state->string(key);
        // An empty stored string selects the first tab without writing to the state. Otherwise the
        // label must match exactly, and a stored text matching no tab leaves the bar without a
        // selection.
        for (int i = 0; i < tabs.size(); ++i)
            tabs.at(i)->setSelected(stored.isEmpty() ? i == 0 : tabs.at(i)->text() == stored);
    };
    refresh();
    QObject::connect(state, &SpecState::stringsChanged, bar, refresh);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return bar;
}

QWidget *SpecContainerViews::menuView(const SpecViewContext &context)
{
    const QString title = context.text("label").value_or(QStringLiteral("Menu"));
    const auto icon = context.text("icon");
    // Only the exact string "floating" counts, the same test the inspector's menu section uses.
    const bool floating = context.prop("style") == QJsonValue(QStringLiteral("floating"));
    const double size = SpecAttributes::length(context.prop("size")).value_or(18);
    const QColor tint = context.color();
    auto *button = new QToolButton;
    button->setObjectName(floating ? QStringLiteral("specFloatingMenu") : QStringLiteral("specMenu"));
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new SpecMenu(button);
    menu->setObjectName(QStringLiteral("specMenuItems"));
    // Without usable items the menu stays empty but is still set on the button.
    const auto items = SpecElementWrapper::contextMenuItems(context.prop("items"));
    if (items)
        SpecElementWrapper::addMenuItems(*menu, *items, context.state, context.store);
    button->setMenu(menu);
    const QColor text = button->palette().color(QPalette::ButtonText);
    if (floating) {
        // The side is the icon size plus 26, so the default 18 gives 44, and the corner radius of
        // half of that, 22, makes the button a circle. Changing one of them alone would lose the
        // round shape.
        const int side = qRound(size) + 26;
        button->setFixedSize(side, side);
        button->setIcon(QIcon(SpecSymbols::pixmap(icon.value_or(QStringLiteral("ellipsis")), text, size)));
        button->setIconSize(QSize(qRound(size), qRound(size)));
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: rgba(128,128,128,0.35); }"
                                             " QToolButton::menu-indicator { image: none; }").arg(side / 2));
        // The button takes ownership of the effect, whose alpha of 51 is a fifth of full black.
        auto *shadow = new QGraphicsDropShadowEffect(button);
        shadow->setColor(QColor(0, 0, 0, 51));
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 2);
        button->setGraphicsEffect(shadow);
    } else if (icon) {
        // With an icon the title is left out, and the tint goes into the pixmap instead of the
        // palette.
        button->setIcon(QIcon(SpecSymbols::pixmap(*icon, tint, size)));
        button->setIconSize(QSize(qRound(size), qRound(size)));
        button->setAutoRaise(true);
    } else {
        button->setText(title);
        // Changes a copy of the palette, so only this button's text takes the tint.
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, tint);
        button->setPalette(palette);
        button->setAutoRaise(true);
    }
    SpecContentViews::makeInert(button, context.store.editing());
    return button;
}
