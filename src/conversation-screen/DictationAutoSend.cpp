/*
 * Watches the composer's text and the dictation transcript and decides when a line is submitted
 * without a click. Field changes go through onInputChanged(), which restarts the pause timer and
 * looks for the send code; transcripts are joined to the text saved when listening began and
 * written to the model. The last seen text must follow each field change, because the size of the
 * next jump is measured against it.
 */
#include "conversation-screen/DictationAutoSend.h"

#include "config/SettingsStore.h"
#include "console/ConsoleLineClassification.h"
#include "conversation-model/TerminalViewModel.h"
#include "voice/AlwaysListening.h"
#include "voice/SpokenSendCode.h"
#include "voice/VoiceInput.h"

#include <QTextBoundaryFinder>

namespace {

// Counts graphemes rather than UTF-16 units, so a letter with a combining accent or a surrogate
// pair emoji counts as one; "abc" gives 3 and empty text 0.
qsizetype userCharacters(const QString &text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

DictationAutoSend::DictationAutoSend(TerminalViewModel &vm, QObject *parent)
    : QObject(parent)
    , m_vm(vm)
    , m_composerModel(vm.composer())
{
    m_autoSend.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the pause must be whole.
    m_autoSend.setTimerType(Qt::PreciseTimer);
    m_autoSend.setInterval(AutoSendDelayMs);
    connect(&m_autoSend, &QTimer::timeout, this, &DictationAutoSend::autoSendAfterPause);
}

void DictationAutoSend::setDictation(VoiceInput *input, AlwaysListening *watchdog)
{
    // Drops the old connection first, so setting the same input again does not handle each
    // transcript twice.
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    m_input = input;
    m_watchdog = watchdog;
    if (m_input) {
        connect(m_input, &VoiceInput::transcriptChanged, this, [this] { onTranscriptChanged(m_input->transcript()); });
    }
}

void DictationAutoSend::onInputChanged(const QString &text)
{
    // Runs before the early return, so the last seen text stays current during an agent run or
    // without a send code.
    scheduleAutoSend(text);
    const QString code = m_vm.settings().voiceSendCode();
    if (code.isEmpty() || m_vm.agentRun().isRunning())
        return;
    if (stripSpokenSendCode(text, code)) {
        emit releaseFocus();
        submitSoon(); // the model's submit drops the code from the line
    }
}

void DictationAutoSend::scheduleAutoSend(const QString &text)
{
    const QString previous = m_lastInputText;
    m_lastInputText = text;
    // Any change cancels a pending send, even one that then returns early. Going from "ab" to
    // "abcde" adds 3 and may start the pause; one more typed letter stops it and adds only 1, so
    // nothing restarts.
    m_autoSend.stop();
    // Only a jump of three or more characters, as from pasting, dictation or
    // an accepted suggestion: typing never sends by itself.
    if (userCharacters(text) - userCharacters(previous) <= 2)
        return;
    if (m_vm.agentRun().isRunning() || !isKnownCommandLine(text))
        return;
    m_autoSendText = text;
    m_autoSend.start();
}

void DictationAutoSend::autoSendAfterPause()
{
    // The world may have moved on during the pause, so the text, the run state and the command
    // check are all tested again.
    if (m_composerModel.inputText() != m_autoSendText || m_vm.agentRun().isRunning()
        || !isKnownCommandLine(m_composerModel.inputText()))
        return;
    emit releaseFocus();
    m_composerModel.submit(false);
}

void DictationAutoSend::toggleDictation()
{
    if (!m_input)
        return;
    if (!m_input->isListening()) {
        // Saved before listening starts, because transcripts soon overwrite the field.
        m_textBeforeDictation = m_composerModel.inputText();
        if (m_watchdog) {
            m_watchdog->setSuspended(false);
            m_watchdog->markHeard();
        }
        m_input->start(true);
        return;
    }
    if (m_watchdog)
        m_watchdog->setSuspended(true);
    const QString heard = m_input->stop();
    // Joins to the saved text, not to the field, which may already hold an earlier form of the
    // same transcript. If nothing was heard, the field is left as it is.
    if (!heard.isEmpty())
        m_composerModel.setInputText(SpokenSendCode::joinTranscript(m_textBeforeDictation, heard));
    if (isKnownCommandLine(m_composerModel.inputText()))
        submitSoon();
}

void DictationAutoSend::onTranscriptChanged(const QString &transcript)
{
    if (!m_input || !m_input->isListening() || transcript.isEmpty())
        return;
    if (m_watchdog)
        m_watchdog->markHeard();
    const QString code = m_vm.settings().voiceSendCode();
    if (!code.isEmpty()) {
        if (const auto rest = stripSpokenSendCode(transcript, code)) {
            // Listening ends before the field is written, and the guard above then ignores further
            // transcripts. If only the code was spoken after an empty field, the trimmed line is
            // empty and is not submitted.
            m_input->stop();
            m_composerModel.setInputText(trimBlanks(SpokenSendCode::joinTranscript(m_textBeforeDictation, *rest)));
            if (!m_composerModel.inputText().isEmpty())
                m_composerModel.submit(false);
            // Unlike a stop through toggleDictation(), this one leaves the watchdog unsuspended.
            if (m_watchdog) {
                m_watchdog->setSuspended(false);
                m_watchdog->markHeard();
            }
            return;
        }
    }
    // Each transcript replaces the one before it instead of being appended, so the saved text must
    // stay fixed while listening.
    m_composerModel.setInputText(SpokenSendCode::joinTranscript(m_textBeforeDictation, transcript));
}

// The zero timer submits from the event loop, after the handler for the current text change has
// returned. With this as context, the call is dropped if the object is destroyed first.
void DictationAutoSend::submitSoon()
{
    QTimer::singleShot(0, this, [this] { m_composerModel.submit(false); });
}
