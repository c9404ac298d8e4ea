#include "workspace/DirectLaptopWriter.h"

#include "core/AppLog.h"
#include "core/ReplySizeCap.h"
#include "secrets/SecretTransport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

DirectLaptopWriter::DirectLaptopWriter(const QUrl &base, const QString &token, QObject *parent)
    : QObject(parent)
    , m_base(base)
    , m_token(token)
{
}

void DirectLaptopWriter::writeText(const QString &relativePath, const QString &text, std::function<void(bool)> done)
{
    if (!SecretTransport::mayCarrySecret(m_base)) {
        done(false);
        return;
    }
    QUrl target = m_base;
    QString basePath = target.path();
    if (!basePath.endsWith(QLatin1Char('/')))
        basePath += QLatin1Char('/');
    target.setPath(basePath + QStringLiteral("write"));
    QNetworkRequest request(target);
    request.setTransferTimeout(600 * 1000);
    request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("path"), relativePath}, {QStringLiteral("content"), text}};
    QNetworkReply *reply = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    ReplySizeCap::apply(reply, MaxAnswerBytes);
    // The reply is a child of the manager: it goes with this writer, and then
    // `done` never runs.
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        if (ReplySizeCap::wasExceeded(reply)) {
            appLog(ReplySizeCap::exceededText(QStringLiteral("The laptop's answer to a write"), MaxAnswerBytes));
            done(false);
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject answer = QJsonDocument::fromJson(ReplySizeCap::body(reply)).object();
        done(reply->error() == QNetworkReply::NoError && status >= 200 && status < 300
             && answer.value(QStringLiteral("ok")).toBool());
    });
}
