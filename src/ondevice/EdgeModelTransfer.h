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
// and accepts nothing but a 2xx answer (206 for a resume). Main thread only.
class EdgeModelTransfer : public QObject
{
    Q_OBJECT

public:
    static constexpr int TimeoutMs = 60000;
    static constexpr int MaxRedirects = 10;

    // `resume` goes on from the part at `partPath` when it holds exactly its bytes.
    EdgeModelTransfer(QNetworkAccessManager &network, const QUrl &url, const QString &partPath,
                      std::optional<EdgeResumeData> resume, QObject *parent = nullptr);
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
    void send(const QUrl &url);
    void onReadyRead();
    void onFinished();
    // Checks the answer's head once; false when its body is not ours to keep.
    bool acceptHead();
    void fail(const QString &error);
    void dropReply();
    std::optional<EdgeResumeData> resumeData() const;

    QNetworkAccessManager &m_network;
    QUrl m_url;
    QUrl m_currentUrl;
    QFile m_part;
    qint64 m_offset = 0;
    qint64 m_written = 0;
    QString m_validator;
    int m_redirects = 0;
    bool m_headChecked = false;
    bool m_redirecting = false;
    bool m_done = false;
    QPointer<QNetworkReply> m_reply;
};
