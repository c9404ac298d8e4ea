#include "conversation-model/ConversationDispatcher.h"

namespace {

// Stands in until the application installs its console interpreter: every
// line is answered with a plain notice, never with a pretended result.
class UnconnectedDispatcher : public ConversationDispatcher
{
public:
    QCoro::Task<QString> run(QString) override
    {
        co_return QStringLiteral("console: the command interpreter is not connected in this build");
    }
    QCoro::Task<bool> lastRunWasAgent() override { co_return false; }
    QCoro::Task<QList<SuggestedAction>> lastActions() override { co_return QList<SuggestedAction>(); }
};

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
    return [] { return std::make_unique<UnconnectedDispatcher>(); };
}
