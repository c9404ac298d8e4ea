/*
 * Checks how marker lines are taken out of an agent's output stream while the prose around them
 * stays as it was. The helper passes the text left by one parser on to the next, phase, then
 * speech, then feeling, and compares the outcome with the combined call, so a stream tested
 * through it covers both forms. The last test calls the three parsers directly, on text that holds
 * no marker.
 */
#include "conversation-model/StreamMarkers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A feeling carries the time handed to the parser, so a fixed time lets the tests compare it
// exactly.
const QDateTime passTime = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

struct Parsed
{
    QString text;
    // Absent means that no phase marker was found; a marker with an empty name gives a present but
    // empty string.
    std::optional<QString> phase;
    QStringList sentences;
    std::optional<AgentFeeling> feeling;
};

// The order the poller applies them in.
Parsed parseAll(const QString &stream)
{
    // Each step sees only what the one before left over, so the first parser to claim a line keeps
    // it: "@@PHASE@@ @@SAY@@ hi" gives the phase "@@SAY@@ hi" and no sentence.
    const auto phase = StreamMarkers::parsePhaseMarkers(stream);
    const auto said = StreamMarkers::parseSayMarkers(phase.text);
    const auto felt = StreamMarkers::parseFeelingMarkers(said.text, passTime);
    // The one-walk form the poller uses gives the same result.
    const StreamMarkers::All all = StreamMarkers::parseAll(stream, passTime);
    EXPECT_EQ(all.text, felt.text) << stream.toStdString();
    EXPECT_EQ(all.phase, phase.phase) << stream.toStdString();
    EXPECT_EQ(all.sentences, said.sentences) << stream.toStdString();
    EXPECT_EQ(all.feeling, felt.feeling) << stream.toStdString();
    return {felt.text, phase.phase, said.sentences, felt.feeling};
}

} // namespace

TEST(StreamMarkers, five_line_stream_keeps_the_prose_and_reads_every_marker)
{
    // The feeling line has leading blanks, mixed case and three spaces between its words, and must
    // still read as working with a nod.
    const Parsed parsed = parseAll(QStringLiteral("Looking at the code\n@@PHASE@@ build\n@@SAY@@ Building now.\n"
                                                  "  @@FEEL@@ Working   NOD\nAll done\n"));

    EXPECT_EQ(parsed.text, QStringLiteral("Looking at the code\nAll done\n"));
    EXPECT_EQ(parsed.phase, QStringLiteral("build"));
    EXPECT_EQ(parsed.sentences, QStringList{QStringLiteral("Building now.")});
    // Stops the test here when there is no feeling, since the lines below dereference it.
    ASSERT_TRUE(parsed.feeling);
    EXPECT_EQ(parsed.feeling->mood, AgentFeeling::Mood::working);
    EXPECT_EQ(parsed.feeling->gesture, AgentFeeling::Gesture::nod);
    EXPECT_EQ(parsed.feeling->at, passTime);
}

TEST(StreamMarkers, table_of_near_misses_and_payloads)
{
    struct Row
    {
        const char *name;
        const char *stream;
        const char *shown;
        // An empty brace pair in this column means no phase at all, while QString() stands for a
        // marker with an empty name.
        std::optional<QString> phase;
        QStringList sentences;
        std::optional<AgentFeeling::Mood> mood;
        // Compared only when the row expects a mood, so rows without one can leave it out.
        AgentFeeling::Gesture gesture = AgentFeeling::Gesture::none;
    };
    // The phase marker is the strict one: it must start the line and be followed by a blank, and
    // only that one blank is dropped, so two blanks before "test" leave " test  " with its tail
    // intact. Speech and feeling markers may be indented, and their payload is trimmed.
    const Row rows[] = {
        {"phase without blank stays", "@@PHASE@@build\nx", "@@PHASE@@build\nx", {}, {}, {}},
        {"phase after a blank stays", " @@PHASE@@ build", " @@PHASE@@ build", {}, {}, {}},
        {"empty phase name", "a\n@@PHASE@@ \nb", "a\nb", QString(), {}, {}},
        {"phase is not trimmed", "@@PHASE@@  test  ", "", QStringLiteral(" test  "), {}, {}},
        {"last phase wins", "@@PHASE@@ plan\n@@PHASE@@ review", "", QStringLiteral("review"), {}, {}},
        {"marker mid-line stays", "say @@SAY@@ hi", "say @@SAY@@ hi", {}, {}, {}},
        {"empty sentence dropped", "@@SAY@@\t \nrest", "rest", {}, {}, {}},
        {"sentences in order", "@@SAY@@one\n\t@@SAY@@ two \n", "", {}, {"one", "two"}, {}},
        {"unknown mood removed", "@@FEEL@@ happy nod\nx", "x", {}, {}, {}},
        {"no words removed", "@@FEEL@@\nx", "x", {}, {}, {}},
        {"unknown gesture is none", "@@FEEL@@ stuck wave", "", {}, {}, AgentFeeling::Mood::stuck},
        {"last valid feeling wins",
         "@@FEEL@@ done bounce\n@@FEEL@@ bogus\n",
         "",
         {},
         {},
         AgentFeeling::Mood::done,
         AgentFeeling::Gesture::bounce},
        {"other markers stay", "@@ACTIONS@@ x\n\n", "@@ACTIONS@@ x\n\n", {}, {}, {}},
        {"empty lines stay", "\n\na\n", "\n\na\n", {}, {}, {}},
        {"speech line holding a feeling word", "@@SAY@@ @@FEEL@@ done\nx", "x", {}, {"@@FEEL@@ done"}, {}},
        {"phase line holding a speech word", "@@PHASE@@ @@SAY@@ hi", "", QStringLiteral("@@SAY@@ hi"), {}, {}},
        {"only markers",
         "@@PHASE@@ a\n@@SAY@@ b\n@@FEEL@@ done",
         "",
         QStringLiteral("a"),
         {"b"},
         AgentFeeling::Mood::done},
    };
    for (const Row &row : rows) {
        const Parsed parsed = parseAll(QString::fromUtf8(row.stream));
        EXPECT_EQ(parsed.text, QString::fromUtf8(row.shown)) << row.name;
        EXPECT_EQ(parsed.phase, row.phase) << row.name;
        EXPECT_EQ(parsed.sentences, row.sentences) << row.name;
        EXPECT_EQ(parsed.feeling.has_value(), row.mood.has_value()) << row.name;
        // The check above does not stop the test on a mismatch, so both sides are tested before
        // either is dereferenced.
        if (parsed.feeling && row.mood) {
            EXPECT_EQ(parsed.feeling->mood, *row.mood) << row.name;
            EXPECT_EQ(parsed.feeling->gesture, row.gesture) << row.name;
        }
    }
}

TEST(StreamMarkers, text_without_a_marker_word_comes_back_untouched)
{
    // The carriage return matters: a parser that split the text and joined it again with plain
    // line feeds would change it.
    const QString text = QStringLiteral("plain\r\ntext\n");
    EXPECT_EQ(StreamMarkers::parsePhaseMarkers(text).text, text);
    EXPECT_EQ(StreamMarkers::parseSayMarkers(text).text, text);
    EXPECT_EQ(StreamMarkers::parseFeelingMarkers(text, passTime).text, text);
}
