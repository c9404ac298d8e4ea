#pragma once

#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "conversation-model/ConversationServices.h"
#include "core/LaterPass.h"
#include "platform/BackgroundPool.h"
#include "platform/UserDefaults.h"
#include "project/AppRouter.h"
#include "project/ProjectStore.h"
#include "runtime/PythonBridge.h"

#include <QString>
#include <QUrl>

// What the program's services hand a conversation, made over the benchmark's
// own home with `root` as the open project, for benchmarks that build one
// conversation without the whole program. Declare it before the conversation.
struct BenchConversationStores
{
    explicit BenchConversationStores(const QString &root)
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(root), true);
        services.background = &background;
    }

    UserDefaults defaults;
    SettingsStore settings{defaults};
    AccountScope projectScope;
    ProjectStore projectStore{projectScope, defaults};
    BackgroundPool background;
    LaterPass later; // the window's one queue of put-off work
    AppRouter router;
    PythonBridge bridge;
    ConversationServices services = ConversationServices::defaults(settings, router, bridge, projectStore, later);
};
