#pragma once

#include "app/AppServices.h"
#include "console/CommandDispatcher.h"
#include "conversation-model/ConversationServices.h"
#include "runtime/AgentRunner.h"

#include <memory>

namespace vantle::test {

// The services a window built without the application gets: the defaults
// over the test's services' window stores,
// with the console on the services' runtime (started only when a line runs), and
// the settings, the saved conversations and the idle companion of the test's
// services.
inline ConversationServices windowServices(const AppServices &app)
{
    ConversationServices services
        = ConversationServices::defaults(app.settings(), app.bridge(), app.project(), app.later(),
                                         app.consoleWindowStores(), app.consoleEffectTargets());
    services.conversations = &app.conversations();
    services.companion = &app.companion();
    services.background = &app.background();
    PythonBridge *bridge = &app.bridge();
    services.makeDispatcher = [bridge]() -> ConversationDispatcher::Handle {
        CommandDispatcher::Parts parts;
        parts.agent = std::make_unique<AgentRunner>();
        return CommandDispatcher::start(*bridge, std::move(parts));
    };
    return services;
}

} // namespace vantle::test
