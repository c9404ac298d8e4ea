/*
 * Sends the reviewed draft as an upload to the relay or as a mail link, and keeps the state shown
 * meanwhile. send() picks the route; the upload is a coroutine that reads the token on a worker
 * and awaits the answer, while the mail route runs straight through. Both report through finish(),
 * and only an accepted upload marks the report as sent, which bars another send.
 */
#include "diagnostics/BugReportReviewModel.h"

#include "accounts/AccountStore.h"
#include "accounts/RelayAuth.h"
#include "config/RelaySession.h"
#include "core/AssignIfChanged.h"
#include "config/SettingsTable.h"
#include "diagnostics/SupportMail.h"
#include "secrets/SecretStore.h"

#include <QPointer>

#include <QCoro/QCoroFuture>
#include <QtConcurrentRun>

BugReportReviewModel::BugReportReviewModel(BugReportDraft draft, const AccountStore &account, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_draft(std::move(draft))
    , m_openURL(&openMailLink)
{
}

void BugReportReviewModel::setTitle(const QString &title)
{
    if (assignIfChanged(m_draft.title, title))
        emit draftChanged();
}

void BugReportReviewModel::setBody(const QString &body)
{
    if (assignIfChanged(m_draft.body, body))
        emit draftChanged();
}

bool BugReportReviewModel::canSend() const
{
    QString title = m_draft.title;
    // Blanks and tabs only: a line break counts as content.
    title.remove(u' ').remove(u'\t');
    return !m_sending && !m_sent && !title.isEmpty();
}

void BugReportReviewModel::send()
{
    if (!canSend())
        return;
    // An address without a scheme, such as "host/path", parses as relative and takes the mail
    // route, as a malformed or empty one does.
    const QUrl relay(SettingsTable::relayUrl.value(), QUrl::StrictMode);
    if (!relay.isValid() || relay.isRelative() || !m_account.isSignedIn()) {
        sendByMail();
        return;
    }
    sendToRelay(relay);
}

QCoro::Task<> BugReportReviewModel::sendToRelay(QUrl relay)
{
    // Set before the first wait, so canSend() already refuses a second press while the token is
    // read.
    m_sending = true;
    emit stateChanged();
    // Copied so that edits made during the waits do not change this upload, and the texts outlast
    // the model.
    const QString title = m_draft.title;
    const QString body = m_draft.body;
    // Becomes null if the model is destroyed during a wait; after each one it is tested before a
    // member is touched.
    QPointer<BugReportReviewModel> self(this);
    // The relay token is read off the window's thread; a report sent goes on
    // when the sheet closes meanwhile.
    const std::optional<QString> token
        = co_await QtConcurrent::run([] { return readSecret(QString::fromLatin1(RelayKeys::Token)); });
    // Sign-in is checked again because it may have ended during the read. Testing self first keeps
    // m_account from being reached through a destroyed model.
    if (self && (!token || !m_account.isSignedIn())) {
        sendByMail();
        co_return;
    }
    if (!token)
        co_return;
    // The relay client sends the token only over https or to loopback.
    const RelayAuth client(relay);
    const auto result = co_await client.submitBugReport(*token, title, body);
    if (!self)
        co_return; // the sheet closed while the upload ran
    if (result) {
        const QString url = *result.value;
        finish(url.isEmpty() ? QStringLiteral("Sent. Thank you — the team will look at it.")
                             : QStringLiteral("Filed: ") + url,
               true);
    } else {
        // The sent flag stays false, so the user can press Send again.
        finish(QStringLiteral("Couldn't send: ") + result.error->description(), false);
    }
}

void BugReportReviewModel::sendByMail()
{
    const std::optional<QUrl> link = supportMailURL(QString::fromLatin1(SubjectPrefix) + m_draft.title, m_draft.body);
    // An opened mail program does not prove that the mail went out, so this route never sets the
    // sent flag.
    if (link && m_openURL(*link))
        finish(QStringLiteral("Opened Mail with the report (sign in to send directly)."), false);
    else
        finish(QStringLiteral("Couldn't open a mail app for the report. Sign in to send it directly."), false);
}

void BugReportReviewModel::finish(std::optional<QString> status, bool sent)
{
    m_status = std::move(status);
    m_sent = sent;
    m_sending = false;
    emit stateChanged();
}
