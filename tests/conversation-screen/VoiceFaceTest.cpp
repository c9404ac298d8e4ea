/*
 * These tests drive the conversation screen with voice-only output on and off and check which part
 * of the frame is visible: the face, the transcript body or the bar that leads back. The setting
 * and the view's peek state together choose the part, and clicks on the face or the bar change the
 * peek state. Scripted agent runs then check which card the face carries, when the ticker gives
 * way and that a peek survives a run. Visibility is mostly polled with waitUntil, while checks
 * without it require the change to have happened by the time the call returns.
 */
#include "config/SettingsStore.h"
#include "conversation-model/AgentPoke.h"
#include "conversation-model/AgentTurnSupport.h"
#include "conversation-screen/ApprovalCard.h"
#include "conversation-screen/QuestionCard.h"
#include "conversation-screen/SuggestionTicker.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TerminalViewState.h"
#include "conversation-screen/TranscriptList.h"
#include "conversation-screen/VoiceFaceView.h"
#include "mascots-screen/AgentAvatar.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace vantle::test;

namespace {

// Keeps the screen alive for the length of a test and offers the visibility checks that the tests
// share.
class VoiceFaceTest : public AgentTurnFixture
{
protected:
    void TearDown() override
    {
        // The view was built on a pointer to the fixture's model, so it goes before the base class
        // tears down.
        screen.reset();
        appServices.settings().setVoiceOnlyOutput(false);
        AgentTurnFixture::TearDown();
    }

    // The conversation screen of a new model, shown.
    TerminalView &openScreen(int height = 700)
    {
        // Each call makes a new model and replaces the screen held before. The reference returned
        // is valid until the next call or TearDown.
        screen = std::make_unique<TerminalView>(&makeModel(), appServices.theme());
        screen->resize(900, height);
        screen->show();
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return *screen;
    }

    std::unique_ptr<TerminalView> screen;

    // Null counts as not in the face, so a wait can poll a card that doesn't exist yet. isVisible
    // is also false when a parent is hidden.
    static bool inFace(const TerminalView &view, QWidget *widget)
    {
        return widget && view.voiceFace()->isAncestorOf(widget) && widget->isVisible();
    }

    // What the frame shows: the face, the body, the back bar.
    static std::tuple<bool, bool, bool> shown(const TerminalView &view)
    {
        return {view.voiceFace()->isVisible(), view.body()->isVisible(), view.backToFaceBar()->isVisible()};
    }
};

TEST_F(VoiceFaceTest, the_frame_shows_the_face_the_transcript_or_the_body_as_the_setting_and_peek_say)
{
    TerminalView &view = openScreen();
    SettingsStore &settings = appServices.settings();
    using Shown = std::tuple<bool, bool, bool>;
    // Peek matters only while voice-only is on: with the setting off, both peek values give the
    // body without the bar.
    const struct
    {
        bool voiceOnly;
        bool peek;
        Shown expected; // face, body, bar
    } cases[] = {
        {false, false, {false, true, false}},
        {true, false, {true, false, false}},
        {true, true, {false, true, true}},
        {false, true, {false, true, false}},
    };
    for (const auto &c : cases) {
        settings.setVoiceOnlyOutput(c.voiceOnly);
        view.state().setPeekTranscript(c.peek);
        EXPECT_TRUE(waitUntil([&] { return shown(view) == c.expected; }))
            << "voice only " << c.voiceOnly << ", peek " << c.peek;
    }
    // Switching the setting off while peeking and on again: the transcript and the bar, not the face.
    settings.setVoiceOnlyOutput(true);
    view.state().setPeekTranscript(true);
    settings.setVoiceOnlyOutput(false);
    EXPECT_TRUE(view.state().peekTranscript());
    settings.setVoiceOnlyOutput(true);
    // Read without waiting. The last table case left the bar hidden, so the frame must bring it up
    // before the setter returns.
    EXPECT_EQ(shown(view), Shown(false, true, true));
    QTest::mouseClick(view.backToFaceBar(), Qt::LeftButton);
    EXPECT_FALSE(view.state().peekTranscript());
    EXPECT_TRUE(waitUntil([&] { return shown(view) == Shown(true, false, false); }));
    EXPECT_EQ(view.backToFaceBar()->text(), QStringLiteral("Back to the face"));
    EXPECT_EQ(view.voiceFace()->accessibleName(), QStringLiteral("Agent. Replies are spoken; the transcript is saved."));
    EXPECT_EQ(view.voiceFace()->faceButton()->accessibleName(), QStringLiteral("Show the transcript"));
    EXPECT_FALSE(view.voiceFace()->avatar()->pokeOnDoubleTap());
    EXPECT_TRUE(view.voiceFace()->ticker()->isVisible()); // no run going
}

TEST_F(VoiceFaceTest, a_double_click_only_pokes_and_a_single_click_shows_the_transcript_after_the_interval)
{
    TerminalView &view = openScreen();
    appServices.settings().setVoiceOnlyOutput(true);
    VoiceFaceButton *face = view.voiceFace()->faceButton();
    ASSERT_TRUE(waitUntil([&] { return face->isVisible(); }));

    // Pokes are counted from this value, so the checks don't depend on where the counter starts.
    const qint64 beat = view.mascot().poke.beat();
    QTest::mouseDClick(face, Qt::LeftButton, {}, face->rect().center());
    EXPECT_EQ(view.mascot().poke.beat(), beat + 1);
    EXPECT_FALSE(face->isTranscriptPending());
    EXPECT_FALSE(view.state().peekTranscript());
    EXPECT_TRUE(face->isVisible());

    // A full double click as a mouse sends it: press, release, press, double click, release.
    QTest::mousePress(face, Qt::LeftButton, {}, face->rect().center());
    QTest::mouseRelease(face, Qt::LeftButton, {}, face->rect().center());
    // The first click alone can't be told from a single click yet, so the transcript is only
    // pending. The double click that follows has to cancel it.
    EXPECT_TRUE(face->isTranscriptPending());
    QTest::mouseDClick(face, Qt::LeftButton, {}, face->rect().center());
    QTest::mouseRelease(face, Qt::LeftButton, {}, face->rect().center());
    EXPECT_EQ(view.mascot().poke.beat(), beat + 2);
    // The release that ends the double click must not make the transcript pending again.
    EXPECT_FALSE(face->isTranscriptPending());
    EXPECT_FALSE(view.state().peekTranscript());

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(face, Qt::LeftButton, {}, face->rect().center());
    EXPECT_FALSE(view.state().peekTranscript()); // not before the interval
    ASSERT_TRUE(waitUntil([&] { return view.state().peekTranscript(); }));
    // The clock starts before the click, so it covers the whole interval. The 5 ms are slack for a
    // timer that fires slightly early: with an interval of 400 ms, 395 ms is enough.
    EXPECT_GE(clock.elapsed(), QApplication::doubleClickInterval() - 5);
    EXPECT_EQ(view.mascot().poke.beat(), beat + 2);
    EXPECT_TRUE(waitUntil([&] { return view.body()->isVisible() && view.backToFaceBar()->isVisible(); }));

    // The button's own action (keyboard, accessibility) shows it at once.
    QTest::mouseClick(view.backToFaceBar(), Qt::LeftButton);
    ASSERT_FALSE(view.state().peekTranscript());
    face->click();
    // No wait here: click() sends no mouse events, so there is no second click to hold out for.
    EXPECT_TRUE(view.state().peekTranscript());
}

TEST_F(VoiceFaceTest, during_a_run_the_face_carries_the_question_before_the_approval_and_no_ticker)
{
    // The approval request is written first, yet the face must show the question, so arrival order
    // doesn't decide. The two waits keep the run going until the question and then the approval
    // are answered.
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      steps({write(".vantle/perm_request.json", R"({"id":"p-1","name":"write_file","path":"app.py"})"),
                             write(".vantle/ask_request.json", R"({"id":"q-1","question":"Keep the old API?"})"),
                             waitFor(".vantle/ask_response.json"), waitFor(".vantle/perm_response.json"),
                             print("Kept.")}));
    TerminalView &view = openScreen(900);
    TerminalViewModel &vm = view.model();
    appServices.settings().setVoiceOnlyOutput(true);
    VoiceFaceView *face = view.voiceFace();
    // The ticker is seen before the run, so its absence later is a real change.
    ASSERT_TRUE(waitUntil([&] { return face->isVisible() && face->ticker()->isVisible(); }));

    send(QStringLiteral("agent tidy up"));
    ASSERT_TRUE(waitUntil([&] { return view.questionCard() && view.approvalCard(); }, 15000));
    view.state().setShowLiveActivity(false); // the panel folded: the face shows under it
    EXPECT_TRUE(waitUntil([&] { return inFace(view, view.questionCard()); }));
    // The approval card already exists at this point. It stays hidden until the question is
    // answered.
    EXPECT_FALSE(view.approvalCard()->isVisible());
    EXPECT_FALSE(face->ticker()->isVisible());
    EXPECT_FALSE(view.body()->isVisible());
    EXPECT_EQ(face->avatar()->mood(), AgentFeeling::Mood::asking);
    EXPECT_EQ(face->avatar()->sizeHint().height(), face->avatar()->sizeHint().width());
    // Under the face, the card's top stands at least the gap below the face.
    const QPoint faceBottom = face->faceButton()->mapTo(face, QPoint(0, face->faceButton()->height()));
    const QPoint cardTop = view.questionCard()->mapTo(face, QPoint(0, 0));
    EXPECT_GE(cardTop.y() - faceBottom.y(), VoiceFaceView::CardGap);
    QCoreApplication::processEvents();
    saveScreenshot(view, QStringLiteral("voice-face-question"));

    // Peeking shows both cards in the body; the face again shows the question alone.
    view.state().setPeekTranscript(true);
    EXPECT_TRUE(waitUntil([&] { return view.body()->isVisible() && view.approvalCard()->isVisible(); }));
    // Checks parentage, not just visibility: while peeking, the question card no longer sits
    // inside the face.
    EXPECT_FALSE(face->isAncestorOf(view.questionCard()));
    view.state().setPeekTranscript(false);
    EXPECT_TRUE(waitUntil([&] { return inFace(view, view.questionCard()); }));

    ASSERT_TRUE(vm.liveRun().answerQuestion(QStringLiteral("yes")));
    // Once the question card is gone, the approval card takes its place in the face.
    ASSERT_TRUE(waitUntil([&] { return view.questionCard() == nullptr; }, 15000));
    EXPECT_TRUE(waitUntil([&] { return inFace(view, view.approvalCard()); }));
    // Answering through the card's own button lets the script pass its last wait, print and end.
    QTest::mouseClick(view.approvalCard()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    // The run is over: the ticker comes back, the face stays, peek untouched.
    EXPECT_TRUE(waitUntil([&] { return face->ticker()->isVisible(); }));
    EXPECT_TRUE(face->isVisible());
    EXPECT_FALSE(view.state().peekTranscript());
}

TEST_F(VoiceFaceTest, a_peek_outlives_runs)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"), steps({print("Done.")}));
    TerminalView &view = openScreen();
    TerminalViewModel &vm = view.model();
    appServices.settings().setVoiceOnlyOutput(true);
    view.state().setPeekTranscript(true);
    send(QStringLiteral("agent say done"));
    // Waits for the start first. Otherwise the next wait could succeed before the run had begun.
    ASSERT_TRUE(waitUntil([&] { return vm.agentRun().isRunning(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    EXPECT_TRUE(view.state().peekTranscript());
    EXPECT_TRUE(view.body()->isVisible());
    EXPECT_TRUE(view.backToFaceBar()->isVisible());
}

TEST_F(VoiceFaceTest, the_audio_error_has_its_place_under_the_card)
{
    TerminalView &view = openScreen();
    appServices.settings().setVoiceOnlyOutput(true);
    QLabel *error = view.voiceFace()->audioErrorLabel();
    EXPECT_FALSE(error->isVisible());
    // The text has tags on purpose, since a label that detects its format could take it for rich
    // text.
    view.voiceFace()->setAudioError(QStringLiteral("<b>No audio device</b>"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    // An empty string clears the error and hides the label again.
    view.voiceFace()->setAudioError({});
    EXPECT_FALSE(error->isVisible());
}

TEST_F(VoiceFaceTest, screenshots_of_the_face_in_dark_and_light)
{
    TestTheme theme;
    // The look in force is remembered here and put back after the loop.
    const AppTheme before = theme.theme();
    TerminalViewModel &vm = makeModel();
    appServices.settings().setVoiceOnlyOutput(true);
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        // The view is built after the look is set and destroyed at the end of each pass, so the
        // two looks share the model but not a view.
        TerminalView view(&vm, theme);
        view.resize(900, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        // The look's raw value goes into the name, which keeps the two pictures apart.
        EXPECT_TRUE(saveScreenshot(view, QStringLiteral("voice-face-%1").arg(rawValue(look))));
    }
    theme.setTheme(before);
}

} // namespace
