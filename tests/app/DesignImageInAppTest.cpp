/*
 * Opens a screen with one image in the running program, works the image's inspector controls, and
 * checks the result in the spec node, in the window and in the project folder. Both tests start
 * with inspectImage(), which opens the tab and the screen, turns on editing and selects the image,
 * so the inspector it returns belongs to the node kept in `image`. From there they find controls
 * by object name or type, click them, and wait wherever the effect arrives on a later turn of the
 * event loop.
 */
#include "app/DesignInAppTest.h"
#include "app/MainWindow.h"
#include "design-screen/IconPickerSheet.h"
#include "design-screen/IconTile.h"
#include "design-screen/InspectorView.h"
#include "design-screen/DesignView.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "theme/ThemeStore.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The Design tab of the whole program editing a screen with one image.
class DesignImageInApp : public DesignInAppTest
{
protected:
    void SetUp() override
    {
        DesignInAppTest::SetUp();
        project.write(u"design/gallery.json"_qs,
                      R"({"title": "Gallery", "root": {"type": "vstack", "children": [
                           {"type": "text", "text": "My picture"},
                           {"type": "image", "systemName": "heart.fill", "size": 80}]}})");
    }

    // Null means the tab or the screen did not open. The order matters: the node must exist before
    // its id can be selected, and the selection is what the inspector shows.
    InspectorView *inspectImage()
    {
        if (!openDesignTab({1180, 980}))
            return nullptr;
        UISpecStore &store = designSpecs();
        if (!store.openSpec(u"design/gallery.json"_qs))
            return nullptr;
        // Child 0 is the text and child 1 the image, in the order SetUp wrote them.
        image = store.root()->children().at(1);
        store.setEditing(true);
        store.setSelectedID(image->id());
        InspectorView *inspector = nullptr;
        waitUntil([&] { return (inspector = window->findChild<InspectorView *>()) && inspector->isVisible(); }, 30000);
        return inspector;
    }

    // Filters on visibility as well as name, so a control that exists but is hidden counts as
    // absent and gives null.
    template<typename T>
    T *shown(QWidget *within, const QString &name)
    {
        for (T *widget : within->findChildren<T *>())
            if (widget->objectName() == name && widget->isVisible())
                return widget;
        return nullptr;
    }

    // Turns null if the node is deleted, for instance when an edit replaces the tree, so a test
    // can check it before use.
    QPointer<SpecNode> image;
};

} // namespace

TEST_F(DesignImageInApp, choose_photo_shows_the_picture_and_undo_takes_it_away)
{
    // Larger than the stored copy is expected to be: scaled by 0.75, 1600x1200 becomes the
    // 1200x900 checked below.
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(QColor(230, 120, 40));
    const QString picked = project.filePath(u"holiday.png"_qs);
    ASSERT_TRUE(photo.save(picked));
    InspectorView *inspector = inspectImage();
    ASSERT_NE(inspector, nullptr);

    auto *choose = shown<QAbstractButton>(inspector, u"choosePhoto"_qs);
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(choose->text(), u"Choose Photo"_qs);
    choose->click();
    QFileDialog *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = window->findChild<QFileDialog *>(u"photoPicker"_qs)); }, 30000));
    picker->selectFile(picked);
    // QFileDialog::accept() is protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(picker, "accept");

    ASSERT_TRUE(waitUntil([&] { return image && image->props().contains(u"assetPath"_qs); }, 20000));
    const QString stored = image->props().value(u"assetPath"_qs).toString();
    EXPECT_TRUE(stored.startsWith(u"design/assets/"_qs));
    EXPECT_EQ(QImage(project.filePath(stored)).size(), QSize(1200, 900));
    // On the canvas and in the thumbnail.
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QLabel *>(u"specPicture"_qs) != nullptr; }, 30000));
    ASSERT_TRUE(waitUntil(
        [&] {
            // Both widgets are looked up again on each pass, so the wait still works if the
            // inspector is replaced meanwhile.
            auto *thumbnail = window->findChild<InspectorView *>()
                                  ? shown<QLabel>(window->findChild<InspectorView *>(), u"photoThumbnail"_qs)
                                  : nullptr;
            return thumbnail && thumbnail->property("showsPhoto").toBool();
        },
        30000));
    themeShots(*window, u"design-image-section"_qs);

    UISpecStore &store = designSpecs();
    ASSERT_TRUE(store.canUndo());
    store.undo();
    // The canvas drops its old tree later; let it go before looking.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Objects given to deleteLater() are not removed by plain event processing inside a
            // running test, so their delete events are sent here by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window->findChild<QLabel *>(u"specPicture"_qs) == nullptr;
        },
        30000));
    // Read from the store's current root and not through `image`, whose node may have gone with
    // the undo.
    EXPECT_FALSE(store.root()->children().at(1)->props().contains(u"assetPath"_qs));
    EXPECT_TRUE(QFileInfo::exists(project.filePath(stored))) << "the picture stays in the project";
}

TEST_F(DesignImageInApp, browse_picks_star_fill_for_the_icon)
{
    InspectorView *inspector = inspectImage();
    ASSERT_NE(inspector, nullptr);
    auto *browse = shown<QAbstractButton>(inspector, u"iconBrowse"_qs);
    ASSERT_NE(browse, nullptr);
    browse->click();
    IconPickerSheet *sheet = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (sheet = window->findChild<IconPickerSheet *>()) && sheet->isVisible(); }, 30000));
    themeShots(*sheet, u"design-icon-picker"_qs);
    IconTile *star = nullptr;
    for (IconTile *tile : sheet->tiles())
        if (tile->symbol() == u"star.fill"_qs)
            star = tile;
    ASSERT_NE(star, nullptr);
    star->click();
    // There is no wait here: the pick must reach the node within the click itself.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->props().value(u"systemName"_qs).toString(), u"star.fill"_qs);
    EXPECT_TRUE(designSpecs().dirty());
}
