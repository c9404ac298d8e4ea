// The new-project form, the wizard and the Assets page in the running
// program, with pictures of each in a dark and a light theme under /tmp.
#include "InAppTest.h"
#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "projects-screen/AssetsView.h"
#include "projects-screen/IconPreview.h"
#include "projects-screen/NewProjectForm.h"
#include "projects-screen/NewProjectWizard.h"
#include "runtime/SideChannel.h"
#include "support/Screenshot.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Sheets are found among the program's visible top-level windows, while panels are read from the
// root view. Pictures are named projects-, then the subject, then dark or light, and the helpers
// that change the theme set it back to matrix.
class ProjectsInApp : public InAppTest
{
protected:
    void TearDown() override
    {
        // Needed although the helpers restore the theme themselves: a failed ASSERT in the middle
        // of a light pass returns before they get that far.
        ThemeStore(beforeApp.scope).setTheme(AppTheme::matrix);
        InAppTest::TearDown();
    }

    // Gives null when the window cannot be opened, which callers check before using it.
    MacRootView *openRoot() { return openWindow() ? window->contentView()->rootView() : nullptr; }

    // A sheet is a window of its own, so it is looked for among the top-level widgets. The
    // visibility test passes over one that was closed but not yet deleted, and null means that
    // none is open.
    template<typename Sheet>
    static Sheet *openSheet()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *sheet = qobject_cast<Sheet *>(widget); sheet && sheet->isVisible())
                return sheet;
        return nullptr;
    }

    // Any theme other than light is named dark, which here means matrix.
    static QString themeName(AppTheme theme)
    {
        return theme == AppTheme::light ? QStringLiteral("light.png") : QStringLiteral("dark.png");
    }

    // The file browser's new-project sheet with its catalogue shown and a name typed.
    NewProjectWizard *openWizardNamed(const QString &name) const
    {
        // Sent through the router, so the file browser opens the sheet itself.
        router().setFileCommand(AppRouter::FileCommand::newProject);
        if (!waitUntil([] { return openSheet<NewProjectWizard>() != nullptr; }, 15000))
            return nullptr;
        NewProjectWizard *wizard = openSheet<NewProjectWizard>();
        // The 2 is the number of items in the catalogue that the wizard test sets as the runtime's
        // answer. That answer must be in place before this call, and a catalogue of another size
        // would make it time out.
        if (!waitUntil([&] { return wizard->templateRows().size() == 2; }, 20000))
            return nullptr;
        QTest::keyClicks(wizard->nameField(), name);
        return wizard;
    }

    // The Assets panel opened afresh in each theme, once `ready` holds.
    void shootPanel(MacRootView &root, const QString &name, const std::function<bool(AssetsView &)> &ready)
    {
        // A failed ASSERT in this loop leaves only this helper, not the test that called it.
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            app->theme().setTheme(theme);
            // Setting the panel to none first makes the next line a real change, so the page is
            // opened again under the new theme.
            root.model().setPanel(std::nullopt);
            root.model().setPanel(MacPanel::assets);
            // Fetched anew on each pass, because the page from the pass before went with its
            // panel.
            auto *page = qobject_cast<AssetsView *>(root.currentPanel());
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(waitUntil([&] { return !page->model().refreshing() && ready(*page); }, 10000));
            EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("projects-") + name + u'-' + themeName(theme)));
        }
        app->theme().setTheme(AppTheme::matrix);
    }

    // Unlike shootPanel(), this changes the theme under a widget that stays open, so what was
    // typed into it remains in both pictures.
    void shoot(QWidget &widget, const QString &name)
    {
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            app->theme().setTheme(theme);
            // A few passes of the event loop, so that relayouts have landed.
            int passes = 0;
            // The condition counts its own calls: the first five give false and the sixth gives
            // true.
            waitUntil([&] { return ++passes > 5; });
            EXPECT_TRUE(saveScreenshot(widget, QStringLiteral("projects-") + name + u'-' + themeName(theme)));
        }
        app->theme().setTheme(AppTheme::matrix);
    }
};

TEST_F(ProjectsInApp, an_agent_request_opens_the_form_and_create_answers_it_once)
{
    MacRootView *root = openRoot();
    ASSERT_NE(root, nullptr);
    const QString request = QString::fromLatin1(SideChannel::ProjectFormRequestFile);
    const QString response = QString::fromLatin1(SideChannel::ProjectFormResponse);
    runtime().setAnswer(
        QStringLiteral("agent_ios.send"),
        QJsonObject{{"steps", QJsonArray{QJsonObject{{"write", request}, {"content", R"({"id": "form-1"})"}},
                                         QJsonObject{{"wait_for", response}, {"timeout_ms", 30000}},
                                         QJsonObject{{"print_file", response}}}}});
    TerminalViewModel &vm = root->chatVM();
    vm.composer().setInputText(QStringLiteral("make me an app"));
    vm.composer().submit(true);

    ASSERT_TRUE(waitUntil([] { return openSheet<NewProjectForm>() != nullptr; }, 30000));
    NewProjectForm *form = openSheet<NewProjectForm>();
    QTest::keyClicks(form->nameField(), QStringLiteral("My App!"));
    QTest::keyClicks(form->teamField(), QStringLiteral("ABCDE12345"));
    shoot(*form, QStringLiteral("form"));
    form->createButton()->click();

    // 60 seconds is longer than the agent's own 30 second wait, so the run ends by itself even if
    // no answer is written.
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 60000));
    EXPECT_EQ(openSheet<NewProjectForm>(), nullptr);
    EXPECT_FALSE(vm.liveRun().pendingProjectForm());
    const QJsonObject answer = QJsonDocument::fromJson(project.read(response)).object();
    // The id from the request comes back in the answer, which ties the two together.
    EXPECT_EQ(answer.value(QStringLiteral("id")).toString(), QStringLiteral("form-1"));
    // The bundle id is built from the typed name without its space and exclamation mark: "My App!"
    // gives com.yourname.MyApp.
    EXPECT_EQ(answer.value(QStringLiteral("bundle_id")).toString(), QStringLiteral("com.yourname.MyApp"));
    QString transcript;
    // The answer is in the transcript only because the agent's last step printed the response
    // file, so this checks the whole way round.
    for (const TerminalLine &line : vm.transcript().lines())
        transcript += line.text + u'\n';
    EXPECT_TRUE(transcript.contains(QStringLiteral("com.yourname.MyApp"))) << "the agent read the answer";

    // The same request again: it was answered and does not come back.
    QFile::remove(project.filePath(response));
    // The same id, form-1, but no wait for a response this time. The 600 ms sleep keeps the run
    // going for a while after the request is written, so that the app has time to notice it.
    runtime().setAnswer(QStringLiteral("agent_ios.send"),
                        QJsonObject{{"steps", QJsonArray{QJsonObject{{"write", request}, {"content", R"({"id": "form-1"})"}},
                                                         QJsonObject{{"sleep_ms", 600}}}}});
    vm.composer().setInputText(QStringLiteral("again"));
    vm.composer().submit(true);
    // The start has to be seen first: a wait for "not running" alone could succeed before the
    // second run had begun.
    ASSERT_TRUE(waitUntil([&] { return vm.agentRun().isRunning(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 60000));
    EXPECT_EQ(openSheet<NewProjectForm>(), nullptr);
    EXPECT_FALSE(vm.liveRun().pendingProjectForm());
}

TEST_F(ProjectsInApp, the_wizard_creates_a_project_from_the_catalogue_and_switches_to_it)
{
    // One group with two items. The first needs Xcode and the second Python, so choosing between
    // them also decides whether the Apple section matters.
    const QJsonArray catalog{QJsonObject{
        {"group", "Starters"},
        {"items", QJsonArray{QJsonObject{{"id", "swiftui-ios"}, {"name", "SwiftUI iPhone app"},
                                         {"summary", "A one-screen iOS app"}, {"needs", "xcode"},
                                         {"needs_label", "Xcode"}, {"run", "open __NAME__.xcodeproj"}},
                             QJsonObject{{"id", "python-cli"}, {"name", "Python command-line tool"},
                                         {"summary", "A small script with tests"}, {"needs", "python"},
                                         {"needs_label", "Python 3"}, {"run", "python3 -m __PKG__"}}}}}};
    // The catalogue reaches the wizard as printed output, so the JSON is turned into compact text
    // first.
    runtime().setAnswer(QStringLiteral("project_templates.catalog"),
                        QJsonObject{{"steps", QJsonArray{QJsonObject{
                                                  {"print", QString::fromUtf8(QJsonDocument(catalog).toJson(
                                                                QJsonDocument::Compact))}}}}});
    MacRootView *root = openRoot();
    ASSERT_NE(root, nullptr);
    // The pictures are of sheets opened in each theme, as a user sees them.
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        app->theme().setTheme(theme);
        NewProjectWizard *wizard = openWizardNamed(QStringLiteral("Demo"));
        ASSERT_NE(wizard, nullptr);
        // Row 0 is the iPhone app, whose choice brings up the Apple section.
        wizard->templateRows().at(0)->click();
        QWidget *apple = wizard->appleSection();
        // Being visible is not enough: the section must also have reached its full height, or the
        // picture would show it cut off.
        ASSERT_TRUE(waitUntil([&] { return apple->isVisible() && apple->height() >= apple->sizeHint().height(); }));
        EXPECT_TRUE(saveScreenshot(*wizard, QStringLiteral("projects-wizard-") + themeName(theme)));
        // Turns null once the wizard is deleted, so the wait below can follow it without touching
        // a dead object.
        QPointer<NewProjectWizard> closing(wizard);
        wizard->cancelButton()->click();
        // The browser opens one sheet at a time: let the closed one go.
        ASSERT_TRUE(waitUntil([&] {
            // Qt holds back deferred deletions until control returns to the right event loop,
            // which a nested wait may never do, so they are sent by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return closing.isNull();
        }, 15000));
    }
    app->theme().setTheme(AppTheme::matrix);
    NewProjectWizard *wizard = openWizardNamed(QStringLiteral("Demo"));
    ASSERT_NE(wizard, nullptr);
    // Row 1 is the Python tool, which needs no Apple details, so Create is enabled with just the
    // name.
    wizard->templateRows().at(1)->click();
    ASSERT_TRUE(wizard->createButton()->isEnabled());
    wizard->createButton()->click();

    ASSERT_TRUE(waitUntil([] { return openSheet<NewProjectWizard>() == nullptr; }, 30000));
    // The new project is a folder inside the old one, and the app has made it the current project.
    EXPECT_EQ(app->services().project().path(), project.filePath(QStringLiteral("Demo")));
    const QList<QJsonObject> calls = runtime().calls(QStringLiteral("agent"), QStringLiteral("Tools.new_project"));
    // The wizard was opened three times but only the last was confirmed, so a single call also
    // shows that Cancel creates nothing.
    ASSERT_EQ(calls.size(), 1);
    // The template goes by its id, python-cli, not by the name shown in the row.
    EXPECT_EQ(calls.first().value(QStringLiteral("args")).toArray(),
              (QJsonArray{QStringLiteral("python-cli"), QStringLiteral("Demo")}));
}

TEST_F(ProjectsInApp, the_assets_panel_shows_the_icon_page)
{
    // An Xcode project folder, even an empty one, is enough for the app page to appear. The icon
    // is later written beside it, under ios/.
    project.mkdir(QStringLiteral("ios/Notes.xcodeproj"));
    MacRootView *root = openRoot();
    ASSERT_NE(root, nullptr);
    root->model().setPanel(MacPanel::assets);
    auto *page = qobject_cast<AssetsView *>(root->currentPanel());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->appPage()->isVisible(); }, 10000));
    QTest::keyClicks(page->promptField(), QStringLiteral("a friendly robot mascot"));
    page->generateButton()->click();
    // The image is tested as well, because the model could also be idle when the work has failed
    // and left nothing to show.
    ASSERT_TRUE(waitUntil([&] { return !page->model().busy() && !page->preview()->image().isNull(); }, 30000));
    EXPECT_TRUE(project.exists(QStringLiteral("ios/Assets.xcassets/AppIcon.appiconset/AppIcon.png")));
    shootPanel(*root, QStringLiteral("assets"), [](AssetsView &shown) {
        return shown.appPage()->isVisible() && !shown.preview()->image().isNull();
    });

    // A root that does not exist has no app in it, which should bring up the empty state.
    app->services().project().setCurrentRoot(QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/no-such-project")),
                                             true);
    root->model().setPanel(std::nullopt);
    root->model().setPanel(MacPanel::assets);
    // The page is looked up again, as the earlier pointer belongs to the panel that was just
    // closed.
    page = qobject_cast<AssetsView *>(root->currentPanel());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->emptyState()->isVisible(); }, 10000));
    shootPanel(*root, QStringLiteral("assets-empty"), [](AssetsView &shown) { return shown.emptyState()->isVisible(); });
}

} // namespace
