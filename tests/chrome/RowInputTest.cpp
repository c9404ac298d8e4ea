/*
 * Checks how a list row reads keys and mouse releases. The key tests go through answer, which
 * turns the callback that ran into a word; the click test feeds hand-made release events to a bare
 * widget.
 */
#include "chrome/RowInput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// What one key press does to a row: "open", "remove" or nothing.
QString answer(int key, bool removable = true)
{
    QString done;
    const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    const auto open = [&] { done = u"open"_qs; };
    const auto remove = [&] { done = u"remove"_qs; };
    // Leaving out the remove callback is how a row says it cannot be removed. The returned flag
    // must agree with whether a callback ran, so an unhandled key can be passed on.
    const bool taken = removable ? RowInput::keyPressed(event, open, remove) : RowInput::keyPressed(event, open);
    EXPECT_EQ(taken, !done.isEmpty()) << key;
    return done;
}

QMouseEvent release(QPointF at, Qt::MouseButton button)
{
    // The released button is no longer held, so the set of pressed buttons is empty.
    return QMouseEvent(QEvent::MouseButtonRelease, at, at, button, Qt::NoButton, Qt::NoModifier);
}

TEST(RowInputTest, return_enter_and_space_open_delete_and_backspace_remove)
{
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        EXPECT_EQ(answer(key), u"open"_qs) << key;
    for (int key : {Qt::Key_Delete, Qt::Key_Backspace})
        EXPECT_EQ(answer(key), u"remove"_qs) << key;
    EXPECT_EQ(answer(Qt::Key_A), QString());
    EXPECT_EQ(answer(Qt::Key_Escape), QString());
}

TEST(RowInputTest, a_row_that_cannot_be_removed_passes_delete_on)
{
    EXPECT_EQ(answer(Qt::Key_Delete, false), QString());
    EXPECT_EQ(answer(Qt::Key_Return, false), u"open"_qs);
}

TEST(RowInputTest, a_click_is_a_left_release_inside_the_row)
{
    QWidget row;
    row.resize(100, 30);
    EXPECT_TRUE(RowInput::isClick(row, release({10, 10}, Qt::LeftButton)));
    EXPECT_FALSE(RowInput::isClick(row, release({10, 10}, Qt::RightButton)));
    // The row is 100 by 30, so x = 150 is past its right edge and y = -1 just above it.
    EXPECT_FALSE(RowInput::isClick(row, release({150, 10}, Qt::LeftButton)));
    EXPECT_FALSE(RowInput::isClick(row, release({10, -1}, Qt::LeftButton)));
}

} // namespace
