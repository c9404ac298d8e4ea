#include "bridges/PtyProcess.h"
#include "bridges/TerminalSession.h"
#include "support/Wait.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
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
    launch.arguments
        = {QStringLiteral("-c"), QStringLiteral("head -c 20000000 /dev/zero | tr '\\0' y; echo; echo flood-done")};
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

// 100 000 numbered lines: the emulator takes them a bounded slice per turn
// of the event loop, the child is held back rather than its output piling up,
// and every line arrives, in order, before the session reports the end.
TEST(TerminalFloodTest, a_flood_goes_onto_the_screen_a_bounded_slice_per_turn_and_arrives_whole)
{
    constexpr int Lines = 100000;
    constexpr int Rows = 40;
    TerminalSession session;
    session.resize(Rows, 120);
    PtyLaunch launch;
    launch.program = QStringLiteral("/usr/bin/seq");
    launch.arguments = {QStringLiteral("1"), QString::number(Lines)};
    launch.environment = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    launch.workingDirectory = QStringLiteral("/");
    ASSERT_TRUE(session.start(launch));

    // The event loop announces each turn before it waits for the next.
    qint64 fedBefore = 0;
    qint64 mostInOneTurn = 0;
    qsizetype largestBacklog = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &session, [&] {
        const qint64 fed = session.screen().fedBytes();
        mostInOneTurn = std::max(mostInOneTurn, fed - fedBefore);
        fedBefore = fed;
        largestBacklog = std::max(largestBacklog, session.backlog());
    });
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&session, &TerminalSession::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(170000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(finished);

    // seq's lines, each ended by the terminal's carriage return and line feed.
    qint64 printed = 0;
    for (int line = 1; line <= Lines; ++line)
        printed += QByteArray::number(line).size() + 2;
    EXPECT_EQ(session.screen().fedBytes(), printed);
    EXPECT_LE(mostInOneTurn, TerminalSession::MaxFeedPerTurn);
    EXPECT_LE(largestBacklog, TerminalSession::MaxBacklog + PtyProcess::MaxBytesPerTurn);

    TerminalScreen &screen = session.screen();
    const int lastOnScreen = Rows - 2;
    for (int row = 0; row <= lastOnScreen; ++row)
        EXPECT_EQ(screen.rowText(row), QString::number(Lines - lastOnScreen + row)) << row;
    EXPECT_EQ(screen.rowText(Rows - 1), QString());
    ASSERT_EQ(screen.scrollBackCount(), TerminalScreen::MaxScrollBack);
    screen.setScrollOffset(TerminalScreen::MaxScrollBack);
    for (int row = 0; row < Rows; ++row)
        EXPECT_EQ(screen.rowText(row), QString::number(Lines - lastOnScreen - TerminalScreen::MaxScrollBack + row))
            << row;
}

} // namespace
