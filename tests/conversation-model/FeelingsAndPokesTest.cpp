/*
 * Checks three small pieces of the conversation model: reading feeling markers out of text, the
 * counter and time stamp of a poke, and the identity of shareable text. The marker test runs a
 * table through the parser and compares both results, the text left to show and the feeling, if
 * there was one. The other two work on plain objects with no fixture.
 */
#include "conversation-model/AgentPoke.h"
#include "conversation-model/ShareableText.h"
#include "conversation-model/StreamMarkers.h"
#include "support/QtPrinters.h"

#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

using Mood = AgentFeeling::Mood;
using Gesture = AgentFeeling::Gesture;

TEST(FeelingLines, each_line_of_the_table_reads_as_the_agent_meant)
{
    const QDateTime readAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const struct
    {
        const char *name;
        const char *text;
        const char *shown;
        // No value means the parser reports no feeling; a marker line is still taken out of the
        // text, and the gesture column is not compared.
        std::optional<Mood> mood;
        Gesture gesture;
    } rows[] = {
        {"plain", "@@FEEL@@ working nod", "", Mood::working, Gesture::nod},
        {"any case", "@@FEEL@@ Working NOD", "", Mood::working, Gesture::nod},
        {"blanks and extra words", "   @@FEEL@@   asking   tilt extra words", "", Mood::asking, Gesture::tilt},
        {"no blank after the marker", "@@FEEL@@thinking", "", Mood::thinking, Gesture::none},
        {"unknown gesture", "@@FEEL@@ stuck wave", "", Mood::stuck, Gesture::none},
        {"unknown mood", "a\n@@FEEL@@ happy nod\nb", "a\nb", std::nullopt, Gesture::none},
        {"long haul is not reported", "@@FEEL@@ longhaul", "", std::nullopt, Gesture::none},
        {"speaking is not reported", "@@FEEL@@ speaking", "", std::nullopt, Gesture::none},
        {"marker alone", "@@FEEL@@", "", std::nullopt, Gesture::none},
        {"marker and blanks", "@@FEEL@@   ", "", std::nullopt, Gesture::none},
        {"a tab is part of the word", "@@FEEL@@\tthinking", "", std::nullopt, Gesture::none},
        {"the later line wins", "@@FEEL@@ working\nx\n@@FEEL@@ done", "x", Mood::done, Gesture::none},
        {"a bad later line does not", "@@FEEL@@ done\n@@FEEL@@ happy", "", Mood::done, Gesture::none},
        {"no marker", "  plain\n\n text ", "  plain\n\n text ", std::nullopt, Gesture::none},
    };
    for (const auto &row : rows) {
        // A marker line goes together with its line break: "a", marker, "b" becomes "a\nb", and a
        // marker alone leaves nothing. Text without a marker keeps its blanks and empty lines.
        const auto parsed = StreamMarkers::parseFeelingMarkers(QString::fromUtf8(row.text), readAt);
        EXPECT_EQ(parsed.text, QString::fromUtf8(row.shown)) << row.name;
        // Stops the test here if only one side has a value, since the lines below dereference the
        // feeling.
        ASSERT_EQ(parsed.feeling.has_value(), row.mood.has_value()) << row.name;
        if (row.mood) {
            EXPECT_EQ(parsed.feeling->mood, *row.mood) << row.name;
            EXPECT_EQ(parsed.feeling->gesture, row.gesture) << row.name;
            EXPECT_EQ(parsed.feeling->at, readAt) << row.name;
        }
    }
    // The same mood and gesture read at another time is another feeling.
    const auto first = StreamMarkers::parseFeelingMarkers(QStringLiteral("@@FEEL@@ done"), readAt).feeling;
    const auto later = StreamMarkers::parseFeelingMarkers(QStringLiteral("@@FEEL@@ done"), readAt.addSecs(1)).feeling;
    EXPECT_NE(*first, *later);
}

TEST(AgentPokeTest, pokes_count_up_and_stamp_the_time_in_that_order)
{
    AgentPoke poke;
    EXPECT_EQ(poke.beat(), 0);
    EXPECT_LT(poke.at(), QDateTime::currentDateTimeUtc().addYears(-100)); // the distant past
    QStringList order;
    QObject::connect(&poke, &AgentPoke::beatChanged, [&] { order << QStringLiteral("beat"); });
    QObject::connect(&poke, &AgentPoke::atChanged, [&] { order << QStringLiteral("at"); });
    // Taken before the poke, so the stamp may equal it but not be earlier.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    poke.poke();
    EXPECT_EQ(poke.beat(), 1);
    EXPECT_GE(poke.at(), before);
    // The exact list also proves that one poke sends each signal once.
    EXPECT_EQ(order, (QStringList{QStringLiteral("beat"), QStringLiteral("at")}));
    for (int i = 0; i < 11; ++i)
        poke.poke();
    EXPECT_EQ(poke.beat(), 12);
}

TEST(ShareableTextTest, the_text_is_the_items_identity)
{
    const ShareableText a{QStringLiteral("same")};
    const ShareableText b{QStringLiteral("same")};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.id(), b.id());
    // One entry left in the set means that the hash agrees with equality.
    EXPECT_EQ(QSet<ShareableText>({a, b}).size(), 1);
    EXPECT_NE(a, ShareableText{QStringLiteral("other")});
}
