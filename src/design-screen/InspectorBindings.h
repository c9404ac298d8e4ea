#pragma once

#include "design-screen/Binding.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <optional>

#include "design/SpecNode.h"
class UISpecStore;

// The inspector's bindings on the props of one node. Reads show a fixed
// default for an absent key or a value of another kind and write nothing;
// every write changes the node's props in place and then records the edit
// with the store (one call per change), so the store groups bursts into one
// undo step. A node that has left the document (deleted, or replaced by an
// undo) takes no writes and records nothing.
class InspectorBindings
{
public:
    InspectorBindings(SpecNode &node, UISpecStore &store);
    // The bindings handed out refer to this object.
    Q_DISABLE_COPY_MOVE(InspectorBindings)

    SpecNode *node() const { return m_node; }
    UISpecStore &store() const { return m_store; }

    // Text as typed, the empty text included (the key stays).
    Binding<QString> stringBinding(const QString &key, const QString &fallback) const;
    // Numbers, written as whole numbers cut toward zero.
    Binding<double> numberBinding(const QString &key, double fallback) const;
    // Booleans, false included.
    Binding<bool> boolBinding(const QString &key) const;
    // The colour a well shows; written as "#RRGGBB".
    Binding<QColor> colorBinding(const QString &key) const;

    // Sets one prop, then records the edit. False, with nothing changed or
    // recorded, when the node is no longer in the document.
    bool write(const QString &key, const QJsonValue &value) const;
    // Removes one prop, then records the edit (the colour row's clear button).
    bool remove(const QString &key) const;
    // Whether the node is still part of the open document.
    bool isInDocument() const;

    // Pure readers over a props object.
    static QString readString(const QJsonObject &props, const QString &key, const QString &fallback);
    static double readNumber(const QJsonObject &props, const QString &key, double fallback);
    static bool readBool(const QJsonObject &props, const QString &key);
    // A colour word as stored ("red", not "Red"), else "#"-led hex text,
    // else gray.
    static QColor readColor(const QJsonObject &props, const QString &key);
    // Whether the key holds text (the colour row's clear button shows).
    static bool holdsText(const QJsonObject &props, const QString &key);
    // The whole number a written number becomes: cut toward zero; none when
    // it is not finite or does not fit 64 bits.
    static std::optional<qint64> wholeNumber(double value);

private:
    QJsonObject props() const;

    QPointer<SpecNode> m_node;
    UISpecStore &m_store;
};
