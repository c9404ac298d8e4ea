#pragma once

#include "runtime/ConversationDispatcher.h"

#include <memory>

class AppServices;
class EdgeServer;

// How the program makes the console of each conversation: a command
// dispatcher on the services' runtime whose agent lines run through the
// runtime (or the on-device model host), with the window's command bridges,
// hooks, git, pip and laptop link. `services` and `edge` outlive every
// conversation; each console holds the host shared.
ConversationDispatcher::Factory conversationDispatcherFactory(const AppServices &services,
                                                              std::shared_ptr<EdgeServer> edge);
