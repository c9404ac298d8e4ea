/*
 * Runs the design view with its floating toolbar over a vertical stack of three children and
 * checks what toolbar actions do to the document. Clicks go in through the toolbar, its add menu
 * or the layers sheet, and results are read back from the shared spec store, the view's model and
 * the project folder. SetUp has to set the project root, show the view, load the document and
 * enter editing before a test can reach the toolbar. Changes that may need the event loop are
 * waited for, while state expected at once is checked directly.
 */
#include "config/SettingsStore.h"
#include "core/LaterPass.h"
#include "design-screen/DesignTabModel.h"
#include "design-screen/DesignView.h"
#include "design-screen/FloatingToolbar.h"
#include "design-screen/LayerRow.h"
#include "design-screen/LayersView.h"
#include "design-screen/ToolbarButton.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "theme/ThemeStore.h"
#include "support/TestProjectStore.h"
#include "support/TestSettings.h"
#include "support/TestTheme.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using vantle::test::TempProject;

// The Design tab with its floating toolbar, editing a small screen.
class DesignViewToolbarTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;
    vantle::test::TestTheme themeStore;

    void SetUp() override
    {
        // The save test later looks for design/ui.json under this folder, so the root has to be
        // set before anything is saved.
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        view.resize(900, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(store.apply(QStringLiteral(R"({"root": {"type": "vstack", "children": [
            {"type": "text", "text": "Hello"}, {"type": "toggle", "label": "On"},
            {"type": "button", "label": "Far away", "x": 900}]}})")));
        view.editButton()->click();
        // The null test comes first because toolbar() gives null until the bar exists. A failed
        // assertion here stops the test body from running, which lets the tests use the pointer
        // without checking it again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return toolbar() && toolbar()->isVisible(); }, 30000));
    }

    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so a dialog left open is
        // closed while the stores and the view still exist.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(top))
                top->close();
        }
    }

    FloatingToolbar *toolbar() const { return qobject_cast<FloatingToolbar *>(view.toolbar()); }
    // Looks the child up afresh on each call, so an index follows the current order: after an
    // insertion behind the text, child(1) is the new element and the toggle has become child(2).
    SpecNode &child(int index) { return *store.root()->children().at(index); }

    TempProject project;
    UISpecStore store;
    ImageFileCache images;
    LaterPass later;
    vantle::test::TestSettings stored;
    // The view is built from the members above and so has to stay last: members are created in
    // declaration order and destroyed in reverse, which makes the view go first.
    DesignView view{store, projectStore, themeStore, stored.settings, images, later};
};

TEST_F(DesignViewToolbarTest, while_editing_the_bar_floats_at_its_resting_place_over_the_tab)
{
    EXPECT_EQ(toolbar()->parentWidget(), &view);
    EXPECT_FALSE(toolbar()->isWindow());
    const QPointF expected = ToolbarPlace::stored(stored.settings).restingCenter(view.size(), toolbar()->size());
    // The geometry is in whole pixels and its centre can fall on a half, hence the tolerance of 1.
    EXPECT_NEAR(QRectF(toolbar()->geometry()).center().x(), expected.x(), 1);
    EXPECT_NEAR(QRectF(toolbar()->geometry()).center().y(), expected.y(), 1);

    view.resize(700, 900);
    const QPointF moved = ToolbarPlace::stored(stored.settings).restingCenter(view.size(), toolbar()->size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QRectF(toolbar()->geometry()).center().toPoint() == moved.toPoint(); }, 30000));
}

TEST_F(DesignViewToolbarTest, add_button_puts_a_button_after_the_selected_text)
{
    store.setSelectedID(child(0).id());
    const QList<QAction *> entries = toolbar()->addMenu()->elementMenu()->actions();
    // The menu is addressed by position, so reordering its entries would make this trigger add
    // another element.
    entries.at(1)->trigger(); // Button

    ASSERT_EQ(store.root()->children().size(), 4);
    EXPECT_EQ(child(1).type(), QStringLiteral("button"));
    EXPECT_EQ(store.selectedID(), child(1).id());
    // The toggle moved from index 1 to 2, which shows an insertion after the selection and not at
    // the end.
    EXPECT_EQ(child(2).type(), QStringLiteral("toggle"));
    EXPECT_TRUE(toolbar()->button(FloatingToolbar::Item::save)->isEnabled()) << "the document is unsaved now";
}

TEST_F(DesignViewToolbarTest, save_follows_the_unsaved_mark)
{
    auto *save = toolbar()->button(FloatingToolbar::Item::save);
    EXPECT_FALSE(save->isEnabled());
    // The click on the disabled button must leave the disk untouched; the missing file shows that
    // no save ran.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(project.path() + QStringLiteral("/design/ui.json")));

    child(0).setProps(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), QStringLiteral("Hi")}});
    // setProps works on the node itself; noteEdit is the call on the store, and the button is
    // expected to be enabled once both have run.
    store.noteEdit();
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(project.path() + QStringLiteral("/design/ui.json")));
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(DesignViewToolbarTest, layers_selects_an_element_far_off_the_canvas_and_closes)
{
    QTest::mouseClick(toolbar()->button(FloatingToolbar::Item::layers), Qt::LeftButton);
    EXPECT_TRUE(view.model().showLayers());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.layersSheet() && view.layersSheet()->isVisible(); }, 30000));
    LayersView *sheet = view.layersSheet();
    // Four rows are the root plus its three children, so row 3 stands for child(2), the button
    // placed at x 900.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->rows().size() == 4; }, 30000));

    LayerRow *far = sheet->rows().at(3);
    EXPECT_TRUE(far->farMark());
    QTest::mouseClick(far, Qt::LeftButton);

    EXPECT_EQ(store.selectedID(), child(2).id());
    EXPECT_TRUE(store.editing());
    // Choosing a row changes the selection but must not count as an edit of the document.
    EXPECT_FALSE(store.dirty());
    EXPECT_FALSE(view.model().showLayers());
    // The model's flag drops at once, but the sheet may go later, hence the wait. From here on the
    // local pointers to the sheet and its row must not be used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.layersSheet(); }, 30000));

    // Opened again after closing, with the far element's row filled.
    QTest::mouseClick(toolbar()->button(FloatingToolbar::Item::layers), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.layersSheet() && view.layersSheet()->rows().size() == 4; }, 30000));
    EXPECT_TRUE(view.layersSheet()->rows().at(3)->selected());
    view.layersSheet()->doneButton()->click();
    EXPECT_FALSE(view.model().showLayers());
}

} // namespace
