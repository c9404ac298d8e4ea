#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

class UserDefaults;

// The defaults as a Setting reads and writes them.
namespace SettingStorage {
QVariant read(const UserDefaults &defaults, const char *key);
void write(UserDefaults &defaults, const char *key, const QVariant &value);
void remove(UserDefaults &defaults, const char *key);
// The same in the standard defaults.
QVariant read(const char *key);
void write(const char *key, const QVariant &value);
void remove(const char *key);
// The same for a key made at run time (a family's prefix and a name).
QVariant read(const QString &key);
void write(const QString &key, const QVariant &value);
void remove(const QString &key);
// A Bool as the defaults read one: "true" or "yes" in any case, or a number
// other than 0; anything else is false.
bool toBool(const QVariant &stored);
} // namespace SettingStorage

// One value of a settings store with its place in the store's defaults: the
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

    Setting(UserDefaults &defaults, const char *key, T fallback, std::initializer_list<T> allowed = {})
        : m_defaults(defaults)
        , m_key(key)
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
        SettingStorage::write(m_defaults, m_key, QVariant::fromValue(value));
        if (m_value == value)
            return false;
        m_value = value;
        return true;
    }

private:
    T load() const
    {
        const QVariant stored = SettingStorage::read(m_defaults, m_key);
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

    UserDefaults &m_defaults;
    const char *m_key;
    T m_fallback;
    QList<T> m_allowed;
    T m_value;
};

// A row of the settings table (config/SettingsTable.h): one key of the standard
// defaults and the value it reads as when nothing is stored. Unlike Setting it
// holds no value: every call goes to the defaults, so it sees each writer's
// change and is safe on any thread. Text reads as stored (untrimmed); a Bool
// reads as SettingStorage::toBool reads it.
template<typename T>
class SettingKey
{
public:
    // Rows of text, bytes or any value keep their fallback as Latin-1 text so
    // that a row is a constant.
    using Fallback = std::conditional_t<std::is_scalar_v<T>, T, const char *>;
    using Arg = std::conditional_t<std::is_scalar_v<T>, T, const T &>;

    constexpr explicit SettingKey(const char *key, Fallback fallback = {})
        : m_key(key)
        , m_fallback(fallback)
    {
    }

    constexpr const char *key() const { return m_key; }
    // The fallback as the table spells it (Latin-1 for text).
    constexpr Fallback fallbackConstant() const { return m_fallback; }
    T fallback() const
    {
        if constexpr (std::is_scalar_v<T>)
            return m_fallback;
        else if constexpr (std::is_same_v<T, QByteArray>)
            return QByteArray(m_fallback);
        else if constexpr (std::is_same_v<T, QVariant>)
            return m_fallback ? QVariant(QString::fromLatin1(m_fallback)) : QVariant();
        else
            return QString::fromLatin1(m_fallback);
    }

    // The value stored in `defaults`; none when nothing is stored or it is no
    // value of the type.
    std::optional<T> stored(const UserDefaults &defaults) const { return read(SettingStorage::read(defaults, m_key)); }
    T value(const UserDefaults &defaults) const { return stored(defaults).value_or(fallback()); }
    void write(UserDefaults &defaults, Arg value) const
    {
        SettingStorage::write(defaults, m_key, QVariant::fromValue(value));
    }
    void remove(UserDefaults &defaults) const { SettingStorage::remove(defaults, m_key); }

    // The same in the process's standard suite, for code not handed its defaults.
    std::optional<T> stored() const { return read(SettingStorage::read(m_key)); }
    T value() const { return stored().value_or(fallback()); }
    void write(Arg value) const { SettingStorage::write(m_key, QVariant::fromValue(value)); }
    void remove() const { SettingStorage::remove(m_key); }

private:
    static std::optional<T> read(const QVariant &value)
    {
        if (!value.isValid())
            return std::nullopt;
        if constexpr (std::is_same_v<T, QVariant>)
            return value;
        else if (!value.canConvert<T>())
            return std::nullopt;
        if constexpr (std::is_same_v<T, bool>)
            return SettingStorage::toBool(value);
        else
            return value.value<T>();
    }

    const char *m_key;
    Fallback m_fallback;
};

// Rows of the settings table that differ only by a name: the key is the
// prefix followed by the name. Text as stored; none when missing.
class SettingTextFamily
{
public:
    constexpr explicit SettingTextFamily(const char *prefix)
        : m_prefix(prefix)
    {
    }

    constexpr const char *prefix() const { return m_prefix; }
    std::optional<QString> stored(const QString &name) const
    {
        const QVariant value = SettingStorage::read(key(name));
        if (!value.isValid() || !value.canConvert<QString>())
            return std::nullopt;
        return value.toString();
    }
    void write(const QString &name, const QString &value) const { SettingStorage::write(key(name), value); }
    void remove(const QString &name) const { SettingStorage::remove(key(name)); }

private:
    QString key(const QString &name) const { return QString::fromLatin1(m_prefix) + name; }

    const char *m_prefix;
};
