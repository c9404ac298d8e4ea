#pragma once

#include "project/BugReportDraft.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The review sheet's logic for a bug report the agent drafted: the user's
// edited copy, and Send. Signed in with a relay address and token, the
// report goes to the relay's bug endpoint; otherwise a mail to the support
// address is handed to the mail client. Nothing is sent without send().
class AccountStore;
class BugReportReviewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    Q_PROPERTY(bool sent READ sent NOTIFY stateChanged)

public:
    static constexpr auto SubjectPrefix = "[VantleAgent bug] ";

    // Sent to the relay while `account` is signed in there, else by mail.
    BugReportReviewModel(BugReportDraft draft, const AccountStore &account, QObject *parent = nullptr);

    const BugReportDraft &draft() const { return m_draft; }
    void setTitle(const QString &title);
    void setBody(const QString &body);

    bool sending() const { return m_sending; }
    bool sent() const { return m_sent; }
    std::optional<QString> status() const { return m_status; }
    // Not while sending, not once sent, not with a title of blanks and tabs.
    bool canSend() const;

    void send();

    // The mail client's door; tests and the view may replace it. The default
    // is openMailLink.
    void setOpenURL(std::function<bool(const QUrl &)> open) { m_openURL = std::move(open); }

signals:
    void stateChanged();
    void draftChanged();

private:
    QCoro::Task<> sendToRelay(QUrl relay);
    void sendByMail();
    void finish(std::optional<QString> status, bool sent);

    const AccountStore &m_account;
    BugReportDraft m_draft;
    bool m_sending = false;
    bool m_sent = false;
    std::optional<QString> m_status;
    std::function<bool(const QUrl &)> m_openURL;
};
