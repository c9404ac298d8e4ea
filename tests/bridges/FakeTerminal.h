#pragma once

#include "bridges/AgentTerminal.h"

#include <QRegularExpression>
#include <QStringList>

namespace vantle::test {

// A terminal without a pseudo-terminal: records what is typed and, when asked
// to, answers a typed command line as a shell would (echo, output, marker line).
class FakeTerminal : public AgentTerminal
{
public:
    explicit FakeTerminal(bool withProcess = true, int rowCount = 24)
        : m_withProcess(withProcess)
        , m_rowCount(rowCount)
    {
    }

    // The next command line typed prints `output` and ends with `exitCode`.
    void actAsShell(QStringList output, int exitCode)
    {
        m_output = std::move(output);
        m_exitCode = exitCode;
        m_shell = true;
    }
    // A shell that has exited: typed text is dropped.
    void setRunning(bool running) { m_running = running; }

    QByteArray typed() const { return m_typed; }
    QStringList rows() const { return m_rows; }

    bool hasProcess() const override { return m_withProcess; }
    void sendToProcess(const QByteArray &bytes) override
    {
        if (!m_running)
            return;
        m_typed += bytes;
        if (!m_shell || !bytes.endsWith('\n'))
            return;
        const QString line = QString::fromUtf8(bytes).chopped(1);
        m_rows.append(QStringLiteral("$ ") + line);
        m_rows.append(m_output);
        static const QRegularExpression marker(QStringLiteral("(__VANTLE_DONE_.*__)_%d"));
        m_rows.append(QString());
        m_rows.append(marker.match(line).captured(1) + u'_' + QString::number(m_exitCode));
        m_rows.append(QStringLiteral("$"));
    }
    int rowCount() const override { return m_rowCount; }
    QString rowText(int row) const override
    {
        // The last rowCount() lines, as a screen shows them.
        const int first = std::max<int>(0, int(m_rows.size()) - m_rowCount);
        return first + row < m_rows.size() ? m_rows.at(first + row) : QString();
    }

private:
    bool m_withProcess;
    int m_rowCount;
    bool m_running = true;
    bool m_shell = false;
    QStringList m_output;
    int m_exitCode = 0;
    QByteArray m_typed;
    QStringList m_rows;
};

} // namespace vantle::test
