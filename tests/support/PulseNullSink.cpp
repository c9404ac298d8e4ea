#include "support/PulseNullSink.h"

#include "support/Processes.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <cstdlib>

PulseNullSink::PulseNullSink()
    : m_oldRuntime(qgetenv("XDG_RUNTIME_DIR"))
    , m_oldPulse(qgetenv("PULSE_SERVER"))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("pulse"));
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = m_dir.path() + QStringLiteral("/pulse/native");
    m_server.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    // Off the session bus: a daemon claims one bus name there, so a second
    // sink (another test binary in the same session) would not start.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    env.remove(QStringLiteral("DISPLAY"));
    m_server.setProcessEnvironment(env);
    m_server.setStandardErrorFile(m_dir.path() + QStringLiteral("/pulseaudio.log"));
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
                    QStringLiteral("module-null-sink sink_name=nullsink"), QStringLiteral("-L"),
                    // Qt lists no monitor among the inputs: the monitor again,
                    // as a microphone of its own.
                    QStringLiteral("module-remap-source source_name=mic master=nullsink.monitor"), QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
    if (!m_server.waitForStarted(10'000))
        return;
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(socket).toLocal8Bit());
    m_ready
        = vantle::test::pollUntil(
              [] { return QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("info")}) == 0; }, 15'000)
          && QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mic")})
                 == 0;
}

PulseNullSink::~PulseNullSink()
{
    stopRecording();
    // The speech-dispatcher this test's program started leaves by itself a
    // few seconds after its last client; without its server it may hang, so
    // it goes first.
    const qint64 speechd
        = vantle::test::pidInFile(m_dir.path() + QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"));
    if (speechd > 0 && !vantle::test::processEnded(speechd)) {
        ::kill(pid_t(speechd), SIGTERM);
        if (!vantle::test::pollUntil([speechd] { return vantle::test::processEnded(speechd); }, 3000))
            ::kill(pid_t(speechd), SIGKILL);
    }
    m_server.terminate();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished(2000);
    qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    if (m_oldPulse.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", m_oldPulse);
}

QString PulseNullSink::speechDispatcherLog() const
{
    QFile log(m_dir.path() + QStringLiteral("/speech-dispatcher/log/speech-dispatcher.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const qint64 keep = 8 * 1024;
    if (log.size() > keep)
        log.seek(log.size() - keep);
    return QString::fromUtf8(log.readAll());
}

void PulseNullSink::startRecording(const QString &wavPath)
{
    m_recorder.start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), QStringLiteral("nullsink.monitor"), QStringLiteral("--file-format=wav"),
                      QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"), wavPath});
    m_recorder.waitForStarted(5000);
}

void PulseNullSink::stopRecording()
{
    if (m_recorder.state() == QProcess::NotRunning)
        return;
    m_recorder.terminate(); // parec writes the WAV header's sizes on the way out
    if (!m_recorder.waitForFinished(5000))
        m_recorder.kill();
}

bool PulseNullSink::play(const QString &wavPath)
{
    return QProcess::execute(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("nullsink"), wavPath})
           == 0;
}

double PulseNullSink::rmsAmplitude(const QString &wavPath)
{
    QProcess sox;
    sox.setProcessChannelMode(QProcess::MergedChannels);
    sox.start(QStringLiteral("sox"), {wavPath, QStringLiteral("-n"), QStringLiteral("stat")});
    if (!sox.waitForFinished(30'000))
        return -1;
    const QRegularExpression rms(QStringLiteral(R"(RMS\s+amplitude:\s+([0-9.]+))"));
    const auto match = rms.match(QString::fromLocal8Bit(sox.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}
