#pragma once

#include "project/BugReportDraft.h"

#include <QDialog>

class AccountStore;
class BugReportReviewModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SheetChrome;
class ThemeStore;

// The sheet in which the user reviews, edits and sends a bug report the
// agent drafted. Closing it (Discard, Close or the title bar) drops the
// edits; an upload still running then ends unseen.
class BugReportReviewView : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 560;
    static constexpr int Height = 560;
    static constexpr auto Footer
        = "Drafted by the AI from the crash details and the app log with secrets removed. Edit anything before "
          "sending. It goes to the VantleAgent team as a bug report; no account email is included.";

    BugReportReviewView(const BugReportDraft &draft, const AccountStore &account, ThemeStore &theme,
                        QWidget *parent = nullptr);

    BugReportReviewModel &model() const { return *m_model; }
    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *bodyEditor() const { return m_body; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *discardButton() const { return m_discard; }
    SheetChrome *chrome() const { return m_chrome; }

private:
    QWidget *buildForm();
    void showState();
    void applyTheme();

    ThemeStore &m_theme;
    BugReportReviewModel *m_model;
    SheetChrome *m_chrome = nullptr;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_discard = nullptr;
};
