/*
 * Drives SimulatorModel against fake xcrun and idb tools and checks its log, its live screen and
 * the commands it ran. Commands such as boot or a screenshot end with a fresh listing, and the
 * tests wait for that listing's signal before they look at the results. A booted selection starts
 * polling, which grabs the screen on worker threads, so the thread pool has to drain before the
 * fake tools go away. The build tests add a workspace with a scheme and follow buildAndRun from
 * boot through build and install to launch.
 */
#include "devices/DeviceSettings.h"
#include "devices/DeviceWorkFolder.h"
#include "devices/DevicesModel.h"
#include "devices/ProcessToolRunner.h"
#include "devices/SimulatorModel.h"
#include "project/ProjectStore.h"
#include "support/FakeDeveloperTools.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using vantle::test::FakeDeveloperTools;
using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

// Each tool run is a python3 start: generous on a busy machine.
constexpr int SimulatorToolWaitMs = 60000;

QJsonObject simctlExits(int status, const QString &out = {})
{
    return {{QStringLiteral("stdout"), out}, {QStringLiteral("exit"), status}};
}

// One entry of a runtime's device list. It is shut down unless told otherwise, which keeps the
// live screen from starting on its own and adding calls to the record.
QJsonObject listedSimulator(const QString &udid, const QString &name, const QString &state = QStringLiteral("Shutdown"))
{
    return {{QStringLiteral("udid"), udid}, {QStringLiteral("name"), name}, {QStringLiteral("state"), state}};
}

bool simulatorSignalled(QSignalSpy &spy)
{
    // The spy is asked first because wait() reacts only to a new signal. One that has already
    // arrived would leave it waiting for the full time.
    return !spy.isEmpty() || spy.wait(SimulatorToolWaitMs);
}

} // namespace

// Unlike the device tests, the fake tools are a member here: they are in place before a test makes
// its model and stay until TearDown has waited for the workers.
class SimulatorModelTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // Clears the stored choice, so a test's first listing has to pick a simulator itself.
        settings.setSimulatorID({});
        // The iPad is listed first on purpose. The tests expect "U15" to be chosen, which shows
        // that an iPhone is preferred to the first entry.
        tools.setSimulators(
            {{QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-5"),
              QJsonArray{listedSimulator(QStringLiteral("PAD"), QStringLiteral("iPad Air")),
                         listedSimulator(QStringLiteral("U15"), QStringLiteral("iPhone 15"))}}});
    }

    // Grabs may still run on workers: the fake tools' environment must
    // outlive them.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // Most tests begin with this: until a listing has arrived the model has no simulators and
    // therefore nothing to act on.
    void listed(SimulatorModel &model)
    {
        QSignalSpy done(&model, &SimulatorModel::refreshFinished);
        model.refresh();
        ASSERT_TRUE(simulatorSignalled(done));
    }

    // Runs one command and waits for the listing that follows it.
    void command(SimulatorModel &model, const std::function<void()> &run)
    {
        // Made before the command runs, so that its listing is counted however soon it comes.
        QSignalSpy done(&model, &SimulatorModel::refreshFinished);
        run();
        ASSERT_TRUE(simulatorSignalled(done));
    }

    // The recorded calls of one simctl verb, with all their arguments. "io" covers screenshots,
    // recordings and the grabs of the live screen alike.
    QList<QStringList> simctl(const QString &verb) const
    {
        return tools.argsOf(QStringLiteral("xcrun"), {QStringLiteral("simctl"), verb});
    }

    TempProject project;
    FakeDeveloperTools tools;
    ProcessToolRunner runner;
    UserDefaults settingsDefaults;
    DeviceSettings settings{settingsDefaults};
};

TEST_F(SimulatorModelTest, listing_repairs_the_selection_and_boot_starts_the_live_screen)
{
    SimulatorModel model(runner, settings);
    // "GONE" is in no listing, so the listing has to replace it, and the replacement is written
    // back to the settings.
    settings.setSimulatorID(QStringLiteral("GONE"));
    listed(model);

    EXPECT_EQ(model.sims().size(), 2);
    EXPECT_EQ(settings.simulatorID(), QStringLiteral("U15"));
    // The chosen simulator is shut down, so there is no screen to poll yet.
    EXPECT_FALSE(model.isPolling());

    command(model, [&] { model.boot(); });
    EXPECT_TRUE(model.log().startsWith(QStringLiteral("▶ Booting iPhone 15…\n")));
    EXPECT_EQ(simctl(QStringLiteral("boot")), (QList<QStringList>{{"simctl", "boot", "U15"}}));
    EXPECT_TRUE(model.selectedSimulator()->isBooted());
    EXPECT_TRUE(model.isPolling());
    // Nothing here calls grabScreen: the listing after the boot shows a booted simulator, polling
    // starts, and the first frame arrives by itself.
    ASSERT_TRUE(waitUntil([&] { return !model.frame().isNull(); }, SimulatorToolWaitMs));
    EXPECT_EQ(model.frame().size(), QSize(60, 120));
}

TEST_F(SimulatorModelTest, with_an_empty_list_the_stored_choice_stays)
{
    tools.setSimulators({});
    SimulatorModel model(runner, settings);
    // Unlike "GONE" in the test above, this choice survives: with nothing to choose from, the
    // selection is not repaired. The model then has no selected simulator, although the stored id
    // is kept.
    settings.setSimulatorID(QStringLiteral("KEPT"));
    listed(model);
    EXPECT_EQ(settings.simulatorID(), QStringLiteral("KEPT"));
    EXPECT_FALSE(model.selectedSimulator().has_value());
}

TEST_F(SimulatorModelTest, shutting_down_while_recording_stops_the_recorder_first_and_drops_the_screen)
{
    SimulatorModel model(runner, settings);
    listed(model);
    command(model, [&] { model.boot(); });
    // Waits for a picture first; otherwise the later check that the screen is dropped would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return !model.frame().isNull(); }, SimulatorToolWaitMs));

    model.toggleRecording();
    ASSERT_TRUE(model.recording());
    const QString video = project.path() + QStringLiteral("/screenshots");
    ASSERT_TRUE(waitUntil([&] { return !QDir(video).entryList({"sim-*.mp4"}).isEmpty(); }, SimulatorToolWaitMs));
    const QString file = video + QLatin1Char('/') + QDir(video).entryList({"sim-*.mp4"}).first();
    // The file can exist before its content does. Waiting for the text makes sure that the fake
    // recorder is really running when it is interrupted.
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) && f.readAll() == "recording";
        },
        SimulatorToolWaitMs));

    command(model, [&] {
        model.shutdown();
        // Checked inside the command, before the listing arrives: the picture goes as soon as
        // shutdown() is called.
        EXPECT_TRUE(model.frame().isNull());
    });
    EXPECT_FALSE(model.recording());
    const QString log = model.log();
    // The saved line and the shutdown line are searched for as one string, so nothing may stand
    // between them and the recorder must be stopped first.
    EXPECT_LT(log.indexOf(QStringLiteral("▶ Recording… press again to stop\n")),
              log.indexOf(QStringLiteral("▶ Recording saved to screenshots/\n▶ Shutting down\n")));
    EXPECT_FALSE(model.isPolling());
    // The interrupt let the tool close its file.
    EXPECT_TRUE(waitUntil(
        [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) && f.readAll() == "saved";
        },
        SimulatorToolWaitMs));
    // A recorder stopped on request is not reported as a failure, unlike the one in the next test,
    // which ends by itself.
    EXPECT_FALSE(log.contains(QStringLiteral("❌")));
}

TEST_F(SimulatorModelTest, a_recorder_that_ends_by_itself_clears_recording_and_reports_its_exit)
{
    // The recorder exits with 3 straight away, without being asked to stop.
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("simctl"), QStringLiteral("io"), QStringLiteral("U15"),
                                         QStringLiteral("recordVideo")},
               simctlExits(3));
    SimulatorModel model(runner, settings);
    listed(model);
    QSignalSpy changed(&model, &SimulatorModel::recordingChanged);
    model.toggleRecording();
    // Recording counts as on once the toggle returns. The tool's exit is handled later and
    // switches it off.
    EXPECT_TRUE(model.recording());
    ASSERT_TRUE(waitUntil([&] { return !model.recording(); }, SimulatorToolWaitMs));
    EXPECT_TRUE(model.log().endsWith(QStringLiteral("▶ Recording… press again to stop\n❌ Recording failed (exit 3).\n")));
}

TEST_F(SimulatorModelTest, the_first_appearance_toggle_sends_dark)
{
    SimulatorModel model(runner, settings);
    listed(model);
    // The model does not ask the simulator for its appearance: no such call is on record. It
    // starts as if light were on, so the first toggle sends "dark" and the second "light".
    command(model, [&] { model.toggleAppearance(); });
    command(model, [&] { model.toggleAppearance(); });
    EXPECT_EQ(simctl(QStringLiteral("ui")), (QList<QStringList>{{"simctl", "ui", "U15", "appearance", "dark"},
                                                                {"simctl", "ui", "U15", "appearance", "light"}}));
    EXPECT_EQ(model.log(), QStringLiteral("▶ Dark appearance\n▶ Light appearance\n"));
}

TEST_F(SimulatorModelTest, screenshots_go_into_the_project_and_a_failed_one_says_so)
{
    SimulatorModel model(runner, settings);
    listed(model);
    command(model, [&] { model.saveScreenshot(); });
    const QStringList saved = QDir(project.path() + QStringLiteral("/screenshots")).entryList({"sim-*.png"});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(model.log(), QStringLiteral("▶ Screenshot saved to screenshots/\n"));

    // Added after the first screenshot, the rule applies from the next run on. It matches the "io"
    // commands in general, screenshots among them.
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("simctl"), QStringLiteral("io")},
               simctlExits(2, QStringLiteral("error: no such device")));
    command(model, [&] { model.saveScreenshot(); });
    // The tool's text has no line end of its own, so one is added before the failure line, which
    // would otherwise run on behind "no such device".
    EXPECT_TRUE(model.log().endsWith(
        QStringLiteral("▶ Screenshot saved to screenshots/\nerror: no such device\n❌ Screenshot failed (exit 2).\n")));
}

TEST_F(SimulatorModelTest, a_screenshots_link_leading_out_of_the_project_is_refused)
{
    QTemporaryDir elsewhere;
    // The link has the name the model wants for its folder but leads outside the project.
    ASSERT_TRUE(QFile::link(elsewhere.path(), project.path() + QStringLiteral("/screenshots")));
    SimulatorModel model(runner, settings);
    listed(model);
    // Both calls refuse before they start a tool, so there is nothing to wait for, and each leaves
    // its own line in the log.
    model.saveScreenshot();
    model.toggleRecording();
    EXPECT_FALSE(model.recording());
    EXPECT_EQ(model.log().count(QStringLiteral("❌ screenshots/ is not a folder inside the project")), 2);
    // The simulator is shut down, so no live-screen grab can add an "io" call. An empty record
    // means that neither a screenshot nor a recording was started.
    EXPECT_TRUE(simctl(QStringLiteral("io")).isEmpty());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(SimulatorModelTest, one_grab_at_a_time_and_a_failed_grab_never_shows_a_stale_picture)
{
    SimulatorModel model(runner, settings);
    listed(model);
    // A picture left from an earlier run.
    const QString live = DeviceWorkFolder::path() + QStringLiteral("/vantle-sim-U15.png");
    // Saved under the name that the grabs of U15 use. path() has made the folder by then, so the
    // file can be written.
    QImage(10, 10, QImage::Format_RGB32).save(live, "PNG");
    const QString release = project.filePath(QStringLiteral("release"));
    QJsonObject failing = simctlExits(1);
    // The grab hangs until the file `release` exists and then fails with exit 1, which leaves time
    // to ask for more grabs.
    failing.insert(QStringLiteral("waitFor"), release);
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("simctl"), QStringLiteral("io")}, failing);

    QSignalSpy finished(&model, &SimulatorModel::grabFinished);
    model.grabScreen();
    // Once the call is on record the first grab is under way, so the two requests that follow meet
    // a busy model.
    ASSERT_TRUE(waitUntil([&] { return !simctl(QStringLiteral("io")).isEmpty(); }, SimulatorToolWaitMs));
    model.grabScreen();
    model.grabScreen();
    project.write(QStringLiteral("release"), "go");
    ASSERT_TRUE(simulatorSignalled(finished));

    // One call for three requests: the extra ones are dropped, not kept for later. The old 10 by
    // 10 picture is neither shown nor left on disk, so a failed grab cannot pass it off as new.
    EXPECT_EQ(simctl(QStringLiteral("io")).size(), 1);
    EXPECT_TRUE(model.frame().isNull());
    EXPECT_FALSE(QFile::exists(live));
    EXPECT_FALSE(model.isGrabbing());
}

TEST_F(SimulatorModelTest, idb_is_found_on_the_path_and_a_tap_reaches_it)
{
    // The size in points is read from this text, 390 wide and 844 high. The taps below are scaled
    // by it.
    tools.rule(QStringLiteral("idb"), {QStringLiteral("describe")},
               simctlExits(0, QStringLiteral("target: width_points=390 height_points=844\n")));
    SimulatorModel model(runner, settings);
    listed(model);
    model.locateIdb();
    EXPECT_EQ(model.idbPath(), tools.path(QStringLiteral("idb")));

    QSignalSpy sized(&model, &SimulatorModel::screenPointsChanged);
    model.loadScreenPoints();
    ASSERT_TRUE(simulatorSignalled(sized));
    EXPECT_EQ(model.screenPoints(), QSizeF(390, 844));
    EXPECT_EQ(tools.argsOf(QStringLiteral("idb"), {QStringLiteral("describe")}),
              (QList<QStringList>{{"describe", "--udid", "U15"}}));

    // Taps are given as fractions of the screen. 1.01 lies beyond the right edge and is ignored;
    // 0.5 and 0.5 become 390 × 0.5 = 195 and 844 × 0.5 = 422. That needs the size, so it is loaded
    // first.
    model.tap(1.01, 0.5);
    model.tap(0.5, 0.5);
    // Empty text runs no command. The other text has to reach idb as one argument, with its space
    // and its line break intact.
    model.typeText({});
    model.typeText(QStringLiteral("two words\nline"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return !tools.argsOf(QStringLiteral("idb"), {QStringLiteral("ui"), QStringLiteral("tap")}).isEmpty()
                && !tools.argsOf(QStringLiteral("idb"), {QStringLiteral("ui"), QStringLiteral("text")}).isEmpty();
        },
        SimulatorToolWaitMs));
    EXPECT_EQ(tools.argsOf(QStringLiteral("idb"), {QStringLiteral("ui"), QStringLiteral("tap")}),
              (QList<QStringList>{{"ui", "tap", "--udid", "U15", "195", "422"}}));
    EXPECT_EQ(tools.argsOf(QStringLiteral("idb"), {QStringLiteral("ui"), QStringLiteral("text")}),
              (QList<QStringList>{{"ui", "text", "--udid", "U15", "two words\nline"}}));

    // An empty choice clears the size without running idb.
    settings.setSimulatorID({});
    model.loadScreenPoints();
    EXPECT_FALSE(model.screenPoints().isValid());
}

TEST_F(SimulatorModelTest, home_completes_once_the_given_idb_has_pressed_the_button)
{
    SimulatorModel model(runner, settings);
    // The idb and simulator given, not the model's own (none found, nothing stored).
    ASSERT_TRUE(model.idbPath().isEmpty());
    QCoro::Task<> pressing = model.pressHome(tools.path(QStringLiteral("idb")), QStringLiteral("U15"));
    // Runs an event loop until the coroutine has ended. The button call must be on record right
    // after that, without further waiting.
    QCoro::waitFor(std::move(pressing));
    EXPECT_EQ(tools.argsOf(QStringLiteral("idb"), {QStringLiteral("ui")}),
              (QList<QStringList>{{"ui", "button", "--udid", "U15", "HOME"}}));
}

// Adds what buildAndRun needs on top of the simulator setup: a workspace, a scheme and a
// DevicesModel to pass in.
class SimulatorBuildTest : public SimulatorModelTest
{
protected:
    void SetUp() override
    {
        // The base class opens the project and sets the simulators; the workspace and the rule are
        // added on top of that.
        SimulatorModelTest::SetUp();
        project.mkdir(QStringLiteral("App.xcworkspace"));
        // Registered before build() adds the general xcodebuild rule, which would match the
        // listing too.
        tools.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-list")},
                   simctlExits(0, QStringLiteral("{\"workspace\": {\"schemes\": [\"App\"]}}")));
    }

    void build(QJsonObject behaviour)
    {
        // Simulator builds end up in another products folder than device builds, so the fake has
        // to put its app there for the model to find it.
        behaviour.insert(QStringLiteral("products"), QStringLiteral("Debug-iphonesimulator"));
        // A test that passes its own `buildApps`, even an empty list, keeps it.
        if (!behaviour.contains(QStringLiteral("buildApps")))
            behaviour.insert(QStringLiteral("buildApps"),
                             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("App.app")},
                                                    {QStringLiteral("bundleId"), QStringLiteral("com.example.App")}}});
        tools.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild")}, behaviour);
    }

    void run(SimulatorModel &model)
    {
        QSignalSpy finished(&model, &SimulatorModel::buildFinished);
        model.buildAndRun(devices);
        // The model is busy as soon as the call returns, and the finished signal comes later,
        // while the test waits. This holds even for a run that ends early for want of a scheme.
        EXPECT_EQ(model.busy(), QStringLiteral("Building"));
        ASSERT_TRUE(finished.wait(180000));
        EXPECT_TRUE(model.busy().isEmpty());
    }

    QString workspace() const { return project.filePath(QStringLiteral("App.xcworkspace")); }

    // Belongs to the derived fixture, so it is made after the runner and settings it uses and
    // destroyed before them.
    DevicesModel devices{runner, settings};
};

TEST_F(SimulatorBuildTest, the_good_road_boots_builds_installs_launches_and_lists_again)
{
    build(simctlExits(0, QStringLiteral("** BUILD SUCCEEDED **\n")));
    SimulatorModel model(runner, settings);
    listed(model);
    // Text from before the run, there to show that a build starts with an empty log: the check
    // below wants the log to begin with the Building line.
    model.appendLog(QStringLiteral("earlier text\n"));

    QSignalSpy listedAgain(&model, &SimulatorModel::refreshFinished);
    QSignalSpy finished(&model, &SimulatorModel::buildFinished);
    model.buildAndRun(devices);
    model.buildAndRun(devices); // a second click while busy does nothing
    ASSERT_TRUE(finished.wait(180000));
    EXPECT_TRUE(model.busy().isEmpty());
    EXPECT_EQ(finished.size(), 1);

    const QString derived = DeviceWorkFolder::derivedDataFor(workspace());
    const QString app = derived + QStringLiteral("/Build/Products/Debug-iphonesimulator/App.app");
    EXPECT_TRUE(model.log().startsWith(QStringLiteral("▶ Building App.xcworkspace for iPhone 15…\n"
                                                      "** BUILD SUCCEEDED **\n"
                                                      "📦 Installing…\n"
                                                      "🚀 Launching com.example.App…\n"
                                                      "✅ Running on iPhone 15.\n")))
        << qPrintable(model.log());
    // The record also holds listings and grabs of the live screen, which may fall anywhere in
    // between. Keeping just xcodebuild, boot, install and launch leaves an order that can be
    // compared.
    const QList<FakeDeveloperTools::Call> calls = tools.calls();
    QList<QStringList> order;
    for (const FakeDeveloperTools::Call &call : calls) {
        if (call.args.value(0) == QStringLiteral("xcodebuild") || call.args.value(1) == QStringLiteral("boot")
            || call.args.value(1) == QStringLiteral("install") || call.args.value(1) == QStringLiteral("launch"))
            order.append(call.args);
    }
    // Guards the indexes below. Element 0 is the scheme listing, so the boot at 1 comes before the
    // build at 2.
    ASSERT_GE(order.size(), 5);
    EXPECT_EQ(order[1], (QStringList{"simctl", "boot", "U15"}));
    // Compared with a device build, signing is switched off and neither a team nor provisioning
    // updates are passed.
    EXPECT_EQ(order[2], (QStringList{"xcodebuild", "-workspace", workspace(), "-scheme", "App", "-configuration",
                                     "Debug", "-destination", "platform=iOS Simulator,id=U15", "-derivedDataPath",
                                     derived, "CODE_SIGNING_ALLOWED=NO", "build"}));
    EXPECT_EQ(order[3], (QStringList{"simctl", "install", "U15", app}));
    EXPECT_EQ(order[4], (QStringList{"simctl", "launch", "U15", "com.example.App"}));
    ASSERT_TRUE(simulatorSignalled(listedAgain));
}

TEST_F(SimulatorBuildTest, failures_end_the_run_with_their_line)
{
    struct Case
    {
        QJsonObject buildRule;
        QJsonObject installRule;
        QString ending;
    };
    // A line end is added only where the tool left none: "error: boom" gets one before the failure
    // line, while "install error\n" stays as it is.
    const QList<Case> cases{
        {simctlExits(65, QStringLiteral("error: boom")), {}, QStringLiteral("error: boom\n❌ Build failed (exit 65).\n")},
        {QJsonObject{{QStringLiteral("buildApps"), QJsonArray{}}}, {}, QStringLiteral("❌ Built .app not found.\n")},
        {simctlExits(0), simctlExits(1, QStringLiteral("install error\n")),
         QStringLiteral("📦 Installing…\ninstall error\n❌ Install failed (exit 1).\n")}};
    for (const Case &c : cases) {
        // A fresh set for each case, so that rules and recorded calls do not carry over. It is
        // made after the fixture's own tools and is the one that gets used.
        FakeDeveloperTools own;
        // Already booted, so the run goes straight on to the build, and the last check can demand
        // that no boot was sent.
        own.setSimulators({{QStringLiteral("SimRuntime.iOS-17-5"),
                            QJsonArray{listedSimulator(QStringLiteral("U15"), QStringLiteral("iPhone 15"), "Booted")}}});
        own.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-list")},
                 simctlExits(0, QStringLiteral("{\"workspace\": {\"schemes\": [\"App\"]}}")));
        if (!c.installRule.isEmpty())
            own.rule(QStringLiteral("xcrun"), {QStringLiteral("simctl"), QStringLiteral("install")}, c.installRule);
        QJsonObject buildRule = c.buildRule;
        buildRule.insert(QStringLiteral("products"), QStringLiteral("Debug-iphonesimulator"));
        if (!buildRule.contains(QStringLiteral("buildApps")))
            buildRule.insert(QStringLiteral("buildApps"),
                             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("App.app")},
                                                    {QStringLiteral("bundleId"), QStringLiteral("com.example.App")}}});
        own.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild")}, buildRule);
        // Another project's leftovers are never what gets installed.
        QDir(DeviceWorkFolder::derivedDataFor(workspace())).removeRecursively();

        auto model = std::make_unique<SimulatorModel>(runner, settings);
        listed(*model);
        run(*model);
        const QString log = model->log();
        // A booted simulator keeps grabbing its screen. The log is copied first, then the model
        // goes and the workers finish, all before `own` is destroyed at the end of the round.
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_TRUE(log.endsWith(c.ending)) << qPrintable(log);
        EXPECT_FALSE(log.contains(QStringLiteral("✅")));
        EXPECT_TRUE(own.argsOf(QStringLiteral("xcrun"), {QStringLiteral("simctl"), QStringLiteral("launch")}).isEmpty());
        EXPECT_TRUE(own.argsOf(QStringLiteral("xcrun"), {QStringLiteral("simctl"), QStringLiteral("boot")}).isEmpty());
    }
}

TEST_F(SimulatorBuildTest, without_a_scheme_the_run_ends_at_once)
{
    SimulatorModel model(runner, settings);
    tools.setSimulators({{QStringLiteral("SimRuntime.iOS-17-5"),
                          QJsonArray{listedSimulator(QStringLiteral("U15"), QStringLiteral("iPhone 15"))}}});
    listed(model);
    // Made after the listing, so the selected iPhone 15 still comes from `tools` and just the run
    // itself meets the tools without a scheme.
    FakeDeveloperTools own; // no scheme listing: the fake prints nothing
    run(model);
    EXPECT_EQ(model.log(), QStringLiteral("▶ Building App.xcworkspace for iPhone 15…\n❌ No scheme found.\n"));
}
