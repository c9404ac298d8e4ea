/*
 * Drives the notebook editor model through whole user actions: a test writes a notebook into a
 * temporary project, loads it, edits, runs or saves, then checks both the model and the file read
 * back from disk. Two kinds of time are at work: auto-save and banner delays move when a test
 * advances the manual clock, while loads, cell runs, installs and AI answers take real time and
 * are awaited. Tests on the fixture call open() before anything that reads the model. Cells are
 * followed by id, since inserting and deleting shifts their indexes. The model's plain text and
 * layout helpers are checked without a fixture.
 */
#include "notebooks/NotebookEditorModel.h"

#include "project/ChildEnvironment.h"
#include "project/ProjectEnv.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "notebooks/DeviceKernel.h"
#include "notebooks/NoRemoteKernel.h"
#include "notebooks/PipInstaller.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "ManualEditorClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

namespace vantle::test {
namespace {

using Kind = Notebook::Cell::Kind;

// Each string becomes one code cell without outputs and with a null count, so a cell that has not
// run reads back as having no count. An empty list gives a valid notebook with no cells.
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

// An editor over a notebook file in a temporary project, whose device
// kernel runs cells in the fake runtime on a bridge of its own.
class NotebookEditorModelTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        // The environment is reset here and again in TearDown, so a test neither starts from nor
        // leaves behind what another one set.
        ChildEnvironment::resetForTesting();
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        bridge = std::make_unique<PythonBridge>();
        // The folder is looked up through a callback, so the bridge gets the root that is current
        // when it asks, not a path fixed at construction.
        bridge->setWorkingFolderProvider([] { return currentProjectRootPath(); });
    }
    void TearDown() override
    {
        // The model goes first: its kernel factory holds the device kernel, which was built on the
        // bridge.
        model.reset();
        bridge.reset();
        ChildEnvironment::resetForTesting();
    }

    // Writes the file, builds a fresh model over it and returns once loading has ended, which
    // includes loading that ended in an error. A second call replaces the model, so a reference
    // from an earlier call must not be used after it.
    NotebookEditorModel &open(const QString &name, const QByteArray &content, bool autoSave = false)
    {
        project.write(name, content);
        PythonBridge *b = bridge.get();
        // The installer is taken at this point, so a test that wants one sets it before calling
        // open(). The kernel is made once, outside the factory, so that every request for the
        // device backend gets the same kernel with its variables.
        auto device = std::make_shared<DeviceKernel>(*b, installer);
        model = std::make_unique<NotebookEditorModel>(
            project.filePath(name),
            [device](KernelBackend backend) -> std::shared_ptr<NotebookKernel> {
                if (backend == KernelBackend::device)
                    return device;
                return std::make_shared<NoRemoteKernel>();
            },
            clock);
        model->setRemoteAvailable([] { return false; });
        model->setLivePollInterval(20);
        model->setAutoSave(autoSave);
        model->load();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference. A load that does not end in time marks the test as failed but lets
        // it go on.
        EXPECT_TRUE(waitUntil([&] { return model->loaded(); }));
        return *model;
    }
    // The index counts at the moment of the call and must be in range. Keep the id in a local
    // before inserting or deleting cells.
    QUuid idAt(qsizetype index) const { return model->notebook().cells.at(index).id; }
    // Both parts are needed: a run of all cells counts as busy even at a moment when no single
    // cell is in the running set.
    bool idle() const { return model->runningCells().isEmpty() && !model->runningAll(); }
    // Parses the file anew on each call, so it shows what was written and not what the model
    // holds. The result is dereferenced directly, so the file must be one that parses as a
    // notebook.
    Notebook onDisk(const QString &name) const { return *Notebook::read(project.filePath(name)).notebook; }

    FakeRuntime runtime;
    TempProject project;
    // Shared with the model, so that advancing it here is what makes the model's delays run out.
    std::shared_ptr<ManualEditorClock> clock = std::make_shared<ManualEditorClock>();
    std::unique_ptr<PythonBridge> bridge;
    std::unique_ptr<NotebookEditorModel> model;
    // The device kernel's installer; none answers that installs are not built.
    std::shared_ptr<PackageInstaller> installer;
};

// A rewrite that answers what the test put in `answer`, once `release` is set.
struct ScriptedRewrite
{
    // A failure by default, so a test that sets no answer gets an error and not a rewritten cell.
    NotebookAI::Result answer = NotebookAI::Result::failure(u"unset"_qs);
    bool release = true;
    // One entry for each call: the source, the instruction, then the context strings in order.
    QList<QStringList> asked;

    // The returned function points back to this object, which must therefore live until the last
    // rewrite has ended. As a coroutine lambda it also reads that pointer from the stored function
    // after each suspension, so the function must stay alive too; the parameters are taken by
    // value and live in the coroutine itself.
    NotebookEditorModel::Rewrite function()
    {
        return [this](QString source, QString instruction, QStringList context) -> QCoro::Task<NotebookAI::Result> {
            asked.append(QStringList{source, instruction} + context);
            // While held, the coroutine keeps handing control back to the event loop. The answer
            // is read only after release, so a test may still change it during the wait.
            while (!release) {
                QCoro::Task<> nap = QCoro::sleepFor(std::chrono::milliseconds(5));
                co_await std::move(nap);
            }
            co_return answer;
        };
    }
};

TEST_F(NotebookEditorModelTest, auto_save_writes_two_seconds_after_the_first_change_however_typing_goes_on)
{
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({u"x = 1"_qs}), true);
    const QUuid id = idAt(0);
    int writes = 0;
    // Being the context of the connection, this object cuts it when destroyed. It is declared
    // after the counter, so it goes first and the lambda cannot touch a counter that is gone.
    QObject counting; // the fixture's model outlives the test body
    QObject::connect(&m, &NotebookEditorModel::saved, &counting, [&] { ++writes; });

    m.setSource(id, u"x = 2"_qs);
    // The first change is at 0, so the save is due at 2000. The second change comes at 1500; 499
    // more makes 1999 with nothing written, and the last 1 reaches 2000. Had the second change
    // restarted the wait, the save would come at 3500.
    clock->advance(1500);
    m.setSource(id, u"x = 3"_qs); // does not put the save off
    clock->advance(499);
    EXPECT_EQ(writes, 0);
    clock->advance(1);
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(m.dirty());
    // The one write holds the source as it is at the time of saving, not as it was when the wait
    // began.
    EXPECT_EQ(onDisk(u"a.ipynb"_qs).cells.at(0).source, u"x = 3"_qs);

    m.setSource(id, u"x = 4"_qs); // the next wait starts with the next change
    clock->advance(1999);
    EXPECT_EQ(writes, 1);
    clock->advance(1);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(m.currentPath(), project.filePath(u"a.ipynb"_qs));
}

TEST_F(NotebookEditorModelTest, auto_save_off_writes_only_on_request_and_leaving_active_saves_only_with_it_on)
{
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({u"x = 1"_qs}));
    int writes = 0;
    QObject counting; // the fixture's model outlives the test body
    QObject::connect(&m, &NotebookEditorModel::saved, &counting, [&] { ++writes; });
    m.setSource(idAt(0), u"x = 2"_qs);
    // With auto-save off, neither a long wait nor leaving the active state writes the pending
    // change.
    clock->advance(10000);
    m.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(writes, 0);

    // Turning it on writes nothing by itself; leaving the active state does.
    m.setAutoSave(true);
    clock->advance(10000);
    EXPECT_EQ(writes, 0);
    // Becoming active is not a reason to save. Hidden is, because there is a change; the later
    // switch to inactive finds the notebook unchanged and writes nothing.
    m.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(writes, 0);
    m.applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_EQ(writes, 1);
    m.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(writes, 1) << "nothing changed since";
}

TEST_F(NotebookEditorModelTest, closing_writes_only_a_changed_notebook)
{
    // The bytes are kept for comparison, since a rewrite with the same cells but other formatting
    // would go unnoticed if only the parsed notebook were compared.
    const QByteArray original = notebookBytes({u"x = 1"_qs});
    NotebookEditorModel &m = open(u"a.ipynb"_qs, original);
    EXPECT_TRUE(m.requestClose());
    EXPECT_EQ(project.read(u"a.ipynb"_qs), original) << "opening and closing writes nothing";

    m.setSource(idAt(0), u"y = 2"_qs);
    // Auto-save is off here, so the write comes from closing itself.
    EXPECT_TRUE(m.requestClose());
    EXPECT_EQ(onDisk(u"a.ipynb"_qs).cells.at(0).source, u"y = 2"_qs);
}

TEST_F(NotebookEditorModelTest, a_failed_save_keeps_the_editor_open_with_the_banner_and_auto_save_does_not_retry)
{
    NotebookEditorModel &m = open(u"ro/a.ipynb"_qs, notebookBytes({u"x = 1"_qs}), true);
    // Permissions do not stop root: the folder becomes a plain file, which
    // nobody can write into.
    ASSERT_TRUE(QDir(project.path()).rename(u"ro"_qs, u"ro-gone"_qs));
    project.write(u"ro"_qs, "");
    m.setSource(idAt(0), u"x = 2"_qs);
    // The save falls due and fails. The changed flag stays set, so no new change of the flag
    // occurs and no further wait begins.
    clock->advance(2000);
    ASSERT_TRUE(m.banner());
    EXPECT_TRUE(m.banner()->startsWith(u"Could not save: "_qs)) << m.banner()->toStdString();
    EXPECT_TRUE(m.dirty());
    m.dismissBanner();
    clock->advance(10000);
    EXPECT_FALSE(m.banner()) << "auto-save waits for the next change of the changed flag";

    // Closing makes its own attempt, even though auto-save has given up. The banner that was
    // dismissed coming back shows that the save was tried, and the false answer keeps the editor
    // open.
    EXPECT_FALSE(m.requestClose());
    ASSERT_TRUE(m.banner());
    EXPECT_TRUE(m.banner()->startsWith(u"Could not save: "_qs));
    EXPECT_EQ(m.cell(idAt(0))->source, u"x = 2"_qs) << "the changes stay";
}

TEST_F(NotebookEditorModelTest, the_banner_goes_six_seconds_after_it_came_up_or_at_a_tap)
{
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({}));
    m.setBanner(u"first"_qs);
    // The first line comes up at 0 and the second replaces its text at 4000. Another 1999 makes
    // 5999, still shown; at 6000 the banner goes, only 2000 after the second line was set.
    clock->advance(4000);
    m.setBanner(u"second"_qs); // does not restart the time
    EXPECT_EQ(m.banner(), u"second"_qs);
    clock->advance(1999);
    EXPECT_TRUE(m.banner());
    clock->advance(1);
    EXPECT_FALSE(m.banner());

    m.setBanner(u"third"_qs);
    m.dismissBanner();
    EXPECT_FALSE(m.banner());
    // Dismissing also drops the pending timeout. One left over from the third line would otherwise
    // take the fourth down before its own six seconds were up.
    EXPECT_EQ(clock->pending(), 0);
    m.setBanner(u"fourth"_qs); // a new line has its own six seconds
    clock->advance(5999);
    EXPECT_EQ(m.banner(), u"fourth"_qs);
    clock->advance(1);
    EXPECT_FALSE(m.banner());
}

TEST_F(NotebookEditorModelTest, save_as_checks_the_name_and_keeps_editing_the_copy)
{
    NotebookEditorModel &m = open(u"analysis.ipynb"_qs, notebookBytes({u"x = 1"_qs}));
    project.write(u"taken.ipynb"_qs, "{}");
    m.beginSaveAs();
    EXPECT_EQ(m.saveAsName(), u"analysis.ipynb"_qs);

    // Names that are empty, blank, contain a slash or mean a folder are refused, and each refusal
    // leaves the name open for another try.
    for (const QString &bad : {u""_qs, u"   "_qs, u"a/b"_qs, u"."_qs, u".."_qs}) {
        m.submitSaveAs(bad);
        EXPECT_EQ(m.banner(), u"That filename can't be used."_qs) << bad.toStdString();
    }
    // The extension is added before the check for an existing file, so "taken" collides with
    // taken.ipynb, which must stay untouched.
    m.submitSaveAs(u"taken"_qs);
    EXPECT_EQ(m.banner(), u"taken.ipynb already exists. Pick another name."_qs);
    EXPECT_EQ(project.read(u"taken.ipynb"_qs), "{}");

    // This change is unsaved when the copy is made, so it goes into the copy alone: analysis.ipynb
    // still holds "x = 1" at the end. From then on the title, the kernel id and plain saves all
    // follow the copy.
    m.setSource(idAt(0), u"x = 2"_qs);
    m.submitSaveAs(u"copy"_qs);
    EXPECT_TRUE(project.exists(u"copy.ipynb"_qs));
    EXPECT_EQ(m.title(), u"copy.ipynb"_qs);
    EXPECT_EQ(m.kernelID(), u"copy"_qs);
    EXPECT_FALSE(m.dirty());
    m.setSource(idAt(0), u"x = 3"_qs);
    m.saveCurrent();
    EXPECT_EQ(onDisk(u"copy.ipynb"_qs).cells.at(0).source, u"x = 3"_qs);
    EXPECT_EQ(onDisk(u"analysis.ipynb"_qs).cells.at(0).source, u"x = 1"_qs);
}

TEST_F(NotebookEditorModelTest, cell_menu_and_add_cell_bar_actions)
{
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({u"a"_qs, u"b"_qs}));
    const QUuid a = idAt(0), b = idAt(1);

    // "Code" after a: inserted after it, in edit mode, marked changed.
    const QUuid added = *m.insertCell(Kind::code, a);
    EXPECT_EQ(idAt(1), added);
    EXPECT_EQ(m.editing(), added);
    EXPECT_TRUE(m.dirty());
    EXPECT_EQ(m.notebook().cells.at(1).extras, (QJsonObject{{u"metadata"_qs, QJsonObject()}}));
    // "Markdown" moves edit mode; an anchor that is gone appends.
    const QUuid md = *m.insertCell(Kind::markdown, added);
    EXPECT_EQ(m.editing(), md);
    // The cells go from a, added, md, b to a, md, b. The deleted id then serves as the anchor of
    // the next insert, which has no place to find and lands after b.
    m.deleteCell(added);
    const QUuid appended = *m.insertCell(Kind::code, added);
    EXPECT_EQ(m.notebook().cells.last().id, appended);

    // Kind changes keep outputs; clear output drops the count too.
    m.setSource(b, u"print(1)"_qs);
    m.setKind(b, Kind::markdown);
    EXPECT_EQ(m.cell(b)->source, u"print(1)"_qs);
    m.setKind(b, Kind::code);
    EXPECT_EQ(m.cell(b)->kind, Kind::code);
    m.clearOutput(b);
    EXPECT_TRUE(m.cell(b)->outputs.isEmpty());
    EXPECT_FALSE(m.cell(b)->executionCount);

    // "Use AI" opens the AI sheet on a new code cell that is not in edit mode.
    m.addCellWithAI(b);
    ASSERT_TRUE(m.aiTarget());
    EXPECT_EQ(m.indexOf(*m.aiTarget()), m.indexOf(b) + 1);
    // The cell appended above had put the editor in edit mode; adding a cell with AI ends that as
    // well.
    EXPECT_FALSE(m.editing());
    m.setAITarget(std::nullopt);
    m.askAI(a);
    EXPECT_EQ(m.aiTarget(), a);
    m.setAIWorking(true);
    // The target is emptied first, so that a target found afterwards could only come from the
    // askAI call that has to be ignored.
    m.setAITarget(std::nullopt);
    m.askAI(a);
    EXPECT_FALSE(m.aiTarget()) << "disabled while a rewrite works";
    m.setAIWorking(false);

    // "Undo AI edit" restores and saves at once.
    m.setAIUndo(NotebookEditorModel::AIUndo{a, u"before"_qs});
    // Auto-save is off in this test, so the clean flag and the file on disk show that undoing does
    // its own save. It also empties the undo slot.
    m.undoAIEdit();
    EXPECT_EQ(m.cell(a)->source, u"before"_qs);
    EXPECT_FALSE(m.aiUndo());
    EXPECT_FALSE(m.dirty());
    EXPECT_EQ(onDisk(u"a.ipynb"_qs).cells.at(0).source, u"before"_qs);

    // Deleting every cell leaves none; the expanded cell's sheet closes.
    m.setExpanded(a);
    EXPECT_EQ(m.expandedIndex(), 0);
    // Walks a copy, because deleteCell changes the list being walked. Binding the loop to a member
    // of the temporary keeps the whole copy alive until the loop ends.
    for (const Notebook::Cell &cell : Notebook(m.notebook()).cells)
        m.deleteCell(cell.id);
    EXPECT_TRUE(m.notebook().cells.isEmpty());
    EXPECT_FALSE(m.expanded());
    const QUuid only = *m.insertCell(Kind::code, std::nullopt);
    EXPECT_EQ(idAt(0), only);
}

TEST_F(NotebookEditorModelTest, kernel_id_follows_the_save_target)
{
    NotebookEditorModel &m = open(u"sales 2024 [final].v2.ipynb"_qs, notebookBytes({}));
    // The last extension is dropped, then each space, bracket and remaining dot becomes one
    // underscore. Neighbours are not merged: " [" gives two underscores before "final" and "]."
    // gives two after it.
    EXPECT_EQ(m.kernelID(), u"sales_2024__final__v2"_qs);
}

TEST(NotebookOutputsTest, results_become_output_objects)
{
    const auto stream = [](const char *name, QStringList lines) {
        return QJsonObject{{u"output_type"_qs, u"stream"_qs},
                           {u"name"_qs, QString::fromLatin1(name)},
                           {u"text"_qs, QJsonArray::fromStringList(lines)}};
    };
    // Text is split into lines that keep their breaks, so "a\nb" becomes "a\n" and "b". Parts of
    // the result that are empty or absent produce no stream object, and a stream carries no count.
    EXPECT_EQ(NotebookEditorModel::outputsForResult(CellResult{u"a\nb"_qs, {}, std::nullopt, std::nullopt}, 3),
              (QList<QJsonObject>{stream("stdout", {u"a\n"_qs, u"b"_qs})}));
    // A value that is present but empty still gives an execute_result, with an empty list of
    // lines; only an absent value gives none.
    EXPECT_EQ(NotebookEditorModel::outputsForResult(CellResult{{}, {}, u""_qs, std::nullopt}, 8),
              (QList<QJsonObject>{QJsonObject{{u"output_type"_qs, u"execute_result"_qs},
                                              {u"data"_qs, QJsonObject{{u"text/plain"_qs, QJsonArray()}}},
                                              {u"metadata"_qs, QJsonObject()},
                                              {u"execution_count"_qs, 8}}}));
    const QList<QJsonObject> error
        = NotebookEditorModel::outputsForResult(CellResult{u"o"_qs, u"e"_qs, std::nullopt, u"l1\nl2\n"_qs}, 1);
    // The order is stdout, stderr, error. The error's evalue is the last line of the traceback
    // with its break kept; with no error text at all, the word "error" stands in and the traceback
    // is empty.
    ASSERT_EQ(error.size(), 3);
    EXPECT_EQ(error[1], stream("stderr", {u"e"_qs}));
    EXPECT_EQ(error[2].value(u"evalue"_qs), u"l2\n"_qs);
    EXPECT_EQ(error[2].value(u"traceback"_qs).toArray(), (QJsonArray{u"l1\n"_qs, u"l2\n"_qs}));
    const QJsonObject empty = NotebookEditorModel::outputsForResult(CellResult::failure(u""_qs), 1).at(0);
    EXPECT_EQ(empty.value(u"evalue"_qs), u"error"_qs);
    EXPECT_EQ(empty.value(u"traceback"_qs).toArray(), QJsonArray());
}

TEST(NotebookOutputsTest, code_cell_heights)
{
    // The expected heights fit 26 plus 19 for each line, held between 60 and 520. One line would
    // give 45 and is raised to 60; three give 83. A line wraps after 34 characters, so 35 count as
    // two lines and 68 still do. 25 breaks make 26 lines, exactly 520, and more lines add nothing.
    const std::pair<QString, int> cases[] = {
        {u""_qs, 60},
        {u"short"_qs, 60},
        {u"a\nb"_qs, 64},
        {u"a\nb\nc"_qs, 83},
        {QString(34, u'x'), 60}, {QString(35, u'x'), 64},
        {QString(68, u'x'), 64},
        {QString(25, u'\n'), 520},
        {QString(39, u'\n'), 520},
    };
    for (const auto &[source, height] : cases)
        EXPECT_EQ(NotebookEditorModel::codeCellHeight(source), height) << source.size();
}

TEST_F(NotebookEditorModelTest, a_run_stores_outputs_and_the_next_count_and_saves)
{
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({u"print('hi')\n40 + 2"_qs, u" \t "_qs, u"\n"_qs}));
    // The cell prints and ends in an expression, so it yields two outputs: the printed stream and
    // the value with the run's count. The run saves by itself, as auto-save is off.
    QCoro::waitFor(m.runCell(0));
    const Notebook::Cell &ran = *m.cell(idAt(0));
    EXPECT_EQ(ran.executionCount, 1);
    ASSERT_EQ(ran.outputs.size(), 2);
    EXPECT_EQ(ran.outputs[0].value(u"text"_qs).toArray(), QJsonArray{u"hi\n"_qs});
    EXPECT_EQ(ran.outputs[1].value(u"execution_count"_qs), 1);
    EXPECT_FALSE(m.dirty());
    EXPECT_EQ(onDisk(u"a.ipynb"_qs).cells.at(0).executionCount, 1);

    // Blanks only: nothing happens; line breaks only: it runs.
    QCoro::waitFor(m.runCell(1));
    EXPECT_FALSE(m.cell(idAt(1))->executionCount);
    // The count is 2, so the blank cell skipped before took no number. Running the first cell
    // again then gives 3: the count goes on across the notebook, not per cell.
    QCoro::waitFor(m.runCell(2));
    EXPECT_EQ(m.cell(idAt(2))->executionCount, 2);
    QCoro::waitFor(m.runCell(0));
    EXPECT_EQ(m.cell(idAt(0))->executionCount, 3);

    // Restart keeps outputs and counts; clearing all restarts the count.
    QCoro::waitFor(m.restartKernel());
    EXPECT_EQ(m.banner(), u"Kernel restarted — variables are gone, imports must run again."_qs);
    EXPECT_EQ(m.cell(idAt(0))->executionCount, 3);
    m.clearAllOutputs();
    EXPECT_FALSE(m.dirty());
    EXPECT_FALSE(onDisk(u"a.ipynb"_qs).cells.at(0).executionCount);
    QCoro::waitFor(m.runCell(0));
    EXPECT_EQ(m.cell(idAt(0))->executionCount, 1);
}

TEST_F(NotebookEditorModelTest, run_all_stops_at_a_cell_that_raises)
{
    NotebookEditorModel &m
        = open(u"a.ipynb"_qs, notebookBytes({u"a = 1"_qs, u"raise ValueError('no')"_qs, u"c = 3"_qs}));
    // The flag is set before the call returns. Otherwise the wait for idle() could succeed before
    // the run had begun.
    m.startRunAll();
    EXPECT_TRUE(m.runningAll());
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 30000));
    EXPECT_EQ(m.cell(idAt(0))->executionCount, 1);
    EXPECT_TRUE(m.cell(idAt(1))->hasError());
    EXPECT_FALSE(m.cell(idAt(2))->executionCount);
    EXPECT_EQ(m.banner(), u"Stopped at a cell that raised an error."_qs);
}

TEST_F(NotebookEditorModelTest, overlapping_runs_take_turns_and_each_keeps_its_own_state)
{
    // The first cell loops until a marker file appears in the project folder, which lets the test
    // decide when it ends and keep it executing while the second one is queued.
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({uR"(import os, time
print('first')
while not os.path.exists('.vantle/go'):
    time.sleep(0.01))"_qs,
                                                                u"print('second')"_qs}));
    const QUuid first = idAt(0), second = idAt(1);
    m.startRun(first);
    // The live output may show "first" before its line break arrives.
    ASSERT_TRUE(waitUntil([&] { return m.cell(first)->outputText() == u"first\n"_qs; }, 15000))
        << "live output arrives: " << m.cell(first)->outputText().toStdString();
    m.startRun(second);
    // A queued cell counts as running too, but only one cell executes at a time.
    EXPECT_EQ(m.runningCells(), (QSet<QUuid>{first, second}));
    EXPECT_EQ(m.executingCell(), first);
    // Inserted during the runs, so that an output delivered by position and not by cell id would
    // show up in the wrong place.
    m.insertCell(Kind::code, std::nullopt);

    project.write(u".vantle/go"_qs, "");
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 30000));
    EXPECT_EQ(m.cell(first)->executionCount, 1);
    EXPECT_EQ(m.cell(second)->executionCount, 2);
    EXPECT_EQ(m.cell(second)->outputText(), u"second\n"_qs);
    EXPECT_TRUE(m.notebook().cells.last().outputs.isEmpty()) << "an added cell receives nothing";
}

TEST_F(NotebookEditorModelTest, stop_interrupts_the_executing_cell)
{
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({u"import time\nprint('zz')\ntime.sleep(60)"_qs}));
    const QUuid id = idAt(0);
    m.startRun(id);
    // Waiting for the printed text makes sure that the cell is already executing when the stop
    // comes.
    ASSERT_TRUE(waitUntil([&] { return m.cell(id)->outputText() == u"zz\n"_qs; }, 15000));
    ASSERT_TRUE(m.canStop(id));
    m.stop(id);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 15000));
    EXPECT_TRUE(m.cell(id)->hasError());
    // The exception in the output shows that the cell ended by the interrupt and not by finishing
    // its sleep.
    EXPECT_TRUE(m.cell(id)->outputText().contains(u"KeyboardInterrupt"_qs));
}

TEST_F(NotebookEditorModelTest, remote_without_a_laptop_says_so_and_stores_the_refusal)
{
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({u"1"_qs}));
    // The switch takes place although no host is there, and the banner says so at once. The run
    // then goes to the refusing kernel, whose answer is stored in the cell like any other error.
    m.setBackend(KernelBackend::remote);
    EXPECT_EQ(m.banner(), u"No remote host connected — Settings → Remote (laptop)."_qs);
    QCoro::waitFor(m.runCell(0));
    EXPECT_TRUE(m.cell(idAt(0))->hasError());
    EXPECT_TRUE(m.cell(idAt(0))->outputText().startsWith(u"No remote host is connected"_qs));
    EXPECT_FALSE(m.canStop(idAt(0)));
    m.dismissBanner();
    m.setBackend(KernelBackend::device);
    EXPECT_EQ(m.banner(), u"Cells now run on this computer. Its kernel starts empty."_qs);
}

TEST_F(NotebookEditorModelTest, a_file_that_could_not_be_read_is_never_written)
{
    // Three ways to fail: valid JSON that is not an object, text that is not JSON, and an object
    // whose cells are not a list.
    const std::pair<QString, QByteArray> files[] = {
        {u"list.ipynb"_qs, "[1, 2]"},
        {u"broken.ipynb"_qs, "{not json"},
        {u"cells.ipynb"_qs, R"({"cells": "nope", "nbformat": 4})"},
    };
    for (const auto &[name, content] : files) {
        // Each pass replaces the fixture's model. Auto-save is on, so that a timed write would be
        // caught along with the requested ones.
        NotebookEditorModel &m = open(name, content, true);
        ASSERT_TRUE(m.loadError()) << name.toStdString();
        EXPECT_TRUE(m.writesBlocked());
        m.insertCell(Kind::code, std::nullopt);
        m.clearAllOutputs();
        m.startRunAll();
        QCoro::waitFor(m.runCell(0));
        m.beginSaveAs();
        m.submitSaveAs(u"other"_qs);
        EXPECT_FALSE(m.save(m.saveTarget()));
        m.applicationStateChanged(Qt::ApplicationInactive);
        clock->advance(5000);
        // Closing is allowed, since there is nothing that may be saved; a refusal would leave the
        // user stuck in an editor that cannot write.
        EXPECT_TRUE(m.requestClose());
        EXPECT_EQ(project.read(name), content) << name.toStdString();
        EXPECT_FALSE(project.exists(u"other.ipynb"_qs));
    }
    // The model of the last pass is still in place, so this is the message for unreadable cells. A
    // file whose top level is a list gets a different one below.
    EXPECT_EQ(model->loadError(), NotebookEditorModel::CellsUnreadable);
    open(u"list2.ipynb"_qs, "[1]");
    EXPECT_EQ(model->loadError(), u"This file is not a notebook the app can read."_qs);
    // A JSON object without cells is an empty notebook that can be edited.
    open(u"nocells.ipynb"_qs, "{}");
    EXPECT_FALSE(model->loadError());
    EXPECT_TRUE(model->notebook().cells.isEmpty());
}

} // namespace
} // namespace vantle::test

namespace vantle::test {
namespace {

TEST(NotebookInstallTextTest, names_split_at_spaces_only_and_the_banner_takes_the_last_non_blank_line)
{
    EXPECT_EQ(NotebookEditorModel::packageNames(u"  pandas   requests "_qs), (QStringList{u"pandas"_qs, u"requests"_qs}));
    // Commas, tabs and line breaks do not separate names, so the whole text stays one name. Runs
    // of spaces, also at the ends, produce no empty names.
    EXPECT_EQ(NotebookEditorModel::packageNames(u"a,b\tc\nd"_qs), QStringList{u"a,b\tc\nd"_qs});
    EXPECT_EQ(NotebookEditorModel::packageNames(u"   "_qs), QStringList());
    // Only spaces and tabs count as blank. A single line break is content, which is also why a
    // cell holding just that runs.
    const std::pair<QString, bool> contents[] = {{u""_qs, false}, {u" \t "_qs, false}, {u"\n"_qs, true}, {u" x"_qs, true}};
    for (const auto &[text, content] : contents)
        EXPECT_EQ(NotebookEditorModel::hasContent(text), content) << text.toStdString();
    // Trailing lines of blanks are passed over, and the line found keeps its leading spaces. A
    // reply with nothing but blanks gives no line, which is different from an empty one.
    const std::pair<QString, std::optional<QString>> replies[] = {
        {u"a\n  last one\n \t\n\n"_qs, u"  last one"_qs},
        {u"only"_qs, u"only"_qs},
        {u" \n\t\n"_qs, std::nullopt},
        {u""_qs, std::nullopt},
    };
    for (const auto &[reply, line] : replies)
        EXPECT_EQ(NotebookEditorModel::lastNonBlankLine(reply), line) << reply.toStdString();
}

TEST_F(NotebookEditorModelTest, an_install_shows_its_progress_until_the_reply_and_then_its_last_line)
{
    // The installer gets an empty resource folder, so the install ends in the reply about pip that
    // is checked below.
    QTemporaryDir noResources;
    ProjectEnv::setProjectChosen(true);
    installer = std::make_shared<PipInstaller>(*bridge, noResources.path());
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({u"1"_qs}));
    m.setShowInstall(true);
    m.setInstallText(u"  vantle-tiny   other "_qs);
    int changes = 0;
    QObject counting; // the fixture's model outlives the test body
    QObject::connect(&m, &NotebookEditorModel::installStateChanged, &counting, [&] { ++changes; });
    m.submitInstall();
    EXPECT_FALSE(m.showInstall());
    EXPECT_EQ(m.installText(), QString());
    EXPECT_EQ(m.banner(), u"Installing vantle-tiny, other…"_qs);
    EXPECT_TRUE(m.installing());
    // The banner's own time runs out long before a slow install ends.
    clock->advance(6000);
    EXPECT_FALSE(m.banner());
    EXPECT_TRUE(m.installing()) << "the toolbar still shows the install";
    ASSERT_TRUE(waitUntil([&] { return !m.installing(); }, 30000));
    // One signal for the start and one for the end; the banner running out in between raises none.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(m.banner(), u"pip is not bundled in this build."_qs);

    // Cleared before the next open(), so that the new device kernel is built without an installer.
    // That call also replaces the model behind `m`.
    installer.reset();
    NotebookEditorModel &plain = open(u"b.ipynb"_qs, notebookBytes({u"1"_qs}));
    QCoro::waitFor(plain.installPackages({u"x"_qs}));
    EXPECT_EQ(plain.banner(), QString::fromLatin1(DeviceKernel::NoInstaller));
}

TEST_F(NotebookEditorModelTest, an_ai_rewrite_replaces_the_cell_clears_its_outputs_saves_and_can_be_undone)
{
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({u"print(1)"_qs, u"x = 2"_qs}));
    ScriptedRewrite rewrite;
    m.setRewriter(rewrite.function());
    // Run first, so that the cell has outputs and a count for the rewrite to clear.
    QCoro::waitFor(m.runCell(0));
    const QUuid a = idAt(0);
    ASSERT_TRUE(m.cell(a)->executionCount);

    m.askAI(a);
    m.setAIPrompt(u"  make it loud"_qs);
    rewrite.answer = NotebookAI::Result::success(u"print('LOUD')"_qs);
    // Holding the answer back keeps the model in its working state long enough to check it and to
    // close the sheet.
    rewrite.release = false;
    m.requestAIRewrite();
    EXPECT_TRUE(m.aiWorking());
    EXPECT_FALSE(m.aiActionsEnabled());
    m.setAITarget(std::nullopt); // the sheet closed while working: the answer still lands
    rewrite.release = true;
    ASSERT_TRUE(waitUntil([&] { return !m.aiWorking(); }));
    // The instruction is passed on with its leading spaces, and the context holds the other cell's
    // source, not the target's own.
    EXPECT_EQ(rewrite.asked.value(0), (QStringList{u"print(1)"_qs, u"  make it loud"_qs, u"x = 2"_qs}));
    EXPECT_EQ(m.cell(a)->source, u"print('LOUD')"_qs);
    EXPECT_TRUE(m.cell(a)->outputs.isEmpty());
    EXPECT_FALSE(m.cell(a)->executionCount);
    EXPECT_FALSE(m.dirty());
    EXPECT_EQ(onDisk(u"a.ipynb"_qs).cells.at(0).source, u"print('LOUD')"_qs);
    EXPECT_EQ(m.banner(), u"Cell rewritten. Undo is in the cell's ⋯ menu."_qs);
    ASSERT_TRUE(m.aiUndo());
    EXPECT_EQ(m.aiUndo()->source, u"print(1)"_qs);

    // A failure leaves cell, undo slot and banner alone and raises the alert.
    m.dismissBanner();
    m.askAI(a);
    rewrite.answer = NotebookAI::Result::failure(u"No API key for claude."_qs);
    m.requestAIRewrite();
    // Waits for the error itself, which is the sign that the failure has been handled.
    ASSERT_TRUE(waitUntil([&] { return m.aiError().has_value(); }));
    EXPECT_EQ(m.aiError(), u"No API key for claude."_qs);
    EXPECT_FALSE(m.aiTarget());
    EXPECT_EQ(m.cell(a)->source, u"print('LOUD')"_qs);
    EXPECT_EQ(m.aiUndo()->source, u"print(1)"_qs);
    EXPECT_FALSE(m.banner());
    m.setAIError(std::nullopt);

    m.undoAIEdit();
    EXPECT_EQ(m.cell(a)->source, u"print(1)"_qs);
    EXPECT_TRUE(m.cell(a)->outputs.isEmpty()) << "outputs are not brought back";
    EXPECT_EQ(onDisk(u"a.ipynb"_qs).cells.at(0).source, u"print(1)"_qs);

    // A target deleted before the answer: the answer is dropped.
    m.askAI(idAt(1));
    rewrite.answer = NotebookAI::Result::success(u"gone"_qs);
    rewrite.release = false;
    m.requestAIRewrite();
    // The target disappears while the answer is held. When it arrives, it must neither bring the
    // cell back nor change the other one, and it raises no alert.
    m.deleteCell(idAt(1));
    rewrite.release = true;
    ASSERT_TRUE(waitUntil([&] { return !m.aiWorking(); }));
    EXPECT_EQ(m.notebook().cells.size(), 1);
    EXPECT_FALSE(m.aiError());
}

TEST_F(NotebookEditorModelTest, the_rewrite_banner_shows_only_when_the_save_after_it_worked)
{
    NotebookEditorModel &m = open(u"ro/a.ipynb"_qs, notebookBytes({u"x = 1"_qs}));
    ScriptedRewrite rewrite;
    rewrite.answer = NotebookAI::Result::success(u"x = 2"_qs);
    m.setRewriter(rewrite.function());
    // Permissions do not stop root: the folder becomes a plain file.
    ASSERT_TRUE(QDir(project.path()).rename(u"ro"_qs, u"ro-gone"_qs));
    project.write(u"ro"_qs, "");
    m.askAI(idAt(0));
    m.setAIPrompt(u"two"_qs);
    m.requestAIRewrite();
    ASSERT_TRUE(waitUntil([&] { return !m.aiWorking(); }));
    // The rewrite stays in the model although it could not be saved, and the changed flag stays
    // set. The line about the failed save must not be covered by the one announcing the rewrite.
    EXPECT_EQ(m.cell(idAt(0))->source, u"x = 2"_qs);
    EXPECT_TRUE(m.dirty());
    ASSERT_TRUE(m.banner());
    EXPECT_TRUE(m.banner()->startsWith(u"Could not save: "_qs)) << m.banner()->toStdString();
}

TEST_F(NotebookEditorModelTest, closing_the_full_screen_cell_saves_its_edits)
{
    NotebookEditorModel &m = open(u"a.ipynb"_qs, notebookBytes({u"x = 1"_qs}));
    m.setExpanded(idAt(0));
    m.setSource(idAt(0), u"x = 3"_qs);
    EXPECT_TRUE(m.dirty());
    // Auto-save is off, so the write comes from closing the sheet; setting the source only marked
    // the notebook as changed.
    m.closeExpanded();
    EXPECT_FALSE(m.expanded());
    EXPECT_FALSE(m.dirty());
    EXPECT_EQ(onDisk(u"a.ipynb"_qs).cells.at(0).source, u"x = 3"_qs);
}

} // namespace
} // namespace vantle::test
