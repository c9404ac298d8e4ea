#include "conversation-model/ConversationDispatcher.h"

#include "conversation-model/CommandDispatcherConnection.h"

namespace {

ConversationDispatcher::Factory &installedFactory()
{
    static ConversationDispatcher::Factory factory;
    return factory;
}

} // namespace

void ConversationDispatcher::setDefaultFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

ConversationDispatcher::Factory ConversationDispatcher::defaultFactory()
{
    if (installedFactory())
        return installedFactory();
    return [] { return std::make_unique<CommandDispatcherConnection>(); };
}
