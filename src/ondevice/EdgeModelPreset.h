#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One downloadable on-device model file: where it comes from, how large it
// is, which runtime serves it, how much memory it needs and how the download
// page presents it. Its id is also the base name of the installed file.
struct EdgeModelPreset
{
    enum class Runtime { llamacpp, liteRTLM };

    QString id;
    QString displayName;
    QUrl url;
    qint64 approxBytes = 0;
    QString blurb;
    QString fileExtension = QStringLiteral("gguf");
    bool requiresHFToken = false;
    std::optional<QUrl> learnMoreURL;
    Runtime runtime = Runtime::llamacpp;
    QString badge = QStringLiteral("ON-DEVICE MODEL");
    QString badgeIcon = QStringLiteral("cpu");
    quint64 minRAMBytes = 0;
    quint64 recommendedRAMBytes = 0;

    // Strict: a missing required key, a wrong type, an invalid link, an
    // unknown runtime or an id that could leave the models folder fails.
    static std::optional<EdgeModelPreset> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    // The size to show and to check free space for; a negative size from a
    // remote list counts as 0.
    quint64 downloadBytes() const { return approxBytes > 0 ? quint64(approxBytes) : 0; }

    // Whether an id can name a file in the models folder and nothing else:
    // not empty, ".", "..", and without "/", "\" or NUL.
    static bool isSafeId(const QString &id);

    friend bool operator==(const EdgeModelPreset &, const EdgeModelPreset &) = default;
};

// The preset list file ({"version": n, "models": [...]}): the models, or
// none when any part of it does not decode.
std::optional<QList<EdgeModelPreset>> decodeEdgeModelPresetList(const QByteArray &json);
