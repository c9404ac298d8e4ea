/*
 * Takes one agent turn from the typed line to the finished reply card through the whole screen.
 * The line goes from the composer through the view model to a scripted runtime, whose side-channel
 * writes come back as the live reply box and the run panel. The script stops at a flag file, which
 * holds the run open while a note is queued and the panel is folded and reopened. Once the test
 * writes that flag the run ends, the live widgets hide and the reply stands last in the
 * transcript.
 */
#include "ScreenFixture.h"

#include "conversation-model/AgentTurnSupport.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/QueuedNotesTray.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "render/HTMLCard.h"
#include "conversation-screen/LiveRunPanel.h"
#include "conversation-screen/LiveTextBox.h"
#include "conversation-screen/RunPill.h"
#include "conversation-screen/TerminalViewState.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class TerminalViewTest : public AgentTurnFixture
{
};

TEST_F(TerminalViewTest, a_typed_line_runs_through_the_model_to_the_reply_card)
{
    // The second write repeats the first text and adds a line, so the file holds the whole stream
    // so far each time. What is printed after the flag is the text the final card is checked for.
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      steps({write(".vantle/stream.txt", "Reading app.py\nThe greeting lacks a name."), sleepMs(300),
                             write(".vantle/stream.txt", "Reading app.py\nThe greeting lacks a name.\nAdding it now."),
                             waitFor(".vantle/go.flag"),
                             print("Updated app.py: the greeting now uses the full name.\n1 file changed")}));
    TerminalViewModel &vm = makeModel();
    TerminalView view(&vm, appServices.theme());
    view.resize(900, 700);
    view.show();
    QApplication::setActiveWindow(&view);
    QLineEdit *field = view.composer()->inputField();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 30000));
    saveShot(view, QStringLiteral("screen-idle"));

    QTest::keyClicks(field, QStringLiteral("agent greet by name"));
    QTest::keyClick(field, Qt::Key_Return);

    // The echo is a prompt bubble.
    ASSERT_FALSE(vm.transcript().lines().isEmpty());
    // Read without a wait: the echo must be in the transcript by the time the Return key is
    // handled.
    const TerminalLine echo = vm.transcript().lines().first();
    EXPECT_EQ(echo.text, QStringLiteral("$ agent greet by name"));
    ASSERT_EQ(view.transcript()->rowKindFor(echo.id), TranscriptList::RowKind::prompt);
    EXPECT_TRUE(field->text().isEmpty());
    // The composer's running look comes a pass later.
    EXPECT_TRUE(waitUntil([&] { return !view.composer()->sendButton()->isEnabled(); }));

    // The live run shows the streamed reply, revealed by the streaming text.
    ASSERT_TRUE(waitUntil(
        [&] {
            // "Adding it now." occurs in the second write alone, so the first stream text cannot
            // end this wait.
            return view.liveReplyBox()->isVisible()
                   && view.liveReplyBox()->text().contains(QStringLiteral("Adding it now."));
        },
        15000))
        << view.liveReplyBox()->text().toStdString();
    // A streaming run opens the run panel over the screen.
    EXPECT_TRUE(view.liveRunPanel()->isVisible());
    EXPECT_EQ(view.liveRunPanel()->parentWidget()->geometry(), view.rect());

    // A note typed during the run is queued and shown in the tray.
    QTest::keyClicks(field, QStringLiteral("use the full name"));
    // The script is still held at the flag, so this Return queues a note instead of starting
    // another line.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view.queuedNotesTray()->isVisible(); }, 30000));
    EXPECT_EQ(view.queuedNotesTray()->label()->text(),
              QStringLiteral("1 message waiting — the agent reads it at its next step"));
    saveShot(view, QStringLiteral("screen-mid-run"));
    // Minimize folds it to the pill; the pill opens it again.
    view.liveRunPanel()->minimizeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !view.liveRunPanel()->isVisible(); }));
    EXPECT_TRUE(view.runPill()->isVisible());
    saveShot(view, QStringLiteral("screen-mid-run-folded"));
    view.runPill()->click();
    EXPECT_TRUE(waitUntil([&] { return view.liveRunPanel()->isVisible(); }));

    // Releases the script. Whatever needs a live run has to be checked before this.
    project.write(QStringLiteral(".vantle/go.flag"), "");
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 20000));
    // These four checks take no wait: the live widgets must be gone once the run is seen to have
    // ended. The send button gets extra time.
    EXPECT_FALSE(view.liveReplyBox()->isVisible());
    EXPECT_FALSE(view.liveRunPanel()->isVisible());
    EXPECT_FALSE(view.runPill()->isVisible());
    EXPECT_FALSE(view.queuedNotesTray()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return view.composer()->sendButton()->isEnabled(); }));

    const TerminalLine card = vm.transcript().lines().last();
    ASSERT_TRUE(card.html);
    EXPECT_TRUE(card.text.contains(QStringLiteral("1 file changed"))) << card.text.toStdString();
    ASSERT_EQ(view.transcript()->rowKindFor(card.id), TranscriptList::RowKind::card);
    auto *htmlCard = view.transcript()->rowFor(card.id)->findChild<HTMLCard *>();
    ASSERT_NE(htmlCard, nullptr);
    EXPECT_TRUE(htmlCard->flush());
    // A height above StartHeight means the card has grown to its page, so the picture is not taken
    // too early.
    ASSERT_TRUE(waitUntil([&] { return htmlCard->cardHeight() > HTMLCard::StartHeight; }, 15000));
    saveShot(view, QStringLiteral("screen-after-reply"));
}

} // namespace
