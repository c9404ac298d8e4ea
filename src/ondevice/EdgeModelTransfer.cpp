#include "ondevice/EdgeModelTransfer.h"

#include "ondevice/HuggingFaceClient.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {

constexpr qint64 ReadBufferBytes = 1 << 20;

bool isTransferScheme(const QUrl &url)
{
    return url.scheme() == u"https" || url.scheme() == u"http";
}

// The first byte a 206 answer carries ("bytes 100-199/200"); -1 when unreadable.
qint64 contentRangeStart(const QByteArray &header)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes\\s+(\\d+)-\\d+/(\\d+|\\*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header.trimmed()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// A strong ETag, else the Last-Modified date: what If-Range may carry.
QString validatorOf(const QNetworkReply &reply)
{
    const QByteArray etag = reply.rawHeader("ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return QString::fromLatin1(etag);
    return QString::fromLatin1(reply.rawHeader("Last-Modified").trimmed());
}

} // namespace

EdgeModelTransfer::EdgeModelTransfer(QNetworkAccessManager &network, const QUrl &url, const QString &partPath,
                                     std::optional<EdgeResumeData> resume, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_url(url)
    , m_currentUrl(url)
    , m_part(partPath)
{
    if (resume && resume->isUsable() && QFileInfo(partPath).isFile() && QFileInfo(partPath).size() == resume->bytes) {
        m_offset = resume->bytes;
        m_validator = resume->validator;
    } else {
        QFile::remove(partPath);
    }
}

EdgeModelTransfer::~EdgeModelTransfer()
{
    dropReply();
}

void EdgeModelTransfer::start()
{
    if (!isTransferScheme(m_url)) {
        fail(QStringLiteral("Only http and https links can be downloaded."));
        return;
    }
    send(m_url);
}

void EdgeModelTransfer::send(const QUrl &url)
{
    m_currentUrl = url;
    m_headChecked = false;
    m_redirecting = false;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(TimeoutMs);
    // Byte ranges count the bytes as stored: no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    if (m_offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + '-');
        request.setRawHeader("If-Range", m_validator.toLatin1());
    }
    if (const std::optional<QString> token = HuggingFaceClient::token(); token && HuggingFaceClient::tokenMayGoTo(url))
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    m_reply = m_network.get(request);
    m_reply->setReadBufferSize(ReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &EdgeModelTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &EdgeModelTransfer::onFinished);
}

bool EdgeModelTransfer::acceptHead()
{
    if (m_headChecked)
        return !m_redirecting;
    m_headChecked = true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400 && m_reply->hasRawHeader("Location")) {
        m_redirecting = true;
        return false;
    }
    if (status < 200 || status >= 300) {
        fail(u"HTTP "_qs + QString::number(status));
        return false;
    }
    const QString validator = validatorOf(*m_reply);
    if (status == 206) {
        const qint64 start = contentRangeStart(m_reply->rawHeader("Content-Range"));
        if (start != m_offset) {
            m_offset = 0;
            QFile::remove(m_part.fileName());
            fail(QStringLiteral("The server sent the wrong part of the file."));
            return false;
        }
    } else {
        // The server ignored the range (or the file changed): start over.
        m_offset = 0;
    }
    if (m_offset == 0 || !validator.isEmpty())
        m_validator = validator;
    const QIODevice::OpenMode mode = m_offset > 0 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
    m_written = m_offset;
    if (!m_part.open(mode)) {
        fail(QStringLiteral("Couldn't save the downloaded file."));
        return false;
    }
    return true;
}

void EdgeModelTransfer::onReadyRead()
{
    if (m_done || !m_reply)
        return;
    if (!acceptHead()) {
        if (m_reply)
            m_reply->readAll();
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    if (m_part.write(chunk) != chunk.size()) {
        fail(QStringLiteral("Couldn't save the downloaded file."));
        return;
    }
    // Counted from what reached the part: the reply's own progress signal may
    // come before the head is checked.
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    const qint64 total = m_offset + length;
    m_written += chunk.size();
    emit progressed(known && total >= 1 ? double(m_written) / double(total) : 0.0);
}

void EdgeModelTransfer::onFinished()
{
    if (m_done || !m_reply)
        return;
    QNetworkReply *reply = m_reply;
    const bool transferError = reply->error() != QNetworkReply::NoError
                               && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
    if (transferError) {
        const QString error = reply->errorString();
        fail(error);
        return;
    }
    onReadyRead();
    if (m_done)
        return;
    if (m_redirecting) {
        const QUrl target = m_currentUrl.resolved(QUrl::fromEncoded(reply->rawHeader("Location").trimmed()));
        dropReply();
        if (++m_redirects > MaxRedirects || !isTransferScheme(target) || !target.isValid()) {
            fail(QStringLiteral("The download was redirected too often or to an unsupported link."));
            return;
        }
        send(target);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }
    dropReply();
    m_part.close();
    m_done = true;
    emit succeeded();
}

void EdgeModelTransfer::fail(const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    dropReply();
    if (m_part.isOpen())
        m_part.close();
    const std::optional<EdgeResumeData> resume = resumeData();
    if (!resume)
        QFile::remove(m_part.fileName());
    emit failed(error, resume);
}

std::optional<EdgeResumeData> EdgeModelTransfer::resumeData() const
{
    EdgeResumeData data{m_url, QFileInfo(m_part.fileName()).size(), m_validator};
    if (!QFileInfo(m_part.fileName()).isFile() || !data.isUsable())
        return std::nullopt;
    return data;
}

std::optional<EdgeResumeData> EdgeModelTransfer::pause()
{
    if (m_done)
        return std::nullopt;
    m_done = true;
    dropReply();
    if (m_part.isOpen())
        m_part.close();
    const std::optional<EdgeResumeData> resume = resumeData();
    if (!resume)
        QFile::remove(m_part.fileName());
    return resume;
}

void EdgeModelTransfer::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}
