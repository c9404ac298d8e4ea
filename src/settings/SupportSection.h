#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class SettingsRow;
class SettingsView;
class ThemeStore;

// The "Support" block of the About & Legal page: a feedback mail, the
// bug-report form (pushed on the settings window's stack) and the help
// centre in the browser.
class SupportSection : public QWidget
{
    Q_OBJECT

public:
    SupportSection(SettingsView &view, ThemeStore &theme, QWidget *parent = nullptr);

    // The door for mail and web links; the default is QDesktopServices.
    void setOpenURL(std::function<bool(const QUrl &)> open) { m_openURL = std::move(open); }

    SettingsRow *feedbackRow() const { return m_feedback; }
    SettingsRow *reportRow() const { return m_report; }
    SettingsRow *helpRow() const { return m_help; }

    void sendFeedback();

private:
    SettingsView &m_view;
    ThemeStore &m_theme;
    std::function<bool(const QUrl &)> m_openURL;
    SettingsRow *m_feedback;
    SettingsRow *m_report;
    SettingsRow *m_help;
};
