// The composer's auto-send and dictation in the running program: pastes and
// typing through real key events, and dictation heard through the default
// microphone, which is the monitor of a private null sink flite audio is
// played into.
#include "app/InAppTest.h"
#include "conversation-screen/DictationAutoSend.h"
#include "support/PulseNullSink.h"
#include "support/SpokenAudio.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QToolButton>

using namespace vantle::test;

namespace {

class DictationInAppTest : public InAppTest
{
protected:
    void TearDown() override
    {
        appSettings().setVoiceInput(false);
        InAppTest::TearDown();
    }

    static bool transcriptHasLine(const TerminalViewModel &vm, const QString &text)
    {
        const auto lines = vm.transcript().lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const TerminalLine &line) { return line.text.contains(text); });
    }

    static void clearByKeys(QLineEdit *field)
    {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
    }

    static void paste(QLineEdit *field, const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
};

} // namespace

TEST_F(DictationInAppTest, a_pasted_command_is_sent_after_a_pause_typed_or_prose_never)
{
    TerminalView *screen = openScreen();
    ASSERT_TRUE(screen);
    QLineEdit *field = screen->composer()->inputField();
    TerminalViewModel &vm = screen->model();
    DictationAutoSend &autoSend = screen->autoSend();
    field->setFocus();

    // Typed letter by letter: each change brings one character.
    QTest::keyClicks(field, QStringLiteral("git status"));
    EXPECT_EQ(field->text(), QStringLiteral("git status"));
    EXPECT_FALSE(autoSend.autoSendPending());
    clearByKeys(field);

    // A sentence arrives at once but is no console command.
    paste(field, QStringLiteral("please explain what the build does"));
    EXPECT_EQ(field->text(), QStringLiteral("please explain what the build does"));
    EXPECT_FALSE(autoSend.autoSendPending());
    clearByKeys(field);

    QElapsedTimer sinceThePaste;
    sinceThePaste.start();
    paste(field, QStringLiteral("git status"));
    EXPECT_TRUE(autoSend.autoSendPending());
    ASSERT_TRUE(waitUntil([&] { return transcriptHasLine(vm, QStringLiteral("git status")); }, 10'000));
    EXPECT_GE(sinceThePaste.elapsed(), DictationAutoSend::AutoSendDelayMs);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 30'000));
}

TEST_F(DictationInAppTest, dictation_joins_the_typed_text_and_stopping_on_a_command_sends_it)
{
    PulseNullSink sink;
    ASSERT_TRUE(sink.isReady());
    QTemporaryDir audio;
    const QString status = spokenWav(audio, QStringLiteral("status"), QStringLiteral("kal16"));
    ASSERT_FALSE(status.isEmpty());

    appSettings().setVoiceInput(true);
    TerminalView *screen = openScreen();
    ASSERT_TRUE(screen);
    QLineEdit *field = screen->composer()->inputField();
    TerminalViewModel &vm = screen->model();
    QToolButton *dictate = screen->composer()->dictationButton();
    ASSERT_TRUE(waitUntil([&] { return dictate->isVisible(); }, 30000));

    QTest::keyClicks(field, QStringLiteral("git"));
    QTest::mouseClick(dictate, Qt::LeftButton);
    auto *unavailable = screen->findChild<QLabel *>(QStringLiteral("dictationUnavailable"));
    ASSERT_TRUE(waitUntil([&] { return dictate->property("symbol") == QStringLiteral("mic.fill"); }, 10'000))
        << qPrintable(unavailable ? unavailable->text() : QString());

    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("nullsink"), status});
    ASSERT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("git status"); }, 90'000))
        << qPrintable(field->text());
    EXPECT_FALSE(transcriptHasLine(vm, QStringLiteral("git status")));

    // Stop while the field reads the command, as a user would: the recogniser
    // may still revise its guess while the rest of the clip plays.
    QTest::mouseClick(dictate, Qt::LeftButton);
    player.waitForFinished(10'000);
    ASSERT_TRUE(waitUntil([&] { return transcriptHasLine(vm, QStringLiteral("git status")); }, 10'000));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 30'000));
}
