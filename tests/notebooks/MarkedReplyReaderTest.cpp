/*
 * Checks how MarkedReplyReader splits printed text into the last line that starts with a marker
 * and the remaining output. Each case is fed in several piece sizes and must read the same each
 * time.
 */
#include "notebooks/MarkedReplyReader.h"

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

struct Read
{
    bool hasReply = false;
    bool tooLarge = false;
    QByteArray reply;
    QString output;
    bool operator==(const Read &) const = default;
};

Read readInPieces(const QByteArray &printed, int piece)
{
    MarkedReplyReader reader(QLatin1StringView("@@M@@"), 1000, 2000, 40);
    for (qsizetype at = 0; at < printed.size(); at += piece)
        reader.append(QByteArrayView(printed).sliced(at, std::min<qsizetype>(piece, printed.size() - at)));
    reader.finish();
    // The reply is asked for only when there is one and it fits; otherwise it stays empty in the
    // comparison.
    return Read{reader.hasReply(), reader.replyTooLarge(),
                reader.hasReply() && !reader.replyTooLarge() ? reader.reply() : QByteArray(), reader.output()};
}

TEST(MarkedReplyReaderTest, finds_the_last_marked_line_however_the_text_arrives)
{
    // The figure is the 40-byte output limit in MB: 40 / 1048576.
    const QString cutNote = u"\n… (the reply was longer than 3.8147e-05 MB and was cut here)"_qs;
    // The marker counts only complete and at the start of a line. In the 40-byte case, x, nine
    // groups of four bytes and "ab" make 39; the next accent would need 41, so it is left out.
    const struct
    {
        QByteArray printed;
        Read expected;
    } cases[] = {
        {"before\n@@M@@{\"a\": 1}\nafter", {true, false, "{\"a\": 1}", u"before\nafter"_qs}},
        {"@@M@@[1]\n@@M@@[2]", {true, false, "[2]", u""_qs}},
        {"x @@M@@[1]\n@@M\n@@M@", {false, false, {}, u"x @@M@@[1]\n@@M\n@@M@"_qs}},
        {"@@M@@\n", {true, false, "", u""_qs}},
        {"@@M@@[" + QByteArray("1,").repeated(1500) + "1]", {true, true, {}, u""_qs}},
        {"@@M@@[" + QByteArray("1,").repeated(1500) + "1]\n@@M@@[3]", {true, false, "[3]", u""_qs}},
        // Kept to 40 bytes, but never to half a character.
        {"x" + QByteArray("ab\xc3\xa9").repeated(20),
         {false, false, {}, u"x"_qs + u"ab\u00e9"_qs.repeated(9) + u"ab"_qs + cutNote}},
        {"", {false, false, {}, u""_qs}},
    };
    for (const auto &c : cases) {
        for (int piece : {1, 2, 3, 7, 1 << 20})
            EXPECT_EQ(readInPieces(c.printed, piece), c.expected) << c.printed.left(80).constData() << " / " << piece;
    }
}

} // namespace
} // namespace vantle::test
