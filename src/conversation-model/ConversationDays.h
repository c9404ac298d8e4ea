#pragma once

#include "conversation-model/SavedConversation.h"

#include <QList>
#include <QLocale>
#include <QString>

// The saved conversations grouped by the local calendar day of their last
// update, for the history sheet: latest day first, latest conversation first
// within a day. Texts are formatted in the given locale and local time.
class ConversationDays
{
public:
    static constexpr auto DayPattern = "d MMM yyyy";

    struct Day
    {
        QString title;
        QList<SavedConversation> conversations;
    };

    static QList<Day> sections(const QList<SavedConversation> &conversations, const QLocale &locale = QLocale());
    static QString dayText(const QDateTime &updatedAt, const QLocale &locale = QLocale());
    // "d MMM yyyy, h:mm" and the locale's AM/PM text.
    static QString rowDateText(const QDateTime &updatedAt, const QLocale &locale = QLocale());
};
