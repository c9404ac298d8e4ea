/*
 * Checks the environments built for child processes: project children and the agent runtime get
 * the project as HOME, while user tools such as git keep the real one. Moving HOME would hide the
 * user's own dot files, so variables such as ZDOTDIR and GIT_CONFIG_GLOBAL point back at them. The
 * project home and working folder are process-wide state set through static calls, which is why
 * the fixture resets them after each test. One test starts a real git to see which file it ends up
 * reading.
 */
#include "platform/AppPaths.h"
#include "project/ChildEnvironment.h"
#include "project/ProjectRoot.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using vantle::test::TempProject;

namespace {

// Gives each test a temporary project and undoes the process-wide changes afterwards, so that no
// anchored home or ZDOTDIR reaches the next test.
class ChildEnvironmentTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ChildEnvironment::resetForTesting();
        qunsetenv("ZDOTDIR");
    }

    // What `git config --global` answers in a child with this environment.
    static QString gitGlobalName(const QProcessEnvironment &env, const QString &folder)
    {
        // Asks the installed git itself, since what counts is the file git picks from the
        // environment. An unset name, or a git that does not start, gives an empty string.
        QProcess git;
        git.setProcessEnvironment(env);
        git.setWorkingDirectory(folder);
        git.start(QStringLiteral("git"),
                  {QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("user.name")});
        git.waitForFinished(10000);
        return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
    }

    TempProject project;
};

TEST_F(ChildEnvironmentTest, project_children_see_the_project_as_home_and_the_users_own_dot_files)
{
    ChildEnvironment::setProjectHome(project.path());
    const QProcessEnvironment env = ChildEnvironment::forProjectChild();
    EXPECT_EQ(env.value(QStringLiteral("HOME")), project.path());
    EXPECT_EQ(env.value(QStringLiteral("TMPDIR")), ChildEnvironment::tempFolder());
    EXPECT_EQ(env.value(QStringLiteral("TERM")), QStringLiteral("xterm-256color"));
    EXPECT_EQ(env.value(QStringLiteral("PYTHONNOUSERSITE")), QStringLiteral("1"));
    // zsh reads its start-up files from ZDOTDIR when that is set and from HOME otherwise. With
    // HOME moved to the project, it would run the project's files in place of the user's.
    EXPECT_EQ(env.value(QStringLiteral("ZDOTDIR")), AppPaths::homeDir());
    EXPECT_EQ(env.value(QStringLiteral("GIT_CONFIG_GLOBAL")), AppPaths::homeDir() + QStringLiteral("/.gitconfig"));

    const QProcessEnvironment tool = ChildEnvironment::forUserTool();
    EXPECT_EQ(tool.value(QStringLiteral("HOME")), AppPaths::homeDir()) << "git and gh keep the real home";
    EXPECT_EQ(qgetenv("HOME"), QDir::homePath().toLocal8Bit()) << "our own environment is untouched";
}

TEST_F(ChildEnvironmentTest, a_cloned_projects_gitconfig_is_not_read_as_global)
{
    QFile real(AppPaths::homeDir() + QStringLiteral("/.gitconfig"));
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.write("[user]\n\tname = Real Person\n");
    real.close();
    // With HOME set to the project, git would take this file as the global one. GIT_CONFIG_GLOBAL
    // overrides that lookup, so the planted name must not appear.
    project.write(QStringLiteral(".gitconfig"), "[user]\n\tname = Planted\n");

    ChildEnvironment::setProjectHome(project.path());
    EXPECT_EQ(gitGlobalName(ChildEnvironment::forProjectChild(), project.path()), QStringLiteral("Real Person"));
    EXPECT_EQ(gitGlobalName(ChildEnvironment::forUserTool(), project.path()), QStringLiteral("Real Person"));
}

TEST_F(ChildEnvironmentTest, the_xdg_git_config_is_used_when_the_classic_file_is_absent)
{
    // XDG_CONFIG_HOME falls back to ~/.config when it is unset, as git does it.
    const QString xdgHome = qEnvironmentVariable("XDG_CONFIG_HOME", AppPaths::homeDir() + QStringLiteral("/.config"));
    const QString xdg = xdgHome + QStringLiteral("/git/config");
    QDir().mkpath(xdgHome + QStringLiteral("/git"));
    QFile file(xdg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file stays empty: its existence alone decides the choice.
    file.close();
    EXPECT_EQ(ChildEnvironment::realGitConfig(), xdg);
    QFile::remove(xdg);
}

TEST_F(ChildEnvironmentTest, a_zdotdir_the_user_set_is_kept)
{
    qputenv("ZDOTDIR", "/home/someone/.zsh");
    // Here the home is passed for this one call, with no project home set beforehand.
    EXPECT_EQ(ChildEnvironment::forProjectChild(project.path()).value(QStringLiteral("ZDOTDIR")),
              QStringLiteral("/home/someone/.zsh"));
}

TEST_F(ChildEnvironmentTest, the_runtime_loses_pythonpath_and_gains_its_own_variables)
{
    qputenv("PYTHONPATH", "/elsewhere");
    const QProcessEnvironment env = ChildEnvironment::forAgentRuntime(QStringLiteral("/agent"), project.path());
    // The environment was built from ours while PYTHONPATH was set, so its absence below means it
    // was removed. Unsetting it here cannot affect the finished copy.
    qunsetenv("PYTHONPATH");
    EXPECT_FALSE(env.contains(QStringLiteral("PYTHONPATH")));
    EXPECT_EQ(env.value(QStringLiteral("HOME")), project.path());
    EXPECT_EQ(env.value(QStringLiteral("VANTLE_AGENT_DIR")), QStringLiteral("/agent"));
    for (const char *name : {"VANTLE_LOCAL_SHELL", "PYTHONDONTWRITEBYTECODE", "PYTHONUNBUFFERED", "PYTHONNOUSERSITE"})
        EXPECT_EQ(env.value(QString::fromLatin1(name)), QStringLiteral("1")) << name;
}

TEST_F(ChildEnvironmentTest, the_working_folder_falls_back_to_the_anchored_home_then_the_project_root)
{
    // Three levels are tried in turn: the folder set explicitly, then the project home, then the
    // current project root. Each step below sets the next stronger one and sees it win.
    EXPECT_EQ(ChildEnvironment::workingFolder(), currentProjectRootPath());
    EXPECT_EQ(ChildEnvironment::forProjectChild().value(QStringLiteral("HOME")), currentProjectRootPath());
    ChildEnvironment::setProjectHome(project.path());
    EXPECT_EQ(ChildEnvironment::workingFolder(), project.path());
    ChildEnvironment::setWorkingFolder(project.filePath(QStringLiteral("sub")));
    EXPECT_EQ(ChildEnvironment::workingFolder(), project.filePath(QStringLiteral("sub")));
}

TEST_F(ChildEnvironmentTest, entries_are_name_equals_value)
{
    QProcessEnvironment env;
    // The value holds an equals sign and a non-ASCII letter. The sign is kept unescaped, so a
    // reader must split at the first one, and the letter is written as UTF-8.
    env.insert(QStringLiteral("A"), QStringLiteral("x=y \u00e9"));
    const std::vector<QByteArray> entries = ChildEnvironment::toEntries(env);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front(), QStringLiteral("A=x=y \u00e9").toUtf8());
}

} // namespace
