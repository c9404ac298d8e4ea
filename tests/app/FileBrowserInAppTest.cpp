#include "InAppTest.h"

#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "chrome/ShareSheet.h"
#include "design/UISpecStore.h"
#include "workspace-screen/FileBrowserView.h"
#include "workspace/FileBrowserModel.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <memory>

namespace vantle::test {
namespace {

QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

QAction *action(const QMenu &menu, const QString &text)
{
    for (QAction *candidate : menu.actions())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// The file browser panel of the whole program.
class FileBrowserInAppTest : public InAppTest
{
protected:
    void SetUp() override
    {
        InAppTest::SetUp();
        UISpecStore::shared().clear();
    }
    void TearDown() override
    {
        // The browser hands its root to the runtime on a worker: let that end first.
        if (browser)
            EXPECT_TRUE(waitUntil([&] { return !browser->model().isBusy(); }, 20000));
        UISpecStore::shared().clear();
        InAppTest::TearDown();
    }

    FileBrowserView *openBrowser()
    {
        if (!openWindow())
            return nullptr;
        auto *root = window->findChild<MacRootView *>();
        if (!root)
            return nullptr;
        root->model().setPanel(MacPanel::files);
        browser = qobject_cast<FileBrowserView *>(root->currentPanel());
        return browser;
    }

    std::unique_ptr<QMenu> rowMenu(const QString &relative, bool isDirectory = false)
    {
        return std::unique_ptr<QMenu>(browser->rowContextMenu({project.filePath(relative), isDirectory, {}}));
    }

    QPointer<FileBrowserView> browser;
};

TEST_F(FileBrowserInAppTest, the_row_menu_opens_a_ui_spec_in_design_and_shares_every_item)
{
    project.write(u"screens/home.json"_qs,
                  R"({"title": "Home", "root": {"type": "vstack", "children": [{"type": "text", "text": "Hi"}]}})");
    project.write(u"package.json"_qs, R"({"name": "x"})");
    ASSERT_TRUE(openBrowser());

    const struct
    {
        QString path;
        bool isDirectory;
        QStringList first;
    } cases[] = {
        {u"screens/home.json"_qs, false, {"Open", "Open in Design", "Share", "Copy File Path"}},
        {u"package.json"_qs, false, {"Open", "Share", "Copy File Path"}},
        {u"screens"_qs, true, {"Share", "Copy File Path"}},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QMenu> menu = rowMenu(c.path, c.isDirectory);
        EXPECT_EQ(actionTexts(*menu).mid(0, c.first.size()), c.first) << c.path.toStdString();
    }

    UISpecStore &store = UISpecStore::shared();
    store.setMode(DesignMode::flow);
    std::unique_ptr<QMenu> specMenu = rowMenu(u"screens/home.json"_qs);
    ASSERT_TRUE(action(*specMenu, u"Open in Design"_qs));
    action(*specMenu, u"Open in Design"_qs)->trigger();
    EXPECT_EQ(store.currentFile(), u"screens/home.json"_qs);
    EXPECT_EQ(store.title(), u"Home"_qs);
    EXPECT_EQ(store.mode(), DesignMode::canvas);
    EXPECT_EQ(AppRouter::shared().tab(), int(AppRouter::DesignTab));
    EXPECT_TRUE(waitUntil([&] { return store.availableSpecs().contains(u"screens/home.json"_qs); }))
        << store.availableSpecs().join(u' ').toStdString();

    std::unique_ptr<QMenu> plainMenu = rowMenu(u"package.json"_qs);
    ASSERT_TRUE(action(*plainMenu, u"Share"_qs));
    action(*plainMenu, u"Share"_qs)->trigger();
    ShareSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = window->findChild<ShareSheet *>();
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->kind(), ShareSheet::Kind::file);
    EXPECT_EQ(sheet->filePath(), project.filePath(u"package.json"_qs));
    sheet->reject();
}

} // namespace
} // namespace vantle::test
