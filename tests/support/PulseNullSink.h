#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private PulseAudio server whose only device is a null sink: what is
// played goes nowhere but can be recorded from the sink's monitor, which is
// also the default input ("mic"). Speech-dispatcher started by the program under test
// uses it (through XDG_RUNTIME_DIR and PULSE_SERVER, set for this process
// while the sink lives). No sound card needed.
class PulseNullSink
{
public:
    PulseNullSink();
    ~PulseNullSink();

    bool isReady() const { return m_ready; }
    QString runtimeDir() const { return m_dir.path(); }
    // The end of the log of the speech-dispatcher started in this sink's
    // runtime folder (for a failing test to say why), or an empty text.
    QString speechDispatcherLog() const;

    // Records the monitor into a 16 kHz mono WAV until stopRecording().
    void startRecording(const QString &wavPath);
    void stopRecording();
    // Plays a WAV file into the sink and waits for it to end.
    bool play(const QString &wavPath);
    // The RMS amplitude of a WAV file, as sox reports it (-1 when unknown).
    static double rmsAmplitude(const QString &wavPath);

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/vantle-pulse-XXXXXX")}; // no blanks: module arguments
    QProcess m_server;
    QProcess m_recorder;
    QByteArray m_oldRuntime;
    QByteArray m_oldPulse;
    bool m_ready = false;
};
