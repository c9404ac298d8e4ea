/*
 * Asks the platform's signing tool for its identities and picks a team out of the printed text.
 * Running the tool and reading its output are separate, so the parser works on any text without
 * starting a process.
 */
#include "devices/DevelopmentTeam.h"

#include "core/AppLog.h"
#include "core/ChildEnvironment.h"

#include <QProcess>
#include <QStandardPaths>

std::optional<QString> DevelopmentTeam::detect(int timeoutMs)
{
    const QString tool = QStandardPaths::findExecutable(QLatin1String(ToolName));
    if (tool.isEmpty()) {
        appLog(QStringLiteral("No signing team detected: the \"security\" tool is not on PATH."));
        return std::nullopt;
    }
    QProcess process;
    process.setProcessEnvironment(ChildEnvironment::forUserTool());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A tool that tries to read input gets end of file instead of waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(tool, {QStringLiteral("find-identity"), QStringLiteral("-v"), QStringLiteral("-p"),
                         QStringLiteral("codesigning")});
    if (!process.waitForStarted(timeoutMs))
        return std::nullopt;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Gives the killed process up to a second to end before its QProcess is destroyed.
        process.waitForFinished(1000);
        appLog(QStringLiteral("No signing team detected: \"security\" did not answer in time."));
        return std::nullopt;
    }
    return fromIdentityList(QString::fromUtf8(process.readAll()));
}

std::optional<QString> DevelopmentTeam::fromIdentityList(const QString &output)
{
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("Apple Development")))
            continue;
        // The last pair is used because the name may hold brackets too: "Apple Development: Name
        // (Work) (ABCDE12345)" gives "ABCDE12345". Text of another length is passed over and the
        // search goes on.
        const qsizetype open = line.lastIndexOf(QLatin1Char('('));
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < 0 || open > close)
            continue;
        const QString team = line.mid(open + 1, close - open - 1);
        if (team.size() == 10)
            return team;
    }
    return std::nullopt;
}
