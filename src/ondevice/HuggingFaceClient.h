#pragma once

#include "config/SettingsTable.h"
#include "ondevice/HuggingFaceModelInfo.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;

// Live details of model repositories from the Hugging Face model API, fetched
// once per repository and kept for the life of the object, with the ids in
// flight and the last failure of each. Main thread only; the class-level
// helpers are safe anywhere.
class HuggingFaceClient : public QObject
{
    Q_OBJECT

public:
    using ModelInfo = HuggingFaceModelInfo;
    using Gated = HuggingFaceGated;

    // Standard defaults: the one address of the Hugging Face API and web
    // pages (scheme, host and port), replaceable for a private mirror.
    static constexpr auto BaseKey = SettingsTable::huggingFaceBase.key();
    static constexpr auto DefaultBase = SettingsTable::huggingFaceBase.fallbackConstant();
    static constexpr int RequestTimeoutMs = 8000;

    explicit HuggingFaceClient(QObject *parent = nullptr);

    const QHash<QString, ModelInfo> &cache() const { return m_cache; }
    const QSet<QString> &loadingRepos() const { return m_loadingRepos; }
    const QHash<QString, QString> &errors() const { return m_errors; }

    // Fetches the details of "owner/repo" unless they are cached or on the
    // way; the outcome lands in cache() or errors(). Never throws. Taken by
    // value: the caller may be gone before the answer comes.
    QCoro::Task<> fetchModelInfo(QString repo);

    static QUrl baseURL();
    // The host name of baseURL(): model pages and downloads live there.
    static QString webHost();
    // "owner/repo" from a model page or download link on the Hugging Face host.
    static std::optional<QString> repoID(const QUrl &url);
    // The on-device provider's stored key, trimmed; none when empty.
    static std::optional<QString> token();
    // Whether the token may go with a request to `url`: the Hugging Face host
    // itself or one of its subdomains (never a name that merely contains it),
    // over https or over plain http to this computer.
    static bool tokenMayGoTo(const QUrl &url);

signals:
    void cacheChanged();
    void loadingReposChanged();
    void errorsChanged();

private:
    void finish(const QString &repo, std::optional<ModelInfo> info, const QString &error);

    QNetworkAccessManager *m_network;
    QHash<QString, ModelInfo> m_cache;
    QSet<QString> m_loadingRepos;
    QHash<QString, QString> m_errors;
};
