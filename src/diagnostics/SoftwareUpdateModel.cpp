/*
 * Finds out whether a newer app or companion is published and holds one status for each. A check
 * runs two paths side by side: one fetch for the app, and for the companion a walk through its
 * version files followed by a ping to the laptop. Neither path sets its status directly; it stores
 * an outcome and calls settle(), which publishes the app's before the companion's. The check stays
 * open until the companion's outcome is published, so a path that ended without one would block
 * later checks.
 */
#include "diagnostics/SoftwareUpdateModel.h"

#include "accounts/Pricing.h"
#include "config/RelaySession.h"
#include "core/AppInfo.h"
#include "config/SettingsTable.h"
#include "diagnostics/BoundedFetch.h"
#include "diagnostics/VersionOrder.h"
#include "secrets/SecretTransport.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>

#include <QCoro/QCoroFuture>

#include <atomic>

namespace {

using Status = SoftwareUpdateModel::Status;
using State = SoftwareUpdateModel::State;

std::atomic<int> fetchTimeoutMs{SoftwareUpdateModel::FetchTimeoutMs};

const char *const companionVersionFiles[] = {"downloads/meta.json", "downloads/desktop.json"};

// The "version" text of a version file or ping reply; none when it has none.
std::optional<QString> versionMember(const QJsonObject &object)
{
    const QJsonValue version = object.value(QLatin1String("version"));
    if (!version.isString())
        return std::nullopt;
    return version.toString();
}

std::optional<QUrl> allowed(const QUrl &url)
{
    if (!SecretTransport::mayCarrySecret(url))
        return std::nullopt;
    return url;
}

} // namespace

SoftwareUpdateModel::SoftwareUpdateModel(QString currentAppVersion, Endpoints endpoints, CompanionPing ping,
                                         QObject *parent)
    : QObject(parent)
    , m_currentAppVersion(std::move(currentAppVersion))
    , m_endpoints(std::move(endpoints))
    , m_ping(std::move(ping))
{
    readCompanionSetup();
}

QCoro::Task<> SoftwareUpdateModel::readCompanionSetup()
{
    // The model can be destroyed while the read is awaited, so members are touched again only
    // after this pointer is checked.
    const QPointer<SoftwareUpdateModel> self(this);
    const RemoteSetup setup = co_await RemoteSetup::readLater();
    if (!self)
        co_return;
    const QString before = companionSubtitle();
    m_companionSetup = setup;
    if (companionSubtitle() != before)
        emit changed();
}

SoftwareUpdateModel::Endpoints SoftwareUpdateModel::endpointsFromSettings()
{
    return {QUrl(SettingsTable::appDownloadBase.value()), SettingsTable::appPackagePath.value(),
            under(Pricing::downloadHost(), QString::fromLatin1(CompanionFolder))};
}

void SoftwareUpdateModel::setFetchTimeoutForTesting(int ms)
{
    fetchTimeoutMs = ms > 0 ? ms : FetchTimeoutMs;
}

QString SoftwareUpdateModel::installedAppVersion()
{
    const QString version = AppInfo::version();
    // "0" sorts below a release such as "1.0", so a program without a version is offered the
    // published one.
    return version.isEmpty() ? QStringLiteral("0") : version;
}

QUrl SoftwareUpdateModel::under(const QUrl &base, const QString &path)
{
    // Without a scheme and a host there is no full address to build on; checkApp() and
    // fetchCompanionFile() detect the empty URL with isValid().
    if (!base.isValid() || base.scheme().isEmpty() || base.host().isEmpty())
        return {};
    QUrl url = base;
    QString folder = url.path();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // A base path "/files" gains its slash and "//a.json" loses both of its own, giving
    // "/files/a.json".
    QString relative = path;
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    url.setPath(folder + relative);
    // A null string removes the query with its question mark; an empty one that is not null would
    // leave a bare "?".
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

std::optional<QUrl> SoftwareUpdateModel::appDownloadURL() const
{
    return allowed(under(m_endpoints.appBase, m_endpoints.appPackagePath));
}

std::optional<QUrl> SoftwareUpdateModel::companionDownloadURL() const
{
    return allowed(under(m_endpoints.companionBase, QString::fromLatin1(CompanionPage)));
}

QString SoftwareUpdateModel::companionSubtitle() const
{
    // The tokens as last read off the window's thread; before that, or once
    // the addresses changed, each stored address counts as holding its token.
    const RemoteSetup stored = RemoteSetup::stored();
    const std::optional<RemoteMethod> method = m_companionSetup && m_companionSetup->sameAddresses(stored)
                                                   ? m_companionSetup->method()
                                                   : stored.presumedMethod();
    if (!method)
        return QStringLiteral("Companion not connected");
    const QString where = *method == RemoteMethod::relay ? SettingsTable::relayHostName.stored().value_or(u"relay"_qs)
                                                         : SettingsTable::remoteUrl.stored().value_or(u"tunnel"_qs);
    const QString suffix = m_companionInstalled ? QStringLiteral(" · v") + *m_companionInstalled : QString();
    return QStringLiteral("Connected: ") + where + suffix;
}

void SoftwareUpdateModel::check()
{
    if (m_checking)
        return;
    // The flag and both statuses are set before any work starts, since checkApp() and
    // fetchCompanionFile() can call settle() before they return when their addresses cannot be
    // formed.
    m_checking = true;
    m_appStatus = {State::checking, {}};
    m_companionStatus = {State::checking, {}};
    m_appOutcome.reset();
    m_companionOutcome.reset();
    emit changed();
    readCompanionSetup();
    checkApp();
    fetchCompanionFile(0, std::nullopt);
}

void SoftwareUpdateModel::checkApp()
{
    const QUrl url = under(m_endpoints.appBase, QString::fromLatin1(AppVersionFile));
    if (!url.isValid()) {
        m_appOutcome = Status{State::error, QStringLiteral("Bad URL")};
        settle();
        return;
    }
    BoundedFetch::get(url, fetchTimeoutMs.load(), MaxBodyBytes, this, [this](const BoundedFetch::Result &result) {
        if (!result.body) {
            m_appOutcome = Status{State::error, result.error};
        } else {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(*result.body, &error);
            const std::optional<QString> published
                = document.isObject() ? versionMember(document.object()) : std::nullopt;
            // A body that parses but holds no version text ends as upToDate. With "1.10" published
            // and "1.9" installed the digit runs compare as 10 against 9, so an update is offered.
            if (error.error != QJsonParseError::NoError)
                m_appOutcome = Status{State::error, error.errorString()};
            else if (published && isNewerVersion(*published, m_currentAppVersion))
                m_appOutcome = Status{State::updateAvailable, *published};
            else
                m_appOutcome = Status{State::upToDate, {}};
        }
        settle();
    });
}

// Fetches one file per call and calls itself with the next index, carrying the highest version so
// far in latest. A file that fails, does not parse or has no version text leaves latest unchanged,
// so one usable file is enough for the check to go on.
void SoftwareUpdateModel::fetchCompanionFile(int index, std::optional<QString> latest)
{
    if (index >= int(std::size(companionVersionFiles))) {
        if (!latest) {
            m_companionOutcome = Status{State::error, QStringLiteral("Could not reach server")};
            settle();
            return;
        }
        askCompanion(*latest);
        return;
    }
    const QUrl url = under(m_endpoints.companionBase, QString::fromLatin1(companionVersionFiles[index]));
    if (!url.isValid()) {
        fetchCompanionFile(index + 1, latest);
        return;
    }
    BoundedFetch::get(url, fetchTimeoutMs.load(), MaxBodyBytes, this,
                      [this, index, latest](const BoundedFetch::Result &result) {
                          std::optional<QString> newest = latest;
                          const QJsonDocument document
                              = result.body ? QJsonDocument::fromJson(*result.body) : QJsonDocument();
                          const std::optional<QString> version
                              = document.isObject() ? versionMember(document.object()) : std::nullopt;
                          if (version && (!newest || isNewerVersion(*version, *newest)))
                              newest = version;
                          fetchCompanionFile(index + 1, newest);
                      });
}

void SoftwareUpdateModel::askCompanion(const QString &latest)
{
    // The ping itself reads the tokens, off the window's thread, and answers
    // none without a laptop.
    if (!RemoteSetup::stored().presumedMethod() || !m_ping) {
        companionAnswered(latest, std::nullopt);
        return;
    }
    QCoro::Task<std::optional<QJsonObject>> ping = m_ping();
    QCoro::connect(std::move(ping), this,
                   [this, latest](const std::optional<QJsonObject> &reply) { companionAnswered(latest, reply); });
}

void SoftwareUpdateModel::companionAnswered(const QString &latest, const std::optional<QJsonObject> &reply)
{
    if (!reply) {
        // Without a reply the installed version is unknown, so the latest one is offered without a
        // comparison.
        m_companionOutcome = Status{State::updateAvailable, latest};
        settle();
        return;
    }
    const std::optional<QString> reported = versionMember(*reply);
    // An empty version text counts as unreported too. Taken as "1.10", such a companion is up to
    // date against "1.9" and has an update against "1.11".
    const QString installed
        = reported && !reported->isEmpty() ? *reported : QString::fromLatin1(UnreportedCompanionVersion);
    m_companionInstalled = installed;
    m_companionOutcome = isNewerVersion(latest, installed) ? Status{State::updateAvailable, latest}
                                                           : Status{State::upToDate, {}};
    // Sent apart from settle(), which may hold the outcome back while the app fetch runs, although
    // the subtitle can already show the installed version.
    emit changed();
    settle();
}

// Called after each outcome, in whichever order they come. If the companion's is first, the app is
// still checking, so nothing is published and the outcome waits; the app's arrival then publishes
// both with one changed().
void SoftwareUpdateModel::settle()
{
    bool moved = false;
    if (m_appOutcome) {
        m_appStatus = *std::exchange(m_appOutcome, std::nullopt);
        moved = true;
    }
    const bool appSettled = m_appStatus.state != State::checking;
    if (appSettled && m_companionOutcome) {
        m_companionStatus = *std::exchange(m_companionOutcome, std::nullopt);
        // Cleared before changed() goes out, so a listener sees the finished check and may start
        // another.
        m_checking = false;
        moved = true;
    }
    if (moved)
        emit changed();
}
