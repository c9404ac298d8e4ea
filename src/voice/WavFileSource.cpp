/*
 * Reads a whole WAV file into memory and hands it out as audio pieces on a timer. start() checks
 * the format through readSamples(), adds the trailing silence and starts the timer; each tick
 * sends the piece at m_position until the samples run out. stop() drops the samples and the
 * position, so every start begins at the top of the file.
 */
#include "voice/WavFileSource.h"

#include <QFile>
#include <QtEndian>

namespace {

// At 16 kHz a piece is 64 ms of sound, sent every 5 ms, so nearly 13 times real time.
constexpr qsizetype PieceBytes = 2048; // 1024 frames

} // namespace

WavFileSource::WavFileSource(QString path, QObject *parent)
    : AudioSource(parent)
    , m_path(std::move(path))
{
    connect(&m_pace, &QTimer::timeout, this, [this] {
        if (m_position >= m_samples.size()) {
            m_pace.stop();
            return;
        }
        const QByteArray piece = m_samples.mid(m_position, PieceBytes);
        // The position moves before the signal goes out, so a receiver that calls stop() leaves it
        // at zero.
        m_position += piece.size();
        emit audio(piece);
    });
}

bool WavFileSource::isPresent() const
{
    return QFile::exists(m_path);
}

// Walks the RIFF chunks, skipping unknown ones, and returns the first data chunk. A format chunk
// must come before it and match the dictation format, or the result is empty.
QByteArray WavFileSource::readSamples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    qsizetype at = 12;
    bool formatOk = false;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            const auto channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            const auto rate = qFromLittleEndian<quint32>(bytes.constData() + body + 4);
            const auto bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
            formatOk = channels == 1 && rate == quint32(AudioSource::SampleRate) && bits == 16;
        } else if (id == "data") {
            // The stated size is cut to what the file really holds, so a truncated recording still
            // plays.
            return formatOk ? bytes.mid(body, std::min<qsizetype>(size, bytes.size() - body)) : QByteArray();
        }
        // Chunks are padded to an even length: a body of 5 bytes takes up 6.
        at = body + size + (size & 1);
    }
    return {};
}

bool WavFileSource::start()
{
    stop();
    m_samples = readSamples(m_path);
    if (m_samples.isEmpty())
        return false;
    // Two bytes a sample, so this is one second of silence.
    m_samples.append(QByteArray(AudioSource::SampleRate * 2, '\0'));
    m_position = 0;
    m_pace.start(5);
    return true;
}

void WavFileSource::stop()
{
    m_pace.stop();
    m_samples.clear();
    m_position = 0;
}
