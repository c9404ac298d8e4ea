/*
 * Moves one HTTP body into a part file. start() leads through send() to sendRequest(); both reply
 * signals then meet in onReadyRead(), where acceptHead() judges the answer before a byte is
 * written, and a redirect goes back to send(). m_offset is where the request begins and m_written
 * what the part holds, both counted from the start of the whole file. The first success, failure
 * or pause sets m_done, and handlers check it before acting.
 */
#include "ondevice/EdgeModelTransfer.h"

#include "ondevice/DeviceFigures.h"
#include "ondevice/EdgeModelFormat.h"
#include "ondevice/HuggingFaceClient.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QtConcurrentRun>

namespace {

// 1 MiB (1 << 20 = 1,048,576 bytes) may wait unread in the reply; past that the network is held
// back instead of memory filling up.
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
    // -1 can't equal m_offset, which is zero or more, so acceptHead() treats an unreadable header
    // like a wrong range.
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// A strong ETag, else the Last-Modified date: what If-Range may carry.
QString validatorOf(const QNetworkReply &reply)
{
    const QByteArray etag = reply.rawHeader("ETag").trimmed();
    // A weak ETag (W/"abc") promises equivalent content, not identical bytes, so it can't vouch
    // for joining two halves of a file.
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return QString::fromLatin1(etag);
    return QString::fromLatin1(reply.rawHeader("Last-Modified").trimmed());
}

} // namespace

EdgeModelTransfer::EdgeModelTransfer(QNetworkAccessManager &network, const QUrl &url, const QString &partPath,
                                     std::optional<EdgeResumeData> resume, qint64 maxBytes, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_url(url)
    , m_currentUrl(url)
    , m_part(partPath)
    , m_maxBytes(std::max<qint64>(maxBytes, 0))
{
    // The sizes must agree exactly because the rest is appended at the file's end: with 400
    // recorded but 500 on disk, the range would start at 400 and land at 500.
    if (resume && resume->isUsable() && QFileInfo(partPath).isFile() && QFileInfo(partPath).size() == resume->bytes) {
        m_offset = resume->bytes;
        m_validator = resume->validator;
    } else {
        QFile::remove(partPath);
    }
}

EdgeModelTransfer::~EdgeModelTransfer()
{
    // Leaves the part file where it is; only the reply is cut off, so that none of its signals
    // reaches a destroyed object.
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
    // When the token may not go to this host the keychain isn't touched; a later redirect to a
    // host that may have it reads it then.
    if (m_tokenRead || !HuggingFaceClient::tokenMayGoTo(url)) {
        sendRequest(url);
        return;
    }
    // The token is read off the window's thread, once per transfer; a pause
    // or a failure meanwhile sends nothing.
    QtConcurrent::run(&HuggingFaceClient::token).then(this, [this, url](std::optional<QString> token) {
        if (m_done)
            return;
        m_tokenRead = true;
        m_token = std::move(token);
        sendRequest(url);
    });
}

void EdgeModelTransfer::sendRequest(const QUrl &url)
{
    // Both flags describe a single answer, so each hop has its head checked afresh.
    m_headChecked = false;
    m_redirecting = false;
    QNetworkRequest request(url);
    // With the manual policy a 3xx arrives as an ordinary answer that acceptHead() can recognise.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // This limits silence, not duration: the request is aborted after 60 seconds without any
    // bytes, while a slow but steady download goes on.
    request.setTransferTimeout(TimeoutMs);
    // Byte ranges count the bytes as stored: no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    // With 100 bytes kept this asks for "bytes=100-". If-Range makes the server answer 200 with
    // the whole file when the validator no longer matches, so a new tail is not joined to an old
    // beginning.
    if (m_offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + '-');
        request.setRawHeader("If-Range", m_validator.toLatin1());
    }
    // Asked again for each hop: a token read for an earlier host stays in m_token but is left out
    // here.
    if (m_token && HuggingFaceClient::tokenMayGoTo(url))
        request.setRawHeader("Authorization", "Bearer " + m_token->toUtf8());
    m_reply = m_network.get(request);
    m_reply->setReadBufferSize(ReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &EdgeModelTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &EdgeModelTransfer::onFinished);
}

// Runs on the first data, or from onFinished() when the body is empty; later calls repeat the
// verdict. A refusal other than a redirect has already gone through fail().
bool EdgeModelTransfer::acceptHead()
{
    if (m_headChecked)
        return !m_redirecting;
    m_headChecked = true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 3xx without a Location, such as 304, falls through and fails as a plain HTTP error.
    if (status >= 300 && status < 400 && m_reply->hasRawHeader("Location")) {
        m_redirecting = true;
        return false;
    }
    // A 503 to a resume keeps the part, since neither the file nor m_validator has been touched
    // yet.
    if (status < 200 || status >= 300) {
        fail(u"HTTP "_qs + QString::number(status));
        return false;
    }
    const QString validator = validatorOf(*m_reply);
    if (status == 206) {
        const qint64 start = contentRangeStart(m_reply->rawHeader("Content-Range"));
        // After asking from 100, "bytes 100-199/200" passes and "bytes 0-199/200" does not.
        if (start != m_offset) {
            m_offset = 0;
            // Removed before fail(), whose resumeData() then finds no file and offers no resume.
            QFile::remove(m_part.fileName());
            fail(QStringLiteral("The server sent the wrong part of the file."));
            return false;
        }
    } else {
        // The server ignored the range (or the file changed): start over.
        m_offset = 0;
    }
    // A resumed answer without a validator keeps the old one, which still describes these bytes. A
    // fresh body replaces it even with an empty one, because the old value belonged to other
    // content.
    if (m_offset == 0 || !validator.isEmpty())
        m_validator = validator;
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // The length of a 206 covers the remainder only: 100 bytes kept plus 100 announced make 200.
    m_expectedTotal = known && length >= 0 ? m_offset + length : -1;
    if (m_expectedTotal >= 0 && !fitsLimits(m_expectedTotal))
        return false;
    // Unbuffered: each network chunk goes to the disk as it comes, so the part
    // always holds what was counted and a pause or a crash keeps all of it.
    const QIODevice::OpenMode mode = QIODevice::Unbuffered
                                     | (m_offset > 0 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate);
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
        // A redirect's body says nothing: the link is followed at once,
        // however long that body would go on.
        if (m_reply && m_redirecting)
            followRedirect();
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    // More than announced, or past the cap or the disk: not this model.
    const qint64 after = m_written + chunk.size();
    // Checked before writing, so the excess doesn't reach the disk: with 200 announced and 150
    // written, a chunk of 60 would make 210.
    if (m_expectedTotal >= 0 && after > m_expectedTotal) {
        fail(QStringLiteral("The server sent more than the %1 it announced; the download was stopped.")
                 .arg(EdgeModelFormat::sizeLabel(m_expectedTotal)),
             false);
        return;
    }
    // Without an announced length acceptHead() had nothing to measure, so the limits are applied
    // chunk by chunk.
    if (m_expectedTotal < 0 && !fitsLimits(after))
        return;
    if (m_part.write(chunk) != chunk.size()) {
        fail(QStringLiteral("Couldn't save the downloaded file."));
        return;
    }
    // Counted from what reached the part: the reply's own progress signal may
    // come before the head is checked.
    m_written = after;
    // A resume starts part-way (150 of 200 gives 0.75); an unknown or zero total reports 0.
    emit progressed(m_expectedTotal >= 1 ? double(m_written) / double(m_expectedTotal) : 0.0);
}

void EdgeModelTransfer::onFinished()
{
    if (m_done || !m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // No status means that no answer came at all. A 404 also sets an error but has a status, so it
    // goes on to acceptHead() and is reported as "HTTP 404".
    const bool transferError = reply->error() != QNetworkReply::NoError
                               && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
    if (transferError) {
        const QString error = reply->errorString();
        fail(error);
        return;
    }
    // Takes the bytes still buffered, and checks the head of an answer that had no body.
    onReadyRead();
    // Ended, or redirected: this reply is over.
    if (m_done || m_reply != reply)
        return;
    // The head was good but the connection broke: what arrived is in the part and can be resumed.
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }
    dropReply();
    m_part.close();
    if (m_expectedTotal < 0) {
        fail(QString::fromLatin1(NoLengthText), false);
        return;
    }
    if (m_written != m_expectedTotal) {
        fail(QStringLiteral("The download ended early: %1 of %2 arrived.")
                 .arg(EdgeModelFormat::sizeLabel(m_written), EdgeModelFormat::sizeLabel(m_expectedTotal)));
        return;
    }
    // Set before the signal, so a pause() from a receiver returns none and leaves the finished
    // file alone.
    m_done = true;
    emit succeeded();
}

void EdgeModelTransfer::followRedirect()
{
    const QUrl target = m_currentUrl.resolved(QUrl::fromEncoded(m_reply->rawHeader("Location").trimmed()));
    dropReply();
    // The count runs over the whole transfer; ten redirects are followed and the eleventh fails.
    if (++m_redirects > MaxRedirects || !isTransferScheme(target) || !target.isValid()) {
        fail(QStringLiteral("The download was redirected too often or to an unsupported link."));
        return;
    }
    send(target);
}

bool EdgeModelTransfer::fitsLimits(qint64 total)
{
    if (m_maxBytes > 0 && total > m_maxBytes) {
        fail(QStringLiteral("The file is larger than this model should be (over %1); the download was stopped.")
                 .arg(EdgeModelFormat::sizeLabel(m_maxBytes)),
             false);
        return false;
    }
    // Bytes already on disk need no further room: a total of 200 with 150 kept asks for 50.
    const qint64 stillToCome = total - std::max(m_written, m_offset);
    const qint64 free = DeviceFigures::freeBytesIn(QFileInfo(m_part.fileName()).absolutePath());
    // A negative free figure skips the check; otherwise the margin must remain free after the
    // download.
    if (free >= 0 && stillToCome > 0 && free - qint64(DeviceFigures::FreeSpaceMargin) < stillToCome) {
        fail(QStringLiteral("Not enough free space: the download needs %1 more and %2 is free.")
                 .arg(EdgeModelFormat::sizeLabel(stillToCome), EdgeModelFormat::sizeLabel(free)),
             false);
        return false;
    }
    return true;
}

void EdgeModelTransfer::fail(const QString &error, bool keepPart)
{
    if (m_done)
        return;
    m_done = true;
    dropReply();
    if (m_part.isOpen())
        m_part.close();
    const std::optional<EdgeResumeData> resume = keepPart ? resumeData() : std::nullopt;
    if (!resume)
        QFile::remove(m_part.fileName());
    emit failed(error, resume);
}

std::optional<EdgeResumeData> EdgeModelTransfer::resumeData() const
{
    // Records the original link, not the current hop, so a resume walks the redirects again. The
    // size comes from the file itself and therefore includes a chunk that was partly written.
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
    // Cleared and disconnected before abort(), which emits finished() at once and would re-enter
    // onFinished().
    m_reply = nullptr;
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    // Deferred because this often runs inside one of the reply's own signals.
    reply->deleteLater();
}
