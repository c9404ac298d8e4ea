/*
 * Holds a screen as a tree of nodes, each with a type, a JSON attribute object and an ordered
 * child list, and converts it to and from JSON. Ownership follows QObject parents: the constructor
 * and setChildren make a node the parent of its children, so deleting it deletes its subtree.
 * Reading, writing, cloning and the search for navigation targets all recurse through the child
 * list. fromJSON keeps the whole source object as attributes, so toJSON has to replace the
 * structural keys with the node's current state.
 */
#include "design/SpecNode.h"

#include "core/AssignIfChanged.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QMetaObject>
#include <QPointer>

#include <cmath>

namespace {

const QString TypeKey = QStringLiteral("type");
const QString ChildrenKey = QStringLiteral("children");
const QString ChildKey = QStringLiteral("child");

QString lastPathComponent(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and returns the whole text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

SpecNode::SpecNode(QString type, QJsonObject props, QList<SpecNode *> children, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_type(std::move(type))
    , m_props(std::move(props))
    , m_children(std::move(children))
{
    // setParent moves ownership but doesn't touch the child list of a former parent node.
    for (SpecNode *child : m_children)
        child->setParent(this);
}

void SpecNode::setType(const QString &type)
{
    if (assignIfChanged(m_type, type))
        emit typeChanged();
}

void SpecNode::setProps(const QJsonObject &props)
{
    if (assignIfChanged(m_props, props))
        emit propsChanged();
}

void SpecNode::setChildren(const QList<SpecNode *> &children)
{
    // This compares pointers and their order, not what the nodes contain.
    if (m_children == children)
        return;
    const QList<SpecNode *> former = m_children;
    m_children = children;
    for (SpecNode *child : m_children)
        child->setParent(this);
    for (SpecNode *child : former) {
        // Going from [A, B] to [B, C], B is skipped as still listed and A is let go. A child that
        // already has another parent is left alone.
        if (m_children.contains(child) || child->parent() != this)
            continue;
        // With the parent cleared, the queued call can tell an adopted node from an abandoned one:
        // a parent at that point means it was taken. The guard turns null if the node is deleted
        // sooner.
        child->setParent(nullptr);
        // An editor moving the node elsewhere takes it before this runs.
        QPointer<SpecNode> guard(child);
        QMetaObject::invokeMethod(
            this,
            [guard] {
                if (guard && !guard->parent())
                    delete guard.data();
            },
            Qt::QueuedConnection);
    }
    // Sent once the list and the parents agree; removed nodes still exist while directly connected
    // slots run.
    emit childrenChanged();
}

SpecNode *SpecNode::fromJSON(const QJsonObject &object, QObject *parent)
{
    const QJsonValue type = object.value(TypeKey);
    QList<SpecNode *> children;
    for (const QJsonValue &element : object.value(ChildrenKey).toArray()) {
        if (element.isObject())
            children.append(fromJSON(element.toObject()));
    }
    // A single "child" object goes after those in "children": a and b there plus c here give a, b,
    // c, and toJSON writes all three under "children".
    const QJsonValue child = object.value(ChildKey);
    if (child.isObject())
        children.append(fromJSON(child.toObject()));
    // A missing type, or one that isn't text, becomes "vstack".
    return new SpecNode(type.isString() ? type.toString() : QStringLiteral("vstack"), object, children, parent);
}

QJsonObject SpecNode::toJSON() const
{
    QJsonObject object = m_props;
    // The attributes may still hold the subtree and type read by fromJSON, which setChildren and
    // setType don't update. Both child keys are dropped and the type overwritten, so that old
    // values aren't written out; a leaf gets no "children" key.
    object.remove(ChildrenKey);
    object.remove(ChildKey);
    object.insert(TypeKey, m_type);
    if (!m_children.isEmpty()) {
        QJsonArray children;
        for (const SpecNode *child : m_children)
            children.append(child->toJSON());
        object.insert(ChildrenKey, children);
    }
    return object;
}

SpecNode *SpecNode::clone(QObject *parent) const
{
    QList<SpecNode *> children;
    for (const SpecNode *child : m_children)
        children.append(child->clone());
    // The copy gets a new id from the constructor, which also adopts the cloned children.
    return new SpecNode(m_type, m_props, children, parent);
}

QStringList SpecNode::navigationTargets() const
{
    QStringList targets;
    collectNavigationTargets(targets);
    return targets;
}

void SpecNode::collectNavigationTargets(QStringList &targets) const
{
    const QJsonValue action = m_props.value(QStringLiteral("action"));
    if (action.isObject()) {
        const QJsonObject fields = action.toObject();
        const QString kind = fields.value(TypeKey).toString().toLower();
        // The kind matches in any case. A text "screen" wins over "to", even when empty. A node's
        // own target comes before those of its children, and duplicates stay.
        if (kind == u"navigate" || kind == u"goto" || kind == u"screen") {
            const QJsonValue screen = fields.value(QStringLiteral("screen"));
            const QJsonValue to = fields.value(QStringLiteral("to"));
            if (screen.isString())
                targets.append(screen.toString());
            else if (to.isString())
                targets.append(to.toString());
        }
    }
    // Into one list: a list per level copied upwards would cost the depth
    // times the targets.
    for (const SpecNode *child : m_children)
        child->collectNavigationTargets(targets);
}

QString SpecNode::layerTitle() const
{
    const QString kind = m_type.toLower();
    const QString dot = QStringLiteral(" \u00B7 ");
    if (kind == u"text" || kind == u"label")
        return QStringLiteral("Text") + dot + textProp(QStringLiteral("text"));
    if (kind == u"button")
        return QStringLiteral("Button") + dot + textProp(QStringLiteral("label"));
    if (kind == u"menu" || kind == u"popupmenu")
        return QStringLiteral("Menu") + dot + textProp(QStringLiteral("label"));
    // A text "assetPath" wins and shows its file name, so "a/b/cat.png" ends the title with
    // "cat.png"; otherwise the symbol name is shown.
    if (kind == u"image") {
        const QJsonValue asset = m_props.value(QStringLiteral("assetPath"));
        return QStringLiteral("Image") + dot
               + (asset.isString() ? lastPathComponent(asset.toString()) : textProp(QStringLiteral("systemName")));
    }
    return m_type;
}

bool SpecNode::isFarOffset() const
{
    const auto offset = [this](const char *key) {
        const QJsonValue value = m_props.value(QLatin1String(key));
        // Text such as "200" counts as 0 here, unlike in specNumber.
        return value.isDouble() ? value.toDouble() : 0.0;
    };
    // One axis beyond its limit is enough, in either direction; an offset equal to the limit isn't
    // far.
    return std::abs(offset("x")) > FarOffsetX || std::abs(offset("y")) > FarOffsetY;
}

QString SpecNode::textProp(const QString &name) const
{
    const QJsonValue value = m_props.value(name);
    // Gives empty text for a missing or non-text attribute, so a layer title then ends after the
    // dot.
    return value.isString() ? value.toString() : QString();
}
