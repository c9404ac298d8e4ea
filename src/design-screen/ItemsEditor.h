#pragma once

#include <QJsonValue>
#include <QString>

class InspectorBindings;
class InspectorRows;
class QWidget;

// The list editor of a menu's "items" and of any node's "contextMenu": one
// row per item (label, icon, destructive switch, delete) and "Add item".
// Every write reads the list as stored now, checks the row's index, writes
// the whole list back and records the edit; a write that no longer fits is
// dropped. The rows are rebuilt when the number of items changes.
class ItemsEditor
{
public:
    static constexpr auto AddItemText = "Add item";

    static QWidget *build(const InspectorRows &rows, const QString &caption, const QString &key);

    // The writes, as the rows make them; false when nothing was written.
    static bool setItemField(const InspectorBindings &bindings, const QString &key, qsizetype index,
                             const QString &field, const QJsonValue &value);
    static bool removeItem(const InspectorBindings &bindings, const QString &key, qsizetype index);
    static bool addItem(const InspectorBindings &bindings, const QString &key);

private:
    static QWidget *itemRow(const InspectorRows &rows, const QString &key, qsizetype index);
};
