/*
 * Speaks text through speech-dispatcher and turns the daemon's notifications into the engine's
 * signals. Calls to the library are posted to a worker thread that holds the connection; its
 * notifications come in on a library thread, are matched to an engine by client id and are queued
 * to that engine's thread. The word queue, the timer and the voice list are therefore touched on
 * the engine's thread alone, while the shared routing table needs its mutex. Connecting is
 * requested once, ahead of the first utterance, so posted speech finds the connection's outcome
 * settled.
 */
#include "voice/SpeechDispatcherEngine.h"

#include <QDebug>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

#include <libspeechd.h>

namespace {

// libspeechd's callbacks carry no user data: they are routed by client id.
QMutex routesMutex;
QHash<size_t, QPointer<SpeechDispatcherEngine>> routes;

template<typename Apply>
void route(size_t clientId, Apply apply)
{
    // Held until the call is posted: the engine's destructor takes the same lock first, so the
    // engine can't vanish between the lookup and the post.
    QMutexLocker lock(&routesMutex);
    const QPointer<SpeechDispatcherEngine> engine = routes.value(clientId);
    if (engine)
        QMetaObject::invokeMethod(
            engine.data(),
            [engine, apply] {
                // Checked again, since the engine may be destroyed before the queued call runs.
                if (engine)
                    apply(engine.data());
            },
            Qt::QueuedConnection);
}

// Splits exactly as ssmlFor does, so timed words have the same lengths as marked ones: "Hi there."
// gives 2 and 6.
QList<int> wordLengths(const QString &text)
{
    QList<int> lengths;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        lengths.append(int(word.size()));
    return lengths;
}

QString localeLanguage()
{
    // "en_US" gives "en"; the C locale names no language and falls back to English.
    const QString language = QLocale().name().section(u'_', 0, 0);
    return language.isEmpty() || language == QLatin1String("C") ? QStringLiteral("en") : language;
}

} // namespace

// The connection to the daemon, used only on the worker thread.
class SpeechDispatcherWorker : public QObject
{
public:
    SPDConnection *connection = nullptr;
    // Why there is no connection, once opening it failed.
    QString failure;
};

// libspeechd's callbacks: each only posts to the engine of its connection.
static void spdBegin(size_t, size_t clientId, SPDNotificationType);
static void spdEnd(size_t, size_t clientId, SPDNotificationType);
static void spdCancel(size_t, size_t clientId, SPDNotificationType);
static void spdMark(size_t, size_t clientId, SPDNotificationType, char *mark);

// Opens a connection, starting the daemon when none runs. A daemon started
// by the first attempt may not listen yet when that attempt connects, so a
// refused connection is tried again a few times, waiting longer each time
// (this runs on the engine's own thread). On failure `failure` says why.
static SPDConnection *openSpeechDispatcher(QString &failure)
{
    // The pauses are 250, 500, 1000, 2000 and 4000 ms, so the sixth and last attempt comes after
    // 7.75 seconds of waiting.
    int waitMs = 250;
    for (int attempt = 1;; ++attempt) {
        char *error = nullptr;
        // Threaded mode is what lets the library deliver notifications; the 1 allows it to start
        // the daemon.
        SPDConnection *connection = spd_open2("vantle-agent", "speech", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
        if (connection)
            return connection;
        if (attempt == 6) {
            // The library's own words, kept short: they may run over several lines.
            const QString reason = QString::fromUtf8(error ? error : "no connection").simplified().left(300);
            // The message is the caller's to free, and `reason` already holds its own copy.
            free(error);
            qWarning().noquote() << "speech-dispatcher is not available:" << reason;
            failure = SpeechDispatcherEngine::tr("Replies can't be spoken: speech-dispatcher is not available (%1).")
                          .arg(reason);
            return nullptr;
        }
        free(error);
        QThread::msleep(waitMs);
        waitMs *= 2;
    }
}

SpeechDispatcherEngine::SpeechDispatcherEngine(QObject *parent)
    : SpeechEngine(parent)
    , m_thread(new QThread)
{
    m_wordTimer.setSingleShot(true);
    connect(&m_wordTimer, &QTimer::timeout, this, &SpeechDispatcherEngine::timeNextWord);
    m_worker = new SpeechDispatcherWorker;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->setObjectName(QStringLiteral("speech-dispatcher"));
    m_thread->start();
}

void SpeechDispatcherEngine::connectOnce() const
{
    // Set before the outcome is known, so a failed connection is not tried again; later utterances
    // report the stored failure.
    if (m_connectRequested)
        return;
    m_connectRequested = true;
    // The daemon is started by the first connection, which can take seconds.
    QPointer<SpeechDispatcherEngine> self(const_cast<SpeechDispatcherEngine *>(this));
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, self] {
        SPDConnection *connection = openSpeechDispatcher(worker->failure);
        if (!connection)
            return;
        worker->connection = connection;
        // The callbacks are in place before notifications are switched on, so no report meets an
        // unset one.
        connection->callback_begin = spdBegin;
        connection->callback_end = spdEnd;
        connection->callback_cancel = spdCancel;
        connection->callback_im = spdMark;
        spd_set_notification_on(connection, SPD_BEGIN);
        spd_set_notification_on(connection, SPD_END);
        spd_set_notification_on(connection, SPD_CANCEL);
        spd_set_notification_on(connection, SPD_INDEX_MARKS);
        // Without SSML mode the marks and breaks would count as plain text.
        spd_set_data_mode(connection, SPD_DATA_SSML);
        spd_set_language(connection, localeLanguage().toUtf8().constData());
        {
            // Done before any text is sent, since utterances are posted behind this call; their
            // reports then find a route.
            QMutexLocker lock(&routesMutex);
            routes.insert(size_t(spd_get_client_id(connection)), self);
        }
        QList<SpeechVoice> voices;
        if (SPDVoice **list = spd_list_synthesis_voices(connection)) {
            for (SPDVoice **v = list; *v; ++v) {
                const QString name = QString::fromUtf8((*v)->name);
                // The synthesiser's name serves as identifier too: speak hands it back to choose
                // the voice.
                voices.append({name, name, QString::fromUtf8((*v)->language)});
            }
            free_spd_voices(list);
        }
        // The list is stored on the engine's thread, so voices() can read it without a lock.
        QMetaObject::invokeMethod(self, [self, voices] {
            if (!self)
                return;
            self->m_voices = voices;
            emit self->voicesChanged();
        });
    });
}

SpeechDispatcherEngine::~SpeechDispatcherEngine()
{
    {
        QMutexLocker lock(&routesMutex);
        // Routes go first, so late notifications find no engine. Entries whose engine is already
        // gone are dropped as well.
        for (auto it = routes.begin(); it != routes.end();)
            it = it.value() == this || !it.value() ? routes.erase(it) : std::next(it);
    }
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] {
        if (worker->connection) {
            spd_cancel(worker->connection);
            spd_close(worker->connection);
            worker->connection = nullptr;
        }
    });
    m_thread->quit();
    // A daemon that hangs must not hold the program's exit: its thread is
    // then left to the end of the process.
    if (m_thread->wait(3000))
        delete m_thread;
    else
        qWarning().noquote() << "speech-dispatcher did not answer while closing";
}

// "Hi there." with a pause of 0.25 gives mark w2, "Hi", mark w6, "there." and a break of 250 ms.
// Lengths are taken before escaping, so an ampersand counts as one unit. Escaping keeps the text
// from breaking the XML.
QString SpeechDispatcherEngine::ssmlFor(const QString &text, double pauseAfterSeconds)
{
    QString ssml = QStringLiteral("<speak>");
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        ssml += QStringLiteral("<mark name=\"w%1\"/>%2 ").arg(word.size()).arg(word.toHtmlEscaped());
    if (pauseAfterSeconds > 0)
        ssml += QStringLiteral("<break time=\"%1ms\"/>").arg(qRound(pauseAfterSeconds * 1000));
    return ssml + QStringLiteral("</speak>");
}

QList<SpeechVoice> SpeechDispatcherEngine::voices() const
{
    connectOnce();
    // Empty until the connection has delivered its list; voicesChanged tells when to ask again.
    return m_voices;
}

void SpeechDispatcherEngine::speak(const Utterance &utterance)
{
    connectOnce();
    // Queued here, before the text is posted, so the lengths are there when the begin report
    // arrives.
    m_pendingWords.enqueue(wordLengths(utterance.text));
    const QByteArray ssml = ssmlFor(utterance.text, utterance.pauseAfterSeconds).toUtf8();
    const QByteArray voice = utterance.voiceIdentifier.toUtf8();
    const QByteArray language = localeLanguage().toUtf8();
    QPointer<SpeechDispatcherEngine> self(this);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, self, ssml, voice, language] {
        bool sent = false;
        QString failure = worker->failure;
        if (SPDConnection *connection = worker->connection) {
            // Voice settings stay with the connection, so each utterance sets its own; otherwise
            // the default would still speak with the voice chosen before.
            if (voice.isEmpty()) {
                spd_set_voice_type(connection, SPD_MALE1);
                spd_set_language(connection, language.constData());
            } else {
                spd_set_synthesis_voice(connection, voice.constData());
            }
            // spd_say returns a positive message number when the text was accepted.
            sent = spd_say(connection, SPD_TEXT, ssml.constData()) > 0;
            if (!sent)
                failure = SpeechDispatcherEngine::tr("Replies can't be spoken: speech-dispatcher did not take the text.");
        }
        if (!sent) // nothing will report this one's end
            QMetaObject::invokeMethod(self, [self, failure] {
                if (!self)
                    return;
                if (!failure.isEmpty())
                    emit self->failed(failure);
                self->onEnd(true);
            });
    });
}

void SpeechDispatcherEngine::stop()
{
    // The word state is cleared at once, while the cancel waits its turn on the worker behind
    // utterances already posted.
    m_pendingWords.clear();
    m_currentWords.clear();
    m_wordTimer.stop();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] {
        if (worker->connection)
            spd_cancel(worker->connection);
    });
}

void SpeechDispatcherEngine::onBegin()
{
    m_currentWords = m_pendingWords.isEmpty() ? QList<int>() : m_pendingWords.dequeue();
    emit started();
    // Until a mark has been seen, the words are timed from their lengths.
    if (!m_marksSeen)
        timeNextWord();
}

void SpeechDispatcherEngine::onMark(int length)
{
    // Never reset: after the first mark, the engine relies on marks for all later utterances.
    m_marksSeen = true;
    m_wordTimer.stop();
    emit word(length);
}

void SpeechDispatcherEngine::onEnd(bool cancelledEnd)
{
    // Stops the timing, so no timed word follows the end of its utterance.
    m_wordTimer.stop();
    m_currentWords.clear();
    if (cancelledEnd)
        emit cancelled();
    else
        emit finished();
}

void SpeechDispatcherEngine::timeNextWord()
{
    if (m_marksSeen || m_currentWords.isEmpty())
        return;
    const int length = m_currentWords.takeFirst();
    emit word(length);
    // About the pace of the default voice: a short gap plus a little per letter.
    m_wordTimer.start(120 + 55 * length);
}

void SpeechDispatcherEngine::report(size_t clientId, Report kind, const char *mark)
{
    int length = 0;
    if (kind == Report::Mark) {
        // Read on the calling thread, so the library's pointer is not needed once the call is
        // posted. "w5" gives 5; a null mark or one without the leading w is dropped.
        const QByteArray name(mark ? mark : "");
        if (!name.startsWith('w'))
            return;
        length = name.mid(1).toInt();
    }
    route(clientId, [kind, length](SpeechDispatcherEngine *engine) {
        switch (kind) {
        case Report::Begin:
            engine->onBegin();
            break;
        case Report::Mark:
            engine->onMark(length);
            break;
        case Report::End:
            engine->onEnd(false);
            break;
        case Report::Cancel:
            engine->onEnd(true);
            break;
        }
    });
}

// The message id goes unused in these callbacks; the client id alone selects the engine.
static void spdBegin(size_t, size_t clientId, SPDNotificationType)
{
    SpeechDispatcherEngine::report(clientId, SpeechDispatcherEngine::Report::Begin);
}

static void spdEnd(size_t, size_t clientId, SPDNotificationType)
{
    SpeechDispatcherEngine::report(clientId, SpeechDispatcherEngine::Report::End);
}

static void spdCancel(size_t, size_t clientId, SPDNotificationType)
{
    SpeechDispatcherEngine::report(clientId, SpeechDispatcherEngine::Report::Cancel);
}

static void spdMark(size_t, size_t clientId, SPDNotificationType, char *mark)
{
    SpeechDispatcherEngine::report(clientId, SpeechDispatcherEngine::Report::Mark, mark);
}
