#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

// One element of a UI spec: its kind, its attributes as read (opaque JSON
// values, kept across reading and writing) and its child elements. Views
// observe a node and redraw when one of the three changes.
//
// The tree is strict: a node owns its children (they are its QObject
// children), knows no parent of its own, and occurs once. Every node made
// here gets a fresh id; ids never reach a file.
class SpecNode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QJsonObject props READ props WRITE setProps NOTIFY propsChanged)

public:
    // Offsets beyond these mark a node as far from its place (isFarOffset).
    static constexpr double FarOffsetX = 150.0;
    static constexpr double FarOffsetY = 400.0;

    SpecNode(QString type, QJsonObject props, QList<SpecNode *> children = {}, QObject *parent = nullptr);

    QUuid id() const { return m_id; }
    QString type() const { return m_type; }
    void setType(const QString &type);
    QJsonObject props() const { return m_props; }
    void setProps(const QJsonObject &props);
    const QList<SpecNode *> &children() const { return m_children; }
    // Takes the new children; a former child left out and still owned here
    // is deleted once control returns to the event loop, unless another
    // owner took it by then (a node moved elsewhere stays alive).
    void setChildren(const QList<SpecNode *> &children);

    // A new tree from a node object; never fails. "type" when it is text,
    // else "vstack"; the objects of "children" (other elements skipped),
    // then the object of "child"; the whole object as the attributes.
    static SpecNode *fromJSON(const QJsonObject &object, QObject *parent = nullptr);
    // The node and its subtree: the attributes without "children" and
    // "child", "type" set, and "children" only when there are some.
    QJsonObject toJSON() const;
    // A deep copy with new ids.
    SpecNode *clone(QObject *parent = nullptr) const;

    // The screens this subtree navigates to, depth first, parent first:
    // object actions of type navigate, goto or screen (any letter case),
    // naming "screen", else "to". Repeats stay.
    QStringList navigationTargets() const;
    // The node's line in the layers list ("Text · Hello", "Button · Go").
    QString layerTitle() const;
    // Whether the "x" or "y" offset moves the node far from its own place
    // (beyond 150 sideways or 400 up or down), so that it may lie off the
    // visible canvas. Only numbers count; text and a missing key read as 0.
    bool isFarOffset() const;

signals:
    void typeChanged();
    void propsChanged();
    void childrenChanged();

private:
    QString textProp(const QString &name) const;
    void collectNavigationTargets(QStringList &targets) const;

    const QUuid m_id;
    QString m_type;
    QJsonObject m_props;
    QList<SpecNode *> m_children;
};
