/*
 * Runs DevicesModel's deployments and device listings against fake command-line tools. A test
 * registers what the fake xcrun and security do, starts the model, waits for its finished signal
 * and then compares the log and the recorded command lines. A full deployment looks up a team in
 * the keychain, lists the schemes, builds into the project's own derived-data folder, installs and
 * launches. Settings, project root and the tools that are found are shared between models, so the
 * order in which rules, tools and models are made matters.
 */
#include "core/AppLog.h"
#include "devices/DeviceSettings.h"
#include "devices/DeviceWorkFolder.h"
#include "devices/DevicesModel.h"
#include "devices/ProcessToolRunner.h"
#include "project/ProjectStore.h"
#include "support/FakeDeveloperTools.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

using vantle::test::FakeDeveloperTools;
using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

const QString Phone = QStringLiteral("Ann's phone");
const IOSDevice Device{QStringLiteral("UDID-1"), Phone, QStringLiteral("iPhone 15"), QStringLiteral("17.4"),
                       QLatin1String(IOSDevice::Connected)};
const QString Team = QStringLiteral("TEAM123456");

// What a fake tool does when a rule matches: the text for standard output and the exit code, 0
// unless a test wants a failure.
QJsonObject prints(const QString &out, int exit = 0)
{
    return {{QStringLiteral("stdout"), out}, {QStringLiteral("exit"), exit}};
}

// The value for a build rule's `buildApps`: a list with one app. An empty list in its place makes
// a build that succeeds and leaves no app behind.
QJsonArray app(const QString &name, const QString &bundleId)
{
    return {QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("bundleId"), bundleId}}};
}

} // namespace

// Holds the project, runner and settings that the models of one test share. The fake tools are not
// a member: a test makes its own set, or none to see what happens when the tools are missing.
class DevicesModelTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        // Both kinds of container exist, and buildArguments expects the workspace, so the tests
        // also show that a workspace is taken ahead of a project.
        project.mkdir(QStringLiteral("App.xcworkspace"));
        project.mkdir(QStringLiteral("App.xcodeproj"));
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    }

    QString workspace() const { return project.filePath(QStringLiteral("App.xcworkspace")); }

    // The schemes (with a warning on standard error), a build that makes
    // App.app, and an install and a launch that succeed.
    void goodRoad(FakeDeveloperTools &tools, QJsonObject build = {})
    {
        // This rule has to come before the plain xcodebuild rule below, whose arguments match the
        // listing as well. The scheme "Pods-App" stands first in the list, yet "App" is the one
        // expected, and the warning on standard error must not spoil the reading of the JSON.
        tools.rule(
            QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-list")},
            {{QStringLiteral("stdout"), QStringLiteral("{\"workspace\": {\"schemes\": [\"Pods-App\", \"App\"]}}")},
             {QStringLiteral("stderr"), QStringLiteral("warning: a newer Xcode is available\n")}});
        // Defaults fill in only what the caller left out. A test can pass just an exit code, a
        // `waitFor` or an empty `buildApps` and keep the rest of a good build.
        if (!build.contains(QStringLiteral("stdout")))
            build.insert(QStringLiteral("stdout"), QStringLiteral("Compiling…\n** BUILD SUCCEEDED **\n"));
        if (!build.contains(QStringLiteral("buildApps")))
            build.insert(QStringLiteral("buildApps"),
                         app(QStringLiteral("App.app"), QStringLiteral("com.example.App")));
        tools.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild")}, build);
        tools.rule(QStringLiteral("xcrun"),
                   {QStringLiteral("devicectl"), QStringLiteral("device"), QStringLiteral("install")},
                   prints(QStringLiteral("App installed.\n")));
        tools.rule(QStringLiteral("xcrun"),
                   {QStringLiteral("devicectl"), QStringLiteral("device"), QStringLiteral("process")},
                   prints(QStringLiteral("Launched.\n")));
    }

    void identity(FakeDeveloperTools &tools)
    {
        // The team is the part in parentheses at the end of the identity's name, here TEAM123456.
        tools.rule(QStringLiteral("security"), {QStringLiteral("find-identity")},
                   prints(QStringLiteral("  1) ABCD \"Apple Development: Ann Lee (%1)\"\n").arg(Team)));
    }

    // Starts a deployment to `device` and waits for its end (which comes at
    // once when every tool is missing).
    void deploy(DevicesModel &model, const IOSDevice &device = Device)
    {
        // The spy has to exist before the call. A signal sent while buildAndInstall is still
        // running would otherwise go unseen, and ended() would wait for its full three minutes.
        QSignalSpy finished(&model, &DevicesModel::deploymentFinished);
        model.buildAndInstall(device);
        ASSERT_TRUE(ended(finished));
        EXPECT_TRUE(model.deployingUDID().isEmpty());
    }

    // A deployment runs five tools, each a python3 start: generous on a busy machine.
    static bool ended(QSignalSpy &finished) { return !finished.isEmpty() || finished.wait(180000); }

    QStringList buildArguments(const QString &team) const
    {
        // Compared as a whole list, so the order counts too. With a team,
        // "DEVELOPMENT_TEAM=TEAM123456" stands just before "build"; with an empty team the
        // argument is left out altogether rather than passed without a value.
        QStringList arguments{"xcodebuild",
                              "-workspace",
                              workspace(),
                              "-scheme",
                              "App",
                              "-configuration",
                              "Debug",
                              "-destination",
                              "id=UDID-1",
                              "-derivedDataPath",
                              DeviceWorkFolder::derivedDataFor(workspace()),
                              "-allowProvisioningUpdates"};
        if (!team.isEmpty())
            arguments.append("DEVELOPMENT_TEAM=" + team);
        arguments.append("build");
        return arguments;
    }

    TempProject project;
    ProcessToolRunner runner;
    UserDefaults settingsDefaults;
    // Built from settingsDefaults, so it has to be declared after it: members are made in the
    // order of their declaration.
    DeviceSettings settings{settingsDefaults};
};

TEST_F(DevicesModelTest, the_good_road_builds_with_the_found_team_installs_and_launches)
{
    FakeDeveloperTools tools;
    goodRoad(tools);
    identity(tools);
    DevicesModel model(runner, settings);

    deploy(model);

    // Equality on the whole log also shows what stays out of it: the warning from the scheme
    // listing and the output of the keychain lookup.
    EXPECT_EQ(model.log(), QStringLiteral("▶ Building App.xcworkspace for Ann's phone…\n"
                                          "• Scheme: App\n"
                                          "• Building…\n"
                                          "Compiling…\n** BUILD SUCCEEDED **\n"
                                          "📦 Installing…\n"
                                          "App installed.\n"
                                          "🚀 Launching com.example.App…\n"
                                          "✅ Done — installed on Ann's phone.\n"));
    // xcodebuild runs twice in a deployment. The second argument, "-workspace" or "-list", tells
    // the build from the scheme listing.
    EXPECT_EQ(tools.argsOf(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-workspace")}),
              QList<QStringList>{buildArguments(Team)});
    EXPECT_EQ(tools.argsOf(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-list")}),
              (QList<QStringList>{{"xcodebuild", "-list", "-json", "-workspace", workspace()}}));
    // The app is looked for below this project's derived data, in the products folder for Debug
    // and iphoneos. The fake build puts App.app there, and the same path must reach the install
    // command.
    const QString built = DeviceWorkFolder::derivedDataFor(workspace()) + "/Build/Products/Debug-iphoneos/App.app";
    EXPECT_EQ(
        tools.argsOf(QStringLiteral("xcrun"), {QStringLiteral("devicectl"), QStringLiteral("device")}),
        (QList<QStringList>{{"devicectl", "device", "install", "app", "--device", "UDID-1", built},
                            {"devicectl", "device", "process", "launch", "--device", "UDID-1", "com.example.App"}}));
    EXPECT_EQ(model.teamID(), Team);
    EXPECT_EQ(settings.teamID(), Team);
    EXPECT_TRUE(model.signingHelpProject().isEmpty());

    // The stored team is used from now on: the keychain is not asked again.
    deploy(model);
    EXPECT_EQ(tools.argsOf(QStringLiteral("security")).size(), 1);
    EXPECT_EQ(
        tools.argsOf(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-workspace")}).last(),
        buildArguments(Team));
}

TEST_F(DevicesModelTest, without_a_team_the_build_has_no_development_team)
{
    FakeDeveloperTools tools;
    goodRoad(tools);
    // There is no identity rule here, so no team is found. That does not stop the deployment: the
    // build runs without the team argument, and install and launch follow.
    DevicesModel model(runner, settings);

    deploy(model);

    EXPECT_EQ(tools.argsOf(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-workspace")}),
              QList<QStringList>{buildArguments({})});
    EXPECT_TRUE(model.teamID().isEmpty());
    EXPECT_TRUE(model.log().endsWith(QStringLiteral("✅ Done — installed on Ann's phone.\n")));
}

TEST_F(DevicesModelTest, a_build_without_signing_setup_raises_the_banner_in_any_letter_case)
{
    // The model is older than each round's fake tools and still uses them, so tools are looked up
    // when they are run, not when the model is made. From the second round on, the banner is
    // already up when the deployment starts.
    DevicesModel model(runner, settings);
    for (const char *words : {"No Accounts", "no accounts", "NO ACCOUNTS"}) {
        SCOPED_TRACE(words);
        FakeDeveloperTools tools;
        // Exit 65 alone is an ordinary build failure, as the test below shows with "type
        // mismatch". The words about accounts are what turn it into the signing banner, and that
        // replaces the "Build failed" line.
        goodRoad(tools, prints(QStringLiteral("error: %1 were found\n").arg(QLatin1String(words)), 65));

        deploy(model);

        EXPECT_EQ(model.signingHelpProject(), workspace());
        EXPECT_TRUE(
            model.log().endsWith(QStringLiteral("were found\n\n⚠️ One-time signing setup needed — see the "
                                                "banner above.\n")));
        EXPECT_FALSE(model.log().contains(QStringLiteral("Build failed")));
    }

    // The next deployment takes the banner down as it starts.
    FakeDeveloperTools tools;
    goodRoad(tools);
    QSignalSpy finished(&model, &DevicesModel::deploymentFinished);
    model.buildAndInstall(Device);
    // Looked at before anything waits for the tools, so the banner must be cleared within the call
    // itself. The second look, after the end, shows that a good build does not raise it again.
    EXPECT_TRUE(model.signingHelpProject().isEmpty());
    ASSERT_TRUE(ended(finished));
    EXPECT_TRUE(model.signingHelpProject().isEmpty());
}

TEST_F(DevicesModelTest, failures_end_the_deployment_with_their_line)
{
    // `build` is laid over the good build by goodRoad, the two exit codes go to install and
    // launch, and `tail` is what the log must end with.
    struct Case
    {
        const char *name;
        QJsonObject build;
        int installExit;
        int launchExit;
        QString tail;
    };
    // A failed build gets an empty line before its message: "error: type mismatch\n" is followed
    // by "\n❌ Build failed (exit 65).\n". A failed launch is reported but does not undo the
    // installation, so the log still ends with the Done line.
    const std::vector<Case> cases{
        {"no app",
         {{QStringLiteral("buildApps"), QJsonArray()}},
         0,
         0,
         QStringLiteral("** BUILD SUCCEEDED **\n❌ Built .app not found.\n")},
        {"build failed", prints(QStringLiteral("error: type mismatch\n"), 65), 0, 0,
         QStringLiteral("error: type mismatch\n\n❌ Build failed (exit 65).\n")},
        {"install failed", {}, 1, 0, QStringLiteral("📦 Installing…\nApp installed.\n❌ Install failed (exit 1).\n")},
        {"launch failed",
         {},
         0,
         2,
         QStringLiteral(
             "🚀 Launching com.example.App…\n❌ Launch failed (exit 2).\n✅ Done — installed on Ann's phone.\n")},
    };
    // One project for all: "no app" comes first, before any build leaves one behind.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDeveloperTools tools;
        // These rules are added before goodRoad, which adds its own for the same two commands. The
        // earlier rule wins; with the order turned round, install and launch would succeed in
        // every case.
        tools.rule(QStringLiteral("xcrun"),
                   {QStringLiteral("devicectl"), QStringLiteral("device"), QStringLiteral("install")},
                   prints(QStringLiteral("App installed.\n"), c.installExit));
        tools.rule(QStringLiteral("xcrun"),
                   {QStringLiteral("devicectl"), QStringLiteral("device"), QStringLiteral("process")},
                   prints(QString(), c.launchExit));
        goodRoad(tools, c.build);
        DevicesModel model(runner, settings);

        deploy(model);

        EXPECT_TRUE(model.log().endsWith(c.tail)) << model.log().toStdString();
        EXPECT_TRUE(model.signingHelpProject().isEmpty());
        // Nothing may be launched after a failed install, and no line may claim success.
        if (c.installExit != 0) {
            EXPECT_FALSE(model.log().contains(QStringLiteral("✅")));
            EXPECT_TRUE(tools
                            .argsOf(QStringLiteral("xcrun"),
                                    {QStringLiteral("devicectl"), QStringLiteral("device"), QStringLiteral("process")})
                            .isEmpty());
        }
    }
}

TEST_F(DevicesModelTest, a_second_build_and_install_is_ignored_while_one_runs)
{
    FakeDeveloperTools tools;
    const QString go = tools.path(QStringLiteral("go"));
    // The fake build does not end until the file `go` exists, which keeps the first deployment
    // running for as long as the test needs.
    goodRoad(tools, {{QStringLiteral("waitFor"), go}});
    DevicesModel model(runner, settings);
    const IOSDevice other{QStringLiteral("UDID-2"), QStringLiteral("Bob's phone"), {}, {}, {}};

    QSignalSpy finished(&model, &DevicesModel::deploymentFinished);
    model.buildAndInstall(Device);
    // Once this line is in the log the first deployment has reached its build, so the second call
    // surely falls in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return model.log().contains(QStringLiteral("• Building…")); }, 60000));
    model.buildAndInstall(other);
    EXPECT_EQ(model.deployingUDID(), QStringLiteral("UDID-1"));
    // Opening for writing creates the file, and that lets the held build finish.
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(ended(finished));

    EXPECT_EQ(finished.size(), 1);
    // One finished signal, one build and no mention of the other phone: the second request is
    // dropped, not queued for later.
    EXPECT_EQ(
        tools.argsOf(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-workspace")}).size(), 1);
    EXPECT_FALSE(model.log().contains(QStringLiteral("Bob")));
}

TEST_F(DevicesModelTest, without_a_project_nothing_starts)
{
    FakeDeveloperTools tools;
    TempProject empty;
    DevicesModel model(runner, settings);
    // The override takes the place of the store's root, which does hold a workspace. The folder
    // given here has none.
    model.setProjectPathOverride(empty.path());

    model.buildAndInstall(Device);

    // No wait is needed: the model gives up within the call, before it sets a UDID, writes to the
    // log or runs a tool.
    EXPECT_TRUE(model.deployingUDID().isEmpty());
    EXPECT_TRUE(model.log().isEmpty());
    EXPECT_TRUE(tools.calls().isEmpty());
    // The override is not private to one model, as the next test shows, so it is taken back at the
    // end.
    model.setProjectPathOverride({});
}

TEST_F(DevicesModelTest, each_project_builds_into_its_own_folder_so_another_projects_app_is_never_installed)
{
    FakeDeveloperTools tools;
    goodRoad(tools);
    DevicesModel model(runner, settings);
    deploy(model);
    ASSERT_TRUE(model.log().contains(QStringLiteral("✅")));

    TempProject second;
    // The project lies one folder below the root and has no workspace beside it, so it must be
    // found there and built with "-project".
    second.mkdir(QStringLiteral("ios/Other.xcodeproj"));
    // Made while `tools` still exists, and from here on its tools are the ones that run. It has a
    // rule for the listing alone, so the build leaves no app. The only App.app around is the first
    // project's, and the sibling must not pick it up.
    FakeDeveloperTools quiet;
    quiet.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-list")},
               prints(QStringLiteral("{\"project\": {\"schemes\": [\"Other\"]}}")));
    DevicesModel sibling(runner, settings);
    sibling.setProjectPathOverride(second.path());
    // Set on the sibling, yet seen by the other model too.
    EXPECT_EQ(model.projectPath(), second.path());
    deploy(sibling);

    EXPECT_TRUE(sibling.log().endsWith(QStringLiteral("❌ Built .app not found.\n")));
    const QStringList build
        = quiet.argsOf(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-project")}).value(0);
    // Takes the argument after the flag. Were the flag missing, indexOf would give -1 and this
    // would read element 0, "xcodebuild", which fails the comparison below.
    const QString derived = build.value(build.indexOf(QStringLiteral("-derivedDataPath")) + 1);
    EXPECT_EQ(derived, DeviceWorkFolder::derivedDataFor(second.filePath(QStringLiteral("ios/Other.xcodeproj"))));
    EXPECT_NE(derived, DeviceWorkFolder::derivedDataFor(workspace()));
    EXPECT_TRUE(derived.startsWith(DeviceWorkFolder::path() + u'/'));
    sibling.setProjectPathOverride({});
    EXPECT_EQ(model.projectPath(), project.path());
}

TEST_F(DevicesModelTest, the_listing_goes_through_a_private_file_that_is_removed)
{
    FakeDeveloperTools tools;
    const QJsonObject listing = QJsonDocument::fromJson(R"({"result": {"devices": [{
        "hardwareProperties": {"udid": "UDID-1"},
        "deviceProperties": {"name": "Ann's phone"},
        "connectionProperties": {"tunnelState": "connected"}}]}})")
                                    .object();
    // The listing is written to the file named on the command line instead of being printed, so
    // the phone found below can only have come through that file.
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("devicectl"), QStringLiteral("list")},
               {{QStringLiteral("writeJson"), listing}});
    DevicesModel model(runner, settings);
    QSignalSpy done(&model, &DevicesModel::refreshFinished);

    model.refresh();
    // Already true when refresh() returns, before any tool has answered.
    EXPECT_TRUE(model.loading());
    ASSERT_TRUE(!done.isEmpty() || done.wait(60000));

    EXPECT_FALSE(model.loading());
    ASSERT_EQ(model.devices().size(), 1);
    EXPECT_EQ(model.devices()[0].name, Phone);
    EXPECT_EQ(model.devices()[0].state, QLatin1String(IOSDevice::Connected));
    const QStringList args = tools.argsOf(QStringLiteral("xcrun")).value(0);
    ASSERT_EQ(args.mid(0, 4), (QStringList{"devicectl", "list", "devices", "--json-output"}));
    // The fifth argument is the file that follows "--json-output". Only its prefix is fixed, since
    // the rest of the name differs between listings.
    const QFileInfo file(args.value(4));
    EXPECT_EQ(file.absolutePath(), DeviceWorkFolder::path());
    EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("devs-")));
    // By the time refreshFinished has arrived the file has been read and removed.
    EXPECT_FALSE(file.exists());
    struct stat folder = {};
    ASSERT_EQ(::stat(QFile::encodeName(DeviceWorkFolder::path()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(DevicesModelTest, with_no_tools_nothing_hangs_and_each_run_names_the_missing_tool)
{
    // No fake tools are made in this test. Both the listing and the deployment must still reach
    // their finished signals.
    DevicesModel model(runner, settings);
    QSignalSpy listed(&model, &DevicesModel::refreshFinished);
    model.refresh();
    ASSERT_TRUE(!listed.isEmpty() || listed.wait(60000));
    EXPECT_TRUE(model.devices().isEmpty());

    deploy(model);

    // Without xcrun there is no scheme listing, so the deployment stops at the scheme step. The
    // missing security tool leaves no line here; it shows up in the app's own log, checked below.
    EXPECT_EQ(model.log(), QStringLiteral("▶ Building App.xcworkspace for Ann's phone…\n"
                                          "ERROR: xcrun is not installed on this computer (Xcode's tools run only on "
                                          "macOS).\n"
                                          "❌ No scheme found in the project.\n"));
    EXPECT_TRUE(model.teamID().isEmpty());
    EXPECT_TRUE(waitUntil([] { return appLogToday().contains(QStringLiteral("security is not installed")); }));
    EXPECT_TRUE(waitUntil([] { return appLogToday().contains(QStringLiteral("xcrun is not installed")); }));
}

TEST_F(DevicesModelTest, a_team_found_after_the_model_is_gone_is_dropped)
{
    FakeDeveloperTools tools;
    const QString go = tools.path(QStringLiteral("go"));
    goodRoad(tools);
    // Holds the keychain lookup open until `go` exists, so that the model can be destroyed while
    // the lookup is still running.
    tools.rule(QStringLiteral("security"), {QStringLiteral("find-identity")},
               {{QStringLiteral("waitFor"), go},
                {QStringLiteral("stdout"), QStringLiteral("  1) A \"Apple Development: Ann (%1)\"\n").arg(Team)}});
    auto model = std::make_unique<DevicesModel>(runner, settings);

    model->buildAndInstall(Device);
    // The call is on record as soon as the tool has started, although it has not answered yet.
    ASSERT_TRUE(waitUntil([&] { return !tools.argsOf(QStringLiteral("security")).isEmpty(); }, 60000));
    model.reset();
    QFile(go).open(QIODevice::WriteOnly);
    // The lookup's end is seen through the worker pool draining.
    ASSERT_TRUE(waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000));
    // Delivers what the finished lookup may have posted to this thread. Without this the checks
    // below could pass simply because the result had not arrived yet.
    QCoreApplication::processEvents();

    // The late team must not be stored. No xcodebuild call may exist either, because the lookup
    // comes before the scheme listing.
    EXPECT_TRUE(settings.teamID().isEmpty());
    EXPECT_TRUE(tools.argsOf(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild")}).isEmpty());
}
