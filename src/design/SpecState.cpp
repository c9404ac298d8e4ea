/*
 * Holds a rendered screen's preview values. The setters and clears emit their signal only when
 * something changes, so writing back a value that is already stored stays silent.
 */
#include "design/SpecState.h"

#include "core/AssignIfChanged.h"

SpecState::SpecState(QObject *parent) : QObject(parent) {}

void SpecState::setString(const QString &key, const QString &value)
{
    // A missing key differs from an empty text: the first setString(key, "") stores the key and
    // signals, and a second one does nothing.
    const auto found = m_strings.constFind(key);
    if (found != m_strings.constEnd() && *found == value)
        return;
    m_strings.insert(key, value);
    emit stringsChanged();
}

void SpecState::setBool(const QString &key, bool value)
{
    // Storing false under a missing key also signals, although boolValue reads false before and
    // after.
    const auto found = m_bools.constFind(key);
    if (found != m_bools.constEnd() && *found == value)
        return;
    m_bools.insert(key, value);
    emit boolsChanged();
}

void SpecState::setAlertMessage(const std::optional<QString> &message)
{
    if (assignIfChanged(m_alertMessage, message))
        emit alertMessageChanged();
}

void SpecState::clearStrings()
{
    if (m_strings.isEmpty())
        return;
    m_strings.clear();
    emit stringsChanged();
}

void SpecState::clearBools()
{
    if (m_bools.isEmpty())
        return;
    m_bools.clear();
    emit boolsChanged();
}
