#pragma once

#include "conversation-model/SavedConversation.h"

#include <QString>

// Keeps a saved conversation within the size the list reads back, so that a
// chat with a huge reply or card is never left out of History. The longest
// texts and card pages are cut, each with a note, down to one common length:
// the longest that makes the file fit. When even cutting every field to
// SmallestField is not enough, the oldest lines give way to one note line.
// Only the file is bounded: the transcript on screen keeps everything.
class ConversationFileLimit
{
public:
    static constexpr qint64 SmallestField = 1024;

    // Cuts `conversation` so that its file holds at most `maxBytes`; true
    // when anything was cut.
    static bool fit(SavedConversation &conversation, qint64 maxBytes);

    static QString textNote(qint64 maxBytes);
    static QString pageNote(qint64 maxBytes);
    static QString leftOutNote(qsizetype lines, qint64 maxBytes);

    // The first `units` UTF-16 units of a card page, backed out of a tag,
    // comment or script, style, title or text area left open there, so that
    // whatever follows the cut shows as markup.
    static QString cutPage(const QString &page, qsizetype units);

private:
    struct Field
    {
        qsizetype line;
        bool page;
        qint64 size;
    };
    static QList<Field> fieldsOf(const SavedConversation &conversation);
    // The longest length that cutting every longer field to it saves `excess`
    // bytes; SmallestField when even that does not.
    static qint64 commonLength(const QList<Field> &fields, qint64 excess);
    static void cutField(StoredLine &line, bool page, qint64 length, qint64 maxBytes);
    static void leaveOutOldest(SavedConversation &conversation, qint64 maxBytes);
    static QString sizeText(qint64 bytes);
};
