#include "core/ReplySizeCap.h"

#include <QNetworkReply>

namespace {

constexpr auto ExceededProperty = "vantle.replySizeCapExceeded";

} // namespace

void ReplySizeCap::apply(QNetworkReply *reply, qint64 maxBytes)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received <= maxBytes && total <= maxBytes)
            return;
        reply->setProperty(ExceededProperty, true);
        reply->abort();
    });
}

bool ReplySizeCap::wasExceeded(const QNetworkReply *reply)
{
    return reply->property(ExceededProperty).toBool();
}
