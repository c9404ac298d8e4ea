#include "ScreenFixture.h"

#include "conversation-model/ConversationDrawMark.h"
#include "conversation-screen/CardTextSheet.h"
#include "conversation-screen/CardTooLargeBar.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// A reply card of about `megabytes` of paragraphs, and its plain text.
TerminalLine largeCard(int megabytes)
{
    const qsizetype size = qsizetype(megabytes) * 1024 * 1024;
    QString html = QStringLiteral("<html><head></head><body>");
    QString text;
    html.reserve(size + 64);
    text.reserve(size);
    for (int i = 0; html.size() < size; ++i) {
        const QString words = QStringLiteral("Line %1 of a very long reply, with a few words in it.").arg(i);
        html += QStringLiteral("<p>") + words + QStringLiteral("</p>\n");
        text += words + u'\n';
    }
    html += QStringLiteral("</body></html>");
    return TerminalLine::make(text, TerminalLine::Style::plain, html);
}

class LargeCardTest : public ScreenFixture, public ::testing::WithParamInterface<int>
{
};

using CardDrawMarkTest = ScreenFixture;

} // namespace

TEST_P(LargeCardTest, a_card_of_megabytes_draws_its_start_and_shows_the_rest_on_demand)
{
    const TerminalLine line = largeCard(GetParam());
    showLines({TerminalLine::make(QStringLiteral("$ agent write a long report"), TerminalLine::Style::prompt), line});
    TerminalView view(model.get(), themeStore);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TranscriptList *list = view.transcript();
    QWidget *row = list->rowFor(line.id);
    ASSERT_NE(row, nullptr);
    auto *card = row->findChild<HTMLCard *>();
    ASSERT_NE(card, nullptr);

    // The web engine gets the start of the page, and draws it no taller than it can.
    EXPECT_TRUE(card->cut());
    EXPECT_LE(card->html().size(), HTMLCard::MaxPageChars);
    EXPECT_TRUE(line.html->startsWith(card->html()));
    ASSERT_TRUE(waitUntil([&] { return card->cardHeight() == HTMLCard::MaxDrawnHeight; }, 150000))
        << card->cardHeight();
    EXPECT_FALSE(card->webView()->passesScroll()); // the rest scrolls inside the card
    // Drawn: the lines below the first one show too.
    list->scrollArea()->ensureWidgetVisible(card, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return hasInk(card->grab(QRect(0, 300, card->width(), 200)).toImage()); }, 60000));
    saveShot(view, QStringLiteral("large-card-%1mb").arg(GetParam()));

    // Said under the card, with the whole text in a native view on demand.
    auto *tooLarge = row->findChild<CardTooLargeBar *>();
    ASSERT_NE(tooLarge, nullptr);
    EXPECT_TRUE(tooLarge->isVisible());
    EXPECT_EQ(tooLarge->notice()->text(), CardTooLargeBar::noticeText(line.html->toUtf8().size()));
    list->scrollArea()->ensureWidgetVisible(tooLarge);
    saveShot(view, QStringLiteral("large-card-%1mb-notice").arg(GetParam()));
    QTest::mouseClick(tooLarge->showAllButton(), Qt::LeftButton);
    ASSERT_NE(tooLarge->textSheet(), nullptr);
    EXPECT_EQ(tooLarge->textSheet()->textView()->toPlainText().size(), line.text.size());
    EXPECT_TRUE(tooLarge->textSheet()->textView()->isReadOnly());
    tooLarge->textSheet()->reject();

    // And the whole page as a file.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("card.html"));
    ASSERT_TRUE(tooLarge->saveTo(file));
    EXPECT_EQ(QFileInfo(file).size(), line.html->toUtf8().size());
}

INSTANTIATE_TEST_SUITE_P(ThreeAndTenMegabytes, LargeCardTest, ::testing::Values(3, 10));

TEST_F(CardDrawMarkTest, the_conversation_is_marked_while_its_cards_are_drawn_and_the_mark_goes_after)
{
    const TerminalLine card
        = TerminalLine::make(QStringLiteral("Done"), TerminalLine::Style::plain, QStringLiteral("<p>Done</p>"));
    showLines({card});
    ConversationDrawMark::clear();
    TerminalView view(model.get(), themeStore);
    view.resize(800, 600);
    view.show();

    // Set as soon as the card is handed over (once laid out near the view), naming this conversation.
    HTMLCard *shown = view.transcript()->cardFor(card.id);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown->hasPage(); }));
    const auto mark = ConversationDrawMark::read();
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(mark->conversationID, model->transcript().conversationID());
    EXPECT_EQ(mark->root, project.path());
    // Gone once the card has loaded and a while has passed for drawing.
    ASSERT_TRUE(waitUntil([&] { return !ConversationDrawMark::read(); }, 60000));

    // A conversation that comes in with cards is marked again.
    showLines({card, TerminalLine::make(QStringLiteral("More"), TerminalLine::Style::plain,
                                        QStringLiteral("<p>More</p>"))});
    ASSERT_TRUE(ConversationDrawMark::read().has_value());
    EXPECT_EQ(ConversationDrawMark::read()->conversationID, model->transcript().conversationID());
    ASSERT_TRUE(waitUntil([&] { return !ConversationDrawMark::read(); }, 60000));
}
