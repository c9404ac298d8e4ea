/*
 * Drives what a reader can do with a reply: copy it, have it read aloud, share it, or tap a
 * suggestion chip. The fixture puts a real Speaker over two callbacks that only record, so the
 * tests compare the words asked for and the number of stops. SetUp makes the model, and each test
 * builds its own widget on it. Actions enter as clicks or a submitted prompt, and results are read
 * back from the widget, the clipboard or the model.
 */
#include "ScreenFixture.h"

#include "chrome/ShareSheet.h"
#include "conversation-model/Speaker.h"
#include "conversation-screen/AnimationClock.h"
#include "conversation-screen/ReplyActionRow.h"
#include "conversation-screen/SpeechRow.h"
#include "conversation-screen/SuggestionTicker.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "theme/ThemeStore.h"
#include "theme/AppTheme.h"
#include "theme/ThemeStore.h"
#include "support/QtPrinters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The style and script bodies are bait: "color: red" and "secret" must not reach the copied text,
// while the heading and list items must.
const QString replyPage
    = QStringLiteral("<html><head><style>body { color: red; }</style><script>var secret = 1;</script></head>"
                     "<body><h1>Build fixed</h1><ul><li>parser</li><li>tests</li></ul></body></html>");

// The program's voice output stands here: it records what it is asked to say
// and reports speaking until it is stopped.
class ReplyActionsTest : public ScreenFixture
{
protected:
    ReplyActionsTest()
        : speaker(
            [this](const QString &text, bool force) {
                // The force flag becomes a prefix, so comparing one list checks both words and
                // flag: a forced "Hi" is recorded as "forced: Hi".
                spoken.append((force ? QStringLiteral("forced: ") : QString()) + text);
                // No voice runs here to report that it has started, so the callback sets the state
                // that the speech row and the symbol follow.
                speaker.setSpeaking(true);
            },
            [this] { ++stops; })
    {
    }
    void SetUp() override
    {
        ScreenFixture::SetUp();
        model = makeModel([this] {
            ConversationServices services = log.services();
            // Only this service is replaced, with a fixed result, so the expected spoken words do
            // not depend on how the page is converted.
            services.speakableTextFromHTML
                = [](const QString &) { return QStringLiteral("Build fixed. parser, tests"); };
            return services;
        }());
    }
    // Gives null when the line has no row or the row has no actions, so callers assert first. The
    // pointer is good only until the rows are made anew.
    ReplyActionRow *actionRowOf(TerminalView &view, const QUuid &line)
    {
        QWidget *row = view.transcript()->rowFor(line);
        return row ? row->findChild<ReplyActionRow *>() : nullptr;
    }

    Speaker speaker;
    QStringList spoken;
    int stops = 0;
};

} // namespace

TEST_F(ReplyActionsTest, a_card_copies_reads_aloud_and_shares_its_text)
{
    const TerminalLine card = TerminalLine::make(QStringLiteral("Build fixed"), TerminalLine::Style::plain, replyPage);
    showLines({card});
    TerminalView view(model.get(), themeStore, nullptr, &speaker);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    saveShotsInBothThemes(view, view.theme(), QStringLiteral("reply-card")); // a theme change makes the rows anew
    ReplyActionRow *actions = actionRowOf(view, card.id);
    ASSERT_TRUE(actions);

    actions->copyButton()->click();
    // Kept because the share sheet is later held to exactly this text.
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("Build fixed")));
    EXPECT_TRUE(copied.contains(QStringLiteral("parser")));
    EXPECT_FALSE(copied.contains(QStringLiteral("color: red")));
    EXPECT_FALSE(copied.contains(QStringLiteral("secret")));
    EXPECT_FALSE(copied.contains(u'<'));

    EXPECT_EQ(actions->readAloudSymbol(), QStringLiteral("play"));
    EXPECT_TRUE(view.speechRow()->isHidden());
    actions->readAloudButton()->click();
    EXPECT_EQ(spoken, QStringList{QStringLiteral("forced: Build fixed. parser, tests")});
    EXPECT_EQ(actions->readAloudSymbol(), QStringLiteral("stop.fill"));
    EXPECT_EQ(actions->readAloudButton()->accessibleName(), QStringLiteral("Stop reading"));
    EXPECT_FALSE(view.speechRow()->isHidden());
    saveShotsInBothThemes(view, view.theme(), QStringLiteral("speaking"));
    // The theme changes behind the screenshots replaced the rows, so the earlier pointer must not
    // be used again.
    actions = actionRowOf(view, card.id);
    ASSERT_TRUE(actions);
    view.speechRow()->stopButton()->click();
    // The stop callback only counts. The hidden row and the play symbol therefore come from the
    // application clearing the speaking state itself.
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(view.speechRow()->isHidden());
    EXPECT_EQ(actions->readAloudSymbol(), QStringLiteral("play"));

    actions->shareButton()->click();
    ASSERT_TRUE(view.shareSheet());
    EXPECT_EQ(view.shareSheet()->kind(), ShareSheet::Kind::text);
    EXPECT_EQ(view.shareSheet()->text(), copied);
    EXPECT_TRUE(view.shareSheet()->button(QStringLiteral("Save as…")));
}

TEST_F(ReplyActionsTest, a_reply_sharing_a_file_opens_the_file_share_sheet)
{
    // The file has to exist before the run, since the reply names it by its path within the
    // project.
    project.write(QStringLiteral("report.md"), "# Report\n");
    TerminalView view(model.get(), themeStore, nullptr, &speaker);
    view.show();
    ConsoleReply reply = RecordingDispatcher::Script::text({QStringLiteral("Here it is.")});
    reply.parts.append(ReplyPart::share(QStringLiteral("report.md")));
    script.replies = {reply};

    model->composer().setInputText(QStringLiteral("agent share the report"));
    model->composer().submit(false);
    ASSERT_TRUE(waitUntil([&] { return view.shareSheet() != nullptr; }));

    EXPECT_EQ(view.shareSheet()->kind(), ShareSheet::Kind::file);
    EXPECT_EQ(view.shareSheet()->filePath(), project.filePath(QStringLiteral("report.md")));
    EXPECT_TRUE(view.shareSheet()->button(QStringLiteral("Open")));
    view.shareSheet()->reject();
    EXPECT_FALSE(model->agentRun().shareURL()); // cleared on close
}

TEST_F(ReplyActionsTest, a_chip_acts_only_while_idle)
{
    SuggestionTicker ticker(*model, themeStore, nullptr, AnimationClock::manual());
    ticker.resize(300, SuggestionTicker::BandHeight);
    ticker.show();
    ASSERT_EQ(ticker.shownChips().first().label, QStringLiteral("What is in this project?"));

    startRun();
    // Tapped during a run, the chip must do nothing. The check follows the run's end, so a prompt
    // merely held back until then would show too.
    ticker.chipButton(QStringLiteral("a1"))->click();
    finishRun();
    EXPECT_FALSE(script.ran.contains(QStringLiteral("What is in this project?")));

    ticker.chipButton(QStringLiteral("a1"))->click();
    ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));
    EXPECT_TRUE(script.ran.contains(QStringLiteral("What is in this project?")));
    EXPECT_TRUE(model->composer().inputText().isEmpty());

    ticker.clock()->advance(10000);
    // The row starts at the band's width, 300, and moves left 16 pixels a second: 10000 ms give
    // 300 - 160 = 140.
    EXPECT_EQ(ticker.chipRow()->x(), int(std::lround(300 - 16 * 10.0)));
}
