/*
 * Opens the new project form in a window, types and clicks in it, and checks the labels, the
 * answer file in the project and the saved team. The form deletes itself when it closes, so tests
 * hold it in a QPointer and wait for that to become null before they read what a finished form
 * left behind. The fixture counts the close callbacks, and the saved team lives in the user
 * defaults, which outlast a single form and are therefore cleared before each test.
 */
#include "projects-screen/NewProjectForm.h"

#include "chrome/WindowControls.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "runtime/SideChannel.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class NewProjectFormView : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;
    TestTheme themeStore;

    void SetUp() override
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // A team left by an earlier test would be filled in ahead of the detected one and change
        // what the field starts with.
        UserDefaults::standard().remove(QLatin1String(NewProjectFormModel::SavedTeamKey));
    }
    void TearDown() override { resetProjectRootForTesting(); }

    // The form is not owned by the caller: closing it deletes it. The argument is what the team
    // lookup will report, with no value meaning that it found none.
    NewProjectForm *openForm(std::optional<QString> detected = std::nullopt)
    {
        NewProjectFormModel::Links links;
        links.close = [this] { ++closed; };
        links.detectTeam = [detected] { return detected; };
        auto *form = new NewProjectForm(ProjectFormRequest{QStringLiteral("r7"), QStringLiteral("ios")},
                                        std::move(links), themeStore);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        // Waiting for the lookup here keeps a late answer from changing the team field in the
        // middle of a test.
        EXPECT_TRUE(waitUntil([&] { return !form->model().detectingTeam(); }));
        return form;
    }

    // Text that is not a JSON object gives an empty object, so the comparisons fail plainly
    // instead of crashing.
    QJsonObject answer() const
    {
        return QJsonDocument::fromJson(project.read(QString::fromLatin1(SideChannel::ProjectFormResponse))).object();
    }

    TempProject project;
    int closed = 0;
};

TEST_F(NewProjectFormView, the_bundle_row_follows_the_typing_and_the_edit_toggle)
{
    QPointer<NewProjectForm> form = openForm();
    // The space and the exclamation mark are dropped, and an organisation nobody touched counts as
    // com.yourname.
    QTest::keyClicks(form->nameField(), QStringLiteral("My App!"));
    EXPECT_EQ(form->bundleLabel()->text(), QStringLiteral("com.yourname.MyApp"));
    EXPECT_TRUE(form->createButton()->isEnabled());

    // QLineEdit::clear() emits textChanged but not textEdited, so a letter is typed and deleted
    // again to leave the field empty through real key edits. An emptied organisation gives
    // com.example, not the untouched default.
    form->orgField()->clear();
    QTest::keyClicks(form->orgField(), QStringLiteral("x"));
    QTest::keyClick(form->orgField(), Qt::Key_Backspace);
    EXPECT_EQ(form->bundleLabel()->text(), QStringLiteral("com.example.MyApp"));

    form->editToggle()->click();
    EXPECT_TRUE(form->manualBundleField()->isVisible());
    EXPECT_FALSE(form->bundleLabel()->isVisible());
    QTest::keyClicks(form->manualBundleField(), QStringLiteral("org.acme.tool"));
    // Switching the edit off returns to the derived identifier but keeps the typed one for the
    // next switch.
    form->editToggle()->click();
    EXPECT_EQ(form->bundleLabel()->text(), QStringLiteral("com.example.MyApp"));
    form->editToggle()->click();
    EXPECT_EQ(form->manualBundleField()->text(), QStringLiteral("org.acme.tool")) << "kept within the presentation";
    form->close();
}

TEST_F(NewProjectFormView, punctuation_only_keeps_create_disabled_and_return_does_nothing)
{
    QPointer<NewProjectForm> form = openForm();
    // Nothing of this name survives the clean-up, so the identifier falls back to App, yet that
    // fallback does not make the name good enough to create with.
    QTest::keyClicks(form->nameField(), QStringLiteral("!?  ."));
    EXPECT_EQ(form->bundleLabel()->text(), QStringLiteral("com.yourname.App"));
    EXPECT_FALSE(form->createButton()->isEnabled());
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    EXPECT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(project.exists(QString::fromLatin1(SideChannel::ProjectFormResponse)));
    form->close();
}

TEST_F(NewProjectFormView, create_answers_and_the_team_is_filled_in_next_time)
{
    QPointer<NewProjectForm> form = openForm();
    EXPECT_EQ(form->teamField()->text(), QString()) << "no signing tool, nothing saved";
    QTest::keyClicks(form->nameField(), QStringLiteral("Notes"));
    QTest::keyClicks(form->teamField(), QStringLiteral("ABCDE12345"));
    form->multiplatformSegment()->click();
    form->createButton()->click();
    // Deletion on close goes through the event loop, so the pointer becomes null only after events
    // have run.
    ASSERT_TRUE(waitUntil([&] { return form.isNull(); }));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(answer().value(QStringLiteral("team")).toString(), QStringLiteral("ABCDE12345"));
    EXPECT_EQ(answer().value(QStringLiteral("platform")).toString(), QStringLiteral("multiplatform"));

    // The saved team wins over the one the lookup would report.
    QPointer<NewProjectForm> next = openForm(QStringLiteral("OTHER67890"));
    EXPECT_EQ(next->teamField()->text(), QStringLiteral("ABCDE12345"));
    next->close();
}

TEST_F(NewProjectFormView, escape_and_the_close_circle_cancel_without_storing)
{
    QPointer<NewProjectForm> form = openForm(QStringLiteral("ZYXWV98765"));
    EXPECT_EQ(form->teamField()->text(), QStringLiteral("ZYXWV98765")) << "the detected team";
    QTest::keyClick(form->nameField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return form.isNull(); }));
    EXPECT_TRUE(answer().value(QStringLiteral("cancelled")).toBool());
    // The detected team stood in the field when Escape was pressed, and cancelling still must not
    // save it.
    EXPECT_TRUE(NewProjectFormModel::savedTeam().isEmpty());

    QPointer<NewProjectForm> again = openForm();
    ASSERT_EQ(again->windowControls()->buttons(), QList<WindowControls::Button>{WindowControls::Button::close});
    again->windowControls()->buttonWidget(WindowControls::Button::close)->click();
    ASSERT_TRUE(waitUntil([&] { return again.isNull(); }));
    // One close for Escape and one for the circle; a form that reported its closing twice would
    // show here.
    EXPECT_EQ(closed, 2);
}

} // namespace
