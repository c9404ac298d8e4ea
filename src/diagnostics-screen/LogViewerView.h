#pragma once

#include "chrome/ShareSheet.h"

#include <QPointer>
#include <QWidget>

class LogViewerModel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SettingsSwitch;

class ThemeStore;

// The Logs page: the logging switch, the end of today's log in a selectable
// monospaced text that follows new lines, the size of the log folder, and
// Refresh, Copy, Share and Clear. All the work is the model's.
class LogViewerView : public QWidget
{
    Q_OBJECT

public:
    explicit LogViewerView(ThemeStore &theme, QWidget *parent = nullptr);

    LogViewerModel &model() const { return *m_model; }
    SettingsSwitch *loggingSwitch() const { return m_logging; }
    SettingsSwitch *autoRefreshSwitch() const { return m_autoRefresh; }
    QLabel *sizeLabel() const { return m_size; }
    QPlainTextEdit *logText() const { return m_text; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *shareButton() const { return m_share; }
    QPushButton *clearButton() const { return m_clear; }
    // The share dialog while it is up.
    ShareSheet *shareSheet() const { return m_shareSheet; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    void showText();
    void showCopyState();
    void updateShareEnabled();
    void share();
    void applyTheme();

    ThemeStore &m_theme;
    LogViewerModel *m_model;
    SettingsSwitch *m_logging = nullptr;
    SettingsSwitch *m_autoRefresh = nullptr;
    QLabel *m_loggingLabel = nullptr;
    QLabel *m_autoRefreshLabel = nullptr;
    QLabel *m_size = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_share = nullptr;
    QPushButton *m_clear = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPointer<ShareSheet> m_shareSheet;
};
