/*
 * Checks when text in the composer is sent without the user pressing send. The rules live in the
 * screen's DictationAutoSend and judge how the text came: in one step, letter by letter, as a
 * noted fill, or by voice. Tests change the model's input text or let the fake recogniser speak,
 * read autoSendPending or the listening state at once, and then wait for the line to reach the
 * script. Voice input, the hands-free watchdog and the screen share one set of fake devices, which
 * have to outlive whatever points at them.
 */
#include "ScreenFixture.h"

#include "conversation-screen/Composer.h"
#include "conversation-screen/DictationAutoSend.h"
#include "conversation-screen/TerminalView.h"
#include "config/SettingsStore.h"
#include "theme/AppTheme.h"
#include "theme/ThemeStore.h"
#include "platform/ReduceMotion.h"
#include "support/FakeDictation.h"
#include "support/FakeSpeechEngine.h"
#include "support/QtPrinters.h"
#include "voice/AlwaysListening.h"
#include "voice/VoiceInput.h"
#include "voice/VoiceOutput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The rules on a real conversation model and a real screen; dictation runs
// on a recogniser the test speaks for and a microphone that is always there.
class DictationAutoSendTest : public ScreenFixture
{
protected:
    // Built from the bottom up, after the base fixture has made the settings and the model: the
    // voice input is given the output, the watchdog refers to both, and the view gets plain
    // pointers to the input and the watchdog.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        output = std::make_unique<VoiceOutput>(appServices.settings(), std::make_unique<FakeSpeechEngine>());
        auto recognizer = std::make_unique<FakeRecognizer>();
        // The plain pointer is taken before ownership moves into the voice input. It stays usable
        // only as long as that input exists.
        heard = recognizer.get();
        // The factory captures this and hands the mic member to each microphone it makes, so a
        // test steers the microphone through that one member.
        input = std::make_unique<VoiceInput>(
            std::move(recognizer), [this] { return std::make_unique<FakeMicrophone>(mic); }, output.get());
        watchdog = std::make_unique<AlwaysListening>(appServices.settings(), *input, *output);
        view = std::make_unique<TerminalView>(model.get(), themeStore);
        view->setDictation(input.get(), watchdog.get());
    }
    void TearDown() override
    {
        // The view goes first, while the model, the input and the watchdog it points to are still
        // there. The settings are then put back before the base fixture takes down the rest.
        view.reset();
        appServices.settings().setVoiceSendCode(QString());
        appServices.settings().setVoiceInput(false);
        ScreenFixture::TearDown();
    }

    DictationAutoSend &rules() { return view->autoSend(); }
    // Whole lines are compared, so a line that still carried its send code would not count as the
    // line without it.
    bool ran(const QString &line) const
    {
        // A line of prose may go to the agent.
        return std::any_of(script.ran.cbegin(), script.ran.cend(),
                           [&line](const QString &r) { return r == line || r == QStringLiteral("agent ") + line; });
    }
    // Adds to what is already in the input, one change for each character, so the rules see steps
    // of a single letter. Setting the same text in one call looks like a paste instead.
    void type(const QString &text)
    {
        for (const QChar c : text)
            model->composer().setInputText(model->composer().inputText() + c);
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // view goes before the watchdog, the watchdog before the input, and the input before the
    // output and the microphone state.
    FakeMicrophone::State mic;
    FakeRecognizer *heard = nullptr;
    std::unique_ptr<VoiceOutput> output;
    std::unique_ptr<VoiceInput> input;
    std::unique_ptr<AlwaysListening> watchdog;
    std::unique_ptr<TerminalView> view;
};

} // namespace

TEST_F(DictationAutoSendTest, a_console_command_that_arrives_at_once_is_sent_after_the_pause)
{
    struct PasteCase
    {
        const char *text;
        bool sent;
    };
    // Being a console command is not enough by itself: "pwd" with three characters is sent, while
    // "ls" with two is left alone. The prose line is long enough but is not a command.
    for (const PasteCase c : {PasteCase{"git status", true}, PasteCase{"pwd", true}, PasteCase{"ls", false},
                              PasteCase{"please fix the login page", false}}) {
        const QString text = QString::fromUtf8(c.text);
        model->composer().setInputText(text);
        // Whether to send is decided inside the text change, so it can be read at once; only the
        // sending waits for the pause.
        EXPECT_EQ(rules().autoSendPending(), c.sent) << c.text;
        if (c.sent) {
            EXPECT_TRUE(waitUntil([&] { return ran(text); }, 30000)) << c.text;
            EXPECT_EQ(model->composer().inputText(), QString());
            // A paste while a run is under way is not sent; the next case waits for this one.
            EXPECT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }, 30000)) << c.text;
        } else {
            // Unsent text is cleared so that the next case again arrives as one jump from an empty
            // field.
            model->composer().setInputText(QString());
        }
    }
}

TEST_F(DictationAutoSendTest, typing_filling_editing_and_running_never_send_by_themselves)
{
    type(QStringLiteral("git status"));
    EXPECT_FALSE(rules().autoSendPending()); // letter by letter
    model->composer().setInputText(QString());

    // A card's fill is the program's own text, not a paste.
    rules().noteFilledText(QStringLiteral("git log"));
    // The fill has to be noted before the text is set, because the decision falls within the
    // change itself.
    model->composer().setInputText(QStringLiteral("git log"));
    EXPECT_FALSE(rules().autoSendPending());
    model->composer().setInputText(QString());

    // An edit within the pause cancels the send.
    model->composer().setInputText(QStringLiteral("git status"));
    // Asserted so that the next check means something: there has to be a pending send for the edit
    // to cancel.
    ASSERT_TRUE(rules().autoSendPending());
    model->composer().setInputText(QStringLiteral("git statu"));
    EXPECT_FALSE(rules().autoSendPending());
    model->composer().setInputText(QString());

    startRun();
    model->composer().setInputText(QStringLiteral("git status"));
    EXPECT_FALSE(rules().autoSendPending()); // not while a turn runs
    model->composer().setInputText(QString());
    finishRun();
    EXPECT_FALSE(ran(QStringLiteral("git status")));
    EXPECT_FALSE(ran(QStringLiteral("git log")));
}

TEST_F(DictationAutoSendTest, a_typed_send_code_sends_on_the_next_turn_unless_a_run_is_going)
{
    appServices.settings().setVoiceSendCode(QStringLiteral("1234"));
    startRun();
    model->composer().setInputText(QStringLiteral("check the build 1234"));
    // The send would come on a later turn of the event loop, so the loop gets a turn before the
    // text is checked. During a run the text stays, code included.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->composer().inputText(), QStringLiteral("check the build 1234"));
    // Emptied before the run ends, so that the same text set again below is a new change and not a
    // leftover.
    model->composer().setInputText(QString());
    finishRun();

    model->composer().setInputText(QStringLiteral("check the build 1234"));
    EXPECT_EQ(model->composer().inputText(), QStringLiteral("check the build 1234")); // not inside the change
    // The code and the space before it are cut off, leaving "check the build" as the line that
    // runs.
    EXPECT_TRUE(waitUntil([&] { return ran(QStringLiteral("check the build")); }, 30000));
}

TEST_F(DictationAutoSendTest, dictation_joins_the_typed_text_and_the_spoken_code_sends)
{
    appServices.settings().setVoiceSendCode(QStringLiteral("1234"));
    model->composer().setInputText(QStringLiteral("please"));
    // Suspended by hand first, to show that starting dictation lifts the suspension.
    watchdog->setSuspended(true);
    rules().toggleDictation();
    ASSERT_TRUE(input->isListening());
    EXPECT_FALSE(watchdog->suspended());
    heard->hear(QStringLiteral("run the"));
    EXPECT_EQ(model->composer().inputText(), QStringLiteral("please run the"));
    // Each call gives everything heard so far and not just the new words, so it replaces the
    // earlier "run the" after the typed "please". The four spoken digits are recognised as 1234,
    // which ends the listening within this call and is left out of the sent line.
    heard->hear(QStringLiteral("run the tests one two three four"));
    EXPECT_FALSE(input->isListening());
    EXPECT_EQ(mic.open, 0);
    EXPECT_TRUE(waitUntil([&] { return ran(QStringLiteral("please run the tests")); }, 30000));
    EXPECT_FALSE(watchdog->suspended()); // hands-free listening may resume
}

TEST_F(DictationAutoSendTest, stopping_dictation_on_a_command_sends_it_and_other_text_waits)
{
    rules().toggleDictation();
    heard->hear(QStringLiteral("hello"));
    EXPECT_EQ(model->composer().inputText(), QStringLiteral("hello"));
    rules().toggleDictation();
    // Stopping by hand suspends hands-free listening, which would otherwise open the microphone
    // again. A stop caused by the spoken code, as in the test before, leaves it unsuspended.
    EXPECT_TRUE(watchdog->suspended()); // the user stopped it
    QCoreApplication::processEvents();
    EXPECT_EQ(model->composer().inputText(), QStringLiteral("hello")); // natural language waits for the user

    model->composer().setInputText(QString());
    type(QStringLiteral("git status"));
    // Typed letter by letter, the command was not pending before. Starting and stopping dictation
    // sends it even though nothing was heard, because the stop judges the whole field and not only
    // the spoken part.
    rules().toggleDictation(); // nothing said
    rules().toggleDictation();
    EXPECT_TRUE(waitUntil([&] { return ran(QStringLiteral("git status")); }, 30000));
}

TEST_F(DictationAutoSendTest, the_button_shows_with_voice_input_and_the_reason_under_the_field)
{
    // A widget counts as visible only when its window is shown too, so without this the checks of
    // the button and the label would fail whatever the setting.
    view->show();
    Composer *composer = view->composer();
    EXPECT_FALSE(composer->dictationButton()->isVisible());
    appServices.settings().setVoiceInput(true);
    ASSERT_TRUE(composer->dictationButton()->isVisible());
    EXPECT_EQ(composer->dictationButton()->accessibleName(), QStringLiteral("Dictate"));

    QTest::mouseClick(composer->dictationButton(), Qt::LeftButton);
    EXPECT_TRUE(input->isListening());
    EXPECT_EQ(composer->dictationButton()->accessibleName(), QStringLiteral("Stop dictation"));
    saveShotsInBothThemes(*composer, view->theme(), QStringLiteral("composer-dictating"));
    QTest::mouseClick(composer->dictationButton(), Qt::LeftButton);
    EXPECT_FALSE(input->isListening());

    // With a microphone that will not start, the click leaves dictation off and puts the reason
    // under the field.
    mic.startable = false;
    QTest::mouseClick(composer->dictationButton(), Qt::LeftButton);
    EXPECT_FALSE(input->isListening());
    EXPECT_TRUE(composer->unavailableLabel()->isVisible());
    EXPECT_EQ(composer->unavailableLabel()->text(), VoiceInput::NoMicrophoneMessage);
    saveShotsInBothThemes(*composer, view->theme(), QStringLiteral("composer-unavailable"));

    // Leaving the screen closes the microphone at once.
    mic.startable = true;
    QTest::mouseClick(composer->dictationButton(), Qt::LeftButton);
    ASSERT_TRUE(input->isListening());
    // Checked without any wait: the listening has to end inside the hide itself.
    view->hide();
    EXPECT_FALSE(input->isListening());
    EXPECT_EQ(mic.open, 0);
}

TEST_F(DictationAutoSendTest, the_button_eases_larger_while_it_listens_and_back_after)
{
    view->show();
    appServices.settings().setVoiceInput(true);
    Composer *composer = view->composer();
    QToolButton *button = composer->dictationButton();
    ASSERT_TRUE(button->isVisible());
    const QSize rest(16, 16);
    // 16 × 1.15 is 18.4, and the icon size is in whole pixels, hence 18.
    const QSize listening(18, 18); // 16 at 1.15
    // The button's own size is noted before anything grows. Only the icon inside it may change, or
    // the controls next to it would shift.
    const QSize place = button->size();
    EXPECT_EQ(button->iconSize(), rest);

    const struct
    {
        bool reduceMotion;
        bool eases;
    } cases[] = {{false, true}, {true, false}};
    // The hook reads a local: it is cleared however the test ends.
    const auto restoreMotion = qScopeGuard([] { setReduceMotionForTesting({}); });
    for (const auto &c : cases) {
        setReduceMotionForTesting([&c] { return c.reduceMotion; });
        // The first click starts listening and the second stops it, so each case ends at rest,
        // where the next one begins.
        for (const QSize &target : {listening, rest}) {
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_EQ(input->isListening(), target == listening);
            EXPECT_EQ(composer->dictationScale()->state() == QAbstractAnimation::Running, c.eases);
            if (c.eases) {
                EXPECT_EQ(composer->dictationScale()->endValue().toSize(), target);
                EXPECT_EQ(composer->dictationScale()->duration(), Composer::ScaleMs);
                EXPECT_EQ(composer->dictationScale()->easingCurve().type(), QEasingCurve::InOutQuad);
            }
            // With motion reduced there is no animation to wait for, and the size has to arrive
            // all the same. Asserted, so that the next click starts from a settled icon.
            ASSERT_TRUE(waitUntil([&] { return button->iconSize() == target; }));
            EXPECT_EQ(button->size(), place); // the row around it does not move
        }
    }
}
