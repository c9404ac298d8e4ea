#include "notebooks-screen/NotebookView.h"

#include "core/ChildEnvironment.h"
#include "core/Color.h"
#include "core/ProjectRoot.h"
#include "core/ProjectStore.h"
#include "core/ThemeStore.h"
#include "notebooks-screen/AddCellBar.h"
#include "notebooks-screen/NotebookCellList.h"
#include "notebooks-screen/NotebookCellRow.h"
#include "notebooks/DeviceKernel.h"
#include "notebooks/NoRemoteKernel.h"
#include "notebooks/NotebookEditorModel.h"
#include "render/MarkdownCellView.h"
#include "render/RenderedMarkdown.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QDialog>
#include <QDir>
#include <QVBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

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

class NotebookViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ChildEnvironment::resetForTesting();
        ProjectStore::resetSharedForTesting();
        ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        bridge = std::make_unique<PythonBridge>();
        bridge->setWorkingFolderProvider([] { return currentProjectRootPath(); });
    }
    void TearDown() override
    {
        if (view)
            project.write(u".vantle/go"_qs, "");
        if (view)
            waitUntil([&] { return view->model().runningCells().isEmpty(); }, 30000);
        view.reset();
        bridge.reset();
        ChildEnvironment::resetForTesting();
    }

    NotebookView &show(const QString &name, const QByteArray &content)
    {
        project.write(name, content);
        auto device = std::make_shared<DeviceKernel>(*bridge, nullptr);
        auto model = std::make_unique<NotebookEditorModel>(
            project.filePath(name), [device](KernelBackend backend) -> std::shared_ptr<NotebookKernel> {
                if (backend == KernelBackend::device)
                    return device;
                return std::make_shared<NoRemoteKernel>();
            });
        model->setLivePollInterval(20);
        view = std::make_unique<NotebookView>(std::move(model), theme, [this] { ++dismissed; });
        view->resize(820, 900);
        view->show();
        waitUntil([&] { return view->model().loaded(); });
        return *view;
    }

    FakeRuntime runtime;
    TempProject project;
    // The shared store: rendered markdown follows it.
    ThemeStore &theme = ThemeStore::shared();
    std::unique_ptr<PythonBridge> bridge;
    std::unique_ptr<NotebookView> view;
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
    NotebookView &v = show(
        u"look.ipynb"_qs,
        bytes({cellJson("markdown", u"# Sales\nA **short** look at the numbers."_qs),
               cellJson("code", u"import statistics\nprint('mean', statistics.mean([3, 5.4]))"_qs, streamOutput, 3),
               cellJson("code", u"1 / 0"_qs, errorOutput, 4),
               cellJson("code", u"import os, time\nprint('working…')\nwhile not "
                                u"os.path.exists('.vantle/go'):\n    time.sleep(0.01)"_qs)}));
    NotebookEditorModel &m = v.model();
    const QUuid running = m.notebook().cells.at(3).id;
    m.startRun(running);
    NotebookCellRow *row = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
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

    const QString shots = qEnvironmentVariable("VANTLE_SCREENSHOT_DIR");
    const AppTheme before = theme.theme();
    int reports = 0;
    QObject::connect(markdown->markdownView(), &MarkdownCellView::heightReported, [&] { ++reports; });
    for (const AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        const int seen = reports;
        const bool changes = theme.theme() != look;
        theme.setTheme(look);
        if (changes) {
            EXPECT_TRUE(waitUntil([&] { return reports > seen; }, 30000)) << "the page reloads in the new look";
        }
        QTest::qWait(100);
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
        if (!shots.isEmpty())
            picture.save(QDir(shots).filePath(u"notebook-%1.png"_qs.arg(rawValue(look))));
    }
    theme.setTheme(before);
}

TEST_F(NotebookViewTest, cards_are_built_only_near_the_visible_part)
{
    QJsonArray cells;
    for (int i = 0; i < 200; ++i)
        cells.append(cellJson("code", u"x = %1"_qs.arg(i)));
    NotebookView &v = show(u"long.ipynb"_qs, bytes(cells));
    ASSERT_TRUE(waitUntil([&] { return v.cellList()->row(v.model().notebook().cells.at(0).id) != nullptr; }));
    QTest::qWait(50);
    const qsizetype first = v.cellList()->builtRows();
    EXPECT_LT(first, 40);
    EXPECT_FALSE(v.cellList()->row(v.model().notebook().cells.at(199).id));
    v.cellList()->verticalScrollBar()->setValue(v.cellList()->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return v.cellList()->row(v.model().notebook().cells.at(199).id) != nullptr; }));
    QTest::qWait(50);
    EXPECT_LT(v.cellList()->builtRows(), 80);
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
        added = v.cellList()->row(m.notebook().cells.at(1).id);
        return added && added->bodyMode() == NotebookCellRow::BodyMode::markdownEdit;
    }));
    EXPECT_EQ(added->label()->text(), u"md"_qs);

    // The cell menu: "Make code", then delete.
    added->rebuildMenu();
    QStringList items;
    for (QAction *action : added->cellMenu()->actions())
        if (!action->isSeparator())
            items << action->text();
    EXPECT_EQ(items, (QStringList{u"Edit"_qs, u"Ask AI to change this"_qs, u"Make code"_qs, u"Clear output"_qs,
                                  u"Delete"_qs}));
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
    EXPECT_EQ(Notebook::read(project.filePath(u"a.ipynb"_qs)).notebook->cells.size(), 2);
}

TEST_F(NotebookViewTest, a_hosting_sheet_closes_through_the_editor_so_changes_are_saved_first)
{
    project.write(u"hosted.ipynb"_qs, bytes({cellJson("code", u"x"_qs)}));
    QDialog sheet;
    auto model = std::make_unique<NotebookEditorModel>(
        project.filePath(u"hosted.ipynb"_qs), [](KernelBackend) { return std::make_shared<NoRemoteKernel>(); });
    auto *hosted = new NotebookView(std::move(model), theme, {}, &sheet);
    sheet.setLayout(new QVBoxLayout);
    sheet.layout()->addWidget(hosted);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return hosted->model().loaded(); }));
    NotebookEditorModel &m = hosted->model();
    m.setSource(m.notebook().cells.at(0).id, u"y = 2"_qs);

    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(m.dirty());
    EXPECT_EQ(Notebook::read(project.filePath(u"hosted.ipynb"_qs)).notebook->cells.at(0).source, u"y = 2"_qs);
}

} // namespace
} // namespace vantle::test
