#pragma once

#include <QList>
#include <QVariant>

#include <initializer_list>
#include <type_traits>
#include <utility>

// The standard defaults as a Setting reads and writes them.
namespace SettingStorage {
QVariant read(const char *key);
void write(const char *key, const QVariant &value);
// A Bool as the defaults read one: "true" or "yes" in any case, or a number
// other than 0; anything else is false.
bool toBool(const QVariant &stored);
} // namespace SettingStorage

// One value of a settings store with its place in the standard defaults: the
// key, the value it loads as when nothing (or something outside the allowed
// values) is stored, and the allowed values (none: any value of the type).
// It reads its stored value once, when made, and writes nothing then; every
// assignment stores the value at once, also an unchanged one. Stored values
// are checked only at load: an assignment stores any value.
template<typename T>
class Setting
{
public:
    // How a setter takes the value: scalars by value, the rest by reference.
    using Arg = std::conditional_t<std::is_scalar_v<T>, T, const T &>;

    Setting(const char *key, T fallback, std::initializer_list<T> allowed = {})
        : m_key(key)
        , m_fallback(std::move(fallback))
        , m_allowed(allowed)
        , m_value(load())
    {
    }

    const char *key() const { return m_key; }
    const T &value() const { return m_value; }

    // Stores `value`; true when it differs from the value held before.
    bool assign(Arg value)
    {
        SettingStorage::write(m_key, QVariant::fromValue(value));
        if (m_value == value)
            return false;
        m_value = value;
        return true;
    }

private:
    T load() const
    {
        const QVariant stored = SettingStorage::read(m_key);
        if (!stored.isValid())
            return m_fallback;
        const T value = fromStored(stored);
        return m_allowed.isEmpty() || m_allowed.contains(value) ? value : m_fallback;
    }

    // An unreadable integer reads as 0, which no allowed set holds.
    static T fromStored(const QVariant &stored)
    {
        if constexpr (std::is_same_v<T, bool>)
            return SettingStorage::toBool(stored);
        else
            return stored.value<T>();
    }

    const char *m_key;
    T m_fallback;
    QList<T> m_allowed;
    T m_value;
};
