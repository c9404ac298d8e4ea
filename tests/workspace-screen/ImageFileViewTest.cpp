/*
 * Drives the image viewer with real files, synthetic wheel and mouse events and grabbed pixels.
 * The fixture can write a picture of one solid colour into a temporary project; a viewer test
 * builds the view on a file, waits until it has left its loading state and then reads the outcome
 * from state(). That wait has to come first, because the zoom, the failure text and the geometry
 * are compared right after it. The chooser test loads nothing and looks only at which widget type
 * a file name leads to.
 */
#include "chrome/SheetChrome.h"
#include "chrome/WindowControls.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/AppTheme.h"
#include "theme/ThemeStore.h"
#include "workspace-screen/FileViewChooser.h"
#include "workspace-screen/FileViewPlaceholder.h"
#include "workspace-screen/ImageFileView.h"
#include "workspace-screen/ImagePictureView.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class ImageFileViewTest : public ::testing::Test
{
protected:
    TestTheme themeStore;

    // Runs even when an ASSERT has left the test early, so the light theme on which the painting
    // test ends is put back to matrix in that case too.
    void TearDown() override { themeStore.setTheme(AppTheme::matrix); }

    // The path is returned even when saving fails, since EXPECT_TRUE only records the failure. The
    // format has no alpha and PNG is lossless, so the fill reads back as exactly #d06020, the
    // value the painting test looks for.
    QString picture(const QString &name, QSize size = {300, 200})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0xd0, 0x60, 0x20));
        const QString path = project.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Shown and decoded.
    static bool settle(ImageFileView &view)
    {
        view.resize(640, 480);
        view.show();
        // Leaving the loading state covers success and failure alike, so a test still has to check
        // which of the two it got.
        return waitUntil([&view] { return view.state() != ImageFileView::State::loading; });
    }

    // sendEvent() delivers before it returns and does not take the event over, so the event can
    // live on the stack and the new zoom can be read on the next line. A delta of 120 is one notch
    // of an ordinary wheel.
    static void ctrlWheel(QWidget *target, int delta)
    {
        const QPointF at = QRectF(target->rect()).center();
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
    }

    TempProject project;
};

TEST_F(ImageFileViewTest, a_picture_zooms_with_ctrl_wheel_within_bounds_and_a_double_click_resets_it)
{
    ImageFileView view(themeStore, picture(QStringLiteral("shot.png")), true);
    ASSERT_TRUE(settle(view));
    ASSERT_EQ(view.state(), ImageFileView::State::picture);
    ImagePictureView *picture = view.picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(view.toolbarShareButton()->isEnabled());
    EXPECT_EQ(view.chrome()->titleLabel()->text(), QStringLiteral("shot.png"));
    EXPECT_EQ(view.chrome()->windowControls(), nullptr) << "embedded: the frame has no close action";
    // Taken at scale 1, this is the base that the zoomed sizes and the way back are measured
    // against.
    const QSizeF fitted = picture->pictureRect().size();

    ctrlWheel(picture, 120);
    const double once = picture->zoom().scale();
    EXPECT_GT(once, 1.0);
    ctrlWheel(picture, 120);
    // Steps multiply: if one gave 1.1, two would have to give 1.21 and not 1.2.
    EXPECT_NEAR(picture->zoom().scale(), once * once, 1e-9) << "the second step continues from the first";
    EXPECT_NEAR(picture->pictureRect().width(), fitted.width() * once * once, 0.5);
    EXPECT_GE(picture->height(), ImagePictureView::MinimumHeight);
    // With the two steps before, 42 in a row: a step of about 4.4 percent or more is enough to
    // pass 6, and the scale has to rest on the bound itself.
    for (int i = 0; i < 40; ++i)
        ctrlWheel(picture, 120);
    EXPECT_DOUBLE_EQ(picture->zoom().scale(), 6.0);

    QTest::mouseDClick(picture, Qt::LeftButton, Qt::NoModifier, picture->rect().center());
    EXPECT_DOUBLE_EQ(picture->zoom().scale(), 1.0);
    EXPECT_DOUBLE_EQ(picture->zoom().lastScale(), 1.0);
    // The zoom is already back at 1 while the drawn scale still runs down from 6, so this is read
    // before the wait below lets the animation finish.
    EXPECT_GT(picture->shownScale(), 1.0) << "the way back is animated";
    EXPECT_TRUE(waitUntil([picture] { return picture->shownScale() == 1.0; }));
    EXPECT_EQ(picture->pictureRect().size(), fitted);
}

TEST_F(ImageFileViewTest, a_text_file_named_png_shows_the_failure_state_and_the_capsule_still_shares)
{
    project.write(QStringLiteral("x.png"), "not a picture at all\n");
    QStringList shared;
    // The empty argument is the dismiss callback, which this test has no use for; the lambda takes
    // the place of the real share action and keeps the path it was given.
    ImageFileView view(themeStore, project.filePath(QStringLiteral("x.png")), false, {},
                       [&shared](const QString &path, QWidget *) { shared << path; });
    ASSERT_TRUE(settle(view));

    EXPECT_EQ(view.state(), ImageFileView::State::failure);
    const auto *text = view.findChild<QLabel *>(QStringLiteral("imageFailureText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("Can't display this image."));
    EXPECT_FALSE(view.toolbarShareButton()->isEnabled());
    EXPECT_TRUE(view.shareCapsule()->isVisible());
    EXPECT_TRUE(view.shareCapsuleButton()->isEnabled());

    QTest::mouseClick(view.shareCapsuleButton(), Qt::LeftButton);
    EXPECT_EQ(shared, QStringList{project.filePath(QStringLiteral("x.png"))});
    const QRect capsule = view.shareCapsule()->geometry();
    // Both rectangles have to be in the view's coordinates. QRect::right() is left plus width
    // minus one on both sides, so that one cancels out and the difference is the plain margin.
    const QRect content(view.contentArea()->mapTo(&view, QPoint()), view.contentArea()->size());
    EXPECT_EQ(capsule.right(), content.right() - ImageFileView::ShareCapsuleMargin);
    EXPECT_EQ(capsule.top(), content.top() + ImageFileView::ShareCapsuleMargin);
    const QToolButton *toolbarShare = view.toolbarShareButton();
    EXPECT_FALSE(capsule.intersects(QRect(toolbarShare->mapTo(&view, QPoint()), toolbarShare->size())));
}

TEST_F(ImageFileViewTest, a_missing_file_shows_the_failure_state_and_close_controls_dismiss)
{
    int dismissed = 0;
    ImageFileView view(themeStore, project.filePath(QStringLiteral("gone.jpg")), false, [&dismissed] { ++dismissed; });
    ASSERT_TRUE(settle(view));
    EXPECT_EQ(view.state(), ImageFileView::State::failure);
    ASSERT_NE(view.chrome()->windowControls(), nullptr) << "a sheet of its own has the frame's close action";
    EXPECT_EQ(view.minimumSizeHint(), QSize(480, 360));

    // The view's own close button and the one in the sheet's frame have to reach the same
    // callback, hence a count of two.
    view.windowControls()->buttonWidget(WindowControls::Button::close)->click();
    view.chrome()->windowControls()->buttonWidget(WindowControls::Button::close)->click();
    EXPECT_EQ(dismissed, 2);
}

struct ChooserCase
{
    const char *name;
    const char *placeholder; // "" for the image viewer
};

TEST_F(ImageFileViewTest, the_chooser_builds_one_view_per_lower_cased_extension)
{
    // HEIC in capitals must match once lower-cased, while heif, markdown and a name without an
    // extension all fall through to the source editor.
    const ChooserCase cases[] = {
        {"notes.MD", "MarkdownView"},       {"README.markdown", "SourceFileEditor"}, {"table.csv", "SourceFileEditor"},
        {"Makefile", "SourceFileEditor"},   {"analysis.ipynb", "NotebookView"},      {"photo.HEIC", ""},
        {"photo.heif", "SourceFileEditor"},
    };
    for (const ChooserCase &c : cases) {
        // The files are not created here, so the choice has to rest on the name alone.
        const QString path = project.filePath(QString::fromUtf8(c.name));
        std::unique_ptr<QWidget> view(FileViewChooser().make(themeStore, path, true));
        if (*c.placeholder == 0) {
            auto *image = qobject_cast<ImageFileView *>(view.get());
            ASSERT_NE(image, nullptr) << c.name;
            EXPECT_TRUE(image->embedded());
            continue;
        }
        auto *placeholder = qobject_cast<FileViewPlaceholder *>(view.get());
        // A placeholder has one class for several views and is told apart by its viewName(); a
        // real widget is known by its class name.
        const QString shown
            = placeholder ? placeholder->viewName() : QString::fromLatin1(view->metaObject()->className());
        EXPECT_EQ(shown, QString::fromUtf8(c.placeholder)) << c.name;
    }
    // The last argument matters as well: this source file, opened as a sheet of its own, gets
    // CodeEditorView, not the SourceFileEditor of the embedded cases.
    std::unique_ptr<QWidget> sheet(FileViewChooser().make(themeStore, project.filePath(QStringLiteral("x.py")), false));
    EXPECT_EQ(QString::fromLatin1(sheet->metaObject()->className()), QStringLiteral("CodeEditorView"));
}

TEST_F(ImageFileViewTest, the_viewer_paints_on_the_theme_background_dark_and_light)
{
    // Four times as wide as high: even at the full width of 640 it would be 160 high, which leaves
    // bare background below it for the corner sample.
    ImageFileView view(themeStore, picture(QStringLiteral("wide.png"), {400, 100}), true);
    ASSERT_TRUE(settle(view));
    for (AppTheme theme : {AppTheme::ocean, AppTheme::light}) {
        // The same view lives through both themes, so this also shows that a theme change reaches
        // a view already on screen.
        themeStore.setTheme(theme);
        const Palette palette = themeStore.palette();
        const QImage shot = view.grab().toImage();
        saveScreenshot(shot, QStringLiteral("image-viewer-%1").arg(rawValue(theme)));
        ImagePictureView *picture = view.picture();
        const QPoint corner = picture->mapTo(&view, QPoint(2, picture->height() - 3));
        // The grab is in device pixels: at a ratio of 2 the point (2, 300) lies at (4, 600).
        // name() gives lower-case #rrggbb, so the palette's string has to be in that form.
        EXPECT_EQ(shot.pixelColor(corner * shot.devicePixelRatio()).name(), palette.background);
        const QPoint middle = picture->mapTo(&view, picture->pictureRect().center().toPoint());
        EXPECT_EQ(shot.pixelColor(middle * shot.devicePixelRatio()).name(), QStringLiteral("#d06020"));
    }
}

} // namespace
