#include "design-screen/SpecRenderer.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecFormat.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vantle::test::TempProject;

// Stacks nested `depth` levels, the innermost a text; every seventh level
// is drawn at an offset, so its body floats over the screen.
QByteArray nestedSpec(int depth)
{
    QByteArray json = R"({"type": "text", "text": "bottom"})";
    for (int level = depth - 1; level >= 1; --level) {
        const QByteArray offset = level % 7 == 0 ? R"("x": 3, )" : "";
        json = R"({"type": "vstack", )" + offset + R"("children": [)" + json + "]}";
    }
    return json;
}

class DeepSpecEditTest : public ::testing::Test
{
protected:
    vantle::test::TestProjectStore projectStore;
    TempProject project;
    SpecState state;
    UISpecStore store;
    ImageFileCache images;
    std::unique_ptr<SpecNode> root;
    std::unique_ptr<SpecRenderer> view;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    void render(int depth) { render(nestedSpec(depth)); }
    void render(const QByteArray &json)
    {
        view.reset();
        store.setEditing(false);
        root.reset(SpecNode::fromJSON(QJsonDocument::fromJson(json).object()));
        view = std::make_unique<SpecRenderer>(*root, state, store, images);
        view->resize(360, 600);
        view->show();
        QCoreApplication::processEvents();
    }

    // How long the shown spec takes to go into Edit and back to Done.
    qint64 editAndDoneMs()
    {
        QElapsedTimer clock;
        clock.start();
        store.setEditing(true);
        QCoreApplication::processEvents();
        store.setEditing(false);
        QCoreApplication::processEvents();
        return clock.elapsed();
    }

    // The innermost text as shown now; views on their way out are hidden.
    int bottomTextsShown() const
    {
        int shown = 0;
        for (QLabel *label : view->findChildren<QLabel *>(QStringLiteral("specText")))
            shown += label->text() == QLatin1String("bottom") && label->isVisibleTo(view.get()) ? 1 : 0;
        return shown;
    }
};

// Each level takes a few hundred widgets' worth of work, so the bound is
// generous by far; a walk that starts again below every element doubles
// the work per level instead, and took most of a minute at 30 levels.
constexpr qint64 PromptlyMs = 10'000;

TEST_F(DeepSpecEditTest, edit_and_done_on_a_deep_spec_take_work_in_proportion_to_its_elements)
{
    render(30);
    ASSERT_LT(editAndDoneMs(), PromptlyMs);

    // Sixty levels, inside what a spec file may hold.
    ASSERT_LT(60, UISpecFormat::MaxDepth);
    render(60);
    EXPECT_LT(editAndDoneMs(), PromptlyMs);
    EXPECT_EQ(bottomTextsShown(), 1);
    store.setEditing(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(bottomTextsShown(), 1);
}

TEST_F(DeepSpecEditTest, a_screen_of_a_thousand_moved_elements_shows_and_edits_promptly)
{
    // Each element drawn at an offset floats in the screen's overlay layer;
    // restacking the whole layer for each one placed cost the cube of their
    // number (half a minute for Edit and Done at a thousand).
    QByteArrayList children;
    for (int i = 0; i < 1000; ++i)
        children << R"({"type": "text", "text": "moved", "x": 2, "y": 1})";
    QElapsedTimer clock;
    clock.start();
    render(R"({"type": "vstack", "children": [)" + children.join(", ") + "]}");
    EXPECT_LT(clock.elapsed(), PromptlyMs);
    EXPECT_LT(editAndDoneMs(), PromptlyMs);
}

} // namespace
