/*
 * Lists phones and carries one app at a time from project to phone: find the team and scheme,
 * build, locate the product, install, launch. Both jobs are coroutines that leave slow work to
 * workers or streamed tools and resume to update the published state. Because the model may be
 * destroyed while they wait, they check a QPointer after each wait before touching any member. A
 * non-empty deploying UDID marks a running deployment and blocks a second one until endDeployment
 * clears it.
 */
#include "devices/DevicesModel.h"

#include "core/AssignIfChanged.h"
#include "devices/BundleIdentifier.h"
#include "devices/DeviceSettings.h"
#include "devices/DeviceWorkFolder.h"
#include "devices/SigningTeam.h"
#include "devices/StreamToLog.h"
#include "devices/XcodeTools.h"
#include "project/ProjectRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <optional>

// What the built products hold: the first app in listing order and its
// identifier. Outside the anonymous namespace: the deployment's coroutine
// frame holds one.
struct BuiltDeviceApp
{
    QString path;
    // None when Info.plist gives no identifier; the app is then installed but not launched.
    std::optional<QString> bundleIdentifier;
};

namespace {

constexpr auto DeviceProducts = "/Build/Products/Debug-iphoneos";

// Blocks while the tool runs, so it is called on a worker. The tool reports through a file; if
// that cannot be opened, the empty text is parsed instead.
QList<IOSDevice> listDevicesWith(ToolRunner &runner)
{
    const QString file = DeviceWorkFolder::newDeviceListFile();
    if (file.isEmpty())
        return {};
    runner.execute(XcodeTools::listDevices(file));
    QString text;
    QFile listing(file);
    if (listing.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(listing.readAll());
    listing.close();
    // Each listing uses a new name, so files left behind would pile up.
    QFile::remove(file);
    return parseDeviceList(text);
}

std::optional<BuiltDeviceApp> findBuiltDeviceApp(const QString &derivedData)
{
    const QString products = derivedData + QLatin1String(DeviceProducts);
    // Unsorted keeps the order the file system gives, and the first match wins.
    const QStringList entries = QDir(products).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : entries) {
        if (!name.endsWith(QLatin1String(".app")))
            continue;
        const QString path = products + QLatin1Char('/') + name;
        return BuiltDeviceApp{path, readBundleIdentifier(path)};
    }
    return std::nullopt;
}

// One phrase anywhere in the output is enough, in any letter case: "error: no profiles for X"
// matches "No profiles for".
bool mentionsSigningFailure(const QString &output)
{
    for (const QString &phrase : DevicesModel::signingFailurePhrases()) {
        if (output.contains(phrase, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

const QStringList &DevicesModel::signingFailurePhrases()
{
    static const QStringList phrases{QStringLiteral("No profiles for"),
                                     QStringLiteral("No Accounts"),
                                     QStringLiteral("requires a development team"),
                                     QStringLiteral("no signing certificate"),
                                     QStringLiteral("Failed to register"),
                                     QStringLiteral("doesn't support provisioning"),
                                     QStringLiteral("requires a provisioning profile")};
    return phrases;
}

DevicesModel::DevicesModel(ToolRunner &runner, DeviceSettings &settings, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
    , m_settings(settings)
{
    // The setters below emit nothing themselves. The shared settings signal the change, so one
    // made on another page arrives here in the same way.
    connect(&settings, &DeviceSettings::projectPathOverrideChanged, this, &DevicesModel::projectPathOverrideChanged);
    connect(&settings, &DeviceSettings::teamIDChanged, this, &DevicesModel::teamIDChanged);
}

QString DevicesModel::projectPathOverride() const
{
    return m_settings.projectPathOverride();
}

void DevicesModel::setProjectPathOverride(const QString &folder)
{
    m_settings.setProjectPathOverride(folder);
}

QString DevicesModel::projectPath() const
{
    const QString chosen = projectPathOverride();
    return chosen.isEmpty() ? currentProjectRootPath() : chosen;
}

QString DevicesModel::teamID() const
{
    return m_settings.teamID();
}

void DevicesModel::setTeamID(const QString &team)
{
    m_settings.setTeamID(team);
}

// --- listing ---------------------------------------------------------------------------

void DevicesModel::refresh()
{
    // Set before the coroutine starts, so the loading state is visible while the worker runs.
    setLoading(true);
    list();
}

QCoro::Task<> DevicesModel::list()
{
    QPointer<DevicesModel> self(this);
    // Taken before the wait so that the worker's lambda holds the runner and not this model, which
    // may be destroyed first. The runner has to outlive the worker.
    ToolRunner &runner = m_runner;
    QFuture<QList<IOSDevice>> listing = QtConcurrent::run([&runner] { return listDevicesWith(runner); });
    const QList<IOSDevice> found = co_await listing;
    if (!self)
        co_return;
    // The list is published before loading ends, so a listener to either later signal already sees
    // the new devices.
    if (assignIfChanged(m_devices, found))
        emit devicesChanged();
    setLoading(false);
    emit refreshFinished();
}

// --- deployment ------------------------------------------------------------------------

void DevicesModel::buildAndInstall(const IOSDevice &device)
{
    // Without a project, or while another deployment runs, the request is dropped and the log
    // stays as it was.
    const std::optional<XcodeContainer> container = findXcodeProject(projectPath());
    if (!container || !m_deployingUDID.isEmpty())
        return;
    // Claimed before deploy() first waits, so a second click cannot start a parallel deployment.
    setDeployingUDID(device.id);
    setSigningHelpProject({});
    deploy(*container, device);
}

// The parameters are taken by value because the coroutine outlives the call, and references to the
// caller's objects would dangle after the first wait.
QCoro::Task<> DevicesModel::deploy(XcodeContainer container, IOSDevice device)
{
    QPointer<DevicesModel> self(this);
    ToolRunner &runner = m_runner;

    QString team = teamID();
    if (team.isEmpty()) {
        // The keychain lookup runs a tool: never on the window's thread.
        QFuture<std::optional<QString>> lookup
            = QtConcurrent::run([&runner] { return detectDevelopmentTeamID(runner); });
        const std::optional<QString> found = co_await lookup;
        if (!self)
            co_return;
        // Storing the team spares later deployments the lookup and shows it on the other pages. If
        // none is found, the build still goes ahead with an empty team.
        if (found) {
            team = *found;
            setTeamID(team);
        }
    }
    // Replaces the previous deployment's log; everything after this is appended.
    setLog(QStringLiteral("▶ Building %1 for %2…\n").arg(QFileInfo(container.path).fileName(), device.name));

    const ToolCall listSchemes = XcodeTools::listSchemes(container.isWorkspace, container.path);
    QFuture<ToolResult> listing = runner.executeOnWorker(listSchemes);
    const ToolResult schemes = co_await listing;
    if (!self)
        co_return;
    // Shown before the scheme is checked, so the tool's own message stands above a "No scheme"
    // line.
    appendLog(schemes.error);
    const std::optional<QString> scheme = pickScheme(schemes.output, container.path);
    if (!scheme) {
        endDeployment(QStringLiteral("❌ No scheme found in the project.\n"));
        co_return;
    }
    appendLog(QStringLiteral("• Scheme: %1\n").arg(*scheme));

    const QString derivedData = DeviceWorkFolder::derivedDataFor(container.path);
    if (derivedData.isEmpty()) {
        endDeployment(QStringLiteral("❌ The private build folder could not be made.\n"));
        co_return;
    }
    appendLog(QStringLiteral("• Building…\n"));
    // Keeps the build's output apart from the log, so it can be searched for signing errors after
    // the build has ended.
    auto buildOutput = std::make_shared<LineBuffer>();
    QCoro::Task<int> build = streamToLog(
        XcodeTools::deviceBuildArguments(container.isWorkspace, container.path, *scheme, device.id, derivedData, team),
        buildOutput);
    const int buildStatus = co_await build;
    if (!self)
        co_return;
    if (buildStatus != 0) {
        // Only a failed build is searched. A match publishes the container for the signing help;
        // otherwise the log gets the exit code.
        if (mentionsSigningFailure(buildOutput->text())) {
            setSigningHelpProject(container.path);
            endDeployment(QStringLiteral("\n⚠️ One-time signing setup needed — see the banner above.\n"));
        } else {
            endDeployment(QStringLiteral("\n❌ Build failed (exit %1).\n").arg(buildStatus));
        }
        co_return;
    }
    setSigningHelpProject({});

    // Scanning the folder and reading Info.plist touch the disk, so they run on a worker with its
    // own copy of the path.
    QFuture<std::optional<BuiltDeviceApp>> products = QtConcurrent::run(&findBuiltDeviceApp, derivedData);
    const std::optional<BuiltDeviceApp> app = co_await products;
    if (!self)
        co_return;
    if (!app) {
        endDeployment(QStringLiteral("❌ Built .app not found.\n"));
        co_return;
    }

    appendLog(QStringLiteral("📦 Installing…\n"));
    QCoro::Task<int> install = streamToLog(XcodeTools::installOnDevice(device.id, app->path));
    const int installStatus = co_await install;
    if (!self)
        co_return;
    // A phone without the app has nothing to launch.
    if (installStatus != 0) {
        endDeployment(QStringLiteral("❌ Install failed (exit %1).\n").arg(installStatus));
        co_return;
    }

    // Launching is optional: with no identifier this step is skipped, and a failed launch only
    // adds a line, because the app is installed by then.
    if (app->bundleIdentifier) {
        appendLog(QStringLiteral("🚀 Launching %1…\n").arg(*app->bundleIdentifier));
        const ToolCall launchCall = XcodeTools::launchOnDevice(device.id, *app->bundleIdentifier);
        QFuture<ToolResult> launch = runner.executeOnWorker(launchCall);
        const ToolResult launched = co_await launch;
        if (!self)
            co_return;
        appendLog(launched.error);
        if (launched.status != 0)
            appendLog(QStringLiteral("❌ Launch failed (exit %1).\n").arg(launched.status));
    }
    endDeployment(QStringLiteral("✅ Done — installed on %1.\n").arg(device.name));
}

QCoro::Task<int> DevicesModel::streamToLog(QStringList arguments, std::shared_ptr<LineBuffer> collected)
{
    // The leading :: selects the free function, which this method's name would otherwise hide. The
    // returned task gives the tool's exit status.
    return ::streamToLog(m_runner, std::move(arguments), QPointer<QObject>(this), m_pendingLog,
                         [this] { drainPendingLog(); }, std::move(collected));
}

void DevicesModel::drainPendingLog()
{
    // Taking nothing is harmless: appendLog ignores empty text and sends no signal.
    appendLog(m_pendingLog->take());
}

// Every ending of deploy() while the model is alive must pass through here, or the deploying UDID
// would stay set and block all later requests. It is cleared before the final signal, so a
// listener may start the next deployment at once.
void DevicesModel::endDeployment(const QString &lastLine)
{
    appendLog(lastLine);
    setDeployingUDID({});
    emit deploymentFinished();
}

// --- published state -------------------------------------------------------------------

void DevicesModel::setLoading(bool loading)
{
    if (assignIfChanged(m_loading, loading))
        emit loadingChanged();
}

void DevicesModel::setDeployingUDID(const QString &udid)
{
    if (assignIfChanged(m_deployingUDID, udid))
        emit deployingUDIDChanged();
}

void DevicesModel::setSigningHelpProject(const QString &container)
{
    if (assignIfChanged(m_signingHelpProject, container))
        emit signingHelpProjectChanged();
}

void DevicesModel::setLog(const QString &text)
{
    // Signals only when the text differs, as the other setters here do for their values.
    if (assignIfChanged(m_log, text))
        emit logChanged();
}

void DevicesModel::appendLog(const QString &text)
{
    if (text.isEmpty())
        return;
    m_log += text;
    emit logChanged();
}
