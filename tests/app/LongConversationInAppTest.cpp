#include "InAppTest.h"
#include "conversation-model/ConversationDrawMark.h"
#include "conversation-model/SavedConversation.h"
#include "conversation-screen/ConversationHistoryView.h"
#include "conversation-screen/HeaderBar.h"
#include "render/HTMLWebView.h"
#include "runtime/CardPage.h"
#include "runtime/SideChannel.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"

#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>

using namespace vantle::test;

namespace {

// Long conversations in the whole program: reopened from History, resumed at
// the next start, and followed as replies come.
class LongConversationInApp : public InAppTest
{
protected:
    // A card as tall as `height` pixels whatever the width, so every
    // measurement of it gives the same height.
    static QString tallCard(int turn, int height)
    {
        return cardPage(QStringLiteral("<div style=\"height:%1px\"><p class='ok'>Reply %2</p>"
                                       "<p>What was done in turn %2.</p></div>")
                            .arg(height)
                            .arg(turn));
    }

    // A card of about a megabyte of paragraphs, as a long report is.
    static QString largeCard(int turn)
    {
        QString body;
        for (int i = 0; body.size() < 1000 * 1000; ++i)
            body += QStringLiteral("<p>Line %1 of the report of turn %2, with a few words in it.</p>\n")
                        .arg(i)
                        .arg(turn);
        return cardPage(body);
    }

    // A chat saved by an earlier session: `turns` prompts, every `cardEvery`-th
    // answered by a card, the others by a line of text.
    void plantChat(const QString &title, int turns, int cardEvery, const QDateTime &updatedAt,
                   int largeCardsAtTheEnd = 0)
    {
        SavedConversation chat{QUuid::createUuid(), title, updatedAt, updatedAt, {}, {}};
        for (int turn = 0; turn < turns; ++turn) {
            chat.lines.append(
                StoredLine{QStringLiteral("$ step %1").arg(turn), QStringLiteral("prompt"), std::nullopt});
            if (turn >= turns - largeCardsAtTheEnd) {
                const QString page = largeCard(turn);
                chat.lines.append(StoredLine{plainTextFromHTML(page), QStringLiteral("plain"), page});
            } else if (turn % cardEvery == cardEvery - 1) {
                const QString page = tallCard(turn, 500 + (turn % 4) * 150);
                chat.lines.append(StoredLine{plainTextFromHTML(page), QStringLiteral("plain"), page});
            } else {
                chat.lines.append(
                    StoredLine{QStringLiteral("done with step %1").arg(turn), QStringLiteral("plain"), std::nullopt});
            }
        }
        project.write(QString::fromLatin1(SideChannel::Conversations) + u'/' + chat.fileName(), chat.encode());
    }

    // Continues the chat of that title through the header's History.
    static bool reopenFromHistory(TerminalView &screen, const QString &title)
    {
        QToolButton *button = screen.headerBar()->historyButton();
        if (!waitUntil([&] { return button->isVisible(); }))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        if (!waitUntil([&] { return screen.historySheet() && screen.historySheet()->isVisible(); }))
            return false;
        ConversationHistoryView *sheet = screen.historySheet();
        QListWidget *list = sheet->list();
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            if (item->data(Qt::AccessibleTextRole).toString() != title)
                continue;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            return waitUntil([&] { return !screen.historySheet(); });
        }
        return false;
    }

    // Where a row lies in the transcript's view.
    static QRect placeInView(TranscriptList &list, QWidget *row)
    {
        return QRect(row->mapTo(list.scrollArea()->viewport(), QPoint(0, 0)), row->size());
    }

    // The newest line's row rests at the bottom of the view: its bottom edge is in view.
    static bool newestRowInView(TranscriptList &list, const TerminalViewModel &vm)
    {
        if (vm.transcript().lines().isEmpty())
            return false;
        QWidget *row = list.rowFor(vm.transcript().lines().last().id);
        if (!row || !row->isVisible())
            return false;
        const QRect place = placeInView(list, row);
        const int viewHeight = list.scrollArea()->viewport()->height();
        return place.bottom() < viewHeight + 2 && place.bottom() >= 0;
    }

    // Every card row that reaches into the view has its page, measured.
    static bool cardsInViewDrawn(TranscriptList &list, const TerminalViewModel &vm)
    {
        const QRect view = list.scrollArea()->viewport()->rect();
        for (const TerminalLine &line : vm.transcript().lines()) {
            HTMLCard *card = list.cardFor(line.id);
            if (!card || !placeInView(list, list.rowFor(line.id)).intersects(view))
                continue;
            if (!card->hasPage() || !card->measured())
                return false;
        }
        return true;
    }

    int webViews() const { return int(window->findChildren<HTMLWebView *>().size()); }

    // A chat of 300 turns, 100 of them cards, reopened from History and scrolled through.
    void reopenAndScrollThroughALongChat()
    {
        plantChat(QStringLiteral("the long one"), 300, 3, QDateTime::currentDateTime().addDays(-1));
        TerminalView *screen = openScreen();
        ASSERT_NE(screen, nullptr);
        TerminalViewModel &vm = screen->model();
        TranscriptList *list = screen->transcript();
        ASSERT_TRUE(reopenFromHistory(*screen, QStringLiteral("the long one")));
        ASSERT_GT(vm.transcript().lines().size(), 600);
        int cards = 0;
        for (const TerminalLine &line : vm.transcript().lines())
            cards += line.html ? 1 : 0;
        ASSERT_EQ(cards, 100);

        // Opened at its newest line, the cards there drawn; the others hold no web view.
        ASSERT_TRUE(waitUntil([&] { return newestRowInView(*list, vm) && cardsInViewDrawn(*list, vm); }, 30000));
        EXPECT_TRUE(waitUntil([&] { return webViews() <= TranscriptList::MaxCardPages; }, 10000)) << webViews();

        // Each card brought into view gets its page and its height; never more
        // pages than the bound.
        QScrollBar *bar = list->scrollArea()->verticalScrollBar();
        for (qsizetype i = vm.transcript().lines().size() - 1; i >= 0; --i) {
            HTMLCard *card = list->cardFor(vm.transcript().lines()[i].id);
            if (!card)
                continue;
            list->scrollArea()->ensureWidgetVisible(card, 0, 0);
            ASSERT_TRUE(waitUntil([&] { return card->hasPage() && card->measured(); }, 30000))
                << i << " page " << card->hasPage() << " measured " << card->measured() << " at "
                << placeInView(*list, list->rowFor(vm.transcript().lines()[i].id)).y() << " bar " << bar->value() << "/"
                << bar->maximum() << " following " << list->followsLatest();
            ASSERT_LE(list->cardPagesShown(), TranscriptList::MaxCardPages) << i;
        }
        EXPECT_TRUE(waitUntil([&] { return webViews() <= TranscriptList::MaxCardPages; }, 10000)) << webViews();

        // Pages let go and made again keep their heights: through the whole
        // chat a screen at a time the view's length does not change, and every
        // card in view is drawn.
        // The last height reported is laid out: from the card up through
        // its row, its block and the transcript, a pass each.
        for (int pass = 0; pass < 8; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int length = bar->maximum();
        QHash<QUuid, double> heights;
        for (const TerminalLine &line : vm.transcript().lines()) {
            if (HTMLCard *card = list->cardFor(line.id))
                heights.insert(line.id, card->cardHeight());
        }
        for (int value = 0; value < length; value += std::max(1, bar->pageStep())) {
            bar->setValue(value);
            ASSERT_TRUE(waitUntil([&] { return cardsInViewDrawn(*list, vm); }, 30000)) << value;
            EXPECT_LE(list->cardPagesShown(), TranscriptList::MaxCardPages) << value;
            EXPECT_EQ(bar->maximum(), length) << value;
        }
        for (auto it = heights.cbegin(); it != heights.cend(); ++it)
            EXPECT_EQ(list->cardFor(it.key())->cardHeight(), it.value());
        EXPECT_TRUE(waitUntil([&] { return webViews() <= TranscriptList::MaxCardPages; }, 10000)) << webViews();
    }
};

TEST_F(LongConversationInApp, a_long_chat_from_history_keeps_pages_only_near_the_view_and_its_heights)
{
    reopenAndScrollThroughALongChat();
}

// The same on the virtual display, where each web view is a texture composed
// with the window, as on a desktop.
using LongConversationOnDisplay = LongConversationInApp;

TEST_F(LongConversationOnDisplay, a_long_chat_from_history_keeps_pages_only_near_the_view_and_its_heights)
{
    reopenAndScrollThroughALongChat();
}

TEST_F(LongConversationInApp, the_next_start_opens_todays_long_chat_at_its_newest_turn)
{
    plantChat(QStringLiteral("today's long one"), 200, 10, QDateTime::currentDateTime(), 1);
    TerminalView *first = openScreen();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitUntil([&] { return first->model().transcript().lines().size() > 400; }, 30000));
    // The program ends once its cards are drawn, and starts again in a new
    // process, which has no project open yet.
    ASSERT_TRUE(waitUntil([] { return !ConversationDrawMark::read(); }, 30000));
    app.reset();
    resetProjectRootForTesting();
    app = std::make_unique<VantleAgentApp>(runtimeBridge());
    window = app->showMainWindow();
    // The window is out of sight (minimised, on another desktop) while the
    // project opens and today's chat is resumed.
    window->hide();
    ASSERT_TRUE(waitUntil([&] { return app->startUpTasks()->projectTaskDone(); }, 15000));
    app->services().project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    auto *screen = window->findChild<TerminalView *>();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    TranscriptList *list = screen->transcript();
    ASSERT_TRUE(waitUntil([&] { return vm.transcript().lines().size() > 400; }, 30000));
    EXPECT_TRUE(vm.transcript().lines().last().text.contains(QStringLiteral("resuming today's chat")));
    ASSERT_TRUE(waitUntil([] { return !ConversationDrawMark::read(); }, 30000));
    EXPECT_FALSE(screen->isVisible());

    // Brought back: at its newest turn, drawn.
    window->show();
    ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return newestRowInView(*list, vm) && cardsInViewDrawn(*list, vm); }, 30000))
        << list->scrollArea()->verticalScrollBar()->value() << "/"
        << list->scrollArea()->verticalScrollBar()->maximum();
}

TEST_F(LongConversationInApp, each_reply_ends_the_view_drawn_a_large_one_and_one_to_an_attachment_too)
{
    QString large = QStringLiteral("A long report.\n");
    while (large.size() < 4 * 1024 * 1024)
        large += QStringLiteral("Line of the report, with a few words in it, number %1.\n").arg(large.size());
    runtime().setAnswer(QStringLiteral("agent_ios.send"),
                        QJsonArray{QStringLiteral("First reply"), large, QStringLiteral("Read your notes"),
                                   QStringLiteral("Last reply")});
    project.write(QStringLiteral("notes.txt"), "some notes to read");
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    TranscriptList *list = screen->transcript();
    // Enough earlier lines that the view has to move to show a reply.
    for (int i = 0; i < 60; ++i)
        vm.transcript().appendLine(QStringLiteral("earlier line %1").arg(i), TerminalLine::Style::plain);

    const auto replyShown = [&](const QString &what) {
        ASSERT_TRUE(vm.transcript().lines().last().html.has_value()) << what.toStdString();
        HTMLCard *card = list->cardFor(vm.transcript().lines().last().id);
        ASSERT_NE(card, nullptr) << what.toStdString();
        ASSERT_TRUE(waitUntil([&] { return card->measured() && newestRowInView(*list, vm); }, 120000))
            << what.toStdString();
        // What of the card is in view has been drawn.
        const QRect shown = placeInView(*list, card).intersected(list->scrollArea()->viewport()->rect());
        ASSERT_FALSE(shown.isEmpty()) << what.toStdString();
        const QRect inCard(card->mapFrom(list->scrollArea()->viewport(), shown.topLeft()), shown.size());
        EXPECT_TRUE(waitUntil([&] { return hasInk(card->grab(inCard).toImage()); }, 60000)) << what.toStdString();
        EXPECT_TRUE(newestRowInView(*list, vm)) << what.toStdString();
    };
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent say something")));
    replyShown(QStringLiteral("first"));
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent write the long report")));
    replyShown(QStringLiteral("large"));
    vm.composer().attachFile(QUrl::fromLocalFile(project.path() + QStringLiteral("/notes.txt")));
    ASSERT_TRUE(waitUntil([&] { return !vm.composer().attachments().isEmpty(); }));
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent read my notes")));
    replyShown(QStringLiteral("attachment"));
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent one more")));
    replyShown(QStringLiteral("last"));
}

} // namespace
