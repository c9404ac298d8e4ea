/*
 * Opens design files with the `ui` command in the whole app and checks what the canvas draws and
 * does. Each test writes a spec into the project, types the command, waits for the main window
 * model to switch to design and then for the canvas to be visible with a renderer, and only then
 * looks for widgets. One test follows a toggle that enables a button whose click raises an alert;
 * the other measures wrapped labels against their own text and the widgets around them.
 */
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
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <algorithm>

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
    // A visible canvas is not enough: the lookups below go through renderer(), so it has to be
    // non-null first.
    ASSERT_TRUE(waitUntil([&] { return canvas->isVisible() && canvas->renderer(); }, 30000));
    themeShots(*window, u"design-canvas"_qs);
    // A new theme rebuilds the elements; wait for the rebuilt tree.
    QCoreApplication::processEvents();
    // The button is looked up only after the theme shots, since a pointer taken earlier would
    // belong to elements that have been replaced.
    SpecButton *go = specButton(*canvas, u"Continue"_qs);
    ASSERT_NE(go, nullptr);
    // Checking the disabled state first ties the later enabling to the click on the toggle.
    EXPECT_FALSE(go->isEnabled());
    QTest::mouseClick(canvas->renderer()->findChild<SpecToggle *>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return go->isEnabled(); }, 30000));
    QTest::mouseClick(go, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return canvas->alerts().actionAlert() != nullptr; }, 30000));
    EXPECT_EQ(canvas->alerts().actionAlert()->text(), u"Welcome aboard"_qs);
    EXPECT_TRUE(saveScreenshot(*window, u"design-canvas-alert"_qs));
    canvas->alerts().actionAlert()->accept();
    // There is no wait here, so accepting the box has to clear the message in the screen's state
    // before accept() returns.
    EXPECT_FALSE(canvas->model().state().alertMessage());
}

TEST_F(DesignCanvasInApp, wrapped_texts_show_every_line_on_the_canvas)
{
    project.write(u"design/notes.json"_qs, R"({"title": "Notes", "root": {"type": "scroll", "children": [
        {"type": "vstack", "pad": 16, "spacing": 12, "children": [
            {"type": "text", "text": "Release notes", "font": "title", "weight": "bold"},
            {"type": "text", "text": "This release brings a calmer canvas: every paragraph you write is laid out at the full width of the screen and keeps all of its lines, down to the very last word, however narrow the window."},
            {"type": "card", "children": [
                {"type": "text", "text": "Cards hold wrapped text too. Their padding leaves less room, so the same words take more lines, and every one of them still shows inside the card.", "color": "#d08a10"}]},
            {"type": "hstack", "spacing": 10, "children": [
                {"type": "image", "systemName": "star.fill", "color": "yellow"},
                {"type": "text", "text": "Beside an icon a text takes what is left of the row and wraps within it, all of its lines shown."}]},
            {"type": "text", "align": "center", "text": "Centred text wraps the same way, each line centred under the one before it, none of them cut off at the bottom."}]}]}})");
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // The size is fixed because the width decides where the texts wrap.
    screen->window()->resize(1000, 820);
    MainWindowModel &model = window->contentView()->rootView()->model();
    ASSERT_TRUE(cardAnswering(*screen, u"ui design/notes.json"_qs));
    ASSERT_TRUE(waitUntil([&] { return model.content() == MainWindowModel::Content::design; }, 30000));
    auto *canvas = window->findChild<DesignView *>();
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(waitUntil([&] { return canvas->isVisible() && canvas->renderer(); }, 30000));

    // The labels are fetched anew on each call, so the check below still works after a theme
    // change has rebuilt the elements.
    const auto texts = [&] { return canvas->renderer()->findChildren<QLabel *>(u"specText"_qs); };
    // Holds once the spec's five texts are all visible and each label is exactly as tall as its
    // text needs at its present width. The count is needed as well, because all_of is true for an
    // empty list.
    const auto laidOutWhole = [&] {
        const auto labels = texts();
        return labels.size() == 5 && std::all_of(labels.begin(), labels.end(), [](QLabel *label) {
                   return label->isVisible() && label->height() == label->heightForWidth(label->width());
               });
    };
    ASSERT_TRUE(waitUntil(laidOutWhole, 30000));
    // For each label the inner loop climbs from its parent up to the renderer, which ends the
    // climb and is not tested itself. The label's rectangle, mapped into the holder's coordinates,
    // must lie wholly inside that holder.
    for (QLabel *label : texts()) {
        SCOPED_TRACE(label->text().left(30).toStdString());
        // At the largest width a widget can have, nothing needs to wrap, so heightForWidth gives
        // the unwrapped height and a taller label must have wrapped. The short title is left out
        // because it fits on one line.
        if (label->text() != u"Release notes")
            EXPECT_GT(label->height(), label->heightForWidth(QWIDGETSIZE_MAX)) << "one line only";
        // Nothing around it cuts it off.
        for (QWidget *holder = label->parentWidget(); holder != canvas->renderer(); holder = holder->parentWidget())
            EXPECT_TRUE(holder->rect().contains(QRect(label->mapTo(holder, QPoint()), label->size())));
    }
    themeShots(*window, u"design-canvas-wrapped-text"_qs, laidOutWhole);
}

} // namespace
