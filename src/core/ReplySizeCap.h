#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QNetworkReply;

// Ends a network reply whose body grows past a size. Every answer the
// program reads from a server goes through it, each kind with a cap of its
// own: a small JSON answer (a price file, a sign-in, a model list) may come
// from a server that sends gigabytes, or never stops, and the reply would
// hold it all in memory. The cap takes the body in as it arrives, with the
// reply's own buffer kept small, so the connection is read only as fast as
// the body is taken; the reply is aborted as soon as the announced length or
// the bytes taken pass the cap. Its finished handler tells that from other
// failures and reads the body through body().
class ReplySizeCap
{
public:
    // Call right after the reply is made, before anything reads it.
    static void apply(QNetworkReply *reply, qint64 maxBytes);
    static bool wasExceeded(const QNetworkReply *reply);
    // The body: what the cap took in, then what the reply still holds (all
    // of it for a reply without a cap). Once: the bytes are handed over.
    static QByteArray body(QNetworkReply *reply);
    // "2 MB", "64 KB" or "300 bytes": the cap as a sentence names it.
    static QString sizeText(qint64 bytes);
    // "<what> is larger than <cap>; it was not read.", for the user.
    static QString exceededText(const QString &what, qint64 maxBytes);
};
