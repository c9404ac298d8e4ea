/*
 * Drives the simulators through external tools and publishes the results as properties with
 * signals. Coroutines run their tools on workers, then check through a QPointer that the model
 * still exists before they touch its members again. A listing settles the selection, which in turn
 * starts or stops the screen polling, and commands sent through runSimctl end in a new listing.
 * Taps and swipes need locateIdb and then loadScreenPoints to have filled in the path and the
 * size. A build goes from scheme to boot, xcodebuild, install and launch, and m_busy holds off a
 * second one until endBuild clears it.
 */
#include "devices/SimulatorModel.h"

#include "core/AssignIfChanged.h"
#include "core/ThreadHop.h"
#include "devices/BundleIdentifier.h"
#include "devices/DeviceSettings.h"
#include "devices/DeviceWorkFolder.h"
#include "devices/DevicesModel.h"
#include "devices/SimulatorInput.h"
#include "devices/StreamToLog.h"
#include "devices/ToolLocator.h"
#include "devices/XcodeTools.h"
#include "project/ChildEnvironment.h"
#include "project/ProjectRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <csignal>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace {

// Relative to the derived data folder. The "Debug" in it matches the -configuration that build()
// passes; the two have to change together, or the app is looked for in the wrong folder.
constexpr auto SimulatorProducts = "/Build/Products/Debug-iphonesimulator";
constexpr auto OpenTool = "/usr/bin/open";

// Bounded by default, which the repeated screenshots rely on; boot, install, launch and the
// runSimctl commands ask for an unbounded wait instead.
ToolCall simctl(const QStringList &arguments, ToolCall::Wait wait = ToolCall::Wait::Bounded)
{
    return {QString::fromLatin1(XcodeTools::Xcrun), QStringList{QStringLiteral("simctl")} + arguments, wait};
}

// The live screen's file, in the private work folder rather than the shared
// temporary one; the UDID is kept to characters that cannot leave the folder.
QString liveScreenFile(const QString &udid)
{
    const QString folder = DeviceWorkFolder::path();
    if (folder.isEmpty())
        return {};
    QString safe = udid;
    for (QChar &c : safe) {
        // Each other character becomes one underscore, so "../x" turns into "___x" and can name no
        // other folder.
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return folder + QStringLiteral("/vantle-sim-") + safe + QStringLiteral(".png");
}

// Removes the previous picture first, so that a failed grab never shows it
// again; a null image when the screenshot failed or did not decode.
QImage grabWith(ToolRunner &runner, const QString &udid)
{
    const QString file = liveScreenFile(udid);
    if (file.isEmpty())
        return {};
    QFile::remove(file);
    const ToolResult result = runner.execute(simctl(
        {QStringLiteral("io"), udid, QStringLiteral("screenshot"), QStringLiteral("--type=png"), file}));
    // Stops before the load, so a file left half written by a failed screenshot is not decoded.
    if (result.status != 0)
        return {};
    QImage image;
    image.load(file, "PNG");
    return image;
}

// The user's home as the user database has it: never the project's.
QString databaseHome()
{
    const passwd *entry = ::getpwuid(::getuid());
    // No entry gives an empty string, which makes the last candidate below "/.local/bin/idb".
    return entry && entry->pw_dir ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

const QStringList &idbCandidates()
{
    // Built on the first call and kept, so the user database is asked once. The order is the order
    // of preference in findIdb.
    static const QStringList candidates{QStringLiteral("/opt/homebrew/bin/idb"), QStringLiteral("/usr/local/bin/idb"),
                                        databaseHome() + QStringLiteral("/.local/bin/idb")};
    return candidates;
}

QString findIdb()
{
    for (const QString &candidate : idbCandidates()) {
        const QFileInfo file(candidate);
        // Links are followed: a link to an executable file counts, a folder with the name does
        // not.
        if (file.isFile() && file.isExecutable())
            return candidate;
    }
    // Then the absolute folders of PATH.
    return locateTool(idbCandidates().first());
}

// The first app of the products folder, in listing order.
QString findBuiltSimulatorApp(const QString &derivedData)
{
    const QString products = derivedData + QLatin1String(SimulatorProducts);
    // A missing products folder lists as empty, so the caller gets an empty path and not an error.
    const QStringList entries = QDir(products).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : entries) {
        if (name.endsWith(QLatin1String(".app")))
            return products + QLatin1Char('/') + name;
    }
    return {};
}

} // namespace

SimulatorModel::SimulatorModel(ToolRunner &runner, DeviceSettings &settings, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
    , m_settings(settings)
{
    // Sets only the interval; updatePolling starts the timer once the selected simulator is
    // booted.
    m_poller.setInterval(GrabIntervalMs);
    connect(&m_poller, &QTimer::timeout, this, &SimulatorModel::grabScreen);
}

SimulatorModel::~SimulatorModel()
{
    if (m_recorder) {
        // Must come before the wait: waitForFinished can emit finished, and the handler would then
        // log and change state on an object being destroyed. The wait gives the interrupted tool
        // up to 5 seconds to close its video.
        m_recorder->disconnect(this);
        stopRecorder();
        m_recorder->waitForFinished(5000);
    }
}

QString SimulatorModel::selectedID() const
{
    return m_settings.simulatorID();
}

std::optional<Simulator> SimulatorModel::selectedSimulator() const
{
    const QString chosen = selectedID();
    for (const Simulator &simulator : m_sims) {
        if (simulator.id == chosen)
            return simulator;
    }
    // The fallback is only returned here, not stored; list() writes it to the settings. The groups
    // are also checked for an empty first entry, because first() on an empty list is not allowed.
    const QList<RuntimeGroup> groups = runtimeGroups();
    if (groups.isEmpty() || groups.first().second.isEmpty())
        return std::nullopt;
    return groups.first().second.first();
}

bool SimulatorModel::canInteract() const
{
    const std::optional<Simulator> simulator = selectedSimulator();
    // A default QSizeF is -1 by -1 and therefore not valid, so a size that was not read yet keeps
    // this false.
    return !m_idbPath.isEmpty() && m_screenPoints.isValid() && simulator && simulator->isBooted();
}

// --- listing and live screen -------------------------------------------------------------

void SimulatorModel::refresh()
{
    // The task is dropped on purpose of the design: a QCoro coroutine starts at once and runs on
    // without its Task object, so this returns at the first co_await.
    list();
}

QCoro::Task<> SimulatorModel::list()
{
    // Taken before the first suspension, since the model may be destroyed while the tool runs. The
    // worker captures the runner and not this, so the runner has to outlive the work but the model
    // does not.
    QPointer<SimulatorModel> self(this);
    ToolRunner &runner = m_runner;
    QFuture<QList<Simulator>> listing = QtConcurrent::run([&runner] {
        return parseSimulatorList(runner.runTool(
            QString::fromLatin1(XcodeTools::Xcrun),
            {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("-j"), QStringLiteral("devices"),
             QStringLiteral("available")}));
    });
    const QList<Simulator> found = co_await listing;
    if (!self)
        co_return;
    if (assignIfChanged(m_sims, found))
        emit simsChanged();
    const std::optional<Simulator> selected = selectedSimulator();
    // Differs when the stored choice is no longer listed. Storing the fallback makes selectedID(),
    // which the commands use, name the same device as selectedSimulator().
    if (selected && selected->id != selectedID())
        m_settings.setSimulatorID(selected->id);
    // Runs even when the list is unchanged, because the stored selection may have moved to another
    // simulator since the last listing.
    updatePolling();
    emit refreshFinished();
}

void SimulatorModel::updatePolling()
{
    const std::optional<Simulator> simulator = selectedSimulator();
    if (simulator && simulator->isBooted()) {
        // A running timer is left alone, as start() would restart its interval. On a fresh start
        // the first grab is made at once instead of one interval later.
        if (!m_poller.isActive()) {
            m_poller.start();
            grabScreen();
        }
    } else {
        // No picture of a device that is not running.
        m_poller.stop();
        setFrame({});
    }
}

void SimulatorModel::grabScreen()
{
    // Ticks during a running grab are dropped. With a tick every 500 ms and a grab that takes 1.2
    // s, the ticks at 0.5 and 1.0 s do nothing and the one at 1.5 s grabs again. This also keeps
    // two grabs from writing the same file.
    if (m_grabbing)
        return;
    const std::optional<Simulator> simulator = selectedSimulator();
    if (!simulator)
        return;
    m_grabbing = true;
    grab(simulator->id);
}

// Takes the UDID by value: the coroutine outlives the call that started it, and the caller's
// string is gone by then.
QCoro::Task<> SimulatorModel::grab(QString udid)
{
    QPointer<SimulatorModel> self(this);
    ToolRunner &runner = m_runner;
    // Decoded on the worker: the window's thread only swaps the picture.
    QFuture<QImage> grabbing = QtConcurrent::run([&runner, udid] { return grabWith(runner, udid); });
    const QImage image = co_await grabbing;
    if (!self)
        co_return;
    // A grab that lands after its simulator was shut down or left is stale.
    const std::optional<Simulator> selected = selectedSimulator();
    if (!image.isNull() && selected && selected->id == udid && selected->isBooted())
        setFrame(image);
    // Cleared after a failed or stale grab too, otherwise grabScreen would refuse all later ticks.
    m_grabbing = false;
    emit grabFinished();
}

// --- commands ----------------------------------------------------------------------------

void SimulatorModel::boot()
{
    const std::optional<Simulator> simulator = selectedSimulator();
    logLine(QStringLiteral("Booting ") + (simulator ? simulator->name : QString()) + QStringLiteral("…"));
    // No state is set here. The listing at the end of runSimctl finds the simulator booted and
    // starts the polling.
    runSimctl({QStringLiteral("boot"), selectedID()});
}

void SimulatorModel::shutdown()
{
    // Comes before the shutdown command, so that the recorder is interrupted while its simulator
    // still runs.
    if (m_recording)
        toggleRecording();
    logLine(QStringLiteral("Shutting down"));
    runSimctl({QStringLiteral("shutdown"), selectedID()});
    // Takes the picture away without waiting for the command; the timer is stopped later, by the
    // listing that follows it.
    setFrame({});
}

void SimulatorModel::toggleAppearance()
{
    // Flipped first because the log line and the argument below read the new value: starting from
    // false, the first call asks for "dark".
    setDark(!m_dark);
    logLine(m_dark ? QStringLiteral("Dark appearance") : QStringLiteral("Light appearance"));
    runSimctl({QStringLiteral("ui"), selectedID(), QStringLiteral("appearance"),
               m_dark ? QStringLiteral("dark") : QStringLiteral("light")});
}

void SimulatorModel::saveScreenshot()
{
    const std::optional<QString> path = simulatorCapturePath(QStringLiteral("png"));
    if (!path)
        return;
    logLine(QStringLiteral("Screenshot saved to screenshots/"));
    runSimctl({QStringLiteral("io"), selectedID(), QStringLiteral("screenshot"), *path},
              QStringLiteral("❌ Screenshot failed"));
}

void SimulatorModel::toggleRecording()
{
    if (m_recorder) {
        // The order matters: stopRecorder reads m_recorder, so it is cleared afterwards. With the
        // pointer gone, the finished handler leaves the recording state alone, even if a new
        // recording has begun, and only reports a bad exit and deletes the process.
        stopRecorder();
        m_recorder = nullptr;
        setRecording(false);
        logLine(QStringLiteral("Recording saved to screenshots/"));
        return;
    }
    const std::optional<QString> path = simulatorCapturePath(QStringLiteral("mp4"));
    if (!path)
        return;
    const QString program = locateTool(QString::fromLatin1(XcodeTools::Xcrun));
    auto *recorder = new QProcess(this);
    recorder->setProgram(program);
    recorder->setArguments({QStringLiteral("simctl"), QStringLiteral("io"), selectedID(), QStringLiteral("recordVideo"),
                            QStringLiteral("--codec=h264"), QStringLiteral("--force"), *path});
    recorder->setProcessEnvironment(ChildEnvironment::forUserTool());
    recorder->setWorkingDirectory(currentProjectRootPath());
    // With the null device on all three channels the recorder cannot wait for input, and no output
    // piles up that nobody reads.
    recorder->setStandardInputFile(QProcess::nullDevice());
    recorder->setStandardOutputFile(QProcess::nullDevice());
    recorder->setStandardErrorFile(QProcess::nullDevice());
    if (program.isEmpty()) {
        logLine(QStringLiteral("Couldn't start recording: xcrun is not installed on this computer"));
        // The finished handler, which normally deletes the process, is not connected yet, so this
        // branch and the next one have to do it.
        recorder->deleteLater();
        return;
    }
    recorder->start();
    if (!recorder->waitForStarted()) {
        logLine(QStringLiteral("Couldn't start recording: ") + recorder->errorString());
        recorder->deleteLater();
        return;
    }
    connect(recorder, &QProcess::finished, this, [this, recorder](int exitCode, QProcess::ExitStatus status) {
        // A recorder that ended by itself is no longer recording.
        if (m_recorder == recorder) {
            m_recorder = nullptr;
            setRecording(false);
        }
        // The exit code means something only after a normal exit; a crash is reported as -1 and so
        // always counts as a failure.
        const int code = status == QProcess::NormalExit ? exitCode : -1;
        if (code != 0)
            appendLog(QStringLiteral("❌ Recording failed (exit %1).\n").arg(code));
        recorder->deleteLater();
    });
    m_recorder = recorder;
    setRecording(true);
    logLine(QStringLiteral("Recording… press again to stop"));
}

void SimulatorModel::stopRecorder()
{
    // The interrupt goes only to a recorder that still runs, so that the tool
    // closes its file; never to a process id that may have been reused.
    if (m_recorder && m_recorder->state() == QProcess::Running && m_recorder->processId() > 0)
        ::kill(pid_t(m_recorder->processId()), SIGINT);
}

void SimulatorModel::openInSimulatorApp()
{
    logLine(QStringLiteral("Opening in Simulator.app"));
    // Bounded and off the window's thread: a hanging opener never freezes it.
    const ToolCall open{QString::fromLatin1(OpenTool),
                        {QStringLiteral("-a"), QStringLiteral("Simulator"), QStringLiteral("--args"),
                         QStringLiteral("-CurrentDeviceUDID"), selectedID()}};
    m_runner.executeOnWorker(open);
}

QCoro::Task<> SimulatorModel::runSimctl(QStringList arguments, QString failureLine)
{
    QPointer<SimulatorModel> self(this);
    ToolRunner &runner = m_runner;
    // Commands such as a boot can take long, so there is no time limit; the wait is on a worker.
    const ToolCall call = simctl(arguments, ToolCall::Wait::Unbounded);
    QFuture<ToolResult> running = runner.executeOnWorker(call);
    const ToolResult result = co_await running;
    if (!self)
        co_return;
    if (!result.output.isEmpty())
        appendLog(result.output + QLatin1Char('\n'));
    // The status is put behind the caller's words: "❌ Screenshot failed" with status 1 logs "❌
    // Screenshot failed (exit 1)." Without a failure line only the tool's own output is logged.
    if (result.status != 0 && !failureLine.isEmpty())
        appendLog(QStringLiteral("%1 (exit %2).\n").arg(failureLine).arg(result.status));
    emit commandFinished();
    // Lists after a failed command as well, since the device's state may have changed and the
    // polling depends on it.
    co_await list();
}

std::optional<QString> SimulatorModel::simulatorCapturePath(const QString &extension)
{
    const QString root = currentProjectRootPath();
    const QString folder = root + QStringLiteral("/screenshots");
    // The result is not looked at, because the checks below judge the folder itself, whether it
    // was just made or already there.
    QDir().mkpath(folder);
    // Only a real folder inside the project: a link could send captures anywhere.
    const QFileInfo info(folder);
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // isDir() follows links, so links are asked about separately. Comparing canonical paths still
    // accepts a project that is itself opened through a link, because both sides are resolved; an
    // empty canonical root means the project folder does not exist.
    if (info.isSymLink() || !info.isDir() || canonicalRoot.isEmpty()
        || info.canonicalFilePath() != canonicalRoot + QStringLiteral("/screenshots")) {
        appendLog(QStringLiteral("❌ screenshots/ is not a folder inside the project; nothing was saved.\n"));
        return std::nullopt;
    }
    return folder + QLatin1Char('/') + simulatorCaptureName(QDateTime::currentDateTimeUtc(), extension);
}

// --- input through idb -------------------------------------------------------------------

void SimulatorModel::locateIdb()
{
    // Finding idb does not read the screen size; loadScreenPoints has to be called afterwards, as
    // it needs this path.
    const QString found = findIdb();
    if (assignIfChanged(m_idbPath, found))
        emit idbPathChanged();
}

void SimulatorModel::loadScreenPoints()
{
    const QString udid = selectedID();
    if (m_idbPath.isEmpty() || udid.isEmpty()) {
        // Without a tool or a device the old size is dropped, which makes tap and swipe do
        // nothing.
        setScreenPoints({});
        return;
    }
    describe(m_idbPath, udid);
}

QCoro::Task<> SimulatorModel::describe(QString idb, QString udid)
{
    QPointer<SimulatorModel> self(this);
    ToolRunner &runner = m_runner;
    QFuture<std::optional<QSizeF>> reading = QtConcurrent::run([&runner, idb, udid] {
        return SimulatorInput::parseScreenPoints(
            runner.runTool(idb, {QStringLiteral("describe"), QStringLiteral("--udid"), udid}));
    });
    const std::optional<QSizeF> points = co_await reading;
    if (!self)
        co_return;
    // A size that could not be read is published as invalid, so that input is not scaled with the
    // size of a simulator selected earlier.
    setScreenPoints(points.value_or(QSizeF()));
}

void SimulatorModel::tap(double x, double y)
{
    if (m_idbPath.isEmpty() || !m_screenPoints.isValid())
        return;
    if (const std::optional<QStringList> arguments = SimulatorInput::tapArguments(selectedID(), x, y, m_screenPoints))
        runIdb(*arguments);
}

void SimulatorModel::swipe(double x1, double y1, double x2, double y2, double seconds)
{
    // The size check matters more here than for a tap, as swipeArguments does not refuse negative
    // results: with the unset size of -1 by -1, 0.5 would be scaled to -0.5 and sent as -1.
    if (m_idbPath.isEmpty() || !m_screenPoints.isValid())
        return;
    if (const std::optional<QStringList> arguments
        = SimulatorInput::swipeArguments(selectedID(), x1, y1, x2, y2, seconds, m_screenPoints))
        runIdb(*arguments);
}

void SimulatorModel::typeText(const QString &text)
{
    // Text has no position, so the screen size is not needed.
    if (m_idbPath.isEmpty() || text.isEmpty())
        return;
    runIdb(SimulatorInput::typeArguments(selectedID(), text));
}

QCoro::Task<> SimulatorModel::pressHome(QString idb, QString udid)
{
    // Read before the first suspension. Nothing of the model is used after the co_await, which is
    // why no QPointer guard is needed here.
    ToolRunner &runner = m_runner;
    const QStringList arguments = SimulatorInput::homeArguments(udid);
    QFuture<void> pressing = QtConcurrent::run([&runner, idb, arguments] { runner.runTool(idb, arguments); });
    co_await pressing;
}

void SimulatorModel::runIdb(const QStringList &arguments)
{
    ToolRunner &runner = m_runner;
    // Copied so that the worker does not read m_idbPath while locateIdb may be changing it on the
    // model's thread.
    const QString idb = m_idbPath;
    QtConcurrent::run([&runner, idb, arguments] { runner.runTool(idb, arguments); });
}

// --- build and run -----------------------------------------------------------------------

void SimulatorModel::buildAndRun(const DevicesModel &devices)
{
    const std::optional<XcodeContainer> container = findXcodeProject(devices.projectPath());
    // A non-empty m_busy means a build is under way, and the call is ignored without a log line.
    if (!container || !m_busy.isEmpty())
        return;
    const std::optional<Simulator> simulator = selectedSimulator();
    if (!simulator)
        return;
    // Set before build() starts, so that a second call is refused from here on. From this point
    // each regular end of the build has to go through endBuild, or the model stays busy.
    setBusy(QString::fromLatin1(Building));
    setLog(QStringLiteral("▶ Building %1 for %2…\n").arg(QFileInfo(container->path).fileName(), simulator->name));
    build(*container, *simulator);
}

// Works on copies of the container and the simulator, so the build keeps its target when the
// selection or the list changes meanwhile.
QCoro::Task<> SimulatorModel::build(XcodeContainer container, Simulator simulator)
{
    QPointer<SimulatorModel> self(this);
    ToolRunner &runner = m_runner;

    const ToolCall listSchemes = XcodeTools::listSchemes(container.isWorkspace, container.path);
    QFuture<ToolResult> listing = runner.executeOnWorker(listSchemes);
    const ToolResult schemes = co_await listing;
    if (!self)
        co_return;
    const std::optional<QString> scheme = pickScheme(schemes.output, container.path);
    if (!scheme) {
        // What the tool wrote as its error goes in front, so the log shows why no scheme came
        // back.
        endBuild(schemes.error + QStringLiteral("❌ No scheme found.\n"));
        co_return;
    }

    // Judged by the state from when the build was started. The result of the boot is not read, so
    // a boot refused because the device was booted in the meantime does not end the build.
    if (!simulator.isBooted()) {
        const ToolCall bootCall = simctl({QStringLiteral("boot"), simulator.id}, ToolCall::Wait::Unbounded);
        QFuture<ToolResult> booting = runner.executeOnWorker(bootCall);
        co_await booting;
        if (!self)
            co_return;
    }

    // Per container, so that another project's app is never installed.
    const QString derivedData = DeviceWorkFolder::derivedDataFor(container.path);
    if (derivedData.isEmpty()) {
        endBuild(QStringLiteral("❌ The private build folder could not be made.\n"));
        co_return;
    }
    // Signing is switched off because apps for the simulator run without it. The destination names
    // the simulator by its id, as names need not be unique.
    QCoro::Task<int> building = streamToLog(
        {QStringLiteral("xcodebuild"), container.isWorkspace ? QStringLiteral("-workspace") : QStringLiteral("-project"),
         container.path, QStringLiteral("-scheme"), *scheme, QStringLiteral("-configuration"), QStringLiteral("Debug"),
         QStringLiteral("-destination"), QStringLiteral("platform=iOS Simulator,id=") + simulator.id,
         QStringLiteral("-derivedDataPath"), derivedData, QStringLiteral("CODE_SIGNING_ALLOWED=NO"),
         QStringLiteral("build")});
    const int status = co_await building;
    if (!self)
        co_return;
    if (status != 0) {
        endBuild(QStringLiteral("\n❌ Build failed (exit %1).\n").arg(status));
        co_return;
    }

    // The folder is read on a worker, which keeps the file access off the window's thread.
    QFuture<QString> products = QtConcurrent::run(&findBuiltSimulatorApp, derivedData);
    const QString app = co_await products;
    if (!self)
        co_return;
    if (app.isEmpty()) {
        endBuild(QStringLiteral("❌ Built .app not found.\n"));
        co_return;
    }

    appendLog(QStringLiteral("📦 Installing…\n"));
    const ToolCall installCall = simctl({QStringLiteral("install"), simulator.id, app}, ToolCall::Wait::Unbounded);
    QFuture<ToolResult> installing = runner.executeOnWorker(installCall);
    const ToolResult installed = co_await installing;
    if (!self)
        co_return;
    appendLog(installed.output);
    // A simulator without the app has nothing to launch.
    if (installed.status != 0) {
        endBuild(QStringLiteral("❌ Install failed (exit %1).\n").arg(installed.status));
        co_return;
    }

    QFuture<std::optional<QString>> reading = QtConcurrent::run(&readBundleIdentifier, app);
    const std::optional<QString> bundleIdentifier = co_await reading;
    if (!self)
        co_return;
    if (bundleIdentifier) {
        appendLog(QStringLiteral("🚀 Launching %1…\n").arg(*bundleIdentifier));
        const ToolCall launchCall
            = simctl({QStringLiteral("launch"), simulator.id, *bundleIdentifier}, ToolCall::Wait::Unbounded);
        QFuture<ToolResult> launching = runner.executeOnWorker(launchCall);
        const ToolResult launched = co_await launching;
        if (!self)
            co_return;
        appendLog(launched.output);
        if (launched.status != 0) {
            endBuild(QStringLiteral("❌ Launch failed (exit %1).\n").arg(launched.status));
            refresh();
            co_return;
        }
    }
    endBuild(QStringLiteral("✅ Running on %1.\n").arg(simulator.name));
    // The boot in this coroutine did not go through runSimctl, so this listing is what shows the
    // simulator as booted and starts the polling.
    refresh();
}

QCoro::Task<int> SimulatorModel::streamToLog(QStringList arguments)
{
    // Without the leading :: the name would find this member instead of the free function. The
    // buffer is passed as a shared pointer, so it can outlive the model if output still arrives.
    return ::streamToLog(m_runner, std::move(arguments), QPointer<QObject>(this), m_pendingLog,
                         [this] { drainPendingLog(); });
}

void SimulatorModel::drainPendingLog()
{
    appendLog(m_pendingLog->take());
}

void SimulatorModel::endBuild(const QString &lastLine)
{
    // The last line and the idle state come before the signal, so a slot on buildFinished sees the
    // complete log and may start the next build.
    appendLog(lastLine);
    setBusy({});
    emit buildFinished();
}

// --- published state ---------------------------------------------------------------------

void SimulatorModel::logLine(const QString &message)
{
    appendLog(QStringLiteral("▶ ") + message + QLatin1Char('\n'));
}

void SimulatorModel::appendLog(const QString &text)
{
    if (text.isEmpty())
        return;
    // m_log is changed on the model's own thread only. A call from another thread posts a copy of
    // the text to that thread, and the guard is tested when the posted call runs.
    if (thread() != QThread::currentThread()) {
        QPointer<SimulatorModel> self(this);
        QMetaObject::invokeMethod(
            this, [self, text] { if (self) self->appendLog(text); }, Qt::QueuedConnection);
        return;
    }
    m_log += text;
    emit logChanged();
}

void SimulatorModel::setLog(const QString &text)
{
    m_log = text;
    emit logChanged();
}

void SimulatorModel::setFrame(const QImage &frame)
{
    // Clearing an already empty frame is common, since each listing without a booted selection
    // does it, and must not signal a change.
    if (frame.isNull() && m_frame.isNull())
        return;
    // The new picture is in place before the old one is handed over for release and before the
    // signal, so a slot that reads frame() gets the new one.
    releaseOnWorker(std::exchange(m_frame, frame));
    emit frameChanged();
}

void SimulatorModel::setBusy(const QString &busy)
{
    // Signals only on a real change, as do the three setters below, so callers can set a value
    // again without waking the views.
    if (assignIfChanged(m_busy, busy))
        emit busyChanged();
}

void SimulatorModel::setDark(bool dark)
{
    if (assignIfChanged(m_dark, dark))
        emit darkChanged();
}

void SimulatorModel::setRecording(bool recording)
{
    if (assignIfChanged(m_recording, recording))
        emit recordingChanged();
}

void SimulatorModel::setScreenPoints(QSizeF points)
{
    if (assignIfChanged(m_screenPoints, points))
        emit screenPointsChanged();
}
