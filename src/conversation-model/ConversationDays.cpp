#include "conversation-model/ConversationDays.h"

#include <algorithm>

QString ConversationDays::dayText(const QDateTime &updatedAt, const QLocale &locale)
{
    return locale.toString(updatedAt.toLocalTime(), QString::fromLatin1(DayPattern));
}

QString ConversationDays::rowDateText(const QDateTime &updatedAt, const QLocale &locale)
{
    // "h:mm a" with the locale's own AM/PM text: Qt's "a" is always lower case,
    // and its "h" counts to 23 when the pattern has no AM/PM part.
    const QDateTime local = updatedAt.toLocalTime();
    const QTime time = local.time();
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return dayText(updatedAt, locale) + QStringLiteral(", %1:%2 ").arg(hour).arg(time.minute(), 2, 10, QLatin1Char('0'))
           + (time.hour() < 12 ? locale.amText() : locale.pmText());
}

QList<ConversationDays::Day> ConversationDays::sections(const QList<SavedConversation> &conversations,
                                                        const QLocale &locale)
{
    QList<Day> days;
    for (const SavedConversation &conversation : conversations) {
        const QString title = dayText(conversation.updatedAt, locale);
        auto day = std::find_if(days.begin(), days.end(), [&](const Day &d) { return d.title == title; });
        if (day == days.end())
            days.append(Day{title, {conversation}});
        else
            day->conversations.append(conversation);
    }
    const auto later = [](const SavedConversation &a, const SavedConversation &b) { return a.updatedAt > b.updatedAt; };
    for (Day &day : days)
        std::stable_sort(day.conversations.begin(), day.conversations.end(), later);
    std::stable_sort(days.begin(), days.end(), [&](const Day &a, const Day &b) {
        return later(a.conversations.first(), b.conversations.first());
    });
    return days;
}
