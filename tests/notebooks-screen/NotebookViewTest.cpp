/*
 * Drives a NotebookView through its widgets and its model, then checks the widgets, the model and
 * the notebook file on disk against each other. The fixture writes a notebook into a temporary
 * project and opens it with a device kernel on a Python bridge. Cards, sheets and run results
 * appear later through the event loop, so the tests poll for them with waitUntil before touching
 * them. Pointers to cards and sheets hold only while those are open. Teardown lets a waiting cell
 * finish, then drops the view before the bridge its kernel refers to.
 */
#include "notebooks-screen/NotebookView.h"

#include "project/ChildEnvironment.h"
#include "theme/Color.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "theme/ThemeStore.h"
#include "chrome/SheetChrome.h"
#include "notebooks-screen/AIChangeSheet.h"
#include "notebooks-screen/AddCellBar.h"
#include "notebooks-screen/CellFullScreen.h"
#include "notebooks-screen/PackageInstallSheet.h"
#include "notebooks-screen/NotebookCellList.h"
#include "notebooks-screen/NotebookCellRow.h"
#include "notebooks/DeviceKernel.h"
#include "notebooks/NoRemoteKernel.h"
#include "notebooks/NotebookEditorModel.h"
#include "notebooks/OutputPreview.h"
#include "render/MarkdownCellView.h"
#include "render/RenderedMarkdown.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "workspace-screen/SyntaxTextView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QVBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

namespace vantle::test {
namespace {

// Outputs and count go into code cells and are ignored for other kinds. The default count is a
// JSON null, which is how a notebook marks a cell that has not been run.
QJsonObject cellJson(const char *kind, const QString &source, const QJsonArray &outputs = {},
                     QJsonValue count = QJsonValue())
{
    QJsonObject cell{
        {u"cell_type"_qs, QString::fromLatin1(kind)}, {u"source"_qs, source}, {u"metadata"_qs, QJsonObject()}};
    if (QLatin1StringView(kind) == u"code") {
        cell.insert(u"outputs"_qs, outputs);
        cell.insert(u"execution_count"_qs, count);
    }
    return cell;
}

QByteArray bytes(const QJsonArray &cells)
{
    return QJsonDocument(QJsonObject{{u"cells"_qs, cells}, {u"nbformat"_qs, 4}, {u"nbformat_minor"_qs, 5}}).toJson();
}

// Watches every card of a cell list being built, and counts those whose place
// lay beyond the visible part and the margin around it at that moment.
class CardBuilds : public QObject
{
public:
    // A filter on the application sees the events of other objects, so this must exist before the
    // view whose cards it counts. It needs a running QApplication.
    CardBuilds() { qApp->installEventFilter(this); }
    ~CardBuilds() override { qApp->removeEventFilter(this); }

    int built = 0;
    int farAway = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A card goes into its cell's slot, which held nothing but a placeholder's height.
        if (event->type() == QEvent::ChildAdded && watched->objectName() == u"cellSlot"_qs
            && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            note(static_cast<QWidget *>(watched));
        // The event is passed on, so watching does not change how the list builds.
        return false;
    }

private:
    void note(const QWidget *slot)
    {
        const NotebookCellList *list = nullptr;
        // Climbs from the slot to the list that holds it. A slot outside a NotebookCellList ends
        // with no list and is not counted.
        for (const QObject *up = slot->parent(); up && !list; up = up->parent())
            list = qobject_cast<const NotebookCellList *>(up);
        if (!list)
            return;
        ++built;
        const int viewportHeight = list->viewport()->height();
        const int margin = static_cast<int>(viewportHeight * NotebookCellList::BuildMargin);
        // Grows the visible part by one margin above and below. Scrolled to 1000 with a viewport
        // of 600 and a margin of 300, it covers 700 to 1900. It is in the scrolled widget's
        // coordinates, so it can be compared with the slot's geometry as long as the slot is a
        // direct child of that widget.
        const QRect near(0, list->verticalScrollBar()->value() - margin, list->widget()->width(),
                         viewportHeight + 2 * margin);
        if (!slot->geometry().intersects(near))
            ++farAway;
    }
};

class NotebookViewTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;
    TestTheme themeStore;

    void SetUp() override
    {
        // Reset here and again in TearDown, so that one test's child environment does not carry
        // over into the next.
        ChildEnvironment::resetForTesting();
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        bridge = std::make_unique<PythonBridge>();
        // The folder is looked up when the bridge asks, not fixed here, so it follows the open
        // project.
        bridge->setWorkingFolderProvider([] { return currentProjectRootPath(); });
    }
    void TearDown() override
    {
        // A cell may be looping until this file exists in its working folder, the project root.
        // Without the file the wait below would use up its 30 seconds. The view is null when a
        // test has already dropped it.
        if (view)
            project.write(u".vantle/go"_qs, "");
        if (view)
            waitUntil([&] { return view->model().runningCells().isEmpty(); }, 30000);
        // The device kernel holds a reference to the bridge, and the view's model can reach that
        // kernel, so the view has to go first.
        view.reset();
        bridge.reset();
        ChildEnvironment::resetForTesting();
    }

    // Writes the notebook, opens it and waits for the model to load it. The returned view lives
    // until the next call or until `view` is reset, and the references and pointers taken from it
    // end then too.
    NotebookView &show(const QString &name, const QByteArray &content)
    {
        project.write(name, content);
        // Made once outside the factory, so asking for the device backend again gives the same
        // kernel with its state.
        auto device = std::make_shared<DeviceKernel>(*bridge, nullptr);
        auto model = std::make_unique<NotebookEditorModel>(
            project.filePath(name), [device](KernelBackend backend) -> std::shared_ptr<NotebookKernel> {
                if (backend == KernelBackend::device)
                    return device;
                return std::make_shared<NoRemoteKernel>();
            });
        model->setLivePollInterval(20);
        view = std::make_unique<NotebookView>(std::move(model), theme, [this] { ++dismissed; });
        // The size decides which cells lie near the visible part, and so which cards get built.
        view->resize(820, 900);
        view->show();
        waitUntil([&] { return view->model().loaded(); });
        return *view;
    }

    FakeRuntime runtime;
    TempProject project;
    // The shared store: rendered markdown follows it.
    ThemeStore &theme = themeStore;
    // Declared before the view, so it is destroyed after it even without TearDown.
    std::unique_ptr<PythonBridge> bridge;
    std::unique_ptr<NotebookView> view;
    // Counts the calls of the view's dismiss callback, to show that closing happened once.
    int dismissed = 0;
};

TEST_F(NotebookViewTest, a_notebook_with_code_markdown_an_error_and_a_running_cell_in_dark_and_light)
{
    const QJsonArray errorOutput{
        QJsonObject{{u"output_type"_qs, u"error"_qs},
                    {u"ename"_qs, u"Error"_qs},
                    {u"evalue"_qs, u"ZeroDivisionError: division by zero\n"_qs},
                    {u"traceback"_qs, QJsonArray{u"Traceback (most recent call last):\n"_qs,
                                                 u"ZeroDivisionError: division by zero\n"_qs}}}};
    const QJsonArray streamOutput{QJsonObject{
        {u"output_type"_qs, u"stream"_qs}, {u"name"_qs, u"stdout"_qs}, {u"text"_qs, QJsonArray{u"mean 4.2\n"_qs}}}};
    // The last cell prints a line and then loops until .vantle/go exists. That keeps it running
    // for as long as the pictures need; TearDown writes the file.
    NotebookView &v = show(
        u"look.ipynb"_qs,
        bytes({cellJson("markdown", u"# Sales\nA **short** look at the numbers."_qs),
               cellJson("code", u"import statistics\nprint('mean', statistics.mean([3, 5.4]))"_qs, streamOutput, 3),
               cellJson("code", u"1 / 0"_qs, errorOutput, 4),
               cellJson("code", u"import os, time\nprint('working…')\nwhile not "
                                u"os.path.exists('.vantle/go'):\n    time.sleep(0.01)"_qs)}));
    NotebookEditorModel &m = v.model();
    // The JSON gives the cells no ids, so they are read from the loaded model.
    const QUuid running = m.notebook().cells.at(3).id;
    m.startRun(running);
    NotebookCellRow *row = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Looked up again at each poll, because the card may not be built yet when the run
            // starts.
            row = v.cellList()->row(running);
            return row && row->outputLabel()->text() == u"working…\n"_qs;
        },
        30000));
    EXPECT_TRUE(row->stopButton()->isVisible());
    NotebookCellRow *failed = v.cellList()->row(m.notebook().cells.at(2).id);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->label()->text(), u"[4]"_qs);
    EXPECT_TRUE(failed->outputLabel()->styleSheet().contains(u"#b3261e"_qs));
    NotebookCellRow *markdown = v.cellList()->row(m.notebook().cells.at(0).id);
    ASSERT_TRUE(markdown);
    EXPECT_EQ(markdown->label()->text(), u"md"_qs);
    EXPECT_EQ(markdown->bodyMode(), NotebookCellRow::BodyMode::markdownView);
    ASSERT_TRUE(waitUntil([&] { return markdown->markdownView()->cellHeight() > 24; }, 30000));

    const AppTheme before = theme.theme();
    int reports = 0;
    // The view outlives this body (the fixture ends it): the connection must not.
    QObject counting;
    QObject::connect(markdown->markdownView(), &MarkdownCellView::heightReported, &counting, [&] { ++reports; });
    for (const AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        // Taken before the theme is set, so a report that arrives during the call counts as well.
        const int seen = reports;
        // Setting the theme already in use need not reload the page. Waiting for a report then
        // could run into the timeout.
        const bool changes = theme.theme() != look;
        theme.setTheme(look);
        if (changes) {
            EXPECT_TRUE(waitUntil([&] { return reports > seen; }, 30000)) << "the page reloads in the new look";
        }
        if (!screenshotFolder().isEmpty())
            QTest::qWait(100); // the picture only: the repaint in the new look settles
        QImage picture = v.grab().toImage();
        // The rendered markdown is composited apart from its parents: paint its own grab in.
        if (RenderedMarkdown *page = markdown->markdownView()->renderedView()) {
            QPainter painter(&picture);
            const QPoint at = page->mapTo(&v, QPoint(0, 0));
            // The page is transparent over the card.
            painter.fillRect(QRect(at, page->size()), Color::fromHex(theme.palette().surface));
            painter.drawPixmap(at, page->grab());
        }
        EXPECT_FALSE(picture.isNull());
        EXPECT_TRUE(saveScreenshot(picture, u"notebook-%1"_qs.arg(rawValue(look))));
    }
    theme.setTheme(before);
}

TEST_F(NotebookViewTest, cards_are_built_only_near_the_visible_part)
{
    QJsonArray cells;
    for (int i = 0; i < 200; ++i)
        cells.append(cellJson("code", u"x = %1"_qs.arg(i)));
    // Created before show(), so the first cards are counted too.
    CardBuilds builds;
    NotebookView &v = show(u"long.ipynb"_qs, bytes(cells));
    const QUuid first = v.model().notebook().cells.at(0).id;
    const QUuid last = v.model().notebook().cells.at(199).id;
    ASSERT_TRUE(waitUntil([&] { return v.cellList()->row(first) != nullptr; }, 30000));
    EXPECT_FALSE(v.cellList()->row(last));

    // Jumps to the end in one step, which a list that built cards in passing would answer by
    // building the cells in between.
    v.cellList()->verticalScrollBar()->setValue(v.cellList()->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return v.cellList()->row(last) != nullptr; }, 30000));
    EXPECT_TRUE(v.cellList()->row(first)) << "a built card is kept";
    EXPECT_LT(v.cellList()->builtRows(), cells.size()) << "the cards in between are not built on the way";
    // Without this, a filter that saw nothing would let the next check pass.
    EXPECT_GT(builds.built, 0);
    EXPECT_EQ(builds.farAway, 0) << "every card was near the visible part when it was built";
}

TEST_F(NotebookViewTest, the_menu_bars_and_close_follow_the_model)
{
    NotebookView &v = show(u"a.ipynb"_qs, bytes({cellJson("code", u"x"_qs)}));
    NotebookEditorModel &m = v.model();
    EXPECT_FALSE(v.saveAction()->isEnabled()) << "nothing to save yet";
    auto *bar = v.cellList()->findChild<AddCellBar *>();
    ASSERT_TRUE(bar);
    bar->markdownButton()->click();
    EXPECT_EQ(m.notebook().cells.size(), 2);
    EXPECT_TRUE(v.saveAction()->isEnabled());
    NotebookCellRow *added = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // A new markdown cell opens for editing, whereas one loaded from a file shows its rendered
        // text.
        added = v.cellList()->row(m.notebook().cells.at(1).id);
        return added && added->bodyMode() == NotebookCellRow::BodyMode::markdownEdit;
    }));
    EXPECT_EQ(added->label()->text(), u"md"_qs);

    // The cell menu: "Make code", then delete.
    added->rebuildMenu();
    QStringList items;
    // Separators have no text worth comparing, so they are left out of the list.
    for (QAction *action : added->cellMenu()->actions())
        if (!action->isSeparator())
            items << action->text();
    EXPECT_EQ(items, (QStringList{u"Edit"_qs, u"Ask AI to change this"_qs, u"Make code"_qs, u"Clear output"_qs,
                                  u"Delete"_qs}));
    // This index counts separators, unlike the list above. It hits "Make code" as long as no
    // separator comes before that item.
    added->cellMenu()->actions().at(2)->trigger();
    EXPECT_EQ(m.notebook().cells.at(1).kind, Notebook::Cell::Kind::code);

    // The banner goes at a tap.
    m.setBanner(u"hello"_qs);
    EXPECT_TRUE(v.bannerLine()->isVisible());
    QTest::mouseClick(v.bannerLine(), Qt::LeftButton);
    EXPECT_FALSE(v.bannerLine()->isVisible());

    // Closing saves the change and then dismisses.
    v.requestClose();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(m.dirty());
    // Read back from disk, since a cleared dirty flag alone would not prove that the added cell
    // was written.
    EXPECT_EQ(Notebook::read(project.filePath(u"a.ipynb"_qs)).notebook->cells.size(), 2);
}

TEST_F(NotebookViewTest, a_hosting_sheet_closes_through_the_editor_so_changes_are_saved_first)
{
    project.write(u"hosted.ipynb"_qs, bytes({cellJson("code", u"x"_qs)}));
    QDialog sheet;
    // No cell is run here, so a kernel without a backend will do for both choices.
    auto model = std::make_unique<NotebookEditorModel>(
        project.filePath(u"hosted.ipynb"_qs), [](KernelBackend) { return std::make_shared<NoRemoteKernel>(); });
    // The sheet is the parent and deletes the view. The dismiss callback is empty, so the sheet
    // cannot be hidden through it.
    auto *hosted = new NotebookView(std::move(model), theme, {}, &sheet);
    sheet.setLayout(new QVBoxLayout);
    sheet.layout()->addWidget(hosted);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return hosted->model().loaded(); }));
    NotebookEditorModel &m = hosted->model();
    m.setSource(m.notebook().cells.at(0).id, u"y = 2"_qs);

    // The key goes to the sheet, not to the view. A plain QDialog would just hide on Escape, and
    // the edit would be missing from the file read below.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(m.dirty());
    EXPECT_EQ(Notebook::read(project.filePath(u"hosted.ipynb"_qs)).notebook->cells.at(0).source, u"y = 2"_qs);
}

// Saves a picture of each of `sheets` in a dark and a light theme.
void screenshots(ThemeStore &theme, const QList<std::pair<QString, QWidget *>> &sheets)
{
    const AppTheme before = theme.theme();
    for (const AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        if (!screenshotFolder().isEmpty())
            QTest::qWait(50); // the picture only: the repaint in the new look settles
        // The sheets are plain pointers and must stay open until both looks have been taken.
        for (const auto &[name, sheet] : sheets) {
            const QImage picture = sheet->grab().toImage();
            EXPECT_FALSE(picture.isNull()) << name.toStdString();
            EXPECT_TRUE(saveScreenshot(picture, u"%1-%2"_qs.arg(name, rawValue(look))));
        }
    }
    // Puts the earlier look back, so the calling test goes on in the theme it started with.
    theme.setTheme(before);
}

TEST_F(NotebookViewTest, the_install_sheet_keeps_its_text_on_cancel_and_installs_on_its_button_only)
{
    NotebookView &v = show(u"a.ipynb"_qs, bytes({cellJson("code", u"x"_qs)}));
    NotebookEditorModel &m = v.model();
    v.packagesButton()->click();
    ASSERT_TRUE(waitUntil([&] { return v.installSheet() && v.installSheet()->isVisible(); }));
    PackageInstallSheet *sheet = v.installSheet();
    EXPECT_EQ(sheet->chrome()->titleLabel()->text(), u"Install packages"_qs);
    EXPECT_EQ(sheet->size(), QSize(520, 360));
    EXPECT_EQ(sheet->field()->placeholderText(), u"pandas requests"_qs);
    EXPECT_EQ(sheet->footerText(), QString::fromUtf8(PackageInstallSheet::DeviceFooter));
    EXPECT_FALSE(sheet->installButton()->isEnabled());
    // Blanks alone name no package, so the button stays off.
    QTest::keyClicks(sheet->field(), u" \t "_qs);
    EXPECT_FALSE(sheet->installButton()->isEnabled());
    sheet->field()->clear();
    QTest::keyClicks(sheet->field(), u"  alpha   beta "_qs);
    EXPECT_TRUE(sheet->installButton()->isEnabled());
    // Return in a dialog's line edit usually presses the default button, so the sheet has to keep
    // it from installing.
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible()) << "Return does not install";
    EXPECT_FALSE(m.banner());
    screenshots(theme, {{u"notebook-install-sheet"_qs, sheet}});

    sheet->cancelButton()->click();
    // From here on the old sheet pointer must not be used; a reopened sheet is fetched from the
    // view again.
    ASSERT_TRUE(waitUntil([&] { return !v.installSheet(); }));
    EXPECT_FALSE(m.showInstall());
    // The text is kept as typed, blanks included, and fills the sheet when it is opened again.
    EXPECT_EQ(m.installText(), u"  alpha   beta "_qs);

    m.setBackend(KernelBackend::remote);
    m.setShowInstall(true);
    ASSERT_TRUE(waitUntil([&] { return v.installSheet() != nullptr; }));
    EXPECT_EQ(v.installSheet()->footerText(), QString::fromUtf8(PackageInstallSheet::RemoteFooter));
    // Switched while the sheet is open: the typed text has to survive the change of backend.
    m.setBackend(KernelBackend::device);
    EXPECT_EQ(v.installSheet()->field()->text(), u"  alpha   beta "_qs);
    // Clears what is there, so the banner awaited below can only come from this install.
    m.dismissBanner();
    v.installSheet()->installButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !v.installSheet(); }));
    // Installing empties the text, where cancelling kept it.
    EXPECT_EQ(m.installText(), QString());
    // The kernel here has no installer, so the reply comes at once.
    ASSERT_TRUE(waitUntil([&] { return m.banner() == QString::fromLatin1(DeviceKernel::NoInstaller); }));
    EXPECT_FALSE(v.installProgress()->isVisible());
}

TEST_F(NotebookViewTest, the_ask_ai_sheet_names_its_job_and_a_failure_raises_the_alert)
{
    NotebookView &v = show(u"a.ipynb"_qs,
                           bytes({cellJson("code", u"l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8"_qs), cellJson("code", u""_qs)}));
    NotebookEditorModel &m = v.model();
    // The rewriter reads this through a reference, so it must outlive a running task. The task
    // ends only once an answer is set.
    std::optional<NotebookAI::Result> answer;
    m.setRewriter([&answer](QString, QString, QStringList) -> QCoro::Task<NotebookAI::Result> {
        // Holds the request open until the test gives an answer, so the "Working…" state can be
        // checked. Sleeping hands control back to the event loop; a plain loop would block it.
        while (!answer) {
            QCoro::Task<> nap = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await std::move(nap);
        }
        co_return *answer;
    });
    // The second cell is empty, so the sheet offers to write it and shows no current text. The
    // first cell has a source, so it is offered for change.
    m.askAI(m.notebook().cells.at(1).id);
    ASSERT_TRUE(waitUntil([&] { return v.aiSheet() && v.aiSheet()->isVisible(); }));
    EXPECT_EQ(v.aiSheet()->headerLabel()->text(), u"Write this cell"_qs);
    EXPECT_FALSE(v.aiSheet()->currentText());
    v.aiSheet()->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !v.aiSheet(); }));
    EXPECT_FALSE(m.aiTarget());

    m.askAI(m.notebook().cells.at(0).id);
    ASSERT_TRUE(waitUntil([&] { return v.aiSheet() && v.aiSheet()->isVisible(); }));
    AIChangeSheet *sheet = v.aiSheet();
    EXPECT_EQ(sheet->size(), QSize(520, 420));
    EXPECT_EQ(sheet->headerLabel()->text(), u"Change this cell"_qs);
    ASSERT_TRUE(sheet->currentText());
    // The source has eight lines and the sheet shows the first six.
    EXPECT_EQ(sheet->currentText()->text(), u"l1\nl2\nl3\nl4\nl5\nl6"_qs);
    EXPECT_EQ(sheet->writeButton()->text(), u"Write it"_qs);
    EXPECT_FALSE(sheet->writeButton()->isEnabled());
    QTest::keyClicks(sheet->promptField(), u"  \t"_qs);
    EXPECT_FALSE(sheet->writeButton()->isEnabled());
    QTest::keyClicks(sheet->promptField(), u"plot it"_qs);
    EXPECT_TRUE(sheet->writeButton()->isEnabled());
    screenshots(theme, {{u"notebook-ai-sheet"_qs, sheet}});
    sheet->writeButton()->click();
    // Checked straight after the click, without a wait: the button must change before the answer
    // is there.
    EXPECT_EQ(sheet->writeButton()->text(), u"Working…"_qs);
    EXPECT_FALSE(sheet->writeButton()->isEnabled());

    // The rewriter finds this after its current nap of 5 ms and returns it as a failure.
    answer = NotebookAI::Result::failure(u"The model is not reachable."_qs);
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        alert = v.findChild<QMessageBox *>(u"aiErrorAlert"_qs);
        return alert && alert->isVisible();
    }));
    EXPECT_FALSE(v.aiSheet()) << "the answer closes the sheet";
    EXPECT_EQ(alert->text(), u"The model is not reachable."_qs);
    EXPECT_EQ(alert->windowTitle(), u"Couldn't write the cell"_qs);
    // A failed rewrite must leave the source as it was, including the lines the sheet did not
    // show.
    EXPECT_EQ(m.notebook().cells.at(0).source, u"l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8"_qs);
    alert->buttons().first()->click();
    // Closing the alert has to clear the error in the model too, or it would still stand after the
    // user has seen it.
    ASSERT_TRUE(waitUntil([&] { return !m.aiError(); }));
}

TEST_F(NotebookViewTest, the_full_screen_cell_edits_runs_and_shows_its_output_then_closing_saves)
{
    NotebookView &v = show(u"a.ipynb"_qs, bytes({cellJson("code", u"print('hi')"_qs), cellJson("raw", u"raw text"_qs)}));
    NotebookEditorModel &m = v.model();
    const QUuid code = m.notebook().cells.at(0).id;
    NotebookCellRow *row = nullptr;
    // The predicate also stores the pointer, so the row is ready to use once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (row = v.cellList()->row(code)) != nullptr; }));
    row->zoomDot()->buttonWidget(WindowControls::Button::zoom)->click();
    ASSERT_TRUE(waitUntil([&] { return v.fullScreen() && v.fullScreen()->isVisible(); }));
    CellFullScreen *full = v.fullScreen();
    EXPECT_EQ(full->chrome()->titleLabel()->text(), u"Code cell"_qs);
    EXPECT_GE(full->width(), CellFullScreen::MinimumWidth);
    EXPECT_EQ(full->footer()->text(), u"Runs on this computer"_qs);
    EXPECT_FALSE(full->outputArea()->isVisible()) << "no output yet";

    full->codeEditor()->setEditing(true);
    QPlainTextEdit *editor = full->codeEditor()->editor();
    // The typed text must land after the existing line; the expected source depends on the cursor
    // being at the end.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, u"print('there')"_qs);
    // Typing reaches the model directly, with no commit step in between.
    EXPECT_EQ(m.notebook().cells.at(0).source, u"print('hi')\nprint('there')"_qs);
    EXPECT_TRUE(m.dirty()) << "edits here mark the notebook changed";

    full->runButton()->click();
    // Read right after the click, so the spinner has to replace the button at once and not when
    // the first output arrives.
    EXPECT_TRUE(full->spinner()->isVisible());
    EXPECT_FALSE(full->runButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return m.runningCells().isEmpty(); }, 30000));
    EXPECT_TRUE(full->outputArea()->isVisible());
    EXPECT_EQ(full->outputLabel()->text(), u"hi\nthere\n"_qs);
    EXPECT_TRUE(full->outputLabel()->styleSheet().contains(u"#15181c"_qs));
    screenshots(theme, {{u"notebook-full-screen-cell"_qs, full}});

    // Changed after the run, so a save made earlier could not hold this text. Finding it on disk
    // proves that closing saved it.
    m.setSource(code, u"print('edited after the run')"_qs);
    full->closeDot()->buttonWidget(WindowControls::Button::close)->click();
    ASSERT_TRUE(waitUntil([&] { return !v.fullScreen(); }));
    EXPECT_FALSE(m.expanded());
    EXPECT_FALSE(m.dirty());
    EXPECT_EQ(Notebook::read(project.filePath(u"a.ipynb"_qs)).notebook->cells.at(0).source,
              u"print('edited after the run')"_qs);

    // A raw cell is presented like markdown: it gets the markdown editor and has nothing to run,
    // so the run button and the footer are absent.
    m.setExpanded(m.notebook().cells.at(1).id);
    ASSERT_TRUE(waitUntil([&] { return v.fullScreen() != nullptr; }));
    EXPECT_EQ(v.fullScreen()->chrome()->titleLabel()->text(), u"Markdown cell"_qs);
    EXPECT_TRUE(v.fullScreen()->markdownEditor());
    EXPECT_FALSE(v.fullScreen()->runButton());
    EXPECT_FALSE(v.fullScreen()->footer());
    // The sheet is still showing this cell, so it has to notice that its cell is gone and close by
    // itself.
    m.deleteCell(m.notebook().cells.at(1).id);
    EXPECT_TRUE(waitUntil([&] { return !v.fullScreen(); })) << "a deleted cell closes its sheet";
}

// A printout of megabytes in one output, as many lines or as one line: the
// panels show a bounded part with a note of the whole, and a save keeps it all.
TEST_F(NotebookViewTest, a_huge_output_shows_a_bounded_part_with_a_note_and_saves_whole)
{
    // One line has 61 characters, so 95000 of them make 5,795,000 bytes, shown as "5.8 MB". A
    // megabyte counts as a million bytes here.
    const QString manyLines = u"row 123456 value 0.5 path a/b/c and some words to pad it out\n"_qs.repeated(95000);
    // Without line feeds the line limit cannot apply, so this text can be cut by the character
    // limit alone.
    const QString oneLine = QString(6'000'000, u'x');
    const QList<std::pair<QString, QString>> cases{{manyLines, u"5.8 MB"_qs}, {oneLine, u"6.0 MB"_qs}};
    for (const auto &[text, size] : cases) {
        const QJsonArray outputs{QJsonObject{
            {u"output_type"_qs, u"stream"_qs}, {u"name"_qs, u"stdout"_qs}, {u"text"_qs, QJsonArray{text}}}};
        NotebookView &v = show(u"big.ipynb"_qs, bytes({cellJson("code", u"print(big)"_qs, outputs, 1)}));
        NotebookEditorModel &m = v.model();
        const QUuid id = m.notebook().cells.at(0).id;
        NotebookCellRow *row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = v.cellList()->row(id)) != nullptr; }));

        const QString shown = row->outputLabel()->text();
        // The extra 200 characters leave room for the note that follows the cut text.
        EXPECT_LT(shown.size(), OutputPreview::ShownChars + 200);
        // The extra line feed allows for the note standing on a line of its own.
        EXPECT_LE(shown.count(u'\n'), OutputPreview::ShownLines + 1);
        EXPECT_TRUE(shown.startsWith(text.left(100)));
        EXPECT_TRUE(shown.endsWith(u"⋯ Output cut here: "_qs + size + u" in all. The notebook keeps all of it."_qs))
            << shown.right(120).toStdString();

        m.setExpanded(id);
        ASSERT_TRUE(waitUntil([&] { return v.fullScreen() && v.fullScreen()->isVisible(); }));
        // Both panels must cut at the same place and carry the same note.
        EXPECT_EQ(v.fullScreen()->outputLabel()->text(), shown);
        m.setExpanded(std::nullopt);

        // Edits the source but not the output, so the save has a change to write while the output
        // must pass through untouched.
        m.setSource(id, u"print(big)  # edited"_qs);
        ASSERT_TRUE(m.saveCurrent());
        const auto saved = Notebook::read(project.filePath(u"big.ipynb"_qs));
        ASSERT_TRUE(saved.notebook);
        // Compared with the full text, so a model that kept just the shortened preview would fail
        // here.
        EXPECT_EQ(saved.notebook->cells.at(0).outputText(), text) << "the notebook keeps the whole output";
        // Closes this view before the next pass writes a new big.ipynb under the same name. The
        // references to it and its model end here.
        view.reset();
    }
}

} // namespace
} // namespace vantle::test
