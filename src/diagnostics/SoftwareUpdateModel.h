#pragma once

#include "config/RemoteSetup.h"
#include "config/SettingsTable.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The Software Update page's logic: the installed app version against the
// app version file on the app download base, and the connected companion's
// version against the companion version files on the download host. It
// installs nothing; it only offers download links, each formed from a base
// setting and a fixed path, never from a fetched file. Every fetch is
// bounded in time and size; a check still running when the model goes ends
// with it and changes nothing.
class SoftwareUpdateModel : public QObject
{
    Q_OBJECT

public:
    enum class State { idle, checking, upToDate, updateAvailable, error };
    struct Status
    {
        State state = State::idle;
        // The newer version for updateAvailable, the reason for error.
        QString text;

        bool operator==(const Status &) const = default;
    };

    // Standard defaults: the product's own web host and the app package's
    // path under it.
    static constexpr auto AppDownloadBaseKey = SettingsTable::appDownloadBase.key();
    static constexpr auto DefaultAppDownloadBase = SettingsTable::appDownloadBase.fallbackConstant();
    static constexpr auto AppPackagePathKey = SettingsTable::appPackagePath.key();
    static constexpr auto DefaultAppPackagePath = SettingsTable::appPackagePath.fallbackConstant();
    // The product's folder on the download host (the price file's host).
    static constexpr auto CompanionFolder = "vantleagent/";
    static constexpr auto AppVersionFile = "downloads/app-meta.json";
    static constexpr auto CompanionPage = "download.html";
    static constexpr int FetchTimeoutMs = 30000;
    static constexpr qint64 MaxBodyBytes = 64 * 1024;
    // What an answering companion that gives no version counts as.
    static constexpr auto UnreportedCompanionVersion = "1.10";

    struct Endpoints
    {
        QUrl appBase;
        QString appPackagePath;
        QUrl companionBase;
    };
    // The laptop companion's "ping" reply; none when no client could be made
    // or the laptop did not answer.
    using CompanionPing = std::function<QCoro::Task<std::optional<QJsonObject>>()>;

    SoftwareUpdateModel(QString currentAppVersion, Endpoints endpoints, CompanionPing ping,
                        QObject *parent = nullptr);

    // From the standard defaults.
    static Endpoints endpointsFromSettings();
    // The running program's version, "0" when it has none.
    static QString installedAppVersion();

    bool checking() const { return m_checking; }
    const Status &appStatus() const { return m_appStatus; }
    const Status &companionStatus() const { return m_companionStatus; }
    const std::optional<QString> &companionInstalled() const { return m_companionInstalled; }
    const QString &currentAppVersion() const { return m_currentAppVersion; }
    QString companionSubtitle() const;

    // Both checks at once; their outcomes land app first, then companion,
    // then checking ends. Nothing while a check runs.
    void check();

    // https, or plain http to this computer; none otherwise.
    std::optional<QUrl> appDownloadURL() const;
    std::optional<QUrl> companionDownloadURL() const;

    // Tests: the bound of every later fetch; 0 restores the standard one.
    static void setFetchTimeoutForTesting(int ms);

    // A URL of `path` under `base`; invalid when it cannot be formed.
    static QUrl under(const QUrl &base, const QString &path);

signals:
    void changed();

private:
    void checkApp();
    void fetchCompanionFile(int index, std::optional<QString> latest);
    void askCompanion(const QString &latest);
    void companionAnswered(const QString &latest, const std::optional<QJsonObject> &reply);
    void settle();
    // Reads the laptop connection's tokens on a worker, for the subtitle.
    QCoro::Task<> readCompanionSetup();

    QString m_currentAppVersion;
    Endpoints m_endpoints;
    CompanionPing m_ping;
    bool m_checking = false;
    Status m_appStatus;
    Status m_companionStatus;
    std::optional<Status> m_appOutcome;
    std::optional<Status> m_companionOutcome;
    std::optional<QString> m_companionInstalled;
    // The connection as last read; the subtitle uses it while its addresses
    // are still the stored ones.
    std::optional<RemoteSetup> m_companionSetup;
};
