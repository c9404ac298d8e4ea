#pragma once

#include "chrome/SettingsForm.h"

#include <QDateTime>
#include <QList>

#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RemoteSettingsModel;
class RemoteSync;
class SecretField;
class SettingsGroup;
class SettingsSwitch;

// The "Remote (laptop)" page of the settings window: the connection status,
// the active connection's switches with the file mirror's progress, the
// simulator picker, the relay sign-in or laptop list or tunnel form, and the
// connection method. It lays out and binds only: every action goes to its
// own RemoteSettingsModel, and which sections show follows the stored
// connection settings at each redraw.
class RemoteSettingsView : public SettingsForm
{
    Q_OBJECT

public:
    explicit RemoteSettingsView(RemoteSync &sync, QWidget *parent = nullptr);

    RemoteSettingsModel &model() const { return *m_model; }

    // The mirror's progress line as the page shows it.
    static QString progressText(int pending, const std::optional<QDateTime> &lastPassEnded, int pushed, int pulled);

    // Parts the tests look at.
    QLabel *statusTitle() const { return m_statusTitle; }
    QLabel *statusDetail() const { return m_statusDetail; }
    QLabel *statusIcon() const { return m_statusIcon; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *progressLabel() const { return m_progressText; }
    QLabel *mirrorErrorLabel() const { return m_mirrorError; }
    QPushButton *disconnectButton() const { return m_disconnect; }
    QList<QAbstractButton *> hostRows() const { return m_hostRows; }
    // The section headers shown now, top to bottom.
    QStringList visibleSections() const;
    // The name of the symbol a host row shows.
    static QString hostRowSymbol(const QAbstractButton *row);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildStatus();
    void buildActiveConnection();
    void buildSimulator();
    void buildDirectForm();
    void buildHostList();
    void buildSignInForm();
    void buildMethodPicker();
    void redraw();
    void showStatus();
    void showHosts();
    void showProgress();
    void showSection(SettingsGroup *section, bool shown);
    void disconnectLaptop();

    RemoteSync &m_sync;
    RemoteSettingsModel *m_model;

    SettingsGroup *m_statusSection = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusTitle = nullptr;
    QLabel *m_statusDetail = nullptr;
    QProgressBar *m_busy = nullptr;
    QLabel *m_error = nullptr;

    SettingsGroup *m_activeSection = nullptr;
    SettingsSwitch *m_agentSwitch = nullptr;
    SettingsSwitch *m_watchSwitch = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_progressIcon = nullptr;
    QLabel *m_progressText = nullptr;
    QLabel *m_mirrorError = nullptr;
    QPushButton *m_disconnect = nullptr;

    SettingsGroup *m_simulatorSection = nullptr;
    QComboBox *m_devices = nullptr;
    QLabel *m_devicesError = nullptr;
    QPushButton *m_refreshDevices = nullptr;

    SettingsGroup *m_directSection = nullptr;
    QLineEdit *m_directURL = nullptr;
    SecretField *m_directToken = nullptr;
    QPushButton *m_connect = nullptr;

    SettingsGroup *m_hostsSection = nullptr;
    QWidget *m_hostList = nullptr;
    QList<QAbstractButton *> m_hostRows;
    QLabel *m_noHosts = nullptr;
    QPushButton *m_refreshHosts = nullptr;

    SettingsGroup *m_signInSection = nullptr;
    QLineEdit *m_relayURL = nullptr;
    QLineEdit *m_email = nullptr;
    SecretField *m_password = nullptr;
    QPushButton *m_signIn = nullptr;
    QPushButton *m_createAccount = nullptr;

    SettingsGroup *m_methodSection = nullptr;
    QPushButton *m_relayMethod = nullptr;
    QPushButton *m_directMethod = nullptr;
};
