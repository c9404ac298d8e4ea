/*
 * Tests the terminal from the panel down to the painted pixels: a real shell runs in the project
 * folder, views register their sessions in a shared registry, and the widget draws and selects
 * what the session's screen holds. The shell test polls the screen text, because output arrives in
 * its own time. The painting tests feed escape sequences directly into the screen and compare a
 * grabbed image cell by cell. The others check the resize handle's drag arithmetic and which keys
 * the terminal keeps for itself.
 */
#include "bridges-screen/IntegratedTerminalView.h"
#include "bridges-screen/TerminalPanelView.h"
#include "bridges/TerminalRegistry.h"
#include "bridges/TerminalSession.h"
#include "bridges-screen/TerminalWidget.h"
#include "chrome/ResizeHandle.h"
#include "project/ChildEnvironment.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <csignal>

using namespace vantle::test;

namespace {

class TerminalViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ChildEnvironment::setProjectHome(project.path());
        // Whatever SHELL says, a shell that reads nothing of the test's own.
        QFile rc(ChildEnvironment::realHome() + QStringLiteral("/.zshrc"));
        // A fatal failure in SetUp makes gtest skip the test body, so no shell starts without this
        // file.
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
        // A short fixed prompt makes the screen text independent of the machine's own prompt.
        rc.write("PS1='$ '\n");
    }
    void TearDown() override { ChildEnvironment::resetForTesting(); }

    static QString screenOf(IntegratedTerminalView *view) { return view->session().screen().screenText(); }

    TempProject project;
    // Outlives the views made in the test bodies, which are given it by reference to register in.
    TerminalRegistry terminals;
};

TEST_F(TerminalViewsTest, the_panel_runs_a_shell_in_its_folder_and_new_terminal_gives_a_fresh_one)
{
    TerminalPanelView panel(project.path(), terminals);
    panel.resize(700, 300);
    panel.show();
    IntegratedTerminalView *first = panel.terminal();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(terminals.view(), &first->session());
    first->session().sendToProcess("cd . && pwd\n");
    // Lines are compared whole, so the path has to stand alone, as pwd prints it.
    ASSERT_TRUE(waitUntil([&] { return screenOf(first).split(u'\n').contains(project.path()); }, 10000))
        << screenOf(first).toStdString();
    // The doubled backslashes leave the escapes for the shell's printf. The echoed command
    // therefore shows them as text between the words, and only the printed output contains "red
    // bold inverse true".
    first->session().sendToProcess("printf '\\033[31mred\\033[0m \\033[1;4mbold\\033[0m \\033[7minverse\\033[0m "
                                   "\\033[38;2;80;160;255mtrue\\033[0m \\346\\227\\245\\346\\234\\254\\n'\n");
    ASSERT_TRUE(waitUntil([&] { return screenOf(first).contains(QStringLiteral("red bold inverse true")); }, 10000));
    saveScreenshot(panel, QStringLiteral("terminal-panel"));
    // Taken by value now, because the click below destroys the first view and its session.
    const pid_t oldShell = first->session().process()->pid();
    const QUuid oldID = panel.sessionID();

    QPointer<IntegratedTerminalView> old = first;
    panel.findChild<QToolButton *>(QStringLiteral("newTerminalButton"))->click();
    // The QPointer turns null when the view is destroyed, so the old view has to be gone by the
    // time the click returns.
    EXPECT_TRUE(old.isNull());
    EXPECT_NE(panel.sessionID(), oldID);
    IntegratedTerminalView *second = panel.terminal();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(terminals.view(), &second->session());
    EXPECT_TRUE(second->session().isRunning());
    EXPECT_NE(second->session().process()->pid(), oldShell);
    // The old shell is hung up and reaped.
    EXPECT_TRUE(waitUntil([&] { return ::kill(oldShell, 0) != 0; }, 10000));
}

TEST_F(TerminalViewsTest, a_terminal_going_away_leaves_a_newer_registration_in_place)
{
    auto *earlier = new IntegratedTerminalView(project.path(), terminals);
    auto *later = new IntegratedTerminalView(project.path(), terminals);
    EXPECT_EQ(terminals.view(), &later->session());
    // Leaving clears the registry only when the registered session is the view's own; `earlier`
    // had already been replaced.
    delete earlier;
    EXPECT_EQ(terminals.view(), &later->session());
    delete later;
    EXPECT_EQ(terminals.view(), nullptr);
}

TEST_F(TerminalViewsTest, the_handle_drags_within_its_range_starting_from_where_the_last_drag_left)
{
    // The handle keeps no height of its own here: it reads and writes this variable through the
    // two lambdas, within 120 to 600.
    double height = 220;
    ResizeHandle handle(
        Qt::TopEdge, [&] { return height; }, [&](double h) { height = h; }, 120, 600);
    EXPECT_EQ(handle.height(), ResizeHandle::Thickness);
    struct Step
    {
        double translation;
        bool ends;
        double height;
    };
    // Translations count from the start of a drag, and upward is negative. From 220, -30 gives 250
    // and then -100 gives 320, not 350. After a drag ends the next starts from the height reached:
    // 600 with +40 gives 560, and 120 with -50 gives 170.
    const Step steps[] = {
        {-30, false, 250}, {-100, false, 320}, {-5000, true, 600}, // far up stops at 600
        {+40, false, 560}, {+5000, true, 120}, // far down stops at 120
        {-50, true, 170}, // from where the last drag left
    };
    for (const Step &step : steps) {
        handle.dragChanged(step.translation);
        EXPECT_EQ(height, step.height) << step.translation;
        if (step.ends)
            handle.dragEnded();
    }
}

TEST_F(TerminalViewsTest, paints_colours_on_the_dark_background_and_copies_a_selection)
{
    TerminalSession session;
    TerminalWidget widget(session);
    // A size in whole cells lets pixel positions be computed from column and row.
    widget.resize(widget.cellSize().width() * 40, widget.cellSize().height() * 6);
    session.screen().feed("\x1b[41m   \x1b[0m hello world\r\n\x1b[7mINV\x1b[0m");
    const QImage image = widget.grab().toImage();
    const QSize cell = widget.cellSize();
    // A red cell is red, a blank default one has the panel's background.
    const QColor red = image.pixelColor(cell.width() / 2, cell.height() / 2);
    // Bounds rather than an exact value, since the palette's red need not be pure.
    EXPECT_GT(red.red(), 150);
    EXPECT_LT(red.green(), 60);
    EXPECT_EQ(image.pixelColor(cell.width() * 30, cell.height() * 4), TerminalWidget::backgroundColor());
    // The inverse cell is painted in the foreground colour.
    EXPECT_EQ(image.pixelColor(1, cell.height() + 1), TerminalWidget::foregroundColor());

    // Drag over "hello".
    const auto at = [&](int column, int row) {
        // One pixel inside the column's left edge, at half the row's height.
        return QPoint(column * cell.width() + 1, row * cell.height() + cell.height() / 2);
    };
    QTest::mousePress(&widget, Qt::LeftButton, {}, at(4, 0));
    // Three red blanks and a plain one put "hello" in columns 4 to 8. Releasing at the left edge
    // of column 9 ends the selection before that column.
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, at(9, 0));
    EXPECT_EQ(widget.selectedText(), QStringLiteral("hello"));
    widget.copySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
}

TEST_F(TerminalViewsTest, an_underlined_run_is_one_continuous_line_at_the_same_place_in_every_row)
{
    TerminalSession session;
    TerminalWidget widget(session);
    const QSize cell = widget.cellSize();
    widget.resize(cell.width() * 20, cell.height() * 4);
    // Pure red, underlined: letters and blanks, then bold, then line drawing
    // (a glyph of another font) on the second row; plain text after each run.
    session.screen().feed("\x1b[38;2;255;0;0;4mab  cd\x1b[m xy\r\n"
                          "\x1b[38;2;255;0;0;4mab\x1b[1m  cd\x1b(0qqq\x1b(B\x1b[m xy");
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Equal widths mean one image pixel per widget pixel, which the arithmetic below relies on.
    ASSERT_EQ(image.width(), cell.width() * 20);
    const QRgb red = qRgb(255, 0, 0);
    // The offsets within the row at which the run [0, cells) is red from its
    // first pixel to its last.
    const auto continuousLines = [&](int row, int cells) {
        std::vector<int> offsets;
        for (int y = 0; y < cell.height(); ++y) {
            bool whole = true;
            // Blank cells within the run have no glyph, so only the underline can be red across
            // the full width.
            for (int x = 0; x < cells * cell.width() && whole; ++x)
                whole = image.pixel(x, row * cell.height() + y) == red;
            if (whole)
                offsets.push_back(y);
        }
        return offsets;
    };
    // "ab  cd" covers 6 cells; the second row adds three line-drawing cells for 9. Equal offsets
    // show that neither bold nor the other font moves the line.
    const std::vector<int> first = continuousLines(0, 6);
    const std::vector<int> second = continuousLines(1, 9);
    ASSERT_FALSE(first.empty()) << "no continuous underline under the first run";
    EXPECT_EQ(first, second);
    // The line ends with the run: the blank after it is bare.
    for (int y : first) {
        for (int x = 6 * cell.width(); x < 7 * cell.width(); ++x)
            EXPECT_NE(image.pixel(x, y), red) << x << "," << y;
    }
}

TEST_F(TerminalViewsTest, while_the_terminal_has_focus_window_shortcuts_leave_the_shells_keys_alone)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("other"), &window);
    layout->addWidget(button);
    TerminalSession session;
    auto *terminal = new TerminalWidget(session, &window);
    layout->addWidget(terminal);
    int triggered = 0;
    auto *action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    QObject::connect(action, &QAction::triggered, &window, [&] { ++triggered; });
    window.addAction(action);
    QByteArray typed;
    // Collects the bytes the terminal would pass to its shell.
    QObject::connect(&session.screen(), &TerminalScreen::input, &window, [&](const QByteArray &b) { typed += b; });
    window.show();
    window.activateWindow();
    // Window shortcuts fire only in an active window, so without this the first check could not
    // pass.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    button->setFocus();
    // The counterpart case: with another widget focused, Ctrl+R does reach the window's action.
    QTest::keyClick(button, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);

    terminal->setFocus();
    QTest::keyClick(terminal, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(terminal, Qt::Key_Tab);
    EXPECT_EQ(triggered, 1);
    // Ctrl+R arrives as the control byte 0x12, and Tab as a byte instead of moving the focus.
    EXPECT_EQ(typed, QByteArray("\x12\t"));
    EXPECT_TRUE(terminal->hasFocus());
}

} // namespace
