#include "devices/ProcessToolRunner.h"

#include "core/AppLog.h"
#include "devices/ToolLocator.h"
#include "project/ChildEnvironment.h"
#include "project/ProjectRoot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

#include <csignal>
#include <unistd.h>

namespace {

// How often a waiting run looks whether it must end.
constexpr int StopCheckMs = 100;

// The project root; the real home when the project's folder is gone, where
// the tool could not start at all.
QString workingFolder()
{
    const QString root = currentProjectRootPath();
    return QFileInfo(root).isDir() ? root : ChildEnvironment::realHome();
}

void configure(QProcess &process, const QString &program, const ToolCall &call)
{
    process.setProgram(program);
    process.setArguments(call.arguments);
    process.setProcessEnvironment(ChildEnvironment::forUserTool());
    process.setWorkingDirectory(workingFolder());
    process.setStandardInputFile(QProcess::nullDevice());
    if (call.output == ToolCall::Output::Joined) {
        process.setProcessChannelMode(QProcess::MergedChannels);
    } else {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    // Its own group, so that ending the run also ends what the tool started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

} // namespace

ProcessToolRunner::ProcessToolRunner(std::chrono::milliseconds queryLimit)
    : m_queryLimit(queryLimit)
{
    if (auto *application = QCoreApplication::instance()) {
        // Made on a worker, the context would wait for an event loop that never runs.
        m_quitContext.moveToThread(application->thread());
        QObject::connect(application, &QCoreApplication::aboutToQuit, &m_quitContext, [this] { endAll(); });
    }
}

QString ProcessToolRunner::missingToolLine(const QString &toolName)
{
    return QStringLiteral("ERROR: %1 is not installed on this computer (Xcode's tools run only on macOS).\n")
        .arg(toolName);
}

ToolResult ProcessToolRunner::execute(const ToolCall &call, const PieceHandler &onPiece)
{
    ToolResult result;
    const auto deliver = [&](const QString &piece) {
        if (piece.isEmpty())
            return;
        result.output += piece;
        if (onPiece)
            onPiece(piece);
    };
    const auto refuse = [&](const QString &error) {
        result.error = error;
        if (onPiece)
            onPiece(error);
        return result;
    };

    const QString program = locateTool(call.tool);
    if (program.isEmpty()) {
        const QString line = missingToolLine(QFileInfo(call.tool).fileName());
        appLog(line.trimmed());
        return refuse(line);
    }
    const StopFlag stop = enrol();
    if (!stop)
        return refuse(QStringLiteral("ERROR: the program is quitting.\n"));

    QProcess process;
    configure(process, program, call);
    process.start();
    if (!process.waitForStarted(-1)) {
        release(stop);
        return refuse(QStringLiteral("ERROR: ") + process.errorString() + QLatin1Char('\n'));
    }

    // One decoder for the whole run, so a character split between two reads stays whole.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QDeadlineTimer deadline
        = call.wait == ToolCall::Wait::Bounded ? QDeadlineTimer(m_queryLimit) : QDeadlineTimer(QDeadlineTimer::Forever);
    bool ended = false;
    while (process.state() == QProcess::Running) {
        if (stop->load() || deadline.hasExpired()) {
            // Still running means not yet reaped, so the group id is still ours.
            ::killpg(static_cast<pid_t>(process.processId()), SIGKILL);
            process.waitForFinished(-1);
            ended = true;
            break;
        }
        if (process.waitForReadyRead(StopCheckMs))
            deliver(decoder.decode(process.readAll()));
    }
    // What the tool printed just before it exited; nothing waits for the
    // pipe's end, which a helper of the tool may still hold open.
    deliver(decoder.decode(process.readAll()));
    release(stop);
    result.status = !ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

void ProcessToolRunner::endAll()
{
    QMutexLocker lock(&m_mutex);
    m_ending = true;
    for (const StopFlag &flag : std::as_const(m_running))
        flag->store(true);
}

ProcessToolRunner::StopFlag ProcessToolRunner::enrol()
{
    QMutexLocker lock(&m_mutex);
    if (m_ending)
        return nullptr;
    m_running.append(std::make_shared<std::atomic_bool>(false));
    return m_running.last();
}

void ProcessToolRunner::release(const StopFlag &flag)
{
    QMutexLocker lock(&m_mutex);
    m_running.removeOne(flag);
}
