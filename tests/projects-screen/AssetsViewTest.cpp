/*
 * Drives the assets page with simulated keys and clicks, then checks what it shows and what
 * reached the fake runtime. A test that needs an app makes its folders first and only then calls
 * shown(), which builds the page and waits for its look at the project to end. Runs are
 * asynchronous, so a test puts a spy on runFinished before it starts one and waits on that spy
 * before it reads the results.
 */
#include "projects-screen/AssetsView.h"

#include "project/ProjectStore.h"
#include "projects-screen/FlowChips.h"
#include "projects-screen/IconPreview.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class AssetsViewTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }
    // The order matters: a run still going is waited for, then the page is destroyed, and only
    // then is the bridge it was built on shut down. The view is null when a test stops before
    // shown().
    void TearDown() override
    {
        if (view) {
            EXPECT_TRUE(waitUntil([&] { return !view->model().busy(); }, 20000));
        }
        view.reset();
        bridge.shutDown();
        resetProjectRootForTesting();
    }

    AssetsView &shown()
    {
        view = std::make_unique<AssetsView>(bridge);
        view->resize(340, 640);
        view->show();
        // EXPECT is used here because the ASSERT macros return without a value and so cannot stand
        // in a function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(waitUntil([&] { return !view->model().refreshing(); }));
        return *view;
    }

    FakeRuntime runtime;
    PythonBridge bridge;
    TempProject project;
    std::unique_ptr<AssetsView> view;
};

TEST_F(AssetsViewTest, without_an_app_only_the_empty_state_shows)
{
    AssetsView &page = shown();
    EXPECT_TRUE(page.emptyState()->isVisible());
    EXPECT_FALSE(page.appPage()->isVisible());
}

TEST_F(AssetsViewTest, generate_shows_the_new_icon_and_chips_only_fill_the_prompt)
{
    project.mkdir(QStringLiteral("ios/Notes.xcodeproj"));
    AssetsView &page = shown();
    ASSERT_TRUE(page.appPage()->isVisible());
    EXPECT_EQ(page.appNameLabel()->text(), QStringLiteral("Notes"));
    EXPECT_EQ(page.iconCaption()->text(), QStringLiteral("No icon set yet"));
    EXPECT_FALSE(page.generateButton()->isEnabled());

    // Three spaces count as no prompt, and Return obeys the same rule as the button.
    QTest::keyClicks(page.promptField(), QStringLiteral("   "));
    EXPECT_FALSE(page.generateButton()->isEnabled());
    QTest::keyClick(page.promptField(), Qt::Key_Return);
    EXPECT_FALSE(page.model().busy());

    ASSERT_EQ(page.chips()->chips().size(), 6);
    // The chip's text replaces the three spaces typed above instead of being added to them.
    page.chips()->chips().at(2)->click();
    EXPECT_EQ(page.promptField()->text(), QStringLiteral("a rocket launching"));
    EXPECT_FALSE(page.model().busy()) << "a chip starts nothing";

    // The spy has to exist before the click, as it records only what is emitted after its
    // creation.
    QSignalSpy finished(&page.model(), &AssetsModel::runFinished);
    page.generateButton()->click();
    EXPECT_FALSE(page.uploadButton()->isEnabled());
    EXPECT_TRUE(page.preview()->busy());
    QTest::keyClick(page.promptField(), Qt::Key_Return); // dropped while busy
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 20000));
    // A single call shows that the Return pressed during the run was dropped, not queued for
    // later.
    EXPECT_EQ(runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.make_app_icon")).size(), 1);
    EXPECT_EQ(page.iconCaption()->text(), QStringLiteral("Current icon"));
    EXPECT_FALSE(page.preview()->image().isNull());
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Icon set for ios"));
    EXPECT_TRUE(page.uploadButton()->isEnabled());
}

TEST_F(AssetsViewTest, upload_hands_the_chosen_image_to_the_icon_tool)
{
    project.mkdir(QStringLiteral("Notes.xcodeproj"));
    // An empty file is enough, since the check at the end is on the path handed over and not on
    // the picture.
    project.write(QStringLiteral("art/icon.png"), QByteArray());
    AssetsView &page = shown();
    page.uploadButton()->click();
    QFileDialog *dialog = page.uploadDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Use as icon"));
    QSignalSpy finished(&page.model(), &AssetsModel::runFinished);
    dialog->setDirectory(project.filePath(QStringLiteral("art")));
    dialog->selectFile(project.filePath(QStringLiteral("art/icon.png")));
    // The cast is needed because QFileDialog makes accept() protected while it is public in
    // QDialog; the virtual call still runs the file dialog's own version.
    static_cast<QDialog *>(dialog)->accept(); // the dialog answers as if OK was pressed
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 20000));
    // The whole object is compared, so a stray prompt key would fail too. The app is empty because
    // the Xcode project lies in the root.
    EXPECT_EQ(runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.make_app_icon")).last().value(
                  QStringLiteral("kwargs")),
              (QJsonObject{{QStringLiteral("app"), QString()},
                           {QStringLiteral("image"), project.filePath(QStringLiteral("art/icon.png"))}}));
}

} // namespace
