#pragma once

#include <QString>
#include <QtGlobal>

class QNetworkReply;

// Ends a network reply whose body grows past a size. Every answer the
// program reads from a server goes through it, each kind with a cap of its
// own: a small JSON answer (a price file, a sign-in, a model list) may come
// from a server that sends gigabytes, or never stops, and the reply would
// hold it all in memory. The reply is aborted as soon as the announced
// length or the bytes it holds pass the cap, before any more is taken in;
// its finished handler tells that from other failures.
class ReplySizeCap
{
public:
    // Call right after the reply is made, before its owner connects its own
    // readyRead: the check then sees every byte the reply holds.
    static void apply(QNetworkReply *reply, qint64 maxBytes);
    static bool wasExceeded(const QNetworkReply *reply);
    // "2 MB", "64 KB" or "300 bytes": the cap as a sentence names it.
    static QString sizeText(qint64 bytes);
    // "<what> is larger than <cap>; it was not read.", for the user.
    static QString exceededText(const QString &what, qint64 maxBytes);
};
