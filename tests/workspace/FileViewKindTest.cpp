#include "workspace/FileViewKind.h"
#include "workspace/ImageZoom.h"

#include <gtest/gtest.h>

namespace {

struct KindCase
{
    const char *path;
    FileViewKind kind;
    const char *icon;
};

TEST(FileViewKindTest, view_and_symbol_follow_the_lower_cased_extension)
{
    const KindCase cases[] = {
        {"/p/notes.MD", FileViewKind::markdown, "doc.richtext"},
        {"/p/README.markdown", FileViewKind::code, "doc.text"},
        {"/p/table.csv", FileViewKind::code, "doc.text"},
        {"/p/Makefile", FileViewKind::code, "doc.text"},
        {"/p/photo.HEIC", FileViewKind::image, "photo"},
        {"/p/photo.heif", FileViewKind::code, "doc.text"},
        {"/p/analysis.ipynb", FileViewKind::notebook, "book.closed"},
        {"/p/shot.webp", FileViewKind::image, "photo"},
        {"/p/main.py", FileViewKind::code, "doc.text"},
    };
    for (const KindCase &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(fileViewKind(path), c.kind) << c.path;
        EXPECT_EQ(fileTabIcon(path), QString::fromUtf8(c.icon)) << c.path;
    }
}

TEST(ImageZoomTest, a_pinch_continues_from_the_last_zoom_within_one_to_six)
{
    ImageZoom zoom;
    zoom.pinchChanged(3.0);
    zoom.pinchEnded();
    zoom.pinchChanged(1.5);
    EXPECT_DOUBLE_EQ(zoom.scale(), 4.5);
    EXPECT_DOUBLE_EQ(zoom.lastScale(), 3.0) << "only the end of a pinch moves the base";

    zoom.pinchChanged(4.0);
    EXPECT_DOUBLE_EQ(zoom.scale(), 6.0);
    zoom.pinchChanged(0.1);
    EXPECT_DOUBLE_EQ(zoom.scale(), 1.0);
    zoom.pinchChanged(2.0);
    zoom.pinchEnded();
    EXPECT_DOUBLE_EQ(zoom.lastScale(), 6.0);

    zoom.reset();
    EXPECT_DOUBLE_EQ(zoom.scale(), 1.0);
    EXPECT_DOUBLE_EQ(zoom.lastScale(), 1.0);
}

} // namespace
