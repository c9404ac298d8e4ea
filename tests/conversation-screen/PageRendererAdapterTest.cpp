/*
 * Renders a small local page through the page renderer adapter and checks the picture, the
 * collected console errors and the answer for a page that does not exist. Answers come through a
 * callback, so each is kept in an optional that stays empty until it arrives.
 */
#include "conversation-screen/PageRendererAdapter.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

TEST(PageRendererAdapter, renders_the_models_page_jobs_offscreen)
{
    TempProject project;
    // The page has no margin and one flat colour, so the pixel in the middle is known, and its
    // script logs one error to be collected.
    project.write(QStringLiteral("index.html"), "<html><body style=\"margin:0;background:#0000ff\"><script>console.error('x')</script></body></html>");
    const PageRenderer render = webSnapshotPageRenderer();
    std::optional<PageRenderOutcome> outcome;
    render({QUrl::fromLocalFile(project.filePath(QStringLiteral("index.html"))), QUrl::fromLocalFile(project.path()), std::nullopt, 120, 80},
           [&](PageRenderOutcome answer) { outcome = answer; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 20000));
    ASSERT_FALSE(outcome->error);
    const QImage image = QImage::fromData(outcome->data, "PNG");
    EXPECT_EQ(image.size(), QSize(120, 80));
    EXPECT_EQ(image.pixelColor(60, 40), QColor(0, 0, 255));
    EXPECT_EQ(outcome->pageErrors, QStringList{QStringLiteral("x")});

    std::optional<PageRenderOutcome> missing;
    // A missing page must still be answered, with an error text that is not empty.
    render({QUrl::fromLocalFile(project.filePath(QStringLiteral("nope.html"))), QUrl::fromLocalFile(project.path()), std::nullopt, 120, 80},
           [&](PageRenderOutcome answer) { missing = answer; });
    ASSERT_TRUE(waitUntil([&] { return missing.has_value(); }, 20000));
    ASSERT_TRUE(missing->error);
    EXPECT_FALSE(missing->error->isEmpty());
}

} // namespace
