#pragma once

#include "config/SettingsStore.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/TerminalViewModel.h"
#include "platform/BackgroundPool.h"
#include "project/AppRouter.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "support/TestServices.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>

namespace vantle::test {

// Records what the model asked of its neighbours.
struct ServiceLog
{
    // The store the conversation saves to and lists from.
    ConversationStore *conversations = nullptr;
    // The threads the side channel is read on.
    BackgroundPool *background = nullptr;
    // The stores a line's snapshot is read from and its effects go to; always set.
    const AppServices *app = nullptr;
    QStringList spoken;
    QStringList spontaneous;
    QStringList notifications;
    int permissionRequests = 0;
    int onDeviceResets = 0;
    int spacingResets = 0;
    int activity = 0;
    bool applicationActive = true;
    bool projectOpen = true;
    // Where notifications go after they are recorded (nowhere by default).
    std::function<void(const QString &title, const QString &body)> notify;

    ConversationServices services()
    {
        ConversationServices s
            = ConversationServices::defaults(app->settings(), app->bridge(), app->project(), app->later(),
                                             app->consoleWindowStores(), app->consoleEffectTargets());
        s.conversations = conversations;
        s.background = background;
        s.speak = [this](const QString &text, bool force) {
            spoken.append((force ? QStringLiteral("forced: ") : QString()) + text);
        };
        s.speakSpontaneous = [this](const QString &text) { spontaneous.append(text); };
        s.resetSpontaneousSpacing = [this] { ++spacingResets; };
        s.postNotification = [this](const QString &title, const QString &body) {
            notifications.append(title + QStringLiteral(" | ") + body);
            if (notify)
                notify(title, body);
        };
        s.requestNotificationPermission = [this] { ++permissionRequests; };
        s.isApplicationActive = [this] { return applicationActive; };
        s.recordActivity = [this] { ++activity; };
        s.resetOnDeviceConversation = [this] { ++onDeviceResets; };
        s.isProjectOpen = [this] { return projectOpen; };
        return s;
    }
};

// Voice mode on for the life of the object.
struct VoiceMode
{
    explicit VoiceMode(SettingsStore &settings)
        : settings(settings)
    {
        settings.setVoiceOnlyOutput(true);
    }
    ~VoiceMode() { settings.setVoiceOnlyOutput(false); }
    SettingsStore &settings;
};

// Opens `root` as the current project of `model`'s store and waits until
// `model` has put the project's transcript in place: its saved conversations
// are read off the window thread, so that happens on a later turn.
inline bool openProjectAndWait(const QString &root, TerminalViewModel &model)
{
    QSignalSpy opened(&model, &TerminalViewModel::projectOpened);
    model.services().project->setCurrentRoot(QUrl::fromLocalFile(root), true);
    return !opened.isEmpty() || opened.wait(DefaultWaitMs);
}

// Opens a temporary project as the current one, with fresh stores
// and the program's services of the test's own.
class ProjectFixture : public ::testing::Test
{
protected:
    ProjectFixture()
    {
        log.conversations = &appServices.conversations();
        log.background = &appServices.background();
        log.app = &appServices;
    }

    void SetUp() override
    {
        appServices.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    }
    void TearDown() override { resetProjectRootForTesting(); }

    TestServices appServices;
    TempProject project;
    ServiceLog log;
};

} // namespace vantle::test
