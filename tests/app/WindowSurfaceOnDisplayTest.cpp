// The window keeps drawing through its raster backing store once web pages
// have been shown in it: a web view drawn as a texture puts the whole window
// on OpenGL composition, and from then on every key in the editor redraws
// and presents all of the window's pixels. Offscreen no page is a texture:
// the test means something on the virtual display (VANTLE_TEST_PLATFORM=xcb).
#include "InAppTest.h"

#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "render/HTMLWebView.h"

#include <Qsci/qsciscintilla.h>

#include <QWindow>

namespace vantle::test {
namespace {

class WindowSurfaceOnDisplay : public InAppTest
{
protected:
    QSurface::SurfaceType surface() const
    {
        QWindow *handle = window->window()->windowHandle();
        return handle ? handle->surfaceType() : QSurface::OpenGLSurface;
    }
};

TEST_F(WindowSurfaceOnDisplay, the_window_stays_a_raster_surface_after_a_card_and_keys_in_the_editor)
{
    project.write(QStringLiteral("notes.py"), "def main():\n    return 1\n");
    runtime().setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("Hello from the agent"));
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(surface(), QSurface::RasterSurface) << "before any page";

    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent say hello")));
    const auto drawnCard = [&]() -> HTMLCard * {
        for (HTMLCard *card : window->findChildren<HTMLCard *>())
            if (card->isVisible() && card->hasPage() && card->webView()->isVisible() && card->measured())
                return card;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return drawnCard() != nullptr; }, 30000));
    EXPECT_EQ(surface(), QSurface::RasterSurface) << "with a card shown";

    MacRootView *root = window->contentView()->rootView();
    root->model().openFile(QUrl::fromLocalFile(project.filePath(QStringLiteral("notes.py"))));
    QsciScintilla *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = root->fileView() ? root->fileView()->findChild<QsciScintilla *>() : nullptr;
        return editor && editor->isVisible();
    }, 30000));
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return editor->text().contains(u'x'); }, 5000));
    EXPECT_EQ(surface(), QSurface::RasterSurface) << "with the editor typed in after the card";
}

} // namespace
} // namespace vantle::test
