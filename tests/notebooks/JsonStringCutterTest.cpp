/*
 * Feeds JSON text to JsonStringCutter, whole or in small pieces, and checks what comes out. A
 * string over the limit must come back shortened and ending in a note, with the JSON still valid,
 * while everything else passes byte for byte. A copy that outgrows its total limit yields nothing.
 */
#include "notebooks/JsonStringCutter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

// Bytes allowed for one string as written in the JSON, its note included.
constexpr qint64 Limit = 200;

// With a piece size the text arrives in slices of that many bytes, the last one possibly shorter,
// so a slice can end inside an escape or a UTF-8 sequence. Zero hands it over in one go.
QByteArray cut(const QByteArray &json, qint64 limit = Limit, qint64 maxBytes = 1 << 20, int piece = 0)
{
    JsonStringCutter cutter(limit, maxBytes);
    if (piece <= 0) {
        cutter.append(json);
    } else {
        for (qsizetype at = 0; at < json.size(); at += piece)
            cutter.append(QByteArrayView(json).sliced(at, std::min<qsizetype>(piece, json.size() - at)));
    }
    return cutter.finish();
}

QString member(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    EXPECT_TRUE(document.isObject()) << json.left(300).constData();
    return document.object().value(u"t"_qs).toString();
}

TEST(JsonStringCutterTest, short_strings_and_everything_outside_strings_pass_unchanged)
{
    // In a raw literal the backslash sequences stay as JSON escapes. Comparing bytes shows that
    // they are neither decoded nor rewritten and that the spaces survive.
    const QByteArray json
        = R"( {"t": "a\"b\\c\u00e9\ud83d\ude00", "n": [1, -2.5e3, true, null, {"k": ""}], "é": "x"} )";
    for (int piece : {0, 1, 3})
        EXPECT_EQ(cut(json, Limit, 1 << 20, piece), json) << piece;
}

TEST(JsonStringCutterTest, a_long_string_keeps_whole_characters_and_ends_with_the_note)
{
    // utf8Bytes is the size of the decoded character, which is what the note counts: 1000
    // surrogate pairs are reported as 4000 bytes, though their escapes take 12,000.
    const struct
    {
        const char *what;
        QByteArray unit;
        QString character;
        qint64 utf8Bytes;
    } cases[] = {
        {"plain", "x", u"x"_qs, 1},
        {"escaped line feeds", "\\n", u"\n"_qs, 1},
        {"escaped quotes", "\\\"", u"\""_qs, 1},
        {"escaped backslashes", "\\\\", u"\\"_qs, 1},
        {"escaped accents", "\\u00e9", u"\u00e9"_qs, 2},
        {"raw accents", "\xc3\xa9", u"\u00e9"_qs, 2},
        {"escaped surrogate pairs", "\\ud83d\\ude00", u"\U0001F600"_qs, 4},
        {"raw four-byte characters", "\xf0\x9f\x98\x80", u"\U0001F600"_qs, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int count = 1000;
        // Every way of splitting the text into pieces gives the same.
        for (int piece : {0, 1, 5}) {
            const QByteArray out = cut("{\"t\": \"" + c.unit.repeated(count) + "\"}", Limit, 1 << 20, piece);
            const QString text = member(out);
            const QString note = JsonStringCutter::cutNote(Limit, c.utf8Bytes * count);
            ASSERT_TRUE(text.endsWith(note)) << text.toStdString();
            const QString kept = text.chopped(note.size());
            EXPECT_GT(kept.size(), 0);
            // The emoji is two UTF-16 units, so an odd length would mean that half a pair was
            // kept.
            EXPECT_EQ(kept.size() % c.character.size(), 0);
            EXPECT_EQ(kept, c.character.repeated(kept.size() / c.character.size()));
            // The cut string, quotes aside, stays within the limit.
            EXPECT_LE(out.size() - qsizetype(sizeof("{\"t\": \"\"}") - 1), Limit) << out.constData();
        }
    }
    EXPECT_EQ(JsonStringCutter::cutNote(1024 * 1024, 24000001), u"\n… (output cut at 1 MB: the cell wrote 22.9 MB)"_qs);
}

TEST(JsonStringCutterTest, each_string_is_cut_on_its_own_and_the_copy_stops_at_its_limit)
{
    const QByteArray longText = QByteArray("y").repeated(5000);
    const QByteArray json = "{\"a\": \"" + longText + "\", \"t\": \"short\", \"b\": [\"" + longText + "\"]}";
    const QJsonObject object = QJsonDocument::fromJson(cut(json)).object();
    EXPECT_EQ(object.value(u"t"_qs).toString(), u"short"_qs);
    EXPECT_TRUE(object.value(u"a"_qs).toString().endsWith(JsonStringCutter::cutNote(Limit, 5000)));
    EXPECT_TRUE(object.value(u"b"_qs).toArray().at(0).toString().endsWith(JsonStringCutter::cutNote(Limit, 5000)));

    JsonStringCutter small(Limit, 1000);
    // 1203 bytes without a single string, so there is nothing to shorten and the limit of 1000 is
    // passed. The result is then empty rather than a fragment that would not parse.
    small.append("[" + QByteArray("1,").repeated(600) + "1]");
    EXPECT_TRUE(small.overflowed());
    EXPECT_EQ(small.finish(), QByteArray());
}

} // namespace
} // namespace vantle::test
