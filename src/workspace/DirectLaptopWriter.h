#pragma once

#include "workspace/LaptopTextWriter.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

// The laptop companion reached directly: the "write" operation is a POST of
// {"path", "content"} to the base address + "write" with the bearer token; the
// answer's "ok" is the result. The token goes only over https or to a loopback
// address; any other address is refused without a request. An answer past
// MaxAnswerBytes is cut off as it comes, logged, and counts as a failure.
class DirectLaptopWriter : public QObject, public LaptopTextWriter
{
    Q_OBJECT

public:
    static constexpr qint64 MaxAnswerBytes = 64 * 1024;

    DirectLaptopWriter(const QUrl &base, const QString &token, QObject *parent = nullptr);

    void writeText(const QString &relativePath, const QString &text, std::function<void(bool)> done) override;

private:
    QUrl m_base;
    QString m_token;
    QNetworkAccessManager m_network;
};
