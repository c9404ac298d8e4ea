#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// What a paused model download needs to go on: the link it was started from,
// how many bytes its part file holds, and the validator (a strong ETag or a
// Last-Modified date) the server must still match. Kept as a small JSON blob;
// the part file's name never comes from it.
struct EdgeResumeData
{
    QUrl url;
    qint64 bytes = 0;
    QString validator;

    // Worth keeping: bytes to go on from, and a validator to ask for them with.
    bool isUsable() const { return bytes > 0 && !validator.isEmpty() && url.isValid(); }

    QByteArray toBytes() const;
    // None for anything that is not a usable blob of ours.
    static std::optional<EdgeResumeData> fromBytes(const QByteArray &blob);

    friend bool operator==(const EdgeResumeData &, const EdgeResumeData &) = default;
};
