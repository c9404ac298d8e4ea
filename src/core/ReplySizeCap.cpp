#include "core/ReplySizeCap.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>

namespace {

constexpr auto ExceededProperty = "vantle.replySizeCapExceeded";
constexpr auto TakerName = "vantle.replySizeCapBody";
// What the reply may hold before the cap takes it: the connection is read
// no further ahead than this.
constexpr qint64 ReplyBufferBytes = 256 * 1024;

// The body taken in so far; a child of its reply.
class BodyTaker : public QObject
{
public:
    BodyTaker(QNetworkReply *reply, qint64 maxBytes)
        : QObject(reply)
        , maxBytes(maxBytes)
    {
        setObjectName(QLatin1String(TakerName));
    }

    const qint64 maxBytes;
    QByteArray body;
};

BodyTaker *takerOf(const QNetworkReply *reply)
{
    // Found by the name it was given, so no cast can pick another child.
    return static_cast<BodyTaker *>(reply->findChild<QObject *>(QLatin1String(TakerName), Qt::FindDirectChildrenOnly));
}

void exceed(QNetworkReply *reply)
{
    reply->setProperty(ExceededProperty, true);
    reply->abort();
}

} // namespace

void ReplySizeCap::apply(QNetworkReply *reply, qint64 maxBytes)
{
    auto *taker = new BodyTaker(reply, maxBytes);
    reply->setReadBufferSize(std::min(maxBytes + 1, ReplyBufferBytes));
    // The announced length, before a byte of the body arrives.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, taker, [reply, maxBytes] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > maxBytes && !reply->isFinished())
            exceed(reply);
    });
    // Taken at each arrival, at most one byte past the cap: that byte ends it.
    QObject::connect(reply, &QNetworkReply::readyRead, taker, [reply, taker] {
        if (wasExceeded(reply))
            return;
        const qint64 room = taker->maxBytes + 1 - taker->body.size();
        taker->body += reply->read(std::min(reply->bytesAvailable(), room));
        if (taker->body.size() > taker->maxBytes) {
            taker->body.clear();
            exceed(reply);
        }
    });
}

bool ReplySizeCap::wasExceeded(const QNetworkReply *reply)
{
    return reply->property(ExceededProperty).toBool();
}

QByteArray ReplySizeCap::body(QNetworkReply *reply)
{
    BodyTaker *taker = takerOf(reply);
    QByteArray taken = taker ? std::exchange(taker->body, QByteArray()) : QByteArray();
    return taken + reply->readAll();
}

QString ReplySizeCap::sizeText(qint64 bytes)
{
    constexpr qint64 KB = 1024;
    constexpr qint64 MB = 1024 * KB;
    if (bytes >= MB && bytes % MB == 0)
        return QString::number(bytes / MB) + QStringLiteral(" MB");
    if (bytes >= KB && bytes % KB == 0)
        return QString::number(bytes / KB) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

QString ReplySizeCap::exceededText(const QString &what, qint64 maxBytes)
{
    return what + QStringLiteral(" is larger than ") + sizeText(maxBytes) + QStringLiteral("; it was not read.");
}
