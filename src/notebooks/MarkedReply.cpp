/*
 * Splits the printed text at line feeds and searches from the end, so the last marked line decides
 * the reply.
 */
#include "notebooks/MarkedReply.h"

#include <QStringList>

std::optional<QJsonDocument> lastMarkedReply(const QString &output, QLatin1StringView marker)
{
    const QStringList lines = output.split(u'\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->startsWith(marker))
            return QJsonDocument::fromJson(it->mid(marker.size()).toUtf8());
    }
    return std::nullopt;
}
