/*
 * Puts an element into its layout frame and, outside edit mode, gives the resulting widget a
 * context menu. The menu is built anew from the JSON entries at each request, and a chosen entry
 * runs its action only if edit mode is still off.
 */
#include "design-screen/SpecElementWrapper.h"

#include "design-screen/SpecActionRunner.h"
#include "design-screen/SpecLayout.h"
#include "design-screen/SpecMenu.h"
#include "design-screen/SpecSymbols.h"
#include "design/SpecAttributes.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

QWidget *SpecElementWrapper::wrap(QWidget *element, const SpecViewContext &context)
{
    QWidget *laidOut = SpecLayout::of(context.node).apply(element);
    if (context.store.editing())
        return laidOut;
    const auto items = contextMenuItems(context.node.props().value(QLatin1String("contextMenu")));
    if (!items)
        return laidOut;
    // Set on the laid-out widget rather than the element, so a right click on the padding opens
    // the menu too.
    laidOut->setContextMenuPolicy(Qt::CustomContextMenu);
    // The context is a local of the caller, so the handler captures the objects it refers to, not
    // the context itself.
    SpecState *state = &context.state;
    UISpecStore *store = &context.store;
    const QJsonArray entries = *items;
    QObject::connect(laidOut, &QWidget::customContextMenuRequested, laidOut, [laidOut, entries, state, store](QPoint at) {
        auto *menu = new SpecMenu(laidOut);
        menu->setObjectName(QStringLiteral("specContextMenu"));
        // popup() returns at once, so the menu must outlive this handler. Without the attribute
        // each request would leave one more menu under laidOut.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        addMenuItems(*menu, entries, *state, *store);
        menu->popup(laidOut->mapToGlobal(at));
    });
    return laidOut;
}

std::optional<QJsonArray> SpecElementWrapper::contextMenuItems(const QJsonValue &value)
{
    const QJsonArray items = value.toArray();
    if (!value.isArray() || items.isEmpty())
        return std::nullopt;
    // One entry that is no object rejects the whole list: [{...}, 3] gives no menu at all.
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            return std::nullopt;
    }
    return items;
}

void SpecElementWrapper::addMenuItems(SpecMenu &menu, const QJsonArray &items, SpecState &stateRef, UISpecStore &storeRef)
{
    // The menu can stay open while state or store go away, so the pointers are checked when an
    // entry is chosen.
    QPointer<SpecState> state(&stateRef);
    QPointer<UISpecStore> store(&storeRef);
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString label = SpecAttributes::text(item.value(QLatin1String("label"))).value_or(QString());
        QAction *action = menu.addAction(label);
        const bool destructive = item.value(QLatin1String("destructive")).toBool(false);
        SpecMenu::markDestructive(action, destructive);
        // The colour is drawn into the icon's pixmap, so it is picked here: SpecMenu recolours
        // only the text.
        const QColor ink = destructive ? SpecMenu::destructiveColor : menu.palette().color(QPalette::WindowText);
        if (const auto icon = SpecAttributes::text(item.value(QLatin1String("icon"))))
            action->setIcon(QIcon(SpecSymbols::pixmap(*icon, ink, 16)));
        QObject::connect(action, &QAction::triggered, &menu, [item, state, store] {
            if (state && store)
                runMenuItemAction(item, *state, *store);
        });
    }
}

void SpecElementWrapper::runMenuItemAction(const QJsonObject &item, SpecState &state, UISpecStore &store)
{
    if (store.editing())
        return;
    SpecActionRunner::run(item.value(QLatin1String("action")), state, store);
}
