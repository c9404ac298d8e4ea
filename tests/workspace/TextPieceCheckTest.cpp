#include "workspace/TextPieceCheck.h"

#include <gtest/gtest.h>

namespace {

struct Checked
{
    bool ok;
    bool validUtf8;
    bool lineTooLong;
    qsizetype longest;
};

Checked checkInPieces(const QByteArray &text, qsizetype limit, qsizetype pieceSize)
{
    TextPieceCheck check(limit);
    for (qsizetype at = 0; at < text.size(); at += pieceSize)
        if (!check.add(QByteArrayView(text).sliced(at, std::min(pieceSize, text.size() - at))))
            break;
    const bool ok = check.finish();
    return {ok, check.validUtf8(), check.lineTooLong(), check.longestLine()};
}

// Wherever the pieces are cut, even inside a character, the verdict is the
// one for the whole text.
TEST(TextPieceCheckTest, a_text_cut_anywhere_is_judged_as_a_whole)
{
    const struct
    {
        const char *name;
        QByteArray text;
        qsizetype limit;
        Checked expected;
    } cases[] = {
        {"letters of two, three and four bytes",
         "caf\xc3\xa9 \xe2\x98\x95 \xf0\x9d\x84\x9e\nok",
         8,
         {true, true, false, 8}},
        {"Latin-1", "caf\xe9 au lait\n", 80, {false, false, false, 0}},
        {"a character cut off at the end", "ok \xe2\x82", 80, {false, false, false, 0}},
        {"an overlong slash", "a\xc0\xaf", 80, {false, false, false, 0}},
        {"a surrogate half", "a\xed\xa0\x80", 80, {false, false, false, 0}},
        {"lines at the limit", "abcde\nabcde", 5, {true, true, false, 5}},
        {"a line over the limit, measured to its end", "ab\nabcdefghij\nabc", 5, {false, true, true, 10}},
        {"the last line over the limit", "ab\nabcdefg", 5, {false, true, true, 7}},
    };
    for (const auto &item : cases) {
        for (qsizetype pieceSize = 1; pieceSize <= item.text.size(); ++pieceSize) {
            const Checked got = checkInPieces(item.text, item.limit, pieceSize);
            EXPECT_EQ(got.ok, item.expected.ok) << item.name << ", pieces of " << pieceSize;
            EXPECT_EQ(got.validUtf8, item.expected.validUtf8) << item.name << ", pieces of " << pieceSize;
            EXPECT_EQ(got.lineTooLong, item.expected.lineTooLong) << item.name << ", pieces of " << pieceSize;
            if (item.expected.validUtf8)
                EXPECT_EQ(got.longest, item.expected.longest) << item.name << ", pieces of " << pieceSize;
        }
    }
}

} // namespace
