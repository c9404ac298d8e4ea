#pragma once

#include "design-screen/Binding.h"

#include <QJsonObject>
#include <QString>

class InspectorBindings;

// The "action" prop of a button as the inspector edits it: an object with
// "type" ("alert", "open" or "navigate") and "message", "url" or "screen".
// A prop that is no object (absent, the "alert:" text shorthand, anything
// else) reads as an empty object and is replaced by an object at the first
// write. Writes set only their own entries and never remove one; URLs and
// screen names are stored as typed (the action runner decides what runs).
// Refers to the node's InspectorBindings, which must outlive it.
class ActionBindings
{
public:
    static constexpr auto Key = "action";

    explicit ActionBindings(const InspectorBindings &bindings);

    QJsonObject action() const;
    QString kind() const;
    // One text entry of the object ("message", "url").
    Binding<QString> actionBinding(const QString &entry) const;
    void setActionKind(const QString &word) const;
    // Navigates to `path`: "type" becomes "navigate" and "screen" the path.
    void setNavigateTarget(const QString &path) const;

    // Pure readers.
    static QJsonObject actionObject(const QJsonObject &props);
    // "type" when it is text, as stored; else "alert".
    static QString kindOf(const QJsonObject &action);
    static QString entryOf(const QJsonObject &action, const QString &entry);

private:
    void writeEntries(const QJsonObject &entries) const;

    const InspectorBindings &m_bindings;
};
