#pragma once

#include "voice/SpeechEngine.h"

#include <QList>
#include <QQueue>
#include <QThread>
#include <QTimer>

class SpeechDispatcherWorker;

// Speech through speech-dispatcher (libspeechd). Each utterance goes out as
// SSML with an index mark before every word, so the speaker learns each
// word's length as it is about to be said; utterances queue as text-priority
// messages. Every call to the daemon runs on a worker thread (a daemon that
// hangs never stalls the window); the library's reports, which come on its
// own thread, are handed to this object's thread. Nothing connects before
// the first utterance or voice list is asked for. When the output module
// reports no marks, the words are timed from the text instead. An utterance
// that finds no daemon, or that the daemon refuses, reports failed.
class SpeechDispatcherEngine : public SpeechEngine
{
    Q_OBJECT

public:
    explicit SpeechDispatcherEngine(QObject *parent = nullptr);
    ~SpeechDispatcherEngine() override;

    void speak(const Utterance &utterance) override;
    void stop() override;
    // The first call connects (off this thread); the list follows with voicesChanged.
    QList<SpeechVoice> voices() const override;

    // The SSML sent for `text`: a mark "w<length>" before each word and the
    // pause after as a break.
    static QString ssmlFor(const QString &text, double pauseAfterSeconds);

    // Entry of libspeechd's reports (any thread): posted to the engine of
    // that connection.
    enum class Report { Begin, Mark, End, Cancel };
    static void report(size_t clientId, Report kind, const char *mark = nullptr);

private:
    void connectOnce() const;
    void onBegin();
    void onMark(int length);
    void onEnd(bool cancelledEnd);
    void timeNextWord();

    QThread *m_thread; // left behind, not waited for, when the daemon hangs at exit
    SpeechDispatcherWorker *m_worker = nullptr; // holds the connection, on m_thread
    QList<SpeechVoice> m_voices;
    // Word lengths of the utterances handed out and not yet begun, in order.
    QQueue<QList<int>> m_pendingWords;
    QList<int> m_currentWords;
    bool m_marksSeen = false;
    mutable bool m_connectRequested = false;
    QTimer m_wordTimer; // times words when no marks come
};
