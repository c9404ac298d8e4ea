#include "bridges/PtyProcess.h"
#include "bridges/TerminalSession.h"
#include "support/Wait.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// A child that prints 20 MB without a pause, read into the terminal's screen
// model: the window's event loop gets a turn after every slice of output.
TEST(TerminalFloodTest, a_flooding_child_leaves_the_event_loop_a_turn_after_every_slice)
{
    TerminalSession session;
    session.resize(40, 120);
    PtyLaunch launch;
    launch.program = QStringLiteral("/bin/sh");
    launch.arguments = {QStringLiteral("-c"),
                        QStringLiteral("head -c 20000000 /dev/zero | tr '\\0' y; echo; echo flood-done")};
    launch.environment = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    launch.workingDirectory = QStringLiteral("/");

    // Counts the turns of the event loop.
    quint64 turns = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] { ++turns; });
    tick.start();

    ASSERT_TRUE(session.start(launch));
    qint64 total = 0;
    qint64 inThisTurn = 0;
    qint64 mostInOneTurn = 0;
    quint64 seenTurn = turns;
    QObject::connect(session.process(), &PtyProcess::output, &session, [&](const QByteArray &bytes) {
        if (turns != seenTurn) {
            seenTurn = turns;
            inThisTurn = 0;
        }
        inThisTurn += bytes.size();
        total += bytes.size();
        mostInOneTurn = std::max(mostInOneTurn, inThisTurn);
    });
    bool finished = false;
    QObject::connect(&session, &TerminalSession::finished, &session, [&] { finished = true; });

    ASSERT_TRUE(waitUntil([&] { return finished; }, 180000));
    EXPECT_GE(total, 20000000);
    EXPECT_LE(mostInOneTurn, PtyProcess::MaxBytesPerTurn);
    EXPECT_TRUE(session.screen().screenText().contains(QStringLiteral("flood-done")));
}

} // namespace
