// Prints how fast the integrated terminal takes a child's output: 200 000
// lines through the pseudo-terminal and the screen model (repaints coalesced
// to frames), then the same child's output drained with no emulation.
#include "bridges/PtyProcess.h"
#include "bridges/TerminalSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

namespace {

constexpr int Lines = 200000;

PtyLaunch printer()
{
    PtyLaunch launch;
    launch.program = QStringLiteral("/usr/bin/seq");
    launch.arguments = {QStringLiteral("-f"), QStringLiteral("line %g of the terminal benchmark output"),
                        QStringLiteral("1"), QString::number(Lines)};
    launch.environment = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    launch.workingDirectory = QStringLiteral("/");
    launch.rows = 40;
    launch.columns = 120;
    return launch;
}

struct Figures
{
    qint64 ms = 0;
    qint64 bytes = 0;
    int frames = 0;
};

Figures throughScreen()
{
    TerminalSession session;
    session.resize(40, 120);
    Figures figures;
    QObject::connect(&session, &TerminalSession::frameReady, [&] { ++figures.frames; });
    QEventLoop loop;
    QObject::connect(&session, &TerminalSession::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (!session.start(printer()))
        return figures;
    QObject::connect(session.process(), &PtyProcess::output, [&](const QByteArray &b) { figures.bytes += b.size(); });
    loop.exec();
    figures.ms = clock.elapsed();
    return figures;
}

Figures drained()
{
    PtyProcess process;
    Figures figures;
    QObject::connect(&process, &PtyProcess::output, [&](const QByteArray &b) { figures.bytes += b.size(); });
    QEventLoop loop;
    QObject::connect(&process, &PtyProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (!process.start(printer()))
        return figures;
    loop.exec();
    figures.ms = clock.elapsed();
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Figures screen = throughScreen();
    const Figures raw = drained();
    std::printf("terminal: %d lines, %lld bytes through the screen model in %lld ms (%d frames painted)\n", Lines,
                static_cast<long long>(screen.bytes), static_cast<long long>(screen.ms), screen.frames);
    std::printf("terminal: the same output drained without emulation in %lld ms (%lld bytes)\n",
                static_cast<long long>(raw.ms), static_cast<long long>(raw.bytes));
    std::printf("terminal: emulation costs %.2fx the plain drain\n",
                raw.ms > 0 ? double(screen.ms) / double(raw.ms) : 0.0);
    return screen.bytes > 0 && raw.bytes > 0 ? 0 : 1;
}
