#pragma once

#include <QObject>

// The settings window's transient state that its pages' buttons change: the
// confirmations of the two key-save buttons, which take themselves back after
// a fixed delay, and the two help sheets of the local model servers. Every
// flag is false when the window is built; everything runs on the window's
// thread.
class SettingsPageActions : public QObject
{
    Q_OBJECT
public:
    // How long a confirmation stays. Each save schedules its own reset and no
    // reset is cancelled: two quick saves end 1.4 s after the first. The
    // resets use precise timers: a coarse one may end a confirmation 5% early.
    static constexpr int KeyConfirmationMs = 1400;
    static constexpr int GitTokenConfirmationMs = 2200;

    explicit SettingsPageActions(QObject *parent = nullptr);

    bool saved() const { return m_saved; }
    bool uxoSaved() const { return m_uxoSaved; }
    bool showOllamaHelp() const { return m_showOllamaHelp; }
    bool showMLXHelp() const { return m_showMLXHelp; }

    // Call after the secret store took the key (a keychain or the private file).
    void confirmKeySaved();
    void confirmUxoKeySaved();
    // The window presents the sheet while the flag is set and clears it when
    // the sheet closes.
    void setShowOllamaHelp(bool show);
    void setShowMLXHelp(bool show);

signals:
    void savedChanged(bool saved);
    void uxoSavedChanged(bool saved);
    void showOllamaHelpChanged(bool show);
    void showMLXHelpChanged(bool show);

private:
    void setFlag(bool &flag, bool value, void (SettingsPageActions::*changed)(bool));

    bool m_saved = false;
    bool m_uxoSaved = false;
    bool m_showOllamaHelp = false;
    bool m_showMLXHelp = false;
};
