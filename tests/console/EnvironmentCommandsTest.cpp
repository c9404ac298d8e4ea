#include "DispatcherTestSupport.h"

#include "console/EnvironmentCommands.h"
#include "platform/UserDefaults.h"
#include "project/ProjectEnv.h"
#include "support/QtPrinters.h"

using namespace vantle::test;

namespace {

class EnvironmentCommandsTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        DispatcherTest::SetUp();
        UserDefaults::standard().setValue(QString::fromLatin1(ProjectEnv::ChosenProjectKey), true);
    }
    QUrl root() const { return QUrl::fromLocalFile(project.path()); }
    std::optional<QString> active() const { return ProjectEnv::activeVenvName(root()); }
};

} // namespace

TEST_F(EnvironmentCommandsTest, venv_creates_activates_lists_and_removes)
{
    const QString status = ProjectEnv::venvStatusText(root());
    EXPECT_EQ(runPlain(u"venv"_qs), status);
    EXPECT_EQ(runPlain(u"venv -h"_qs), status);

    const QString created = runPlain(u"venv create"_qs);
    EXPECT_EQ(created, u"Created .venv/ and activated it.\n\n"_qs + ProjectEnv::storageWarning(u".venv"_qs, root())
                           + u"\n\nInstall into it with `pip install <package>`. Leave it with `deactivate`."_qs);
    EXPECT_TRUE(project.exists(u".venv/pyvenv.cfg"_qs));
    EXPECT_EQ(active(), u".venv"_qs);

    EXPECT_EQ(runPlain(u"venv myenv"_qs),
              u"Created myenv/ and activated it.\n\n"_qs + ProjectEnv::storageWarning(u"myenv"_qs, root()));
    EXPECT_EQ(active(), u"myenv"_qs);
    EXPECT_EQ(runPlain(u"venv use nothing"_qs), u"nothing/ is not an environment. `venv create nothing` makes it."_qs);
    EXPECT_EQ(runPlain(u"venv use .venv"_qs), u"Activated .venv. `python` and `pip` now use it."_qs);
    EXPECT_EQ(runPlain(u"venv deactivate"_qs), u"Deactivated .venv."_qs);
    EXPECT_EQ(runPlain(u"venv deactivate"_qs), u"No environment is active."_qs);
    EXPECT_EQ(runPlain(u"venv list"_qs), ProjectEnv::venvStatusText(root()));
    EXPECT_EQ(runPlain(u"venv rm myenv"_qs), u"Removed myenv/ and everything installed in it."_qs);
    EXPECT_EQ(runPlain(u"venv rm myenv"_qs), u"myenv/ is not an environment in this project."_qs);
    EXPECT_FALSE(project.exists(u"myenv"_qs));
    EXPECT_EQ(cardHeader(run(u"venv"_qs)), u"$ venv"_qs);
}

TEST_F(EnvironmentCommandsTest, python_m_venv_activate_and_deactivate)
{
    EXPECT_TRUE(runPlain(u"python -m venv --clear env"_qs).startsWith(u"Created env/ and activated it."_qs));
    EXPECT_EQ(active(), u"env"_qs);
    EXPECT_TRUE(runPlain(u"python3 -m venv"_qs).startsWith(u"Created .venv/ and activated it."_qs));
    EXPECT_EQ(runPlain(u"activate env"_qs), u"Activated env. `python` and `pip` now use it."_qs);
    EXPECT_EQ(runPlain(u"activate"_qs), u"Activated .venv. `python` and `pip` now use it."_qs);
    EXPECT_EQ(runPlain(u"deactivate"_qs), u"Deactivated .venv. `python` and `pip` now use the app's own packages."_qs);
    EXPECT_EQ(runPlain(u"deactivate"_qs), u"No environment is active."_qs);
    EXPECT_EQ(cardHeader(run(u"deactivate"_qs)), u"$ deactivate"_qs);
}

TEST_F(EnvironmentCommandsTest, source_only_activates_environments)
{
    runPlain(u"venv create"_qs);
    ProjectEnv::deactivateVenv(root());
    for (const QString &line : {u"source .venv/bin/activate"_qs, u"source ./.venv/bin/activate.fish"_qs,
                                u"source .venv/"_qs, u". .venv/bin/activate.csh"_qs, u"source .venv"_qs}) {
        ProjectEnv::deactivateVenv(root());
        EXPECT_EQ(runPlain(line), u"Activated .venv. `python` and `pip` now use it."_qs) << line.toStdString();
        EXPECT_EQ(active(), u".venv"_qs) << line.toStdString();
    }
    EXPECT_EQ(
        runPlain(u"source setup.sh"_qs),
        u"setup.sh is not an environment in this project.\n\n`venv` lists what is here; `python -m venv setup.sh` "
        "creates it.\nOnly activate scripts can be sourced — there is no shell to run other scripts in."_qs);
    EXPECT_EQ(runPlain(u"source"_qs), u"Usage: source <env>/bin/activate"_qs);
    // A name that leaves the project is no environment.
    EXPECT_TRUE(runPlain(u"source ../../etc/bin/activate"_qs).contains(u"is not an environment"_qs));
}

TEST_F(EnvironmentCommandsTest, no_project_chosen_gives_the_twelve_lines)
{
    UserDefaults::standard().setValue(QString::fromLatin1(ProjectEnv::ChosenProjectKey), false);
    const QString text = runPlain(u"venv create"_qs);
    EXPECT_EQ(text, EnvironmentCommands::noProjectText());
    EXPECT_EQ(text.split(u'\n').size(), 12);
    EXPECT_TRUE(text.startsWith(u"No project is open, so there is nowhere to put an environment.\n\n"_qs));
    EXPECT_TRUE(text.endsWith(u"back with it active as soon as you open the folder."_qs));
    EXPECT_FALSE(project.exists(u".venv"_qs));
}

TEST_F(EnvironmentCommandsTest, a_name_with_a_slash_is_refused_with_the_reason)
{
    EXPECT_TRUE(runPlain(u"venv create ../outside"_qs).startsWith(u"Could not create ../outside/ here: "_qs));
    EXPECT_EQ(runPlain(u"venv ../outside"_qs), u"Could not create ../outside/."_qs);
}
