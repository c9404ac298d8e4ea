#include "core/ReplySizeCap.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {

constexpr auto ExceededProperty = "vantle.replySizeCapExceeded";

void abortPast(QNetworkReply *reply, qint64 bytes, qint64 maxBytes)
{
    if (bytes <= maxBytes || reply->isFinished())
        return;
    reply->setProperty(ExceededProperty, true);
    reply->abort();
}

} // namespace

void ReplySizeCap::apply(QNetworkReply *reply, qint64 maxBytes)
{
    // The announced length, before a byte of the body arrives.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            abortPast(reply, announced, maxBytes);
    });
    // Each arrival: the progress signal comes at most every 100 ms, in which
    // a fast server sends far more than any cap, so the bytes held are
    // checked as they come.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, maxBytes] { abortPast(reply, reply->bytesAvailable(), maxBytes); });
    // The bytes received in all, for an owner that reads as they come.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        abortPast(reply, std::max(received, total), maxBytes);
    });
}

bool ReplySizeCap::wasExceeded(const QNetworkReply *reply)
{
    return reply->property(ExceededProperty).toBool();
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
