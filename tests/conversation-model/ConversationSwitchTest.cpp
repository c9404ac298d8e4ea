/*
 * Switches one terminal model through a table of project shapes and compares the info lines of its
 * transcript with the expected ones. For each row, prepare() fills a temporary project while it is
 * the current root and then returns to the fixture's own project, so the open that follows is a
 * real change of project. All rows share the model and the whole list of info lines is compared,
 * so a line left over from an earlier row would fail the next.
 */
#include "ModelTestSupport.h"
#include "RecordingDispatcher.h"

#include "support/QtPrinters.h"

#include <QFileInfo>

using namespace vantle::test;

namespace {

// A project to switch to, with saved chats and Python environments of its own.
struct ProjectShape
{
    const char *name;
    QList<int> chatAgesInDays; // 0 = updated today
    QStringList venvs;
    bool venvActive = false;
    QString expectedSwitchLine; // with %1 for the project's folder name
    // Folder name of the environment the switch should announce; without a value no activation
    // line may appear, as when it is already active or two are found and neither is .venv.
    std::optional<QString> expectedActivated;
};

class ConversationSwitchTest : public ProjectFixture
{
protected:
    void TearDown() override
    {
        // The model goes before the base fixture is torn down, since it was built from that
        // fixture's services.
        model.reset();
        ProjectFixture::TearDown();
    }
    void prepare(const TempProject &other, const ProjectShape &shape)
    {
        appServices.project().setCurrentRoot(QUrl::fromLocalFile(other.path()), true);
        for (int age : shape.chatAgesInDays) {
            const QDateTime updated = QDateTime::currentDateTime().addDays(-age).addSecs(-age);
            appServices.conversations().setClockForTesting([updated] { return updated; });
            appServices.conversations().save(QUuid::createUuid(), updated,
                                             {TerminalLine::make("$ chat", TerminalLine::Style::prompt)});
        }
        // Without this the clock would still tell the last chat's time during the switch.
        appServices.conversations().setClockForTesting({});
        for (const QString &venv : shape.venvs)
            other.write(venv + QStringLiteral("/pyvenv.cfg"), "home = /usr/bin\n");
        // first() needs a non-empty list, so a row with venvActive set must name at least one
        // environment.
        if (shape.venvActive)
            other.write(QStringLiteral(".vantle/active-venv"), shape.venvs.first().toUtf8());
        appServices.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    }

    // Declared before the model so that it is destroyed after it: the dispatchers made for the
    // model get its address.
    RecordingDispatcher::Script script;
    std::unique_ptr<TerminalViewModel> model;
};

} // namespace

TEST_F(ConversationSwitchTest, the_switch_line_names_the_project_and_points_at_history)
{
    const ProjectShape shapes[] = {
        {"two chats, one of today",
         {0, 3},
         {},
         false,
         "Switched to %1 — resuming today's chat. Earlier chats are in History.",
         std::nullopt},
        {"one chat from last week", {7}, {}, false, "Switched to %1. Earlier chats are in History.", std::nullopt},
        {"only today's chat", {0}, {}, false, "Switched to %1 — resuming today's chat.", std::nullopt},
        {"no saved chats", {}, {}, false, "Switched to %1.", std::nullopt},
        {"a .venv not yet active", {}, {".venv", "other"}, false, "Switched to %1.", ".venv"},
        {"a .venv already active", {}, {".venv"}, true, "Switched to %1.", std::nullopt},
        {"two environments, no .venv", {}, {"alpha", "beta"}, false, "Switched to %1.", std::nullopt},
        {"a single environment", {}, {"env"}, false, "Switched to %1.", "env"},
    };
    model = std::make_unique<TerminalViewModel>([this] { return std::make_unique<RecordingDispatcher>(&script); },
                                                log.services());
    for (const ProjectShape &shape : shapes) {
        TempProject other;
        prepare(other, shape);
        const QString name = QFileInfo(other.path()).fileName();

        ASSERT_TRUE(openProjectAndWait(other.path(), *model)) << shape.name;

        QStringList infos;
        for (const TerminalLine &line : model->transcript().lines()) {
            if (line.style == TerminalLine::Style::info)
                infos.append(line.text);
        }
        QStringList expected{shape.expectedSwitchLine.arg(name)};
        if (shape.expectedActivated)
            expected.append(QStringLiteral("Activated the ") + *shape.expectedActivated
                            + QStringLiteral(" Python environment found in this project."));
        EXPECT_EQ(infos, expected) << shape.name;
        // Leaves the other project before its TempProject ends with this round.
        appServices.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    }
}
