#pragma once

#include <QtGlobal>

class QNetworkReply;

// Ends a network reply whose body grows past a size. A small JSON request
// (a model list, a registry search, a preset list) may be answered by a
// server with gigabytes, which the reply would hold in memory whole. The
// reply is aborted as soon as the announced length or the bytes received
// pass the cap; its finished handler tells that from other failures.
class ReplySizeCap
{
public:
    static void apply(QNetworkReply *reply, qint64 maxBytes);
    static bool wasExceeded(const QNetworkReply *reply);
};
