#include "bridges/TerminalScreen.h"

#include <gtest/gtest.h>

#include <vector>

// What a VT100 does with saving and restoring the cursor and with column
// mode, sequence by sequence, as vttest's screen tests send them: checked on
// the cells, their attributes and the cursor.
namespace {

constexpr int Rows = 5;
constexpr int Columns = 10;

struct CellAttributes
{
    int row;
    int column;
    bool bold;
    bool underline;
};

struct Case
{
    const char *name;
    QByteArray input;
    // Every row, joined with line feeds, trailing blanks removed.
    QString screen;
    QPoint cursor;
    std::vector<CellAttributes> cells = {};
};

const QString Line = QStringLiteral("\u2500");

QString lines(int count)
{
    return Line.repeated(count);
}

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        // vttest's save/restore screen: line drawing saved, ASCII set for the
        // "A", the line drawing back after the restore.
        {"the designated set comes back",
         "\033[3;1H\033(0\033)B\x0fqq\0337\033[1;1H\033[m\033(BA\0338qq",
         "A\n\n" + lines(4) + "\n\n",
         {4, 2}},
        {"the shifted-in set comes back", "\033)0\x0eqq\0337\x0f\033[2;1HA\0338qq", lines(4) + "\nA\n\n\n", {4, 0}},
        {"CSI s and u keep the set too", "\033(0qq\033[s\033(B\033[2;1HA\033[uqq", lines(4) + "\nA\n\n\n", {4, 0}},
        {"mode 1048 keeps the set too",
         "\033(0q\033[?1048h\033(B\033[2;1HA\033[?1048lq",
         lines(2) + "\nA\n\n\n",
         {2, 0}},
        {"the attributes come back",
         "\033[1;4mab\0337\033[m\033[2;1Hc\0338d",
         "abd\nc\n\n\n",
         {3, 0},
         {{0, 2, true, true}, {1, 0, false, false}}},
        {"origin mode comes back", "\033[3;5r\033[?6h\0337\033[?6l\0338\033[1;1HO", "\n\nO\n\n", {1, 2}},
        {"a pending wrap comes back", "\033[1;10HA\0337\033[4;1HB\0338C", "         A\nC\n\nB\n", {1, 1}},
        {"a restore in place wraps once", "\033[1;10HA\0337\0338C", "         A\nC\n\n\n", {1, 1}},
        {"a wrap is no longer pending once the cursor moved",
         "\033[1;10HA\033[1;10H\0337\033[4;1HB\0338C",
         "         C\n\n\nB\n",
         {9, 0}},
        {"no wrap is pending without autowrap",
         "\033[?7l\033[1;10HA\0337\033[4;1HB\0338C",
         "         C\n\n\nB\n",
         {9, 0}},
        {"nothing saved restores the ASCII set", "\033(0\0338q", "q\n\n\n\n", {1, 0}},
        {"a reset forgets what was saved", "\033(0\0337\033c\0338q", "q\n\n\n\n", {1, 0}},
        // Column mode clears, homes and resets the margins: the line feed on
        // the last row scrolls the whole screen, so "A" leaves it.
        {"132 columns clear, home and reset the margins",
         "hello\r\nworld\033[2;4r\033[3;3H\033[?3hA\033[5;1HB\n",
         "\n\n\nB\n",
         {1, 4}},
        {"80 columns clear and home", "abc\r\ndef\033[?3l", "\n\n\n\n", {0, 0}},
        // An erase takes the underlined pen, but erased cells stay bare.
        {"erased cells are not underlined",
         "\033[4mab \033[K",
         "ab\n\n\n\n",
         {3, 0},
         {{0, 2, false, true}, {0, 5, false, false}}},
    };
    return all;
}

void expectScreen(const TerminalScreen &screen, const Case &c, const char *how)
{
    SCOPED_TRACE(std::string(c.name) + ", " + how);
    EXPECT_EQ(screen.columns(), Columns);
    EXPECT_EQ(screen.screenText(), c.screen);
    EXPECT_EQ(screen.cursor(), c.cursor);
    for (const CellAttributes &expected : c.cells) {
        const TerminalCell cell = screen.cell(expected.row, expected.column);
        EXPECT_EQ(cell.bold, expected.bold) << expected.row << "," << expected.column;
        EXPECT_EQ(cell.underline, expected.underline) << expected.row << "," << expected.column;
    }
}

TEST(TerminalEscapeSequenceTest, saving_the_cursor_and_column_mode_do_what_a_vt100_does)
{
    for (const Case &c : cases()) {
        TerminalScreen whole(Rows, Columns);
        whole.feed(c.input);
        expectScreen(whole, c, "in one piece");

        // The child's output reaches the screen in chunks that may split
        // any sequence.
        TerminalScreen bytewise(Rows, Columns);
        for (char byte : c.input)
            bytewise.feed(QByteArray(1, byte));
        expectScreen(bytewise, c, "byte by byte");
    }
}

} // namespace
