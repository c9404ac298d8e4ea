/*
 * Forwards a setting's reads, writes and removals to the user defaults, either those handed in or
 * the standard ones, and turns stored values into booleans. Nothing is kept here, so each call
 * reaches the defaults.
 */
#include "config/Setting.h"

#include "platform/UserDefaults.h"

namespace SettingStorage {

QVariant read(const UserDefaults &defaults, const char *key)
{
    return defaults.value(QString::fromLatin1(key));
}

void write(UserDefaults &defaults, const char *key, const QVariant &value)
{
    defaults.setValue(QString::fromLatin1(key), value);
}

void remove(UserDefaults &defaults, const char *key)
{
    defaults.remove(QString::fromLatin1(key));
}

QVariant read(const char *key)
{
    // The explicit QString selects the overload that reads the standard defaults; passing the
    // pointer on would call this function again.
    return read(QString::fromLatin1(key));
}

void write(const char *key, const QVariant &value)
{
    write(QString::fromLatin1(key), value);
}

void remove(const char *key)
{
    remove(QString::fromLatin1(key));
}

QVariant read(const QString &key)
{
    return UserDefaults::standard().value(key);
}

void write(const QString &key, const QVariant &value)
{
    UserDefaults::standard().setValue(key, value);
}

void remove(const QString &key)
{
    UserDefaults::standard().remove(key);
}

// Numbers go through their text too: "2" is true, "0.0" is false, " YES " is true after trimming,
// and "on" or a missing value is false.
bool toBool(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    const QString text = stored.toString().trimmed().toLower();
    if (text == u"true" || text == u"yes")
        return true;
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    return isNumber && number != 0.0;
}

} // namespace SettingStorage
