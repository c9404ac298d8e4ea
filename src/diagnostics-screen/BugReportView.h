#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class BugReportComposer;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SettingsSwitch;
class ThemeStore;

// The bug-report form: five texts, the log switch and Send, which hands a
// mail to the mail program. Every visit starts empty with logs on.
class BugReportView : public QWidget
{
    Q_OBJECT

public:
    explicit BugReportView(ThemeStore &theme, QWidget *parent = nullptr);

    BugReportComposer &composer() { return *m_composer; }
    void setOpenURL(std::function<bool(const QUrl &)> open);

    // "Description", "Steps to reproduce", "Expected", "Actual", "Attempts to fix".
    QPlainTextEdit *field(const QString &title) const;
    SettingsSwitch *logSwitch() const { return m_logs; }
    QPushButton *sendButton() const { return m_send; }
    QLabel *statusLabel() const { return m_status; }

private:
    void takeFields();
    void applyTheme();

    ThemeStore &m_theme;
    BugReportComposer *m_composer;
    SettingsSwitch *m_logs;
    QLabel *m_logIcon;
    QPushButton *m_send;
    QLabel *m_status;
};
