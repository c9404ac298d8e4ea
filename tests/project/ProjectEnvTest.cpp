/*
 * Checks the virtual environments that live as folders inside a project: creating, activating,
 * listing, describing and deleting them. A folder counts as an environment when it holds a
 * pyvenv.cfg, and the active one is the name stored in .vantle/active-venv. Creation also adds to
 * the project's .gitignore and MEMORY.md, and works only while the setting says that a project is
 * chosen. Names and links come from the project and may point elsewhere, so many tests check that
 * nothing outside it is written, deleted or waited for.
 */
#include "config/AccountScope.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "project/ProjectEnv.h"
#include "support/FakeRuntime.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vantle::test::TempProject;

namespace {

// The note expected in MEMORY.md, for the environment name `.venv`.
const QString Note = QStringLiteral("This project uses the `.venv` Python environment — activate it "
                                    "(`source .venv/bin/activate`) before running scripts or installing packages.");

// Builds the text expected in both bin/activate and bin/python. Apart from the environment's name,
// which occurs twice, it is fixed, and it has no newline at the end.
QString activateFileText(const QString &name)
{
    return QStringLiteral("# This is an VantleAgent virtual environment.\n#\n"
                          "# On a desktop this file would be sourced by your shell, and the folder\n"
                          "# would hold a copy of the python binary. iOS has no shell and cannot\n"
                          "# run a separate interpreter, so activation is handled by the app:\n#\n#     source ")
           + name + QStringLiteral("/bin/activate     (or: venv activate ") + name
           + QStringLiteral(
               ")\n#     deactivate\n#\n# While active, `python` and `pip` in this terminal use this folder.");
}

// Marks a project as chosen before each test, since createVenv refuses to work otherwise. The
// project folder itself is new for each test.
class ProjectEnvTest : public ::testing::Test
{
protected:
    void SetUp() override { choose(true); }

    static void choose(bool chosen)
    {
        UserDefaults::standard().setValue(QString::fromLatin1(ProjectEnv::ChosenProjectKey), chosen);
    }

    QUrl root() const { return QUrl::fromLocalFile(project.path()); }

    // A bare environment: a folder holding pyvenv.cfg, with packages.
    void makeEnvironment(const QString &name, const QStringList &distInfos = {}) const
    {
        // Writes the least that makes a folder an environment. Tests use this in place of
        // createVenv when they need no .gitignore, MEMORY.md or activate files beside it.
        project.write(name + QStringLiteral("/pyvenv.cfg"), "home = \n");
        for (const QString &info : distInfos)
            project.mkdir(name + QStringLiteral("/lib/python3.12/site-packages/") + info);
    }

    // Reads the raw bytes of the marker, without the trimming and checking that activeVenvName
    // does.
    QString marker() const { return QString::fromUtf8(project.read(QStringLiteral(".vantle/active-venv"))); }

    TempProject project;
};

TEST_F(ProjectEnvTest, creating_in_an_empty_project_lays_out_every_file)
{
    const ProjectEnv::CreateResult result = ProjectEnv::createVenv(QStringLiteral(".venv"), root());

    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    EXPECT_EQ(result.sitePackages, project.filePath(QStringLiteral(".venv/lib/python3.12/site-packages")));
    EXPECT_TRUE(QFileInfo(result.sitePackages).isDir());

    // An app without a bundled Python gets an empty home. The emptiness check matters because with
    // no resources folder the path would become /PythonHome, at the root of the file system.
    const QString home = QFileInfo(AppPaths::resourcesDir() + QStringLiteral("/PythonHome")).isDir()
                                 && !AppPaths::resourcesDir().isEmpty()
                             ? AppPaths::resourcesDir() + QStringLiteral("/PythonHome")
                             : QString();
    EXPECT_EQ(
        QString::fromUtf8(project.read(QStringLiteral(".venv/pyvenv.cfg"))),
        QStringLiteral("home = ") + home
            + QStringLiteral(
                "\ninclude-system-site-packages = false\nversion = 3.12\nprompt = .venv\ncreated-by = VantleAgent"));
    EXPECT_EQ(QString::fromUtf8(project.read(QStringLiteral(".venv/bin/activate"))),
              activateFileText(QStringLiteral(".venv")));
    // bin/python is the same explanatory text and not an interpreter, so a tool that tries to
    // execute it gets no Python.
    EXPECT_EQ(QString::fromUtf8(project.read(QStringLiteral(".venv/bin/python"))),
              activateFileText(QStringLiteral(".venv")));
    EXPECT_EQ(project.read(QStringLiteral(".gitignore")), QByteArray(".venv/\n"));
    EXPECT_EQ(QString::fromUtf8(project.read(QStringLiteral("MEMORY.md"))), Note + QLatin1Char('\n'));
}

TEST_F(ProjectEnvTest, the_config_names_the_bundled_python_home)
{
    qputenv("VANTLE_RESOURCES_DIR", vantle::test::FakeRuntime::resourcesDir().toLocal8Bit());
    AppPaths::overrideForTesting(vantle::test::testHome());
    ASSERT_TRUE(ProjectEnv::createVenv(QStringLiteral("tools"), root()).ok());
    qunsetenv("VANTLE_RESOURCES_DIR");

    // The config is expected to hold an absolute path, so the same conversion is applied to the
    // test's resources folder.
    const QString home = QDir(vantle::test::FakeRuntime::resourcesDir()).absolutePath() + QStringLiteral("/PythonHome");
    EXPECT_EQ(
        QString::fromUtf8(project.read(QStringLiteral("tools/pyvenv.cfg"))),
        QStringLiteral("home = ") + home
            + QStringLiteral(
                "\ninclude-system-site-packages = false\nversion = 3.12\nprompt = tools\ncreated-by = VantleAgent"));
}

TEST_F(ProjectEnvTest, creating_twice_adds_no_second_entry_and_rewrites_the_generated_files)
{
    ASSERT_TRUE(ProjectEnv::createVenv(QStringLiteral(".venv"), root()).ok());
    // The edits show which files belong to the generator. The second creation writes pyvenv.cfg
    // and bin/activate anew, while .gitignore and MEMORY.md belong to the user and are just
    // checked for the entry.
    project.write(QStringLiteral(".venv/pyvenv.cfg"), "edited");
    project.write(QStringLiteral(".venv/bin/activate"), "edited");

    ASSERT_TRUE(ProjectEnv::createVenv(QStringLiteral(".venv"), root()).ok());

    EXPECT_EQ(project.read(QStringLiteral(".gitignore")), QByteArray(".venv/\n"));
    EXPECT_EQ(QString::fromUtf8(project.read(QStringLiteral("MEMORY.md"))), Note + QLatin1Char('\n'));
    EXPECT_TRUE(project.read(QStringLiteral(".venv/pyvenv.cfg")).startsWith("home = "));
    EXPECT_EQ(QString::fromUtf8(project.read(QStringLiteral(".venv/bin/activate"))),
              activateFileText(QStringLiteral(".venv")));
}

TEST_F(ProjectEnvTest, gitignore_gains_the_entry_once)
{
    struct Case
    {
        // A file with text gains a newline and then the entry, whether or not it already ended in
        // one. So "build" is followed directly by .venv/, while "node_modules/" with its own
        // newline gets a blank line between. An empty file gains the entry alone.
        const char *before;
        const char *after;
    } cases[] = {
        {"", ".venv/\n"},
        {"node_modules/\n", "node_modules/\n\n.venv/\n"},
        {"build", "build\n.venv/\n"},
        {"cache/.venv/old\n", "cache/.venv/old\n"}, // the text already holds ".venv/"
    };
    for (const Case &c : cases) {
        project.write(QStringLiteral(".gitignore"), c.before);
        ASSERT_TRUE(ProjectEnv::createVenv(QStringLiteral(".venv"), root()).ok());
        EXPECT_EQ(project.read(QStringLiteral(".gitignore")), QByteArray(c.after)) << c.before;
    }
}

TEST_F(ProjectEnvTest, memory_gains_the_note_after_a_blank_line)
{
    struct Case
    {
        // The old text loses its blank lines at both ends before one blank line and the note are
        // added. The second case is left as it is, without even a final newline: it does not hold
        // the whole note, so a shorter phrase about the environment is enough to count as present.
        QString before;
        QString after;
    } cases[] = {
        {QStringLiteral("\n\n# Notes\nKeep tests fast.\n\n\n"),
         QStringLiteral("# Notes\nKeep tests fast.\n\n") + Note + QLatin1Char('\n')},
        {QStringLiteral("Uses the `.venv` Python environment already."),
         QStringLiteral("Uses the `.venv` Python environment already.")},
    };
    for (const Case &c : cases) {
        project.write(QStringLiteral("MEMORY.md"), c.before.toUtf8());
        ASSERT_TRUE(ProjectEnv::createVenv(QStringLiteral(".venv"), root()).ok());
        EXPECT_EQ(QString::fromUtf8(project.read(QStringLiteral("MEMORY.md"))), c.after);
    }
}

TEST_F(ProjectEnvTest, project_files_that_cannot_be_read_as_text_are_left_alone)
{
    // The length is given because the bytes hold a zero, at which a plain C string would end. The
    // first byte, 0xff, never occurs in valid UTF-8, so decoding and writing back would damage the
    // file.
    const QByteArray binary("\xff\xfe\x00notes", 8);
    project.write(QStringLiteral(".gitignore"), binary);
    project.write(QStringLiteral("MEMORY.md"), binary);

    // Creation still succeeds: the entry and the note are extras and do not decide the result.
    ASSERT_TRUE(ProjectEnv::createVenv(QStringLiteral(".venv"), root()).ok());

    EXPECT_EQ(project.read(QStringLiteral(".gitignore")), binary);
    EXPECT_EQ(project.read(QStringLiteral("MEMORY.md")), binary);
}

TEST_F(ProjectEnvTest, project_files_that_link_out_of_the_project_are_never_written_through)
{
    TempProject outside;
    outside.write(QStringLiteral("ignore"), "outside ignore\n");
    outside.write(QStringLiteral("memory"), "outside memory\n");
    vantle::test::HostileProject hostile(project.path());
    ASSERT_TRUE(hostile.link(QStringLiteral(".gitignore"), outside.filePath(QStringLiteral("ignore"))));
    ASSERT_TRUE(hostile.link(QStringLiteral("MEMORY.md"), outside.filePath(QStringLiteral("memory"))));

    // The result is not checked here: what matters is that neither file outside changes, whatever
    // createVenv reports.
    ProjectEnv::createVenv(QStringLiteral(".venv"), root());

    EXPECT_EQ(outside.read(QStringLiteral("ignore")), "outside ignore\n");
    EXPECT_EQ(outside.read(QStringLiteral("memory")), "outside memory\n");
    // The links must also still be links. Replacing one with a regular file would spare the target
    // but change the user's project.
    EXPECT_TRUE(QFileInfo(project.filePath(QStringLiteral(".gitignore"))).isSymLink());
    EXPECT_TRUE(QFileInfo(project.filePath(QStringLiteral("MEMORY.md"))).isSymLink());
}

TEST_F(ProjectEnvTest, nothing_is_created_while_no_project_is_chosen)
{
    // Covers both ways of having no project: the first round removes the setting and the second
    // stores false. A missing value must therefore be read as "not chosen".
    for (bool stored : {false, true}) {
        if (stored)
            choose(false);
        else
            UserDefaults::standard().remove(QString::fromLatin1(ProjectEnv::ChosenProjectKey));

        const ProjectEnv::CreateResult result = ProjectEnv::createVenv(QStringLiteral(".venv"), root());

        EXPECT_FALSE(ProjectEnv::isProjectChosen());
        EXPECT_EQ(result.failure, ProjectEnv::CreateFailure::NoProjectOpen);
        EXPECT_TRUE(QDir(project.path()).isEmpty());
    }
    choose(true);
    EXPECT_TRUE(ProjectEnv::isProjectChosen());
}

TEST_F(ProjectEnvTest, names_that_are_not_one_folder_create_nothing)
{
    // The project sits one level down, so a name such as ../escape would create its folder in
    // `base`, where the listing after the loop would find it.
    QTemporaryDir base;
    const QString inner = base.filePath(QStringLiteral("app"));
    QDir().mkpath(inner);
    const QUrl innerRoot = QUrl::fromLocalFile(inner);

    // The last name carries a zero character. System calls end a path there, so the folder made
    // would be called "x" and not what was asked for.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../escape"),
                                QStringLiteral("a/b"), QStringLiteral("/abs"), QStringLiteral("x") + QChar(0)}) {
        const ProjectEnv::CreateResult result = ProjectEnv::createVenv(name, innerRoot);
        EXPECT_EQ(result.failure, ProjectEnv::CreateFailure::InvalidName) << name.toStdString();
        EXPECT_FALSE(result.errorText.isEmpty());
    }
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("app")});
    EXPECT_TRUE(QDir(inner).isEmpty());
}

TEST_F(ProjectEnvTest, an_environment_folder_that_links_elsewhere_is_refused)
{
    QTemporaryDir elsewhere;
    // The link leads to an existing folder, so making subfolders through it would work and fill a
    // place outside the project. createVenv has to notice the link itself.
    QFile::link(elsewhere.path(), project.filePath(QStringLiteral(".venv")));

    const ProjectEnv::CreateResult result = ProjectEnv::createVenv(QStringLiteral(".venv"), root());

    EXPECT_EQ(result.failure, ProjectEnv::CreateFailure::CannotCreate);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(ProjectEnvTest, a_site_packages_folder_that_cannot_be_made_reports_the_systems_reason)
{
    // A regular file takes the name, so no folders can be made below it.
    project.write(QStringLiteral("blocked"), "a file where the folder should go");

    const ProjectEnv::CreateResult result = ProjectEnv::createVenv(QStringLiteral("blocked"), root());

    EXPECT_EQ(result.failure, ProjectEnv::CreateFailure::CannotCreate);
    EXPECT_FALSE(result.errorText.isEmpty());
    // Neither file is touched after the failure, so the project never mentions an environment that
    // does not exist. createVenv must therefore make the folders before it adds the entry and the
    // note.
    EXPECT_FALSE(project.exists(QStringLiteral(".gitignore")));
    EXPECT_FALSE(project.exists(QStringLiteral("MEMORY.md")));
}

TEST_F(ProjectEnvTest, the_marker_names_the_active_environment_only_when_it_exists)
{
    makeEnvironment(QStringLiteral(".venv"));
    QTemporaryDir elsewhere;
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. An empty pyvenv.cfg is enough to make a folder an environment.
    QFile(elsewhere.filePath(QStringLiteral("pyvenv.cfg"))).open(QIODevice::WriteOnly);
    const QString escape = QStringLiteral("../") + QFileInfo(elsewhere.path()).fileName();
    QFile::link(elsewhere.path(), project.filePath(QStringLiteral("linked")));

    struct Case
    {
        // The marker is trimmed, and the rest must name an environment in the project. An absolute
        // path is turned down although a config waits at its end. A plain name that happens to be
        // a link is accepted, unlike in createVenv, which refuses to build inside one.
        QByteArray content;
        std::optional<QString> expected;
    } cases[] = {
        {".venv", QStringLiteral(".venv")},
        {"  .venv\n", QStringLiteral(".venv")},
        {"gone", std::nullopt},
        {"", std::nullopt},
        {"\n\n", std::nullopt},
        {escape.toUtf8(), std::nullopt},
        {elsewhere.path().toUtf8(), std::nullopt},
        {"linked", QStringLiteral("linked")},
    };
    for (const Case &c : cases) {
        project.write(QStringLiteral(".vantle/active-venv"), c.content);
        EXPECT_EQ(ProjectEnv::activeVenvName(root()), c.expected) << c.content.toStdString();
    }
    QFile::remove(project.filePath(QStringLiteral(".vantle/active-venv")));
    // A missing marker gives the same answer as an empty one, so callers need no check of their
    // own.
    EXPECT_EQ(ProjectEnv::activeVenvName(root()), std::nullopt);
}

TEST_F(ProjectEnvTest, a_marker_that_is_a_device_or_a_fifo_names_no_environment_at_once)
{
    makeEnvironment(QStringLiteral(".venv"));
    const QString marker = QStringLiteral(".vantle/active-venv");
    // The first round links the marker to /dev/zero, which never ends, and the second makes it a
    // FIFO, which blocks a plain open until a writer comes. A reader that opened either like a
    // normal file would hang the app.
    for (const bool asFifo : {false, true}) {
        vantle::test::HostileProject hostile(project.path());
        // The link of the first round must go, or the FIFO could not be made under the same name.
        QFile::remove(project.filePath(marker));
        ASSERT_TRUE(asFifo ? hostile.fifo(marker) : hostile.link(marker, QStringLiteral("/dev/zero")));
        // Starts with a value that cannot be the right answer, so an empty result below proves
        // that the call ran to its end and set it.
        std::optional<QString> name = QStringLiteral("not read");
        EXPECT_TRUE(hostile.returnsWithin(30000, [&] { name = ProjectEnv::activeVenvName(root()); })) << asFifo;
        EXPECT_EQ(name, std::nullopt) << asFifo;
    }
}

TEST_F(ProjectEnvTest, activating_writes_the_bare_name_and_refuses_folders_without_a_config)
{
    makeEnvironment(QStringLiteral(".venv"));
    project.mkdir(QStringLiteral("plain"));

    EXPECT_TRUE(ProjectEnv::activateVenv(QStringLiteral(".venv"), root()));
    // Written without a newline. Reading accepts one all the same, because it trims.
    EXPECT_EQ(project.read(QStringLiteral(".vantle/active-venv")), QByteArray(".venv"));

    EXPECT_FALSE(ProjectEnv::activateVenv(QStringLiteral("plain"), root()));
    EXPECT_FALSE(ProjectEnv::activateVenv(QStringLiteral("../") + QFileInfo(project.path()).fileName(), root()));
    // Both refusals leave the earlier choice in force: a name is checked before the marker is
    // written.
    EXPECT_EQ(marker(), QStringLiteral(".venv"));

    ProjectEnv::deactivateVenv(root());
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/active-venv")));
    ProjectEnv::deactivateVenv(root()); // nothing to remove is fine
    EXPECT_EQ(ProjectEnv::activeVenvName(root()), std::nullopt);
}

TEST_F(ProjectEnvTest, readers_on_other_threads_see_the_old_or_the_new_marker_never_a_mixture)
{
    makeEnvironment(QStringLiteral("a"));
    // The names differ in length so that a half-written marker would show. A part of the longer
    // name, or an empty file, names no folder here and would be read as no environment.
    makeEnvironment(QStringLiteral("environment-with-a-longer-name"));
    ASSERT_TRUE(ProjectEnv::activateVenv(QStringLiteral("a"), root()));

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            // Both environments exist throughout and one is active from the start, so a missing
            // name can only come from a marker that was absent or incomplete at that moment.
            // Writing the file in place would allow that.
            if (!ProjectEnv::activeVenvName(root()))
                ++torn;
            ++reads;
        }
    });
    // Goes on until there have been at least 300 writes and 300 reads. Counting writes alone could
    // end the loop before the reader thread had properly begun.
    for (int i = 0; i < 300 || reads < 300; ++i)
        ProjectEnv::activateVenv(i % 2 ? QStringLiteral("a") : QStringLiteral("environment-with-a-longer-name"),
                                 root());
    stop = true;
    reader.join();

    EXPECT_EQ(torn, 0);
}

TEST_F(ProjectEnvTest, a_side_channel_folder_that_links_elsewhere_gets_no_marker)
{
    QTemporaryDir elsewhere;
    makeEnvironment(QStringLiteral(".venv"));
    // With .vantle linked elsewhere, writing the marker would create a file outside the project.
    // The return value is left open here; what counts is that the linked folder stays empty.
    QFile::link(elsewhere.path(), project.filePath(QStringLiteral(".vantle")));

    ProjectEnv::activateVenv(QStringLiteral(".venv"), root());

    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(ProjectEnvTest, deleting_the_active_environment_also_clears_the_marker)
{
    makeEnvironment(QStringLiteral(".venv"), {QStringLiteral("six-1.16.0.dist-info")});
    makeEnvironment(QStringLiteral("tools"));
    ASSERT_TRUE(ProjectEnv::activateVenv(QStringLiteral(".venv"), root()));

    EXPECT_TRUE(ProjectEnv::deleteVenv(QStringLiteral("tools"), root()));
    EXPECT_FALSE(project.exists(QStringLiteral("tools")));
    // Deleting an environment that is not active leaves the marker alone. Just the active one
    // takes it along, since the name would otherwise lead to a missing folder.
    EXPECT_EQ(marker(), QStringLiteral(".venv"));

    EXPECT_TRUE(ProjectEnv::deleteVenv(QStringLiteral(".venv"), root()));
    EXPECT_FALSE(project.exists(QStringLiteral(".venv")));
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/active-venv")));

    project.mkdir(QStringLiteral("plain"));
    // A folder without pyvenv.cfg is the user's own and is not deleted, even when it is named
    // directly. This is what keeps a mistyped name from removing source code.
    EXPECT_FALSE(ProjectEnv::deleteVenv(QStringLiteral("plain"), root()));
    EXPECT_FALSE(ProjectEnv::deleteVenv(QStringLiteral(".."), root()));
    EXPECT_TRUE(project.exists(QStringLiteral("plain")));
}

TEST_F(ProjectEnvTest, deleting_never_reaches_through_links)
{
    QTemporaryDir elsewhere;
    QFile(elsewhere.filePath(QStringLiteral("keep.txt"))).open(QIODevice::WriteOnly);
    QFile(elsewhere.filePath(QStringLiteral("pyvenv.cfg"))).open(QIODevice::WriteOnly);

    makeEnvironment(QStringLiteral(".venv"));
    // One link lies inside an environment and the other stands in for an environment. In both
    // cases the link must be removed as an entry and its target left alone; a recursive delete
    // that followed links would empty `elsewhere`.
    QFile::link(elsewhere.path(), project.filePath(QStringLiteral(".venv/lib/shared")));
    QFile::link(elsewhere.path(), project.filePath(QStringLiteral("linked-env")));

    EXPECT_TRUE(ProjectEnv::deleteVenv(QStringLiteral(".venv"), root()));
    EXPECT_TRUE(ProjectEnv::deleteVenv(QStringLiteral("linked-env"), root()));

    // Asks for the link itself, because QFileInfo::exists follows links and says nothing about one
    // whose target is missing.
    EXPECT_FALSE(QFileInfo(project.filePath(QStringLiteral("linked-env"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("keep.txt"))));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("pyvenv.cfg"))));
}

TEST_F(ProjectEnvTest, environments_are_the_folders_with_a_config_sorted)
{
    makeEnvironment(QStringLiteral("tools"));
    makeEnvironment(QStringLiteral(".venv"));
    makeEnvironment(QStringLiteral("Beta"));
    project.mkdir(QStringLiteral("src"));
    // A config directly in the project root does not turn the root into an environment: the search
    // looks at the folders inside it.
    project.write(QStringLiteral("pyvenv.cfg"), "");

    // The dot sorts before the capital B and that before the lower-case t, so .venv comes first. A
    // root that does not exist gives an empty list.
    EXPECT_EQ(ProjectEnv::listEnvironments(root()),
              (QStringList{QStringLiteral(".venv"), QStringLiteral("Beta"), QStringLiteral("tools")}));
    EXPECT_TRUE(
        ProjectEnv::listEnvironments(QUrl::fromLocalFile(project.filePath(QStringLiteral("missing")))).isEmpty());
}

TEST_F(ProjectEnvTest, packages_are_read_from_dist_info_folders)
{
    // The name and version come from the folder name alone: "requests-2.31.0.dist-info" becomes
    // "requests 2.31.0". Without a hyphen there is no version and the bare name is listed. The
    // plain "requests" folder holds a package's code and is skipped, so the package is not counted
    // twice.
    makeEnvironment(QStringLiteral(".venv"),
                    {QStringLiteral("requests-2.31.0.dist-info"), QStringLiteral("certifi-2024.2.2.dist-info"),
                     QStringLiteral("malformed.dist-info"), QStringLiteral("requests"),
                     QStringLiteral("typing_extensions-4.9.0.dist-info")});

    EXPECT_EQ(ProjectEnv::installedPackages(QStringLiteral(".venv"), root()),
              (QStringList{QStringLiteral("certifi 2024.2.2"), QStringLiteral("malformed"),
                           QStringLiteral("requests 2.31.0"), QStringLiteral("typing_extensions 4.9.0")}));
    EXPECT_TRUE(ProjectEnv::installedPackages(QStringLiteral("missing"), root()).isEmpty());
}

TEST_F(ProjectEnvTest, storage_warning_tells_internal_storage_apart)
{
    const QString internal = accountScopeDirectory() + QStringLiteral("/project");
    // Has "accounts" in its path and ends in "project" as well, but lies outside the current
    // account's folder. A test on the path's wording would wrongly warn about it.
    const QString lookalike = AppPaths::documentsDir() + QStringLiteral("/accounts/guest-old/project");
    QDir().mkpath(internal);
    QDir().mkpath(lookalike);

    // For internal storage the folder's real name, "project", is replaced by the app's name.
    // Elsewhere the last folder name is shown and no warning follows.
    EXPECT_EQ(
        ProjectEnv::storageWarning(QStringLiteral(".venv"), QUrl::fromLocalFile(internal)),
        QStringLiteral("Location: Internal · VantleAgent/.venv\n\nThis project is in internal storage, which is erased "
                       "if VantleAgent is deleted. Keep it in Files or iCloud Drive to keep the packages."));
    EXPECT_EQ(ProjectEnv::storageWarning(QStringLiteral(".venv"), root()),
              QStringLiteral("Location: ") + QFileInfo(project.path()).fileName() + QStringLiteral("/.venv"));
    EXPECT_EQ(ProjectEnv::storageWarning(QStringLiteral("x"), QUrl::fromLocalFile(lookalike)),
              QStringLiteral("Location: project/x"));
}

TEST_F(ProjectEnvTest, status_without_environments_explains_how_to_make_one)
{
    EXPECT_EQ(ProjectEnv::venvStatusText(root()),
              QStringLiteral("No environments in ") + QFileInfo(project.path()).fileName()
                  + QStringLiteral(".\n\n  python -m venv .venv     create one\n"
                                   "  venv create <name>       same thing, shorter\n"
                                   "  pip install <pkg>        creates and activates .venv if none exists"));
}

TEST_F(ProjectEnvTest, status_lists_environments_with_counts_and_the_active_packages)
{
    const QString place = QFileInfo(project.path()).fileName();
    makeEnvironment(QStringLiteral(".venv"),
                    {QStringLiteral("requests-2.31.0.dist-info"), QStringLiteral("six-1.16.0.dist-info")});
    makeEnvironment(QStringLiteral("docs"), {QStringLiteral("mkdocs-1.5.3.dist-info")});
    makeEnvironment(QStringLiteral("empty"));

    // The word is singular for exactly one package and plural for none. With no environment
    // active, the text suggests the first one listed.
    EXPECT_EQ(ProjectEnv::venvStatusText(root()),
              QStringLiteral("Project: ") + place
                  + QStringLiteral("\n\n  .venv  —  2 packages\n  docs  —  1 package\n  empty  —  0 packages\n\n"
                                   "None active. `source .venv/bin/activate` to use one."));

    ASSERT_TRUE(ProjectEnv::activateVenv(QStringLiteral(".venv"), root()));
    // Activation changes two things: a star replaces the first of the two leading spaces, which
    // keeps the names aligned, and the packages of the active environment are listed below.
    EXPECT_EQ(ProjectEnv::venvStatusText(root()),
              QStringLiteral("Project: ") + place
                  + QStringLiteral("\n\n* .venv  —  2 packages\n  docs  —  1 package\n  empty  —  0 packages\n\n"
                                   "Active: .venv\n  requests 2.31.0\n  six 1.16.0\n\n`deactivate` to leave it."));

    // With no packages the list falls away entirely, and the closing hint follows after a single
    // blank line.
    ASSERT_TRUE(ProjectEnv::activateVenv(QStringLiteral("empty"), root()));
    EXPECT_TRUE(
        ProjectEnv::venvStatusText(root()).endsWith(QStringLiteral("\n\nActive: empty\n\n`deactivate` to leave it.")));
}

TEST_F(ProjectEnvTest, a_default_environment_is_activated_only_when_the_choice_is_clear)
{
    struct Case
    {
        // A lone environment is chosen whatever its name, and .venv is preferred among several.
        // Two others, such as a and b, are ambiguous, so nothing is activated, and neither is
        // anything when none exist.
        QStringList environments;
        std::optional<QString> activated;
    } cases[] = {
        {{QStringLiteral("a"), QStringLiteral("b")}, std::nullopt},
        {{QStringLiteral("tools")}, QStringLiteral("tools")},
        {{QStringLiteral(".venv"), QStringLiteral("tools")}, QStringLiteral(".venv")},
        {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        TempProject fresh;
        const QUrl freshRoot = QUrl::fromLocalFile(fresh.path());
        for (const QString &env : c.environments)
            fresh.write(env + QStringLiteral("/pyvenv.cfg"), "");
        EXPECT_EQ(ProjectEnv::activeOrDefaultVenv(freshRoot), c.activated) << c.environments.join(u',').toStdString();
        // The choice is also stored: activeOrDefaultVenv writes the marker, so calling it changes
        // the project and is not a plain query.
        EXPECT_EQ(ProjectEnv::activeVenvName(freshRoot), c.activated);
    }

    makeEnvironment(QStringLiteral(".venv"));
    makeEnvironment(QStringLiteral("tools"));
    ASSERT_TRUE(ProjectEnv::activateVenv(QStringLiteral("tools"), root()));
    // An empty result also means that an environment was active already. The function reports what
    // it has just activated, so a caller who wants the current one has to ask activeVenvName.
    EXPECT_EQ(ProjectEnv::activeOrDefaultVenv(root()), std::nullopt);
    EXPECT_EQ(ProjectEnv::activeVenvName(root()), QStringLiteral("tools"));
}

TEST_F(ProjectEnvTest, an_environment_made_by_pythons_own_venv_is_listed_activated_and_deleted)
{
    QProcess python;
    // Needs a python3 on the path. Leaving out pip saves time and also gives the count of 0
    // packages expected below.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-m"), QStringLiteral("venv"), QStringLiteral("--without-pip"),
                  project.filePath(QStringLiteral("real"))});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Resolved before the deletion, because bin/python3 is normally a link to the system's
    // interpreter and cannot be followed once it is gone.
    const QString interpreter = QFileInfo(project.filePath(QStringLiteral("real/bin/python3"))).canonicalFilePath();
    ASSERT_FALSE(interpreter.isEmpty());

    EXPECT_EQ(ProjectEnv::listEnvironments(root()), QStringList{QStringLiteral("real")});
    // As the only environment it is activated by default, which gives it the star in the status
    // text and lets the deletion below show that the marker goes too.
    EXPECT_EQ(ProjectEnv::activeOrDefaultVenv(root()), QStringLiteral("real"));
    EXPECT_TRUE(ProjectEnv::venvStatusText(root()).contains(QStringLiteral("* real  —  0 packages")));

    EXPECT_TRUE(ProjectEnv::deleteVenv(QStringLiteral("real"), root()));
    EXPECT_FALSE(project.exists(QStringLiteral("real")));
    EXPECT_EQ(ProjectEnv::activeVenvName(root()), std::nullopt);
    // The interpreter its links pointed at is untouched.
    EXPECT_TRUE(QFileInfo(interpreter).isExecutable());
}

} // namespace
