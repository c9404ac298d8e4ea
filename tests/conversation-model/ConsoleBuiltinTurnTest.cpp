/*
 * Sends built-in console lines through the whole view model and reads the transcript they leave.
 * Each test sends a line, waits until the agent run is no longer running, then looks at the cards,
 * which are the transcript lines that carry HTML.
 */
#include "AgentTurnSupport.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

using namespace vantle::test;

namespace {

// The cards a line added to the transcript.
QList<QString> cardsOf(const TerminalViewModel &vm)
{
    QList<QString> cards;
    for (const TerminalLine &line : vm.transcript().lines()) {
        if (line.html)
            cards.append(*line.html);
    }
    return cards;
}

} // namespace

TEST_F(AgentTurnFixture, a_pipeline_line_gives_one_card_with_its_result)
{
    // Two of the three names contain an x. So does out.txt, and its absence from the result shows
    // that the folder was listed before the output file was made.
    project.write(QStringLiteral("xray.txt"), "");
    project.write(QStringLiteral("box.md"), "");
    project.write(QStringLiteral("plain.md"), "");
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("ls | grep x > out.txt && cat out.txt"));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    EXPECT_EQ(vm.transcript().lines().first().text, QStringLiteral("$ ls | grep x > out.txt && cat out.txt"));
    const QList<QString> cards = cardsOf(vm);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards.first().contains(QStringLiteral(">box.md\nxray.txt\n</pre>"))) << cards.first().toStdString();
    EXPECT_EQ(project.read(QStringLiteral("out.txt")), "box.md\nxray.txt\n");
    EXPECT_FALSE(vm.liveRun().isStreamingRun());
}

TEST_F(AgentTurnFixture, cd_up_from_the_project_root_stays_inside)
{
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("cd .."));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    const QList<QString> cards = cardsOf(vm);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards.first().contains(
        QStringLiteral("cd: ..: outside the project — the project folder is the top level (cd ~ to return)")));
    EXPECT_TRUE(cards.first().contains(QStringLiteral("class=\"body err\"")));
    // The refused cd must leave the folder as it was, so pwd still answers with the project root.
    // Its card is the last one, after the error card.
    send(QStringLiteral("pwd"));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    EXPECT_TRUE(cardsOf(vm).last().contains(QStringLiteral(">") + project.path() + QStringLiteral("</pre>")));
}
