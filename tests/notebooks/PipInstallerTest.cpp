#include "notebooks/PipInstaller.h"

#include "project/ChildEnvironment.h"
#include "project/ProjectEnv.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "runtime/PythonBridge.h"
#include "support/BoundByFileModes.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/TinyWheel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

const QString Help = u"pip — install ready-built packages into the active environment."_qs;
const QString Note = u"Created and activated .venv/ for this project.\n"_qs;

// The installer in a chosen temporary project, on a bridge of its own to the
// fake runtime; `withoutWheel` looks for pip in an empty resource folder.
class PipInstallerTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        ChildEnvironment::resetForTesting();
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        ProjectEnv::setProjectChosen(true);
        bridge = std::make_unique<PythonBridge>();
        bridge->setWorkingFolderProvider([] { return currentProjectRootPath(); });
        installer = std::make_unique<PipInstaller>(*bridge);
        withoutWheel = std::make_unique<PipInstaller>(*bridge, emptyResources.path());
    }
    void TearDown() override
    {
        installer.reset();
        withoutWheel.reset();
        bridge.reset();
        ChildEnvironment::resetForTesting();
    }

    QString location() const { return u"Location: "_qs + QFileInfo(project.path()).fileName() + u"/.venv"_qs; }
    QString site(const QString &version = u"python3.12"_qs) const
    {
        return project.filePath(u".venv/lib/"_qs + version + u"/site-packages"_qs);
    }
    QString log() const { return QString::fromUtf8(project.read(u".vantle/pip.log"_qs)); }

    FakeRuntime runtime;
    TempProject project;
    QTemporaryDir emptyResources;
    std::unique_ptr<PythonBridge> bridge;
    std::unique_ptr<PipInstaller> installer;
    std::unique_ptr<PipInstaller> withoutWheel;
};

TEST_F(PipInstallerTest, help_needs_no_project_and_HELP_is_not_help)
{
    for (const QStringList &arguments :
         {QStringList(), QStringList{u"help"_qs}, QStringList{u"--help"_qs}, QStringList{u"-h"_qs, u"x"_qs}}) {
        const QString reply = installer->pipCommand(arguments);
        EXPECT_TRUE(reply.startsWith(Help)) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(reply.contains(u"Active environment: none — one will be created\n"_qs)) << reply.toStdString();
    }
    EXPECT_FALSE(project.exists(u".venv"_qs)) << "help creates nothing";

    ProjectEnv::setProjectChosen(false);
    EXPECT_TRUE(installer->pipCommand({u"help"_qs}).startsWith(Help));
    for (const QStringList &arguments : {QStringList{u"HELP"_qs}, QStringList{u"list"_qs},
                                         QStringList{u"uninstall"_qs, u"x"_qs}, QStringList{u"install"_qs, u"x"_qs}})
        EXPECT_EQ(installer->pipCommand(arguments), PipInstaller::refusalText()) << arguments.join(u' ').toStdString();
    EXPECT_FALSE(project.exists(u".venv"_qs));
    EXPECT_FALSE(project.exists(u".vantle/pip.log"_qs));

    ProjectEnv::setProjectChosen(true);
    ProjectEnv::createVenv(u"env311"_qs, currentProjectRoot());
    ProjectEnv::activateVenv(u"env311"_qs, currentProjectRoot());
    EXPECT_TRUE(installer->pipCommand({}).contains(u"Active environment: env311\n"_qs));
}

TEST_F(PipInstallerTest, fetching_commands_get_the_project_options_in_order)
{
    const QStringList install = PipInstaller::pipArguments({u"install"_qs, u"a"_qs}, u"/p/site"_qs, u"/p/cache"_qs);
    EXPECT_EQ(install, (QStringList{u"install"_qs, u"a"_qs, u"--target"_qs, u"/p/site"_qs, u"--upgrade"_qs,
                                    u"--only-binary"_qs, u":all:"_qs, u"--cache-dir"_qs, u"/p/cache"_qs,
                                    u"--no-input"_qs, u"--disable-pip-version-check"_qs}));
    for (const QString &command : {u"download"_qs, u"wheel"_qs}) {
        EXPECT_EQ(PipInstaller::pipArguments({command, u"a"_qs}, u"/p/site"_qs, u"/p/cache"_qs),
                  (QStringList{command, u"a"_qs, u"--only-binary"_qs, u":all:"_qs, u"--cache-dir"_qs, u"/p/cache"_qs,
                               u"--no-input"_qs, u"--disable-pip-version-check"_qs}));
    }
    for (const QString &command : {u"list"_qs, u"freeze"_qs, u"show"_qs, u"Install"_qs})
        EXPECT_EQ(PipInstaller::pipArguments({command}, u"/p/site"_qs, u"/p/cache"_qs), QStringList{command});
}

TEST_F(PipInstallerTest, failed_and_successful_installs_are_explained)
{
    const QString why = u"\n\n── Why this failed ──────────────────────────────\n"_qs;
    EXPECT_EQ(PipInstaller::explainPipResult(u"ERROR: No Matching Distribution found for x"_qs, u"install"_qs),
              u"ERROR: No Matching Distribution found for x"_qs + why
                  + u"Only ready-built packages (wheels) install here. This one has no\nwheel for this computer's "
                    u"Python, so it would have to be compiled\nfrom source, and the installer never builds code on "
                    u"this computer.\n\nOptions: look for an alternative that ships a wheel, or run it on a "
                    u"laptop\nthrough `remote run pip install …` if the companion is connected."_qs);
    EXPECT_TRUE(PipInstaller::explainPipResult(u"see --ONLY-BINARY"_qs, u"install"_qs).contains(why));
    EXPECT_EQ(PipInstaller::explainPipResult(u"Successfully installed a-1"_qs, u"install"_qs),
              u"Successfully installed a-1\n\nInstalled into .venv/ — `python <file>` in this project imports it "
              u"while .venv is active."_qs);
    for (const QString &other : {u"download"_qs, u"list"_qs})
        EXPECT_EQ(PipInstaller::explainPipResult(u"no matching distribution"_qs, other), u"no matching distribution"_qs);
    EXPECT_EQ(PipInstaller::explainPipResult(u"nothing"_qs, u"install"_qs), u"nothing"_qs);

    ProjectEnv::createVenv(u"env311"_qs, currentProjectRoot());
    ProjectEnv::activateVenv(u"env311"_qs, currentProjectRoot());
    EXPECT_TRUE(PipInstaller::explainPipResult(u"successfully installed"_qs, u"install"_qs)
                    .endsWith(u"Installed into env311/ — `python <file>` in this project imports it while env311 is "
                              u"active."_qs));
}

TEST_F(PipInstallerTest, uninstall_matches_names_folded_files_and_versioned_folders)
{
    EXPECT_EQ(PipInstaller::pipUninstall({}), u"Usage: pip uninstall <package>"_qs);
    EXPECT_EQ(PipInstaller::pipUninstall({u"-y"_qs, u"--quiet"_qs}), QString());

    EXPECT_EQ(installer->pipCommand({u"uninstall"_qs, u"Foo-Bar"_qs}), u"Not installed in this project: Foo-Bar"_qs);
    EXPECT_EQ(ProjectEnv::activeVenvName(currentProjectRoot()), u".venv"_qs) << "uninstall made the environment";
    EXPECT_FALSE(project.exists(u".vantle/pip.log"_qs)) << "uninstall is not logged";

    const QString lib = u".venv/lib/python3.12/site-packages/"_qs;
    const QString own = u".venv/lib/python3.11/site-packages/"_qs;
    for (const QString &entry : {lib + u"foo_bar/__init__.py"_qs, lib + u"Foo-Bar"_qs, lib + u"foo_bar.py"_qs,
                                 lib + u"FOO_BAR-1.2.dist-info/RECORD"_qs, own + u"foo_bar/x.py"_qs,
                                 lib + u"foo_barista/__init__.py"_qs, lib + u"foo_bar_extra-1.0.dist-info/RECORD"_qs,
                                 lib + u"a.py"_qs})
        project.write(entry, "x");
    EXPECT_EQ(installer->pipCommand({u"uninstall"_qs, u"-y"_qs, u"Foo-Bar"_qs}), u"Removed: Foo-Bar"_qs);
    for (const QString &gone : {lib + u"foo_bar"_qs, lib + u"Foo-Bar"_qs, lib + u"foo_bar.py"_qs,
                                lib + u"FOO_BAR-1.2.dist-info"_qs, own + u"foo_bar"_qs})
        EXPECT_FALSE(project.exists(gone)) << gone.toStdString();
    EXPECT_TRUE(project.exists(lib + u"foo_barista/__init__.py"_qs));
    EXPECT_TRUE(project.exists(lib + u"foo_bar_extra-1.0.dist-info/RECORD"_qs));

    EXPECT_EQ(PipInstaller::pipUninstall({u"a"_qs, u"b"_qs}), u"Removed: a\nNot installed in this project: b"_qs);
}

TEST_F(PipInstallerTest, uninstall_unlinks_a_linked_entry_and_never_reaches_outside)
{
    QTemporaryDir outside;
    QFile keep(outside.filePath(u"keep.txt"_qs));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();
    const QString folder = PipInstaller::activeSitePackagesPath();
    ASSERT_TRUE(QFile::link(outside.path(), folder + u"/linked"_qs));
    ASSERT_TRUE(QFile::link(outside.filePath(u"keep.txt"_qs), folder + u"/linked.py"_qs));

    EXPECT_EQ(PipInstaller::pipUninstall({u"linked"_qs, u"../keep"_qs, u"*"_qs}),
              u"Removed: linked\nNot installed in this project: ../keep, *"_qs);
    EXPECT_FALSE(QFileInfo(folder + u"/linked"_qs).isSymLink());
    EXPECT_FALSE(QFileInfo(folder + u"/linked.py"_qs).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(u"keep.txt"_qs)));
}

TEST_F(PipInstallerTest, a_name_whose_entries_stay_is_never_reported_removed)
{
    const QString folder = PipInstaller::activeSitePackagesPath();
    project.write(u".venv/lib/python3.12/site-packages/stuck/__init__.py"_qs, "x");
    project.write(u".venv/lib/python3.12/site-packages/gone.py"_qs, "x");
    QFile::setPermissions(folder + u"/stuck"_qs, QFile::ReadOwner | QFile::ExeOwner);
    {
        const BoundByFileModes boundByModes;
        EXPECT_EQ(PipInstaller::pipUninstall({u"stuck"_qs, u"gone"_qs}), u"Removed: gone\nCould not remove: stuck"_qs);
    }
    EXPECT_TRUE(project.exists(u".venv/lib/python3.12/site-packages/stuck/__init__.py"_qs));
    QFile::setPermissions(folder + u"/stuck"_qs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(PipInstallerTest, without_the_wheel_the_reply_says_so_after_the_creation_note_once)
{
    const QString first = withoutWheel->pipCommand({u"list"_qs});
    EXPECT_EQ(first, Note + location() + u"\n\npip is not bundled in this build.\n"_qs);
    EXPECT_EQ(ProjectEnv::activeVenvName(currentProjectRoot()), u".venv"_qs);
    EXPECT_EQ(log(), u"$ pip list\n\n"_qs + first + u"\n"_qs);

    const QString second = withoutWheel->pipCommand({u"install"_qs, u"a"_qs});
    EXPECT_EQ(second, u"pip is not bundled in this build.\n"_qs);
    EXPECT_EQ(log(), u"$ pip install a\n\npip is not bundled in this build.\n\n"_qs);
}

TEST_F(PipInstallerTest, the_log_is_replaced_atomically_and_masks_a_password_in_a_url)
{
    QTemporaryDir outside;
    const QString target = outside.filePath(u"target.txt"_qs);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("untouched");
    file.close();
    project.mkdir(u".vantle"_qs);
    ASSERT_TRUE(QFile::link(target, project.filePath(u".vantle/pip.log"_qs)));

    withoutWheel->pipCommand(
        {u"install"_qs, u"--index-url"_qs, u"https://ann:s3cret@pkgs.example.invalid/simple"_qs, u"x"_qs});
    EXPECT_FALSE(QFileInfo(project.filePath(u".vantle/pip.log"_qs)).isSymLink());
    EXPECT_EQ(QFile(target).size(), 9) << "the link's target is not written through";
    EXPECT_TRUE(log().startsWith(u"$ pip install --index-url https://••••••••@pkgs.example.invalid/simple x\n\n"_qs))
        << log().toStdString();
    EXPECT_FALSE(log().contains(u"s3cret"_qs));

    const std::pair<QString, QString> cases[] = {
        {u"git+https://tok@host/r.git"_qs, u"git+https://••••••••@host/r.git"_qs},
        {u"https://host/a@b"_qs, u"https://host/a@b"_qs},
        {u"user:pw@host"_qs, u"user:pw@host"_qs},
        {u"--proxy=http://u:p@proxy:3128"_qs, u"--proxy=http://••••••••@proxy:3128"_qs},
    };
    for (const auto &[argument, shown] : cases)
        EXPECT_EQ(PipInstaller::maskedCredentials(argument), shown);
}

TEST_F(PipInstallerTest, an_offline_install_of_a_local_wheel_goes_into_the_project_environment)
{
    ASSERT_TRUE(installer->pipWheelPath()) << "the build copies Debian's pip wheel among the fixture's resources";
    QTemporaryDir wheels;
    ASSERT_FALSE(buildTinyWheel(wheels.path()).isEmpty());
    const QStringList offline{u"--no-index"_qs, u"--find-links"_qs, wheels.path()};

    const QString reply = installer->pipCommand(QStringList{u"install"_qs, u"vantle-tiny"_qs} + offline);
    EXPECT_TRUE(reply.startsWith(Note + location() + u"\n\n"_qs)) << reply.toStdString();
    EXPECT_TRUE(reply.contains(u"Successfully installed vantle-tiny-1.0"_qs)) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith(u"\n\nInstalled into .venv/ — `python <file>` in this project imports it while "
                               u".venv is active."_qs))
        << reply.toStdString();
    EXPECT_EQ(ProjectEnv::activeVenvName(currentProjectRoot()), u".venv"_qs);
    // The runtime's own interpreter keeps its packages under its own version.
    const QString version = bridge->run(u"import sys\nprint('python%d.%d' % sys.version_info[:2])"_qs).trimmed();
    EXPECT_TRUE(QFileInfo::exists(site(version) + u"/vantle_tiny/__init__.py"_qs)) << version.toStdString();
    EXPECT_TRUE(log().startsWith(u"$ pip install vantle-tiny --no-index --find-links "_qs));
    EXPECT_FALSE(log().contains(u"Installed into"_qs)) << "the explanation is not logged";
    EXPECT_EQ(bridge->run(u"import sys\nprint(any('.venv' in p or '.whl' in p for p in sys.path))"_qs),
              u"False\n"_qs)
        << "the search path is put back";

    const QString missing = installer->pipCommand(QStringList{u"install"_qs, u"not-here"_qs} + offline);
    EXPECT_TRUE(missing.contains(u"No matching distribution found for not-here"_qs)) << missing.toStdString();
    EXPECT_TRUE(missing.contains(u"pip exited with code 1"_qs)) << missing.toStdString();
    EXPECT_TRUE(missing.contains(u"── Why this failed"_qs));

    const QString odd = u"a\"b\\c"_qs;
    EXPECT_TRUE(installer->pipCommand({u"show"_qs, odd}).contains(u"Package(s) not found: "_qs + odd));

    EXPECT_EQ(installer->pipCommand({u"uninstall"_qs, u"vantle-tiny"_qs}), u"Removed: vantle-tiny"_qs);
    EXPECT_FALSE(QFileInfo::exists(site(version) + u"/vantle_tiny"_qs));
}

} // namespace
} // namespace vantle::test
