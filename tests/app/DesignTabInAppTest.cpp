#include "app/ContentView.h"
#include "app/InAppTest.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/MainWindowModel.h"
#include "design-tab/DesignAlerts.h"
#include "design-tab/DesignView.h"
#include "design-tab/TemplatePickerSheet.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"

#include <QAbstractButton>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

QByteArray screenFile(const char *title, const char *text)
{
    return QByteArray("{\"title\": \"") + title + "\", \"root\": {\"type\": \"vstack\", \"children\": "
                                                  "[{\"type\": \"text\", \"text\": \"" + text + "\"}]}}";
}

// The Design tab of the whole program on a project with two screens and a diagram.
class DesignTabInApp : public InAppTest
{
protected:
    void SetUp() override
    {
        InAppTest::SetUp();
        UISpecStore::shared().clear();
        project.write(u"design/home.json"_qs, screenFile("Home", "Welcome home"));
        project.write(u"design/settings.json"_qs, screenFile("Settings", "All the settings"));
        project.write(u"design/flow.mmd"_qs, "graph TD; Home-->Settings");
    }

    void TearDown() override
    {
        UISpecStore::shared().clear();
        InAppTest::TearDown();
    }

    DesignView *openDesignTab()
    {
        if (!openScreen())
            return nullptr;
        window->resize(1180, 820);
        auto *rail = window->findChild<QToolButton *>(u"rail:design"_qs);
        if (!rail)
            return nullptr;
        rail->click();
        auto *view = window->findChild<DesignView *>();
        if (!view || !waitUntil([&] { return view->isVisible(); }, 5000))
            return nullptr;
        return view;
    }

    QAction *menuEntry(DesignView &view, const QString &text)
    {
        view.screenMenu()->aboutToShow();
        for (QAction *action : view.screenMenu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    static QString shotsFolder()
    {
        QString folder = qEnvironmentVariable("VANTLE_SHOTS_DIR");
        if (folder.isEmpty())
            folder = QDir::tempPath();
        QDir().mkpath(folder);
        return folder;
    }

    void shots(const QString &name)
    {
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            ThemeStore::shared().setTheme(theme);
            QCoreApplication::processEvents();
            EXPECT_TRUE(window->grab().save(shotsFolder() + u"/design-tab-"_qs + name + u'-' + rawValue(theme) + u".png"_qs));
        }
    }
};

TEST_F(DesignTabInApp, screens_diagram_flow_and_new_blank_screens)
{
    DesignView *view = openDesignTab();
    ASSERT_NE(view, nullptr);
    UISpecStore &store = UISpecStore::shared();
    ASSERT_TRUE(waitUntil([&] { return store.availableSpecs().size() == 3; }, 5000));
    EXPECT_EQ(view->currentContent(), view->emptyState());
    shots(u"empty"_qs);

    // The menu lists them and opens one.
    QAction *home = menuEntry(*view, u"design/home.json"_qs);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(menuEntry(*view, u"design/settings.json"_qs), nullptr);
    ASSERT_NE(menuEntry(*view, u"design/flow.mmd"_qs), nullptr);
    home->trigger();
    EXPECT_EQ(view->currentContent(), view->canvasPage());
    EXPECT_EQ(view->screenMenuButton()->text(), u"design/home.json"_qs);

    // The diagram fills the content without the mode button.
    menuEntry(*view, u"design/flow.mmd"_qs)->trigger();
    ASSERT_TRUE(store.diagramSource());
    EXPECT_EQ(view->currentContent()->objectName(), u"designDiagram"_qs);
    EXPECT_NE(view->mermaidView(), nullptr);
    EXPECT_FALSE(view->modeButton()->isVisible());

    // Flow shows the map.
    menuEntry(*view, u"design/home.json"_qs)->trigger();
    view->modeButton()->click();
    EXPECT_EQ(view->currentContent(), view->flowView());
    view->modeButton()->click();

    // New screen → Blank: editing with the orange dot; Save writes design/ui.json.
    menuEntry(*view, QString::fromUtf8(DesignTabModel::NewScreenText))->trigger();
    TemplatePickerSheet *picker = view->alerts().picker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }, 5000));
    shots(u"picker"_qs);
    picker->findChild<QAbstractButton *>(u"template:blank"_qs)->click();
    EXPECT_TRUE(store.editing());
    EXPECT_TRUE(view->dirtyDot()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return view->toolbar()->isVisible(); }, 5000));
    view->toolbarActions().onSave();
    EXPECT_FALSE(view->model().saveError());
    EXPECT_TRUE(project.exists(u"design/ui.json"_qs));
    EXPECT_FALSE(view->dirtyDot()->isVisible());

    // A second blank screen's Save asks first.
    view->model().promptNewScreen();
    ASSERT_NE(view->alerts().picker(), nullptr);
    view->alerts().picker()->findChild<QAbstractButton *>(u"template:blank"_qs)->click();
    const QByteArray first = project.read(u"design/ui.json"_qs);
    view->toolbarActions().onSave();
    QMessageBox *question = view->alerts().replaceQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(project.read(u"design/ui.json"_qs), first);
    question->button(QMessageBox::Cancel)->click();

    // Opening the other screen while dirty saves first (after the question).
    menuEntry(*view, u"design/settings.json"_qs)->trigger();
    ASSERT_NE(view->alerts().replaceQuestion(), nullptr);
    view->alerts().replaceQuestion()->findChild<QAbstractButton *>(u"designReplace"_qs)->click();
    EXPECT_EQ(store.currentFile(), u"design/settings.json"_qs);
    EXPECT_NE(project.read(u"design/ui.json"_qs), first);

    // A screen being edited.
    view->model().promptNewScreen();
    view->alerts().picker()->findChild<QAbstractButton *>(u"template:login"_qs)->click();
    store.setSelectedID(store.root()->children().first()->id());
    ASSERT_TRUE(waitUntil([&] { return view->inspector() && view->toolbar()->isVisible(); }, 5000));
    shots(u"editing"_qs);
}

} // namespace
