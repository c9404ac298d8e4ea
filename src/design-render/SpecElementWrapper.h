#pragma once

#include "design-render/SpecViewContext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>

class QAction;
class QMenu;
class QWidget;

// The layout attributes every wrapped element shares ("pad", "width",
// "height", "fill") and its context menu, plus the entries of spec menus.
class SpecElementWrapper
{
public:
    struct Layout {
        std::optional<double> padding;
        std::optional<double> width;
        std::optional<double> height;
        bool fill = false;
    };

    static Layout layoutOf(const SpecNode &node);
    // The element laid out; outside edit mode with its context menu.
    static QWidget *wrap(QWidget *element, const SpecViewContext &context);
    // Padding, then the fixed frame, then the full-width frame.
    static QWidget *applyLayout(QWidget *element, const Layout &layout);
    // The item objects of a "contextMenu" value: all objects, at least one.
    static std::optional<QJsonArray> contextMenuItems(const QJsonValue &value);
    // One entry per item; choosing one runs its action outside edit mode.
    static void addMenuItems(QMenu &menu, const QJsonArray &items, SpecState &state, UISpecStore &store);
    static void runMenuItemAction(const QJsonObject &item, SpecState &state, UISpecStore &store);
};
