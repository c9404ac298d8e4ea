/*
 * Holds the fields of the new-app form, derives the bundle identifier from them and delivers the
 * result as a JSON file in the project. The setters share one helper that announces the field and
 * then the identity as a whole. Create and Cancel build different answers but end in the same
 * delivery step, which marks the request answered, writes the file, closes the form and emits
 * answered. That mark is never taken back, so one model gives one answer.
 */
#include "projects/NewProjectFormModel.h"

#include "core/AppLog.h"
#include "config/SettingsTable.h"
#include "project/ProjectFiles.h"
#include "projects/ProjectNaming.h"
#include "runtime/SideChannel.h"

#include <QFuture>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Stores before emitting, so listeners read the new value, and an equal value emits nothing. The
// general signal follows for each field, even for the team, which the bundle identifier does not
// use.
template<typename T, typename Signal>
void assign(NewProjectFormModel *model, T &member, const T &value, Signal changed)
{
    if (member == value)
        return;
    member = value;
    emit(model->*changed)();
    emit model->identityChanged();
}

} // namespace

NewProjectFormModel::NewProjectFormModel(ProjectFormRequest request, Links links, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_links(std::move(links))
{
    // The agent may ask for a multiplatform app; anything else starts on iOS.
    if (m_request.platform == QLatin1String(Multiplatform))
        m_platform = QString::fromLatin1(Multiplatform);
}

void NewProjectFormModel::setName(const QString &name)
{
    assign(this, m_name, name, &NewProjectFormModel::nameChanged);
}

void NewProjectFormModel::setOrgId(const QString &orgId)
{
    assign(this, m_orgId, orgId, &NewProjectFormModel::orgIdChanged);
}

void NewProjectFormModel::setTeam(const QString &team)
{
    assign(this, m_team, team, &NewProjectFormModel::teamChanged);
}

void NewProjectFormModel::setOverrideBundle(bool on)
{
    assign(this, m_overrideBundle, on, &NewProjectFormModel::overrideBundleChanged);
}

void NewProjectFormModel::setManualBundle(const QString &bundle)
{
    assign(this, m_manualBundle, bundle, &NewProjectFormModel::manualBundleChanged);
}

// Other values are ignored without a signal, which keeps the stored platform to one of the two
// known names.
void NewProjectFormModel::setPlatform(const QString &platform)
{
    if (platform != QLatin1String(IOS) && platform != QLatin1String(Multiplatform))
        return;
    assign(this, m_platform, platform, &NewProjectFormModel::platformChanged);
}

QString NewProjectFormModel::savedTeam()
{
    return SettingsTable::iosTeamID.value();
}

QString NewProjectFormModel::alphanumericOnly(const QString &text)
{
    return ProjectNaming::alphanumericOnly(text);
}

// Computed on each call, so it cannot go stale. "com.acme" with "My App 2" gives
// "com.acme.MyApp2"; with both fields empty it is "com.example.App". In override mode the typed
// text is returned unchanged, even when empty.
QString NewProjectFormModel::bundleID() const
{
    if (m_overrideBundle)
        return m_manualBundle;
    const QString prefix = m_orgId.isEmpty() ? QString::fromLatin1(FallbackOrgId) : m_orgId;
    QString suffix = alphanumericOnly(m_name);
    if (suffix.isEmpty())
        suffix = QString::fromLatin1(FallbackProductName);
    return prefix + QLatin1Char('.') + suffix;
}

void NewProjectFormModel::prefillTeam()
{
    // A team already entered is kept, and a second call during a lookup starts no other one.
    if (!m_team.isEmpty() || m_detectingTeam)
        return;
    const QString saved = savedTeam();
    if (!saved.isEmpty()) {
        setTeam(saved);
        return;
    }
    if (!m_links.detectTeam)
        return;
    m_detectingTeam = true;
    emit detectingTeamChanged();
    // The worker gets its own copy of the function, while the continuation runs on the model's
    // thread and is dropped if the model is gone.
    QtConcurrent::run(m_links.detectTeam).then(this, [this](std::optional<QString> found) {
        m_detectingTeam = false;
        emit detectingTeamChanged();
        // What the user typed meanwhile stays.
        if (found && m_team.isEmpty())
            setTeam(*found);
    });
}

QJsonObject NewProjectFormModel::createAnswer() const
{
    // The id is copied from the request, so the answer can be matched to its question.
    return {{QStringLiteral("id"), m_request.id},
            {QStringLiteral("name"), m_name},
            {QStringLiteral("bundle_id"), bundleID()},
            {QStringLiteral("team"), m_team},
            {QStringLiteral("platform"), m_platform}};
}

QJsonObject NewProjectFormModel::cancelAnswer() const
{
    return {{QStringLiteral("id"), m_request.id}, {QStringLiteral("cancelled"), true}};
}

void NewProjectFormModel::create()
{
    // Only the name is tested: "!!!" has no letter or digit and stops here. The second test turns
    // away a repeated click or a Create after Cancel.
    if (!canCreate() || m_answered)
        return;
    // The stored team is what prefillTeam() offers the next form. An empty field leaves the
    // earlier value alone.
    if (!m_team.isEmpty())
        SettingsTable::iosTeamID.write(m_team);
    answer(createAnswer());
}

void NewProjectFormModel::cancel()
{
    if (m_answered)
        return;
    answer(cancelAnswer());
}

void NewProjectFormModel::answer(const QJsonObject &object)
{
    // Set before the callbacks run, so one that calls create() or cancel() again returns at once.
    // A failed write does not reset it, so there is no second try.
    m_answered = true;
    const QString file = QString::fromLatin1(SideChannel::ProjectFormResponse);
    // Written only inside the project, never through a link in .vantle/.
    if (!ProjectFiles::current().write(file, SideChannel::compact(object))) {
        appLog(QStringLiteral("The new-project answer could not be written to %1.").arg(file));
        if (m_links.reportError)
            m_links.reportError(QString::fromUtf8(NotDelivered));
    }
    // The sheet closes whether or not the agent got its answer.
    if (m_links.close)
        m_links.close();
    emit answered();
}
