/*
 * Works the source control panel through its own buttons, fields and dialogs against real git
 * repositories in a temporary folder, then checks both the widgets and what git or the disk holds.
 * The fixture makes that folder the open project before a view exists; a test prepares files,
 * shows the panel and waits for its first refresh. Actions run asynchronously, so most go through
 * settled(), which returns once a refresh has followed and the model is idle. Rows are looked up
 * again after an action. A separate test at the end checks the line colours of the diff sheet
 * without a repository.
 */
#include "workspace-screen/SourceControlView.h"

#include "theme/ThemeStore.h"
#include "workspace-screen/CommitMessageEdit.h"
#include "workspace-screen/DiffSheet.h"
#include "workspace-screen/GitChangeRow.h"
#include "workspace-screen/PublishToGitHubSheet.h"
#include "workspace-screen/StatusColors.h"
#include "workspace/GitTrustStore.h"
#include "workspace/SourceControlModel.h"

#include "project/ProjectStore.h"
#include "support/FakeGh.h"
#include "support/GitRepository.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Writes a row as its status letter, a space and its path, such as "M a.txt", so that one list
// comparison covers letters, paths and order.
QStringList texts(const QList<GitChangeRow *> &rows)
{
    QStringList result;
    for (GitChangeRow *row : rows)
        result << row->statusLabel()->text() + u' ' + row->change().path;
    return result;
}

class SourceControlViewTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;
    TestTheme themeStore;

    void SetUp() override
    {
        // The git commands of the tests make commits, and git refuses those without a name and an
        // address.
        writeGitIdentity();
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // Answered before, so that no trust question takes the window's
        // keys: these are the panel's own controls, with the project's
        // hooks off.
        GitTrustStore::record(GitTrustStore::folderKey(project.path()), false);
    }
    // The project root outlives the fixture, so it is reset here, even after a failed ASSERT.
    void TearDown() override { resetProjectRootForTesting(); }

    // Shows the panel and waits for the refresh that showing starts.
    void show(SourceControlView &view)
    {
        // Has to be connected before show(), or a refresh that ends early would go unseen and the
        // wait would run into its limit.
        QSignalSpy finished(&view.model(), &SourceControlModel::refreshFinished);
        view.resize(340, 640);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 15000));
    }
    // Waits until the model has published the refresh that follows an action.
    static bool settled(SourceControlView &view, const std::function<void()> &action)
    {
        // Connected before the action for the same reason as in show(). A finished refresh alone
        // is not enough: the model may still be busy, and a click made then could meet a control
        // that is not ready.
        QSignalSpy finished(&view.model(), &SourceControlModel::refreshFinished);
        action();
        return waitUntil([&] { return !finished.isEmpty() && !view.model().busy(); }, 20000);
    }
    // Returns null when no row has the path. The pointer is meant for use at once: after an action
    // the tests ask the view for its rows again.
    static GitChangeRow *row(const QList<GitChangeRow *> &rows, const QString &path)
    {
        for (GitChangeRow *row : rows)
            if (row->change().path == path)
                return row;
        return nullptr;
    }

    TempProject project;
};

TEST_F(SourceControlViewTest, shows_branch_sections_letters_and_graph_and_its_row_buttons_stage_and_unstage)
{
    // Sets up four states: a.txt changed but not staged, b.txt new and staged, one untracked file
    // with a space and an accent in its name, and d.txt deleted from disk only.
    makeRepository(project, {QStringLiteral("a.txt"), QStringLiteral("src/app/d.txt")});
    project.write(QStringLiteral("a.txt"), "changed\n");
    project.write(QStringLiteral("b.txt"), "new\n");
    gitIn(project.path(), {QStringLiteral("add"), QStringLiteral("b.txt")});
    project.write(QStringLiteral("c é.txt"), "untracked\n");
    QFile::remove(project.filePath(QStringLiteral("src/app/d.txt")));
    SourceControlView view(themeStore, nullptr, GhSearch{});
    show(view);

    EXPECT_EQ(view.repositoryPage()->isVisible(), true);
    EXPECT_EQ(view.branchLabel()->text(), QStringLiteral("main"));
    EXPECT_EQ(texts(view.stagedRows()), QStringList{QStringLiteral("A b.txt")});
    // Tracked changes come before untracked files, which is why the name starting with c stands
    // after src/app/d.txt.
    EXPECT_EQ(texts(view.changeRows()),
              (QStringList{QStringLiteral("M a.txt"), QStringLiteral("D src/app/d.txt"), QStringLiteral("U c é.txt")}));
    QStringList headers;
    for (QLabel *label : view.findChildren<QLabel *>(QStringLiteral("sectionHeader")))
        headers << label->text();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("STAGED CHANGES (1)"), QStringLiteral("CHANGES (3)")}));
    GitChangeRow *deleted = row(view.changeRows(), QStringLiteral("src/app/d.txt"));
    EXPECT_EQ(deleted->statusLabel()->palette().color(QPalette::WindowText), StatusColors::red());
    EXPECT_EQ(deleted->findChild<QLabel *>(QStringLiteral("changeFolder"))->text(), QStringLiteral("src/app"));
    EXPECT_EQ(row(view.changeRows(), QStringLiteral("c é.txt"))->statusLabel()->palette().color(QPalette::WindowText),
              StatusColors::green());
    // A file at the top of the project has no folder label at all, rather than an empty one.
    EXPECT_EQ(row(view.changeRows(), QStringLiteral("a.txt"))->findChild<QLabel *>(QStringLiteral("changeFolder")),
              nullptr);
    EXPECT_TRUE(view.graphText()->text().contains(QStringLiteral("first")));
    EXPECT_TRUE(view.stageAllButton()->isEnabled());
    // One file is staged, but there is no message yet.
    EXPECT_FALSE(view.commitButton()->isEnabled());

    ASSERT_TRUE(settled(view, [&] {
        row(view.changeRows(), QStringLiteral("c é.txt"))->actionButton(QStringLiteral("stage"))->click();
    }));
    // Staging turns the letter from U into A, as the file is now new in the index.
    EXPECT_EQ(texts(view.stagedRows()), (QStringList{QStringLiteral("A b.txt"), QStringLiteral("A c é.txt")}));

    ASSERT_TRUE(settled(view, [&] {
        row(view.stagedRows(), QStringLiteral("b.txt"))->actionButton(QStringLiteral("unstage"))->click();
    }));
    EXPECT_EQ(texts(view.stagedRows()), QStringList{QStringLiteral("A c é.txt")});
    // Unstaging a new file must leave it among the changes and not drop it from the panel.
    EXPECT_TRUE(row(view.changeRows(), QStringLiteral("b.txt")));
}

TEST_F(SourceControlViewTest, ctrl_return_commits_only_while_commit_is_enabled)
{
    makeRepository(project, {QStringLiteral("a.txt")});
    project.write(QStringLiteral("a.txt"), "changed\n");
    gitIn(project.path(), {QStringLiteral("add"), QStringLiteral("a.txt")});
    SourceControlView view(themeStore, nullptr, GhSearch{});
    show(view);
    view.activateWindow();
    // Shortcuts reach only the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.messageField()->setFocus();

    struct Case
    {
        QString message;
        bool enabled;
    };
    // Spaces and tabs alone do not count as a message, but line breaks do: the first case leaves
    // the button off and the second turns it on.
    for (const Case &c :
         {Case{QStringLiteral("   \t"), false}, Case{QStringLiteral("\n\n"), true}, Case{QStringLiteral("x"), true}}) {
        view.messageField()->setPlainText(c.message);
        EXPECT_EQ(view.commitButton()->isEnabled(), c.enabled) << c.message.toStdString();
    }

    // The last case left an x in the field, which would otherwise mix with the typed text.
    view.messageField()->clear();
    QTest::keyClicks(view.messageField(), QStringLiteral("Update a"));
    // Checked before the commit, which takes its message from the model: typed keys have to arrive
    // there and not only in the field.
    ASSERT_EQ(view.model().commitMessage(), QStringLiteral("Update a"));
    ASSERT_TRUE(settled(view, [&] { QTest::keyClick(view.messageField(), Qt::Key_Return, Qt::ControlModifier); }));

    // The %s format prints the subject line alone, and git ends it with a line break.
    EXPECT_EQ(gitIn(project.path(), {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
              QStringLiteral("Update a\n"));
    // A commit that succeeds clears the message, and with nothing staged either the button goes
    // off again.
    EXPECT_TRUE(view.messageField()->toPlainText().isEmpty());
    EXPECT_TRUE(view.stagedRows().isEmpty());
    EXPECT_FALSE(view.commitButton()->isEnabled());
}

TEST_F(SourceControlViewTest, a_refused_commit_shows_what_git_said_under_the_commit_box)
{
    makeRepository(project, {QStringLiteral("a.txt")});
    // The user's own hook: a repository's hooks never run.
    refuseCommitsInUsersHook("lint failed: a.txt");
    project.write(QStringLiteral("a.txt"), "changed\n");
    gitIn(project.path(), {QStringLiteral("add"), QStringLiteral("a.txt")});
    SourceControlView view(themeStore, nullptr, GhSearch{});
    show(view);
    view.messageField()->setPlainText(QStringLiteral("keep me"));

    // Plain Return commits as well, without Ctrl. A refused commit also ends in a refresh, so the
    // same wait serves.
    ASSERT_TRUE(settled(view, [&] { QTest::keyClick(view.messageField(), Qt::Key_Return); }));

    EXPECT_TRUE(view.commitErrorLabel()->isVisible());
    EXPECT_TRUE(view.commitErrorLabel()->text().contains(QStringLiteral("lint failed: a.txt")));
    // The text has to survive the refusal, so that the user can mend the file and commit again
    // without retyping it.
    EXPECT_EQ(view.messageField()->toPlainText(), QStringLiteral("keep me"));
}

TEST_F(SourceControlViewTest, a_name_opens_the_diff_sheet_and_closing_it_clears_the_diff)
{
    makeRepository(project, {QStringLiteral("src/app/main.c")});
    project.write(QStringLiteral("src/app/main.c"), "int main() {}\n");
    SourceControlView view(themeStore, nullptr, GhSearch{});
    show(view);

    row(view.changeRows(), QStringLiteral("src/app/main.c"))->nameButton()->click();
    // The diff is fetched after the click returns, so there may be no sheet at all for a while;
    // the null check has to come first.
    ASSERT_TRUE(waitUntil([&] { return view.diffSheet() && view.diffSheet()->isVisible(); }, 15000));

    DiffSheet *sheet = view.diffSheet();
    // The title is the bare file name, without src/app.
    EXPECT_EQ(sheet->box().title, QStringLiteral("main.c"));
    EXPECT_TRUE(sheet->textView()->isReadOnly());
    EXPECT_TRUE(sheet->textView()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(sheet->textView()->toPlainText().contains(QStringLiteral("+int main() {}")));
    EXPECT_GE(sheet->width(), DiffSheet::MinimumWidth);
    sheet->reject();
    // Closing the sheet has to reach the model as well; a diff left there would no longer match
    // what is on screen.
    ASSERT_TRUE(waitUntil([&] { return !view.model().diff().has_value(); }));
}

TEST_F(SourceControlViewTest, discard_asks_first_and_removes_only_after_the_answer)
{
    makeRepository(project, {QStringLiteral("a.txt")});
    project.write(QStringLiteral("notes/new é.txt"), "draft\n");
    SourceControlView view(themeStore, nullptr, GhSearch{});
    show(view);

    // Git reports a folder with nothing tracked in it as one entry ending in a slash, so the row
    // is notes/ and not the file inside it. The question below shows the name without the slash.
    row(view.changeRows(), QStringLiteral("notes/"))->actionButton(QStringLiteral("discard"))->click();
    ASSERT_TRUE(view.discardConfirmation());
    EXPECT_EQ(view.discardConfirmation()->text(), QStringLiteral("Discard changes to notes?"));
    EXPECT_EQ(view.discardConfirmation()->informativeText(), QStringLiteral("This cannot be undone."));
    view.discardConfirmation()->button(QMessageBox::Cancel)->click();
    // The box goes away only once the event loop has run. Cancelling must also clear the model's
    // pending discard and leave the file alone.
    ASSERT_TRUE(waitUntil([&] { return !view.discardConfirmation(); }));
    EXPECT_FALSE(view.model().discarding().has_value());
    EXPECT_TRUE(project.exists(QStringLiteral("notes/new é.txt")));

    // The earlier Cancel is not remembered: the second click asks again before it removes
    // anything.
    row(view.changeRows(), QStringLiteral("notes/"))->actionButton(QStringLiteral("discard"))->click();
    ASSERT_TRUE(settled(view, [&] {
        view.discardConfirmation()->findChild<QPushButton *>(QStringLiteral("discardChangesButton"))->click();
    }));
    // The row stood for the whole folder, so the folder itself goes and not just the file in it.
    EXPECT_FALSE(project.exists(QStringLiteral("notes")));
    EXPECT_TRUE(view.changeRows().isEmpty());
    EXPECT_FALSE(view.model().discarding().has_value());
}

TEST_F(SourceControlViewTest, a_folder_without_repository_offers_initialize_and_publish)
{
    project.write(QStringLiteral("app.py"), "print(1)\n");
    // The view finds gh through the search it is given, so publishing runs the fake, which keeps
    // the arguments it was called with.
    FakeGh gh;
    SourceControlView view(themeStore, nullptr, gh.search());
    show(view);
    ASSERT_TRUE(view.noRepositoryPage()->isVisible());
    EXPECT_FALSE(view.publishLogLabel()->isVisible());

    view.findChild<QPushButton *>(QStringLiteral("publishToGitHubButton"))->click();
    ASSERT_TRUE(view.publishSheet());
    PublishToGitHubSheet *sheet = view.publishSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->nameField()->text(), QDir(project.path()).dirName());
    EXPECT_TRUE(sheet->privateButton()->isChecked());
    // The chosen segment is filled with the accent, the other is not.
    const auto fill = [](QWidget *segment) {
        // Two pixels below the top edge and halfway across, the sample is meant to meet the
        // segment's fill rather than its label.
        return QColor(segment->grab().toImage().pixel(segment->width() / 2, 2)).name();
    };
    // Passed through QColor so that both sides of the comparison have the same #rrggbb spelling.
    const QString accent = Color::fromHex(themeStore.palette().accent).name();
    EXPECT_EQ(fill(sheet->privateButton()), accent);
    EXPECT_NE(fill(sheet->publicButton()), accent);
    sheet->publicButton()->click();
    EXPECT_EQ(fill(sheet->publicButton()), accent);
    EXPECT_NE(fill(sheet->privateButton()), accent);
    sheet->privateButton()->click();
    // A name of blanks counts as no name, so there is nothing to publish under.
    sheet->nameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->publishButton()->isEnabled());
    sheet->nameField()->setText(QStringLiteral("demo"));
    // Private is the preselected choice; publishing as public shows that the click decides the
    // argument, and not the default.
    sheet->publicButton()->click();
    sheet->publishButton()->click();

    // Both conditions are needed: publishing() is false before the start too, and the folder can
    // become a repository while the upload still runs.
    ASSERT_TRUE(waitUntil([&] { return !view.model().publishing() && view.model().isRepo(); }, 30000));
    EXPECT_FALSE(view.publishSheet());
    EXPECT_TRUE(view.model().publishLog().endsWith(QStringLiteral("✅ Published.\n")));
    // value() gives an empty string when there are fewer arguments, so a short call fails the
    // comparison and does not crash.
    EXPECT_EQ(gh.argv().value(3), QStringLiteral("--public"));
    EXPECT_TRUE(view.repositoryPage()->isVisible());
}

TEST_F(SourceControlViewTest, publish_log_shows_in_the_no_repository_layout_and_initialize_switches_layout)
{
    // The search has nowhere to look, so no gh is found even on a machine that has one, and the
    // publish ends with a message in the log.
    SourceControlView view(themeStore, nullptr, GhSearch{{}, QString()});
    show(view);
    // A publish that ends refreshes the panel; the click waits for that.
    ASSERT_TRUE(settled(view, [&] { view.model().publish(true, QStringLiteral("demo")); }));
    ASSERT_FALSE(view.model().publishing());
    EXPECT_TRUE(view.publishLogLabel()->isVisible());
    EXPECT_TRUE(view.publishLogLabel()->text().contains(QStringLiteral("isn't installed")));

    ASSERT_TRUE(settled(view, [&] { view.findChild<QPushButton *>(QStringLiteral("initializeButton"))->click(); }));

    EXPECT_TRUE(view.repositoryPage()->isVisible());
    // A fresh repository has no commit to draw, and the graph shows this text instead of an error
    // from git.
    EXPECT_EQ(view.graphText()->text(), QStringLiteral("(no commits yet)"));
    EXPECT_TRUE(view.stagedRows().isEmpty() && view.changeRows().isEmpty());
}

TEST(DiffSheetLook, lines_take_the_standard_hues)
{
    TestTheme themeStore;
    DiffSheet sheet(
        {QUuid::createUuid(), QStringLiteral("f.txt"), QStringLiteral("--- a/f\n+++ b/f\n@@ -1 +1 @@\n-old\n+new\n")},
        themeStore);
    QStringList lines;
    QList<QColor> colours;
    for (QTextBlock block = sheet.textView()->document()->begin(); block.isValid(); block = block.next()) {
        lines << block.text();
        // An empty line has no fragment to read a colour from. An invalid colour is stored in its
        // place, so that colours and lines keep the same indexes.
        colours << (block.begin().atEnd() ? QColor() : block.begin().fragment().charFormat().foreground().color());
    }
    // The text has five lines and a final line break, which makes six blocks; the sheet's document
    // ends with one more empty block, so seven are expected.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("--- a/f"), QStringLiteral("+++ b/f"), QStringLiteral("@@ -1 +1 @@"),
                                  QStringLiteral("-old"), QStringLiteral("+new"), QString(), QString()}));
    // Entries 2 to 4 are the hunk header, the removed line and the added line.
    EXPECT_EQ(colours.mid(2, 3), (QList<QColor>{StatusColors::cyan(), StatusColors::red(), StatusColors::green()}));
    // The file header starts with a minus too; a rule that looked at the first character alone
    // would colour it red like a removed line.
    EXPECT_NE(colours.at(0), StatusColors::red());
}

} // namespace
