#pragma once

#include "config/SettingsTable.h"
#include "ondevice/EdgeModelPreset.h"
#include "ondevice/EdgeResumeData.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class EdgeModelTransfer;
class QNetworkAccessManager;
class UserDefaults;

// Downloads on-device model files described by presets into the models
// folder (Documents/models/), with progress and a failure text per preset,
// pause and resume across restarts, and the set of installed models. A
// transfer streams into "<id>.<ext>.part" beside the target and the finished
// part is renamed over "<id>.<ext>", so a failed move keeps the old model.
// The resume blobs are ours (EdgeResumeData) and kept in the standard
// defaults. Every path is built from a checked id and stays in the folder.
// A download must fit the disk before it starts and may not grow past the
// preset's size and a tenth; only a whole file that begins as its format
// does is installed. Main thread only.
class EdgeModelDownloader : public QObject
{
    Q_OBJECT

public:
    using Preset = EdgeModelPreset;

    static constexpr auto ResumeDataKey = SettingsTable::edgeDownloadResumeData.key();
    static constexpr auto SaveFailedText = "Couldn't save the downloaded file.";
    static constexpr auto PartSuffix = ".part";
    static constexpr auto WrongFormatText = "The downloaded file is not a %1 model file. Nothing was installed.";

    // The most a download of `preset` may bring: its size and a tenth; 0
    // when the preset names no size.
    static qint64 maxBytes(const Preset &preset);
    // The bytes a model file of `extension` begins with; empty when unknown.
    static QByteArray formatMagic(const QString &extension);

    // A downloader over `modelsFolder`; empty follows AppPaths (Documents/models/),
    // as the program's one, made by the composition root, does. The resume
    // blobs live in `defaults` (the standard suite, which outlives it).
    EdgeModelDownloader(UserDefaults &defaults, const QString &modelsFolder, QObject *parent = nullptr);
    ~EdgeModelDownloader() override;

    // The merged catalog and the remote list's fetch (EdgeModelPresets).
    static QList<Preset> allPresets();
    static QCoro::Task<> fetchRemotePresets();

    const QHash<QString, double> &progress() const { return m_progress; }
    const QHash<QString, QString> &error() const { return m_error; }
    // Catalog ids first, then the other model files' base names, each once.
    const QStringList &installedIDs() const { return m_installedIDs; }
    const QList<Preset> &customPresets() const { return m_customPresets; }
    const QHash<QString, QByteArray> &resumeData() const { return m_resumeData; }
    QString modelsFolder() const;

    // Starts or resumes; nothing while the id downloads or is installed.
    void start(const Preset &preset);
    // Stops a running download keeping what can be resumed; without one,
    // forgets the paused part.
    void pause(const QString &id);
    bool hasResumeData(const QString &id) const { return m_resumeData.contains(id); }
    // "Discard partial download": the blob and the part file go.
    void discardResumeData(const QString &id);
    // Removes the installed file (a failure is ignored) and the id from the
    // installed set and from progress, so its card offers Download again.
    void deleteModel(const QString &id);
    void refreshInstalled();
    std::optional<QString> installedURL(const QString &id) const;
    qint64 installedFileSize(const QString &id) const;
    void storeResumeData();
    static QHash<QString, QByteArray> loadResumeData(const UserDefaults &defaults);

    // A preset from a pasted link, kept for this process and started; its id,
    // or none when the link names no model file. A name another model has
    // already gets a number ("model-2").
    std::optional<QString> addCustomPreset(const QUrl &url, const std::optional<QString> &displayName = {});

    // The installed file of `id` with `extension`: the extension lower-cased
    // and checked, the id checked; none when either could leave the folder.
    std::optional<QString> modelPath(const QString &id, const QString &extension) const;
    // The extension a download from `url` is saved with: the link's,
    // lower-cased, or "gguf" when it has none (or an odd one).
    static QString savedExtension(const QUrl &url);

signals:
    void progressChanged();
    void errorChanged();
    void installedIDsChanged();
    void customPresetsChanged();
    void resumeDataChanged();

private:
    QString freeCustomID(const QString &id) const;
    std::optional<QString> idDownloadedFrom(const QUrl &url) const;
    void rememberLink(const QString &id, const QUrl &url);
    void finishTransfer(const QString &id, EdgeModelTransfer *transfer, const QString &target);
    // Clears the progress of `id` and shows `error` in its place.
    void endWithError(const QString &id, const QString &error);
    void failTransfer(const QString &id, EdgeModelTransfer *transfer, const QString &error,
                      const std::optional<EdgeResumeData> &resume);
    void setProgress(const QString &id, std::optional<double> fraction);
    void setError(const QString &id, std::optional<QString> error);
    void setResume(const QString &id, const std::optional<EdgeResumeData> &resume);
    void removePart(const QString &id, const QByteArray &blob);

    UserDefaults &m_defaults;
    QString m_modelsFolder;
    QNetworkAccessManager *m_network;
    QHash<QString, double> m_progress;
    QHash<QString, QString> m_error;
    QStringList m_installedIDs;
    QList<Preset> m_customPresets;
    QHash<QString, QByteArray> m_resumeData;
    QHash<QString, EdgeModelTransfer *> m_tasks;
};
