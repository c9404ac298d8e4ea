/*
 * Runs the new project wizard against a fake runtime that prints a scripted template catalogue and
 * answers the creation call. Each test scripts its answers before opening the wizard, then waits
 * for the template list or the selection, since the catalogue arrives asynchronously. The tests
 * follow the choice of template, name and folder into the labels, and then the creation itself,
 * which either closes the wizard and hands the new folder to a callback or leaves it open with the
 * reason. The wizard and the tests share the project store, so a folder picked in the wizard can
 * be read back from there.
 */
#include "projects-screen/NewProjectWizard.h"

#include "chrome/FolderPicker.h"
#include "project/ProjectStore.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Builds one group of three templates. The id yields the other texts, so entry("cli", ...) is
// named CLI and has the summary "About cli".
QString catalogLine()
{
    const auto entry = [](const char *id, const char *needs, const char *run) {
        return QJsonObject{{QStringLiteral("id"), QLatin1String(id)},
                           {QStringLiteral("name"), QLatin1String(id).toString().toUpper()},
                           {QStringLiteral("summary"), QStringLiteral("About ") + QLatin1String(id)},
                           {QStringLiteral("needs"), QLatin1String(needs)},
                           {QStringLiteral("needs_label"), QLatin1String(needs)},
                           {QStringLiteral("run"), QLatin1String(run)}};
    };
    // The order is relied on: tests click row 0 for the Apple template and row 1 for the Android
    // one. The value of needs decides which extra fields appear; python brings neither the Apple
    // section nor the application id.
    const QJsonArray catalog{QJsonObject{
        {QStringLiteral("group"), QStringLiteral("Starters")},
        {QStringLiteral("items"), QJsonArray{entry("swiftui", "xcode", "open __NAME__.xcodeproj"),
                                             entry("android", "android", "./gradlew run"),
                                             entry("cli", "python", "./__NAME__/start.sh --pkg __PKG__")}}}};
    // Compact output has no line breaks, so the catalogue stays on one line even when other output
    // is printed before it.
    return QString::fromUtf8(QJsonDocument(catalog).toJson(QJsonDocument::Compact));
}

class NewProjectWizardView : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;
    TestTheme themeStore;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }
    void TearDown() override
    {
        bridge.shutDown();
        resetProjectRootForTesting();
    }

    // Must be called before openWizard(). The catalogue is given as a print step and not as a
    // return value, so the wizard has to read it from the printed output.
    void scriptCatalog(const QString &printed)
    {
        runtime.setAnswer(QStringLiteral("project_templates.catalog"),
                          QJsonObject{{QStringLiteral("steps"),
                                       QJsonArray{QJsonObject{{QStringLiteral("print"), printed}}}}});
    }

    // Returns without waiting for the catalogue, so a test can still look at the loading state.
    // The wizard deletes itself on close, hence the QPointer at the callers.
    NewProjectWizard *openWizard(std::optional<QString> preselect = std::nullopt)
    {
        auto *wizard = new NewProjectWizard(
            std::move(preselect), [this](const QString &folder) { created << folder; }, projectStore, themeStore,
            bridge);
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        wizard->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard));
        return wizard;
    }

    // Collects the label texts a user could read in the area. isVisibleTo() asks whether a label
    // would show if the area did, so the result does not depend on the area itself being visible.
    static QStringList texts(QWidget *area)
    {
        QStringList found;
        for (QLabel *label : area->findChildren<QLabel *>())
            if (label->isVisibleTo(area) && !label->text().isEmpty())
                found << label->text();
        return found;
    }

    FakeRuntime runtime;
    PythonBridge bridge;
    TempProject project;
    QStringList created;
};

TEST_F(NewProjectWizardView, shows_the_catalogue_with_the_preselected_row_and_its_sections)
{
    // The extra line in front checks that output printed ahead of the catalogue does not spoil the
    // reading of it.
    scriptCatalog(QStringLiteral("noise\n") + catalogLine());
    QPointer<NewProjectWizard> wizard = openWizard(QStringLiteral("cli"));
    ASSERT_TRUE(waitUntil([&] { return texts(wizard->templateList()).contains(QStringLiteral("Starters")); }, 20000));
    EXPECT_EQ(wizard->templateRows().size(), 3);
    EXPECT_TRUE(wizard->findChild<QLabel *>(QStringLiteral("largecircle.fill.circle")));
    EXPECT_FALSE(wizard->appleSection()->isVisibleTo(wizard));
    EXPECT_FALSE(wizard->applicationIdField()->isVisibleTo(wizard));
    // Both placeholders of the run line, __NAME__ and __PKG__, are filled in, and "your project"
    // stands for a name not typed yet.
    EXPECT_EQ(wizard->runLineLabel()->text(), QStringLiteral("Run with: ./your project/start.sh --pkg your project"));

    QTest::keyClicks(wizard->nameField(), QStringLiteral("Demo"));
    EXPECT_EQ(wizard->runLineLabel()->text(), QStringLiteral("Run with: ./Demo/start.sh --pkg Demo"));
    // The preview shows only the last part of the root's path, followed by the name in lower case:
    // Demo becomes demo.
    const QString folder = QFileInfo(project.path()).fileName();
    EXPECT_EQ(wizard->locationPreview()->text(), folder + QStringLiteral("/demo/"));

    wizard->templateRows().at(0)->click(); // the Apple one
    EXPECT_TRUE(wizard->appleSection()->isVisibleTo(wizard));
    EXPECT_EQ(wizard->bundleIdentifierLabel()->text(), QStringLiteral("com.example.demo"));
    // The letter is added to the organisation already in the field, com.example, which makes
    // com.examplex. The label follows each key without the row being chosen again.
    QTest::keyClicks(wizard->organizationField(), QStringLiteral("x"));
    EXPECT_EQ(wizard->bundleIdentifierLabel()->text(), QStringLiteral("com.examplex.demo"));
    wizard->templateRows().at(1)->click(); // the Android one
    EXPECT_FALSE(wizard->appleSection()->isVisibleTo(wizard));
    EXPECT_TRUE(wizard->applicationIdField()->isVisibleTo(wizard));
    wizard->close();
}

TEST_F(NewProjectWizardView, an_unreadable_catalogue_says_so)
{
    // This text holds no JSON at all, so the list has to end in the failure message instead of
    // loading for ever.
    scriptCatalog(QStringLiteral("Traceback: no templates"));
    QPointer<NewProjectWizard> wizard = openWizard();
    EXPECT_TRUE(texts(wizard->templateList()).contains(QStringLiteral("Loading templates…")));
    ASSERT_TRUE(waitUntil([&] { return texts(wizard->templateList()).contains(QStringLiteral("Couldn't load the template list.")); },
                          20000));
    EXPECT_FALSE(wizard->createButton()->isEnabled());
    wizard->close();
}

TEST_F(NewProjectWizardView, the_internal_folder_blocks_create_until_a_folder_is_chosen)
{
    // Undoes the root set in SetUp(), so the wizard opens with no folder of the user's own. It has
    // to come before openWizard().
    projectStore.closeProject();
    scriptCatalog(catalogLine());
    QPointer<NewProjectWizard> wizard = openWizard(QStringLiteral("cli"));
    // With the template selected and a name typed, the missing folder is what remains to keep the
    // button disabled.
    ASSERT_TRUE(waitUntil([&] { return wizard->model().selected().has_value(); }, 20000));
    QTest::keyClicks(wizard->nameField(), QStringLiteral("Demo"));
    EXPECT_FALSE(wizard->createButton()->isEnabled());
    EXPECT_TRUE(wizard->folderWarning()->isVisibleTo(wizard));
    EXPECT_EQ(wizard->folderTitle()->text(), QStringLiteral("Choose a folder"));
    EXPECT_EQ(wizard->folderDetail()->text(), QStringLiteral("Required — tap Choose…"));
    EXPECT_EQ(wizard->folderButton()->text(), QStringLiteral("Choose…"));

    wizard->folderButton()->click();
    FolderPicker *picker = wizard->folderPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Choose where to create the project"));
    // The picker is pointed at the project root and the root itself is selected, so the answer is
    // that folder and not something inside it.
    picker->setDirectory(project.path());
    picker->selectFile(project.path());
    static_cast<QDialog *>(picker)->accept(); // as if Choose was pressed
    // The picked folder goes to the shared store, and the title, the warning and the two buttons
    // follow from that change.
    ASSERT_TRUE(waitUntil([&] { return projectStore.isExternal(); }));
    EXPECT_EQ(projectStore.path(), project.path());
    EXPECT_TRUE(wizard->createButton()->isEnabled());
    EXPECT_FALSE(wizard->folderWarning()->isVisibleTo(wizard));
    EXPECT_EQ(wizard->folderTitle()->text(), QStringLiteral("Your folder"));
    EXPECT_EQ(wizard->folderButton()->text(), QStringLiteral("Change…"));

    // What the button said while the creation ran: a quick runtime may answer
    // before click() returns.
    QStringList shown;
    QObject watching; // a wizard that does not close lives on past the test body
    // Using watching as the context ends the connection when it is destroyed. It is declared after
    // the list, so it goes first and the lambda cannot write to a list that no longer exists.
    QObject::connect(&wizard->model(), &NewProjectWizardModel::creatingChanged, &watching,
                     [&] { shown.append(wizard->createButton()->text()); });
    wizard->createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return wizard.isNull(); }, 20000)) << "success closes the sheet";
    // value(0) is the text at the first change. It gives an empty string if no change was seen, so
    // the check fails instead of reading past the end.
    EXPECT_EQ(shown.value(0), QStringLiteral("Creating…"));
    // Comparing the whole list also shows that the callback ran exactly once.
    EXPECT_EQ(created, QStringList{project.filePath(QStringLiteral("Demo"))});
}

TEST_F(NewProjectWizardView, a_failed_creation_shows_why_and_stays_open)
{
    scriptCatalog(catalogLine());
    // Only the creation call is overridden. A returned text that begins with ERROR: counts as a
    // failure, although the call itself succeeded, and is shown word for word.
    runtime.setAnswer(QStringLiteral("agent.Tools.new_project"),
                      QJsonObject{{QStringLiteral("return"), QStringLiteral("ERROR: the name is taken")}});
    QPointer<NewProjectWizard> wizard = openWizard(QStringLiteral("cli"));
    ASSERT_TRUE(waitUntil([&] { return wizard->model().selected().has_value(); }, 20000));
    QTest::keyClicks(wizard->nameField(), QStringLiteral("Demo"));
    wizard->createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return wizard->failureLabel()->isVisibleTo(wizard); }, 20000));
    EXPECT_EQ(wizard->failureLabel()->text(), QStringLiteral("ERROR: the name is taken"));
    // The button must leave its "Creating…" text after a failure, so that the user can try again.
    EXPECT_EQ(wizard->createButton()->text(), QStringLiteral("Create"));
    EXPECT_TRUE(created.isEmpty());
    wizard->close();
}

} // namespace
