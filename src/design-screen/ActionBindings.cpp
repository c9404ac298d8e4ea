/*
 * Reads and writes the "action" object in a node's props through the node's InspectorBindings.
 * Nothing is cached: each read starts from the node's current props. The setters all end in
 * writeEntries, which merges into the current object and stores it whole.
 */
#include "design-screen/ActionBindings.h"

#include "design-screen/InspectorBindings.h"
#include "design/SpecNode.h"

ActionBindings::ActionBindings(const InspectorBindings &bindings)
    : m_bindings(bindings)
{
}

QJsonObject ActionBindings::action() const
{
    // Without a node this reads as an empty object, so kind() gives "alert" and text entries are
    // empty.
    const SpecNode *node = m_bindings.node();
    return node ? actionObject(node->props()) : QJsonObject();
}

QString ActionBindings::kind() const
{
    return kindOf(action());
}

Binding<QString> ActionBindings::actionBinding(const QString &entry) const
{
    // Copies: a binding may outlive the ActionBindings that made it.
    return {[self = *this, entry] { return entryOf(self.action(), entry); },
            [self = *this, entry](const QString &text) { self.writeEntries({{entry, text}}); }};
}

void ActionBindings::setActionKind(const QString &word) const
{
    writeEntries({{QStringLiteral("type"), word}});
}

void ActionBindings::setNavigateTarget(const QString &path) const
{
    // Both entries go in one write, so the kind and its target change together.
    writeEntries({{QStringLiteral("type"), QStringLiteral("navigate")}, {QStringLiteral("screen"), path}});
}

void ActionBindings::writeEntries(const QJsonObject &entries) const
{
    // Other entries survive: {type: open, url: x} given the target home.json becomes {type:
    // navigate, url: x, screen: home.json}.
    QJsonObject changed = action();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        changed.insert(it.key(), it.value());
    m_bindings.write(QLatin1StringView(Key), changed);
}

QJsonObject ActionBindings::actionObject(const QJsonObject &props)
{
    return props.value(QLatin1StringView(Key)).toObject();
}

QString ActionBindings::kindOf(const QJsonObject &action)
{
    const QJsonValue type = action.value(QStringLiteral("type"));
    return type.isString() ? type.toString() : QStringLiteral("alert");
}

QString ActionBindings::entryOf(const QJsonObject &action, const QString &entry)
{
    const QJsonValue value = action.value(entry);
    return value.isString() ? value.toString() : QString();
}
