/*
 * Ties editor rows to the JSON props of one node. A binding pairs a reader, which looks its key up
 * afresh on each call, with a writer that ends in write(); that copies the props, changes one key,
 * sets the copy on the node and notifies the store. The closures capture this object, so it must
 * outlive the bindings it hands out.
 */
#include "design-screen/InspectorBindings.h"

#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "theme/Color.h"

#include <cmath>

InspectorBindings::InspectorBindings(SpecNode &node, UISpecStore &store)
    : m_node(&node)
    , m_store(store)
{
}

QJsonObject InspectorBindings::props() const
{
    // Once the node is destroyed the QPointer is null, and the readers then see an empty object
    // and give their fallbacks.
    return m_node ? m_node->props() : QJsonObject();
}

Binding<QString> InspectorBindings::stringBinding(const QString &key, const QString &fallback) const
{
    return {[this, key, fallback] { return readString(props(), key, fallback); },
            [this, key](const QString &text) { write(key, text); }};
}

Binding<double> InspectorBindings::numberBinding(const QString &key, double fallback) const
{
    return {[this, key, fallback] { return readNumber(props(), key, fallback); },
            [this, key](const double &value) {
                // A value of 12.9 is stored as 12 and -3.7 as -3; NaN or 1e300 has no whole number
                // here, so the old prop stays.
                if (const std::optional<qint64> whole = wholeNumber(value))
                    write(key, *whole);
            }};
}

Binding<bool> InspectorBindings::boolBinding(const QString &key) const
{
    return {[this, key] { return readBool(props(), key); }, [this, key](const bool &on) { write(key, on); }};
}

Binding<QColor> InspectorBindings::colorBinding(const QString &key) const
{
    return {[this, key] { return readColor(props(), key); },
            [this, key](const QColor &colour) { write(key, Color::hexString(colour)); }};
}

bool InspectorBindings::isInDocument() const
{
    SpecNode *root = m_store.root();
    // Being alive is not enough, since a removed node can still exist. Comparing the pointer as
    // well rules out another node that carries the same id.
    return m_node && root && UISpecStore::findNode(m_node->id(), root) == m_node;
}

bool InspectorBindings::write(const QString &key, const QJsonValue &value) const
{
    if (!isInDocument())
        return false;
    QJsonObject changed = m_node->props();
    changed.insert(key, value);
    m_node->setProps(changed);
    m_store.noteEdit();
    return true;
}

bool InspectorBindings::remove(const QString &key) const
{
    if (!isInDocument())
        return false;
    QJsonObject changed = m_node->props();
    changed.remove(key);
    m_node->setProps(changed);
    m_store.noteEdit();
    return true;
}

QString InspectorBindings::readString(const QJsonObject &props, const QString &key, const QString &fallback)
{
    const QJsonValue value = props.value(key);
    // An empty stored string counts as text and is returned as it is; a stored 3 gives the
    // fallback.
    return value.isString() ? value.toString() : fallback;
}

double InspectorBindings::readNumber(const QJsonObject &props, const QString &key, double fallback)
{
    const QJsonValue value = props.value(key);
    return value.isDouble() ? value.toDouble() : fallback;
}

bool InspectorBindings::readBool(const QJsonObject &props, const QString &key)
{
    return props.value(key).toBool(false);
}

QColor InspectorBindings::readColor(const QJsonObject &props, const QString &key)
{
    // Looked up once; the dereference relies on Color knowing the word "gray".
    static const QColor gray = *Color::fromName(QStringLiteral("gray"));
    const QJsonValue value = props.value(key);
    if (!value.isString())
        return gray;
    const QString text = value.toString();
    if (const std::optional<QColor> named = Color::fromName(text))
        return *named;
    return text.startsWith(u'#') ? Color::fromHex(text) : gray;
}

bool InspectorBindings::holdsText(const QJsonObject &props, const QString &key)
{
    return props.value(key).isString();
}

std::optional<qint64> InspectorBindings::wholeNumber(double value)
{
    // 2^63 is exact as a double; every double below it and at or above -2^63
    // converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // NaN compares false with both bounds below, so without this test it would reach the cast,
    // which is undefined for it.
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // The bounds differ on purpose: 2^63 is one too large for qint64, while -2^63 is its smallest
    // value and passes.
    if (whole >= limit || whole < -limit)
        return std::nullopt;
    return static_cast<qint64>(whole);
}
