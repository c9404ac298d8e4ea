#include "app/ContentView.h"
#include "app/DesignInAppTest.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/MainWindowModel.h"
#include "design-screen/DesignAlerts.h"
#include "design-screen/DesignView.h"
#include "design-screen/SpecButton.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/SpecToggle.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "support/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The Design route of the whole program showing a screen that `ui` opened.
class DesignCanvasInApp : public DesignInAppTest
{
};

TEST_F(DesignCanvasInApp, ui_shows_every_kind_and_a_toggle_enables_the_alerting_button)
{
    QFile sample(QStringLiteral(VANTLE_TEST_FIXTURES "/design/every-kind.json"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    project.write(u"design/every.json"_qs, sample.readAll());
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->window()->resize(1180, 900);
    MainWindowModel &model = window->contentView()->rootView()->model();
    ASSERT_TRUE(cardAnswering(*screen, u"ui design/every.json"_qs));
    ASSERT_TRUE(waitUntil([&] { return model.content() == MainWindowModel::Content::design; }, 30000));

    auto *canvas = window->findChild<DesignView *>();
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(waitUntil([&] { return canvas->isVisible() && canvas->renderer(); }, 30000));
    themeShots(*window, u"design-canvas"_qs);
    // A new theme rebuilds the elements; wait for the rebuilt tree.
    QCoreApplication::processEvents();
    SpecButton *go = specButton(*canvas, u"Continue"_qs);
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->isEnabled());
    QTest::mouseClick(canvas->renderer()->findChild<SpecToggle *>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return go->isEnabled(); }, 30000));
    QTest::mouseClick(go, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return canvas->alerts().actionAlert() != nullptr; }, 30000));
    EXPECT_EQ(canvas->alerts().actionAlert()->text(), u"Welcome aboard"_qs);
    EXPECT_TRUE(saveScreenshot(*window, u"design-canvas-alert"_qs));
    canvas->alerts().actionAlert()->accept();
    EXPECT_FALSE(canvas->model().state().alertMessage());
}

} // namespace
