/*
 * Drives MainWindowModel's file tabs and the fileTabFolderHints function with plain file URLs,
 * without opening a window. The tab tests build a fresh model on the fixture's router, open short
 * names such as A, B and C, and compare the tab order and the active tab with what is expected.
 * Small helpers turn names into URLs and ids back into names, so that expectations read as
 * letters. One test sets a leave guard that stores the continuation instead of running it, which
 * lets it look at the model between question and answer.
 */
#include "app/FileTabFolderHints.h"
#include "app/MainWindowModel.h"
#include "platform/UserDefaults.h"
#include "project/AppRouter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Puts the bare name in the made-up folder /p, so "A" becomes the local file /p/A. Nothing is
// created on disk.
QUrl fileTabUrl(const QString &name)
{
    return QUrl::fromLocalFile(QStringLiteral("/p/") + name);
}

// Finds the id by the whole URL, not by the file name. With no such tab it gives a null QUuid.
QUuid tabIdOf(const MainWindowModel &model, const QString &name)
{
    for (const OpenFileTab &tab : model.openFiles())
        if (tab.url == fileTabUrl(name))
            return tab.id;
    return {};
}

// Lists the names in the order the model holds the tabs, so comparing the result checks order as
// well as membership.
QStringList tabNames(const MainWindowModel &model)
{
    QStringList result;
    for (const OpenFileTab &tab : model.openFiles())
        result.append(tab.url.fileName());
    return result;
}

// The file name of the active tab, "" with none active.
QString activeTabName(const MainWindowModel &model)
{
    for (const OpenFileTab &tab : model.openFiles())
        if (model.activeFileTabID() == tab.id)
            return tab.url.fileName();
    // An active id that matches no open tab gets a text of its own. If it gave "" too, an id left
    // behind by a closed tab would pass for "none active".
    return model.activeFileTabID() ? QStringLiteral("<not open>") : QString();
}

class FileTabsTest : public ::testing::Test
{
protected:
    AppRouter router;
};

TEST_F(FileTabsTest, opening_appends_new_files_and_reselects_an_open_one)
{
    UserDefaults defaults;
    MainWindowModel model(router, defaults);
    for (const char *name : {"A", "B", "C"})
        model.openFile(fileTabUrl(name));
    EXPECT_EQ(tabNames(model), QStringList({"A", "B", "C"}));
    EXPECT_EQ(activeTabName(model), "C");
    // Kept to show below that opening A again reuses its tab, id included, and doesn't replace it
    // with a new one of the same URL.
    const QUuid firstA = tabIdOf(model, "A");

    model.openFile(fileTabUrl("A"));
    EXPECT_EQ(tabNames(model), QStringList({"A", "B", "C"})) << "no second tab for the same URL";
    EXPECT_EQ(activeTabName(model), "A");
    EXPECT_EQ(tabIdOf(model, "A"), firstA);

    model.setActiveFileTabID(tabIdOf(model, "B"));
    EXPECT_EQ(activeTabName(model), "B");
    model.openFile(QUrl::fromLocalFile(QStringLiteral("/q/A")));
    EXPECT_EQ(model.openFiles().size(), 4) << "the same name in another folder is another file";
}

// One row of the closing table: which of A, B and C is active, which one is closed, and the names
// and active tab expected afterwards.
struct CloseCase
{
    QString activeBefore;
    QString closed;
    QStringList left;
    QString activeAfter;
};

TEST_F(FileTabsTest, closing_the_active_tab_activates_its_right_neighbour_else_its_left)
{
    const CloseCase cases[] = {
        {"B", "B", {"A", "C"}, "C"}, {"C", "C", {"A", "B"}, "B"},
        {"A", "A", {"B", "C"}, "B"}, {"B", "A", {"B", "C"}, "B"}, // another tab closed: the active one stays
        {"B", "C", {"A", "B"}, "B"},
    };
    // Each row starts from a new model with A, B, C open, so no row depends on the one before. In
    // the first row B is active and closed, and C moves into its place; in the second C has
    // nothing to its right, so B takes over.
    for (const CloseCase &c : cases) {
        UserDefaults defaults;
        MainWindowModel model(router, defaults);
        for (const char *name : {"A", "B", "C"})
            model.openFile(fileTabUrl(name));
        model.setActiveFileTabID(tabIdOf(model, c.activeBefore));

        model.closeFile(tabIdOf(model, c.closed));

        EXPECT_EQ(tabNames(model), c.left)
            << c.activeBefore.toStdString() << " active, closed " << c.closed.toStdString();
        EXPECT_EQ(activeTabName(model), c.activeAfter)
            << c.activeBefore.toStdString() << " active, closed " << c.closed.toStdString();
    }
}

TEST_F(FileTabsTest, closing_the_last_tab_leaves_none_and_the_route_shows)
{
    UserDefaults defaults;
    MainWindowModel model(router, defaults);
    model.openFile(fileTabUrl("A"));
    EXPECT_EQ(model.content(), MainWindowModel::Content::fileTab);

    // A random id stands for a tab that doesn't exist. The call must leave A open, not close
    // whatever is active.
    model.closeFile(QUuid::createUuid());
    EXPECT_EQ(model.openFiles().size(), 1) << "an unknown id changes nothing";
    model.closeFile(tabIdOf(model, "A"));

    EXPECT_TRUE(model.openFiles().isEmpty());
    EXPECT_EQ(model.activeFileTabID(), std::nullopt);
    EXPECT_EQ(model.content(), MainWindowModel::Content::conversation);
}

TEST_F(FileTabsTest, taking_the_shown_file_away_waits_for_the_leave_guard)
{
    UserDefaults defaults;
    MainWindowModel model(router, defaults);
    // Holds the continuation the guard was given. Until the test calls it, the change that was
    // asked for must not have happened; never calling it amounts to a cancelled question.
    std::function<void()> pending;
    int asked = 0;
    model.setFileLeaveGuard([&](std::function<void()> proceed) {
        ++asked;
        pending = std::move(proceed);
    });
    // No file is in front yet, so this first opening goes through unasked; the count of 1 below
    // comes from opening B.
    model.openFile(fileTabUrl("A"));
    model.openFile(fileTabUrl("B")); // A in front: asked, and held
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tabNames(model), QStringList({"A"}));
    pending();
    EXPECT_EQ(tabNames(model), QStringList({"A", "B"}));
    EXPECT_EQ(activeTabName(model), "B");

    model.closeFile(tabIdOf(model, "A")); // not shown: no question
    EXPECT_EQ(asked, 1);
    model.selectFileTab(tabIdOf(model, "B")); // already in front
    EXPECT_EQ(asked, 1);

    // Leaving for a route takes B off the screen just as another file would, so it asks too, and
    // both the route and the active tab wait for the answer.
    model.selectRoute(MacRoute::preview);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(activeTabName(model), "B") << "a cancelled question keeps the file in front";
    pending();
    EXPECT_EQ(model.activeFileTabID(), std::nullopt);
    EXPECT_EQ(model.route(), MacRoute::preview);

    model.closeFile(tabIdOf(model, "B")); // nothing in front any more
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(model.openFiles().isEmpty());
}

} // namespace

namespace {

TEST(FileTabFolderHintsTest, namesakes_show_the_fewest_folders_that_tell_them_apart)
{
    const struct
    {
        QStringList paths;
        // Stands index by index against paths; "" means that the tab needs no hint. In the first
        // row app and tests already differ, so one folder is enough, and README.md has no
        // namesake.
        QStringList hints;
    } cases[] = {
        {{"/p/src/app/main.cpp", "/p/tests/main.cpp", "/p/README.md"}, {"app", "tests", ""}},
        // The shared tail is not enough: one folder further up.
        {{"/p/a/src/main.cpp", "/p/b/src/main.cpp"}, {"a/src", "b/src"}},
        // A folder that is the tail of a deeper one is shown whole.
        {{"/p/main.cpp", "/p/p/main.cpp"}, {"/p", "/p/p"}},
        {{"/main.cpp", "/p/main.cpp"}, {"/", "/p"}},
        // Three of one name: each shows what sets it apart from both others.
        {{"/x/one/lib/a.h", "/x/two/lib/a.h", "/x/two/inc/a.h"}, {"one/lib", "two/lib", "inc"}},
        // Names compare exactly.
        {{"/p/a/Main.cpp", "/p/b/main.cpp"}, {"", ""}},
    };
    for (const auto &c : cases) {
        QList<QUrl> urls;
        for (const QString &path : c.paths)
            urls << QUrl::fromLocalFile(path);
        EXPECT_EQ(fileTabFolderHints(urls), c.hints) << c.paths.join(u' ').toStdString();
    }
}

} // namespace
