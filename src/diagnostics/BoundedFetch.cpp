/*
 * Runs one HTTP GET as an object that looks after its own lifetime. The constructor starts the
 * transfer, the size cap and the timer; when the transfer ends, for whatever reason, onFinished()
 * sorts the outcome into a body or an error text. finish() then hands it over and schedules the
 * object's deletion.
 */
#include "diagnostics/BoundedFetch.h"

#include "core/ReplySizeCap.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

void BoundedFetch::get(const QUrl &url, int timeoutMs, qint64 maxBytes, QObject *context,
                       std::function<void(const Result &)> done)
{
    // No pointer is kept: the context owns the object as its parent, and finish() deletes it
    // earlier once there is an answer.
    new BoundedFetch(url, timeoutMs, maxBytes, context, std::move(done));
}

BoundedFetch::BoundedFetch(const QUrl &url, int timeoutMs, qint64 maxBytes, QObject *context,
                           std::function<void(const Result &)> done)
    : QObject(context)
    , m_network(new QNetworkAccessManager(this))
    , m_timer(new QTimer(this))
    , m_maxBytes(maxBytes)
    , m_done(std::move(done))
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network->get(request);
    ReplySizeCap::apply(m_reply, m_maxBytes);
    connect(m_reply, &QNetworkReply::finished, this, &BoundedFetch::onFinished);
    // The whole answer within the bound, not only each pause between bytes.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Set before abort(), because abort() emits finished() and onFinished() reads the reason
        // there.
        m_abortReason = QStringLiteral("The server did not answer in time.");
        m_reply->abort();
    });
    m_timer->start(timeoutMs);
}

BoundedFetch::~BoundedFetch()
{
    if (m_reply) {
        // Without this, the finished() signal from abort() would call onFinished() on an object
        // being destroyed.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
}

QString BoundedFetch::tooLargeText() const
{
    return QStringLiteral("The answer is larger than %1 KiB.").arg(m_maxBytes / 1024);
}

void BoundedFetch::onFinished()
{
    m_timer->stop();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Result result;
    // The order decides the text: an aborted reply also carries a network error, so the time-out
    // and the cap are tested before it. Status 0 means no HTTP status arrived and leaves the
    // wording to the network error, while 304, for example, gives "HTTP 304".
    if (m_abortReason)
        result.error = *m_abortReason;
    else if (ReplySizeCap::wasExceeded(m_reply))
        result.error = tooLargeText();
    else if (status != 0 && (status < 200 || status > 299))
        result.error = QStringLiteral("HTTP ") + QString::number(status);
    else if (m_reply->error() != QNetworkReply::NoError)
        result.error = m_reply->errorString();
    else if (const QByteArray body = ReplySizeCap::body(m_reply); body.size() > m_maxBytes)
        result.error = tooLargeText();
    else
        result.body = body;
    finish(result);
}

void BoundedFetch::finish(const Result &result)
{
    m_reply->deleteLater();
    m_reply.clear();
    // Moved out of the object, with deletion only scheduled, so the callback may destroy the
    // context, and this fetch with it, while it is still running.
    const auto done = std::move(m_done);
    deleteLater();
    done(result);
}
