/*
 * Runs notebooks in the whole application: a test writes an .ipynb file into its project, opens it
 * in a file tab or hands it over as a URL to get a sheet, and works its cells through the real
 * widgets. Results are compared in three places, the widgets, the NotebookEditorModel and the file
 * on disk, because an edit reaches them at different times. Loading, kernels and installs finish
 * later, so the helpers and tests poll, with limits of 30 or 60 seconds where Python is at work.
 * Answers of the AI are set beforehand through the test runtime.
 */
#include "InAppTest.h"

#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "chrome/SheetChrome.h"
#include "chrome/WindowControls.h"
#include "notebooks-screen/AIChangeSheet.h"
#include "notebooks-screen/CellClickOverlay.h"
#include "notebooks-screen/CellFullScreen.h"
#include "notebooks-screen/NotebookCellList.h"
#include "notebooks-screen/NotebookCellRow.h"
#include "notebooks-screen/NotebookSheet.h"
#include "notebooks-screen/NotebookView.h"
#include "notebooks-screen/PackageInstallSheet.h"
#include "notebooks-screen/RunOnPicker.h"
#include "notebooks/NotebookEditorModel.h"
#include "platform/AppPaths.h"
#include "project/ProjectEnv.h"
#include "support/TinyWheel.h"
#include "workspace-screen/SyntaxTextView.h"

#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QToolButton>

namespace vantle::test {
namespace {

// Gives a format 4.5 notebook with one code cell per string, none of them run yet: no outputs and
// a null execution_count, which the row shows as "[ ]". Equal input gives equal bytes, so a file
// can be compared with a second call.
QByteArray notebookBytes(const QStringList &codeCells)
{
    QJsonArray cells;
    for (const QString &code : codeCells)
        cells.append(QJsonObject{{u"cell_type"_qs, u"code"_qs},
                                 {u"source"_qs, code},
                                 {u"metadata"_qs, QJsonObject()},
                                 {u"outputs"_qs, QJsonArray()},
                                 {u"execution_count"_qs, QJsonValue()}});
    return QJsonDocument(QJsonObject{{u"cells"_qs, cells}, {u"nbformat"_qs, 4}, {u"nbformat_minor"_qs, 5}}).toJson();
}

class NotebookInAppTest : public InAppTest
{
protected:
    // The notebook of the project in a file tab, loaded and shown.
    NotebookView *openInTab(const QString &name)
    {
        // Null tells the caller that there is no window; the tests assert the view before they use
        // it.
        if (!openWindow())
            return nullptr;
        MacRootView *root = window->contentView()->rootView();
        root->model().openFile(QUrl::fromLocalFile(project.filePath(name)));
        // The tab and the loading come after openFile returns, so the view is looked up again on
        // each try.
        NotebookView *view = nullptr;
        waitUntil([&] {
            view = qobject_cast<NotebookView *>(root->fileView());
            return view && view->isVisible() && view->model().loaded();
        });
        return view;
    }
    // The sheet of a notebook handed over from outside, shown.
    NotebookSheet *awaitSheet()
    {
        // Asked for anew on each try. Once a sheet has been closed, the tests wait for the router
        // to forget its notebook before they call this again, or the old sheet could be found.
        NotebookSheet *sheet = nullptr;
        waitUntil([&] {
            sheet = qobject_cast<NotebookSheet *>(window->contentView()->notebookSheet());
            return sheet && sheet->isVisible() && sheet->view()->model().loaded();
        });
        return sheet;
    }
    // Goes from the position to the cell's id and from the id to the row, as rows are kept by id.
    // The index must be inside the notebook.
    static NotebookCellRow *awaitRow(NotebookView &view, qsizetype index)
    {
        NotebookCellRow *row = nullptr;
        waitUntil([&] {
            const QUuid id = view.model().notebook().cells.at(index).id;
            row = view.cellList()->row(id);
            return row && row->isVisible();
        });
        return row;
    }
    // Reads what was saved, apart from the state in the model. The file must exist and be a
    // notebook, since the result is used unchecked.
    Notebook onDisk(const QString &name) const { return *Notebook::read(project.filePath(name)).notebook; }
};

TEST_F(NotebookInAppTest, a_cell_edited_in_a_file_tab_runs_with_live_output_then_gets_its_count_and_the_keys_save)
{
    project.write(u"analysis.ipynb"_qs, notebookBytes({u"1"_qs}));
    NotebookView *view = openInTab(u"analysis.ipynb"_qs);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->chrome()->titleLabel()->text(), u"analysis.ipynb"_qs);
    NotebookCellRow *row = awaitRow(*view, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label()->text(), u"[ ]"_qs);

    // A click on the body edits it.
    auto *overlay = row->body()->findChild<CellClickOverlay *>();
    // While the cell is only shown, an overlay takes the clicks on its body, so the click goes
    // there and not to the editor.
    ASSERT_TRUE(overlay);
    QTest::mouseClick(overlay, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return row->bodyMode() == NotebookCellRow::BodyMode::codeEdit; }));
    QPlainTextEdit *editor = row->codeView()->editor();
    editor->selectAll();
    QTest::keyClicks(editor, u"import os, time"_qs);
    editor->moveCursor(QTextCursor::End);
    // Inserted as one text with its own indentation, since typed keys would pass through the
    // editor's key handling. The code prints one line and then loops until .vantle/go exists, so
    // the cell keeps running for as long as the test needs.
    editor->insertPlainText(u"\nprint('live')\nwhile not os.path.exists('.vantle/go'):\n    time.sleep(0.01)\n"
                            u"print('done')"_qs);
    EXPECT_TRUE(view->model().dirty());
    QTest::mouseClick(row->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return row->bodyMode() == NotebookCellRow::BodyMode::codeView; }));

    QTest::mouseClick(row->runButton(), Qt::LeftButton);
    // Exactly the first line: output has to arrive while the cell is still running. The long limit
    // leaves time for the kernel to start.
    ASSERT_TRUE(waitUntil([&] { return row->outputLabel()->text() == u"live\n"_qs; }, 30000))
        << row->outputLabel()->text().toStdString();
    // While a cell runs, stop and spinner take the place of the run button.
    EXPECT_TRUE(row->stopButton()->isVisible());
    EXPECT_TRUE(row->spinner()->isVisible());
    EXPECT_FALSE(row->runButton()->isVisible());
    // Ends the loop in the cell. The relative path works because the kernel runs in the project
    // folder.
    project.write(u".vantle/go"_qs, "");
    ASSERT_TRUE(waitUntil([&] { return row->label()->text() == u"[1]"_qs; }, 30000));
    // The second part is added to the live output and does not replace it.
    EXPECT_EQ(row->outputLabel()->text(), u"live\ndone\n"_qs);
    EXPECT_EQ(onDisk(u"analysis.ipynb"_qs).cells.at(0).executionCount, 1) << "a finished run saves";

    // Ctrl+S writes; Ctrl+Shift+S asks for a name and goes on with the copy.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Changed through the model, so the notebook is dirty again after the save of the run.
    view->model().setSource(row->id(), u"saved_by_key = 1"_qs);
    // The shortcut is meant for the notebook, so the focus leaves the cell first.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !view->model().dirty(); }));
    EXPECT_EQ(onDisk(u"analysis.ipynb"_qs).cells.at(0).source, u"saved_by_key = 1"_qs);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return view->saveAsDialog() && view->saveAsDialog()->isVisible(); }));
    auto *name = view->saveAsDialog()->findChild<QLineEdit *>(QStringLiteral("saveAsName"));
    EXPECT_EQ(name->text(), u"analysis.ipynb"_qs);
    name->setText(u"copy"_qs);
    // The first button of the box accepts the name.
    view->saveAsDialog()->findChild<QDialogButtonBox *>()->buttons().first()->click();
    // Only "copy" was entered; the extension is added when the file is written.
    ASSERT_TRUE(waitUntil([&] { return project.exists(u"copy.ipynb"_qs); }));
    EXPECT_EQ(view->chrome()->titleLabel()->text(), u"copy.ipynb"_qs);
}

TEST_F(NotebookInAppTest, run_all_stops_at_an_error_stop_interrupts_and_remote_without_a_laptop_refuses)
{
    // One cell that works, one that raises, one that must not be reached, and one that lasts until
    // it is stopped.
    project.write(u"steps.ipynb"_qs, notebookBytes({u"a = 1"_qs, u"raise ValueError('bad step')"_qs, u"c = 3"_qs,
                                                    u"import time\nprint('sleeping')\ntime.sleep(120)"_qs}));
    NotebookView *view = openInTab(u"steps.ipynb"_qs);
    ASSERT_TRUE(view);
    NotebookEditorModel &m = view->model();

    view->notebookMenu()->actions().first()->trigger(); // "Run all"
    EXPECT_TRUE(view->runAllProgress()->isVisible());
    // The limit covers the start of the kernel as well as the cells.
    ASSERT_TRUE(waitUntil([&] { return !m.runningAll(); }, 60000));
    EXPECT_FALSE(view->runAllProgress()->isVisible());
    EXPECT_EQ(view->bannerLine()->text(), u"Stopped at a cell that raised an error."_qs);
    EXPECT_TRUE(m.notebook().cells.at(1).hasError());
    // No count means the third cell never ran: the run ended at the second. The sleeping cell
    // after it was not started either and is free for the next step.
    EXPECT_FALSE(m.notebook().cells.at(2).executionCount);
    NotebookCellRow *failed = awaitRow(*view, 1);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->outputLabel()->text().contains(u"ValueError: bad step"_qs));

    NotebookCellRow *sleeper = awaitRow(*view, 3);
    ASSERT_TRUE(sleeper);
    QTest::mouseClick(sleeper->runButton(), Qt::LeftButton);
    // The output proves that the code is running, so Stop interrupts the cell and not the start of
    // the kernel.
    ASSERT_TRUE(waitUntil([&] { return sleeper->outputLabel()->text() == u"sleeping\n"_qs; }, 30000));
    ASSERT_TRUE(sleeper->stopButton()->isEnabled());
    QTest::mouseClick(sleeper->stopButton(), Qt::LeftButton);
    // The sleep of 120 seconds is longer than this limit of 30, so the wait can succeed only
    // through the interrupt.
    ASSERT_TRUE(waitUntil([&] { return !m.isRunning(sleeper->id()); }, 30000));
    EXPECT_TRUE(sleeper->outputLabel()->text().contains(u"KeyboardInterrupt"_qs));

    QTest::mouseClick(view->runOnPicker()->remoteSegment(), Qt::LeftButton);
    // The choice is taken even though no host is connected; the banner says so, and a run is what
    // gets refused.
    EXPECT_EQ(m.backend(), KernelBackend::remote);
    EXPECT_EQ(view->bannerLine()->text(), u"No remote host connected — Settings → Remote (laptop)."_qs);
    EXPECT_EQ(view->runOnPicker()->description()->text(), QString::fromUtf8(RunOnPicker::RemoteDescription));
    NotebookCellRow *first = awaitRow(*view, 0);
    QTest::mouseClick(first->runButton(), Qt::LeftButton);
    // The refusal takes the place of the output of the earlier run, in the cell itself.
    ASSERT_TRUE(waitUntil([&] { return first->outputLabel()->text().startsWith(u"No remote host is connected"_qs); }));
    EXPECT_TRUE(onDisk(u"steps.ipynb"_qs).cells.at(0).hasError()) << "the refusal is stored";
}

TEST_F(NotebookInAppTest, a_notebook_given_as_an_argument_or_by_a_second_start_opens_in_a_sheet)
{
    project.write(u"given.ipynb"_qs, notebookBytes({u"1 + 1"_qs}));
    ASSERT_TRUE(openWindow());
    const QUrl url = QUrl::fromLocalFile(project.filePath(u"given.ipynb"_qs));
    // The way of a file given at the start: it goes through the application and the router, not
    // through a file tab.
    app->openURL(url);
    NotebookSheet *sheet = awaitSheet();
    ASSERT_TRUE(sheet);
    // Either form of modality will do, for the window or for the whole application.
    EXPECT_TRUE(sheet->isModal() || sheet->windowModality() == Qt::WindowModal);
    EXPECT_EQ(sheet->view()->model().notebook().cells.size(), 1);
    sheet->view()->chrome()->windowControls()->buttonWidget(WindowControls::Button::close)->click();
    // The router has to forget the notebook before the next one is handed over; otherwise
    // awaitSheet could return the sheet that is closing.
    ASSERT_TRUE(waitUntil([&] { return !router().openedNotebook(); }));

    // A second start hands its files over as strings, so the URL is turned into text here and has
    // to lead to the same path.
    app->openForwardedURLs({url.toString()});
    sheet = awaitSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->view()->model().path(), project.filePath(u"given.ipynb"_qs));
    // Compared byte for byte, after the first sheet was opened and closed and the second opened.
    // Even a save with the same cells could lay the file out differently.
    EXPECT_EQ(project.read(u"given.ipynb"_qs), notebookBytes({u"1 + 1"_qs})) << "opening writes nothing";
}

TEST_F(NotebookInAppTest, inbox_notebooks_move_into_the_project_under_the_next_free_name)
{
    ASSERT_TRUE(openWindow());
    // Takes the name the inbox notebook will want.
    project.write(u"a.ipynb"_qs, notebookBytes({u"'old'"_qs}));
    // The program's own Inbox, where notebooks handed over arrive.
    const QString inboxed = AppPaths::inboxDir() + u"/a.ipynb"_qs;
    // In the first pass a.ipynb is taken, so the notebook becomes a-2.ipynb. That file stays, so
    // the second pass has to go on to a-3.ipynb.
    for (const char *expected : {"a-2.ipynb", "a-3.ipynb"}) {
        ASSERT_TRUE(QDir().mkpath(AppPaths::inboxDir()));
        QFile file(inboxed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(notebookBytes({u"'new'"_qs}));
        // Closed before the application opens it, so all the bytes are in the file.
        file.close();
        app->openURL(QUrl::fromLocalFile(inboxed));
        NotebookSheet *sheet = awaitSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->view()->model().path(), project.filePath(QString::fromLatin1(expected)));
        // Moved, not copied: a notebook left in the Inbox would also be in the way of the next one
        // with its name.
        EXPECT_FALSE(QFileInfo::exists(inboxed));
        sheet->reject();
        // The next pass must not find this sheet again.
        ASSERT_TRUE(waitUntil([&] { return !router().openedNotebook(); }));
    }
    // The notebook that had the name first keeps its content.
    EXPECT_EQ(onDisk(u"a.ipynb"_qs).cells.at(0).source, u"'old'"_qs);
}

TEST_F(NotebookInAppTest, an_unwritable_notebook_keeps_its_sheet_and_a_non_notebook_is_never_written)
{
    ASSERT_TRUE(openWindow());
    project.write(u"ro/a.ipynb"_qs, notebookBytes({u"x = 1"_qs}));
    app->openURL(QUrl::fromLocalFile(project.filePath(u"ro/a.ipynb"_qs)));
    NotebookSheet *sheet = awaitSheet();
    ASSERT_TRUE(sheet);
    NotebookEditorModel &m = sheet->view()->model();
    // Makes the notebook dirty, so closing has something to save.
    m.setSource(m.notebook().cells.at(0).id, u"x = 2"_qs);
    // Permissions do not stop root: the folder becomes a plain file.
    ASSERT_TRUE(QDir(project.path()).rename(u"ro"_qs, u"ro-gone"_qs));
    // With a plain file named ro, the path ro/a.ipynb cannot be written, and the folder cannot be
    // made again either.
    project.write(u"ro"_qs, "");
    sheet->view()->chrome()->windowControls()->buttonWidget(WindowControls::Button::close)->click();
    // The close button tries to save first. When that fails, the sheet stays and tells why, so the
    // edit is not lost.
    ASSERT_TRUE(waitUntil([&] { return sheet->view()->bannerLine()->isVisible(); }));
    EXPECT_TRUE(sheet->view()->bannerLine()->text().startsWith(u"Could not save: "_qs));
    sheet->reject(); // Escape as well
    // Lets waiting events run, so that a close put off until later would show in the checks below.
    QTest::qWait(0);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(router().openedNotebook());

    // Valid JSON, but a list where a notebook is an object: the reading of the notebook has to
    // fail, not the parsing.
    const QByteArray notNotebook = "[\"not\", \"a notebook\"]";
    project.write(u"list.ipynb"_qs, notNotebook);
    app->openURL(QUrl::fromLocalFile(project.filePath(u"list.ipynb"_qs)));
    NotebookSheet *broken = awaitSheet();
    ASSERT_TRUE(broken);
    // The first sheet was still open with its unsaved edit, so the new notebook must come up in a
    // sheet of its own.
    ASSERT_NE(broken, sheet);
    // awaitSheet waits for loaded(), which is therefore true after a failed load too. The error
    // panel tells the two apart.
    EXPECT_TRUE(broken->view()->loadErrorPanel()->isVisible());
    EXPECT_EQ(broken->view()->loadErrorPanel()->findChild<QLabel *>(u"loadErrorHeadline"_qs)->text(),
              u"Can't open this notebook"_qs);
    EXPECT_EQ(broken->view()->loadErrorPanel()->findChild<QLabel *>(u"loadErrorText"_qs)->text(),
              u"This file is not a notebook the app can read."_qs);
    EXPECT_FALSE(broken->view()->saveAction()->isEnabled());
    // Each way to a save is tried in turn: the key, a menu command that changes the notebook, and
    // closing the sheet. None may touch a file the program could not read.
    QTest::keyClick(broken->view(), Qt::Key_S, Qt::ControlModifier);
    broken->view()->notebookMenu()->actions().at(2)->trigger(); // "Clear all output"
    broken->reject();
    ASSERT_TRUE(waitUntil([&] { return !router().openedNotebook(); }));
    EXPECT_EQ(project.read(u"list.ipynb"_qs), notNotebook);
}

TEST_F(NotebookInAppTest, the_install_sheet_installs_a_local_wheel_that_a_cell_then_imports_and_the_console_lists_and_removes_it)
{
    // The field splits at spaces: a folder without any.
    QTemporaryDir wheels(u"/tmp/vantle-wheels-XXXXXX"_qs);
    // An empty result means that no wheel was built, and the install below would have nothing to
    // find.
    ASSERT_FALSE(buildTinyWheel(wheels.path()).isEmpty());
    project.write(u"deps.ipynb"_qs, notebookBytes({u"import vantle_tiny\nvantle_tiny.VALUE"_qs}));
    NotebookView *view = openInTab(u"deps.ipynb"_qs);
    ASSERT_TRUE(view);
    // The user opened this folder as a project: packages may go into it.
    ProjectEnv::setProjectChosen(true);
    NotebookEditorModel &m = view->model();

    QTest::mouseClick(view->packagesButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->installSheet() && view->installSheet()->isVisible(); }));
    PackageInstallSheet *sheet = view->installSheet();
    // --no-index keeps pip away from the package index and --find-links points it to the folder,
    // so the install needs no network.
    QTest::keyClicks(sheet->field(), u"vantle-tiny --no-index --find-links "_qs + wheels.path());
    QTest::mouseClick(sheet->installButton(), Qt::LeftButton);
    // The sheet goes at once, while the install is still under way; banner and progress in the
    // notebook take over.
    ASSERT_TRUE(waitUntil([&] { return !view->installSheet(); }));
    ASSERT_TRUE(m.banner());
    // The banner lists the words of the field, split at spaces and joined with commas. A folder
    // with a space in its path would fall into two entries.
    EXPECT_EQ(*m.banner(), u"Installing vantle-tiny, --no-index, --find-links, "_qs + wheels.path() + u"…"_qs);
    EXPECT_TRUE(view->installProgress()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !m.installing(); }, 60000));
    EXPECT_FALSE(view->installProgress()->isVisible());
    EXPECT_EQ(m.banner(), u"Installed into .venv/ — `python <file>` in this project imports it while .venv is active."_qs);
    // This file marks a folder as a virtual environment, so the package went into the project's
    // own and not into the system's Python.
    EXPECT_TRUE(project.exists(u".venv/pyvenv.cfg"_qs));

    NotebookCellRow *row = awaitRow(*view, 0);
    ASSERT_TRUE(row);
    QTest::mouseClick(row->runButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return row->label()->text() == u"[1]"_qs; }, 30000));
    // The value of the last expression in the cell, not printed text, so there is no line break at
    // the end.
    EXPECT_EQ(row->outputLabel()->text(), u"42"_qs) << "a cell imports the installed package";

    // The console's pip reaches the same installer.
    view->requestClose();
    TerminalView *screen = window->findChild<TerminalView *>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }));
    const std::optional<TerminalLine> list = cardAnswering(*screen, u"pip list"_qs);
    ASSERT_TRUE(list);
    // The card repeats the command as it was typed: pip here, pip3 for the removal below.
    EXPECT_TRUE(list->html->contains(u"$ pip"_qs));
    EXPECT_TRUE(list->html->contains(u"Package"_qs)) << list->html->toStdString();
    const std::optional<TerminalLine> removed = cardAnswering(*screen, u"pip3 uninstall vantle-tiny"_qs);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->html->contains(u"$ pip3"_qs));
    EXPECT_TRUE(removed->html->contains(u"Removed: vantle-tiny"_qs)) << removed->html->toStdString();
    // Read after the uninstall: the log still starts with the listing, so a later command does not
    // write over an earlier one.
    EXPECT_TRUE(project.read(u".vantle/pip.log"_qs).startsWith("$ pip list\n\n"));
}

TEST_F(NotebookInAppTest, ask_ai_rewrites_a_cell_saves_and_undoes_and_a_failure_shows_the_alert)
{
    project.write(u"ai.ipynb"_qs, notebookBytes({u"print('old')"_qs, u"x = 1"_qs}));
    NotebookView *view = openInTab(u"ai.ipynb"_qs);
    ASSERT_TRUE(view);
    NotebookEditorModel &m = view->model();
    NotebookCellRow *row = awaitRow(*view, 0);
    ASSERT_TRUE(row);
    // The cell is run first so that it has an output and a count for the rewrite to clear.
    QTest::mouseClick(row->runButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return row->label()->text() == u"[1]"_qs; }, 30000));

    // Set before the request is made. The answer is a marker followed by JSON, with the new source
    // under "code".
    runtime().setAnswer(u"nb_ai.rewrite"_qs, u"@@AICELL@@{\"code\": \"print('new')\"}"_qs);
    // The entries depend on the state of the cell, so the menu is built anew before an action is
    // looked up in it.
    row->rebuildMenu();
    QAction *ask = nullptr;
    for (QAction *action : row->cellMenu()->actions())
        if (action->text() == u"Ask AI to change this")
            ask = action;
    ASSERT_TRUE(ask);
    ask->trigger();
    ASSERT_TRUE(waitUntil([&] { return view->aiSheet() && view->aiSheet()->isVisible(); }));
    QTest::keyClicks(view->aiSheet()->promptField(), u"say new"_qs);
    QTest::mouseClick(view->aiSheet()->writeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !m.aiWorking(); }, 30000));
    EXPECT_FALSE(view->aiSheet());
    EXPECT_EQ(m.notebook().cells.at(0).source, u"print('new')"_qs);
    // Old output beside new code would be wrong, so the rewrite removes both the output and the
    // count.
    EXPECT_EQ(row->outputLabel()->isVisible(), false) << "the outputs are cleared";
    EXPECT_EQ(row->label()->text(), u"[ ]"_qs);
    // The rewrite is saved without a save command.
    EXPECT_EQ(onDisk(u"ai.ipynb"_qs).cells.at(0).source, u"print('new')"_qs);
    EXPECT_EQ(m.banner(), u"Cell rewritten. Undo is in the cell's ⋯ menu."_qs);
    const auto calls = runtime().calls(u"nb_ai"_qs, u"rewrite"_qs);
    // One press of the button makes one request.
    ASSERT_EQ(calls.size(), 1);

    // Undo is offered once a rewrite has happened, so the menu has to be built again.
    row->rebuildMenu();
    QAction *undo = nullptr;
    for (QAction *action : row->cellMenu()->actions())
        if (action->text() == u"Undo AI edit")
            undo = action;
    ASSERT_TRUE(undo);
    undo->trigger();
    EXPECT_EQ(m.notebook().cells.at(0).source, u"print('old')"_qs);
    // Undo is written to disk as well; otherwise the file would keep the rewritten cell.
    EXPECT_EQ(onDisk(u"ai.ipynb"_qs).cells.at(0).source, u"print('old')"_qs);

    // The same marker, but with "error" in place of "code".
    runtime().setAnswer(u"nb_ai.rewrite"_qs, u"@@AICELL@@{\"error\": \"The model is busy.\"}"_qs);
    // Asks through the model this time, for the second cell, which has not been rewritten.
    m.askAI(m.notebook().cells.at(1).id);
    ASSERT_TRUE(waitUntil([&] { return view->aiSheet() != nullptr; }));
    QTest::keyClicks(view->aiSheet()->promptField(), u"anything"_qs);
    QTest::mouseClick(view->aiSheet()->writeButton(), Qt::LeftButton);
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            alert = view->findChild<QMessageBox *>(u"aiErrorAlert"_qs);
            return alert && alert->isVisible();
        },
        30000));
    EXPECT_EQ(alert->windowTitle(), u"Couldn't write the cell"_qs);
    EXPECT_EQ(alert->text(), u"The model is busy."_qs);
    // A failed request leaves the cell as it was.
    EXPECT_EQ(m.notebook().cells.at(1).source, u"x = 1"_qs);
    // Answers the alert, so it is not left open when the test ends.
    alert->buttons().first()->click();
}

TEST_F(NotebookInAppTest, the_full_screen_cell_edits_and_runs_with_its_output_and_closing_saves)
{
    project.write(u"big.ipynb"_qs, notebookBytes({u"print('a')"_qs}));
    NotebookView *view = openInTab(u"big.ipynb"_qs);
    ASSERT_TRUE(view);
    NotebookEditorModel &m = view->model();
    NotebookCellRow *row = awaitRow(*view, 0);
    ASSERT_TRUE(row);
    QTest::mouseClick(row->zoomDot()->buttonWidget(WindowControls::Button::zoom), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->fullScreen() && view->fullScreen()->isVisible(); }));
    CellFullScreen *full = view->fullScreen();
    QTest::mouseClick(full->codeEditor()->editButton(), Qt::LeftButton);
    QPlainTextEdit *editor = full->codeEditor()->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->isVisible(); }));
    // The new line has to follow the existing code, wherever the cursor was when editing began.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, u"print('b')"_qs);
    EXPECT_TRUE(m.dirty());
    QTest::mouseClick(full->runButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return full->outputArea()->isVisible(); }, 30000));
    // The output area can appear with the first output, so the end of the run is waited for before
    // the whole text is compared.
    ASSERT_TRUE(waitUntil([&] { return m.runningCells().isEmpty(); }, 30000));
    // Both lines show that the run took the edited text, though nobody had saved it.
    EXPECT_EQ(full->outputLabel()->text(), u"a\nb\n"_qs);
    // The cursor is still at the end of the second line, so the comment lands behind print('b').
    QTest::keyClicks(editor, u"  # kept"_qs);
    EXPECT_TRUE(m.dirty());
    // Closing has to save what was typed after the run; no save key is pressed in this test.
    QTest::mouseClick(full->closeDot()->buttonWidget(WindowControls::Button::close), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view->fullScreen(); }));
    EXPECT_FALSE(m.dirty());
    EXPECT_EQ(onDisk(u"big.ipynb"_qs).cells.at(0).source, u"print('a')\nprint('b')  # kept"_qs);
}

} // namespace
} // namespace vantle::test
