// The skills page and the custom agents page, with their editors, over real
// stores on a temporary project.
#include "chrome/SettingsPalette.h"
#include "chrome/SettingsRow.h"
#include "chrome/SheetChrome.h"
#include "chrome/WindowControls.h"
#include "extensions-screen/AgentRolesView.h"
#include "extensions-screen/PromptFileEditor.h"
#include "extensions-screen/PromptFileRow.h"
#include "extensions-screen/SkillsView.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/SkillsStore.h"
#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using vantle::test::saveScreenshot;
using vantle::test::screenshotFolder;
using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

// What differs between the two pages.
struct Kind
{
    // Ends up in the test names, where GoogleTest takes only letters, digits and underscores and
    // wants each one unique. It also starts the picture file names.
    const char *label;
    QString folder;
    QString newTitle;
    // Returns a new page that the caller must own. Both stores are passed so the two pages can
    // share one signature, though each uses only its own.
    std::function<PromptFilesView *(SkillsStore &skills, AgentRoleStore &roles, ThemeStore &theme)> make;
};

// Every TEST_P below runs once for each entry. The folder is relative to the project root and must
// be the one that page's store reads, since tests write files there directly.
std::vector<Kind> kinds()
{
    return {
        {"skills", u"skills"_qs, u"New Skill"_qs,
         [](SkillsStore &skills, AgentRoleStore &, ThemeStore &theme) -> PromptFilesView * {
             return new SkillsView(skills, theme);
         }},
        {"roles", u".vantle/agents"_qs, u"New Agent"_qs,
         [](SkillsStore &, AgentRoleStore &roles, ThemeStore &theme) -> PromptFilesView * {
             return new AgentRolesView(roles, theme);
         }},
    };
}

// SetUp opens the temporary folder as the project and shows a page over it while it is still
// empty. A test that needs files on the page writes them afterwards and calls showPage() again.
// GetParam() tells which of the two pages is being run.
class PromptFilesViewTest : public ::testing::TestWithParam<Kind>
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        showPage();
    }
    void TearDown() override
    {
        view.reset();
        resetProjectRootForTesting();
    }

    // Replaces the page with a new one that lists the files as they are now. The old page is
    // deleted first, because the argument of the second reset is built before that reset deletes
    // anything, and two pages would otherwise share the stores for a moment.
    void showPage()
    {
        view.reset();
        view.reset(GetParam().make(skills, roles, theme));
        view->setPalette(settingsPalette(theme.palette()));
        view->resize(700, 600);
        view->show();
    }
    // Clicks the add button or a row and returns the editor that opened. The result is null when
    // none did, so callers assert on it before use.
    PromptFileEditor *open(QWidget *target)
    {
        QTest::mouseClick(target, Qt::LeftButton);
        return view->editor();
    }
    // Sends real key presses, so the editor reacts as it would to a person. The old text is
    // selected and deleted first; without that, typing "Reviewer" would add to "Code Reviewer"
    // rather than replace it.
    static void type(QWidget *field, const QString &text)
    {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // The editor goes away some time after the click, so this waits until the page no longer
    // reports one. A failed ASSERT_TRUE leaves only this helper: the test is marked as failed but
    // runs on.
    void closeEditor(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    }
    // Looks at the disk and not at the store, so tests can tell what was really written or
    // deleted.
    QStringList files() const { return QDir(project.filePath(GetParam().folder)).entryList(QDir::Files); }
    QStringList shownNames() const
    {
        QStringList names;
        for (PromptFileRow *row : view->rows())
            names.append(row->nameLabel()->text());
        return names;
    }

    TempProject project;
    TempProject resources; // no roles ship: nothing is seeded
    SkillsStore skills{resources.path()};
    AgentRoleStore roles{resources.path()};
    vantle::test::TestTheme theme;
    std::unique_ptr<PromptFilesView> view;
};

// Follows one file through its whole life. The name typed with outer blanks, "  Code Reviewer ",
// is shown as typed in the title but saved trimmed, and the file is called code-reviewer.md.
// Renaming to "Reviewer" changes the name inside the file and leaves the file name alone.
TEST_P(PromptFilesViewTest, adds_renames_in_place_and_deletes_without_asking)
{
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_TRUE(view->rows().isEmpty());

    PromptFileEditor *editor = open(view->addButton());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->size(), QSize(560, 560));
    EXPECT_EQ(editor->chrome()->titleLabel()->text(), GetParam().newTitle);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    type(editor->nameField(), u"  Code Reviewer "_qs);
    EXPECT_EQ(editor->chrome()->titleLabel()->text(), u"  Code Reviewer "_qs) << "the title follows the field";
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "no prompt yet";
    type(editor->promptField(), u"Review the diff."_qs);
    EXPECT_TRUE(editor->saveButton()->isEnabled()) << "a description may be empty";
    closeEditor(editor->saveButton());

    EXPECT_EQ(files(), QStringList{u"code-reviewer.md"_qs});
    EXPECT_FALSE(view->emptyLabel()->isVisible());
    EXPECT_EQ(shownNames(), QStringList{u"Code Reviewer"_qs});

    editor = open(view->rows().first());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->nameField()->text(), u"Code Reviewer"_qs);
    type(editor->nameField(), u"Reviewer"_qs);
    closeEditor(editor->saveButton());
    EXPECT_EQ(files(), QStringList{u"code-reviewer.md"_qs}) << "renaming keeps the file";
    EXPECT_EQ(shownNames(), QStringList{u"Reviewer"_qs});

    QTest::mouseClick(view->rows().first()->deleteButton(), Qt::LeftButton);
    // The file must be gone as soon as the click returns, while the row is given time to
    // disappear.
    EXPECT_TRUE(files().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return view->rows().isEmpty(); }));
    EXPECT_TRUE(view->emptyLabel()->isVisible());
}

TEST_P(PromptFilesViewTest, save_waits_for_a_name_and_a_prompt_that_are_not_only_blanks)
{
    struct Case
    {
        QString name;
        QString prompt;
        bool enabled;
    };
    // Spaces, tabs and the no-break space count as blank, so a prompt made of them cannot be
    // saved. Line breaks do not: a prompt of two newlines passes.
    for (const Case &c : {Case{u" \t"_qs, u"do it"_qs, false}, Case{u"x"_qs, u" \t\u00a0"_qs, false},
                          Case{u"x"_qs, u"\n\n"_qs, true}, Case{u"x"_qs, u"do it"_qs, true}}) {
        EXPECT_EQ(PromptFileEditor::canSave(c.name, c.prompt), c.enabled)
            << c.name.toStdString() << '|' << c.prompt.toStdString();
    }
}

TEST_P(PromptFilesViewTest, cancel_and_the_close_circle_write_nothing)
{
    project.write(GetParam().folder + u"/kept.md"_qs, "---\nname: Kept\ndescription: Stays\n---\nBody\n");
    showPage();
    // The comparison is on the raw bytes, so even a rewrite with the same meaning but another
    // layout would fail.
    const QByteArray before = project.read(GetParam().folder + u"/kept.md"_qs);
    // The first round uses the Cancel button, the second the close circle. Both edit the same
    // file, so the second also starts from a page that must still show "Kept".
    for (int way = 0; way < 2; ++way) {
        PromptFileEditor *editor = open(view->rows().first());
        ASSERT_NE(editor, nullptr);
        type(editor->nameField(), u"Changed"_qs);
        type(editor->promptField(), u"Changed"_qs);
        if (way == 0) {
            closeEditor(editor->cancelButton());
        } else {
            editor->chrome()->windowControls()->buttonWidget(WindowControls::Button::close)->click();
            ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
        }
        EXPECT_EQ(project.read(GetParam().folder + u"/kept.md"_qs), before);
        EXPECT_EQ(shownNames(), QStringList{u"Kept"_qs});
    }
}

// A QLabel left to detect the format itself would treat "<b>Bold</b>" as rich text and hide the
// tags. The checks cover both the text and the fixed plain format.
TEST_P(PromptFilesViewTest, file_texts_show_as_plain_text_and_an_empty_description_says_so)
{
    project.write(GetParam().folder + u"/bare.md"_qs, "---\nname: Bare\n---\n");
    project.write(GetParam().folder + u"/markup.md"_qs,
                  "---\nname: <b>Bold</b>\ndescription: <img src=x> here\n---\nBody\n");
    showPage();
    ASSERT_EQ(view->rows().size(), 2);
    const PromptFileRow *markup = view->rows().at(0); // "<" sorts before letters
    const PromptFileRow *bare = view->rows().at(1);
    ASSERT_EQ(bare->nameLabel()->text(), u"Bare"_qs);
    EXPECT_EQ(bare->descriptionLabel()->text(), u"(no description)"_qs);
    EXPECT_EQ(markup->nameLabel()->text(), u"<b>Bold</b>"_qs);
    EXPECT_EQ(markup->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(markup->descriptionLabel()->textFormat(), Qt::PlainText);
}

TEST_P(PromptFilesViewTest, files_added_outside_show_when_the_page_shows_again)
{
    project.write(GetParam().folder + u"/later.md"_qs, "---\nname: Later\ndescription: d\n---\nBody\n");
    // The open page still lists nothing although the file is there. Hiding and showing the same
    // page, without showPage(), must be enough to read the folder again.
    EXPECT_TRUE(view->rows().isEmpty());
    view->hide();
    view->show();
    EXPECT_EQ(shownNames(), QStringList{u"Later"_qs});
}

// Pictures of the page and its editor in a dark and a light theme, for a
// person to look at. Runs only when VANTLE_SCREENSHOT_DIR names a folder.
TEST_P(PromptFilesViewTest, screenshots_in_dark_and_light)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "set VANTLE_SCREENSHOT_DIR to take the pictures";
    project.write(GetParam().folder + u"/release.md"_qs,
                  "---\nname: release-checklist\ndescription: Before tagging a release: bump, changelog, tag, "
                  "publish, and announce it.\n---\n1. Bump the version.\n2. Update CHANGELOG.md.\n");
    project.write(GetParam().folder + u"/bare.md"_qs, "---\nname: bare\n---\n");
    showPage();
    const QString label = QString::fromLatin1(GetParam().label);
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        view->setPalette(settingsPalette(theme.palette()));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*view, label + u"-page-"_qs + rawValue(look)));
        // Rows are sorted by name, so "bare" is row 0 and this opens "release-checklist", the one
        // with a description and a body to picture.
        PromptFileEditor *editor = open(view->rows().at(1));
        ASSERT_NE(editor, nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*editor, label + u"-editor-"_qs + rawValue(look)));
        // Closes without saving, then waits, so the next theme starts with no editor open.
        editor->reject();
        ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    }
}

// Uses the label as the suffix of each test name, such as "/skills", in place of a bare index, so
// a failure says which page it was.
INSTANTIATE_TEST_SUITE_P(Pages, PromptFilesViewTest, ::testing::ValuesIn(kinds()),
                         [](const ::testing::TestParamInfo<Kind> &info) { return std::string(info.param.label); });

} // namespace
