#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace vantle::test {

// While this object lives, speech-dispatcher's clients look for the daemon
// at a socket under a plain file: the daemon can be neither reached there
// nor started to listen there, so every connection fails as it does on a
// machine without speech.
class NoSpeechDispatcher
{
public:
    NoSpeechDispatcher()
        : m_hadAddress(qEnvironmentVariableIsSet("SPEECHD_ADDRESS"))
        , m_oldAddress(qgetenv("SPEECHD_ADDRESS"))
    {
        const QString plainFile = m_dir.filePath(QStringLiteral("not-a-folder"));
        QFile(plainFile).open(QIODevice::WriteOnly);
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + plainFile.toLocal8Bit() + "/speechd.sock");
    }

    ~NoSpeechDispatcher()
    {
        if (m_hadAddress)
            qputenv("SPEECHD_ADDRESS", m_oldAddress);
        else
            qunsetenv("SPEECHD_ADDRESS");
    }

    NoSpeechDispatcher(const NoSpeechDispatcher &) = delete;
    NoSpeechDispatcher &operator=(const NoSpeechDispatcher &) = delete;

private:
    QTemporaryDir m_dir;
    bool m_hadAddress;
    QByteArray m_oldAddress;
};

} // namespace vantle::test
