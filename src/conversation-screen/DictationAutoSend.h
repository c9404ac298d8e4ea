#pragma once

#include "voice/AlwaysListening.h"
#include "voice/VoiceInput.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class ComposerModel;
class TerminalViewModel;

// The rules that act on what arrives in the composer's field and can send a
// line without a click: a console command that arrives all at once is sent
// after a pause, a line ending in the spoken send code is sent, and
// dictation writes its transcript after the text typed before it. No
// widgets: the conversation screen feeds it the field's changes.
class DictationAutoSend : public QObject
{
    Q_OBJECT

public:
    static constexpr int AutoSendDelayMs = 1200;

    explicit DictationAutoSend(TerminalViewModel &vm, QObject *parent = nullptr);

    // Dictation is optional: without it only the auto-send and the typed
    // send code apply.
    void setDictation(VoiceInput *input, AlwaysListening *watchdog);
    VoiceInput *voiceInput() const { return m_input; }

    // Every change of the field's text, the program's own included.
    void onInputChanged(const QString &text);
    void scheduleAutoSend(const QString &text);
    // The program is about to fill the field (a card's fill button): that
    // text is not a paste and must not be sent by itself.
    void noteFilledText(const QString &text) { m_lastInputText = text; }
    void toggleDictation();
    void onTranscriptChanged(const QString &transcript);

    bool autoSendPending() const { return m_autoSend.isActive(); }
    QString textBeforeDictation() const { return m_textBeforeDictation; }

signals:
    // The field should give up its focus before a send.
    void releaseFocus();

private:
    void autoSendAfterPause();
    void submitSoon();

    TerminalViewModel &m_vm;
    ComposerModel &m_composerModel;
    QPointer<VoiceInput> m_input;
    QPointer<AlwaysListening> m_watchdog;
    QString m_textBeforeDictation;
    QString m_lastInputText;
    QString m_autoSendText;
    QTimer m_autoSend;
};
