#pragma once

#include "theme/AppTheme.h"
#include "theme/ThemeStore.h"

#include "conversation-model/ModelTestSupport.h"
#include "conversation-model/RecordingDispatcher.h"
#include "conversation-model/TerminalViewModel.h"
#include "support/Screenshot.h"
#include "support/TestTheme.h"
#include "support/Wait.h"

#include <QWidget>

#include <memory>

namespace vantle::test {

// A conversation on scripted console replies in a project of the test's own.
// The screen is brought into each state through the model's public
// operations: lines are appended to the transcript, a run is a line whose
// reply the script holds back, and the agent's live state comes from the
// side-channel files of the project, read by a poll pass.
class ScreenFixture : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        model = makeModel(log.services());
    }
    void TearDown() override
    {
        // A held line ends before the script it reads goes.
        script.held = false;
        if (model)
            waitUntil([&] { return !model->agentRun().isRunning(); }, 30000);
        model.reset();
        ProjectFixture::TearDown();
    }

    std::unique_ptr<TerminalViewModel> makeModel(ConversationServices services)
    {
        RecordingDispatcher::Script *scripted = &script;
        return std::make_unique<TerminalViewModel>(
            [scripted] { return std::make_unique<RecordingDispatcher>(scripted); }, std::move(services));
    }

    // The transcript holds exactly these lines, with their ids: a fresh
    // conversation, each line appended.
    void showLines(const QList<TerminalLine> &lines)
    {
        if (!model->transcript().lines().isEmpty())
            model->agentRun().startNewConversation();
        for (const TerminalLine &line : lines)
            model->transcript().append(line);
    }

    // Sends a line whose reply the script holds back: the conversation runs
    // until finishRun(). With `agent` the console announces an agent request
    // in the project first, so the side channel is polled.
    void startRun(bool agent = false)
    {
        script.held = true;
        if (agent)
            script.announceRunIn = project.path();
        model->composer().setInputText(QStringLiteral("agent keep working"));
        model->composer().submit(false);
        ASSERT_TRUE(waitUntil([&] { return model->agentRun().isRunning(); }, 30000));
        if (agent) {
            ASSERT_TRUE(waitUntil([&] { return model->liveRun().isStreamingRun(); }, 30000));
        }
    }
    void finishRun()
    {
        script.held = false;
        ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }, 30000));
        script.announceRunIn.reset();
    }

    // An agent request of its own reached the runtime (no line is running).
    void beginAgentRequest() { model->liveRun().beginAgentRun(AgentRunStart{project.path(), {}, 0}); }
    // The agent wrote a side-channel file; one poll pass reads it.
    void agentWrites(const QString &relative, const QByteArray &content)
    {
        project.write(relative, content);
        model->liveRun().pass();
    }

    // The appearance the screen's views are made with.
    TestTheme themeStore;
    RecordingDispatcher::Script script;
    std::unique_ptr<TerminalViewModel> model;
};

// Saves a picture of the widget for a look by eye, when pictures are wanted.
inline void saveShot(QWidget &widget, const QString &name)
{
    if (screenshotFolder().isEmpty())
        return;
    waitUntil([] { return false; }, 300); // let pending layouts settle
    EXPECT_TRUE(saveScreenshot(widget, name));
}

// The same picture in a dark and in the light theme; the theme is restored after.
inline void saveShotsInBothThemes(QWidget &widget, ThemeStore &theme, const QString &name)
{
    if (screenshotFolder().isEmpty())
        return;
    const AppTheme before = theme.theme();
    for (AppTheme shown : {AppTheme::ocean, AppTheme::light}) {
        theme.setTheme(shown);
        saveShot(widget, name + u'-' + rawValue(shown));
    }
    theme.setTheme(before);
}

} // namespace vantle::test
