#include "extensions/InstallPluginModel.h"

#include "config/SettingsStore.h"
#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "extensions/GitHubHosts.h"
#include "extensions/GitHubReader.h"
#include "extensions/InstallError.h"
#include "extensions/PluginInstaller.h"
#include "extensions/PluginPreviewer.h"
#include "project/ProjectRoot.h"
#include "secrets/SecretStore.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace {

GitHubHosts hostsOf(const SettingsStore &settings)
{
    return {settings.githubAPIBase(), settings.githubRawBase(), settings.githubWebHost()};
}

// The GitHub token, read on a worker: the keychain may take seconds to answer.
QFuture<QString> readGithubToken()
{
    const QString name = SettingsStore::githubTokenSecretName();
    return QtConcurrent::run([name] { return readSecret(name).value_or(QString()); });
}

// The reader and its network manager live in the task's frame, so a task
// that outlives the sheet still has them; only the result is dropped.
QCoro::Task<> runFetch(QPointer<InstallPluginModel> self, GitHubHosts hosts, RepoRef ref,
                       PluginClassifier::Existing existing, std::function<void(Fetched<PluginPreview>)> done)
{
    // Named locals: temporaries inside a co_await expression are not safe with this compiler.
    QFuture<QString> reading = readGithubToken();
    co_await qCoro(reading).waitForFinished();
    QString token = reading.result();
    QNetworkAccessManager network;
    const GitHubReader reader(network, std::move(hosts), std::move(token));
    QCoro::Task<Fetched<PluginPreview>> previewing = PluginPreviewer::preview(reader, std::move(ref), existing);
    Fetched<PluginPreview> fetched = co_await previewing;
    if (self)
        done(std::move(fetched));
}

QCoro::Task<> runInstall(QPointer<InstallPluginModel> self, GitHubHosts hosts, PluginPreview preview,
                         QList<PluginItem> selected, PluginInstaller::Targets targets,
                         PluginInstaller::SupportFileProgress progress, std::function<void(QStringList)> done)
{
    // Named locals: temporaries inside a co_await expression are not safe with this compiler.
    QFuture<QString> reading = readGithubToken();
    co_await qCoro(reading).waitForFinished();
    QString token = reading.result();
    QNetworkAccessManager network;
    const GitHubReader reader(network, std::move(hosts), std::move(token));
    QCoro::Task<QStringList> installing
        = PluginInstaller::install(reader, std::move(preview), selected, targets, std::move(progress));
    QStringList notes = co_await installing;
    if (self)
        done(std::move(notes));
}

} // namespace

InstallPluginModel::InstallPluginModel(std::optional<RepoRef> prefill, Stores stores, QObject *parent)
    : QObject(parent)
    , m_prefill(std::move(prefill))
    , m_stores(stores)
{
}

void InstallPluginModel::setRepoText(const QString &text)
{
    if (assignIfChanged(m_repoText, text))
        emit changed();
}

void InstallPluginModel::setConsentGiven(bool given)
{
    if (assignIfChanged(m_consent, given))
        emit changed();
}

InstallPluginModel::Screen InstallPluginModel::screen() const
{
    if (m_summary)
        return Screen::summary;
    if (m_preview)
        return Screen::preview;
    if (m_loading)
        return Screen::fetching;
    return Screen::input;
}

bool InstallPluginModel::canFetch() const
{
    return !m_loading && !TextBlanks::trimmedSpacesAndTabs(m_repoText).isEmpty();
}

bool InstallPluginModel::canInstall() const
{
    // Excluded items count too: they stay selected and have no checkbox.
    return m_consent && m_preview
           && std::any_of(m_preview->items.cbegin(), m_preview->items.cend(),
                          [](const PluginItem &item) { return item.selected; });
}

QString InstallPluginModel::webHost() const
{
    return m_stores.settings.githubWebHost();
}

QString InstallPluginModel::placeholderText()
{
    return QStringLiteral("owner/repo, e.g. ") + QLatin1String(ExampleRef);
}

void InstallPluginModel::fetchFromField()
{
    const std::optional<RepoRef> ref = RepoRef::parse(m_repoText, webHost());
    if (!ref) {
        m_errorText = InstallError::badRepo().description();
        emit changed();
        return;
    }
    fetch(*ref);
}

void InstallPluginModel::fetch(const RepoRef &ref)
{
    m_loading = true;
    m_errorText.reset();
    emit changed();
    const QPointer<InstallPluginModel> self(this);
    runFetch(self, hostsOf(m_stores.settings), ref,
             PluginPreviewer::existingInProject(m_stores.skills, m_stores.roles, currentProjectRootPath()),
             [self](Fetched<PluginPreview> fetched) {
                 if (fetched.ok())
                     self->finishFetch({}, std::move(fetched.value));
                 else
                     self->finishFetch(fetched.error->description(), std::nullopt);
             });
}

void InstallPluginModel::finishFetch(const QString &error, std::optional<PluginPreview> preview)
{
    if (preview)
        m_preview = std::move(preview);
    else
        m_errorText = error;
    m_loading = false;
    emit changed();
}

void InstallPluginModel::fetchPrefillOnAppear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    if (m_prefill && !m_preview && !m_loading)
        fetch(*m_prefill);
}

void InstallPluginModel::toggle(const QString &path)
{
    if (!m_preview)
        return;
    for (PluginItem &item : m_preview->items) {
        if (item.path == path) {
            item.selected = !item.selected;
            emit changed();
            return;
        }
    }
}

void InstallPluginModel::installSelected()
{
    if (!canInstall() || m_loading)
        return;
    QList<PluginItem> selected;
    for (const PluginItem &item : m_preview->items) {
        if (item.selected)
            selected.append(item);
    }
    m_loading = true;
    emit changed();
    const QPointer<InstallPluginModel> self(this);
    const PluginInstaller::Targets targets{currentProjectRootPath(), &m_stores.skills, &m_stores.roles,
                                           &m_stores.hooks};
    const auto progress = [self](int done, int total) {
        if (self)
            self->setSupportProgress(done, total);
    };
    runInstall(self, hostsOf(m_stores.settings), *m_preview, selected, targets,
               progress, [self, selected](QStringList notes) { self->finishInstall(selected, notes); });
}

void InstallPluginModel::setSupportProgress(int done, int total)
{
    m_supportProgress = std::pair{done, total};
    emit changed();
}

void InstallPluginModel::finishInstall(const QList<PluginItem> &selected, const QStringList &notes)
{
    m_loading = false;
    m_supportProgress.reset();
    m_summary = summary(selected, notes, webHost(), m_preview->ref);
    emit changed();
}

void InstallPluginModel::startOver()
{
    m_preview.reset();
    m_errorText.reset();
    m_consent = false;
    emit changed();
}

QString InstallPluginModel::headerLine(const QString &webHost, const PluginPreview &preview)
{
    return webHost + u'/' + preview.ref.owner + u'/' + preview.ref.repo + QStringLiteral(" @ ")
           + preview.commitSHA.left(7);
}

QString InstallPluginModel::overwriteLine(const PluginItem &item)
{
    return QStringLiteral("⚠️ Will overwrite your existing \"") + item.name + u'"';
}

QString InstallPluginModel::supportFilesLine(const PluginItem &item)
{
    if (item.supportFiles.isEmpty())
        return {};
    qint64 total = 0;
    QStringList firsts;
    for (const PluginSupportFile &file : item.supportFiles) {
        total += file.size;
        const QString first = file.relative.section(u'/', 0, 0);
        if (!first.isEmpty() && !firsts.contains(first))
            firsts.append(first);
    }
    std::sort(firsts.begin(), firsts.end());
    QString line = QStringLiteral("+ %1 files, ").arg(item.supportFiles.size())
                   + QLocale().formattedDataSize(total, 1, QLocale::DataSizeSIFormat);
    if (!firsts.isEmpty())
        line += QStringLiteral(" (") + firsts.join(QStringLiteral(", ")) + u')';
    return line + QStringLiteral(" → skills/") + item.name + u'/';
}

QString InstallPluginModel::summary(const QList<PluginItem> &selected, const QStringList &notes, const QString &webHost,
                                    const RepoRef &ref)
{
    const auto count = [&](PluginItemKind kind) {
        return std::count_if(selected.cbegin(), selected.cend(),
                             [kind](const PluginItem &item) { return item.selected && item.kind == kind; });
    };
    QStringList parts;
    if (const auto skills = count(PluginItemKind::skill))
        parts.append(QStringLiteral("%1 skill(s)").arg(skills));
    if (const auto agents = count(PluginItemKind::agent))
        parts.append(QStringLiteral("%1 agent(s)").arg(agents));
    if (const auto hooks = count(PluginItemKind::hookPrompt))
        parts.append(QStringLiteral("%1 hook(s)").arg(hooks));
    if (parts.isEmpty())
        return QStringLiteral("Nothing was installed.");
    QString text = QStringLiteral("Installed ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" from ") + webHost
                   + u'/' + ref.owner + u'/' + ref.repo + u'.';
    if (!notes.isEmpty())
        text += u' ' + notes.join(QStringLiteral("; ")) + u'.';
    return text;
}
