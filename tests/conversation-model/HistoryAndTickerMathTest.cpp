#include "conversation-model/ConversationDays.h"
#include "conversation-model/SuggestionTickerMath.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

SavedConversation savedChat(const char *title, const QDateTime &updatedAt)
{
    return SavedConversation{QUuid::createUuid(), QString::fromLatin1(title), updatedAt, updatedAt, {}, {}};
}

QStringList titlesOf(const ConversationDays::Day &day)
{
    QStringList titles;
    for (const SavedConversation &conversation : day.conversations)
        titles.append(conversation.title);
    return titles;
}

} // namespace

TEST(ConversationDays, chats_of_one_local_day_share_a_section_and_midnight_splits_them)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const QDateTime midnight(QDate(2026, 2, 10), QTime(0, 0), Qt::LocalTime);
    const QList<SavedConversation> conversations{
        savedChat("just after midnight", midnight.addSecs(60)),
        savedChat("morning", midnight.addSecs(9 * 3600)),
        savedChat("just before midnight", midnight.addSecs(-60)),
    };

    const QList<ConversationDays::Day> days = ConversationDays::sections(conversations, english);

    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].title, QStringLiteral("10 Feb 2026"));
    EXPECT_EQ(titlesOf(days[0]), (QStringList{QStringLiteral("morning"), QStringLiteral("just after midnight")}));
    EXPECT_EQ(days[1].title, QStringLiteral("9 Feb 2026"));
    EXPECT_EQ(titlesOf(days[1]), QStringList{QStringLiteral("just before midnight")});
}

TEST(ConversationDays, texts_follow_the_locale_in_local_time)
{
    const QDateTime evening(QDate(2026, 5, 1), QTime(21, 5), Qt::LocalTime);
    const QDateTime utc = evening.toUTC(); // stored in UTC, shown in local time

    EXPECT_EQ(ConversationDays::rowDateText(utc, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("1 May 2026, 9:05 PM"));
    EXPECT_EQ(ConversationDays::dayText(utc, QLocale(QLocale::German, QLocale::Germany)),
              QLocale(QLocale::German).toString(evening.date(), QStringLiteral("d MMM yyyy")));
    EXPECT_TRUE(ConversationDays::sections({}).isEmpty());
}

TEST(SuggestionTickerMath, positions_and_passes)
{
    struct Case
    {
        const char *name;
        double elapsed, chips, band;
        qint64 pass;
        double offset;
    };
    const Case cases[] = {
        {"start of the first pass", 0, 500, 300, 0, 300},
        {"ten seconds into a 50 s pass", 10, 500, 300, 0, 140},
        {"ten seconds into the second pass", 60, 500, 300, 1, 140},
        {"an unmeasured row uses one point", 0.5, 0, 15, 0, 7},
        {"a clock before its start counts as 0", -4, 500, 300, 0, 300},
        {"a tiny band still takes a second", 2.5, 0, 0, 2, -8},
    };
    for (const Case &c : cases) {
        const auto frame = SuggestionTickerMath::frame(c.elapsed, c.chips, c.band);
        EXPECT_EQ(frame.pass, c.pass) << c.name;
        EXPECT_DOUBLE_EQ(frame.offset, c.offset) << c.name;
    }
}

TEST(SuggestionTickerMath, chips_by_pass)
{
    const auto labels = [](const QList<SuggestedAction> &chips) {
        QStringList list;
        for (const SuggestedAction &chip : chips)
            list.append(chip.label);
        return list;
    };
    const QStringList page0{QStringLiteral("What is in this project?"), QStringLiteral("What did you change last?"),
                            QStringLiteral("What should I do next?")};
    EXPECT_EQ(labels(SuggestionTickerMath::chips({}, 0)), page0);
    EXPECT_EQ(SuggestionTickerMath::chips({}, 1).first().label, QStringLiteral("Is anything broken?"));
    EXPECT_EQ(SuggestionTickerMath::chips({}, 3).last().label, QStringLiteral("What would you improve first?"));
    EXPECT_EQ(labels(SuggestionTickerMath::chips({}, 4)), page0);

    QList<SuggestedAction> six;
    for (int i = 1; i <= 6; ++i)
        six.append(SuggestedAction{QString::number(i), QStringLiteral("step %1").arg(i), QString()});
    for (qint64 pass : {0, 1, 7}) {
        EXPECT_EQ(SuggestionTickerMath::chips(six, pass), six.first(4)) << pass;
    }
    EXPECT_EQ(SuggestionTickerMath::chips(six.first(4), 2), six.first(4));
}
