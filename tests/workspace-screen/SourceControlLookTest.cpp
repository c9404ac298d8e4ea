// The panel and its sheets under a dark and a light theme palette, saved as
// pictures under /tmp for a person to look at.
#include "workspace-screen/DiffSheet.h"
#include "theme/ThemeStore.h"
#include "workspace-screen/SourceControlView.h"
#include "workspace/SourceControlModel.h"

#include "project/ProjectStore.h"
#include "support/GitRepository.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/Palette.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The roles the panel reads, taken from a theme as the application does.
QPalette widgetPaletteOf(const Palette &theme)
{
    QPalette palette;
    const QColor text = Color::fromHex(theme.plain);
    palette.setColor(QPalette::Window, Color::fromHex(theme.background));
    palette.setColor(QPalette::Base, Color::fromHex(theme.surface));
    palette.setColor(QPalette::Button, Color::fromHex(theme.surface));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Mid, Color::fromHex(theme.border));
    palette.setColor(QPalette::Link, Color::fromHex(theme.info));
    QColor secondary = text;
    // Half transparent, so secondary text blends with whatever surface lies behind it, in the dark
    // theme and the light one.
    secondary.setAlphaF(0.5);
    palette.setColor(QPalette::PlaceholderText, secondary);
    return palette;
}

class SourceControlLook : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;
    TestTheme themeStore;

    void SetUp() override { writeGitIdentity(); }
    void TearDown() override
    {
        // The palette belongs to the whole application and would otherwise carry the last theme
        // into tests that run later in this process.
        QApplication::setPalette(QPalette());
        resetProjectRootForTesting();
    }

    TempProject project;
};

TEST_F(SourceControlLook, repository_and_no_repository_layouts_in_a_dark_and_a_light_theme)
{
    makeRepository(project, {QStringLiteral("README.md"), QStringLiteral("src/app/main.py")});
    // Staged with one added line and then changed again, README.md has both a staged and an
    // unstaged change. The guide adds an untracked path with a space and a non-ASCII letter, and
    // the removed main.py a deletion.
    project.write(QStringLiteral("README.md"), "# Demo\nmore\n");
    gitIn(project.path(), {QStringLiteral("add"), QStringLiteral("README.md")});
    project.write(QStringLiteral("README.md"), "# Demo\nmore\nand more\n");
    project.write(QStringLiteral("docs/guide é.md"), "# Guide\n");
    QFile::remove(project.filePath(QStringLiteral("src/app/main.py")));
    // A second folder that stays without a repository, for the other layout.
    TempProject empty;

    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        QApplication::setPalette(widgetPaletteOf(Palette::forTheme(theme)));
        for (const QString &folder : {project.path(), empty.path()}) {
            projectStore.setCurrentRoot(QUrl::fromLocalFile(folder), true);
            SourceControlView view(themeStore, nullptr, GhSearch{});
            // Connected before show(), because showing starts the refresh and its end must not be
            // missed.
            QSignalSpy finished(&view.model(), &SourceControlModel::refreshFinished);
            view.resize(320, 560);
            view.show();
            ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 15000));
            if (folder == empty.path()) {
                // The publish attempt is waited out, so the picture shows the panel after it has
                // ended and not halfway through.
                view.model().publish(true, QStringLiteral("demo"));
                ASSERT_TRUE(waitUntil([&] { return !view.model().publishing(); }));
            }
            // Lets pending layout and paint events through before the picture is taken.
            QApplication::processEvents();
            const QString kind = folder == project.path() ? QStringLiteral("repository") : QStringLiteral("empty");
            EXPECT_TRUE(saveScreenshot(view, QStringLiteral("scm-%1-%2").arg(kind, rawValue(theme))));
        }
        // The sheet is built from diff text alone and needs no repository; the text has one
        // context, one removed and one added line, so the three kinds can be compared in the
        // picture.
        DiffSheet sheet(
            {QUuid::createUuid(), QStringLiteral("main.py"),
             QStringLiteral("diff --git a/main.py b/main.py\n--- a/main.py\n+++ b/main.py\n@@ -1,2 +1,2 @@\n"
                            " import sys\n-print('old')\n+print('new')\n")},
            themeStore);
        sheet.show();
        QApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(sheet, QStringLiteral("diff-%1").arg(rawValue(theme))));
    }
}

} // namespace
