#include "conversation-model/ConversationServices.h"

#include "core/ProjectStore.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>

ConversationServices ConversationServices::defaults()
{
    ConversationServices services;
    services.speak = [](const QString &, bool) {};
    services.speakSpontaneous = [](const QString &) {};
    services.resetSpontaneousSpacing = [] {};
    services.speakableText = [](const QString &text) { return text.simplified(); };
    services.speakableTextFromHTML = [](const QString &) { return QString(); };
    services.postNotification = [](const QString &, const QString &) {};
    services.requestNotificationPermission = [] {};
    services.isApplicationActive = [] {
        return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
               && QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    services.recordActivity = [] {};
    services.resetOnDeviceConversation = [] {};
    services.isProjectOpen = [] {
        return UserDefaults::standard().value(QStringLiteral("project.chosen"), false).toBool()
               || ProjectStore::shared().isExternal();
    };
    return services;
}

ConversationServices &ConversationServices::shared()
{
    static ConversationServices services = defaults();
    return services;
}
