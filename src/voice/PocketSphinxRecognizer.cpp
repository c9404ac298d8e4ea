/*
 * Streams raw audio through PocketSphinx and emits the text it yields, tagged with a run number.
 * The recogniser's begin, feed and end only post work to a decoder object on a worker thread, so
 * calls take effect in the order they were made. The decoder loads its model on the first begin,
 * drops audio of any run but the current one, and splits the stream into segments at silence.
 * Results and load errors are posted back, and the signals are emitted on the recogniser's own
 * thread.
 */
#include "voice/PocketSphinxRecognizer.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>

#include <pocketsphinx.h>

namespace {

// Compares whole words, not letters: "hello word" and "hello world" share only "hello".
QString sharedLeadingWords(const QString &a, const QString &b)
{
    const QStringList left = a.split(u' ', Qt::SkipEmptyParts);
    const QStringList right = b.split(u' ', Qt::SkipEmptyParts);
    qsizetype n = 0;
    while (n < left.size() && n < right.size() && left.at(n) == right.at(n))
        ++n;
    return left.mid(0, n).join(u' ');
}

} // namespace

// The decoder itself, touched only on the worker thread.
class PocketSphinxDecoder : public QObject
{
public:
    explicit PocketSphinxDecoder(QString model)
        : m_model(std::move(model))
    {
    }

    ~PocketSphinxDecoder() override
    {
        // An open utterance is ended before the decoder is freed, and the configuration goes after
        // the decoder built from it.
        if (m_ps) {
            if (m_inUtterance)
                ps_end_utt(m_ps);
            ps_free(m_ps);
        }
        if (m_config)
            cmd_ln_free_r(m_config);
    }

    // False when the model cannot be loaded.
    bool begin(int run)
    {
        // A failed load leaves the run number as it was and no utterance open, so feed ignores the
        // audio that follows.
        if (!load())
            return false;
        // A new run may begin while the last one is still open; its utterance must end before
        // another can start.
        finishUtterance();
        m_run = run;
        startUtterance();
        return true;
    }

    // Returns the results this audio produced, in order.
    QList<std::pair<QString, bool>> feed(int run, const QByteArray &samples)
    {
        QList<std::pair<QString, bool>> results;
        // Drops audio still queued from another run, and also guards m_ps, which may be null while
        // no utterance is open.
        if (run != m_run || !m_inUtterance)
            return results;
        // The size is halved because the library counts 16-bit samples, not bytes. The last FALSE
        // says this is not the whole utterance, so more audio may follow.
        ps_process_raw(m_ps, reinterpret_cast<const int16 *>(samples.constData()), size_t(samples.size() / 2), FALSE,
                       FALSE);
        const bool inSpeech = ps_get_in_speech(m_ps);
        // Silence ends a segment only after speech was heard, so a quiet start never closes one.
        // The utterance is ended before the hypothesis is read, which makes that text the final
        // one.
        if (m_heardSpeech && !inSpeech) {
            ps_end_utt(m_ps);
            m_inUtterance = false;
            const QString text = hypothesis();
            if (!text.isEmpty())
                report(text, true, results);
            // The next segment opens at once, so the run continues without another begin.
            startUtterance();
            return results;
        }
        m_heardSpeech = m_heardSpeech || inSpeech;
        const QString text = hypothesis();
        // An unchanged guess is not reported again, however many chunks of audio arrive meanwhile.
        if (!text.isEmpty() && text != m_lastHypothesis)
            report(text, false, results);
        return results;
    }

    // Closes the utterance without reading a hypothesis, so ending a run yields no final result.
    // An end for another run is ignored.
    void end(int run)
    {
        if (run == m_run)
            finishUtterance();
    }

private:
    // The decoder revises its guess within a segment. A revision is told as
    // the words both guesses share first, so that it never reads as the
    // recogniser starting over (which would keep the old guess).
    void report(const QString &text, bool isFinal, QList<std::pair<QString, bool>> &results)
    {
        // For example, "hello word" revised to "hello world today" gives "hello" first, then the
        // full new text. A guess that merely grows, "hello" to "hello world", gives one result.
        const QString shared = sharedLeadingWords(m_lastHypothesis, text);
        if (!m_lastHypothesis.isEmpty() && !text.startsWith(m_lastHypothesis) && shared != m_lastHypothesis)
            results.append({shared, false});
        m_lastHypothesis = text;
        results.append({text, isFinal});
    }

    bool load()
    {
        // The model is loaded once and kept for later runs.
        if (m_ps)
            return true;
        const QByteArray hmm = (m_model + QStringLiteral("/en-us")).toLocal8Bit();
        const QByteArray lm = (m_model + QStringLiteral("/en-us.lm.bin")).toLocal8Bit();
        const QByteArray dict = (m_model + QStringLiteral("/cmudict-en-us.dict")).toLocal8Bit();
        // The log goes to /dev/null to keep the library's output off the program's own.
        m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                               dict.constData(), "-logfn", "/dev/null", nullptr);
        if (m_config)
            m_ps = ps_init(m_config);
        return m_ps != nullptr;
    }

    void startUtterance()
    {
        ps_start_utt(m_ps);
        m_inUtterance = true;
        // Cleared for each segment, so the new one is not compared with the speech state or the
        // text of the one before.
        m_heardSpeech = false;
        m_lastHypothesis.clear();
    }

    void finishUtterance()
    {
        if (m_ps && m_inUtterance)
            ps_end_utt(m_ps);
        m_inUtterance = false;
    }

    QString hypothesis()
    {
        int32 score = 0;
        const char *hyp = ps_get_hyp(m_ps, &score);
        return hyp ? QString::fromUtf8(hyp).simplified() : QString();
    }

    QString m_model;
    cmd_ln_t *m_config = nullptr;
    ps_decoder_t *m_ps = nullptr;
    // Stays -1 until a begin succeeds.
    int m_run = -1;
    bool m_inUtterance = false;
    bool m_heardSpeech = false;
    QString m_lastHypothesis;
};

QString PocketSphinxRecognizer::defaultModelFolder()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

PocketSphinxRecognizer::PocketSphinxRecognizer(QString modelFolder, QObject *parent)
    : SpeechRecognizer(parent)
    , m_model(std::move(modelFolder))
{
    m_decoder = new PocketSphinxDecoder(m_model);
    // The decoder has no parent, because Qt does not move an object with a parent to another
    // thread.
    m_decoder->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_decoder, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("dictation"));
    m_thread.start();
}

PocketSphinxRecognizer::~PocketSphinxRecognizer()
{
    // Waiting here matters: a QThread must not be destroyed while it still runs.
    m_thread.quit();
    m_thread.wait();
}

bool PocketSphinxRecognizer::isAvailable() const
{
    return QFileInfo(m_model + QStringLiteral("/en-us")).isDir()
           && QFileInfo::exists(m_model + QStringLiteral("/en-us.lm.bin"))
           && QFileInfo::exists(m_model + QStringLiteral("/cmudict-en-us.dict"));
}

void PocketSphinxRecognizer::begin(int run)
{
    QPointer<PocketSphinxRecognizer> self(this);
    PocketSphinxDecoder *decoder = m_decoder;
    QMetaObject::invokeMethod(decoder, [self, decoder, run] {
        if (!decoder->begin(run))
            QMetaObject::invokeMethod(self, [self, run] {
                if (self)
                    emit self->error(run);
            });
    });
}

void PocketSphinxRecognizer::feed(int run, const QByteArray &samples)
{
    QPointer<PocketSphinxRecognizer> self(this);
    PocketSphinxDecoder *decoder = m_decoder;
    // The samples are captured by value, as the caller's array may be gone when the worker gets to
    // them.
    QMetaObject::invokeMethod(decoder, [self, decoder, run, samples] {
        const auto results = decoder->feed(run, samples);
        for (const auto &[text, isFinal] : results) {
            QMetaObject::invokeMethod(self, [self, run, text, isFinal] {
                if (self)
                    emit self->result(run, text, isFinal);
            });
        }
    });
}

void PocketSphinxRecognizer::end(int run)
{
    PocketSphinxDecoder *decoder = m_decoder;
    QMetaObject::invokeMethod(decoder, [decoder, run] { decoder->end(run); });
}
