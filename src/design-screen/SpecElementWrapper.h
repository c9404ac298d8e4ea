#pragma once

#include "design-screen/SpecViewContext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>

class QAction;
class SpecMenu;
class QWidget;

// What every wrapped element shares: its layout (SpecLayout) and its
// context menu, plus the entries of spec menus.
class SpecElementWrapper
{
public:
    // The element laid out; outside edit mode with its context menu.
    static QWidget *wrap(QWidget *element, const SpecViewContext &context);
    // The item objects of a "contextMenu" value: all objects, at least one.
    static std::optional<QJsonArray> contextMenuItems(const QJsonValue &value);
    // One entry per item; choosing one runs its action outside edit mode.
    static void addMenuItems(SpecMenu &menu, const QJsonArray &items, SpecState &state, UISpecStore &store);
    static void runMenuItemAction(const QJsonObject &item, SpecState &state, UISpecStore &store);
};
