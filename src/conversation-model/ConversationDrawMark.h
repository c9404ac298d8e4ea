#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// Remembers across a crash which conversation was having its cards drawn.
// The screen sets the mark before it hands a conversation's cards to the web
// engine and clears it once they have been drawn; a mark still there at the
// next start names a conversation whose display ended the program, so that
// conversation is not reopened by itself into the same end. The mark is a
// small JSON file in the application data folder.
class ConversationDrawMark
{
public:
    static constexpr auto FileName = "drawing-conversation.json";

    struct Mark
    {
        QString root;
        QUuid conversationID;
    };

    static void set(const Mark &mark);
    static void clear();
    static std::optional<Mark> read();
    static QString path();
};
