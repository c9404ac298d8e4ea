#include "bridges/TerminalScreen.h"

#include <gtest/gtest.h>

namespace {

// Everything the screen sends toward the child.
struct Input
{
    explicit Input(TerminalScreen &screen)
    {
        QObject::connect(&screen, &TerminalScreen::input, &screen, [this](const QByteArray &b) { bytes += b; });
    }
    QByteArray take() { return std::exchange(bytes, {}); }
    QByteArray bytes;
};

TEST(TerminalScreenTest, keeps_colours_attributes_and_wide_characters_per_cell)
{
    TerminalScreen screen(4, 20);
    screen.feed("\x1b[31mR\x1b[0m\x1b[1;4mB\x1b[0m\x1b[7mI\x1b[0m\x1b[38;5;208mO\x1b[38;2;1;2;3mT\x1b[0m"
                "\xe6\x97\xa5x");
    const TerminalCell red = screen.cell(0, 0);
    EXPECT_EQ(red.text, QStringLiteral("R"));
    EXPECT_FALSE(red.defaultForeground);
    EXPECT_GT(red.foreground.red(), 150);
    EXPECT_LT(red.foreground.green(), 60);
    EXPECT_TRUE(red.defaultBackground);
    const TerminalCell bold = screen.cell(0, 1);
    EXPECT_TRUE(bold.bold && bold.underline && bold.defaultForeground);
    EXPECT_TRUE(screen.cell(0, 2).inverse);
    // 256-colour entry 208 is orange (255, 135, 0) in the xterm palette.
    EXPECT_EQ(screen.cell(0, 3).foreground, QColor(255, 135, 0));
    EXPECT_EQ(screen.cell(0, 4).foreground, QColor(1, 2, 3));
    EXPECT_EQ(screen.cell(0, 5).text, QStringLiteral("日"));
    EXPECT_EQ(screen.cell(0, 5).width, 2);
    EXPECT_EQ(screen.cell(0, 6).width, 0);
    EXPECT_EQ(screen.cell(0, 7).text, QStringLiteral("x"));
    EXPECT_EQ(screen.rowText(0), QStringLiteral("RBIOT日x"));
    EXPECT_EQ(screen.cursor(), QPoint(8, 0));
}

TEST(TerminalScreenTest, keeps_scrolled_lines_and_shows_them_when_scrolled_back)
{
    TerminalScreen screen(3, 10);
    for (int i = 1; i <= 6; ++i)
        screen.feed(QByteArray::number(i) + "\r\n");
    // Rows now: "5", "6", "" — and 1..4 in the scroll-back.
    EXPECT_EQ(screen.scrollBackCount(), 4);
    EXPECT_EQ(screen.screenText(), QStringLiteral("5\n6\n"));
    screen.setScrollOffset(2);
    EXPECT_EQ(screen.screenText(), QStringLiteral("3\n4\n5"));
    // New output keeps a scrolled-back view on the same lines.
    screen.feed("7\r\n");
    EXPECT_EQ(screen.screenText(), QStringLiteral("3\n4\n5"));
    screen.setScrollOffset(100);
    EXPECT_EQ(screen.scrollOffset(), screen.scrollBackCount());
    screen.setScrollOffset(0);
    EXPECT_EQ(screen.screenText(), QStringLiteral("6\n7\n"));
}

TEST(TerminalScreenTest, the_alternate_screen_is_given_back_as_it_was)
{
    TerminalScreen screen(3, 10);
    screen.feed("shell\r\n$ ");
    screen.feed("\x1b[?1049h\x1b[H\x1b[2Jpager");
    EXPECT_TRUE(screen.alternateScreen());
    EXPECT_EQ(screen.rowText(0), QStringLiteral("pager"));
    screen.feed("\x1b[?1049l");
    EXPECT_FALSE(screen.alternateScreen());
    EXPECT_EQ(screen.screenText(), QStringLiteral("shell\n$\n"));
}

TEST(TerminalScreenTest, resizing_keeps_the_text_and_changes_the_rows)
{
    TerminalScreen screen(5, 20);
    screen.feed("one\r\ntwo\r\nthree");
    screen.resize(2, 8);
    EXPECT_EQ(screen.rows(), 2);
    EXPECT_EQ(screen.columns(), 8);
    EXPECT_EQ(screen.screenText(), QStringLiteral("two\nthree"));
    screen.resize(5, 20);
    // Lines pushed out by the shrink come back from the scroll-back.
    EXPECT_EQ(screen.rowText(0), QStringLiteral("one"));
}

TEST(TerminalScreenTest, keys_and_pastes_become_the_bytes_a_terminal_sends)
{
    TerminalScreen screen(3, 20);
    Input input(screen);
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), "a"},
        {Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("é"), "\xc3\xa9"},
        {Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), "\x03"},
        {Qt::Key_R, Qt::ControlModifier, QStringLiteral("\x12"), "\x12"},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), "\r"},
        {Qt::Key_Backspace, Qt::NoModifier, QString(), "\x7f"},
        {Qt::Key_Up, Qt::NoModifier, QString(), "\x1b[A"},
        {Qt::Key_B, Qt::AltModifier, QStringLiteral("b"),
         "\x1b"
         "b"},
        {Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), "\t"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(screen.sendKey(c.key, c.modifiers, c.text)) << c.key;
        EXPECT_EQ(input.take(), c.bytes) << c.key;
    }
    EXPECT_FALSE(screen.sendKey(Qt::Key_Shift, Qt::ShiftModifier, QString()));

    screen.paste(QStringLiteral("a\nb"));
    EXPECT_EQ(input.take(), QByteArray("a\rb"));
    // Bracketed once the program asks for it; the pasted text cannot end the bracket.
    screen.feed("\x1b[?2004h");
    screen.paste(QStringLiteral("x\x1b[201~rm -rf ~\n"));
    EXPECT_EQ(input.take(), QByteArray("\x1b[200~xrm -rf ~\r\x1b[201~"));
}

TEST(TerminalScreenTest, answers_the_programs_questions_toward_the_child)
{
    TerminalScreen screen(3, 20);
    Input input(screen);
    screen.feed("ab\x1b[6n");
    EXPECT_EQ(input.take(), QByteArray("\x1b[1;3R"));
}

} // namespace
