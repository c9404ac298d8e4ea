#include "chrome/ShowText.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(ShowText, an_equal_text_keeps_the_cursor_and_a_new_one_replaces_the_text)
{
    QLineEdit field(QStringLiteral("build-box"));
    field.setCursorPosition(3);
    showText(&field, QStringLiteral("build-box"));
    EXPECT_EQ(field.cursorPosition(), 3);

    showText(&field, QStringLiteral("laboratory"));
    EXPECT_EQ(field.text(), QStringLiteral("laboratory"));
    EXPECT_EQ(field.cursorPosition(), 10) << "at the end of the new text";
}

} // namespace
