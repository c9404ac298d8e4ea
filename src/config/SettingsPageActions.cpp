/*
 * Holds the settings page's passing state: two "key saved" confirmations that switch themselves
 * off, and two help switches. Every change goes through setFlag(), which signals only real
 * changes.
 */
#include "config/SettingsPageActions.h"

#include <QTimer>

SettingsPageActions::SettingsPageActions(QObject *parent)
    : QObject(parent)
{
}

void SettingsPageActions::confirmKeySaved()
{
    // The flag goes up at once and the timer lowers it after KeyConfirmationMs. With this object
    // as the timer's context, the callback is dropped if the object is destroyed first.
    setFlag(m_saved, true, &SettingsPageActions::savedChanged);
    QTimer::singleShot(KeyConfirmationMs, Qt::PreciseTimer, this,
                       [this] { setFlag(m_saved, false, &SettingsPageActions::savedChanged); });
}

void SettingsPageActions::confirmUxoKeySaved()
{
    setFlag(m_uxoSaved, true, &SettingsPageActions::uxoSavedChanged);
    QTimer::singleShot(KeyConfirmationMs, Qt::PreciseTimer, this,
                       [this] { setFlag(m_uxoSaved, false, &SettingsPageActions::uxoSavedChanged); });
}

void SettingsPageActions::setShowOllamaHelp(bool show)
{
    setFlag(m_showOllamaHelp, show, &SettingsPageActions::showOllamaHelpChanged);
}

void SettingsPageActions::setShowMLXHelp(bool show)
{
    setFlag(m_showMLXHelp, show, &SettingsPageActions::showMLXHelpChanged);
}

// The flag is set before the signal goes out, so a slot that reads it back sees the new value.
void SettingsPageActions::setFlag(bool &flag, bool value, void (SettingsPageActions::*changed)(bool))
{
    if (flag == value)
        return;
    flag = value;
    emit(this->*changed)(value);
}
