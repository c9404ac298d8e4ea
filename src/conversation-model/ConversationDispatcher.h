#pragma once

#include "console/SuggestedAction.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// What the conversation model needs of the console interpreter of its
// conversation: run one line and answer with its whole output (records
// separated by U+001E, or exactly ESC "[2J" for the clear command), then tell
// whether that line ran the agent and which actions the last agent run
// suggested; and make the help page. The interpreter itself is an actor on
// its own thread; these calls resume the caller on its own thread and never
// fail.
class ConversationDispatcher
{
public:
    virtual ~ConversationDispatcher() = default;

    virtual QCoro::Task<QString> run(QString line) = 0;
    virtual QCoro::Task<bool> lastRunWasAgent() = 0;
    virtual QCoro::Task<QList<SuggestedAction>> lastActions() = 0;
    // The help page (a complete HTML document), made between lines without
    // running one, so what the last line left (lastRunWasAgent) stays.
    virtual QCoro::Task<QString> macCapabilityNote() = 0;
    // Any thread: Stop ends the command the line is running (a shell command
    // that never ends, say); the line then answers with what it has.
    virtual void stop() {}

    // Makes the dispatcher of one conversation.
    using Factory = std::function<std::unique_ptr<ConversationDispatcher>()>;

    // The factory new conversation models use: the console's CommandDispatcher
    // unless another factory was installed.
    static void setDefaultFactory(Factory factory);
    static Factory defaultFactory();
};
