#pragma once

#include "ondevice/EdgeResumeData.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// One model download over HTTP, streamed into a part file as it arrives (the
// model never sits in memory). It resumes a part with Range and If-Range,
// starts over when the server sends the whole file instead, follows
// redirects itself so that the Hugging Face token goes only where it may,
// and accepts nothing but a 2xx answer (206 for a resume). The file may not
// grow past its cap nor past the free space of its disk, and a body counts as
// whole only when the server announced its length and all of it arrived.
// Main thread only; the keychain is read on a worker.
class EdgeModelTransfer : public QObject
{
    Q_OBJECT

public:
    static constexpr int TimeoutMs = 60000;
    static constexpr int MaxRedirects = 10;

    static constexpr auto NoLengthText
        = "The server did not say how large the file is, so the download can't be checked. Nothing was installed.";

    // `resume` goes on from the part at `partPath` when it holds exactly its
    // bytes. `maxBytes` caps the whole file; 0 leaves only the free space.
    EdgeModelTransfer(QNetworkAccessManager &network, const QUrl &url, const QString &partPath,
                      std::optional<EdgeResumeData> resume, qint64 maxBytes, QObject *parent = nullptr);
    ~EdgeModelTransfer() override;

    void start();
    // Stops at once; what it gives back resumes the part later. Without a
    // usable blob the part is removed. No signal follows.
    std::optional<EdgeResumeData> pause();

signals:
    void progressed(double fraction);
    // The part file holds the whole body.
    void succeeded();
    // `resume` is set when the part can be gone on from.
    void failed(const QString &error, const std::optional<EdgeResumeData> &resume);

private:
    // Sends once the token is known, when it may go to `url`.
    void send(const QUrl &url);
    void sendRequest(const QUrl &url);
    void onReadyRead();
    void onFinished();
    // Checks the answer's head once; false when its body is not ours to keep.
    bool acceptHead();
    // Whether a file of `total` bytes fits the cap and the disk; fails when not.
    bool fitsLimits(qint64 total);
    // Follows the reply's Location, unless too many redirects came before.
    void followRedirect();
    void fail(const QString &error, bool keepPart = true);
    void dropReply();
    std::optional<EdgeResumeData> resumeData() const;

    QNetworkAccessManager &m_network;
    QUrl m_url;
    QUrl m_currentUrl;
    QFile m_part;
    qint64 m_offset = 0;
    qint64 m_written = 0;
    qint64 m_maxBytes = 0;
    // The whole file's size as the answer announced it; -1 when it did not.
    qint64 m_expectedTotal = -1;
    QString m_validator;
    int m_redirects = 0;
    bool m_headChecked = false;
    bool m_redirecting = false;
    bool m_done = false;
    // The Hugging Face token, read once on a worker before the first request
    // that may carry it.
    bool m_tokenRead = false;
    std::optional<QString> m_token;
    QPointer<QNetworkReply> m_reply;
};
