/*
 * Checks how TranscriptList turns the model's lines into row widgets and what it keeps when lines
 * are appended, the theme changes or another conversation comes in. The tests fill the model,
 * build a bare list or a whole TerminalView on it, then change the model and compare widget
 * pointers to tell a kept row from a remade one. Rows hang in block widgets inside the scroll
 * area, and rowsInOrder() and blockSizes() read that structure back. Where a widget must be gone,
 * deferred deletions are delivered by hand before its QPointer is looked at.
 */
#include "ScreenFixture.h"

#include "conversation-model/SavedConversation.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "core/LaterPass.h"
#include "render/AnywhereWrappingText.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "support/TestMascot.h"
#include "support/QtPrinters.h"
#include "theme/ThemeStore.h"

#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

QList<TerminalLine> textLines(int count)
{
    QList<TerminalLine> lines;
    for (int i = 0; i < count; ++i)
        lines.append(TerminalLine::make(QStringLiteral("line %1").arg(i), TerminalLine::Style::plain));
    return lines;
}

using TranscriptTest = ScreenFixture;

// The form follows the line's content before its style: an image URL gives an image row even with
// HTML present, HTML without an image gives a card, and a prompt line without either gives a
// bubble.
TEST_F(TranscriptTest, rows_take_their_form_from_the_line_kind)
{
    // QImage::save() creates no folders, so an empty file is written through the project first to
    // have `shots` in place; save() then overwrites it.
    project.write(QStringLiteral("shots/pic.png"), QByteArray());
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(project.filePath(QStringLiteral("shots/pic.png")));
    const QUrl image = QUrl::fromLocalFile(project.filePath(QStringLiteral("shots/pic.png")));
    // No file is ever written under this name, so loading it fails and the row has to show its
    // failure text.
    const QUrl missing = QUrl::fromLocalFile(project.filePath(QStringLiteral("shots/gone.png")));
    QList<TerminalLine> lines{
        TerminalLine::make(QStringLiteral("$ fix it"), TerminalLine::Style::prompt),
        TerminalLine::make(QStringLiteral("$no blank"), TerminalLine::Style::prompt),
        TerminalLine::make(QStringLiteral("working"), TerminalLine::Style::info),
        TerminalLine::make(QStringLiteral("failed"), TerminalLine::Style::error),
        TerminalLine::make(QStringLiteral("Result"), TerminalLine::Style::plain, QStringLiteral("<p>Result</p>")),
        TerminalLine::make(QStringLiteral("pic"), TerminalLine::Style::plain, QStringLiteral("<p>also html</p>"),
                           image),
        TerminalLine::make(QStringLiteral("gone"), TerminalLine::Style::plain, std::nullopt, missing),
    };
    showLines(lines);
    TerminalView view(model.get(), themeStore);
    view.resize(800, 700);
    view.show();
    TranscriptList *list = view.transcript();

    using K = TranscriptList::RowKind;
    EXPECT_EQ(list->rowKindFor(lines[0].id), K::prompt);
    EXPECT_EQ(list->rowFor(lines[0].id)->findChild<QLabel *>(QStringLiteral("promptBubble"))->text(),
              QStringLiteral("fix it"));
    // The prompt mark is removed together with its blank or not at all: "$ fix it" shows as "fix
    // it", while "$no blank" stays whole.
    EXPECT_EQ(list->rowFor(lines[1].id)->findChild<QLabel *>(QStringLiteral("promptBubble"))->text(),
              QStringLiteral("$no blank"));
    EXPECT_EQ(list->rowKindFor(lines[2].id), K::text);
    EXPECT_EQ(list->rowKindFor(lines[4].id), K::card);
    EXPECT_NE(list->rowFor(lines[4].id)->findChild<HTMLCard *>(), nullptr);
    EXPECT_EQ(list->rowKindFor(lines[5].id), K::image); // an image wins over HTML
    EXPECT_EQ(list->rowFor(lines[5].id)->findChild<QLabel *>(QStringLiteral("imageCaption"))->text(),
              QStringLiteral("🖼 shots/pic.png"));
    // The failure text names just the file, gone.png, whereas the caption of a loaded image keeps
    // the path inside the project, shots/pic.png.
    auto *failure = list->rowFor(lines[6].id)->findChild<QLabel *>(QStringLiteral("imageFailure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), QStringLiteral("🖼 gone.png — couldn't load"));
    EXPECT_TRUE(list->jumpButtonsShown()); // 7 lines
    saveShot(view, QStringLiteral("screen-kinds"));
}

// A reply of one very long line shows its first part and a button for the
// rest: laying out 100 KB of text whenever the row shows held the window.
TEST_F(TranscriptTest, a_very_long_line_shows_its_start_and_the_rest_on_demand)
{
    const qsizetype limit = TranscriptList::LongRowShownChars;
    // 41 characters repeated 2000 times make 82000, with no word longer than five characters, so
    // there is a blank close before any place the text may be cut.
    const QString words = u"Once upon a time a reply went on and on. "_qs.repeated(2000);
    // Exactly at the limit, the longest line that still shows whole. Having no blank in it, the
    // same string also covers the wrapping of unbroken text.
    const QString fits = QString(limit, u'x');
    QList<TerminalLine> lines{TerminalLine::make(words, TerminalLine::Style::plain),
                              TerminalLine::make(fits, TerminalLine::Style::info)};
    showLines(lines);
    TerminalView view(model.get(), themeStore);
    view.resize(800, 700);
    view.show();
    TranscriptList *list = view.transcript();

    QWidget *longRow = list->rowFor(lines[0].id);
    ASSERT_NE(longRow, nullptr);
    EXPECT_EQ(list->rowKindFor(lines[0].id), TranscriptList::RowKind::text);
    auto *label = longRow->findChild<QLabel *>(u"textRow"_qs);
    auto *showAll = longRow->findChild<QToolButton *>(u"showWholeRow"_qs);
    ASSERT_TRUE(label && showAll);
    EXPECT_LE(label->text().size(), limit);
    // The cut may move back from the limit to reach a blank, but by less than 400 characters, so
    // the row cannot lose a large part of what it may show.
    EXPECT_GT(label->text().size(), limit - 400);
    EXPECT_TRUE(words.startsWith(label->text()));
    // The length of the shown part is also the index of the first character left out. A blank
    // there means the shown part ends with a complete word.
    EXPECT_EQ(words.at(label->text().size()), u' ') << "cut at a space, not inside a word";
    EXPECT_TRUE(showAll->isVisible());
    showAll->click();
    // The label found before the click is read again: the row puts the full text into the label it
    // has instead of making another.
    EXPECT_EQ(label->text(), words);
    EXPECT_FALSE(showAll->isVisible());

    // One run of characters with nothing to break it at wraps anywhere.
    QWidget *fitting = list->rowFor(lines[1].id);
    // Here the row itself is the text widget, while the long row above is a container with the
    // label and the button as children. Hence a cast here and findChild() there.
    auto *unbroken = qobject_cast<AnywhereWrappingText *>(fitting);
    ASSERT_NE(unbroken, nullptr);
    EXPECT_EQ(unbroken->text(), fits) << "a line within the limit shows whole";
    EXPECT_EQ(fitting->findChild<QToolButton *>(u"showWholeRow"_qs), nullptr);
}

// Covers the edge of the window and both wordings of the notice: 400 lines all fit, 401 leave one
// out and need the singular, 402 leave two out and need the plural.
TEST_F(TranscriptTest, only_the_newest_400_lines_get_rows_with_a_notice_for_the_rest)
{
    struct Case
    {
        int count;
        bool notice;
        const char *text;
    };
    for (const Case &c : {Case{400, false, ""}, Case{401, true, "… 1 earlier line not shown"},
                          Case{402, true, "… 2 earlier lines not shown"}}) {
        SCOPED_TRACE(c.count);
        const QList<TerminalLine> lines = textLines(c.count);
        // From the second round on this starts a new conversation first, so the model holds 401
        // lines then and not 801.
        showLines(lines);
        TestMascot mascot(appServices.settings());
        // Built anew in each round with the lines already in the model, so the rows come from the
        // list's construction and not from appends it follows.
        TranscriptList list(*model, {}, mascot.links, themeStore, appServices.images());
        EXPECT_EQ(list.rowCount(), 400);
        // The list is never shown in this test, so isVisible() would be false for the notice in
        // either case. isHidden() reports the notice's own state.
        EXPECT_EQ(!list.hiddenNotice()->isHidden(), c.notice);
        if (c.notice) {
            EXPECT_EQ(list.hiddenNotice()->text(), QString::fromUtf8(c.text));
        }
        // The oldest line is the first to go without a row, and rowFor() answers null for it; with
        // exactly 400 lines it still has one.
        EXPECT_EQ(list.rowFor(lines.first().id) != nullptr, c.count == 400);
        EXPECT_NE(list.rowFor(lines.last().id), nullptr);
    }
}

TEST_F(TranscriptTest, only_the_newest_20_html_lines_are_cards)
{
    QList<TerminalLine> lines;
    for (int i = 0; i < 21; ++i)
        lines.append(TerminalLine::make(QStringLiteral("card %1").arg(i), TerminalLine::Style::info,
                                        QStringLiteral("<p>%1</p>").arg(i)));
    EXPECT_EQ(TranscriptList::liveCardIDs(lines).size(), 20);
    EXPECT_FALSE(TranscriptList::liveCardIDs(lines).contains(lines.first().id));
    showLines(lines);
    TestMascot mascot(appServices.settings());
    TranscriptList list(*model, {}, mascot.links, themeStore, appServices.images());
    EXPECT_EQ(list.rowKindFor(lines.first().id), TranscriptList::RowKind::text);
    // An HTML line that is no longer a card shows its plain text, "card 0", not the markup. The
    // row of such a short text is the QLabel itself, which the cast relies on.
    EXPECT_EQ(static_cast<QLabel *>(list.rowFor(lines.first().id))->text(), QStringLiteral("card 0"));
    EXPECT_EQ(list.rowKindFor(lines[1].id), TranscriptList::RowKind::card);
}

// The row widgets of the list in their order on screen (the notice is not a row).
QList<QWidget *> rowsInOrder(const TranscriptList &list)
{
    QList<QWidget *> rows;
    // There are two levels: the layout of the scrolled widget holds the blocks, and the layout of
    // each block holds its rows. Layout items without a widget, such as spacers, give null and are
    // passed over at both levels.
    QLayout *layout = list.scrollArea()->widget()->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget *block = layout->itemAt(i)->widget();
        if (!block || block == list.hiddenNotice())
            continue;
        // Anything in the layout besides the notice must be a block the list knows of, so calling
        // this helper also checks that the layout and rowBlocks() agree.
        EXPECT_TRUE(list.rowBlocks().contains(block));
        for (int j = 0; j < block->layout()->count(); ++j) {
            if (QWidget *row = block->layout()->itemAt(j)->widget())
                rows.append(row);
        }
    }
    return rows;
}

TEST_F(TranscriptTest, an_appended_line_makes_one_row_keeps_the_others_and_drops_the_oldest)
{
    // The window is exactly full, so the single append below has to bring one row in and push one
    // out.
    const QList<TerminalLine> lines = textLines(400);
    showLines(lines);
    TestMascot mascot(appServices.settings());
    TranscriptList list(*model, {}, mascot.links, themeStore, appServices.images());
    const QList<QWidget *> before = rowsInOrder(list);
    ASSERT_EQ(before.size(), 400);
    EXPECT_TRUE(list.hiddenNotice()->isHidden());
    // A QPointer turns null when its widget is deleted. The plain pointers in `before` do not, so
    // after the append they serve for comparison and must not be dereferenced.
    const QPointer<QWidget> oldest = list.rowFor(lines.first().id);

    const TerminalLine added = TerminalLine::make(QStringLiteral("line 400"), TerminalLine::Style::plain);
    model->transcript().append(added);
    // A widget given to deleteLater() lives until its DeferredDelete event is delivered. No event
    // loop runs in this test, so the events are delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QList<QWidget *> after = rowsInOrder(list);
    ASSERT_EQ(after.size(), 400);
    EXPECT_EQ(list.rowCount(), 400);
    // The 399 rows that stay are the same widgets in the same order.
    EXPECT_EQ(after.mid(0, 399), before.mid(1));
    // One new widget, at the end, for the new line.
    EXPECT_FALSE(before.contains(after.last()));
    EXPECT_EQ(after.last(), list.rowFor(added.id));
    EXPECT_EQ(static_cast<QLabel *>(after.last())->text(), QStringLiteral("line 400"));
    // The oldest line left the window: its row is gone and the notice counts it.
    EXPECT_EQ(list.rowFor(lines.first().id), nullptr);
    // rowFor() tells that the list has forgotten the line, the QPointer that the widget itself is
    // gone. Either could hold without the other.
    EXPECT_TRUE(oldest.isNull());
    EXPECT_FALSE(list.hiddenNotice()->isHidden());
    EXPECT_EQ(list.hiddenNotice()->text(), QStringLiteral("… 1 earlier line not shown"));
}

// Rows per block in the order of rowBlocks(), oldest first. The test below expects a dropped line
// to shorten the first entry and a new line to lengthen the list at its end.
QList<int> blockSizes(const TranscriptList &list)
{
    QList<int> sizes;
    for (QWidget *block : list.rowBlocks())
        sizes.append(block->layout()->count());
    return sizes;
}

TEST_F(TranscriptTest, rows_sit_in_blocks_that_new_lines_fill_at_the_end_and_old_lines_empty_at_the_start)
{
    showLines(textLines(TranscriptList::TranscriptWindow));
    TestMascot mascot(appServices.settings());
    TranscriptList list(*model, {}, mascot.links, themeStore, appServices.images());
    // The expected sizes hold only if the window is a multiple of the block size. With 50 rows to
    // a block, for example, 400 lines make 8 full blocks, and one more line gives 49, seven times
    // 50, and 1.
    const int blocks = TranscriptList::TranscriptWindow / TranscriptList::RowsPerBlock;
    EXPECT_EQ(blockSizes(list), QList<int>(blocks, TranscriptList::RowsPerBlock));
    const QList<QWidget *> before = list.rowBlocks();
    const QPointer<QWidget> first = before.first();

    model->transcript().append(TerminalLine::make(QStringLiteral("one more"), TerminalLine::Style::plain));
    QList<int> expected(blocks, TranscriptList::RowsPerBlock);
    expected.first() -= 1;
    expected.append(1);
    EXPECT_EQ(blockSizes(list), expected);
    // The earlier blocks must stay the same widgets: a row leaves the first one and a new block is
    // added behind them, with no rows moved between blocks to even them out.
    EXPECT_EQ(list.rowBlocks().mid(0, blocks), before);

    // The first block empties as its lines leave the window, and goes.
    for (int i = 1; i < TranscriptList::RowsPerBlock; ++i)
        model->transcript().append(TerminalLine::make(QStringLiteral("more %1").arg(i), TerminalLine::Style::plain));
    // The loop began at 1 because "one more" had already taken a row from the first block. By now
    // that block has lost all its rows and the block begun at the end is full.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(blockSizes(list), QList<int>(blocks, TranscriptList::RowsPerBlock));
    // The survivors moved up one place: what was the second block is now the first, and the block
    // begun by the append stands last.
    EXPECT_EQ(list.rowBlocks().mid(0, blocks - 1), before.mid(1));
    EXPECT_EQ(rowsInOrder(list).size(), TranscriptList::TranscriptWindow);
    EXPECT_EQ(rowsInOrder(list).last(), list.rowFor(model->transcript().lines().last().id));
}

TEST_F(TranscriptTest, a_theme_change_remakes_text_rows_and_keeps_cards_in_their_blocks)
{
    QList<TerminalLine> lines = textLines(TranscriptList::TranscriptWindow);
    for (const int at : {10, 390})
        lines[at] = TerminalLine::make(QStringLiteral("card %1").arg(at), TerminalLine::Style::info,
                                       QStringLiteral("<p>%1</p>").arg(at));
    showLines(lines);
    TestMascot mascot(appServices.settings());
    TranscriptList list(*model, {}, mascot.links, themeStore, appServices.images());
    // A few lines more so the first block is no longer full.
    for (int i = 0; i < 5; ++i)
        model->transcript().append(TerminalLine::make(QStringLiteral("new %1").arg(i), TerminalLine::Style::plain));
    // Recorded while the first block is five rows short. A theme change that laid all rows out
    // afresh in full blocks would show up as different sizes.
    const QList<int> sizes = blockSizes(list);
    const QList<QWidget *> blocks = list.rowBlocks();
    QWidget *card = list.rowFor(lines[390].id);
    ASSERT_EQ(list.rowKindFor(lines[390].id), TranscriptList::RowKind::card);
    QWidget *cardBlock = card->parentWidget();
    // An ordinary text row, watched so that its deletion proves the rows were really remade and
    // not merely left alone.
    const QPointer<QWidget> text = list.rowFor(lines[100].id);

    const AppTheme theme = themeStore.theme();
    // The new theme has to differ from the current one or there would be no change to follow:
    // light goes to amber, any other theme to light.
    themeStore.setTheme(theme == AppTheme::light ? AppTheme::amber : AppTheme::light);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(list.rowBlocks(), blocks);
    EXPECT_EQ(blockSizes(list), sizes);
    EXPECT_EQ(list.rowFor(lines[390].id), card);
    EXPECT_EQ(card->parentWidget(), cardBlock);
    EXPECT_TRUE(text.isNull());
    const QList<TerminalLine> shown
        = model->transcript().lines().mid(model->transcript().lines().size() - TranscriptList::TranscriptWindow);
    const QList<QWidget *> rows = rowsInOrder(list);
    ASSERT_EQ(rows.size(), shown.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i], list.rowFor(shown[i].id)) << i;
    themeStore.setTheme(theme);
}

TEST_F(TranscriptTest, a_21st_card_turns_the_oldest_live_card_into_text_where_it_stands)
{
    // The prompt puts the oldest card at index 1 and the text line after the cards keeps them off
    // the end, so a replacement row placed at either end instead of in the card's place would be
    // noticed.
    QList<TerminalLine> lines{TerminalLine::make(QStringLiteral("$ show cards"), TerminalLine::Style::prompt)};
    for (int i = 0; i < TranscriptList::LiveCardLimit; ++i)
        lines.append(TerminalLine::make(QStringLiteral("card %1").arg(i), TerminalLine::Style::info,
                                        QStringLiteral("<p>%1</p>").arg(i)));
    lines.append(TerminalLine::make(QStringLiteral("after the cards"), TerminalLine::Style::plain));
    showLines(lines);
    TestMascot mascot(appServices.settings());
    TranscriptList list(*model, {}, mascot.links, themeStore, appServices.images());
    const TerminalLine &oldestCard = lines[1];
    ASSERT_EQ(list.rowKindFor(oldestCard.id), TranscriptList::RowKind::card);
    const QList<QWidget *> before = rowsInOrder(list);
    const qsizetype place = before.indexOf(list.rowFor(oldestCard.id));
    ASSERT_EQ(place, 1);

    // One card past the limit, so "card 0" has to give up its live view while its line stays in
    // the transcript.
    const TerminalLine newest
        = TerminalLine::make(QStringLiteral("card 20"), TerminalLine::Style::info, QStringLiteral("<p>20</p>"));
    model->transcript().append(newest);

    const QList<QWidget *> after = rowsInOrder(list);
    // 22 rows before, a prompt, 20 cards and a text, and 23 after: the card's change to text swaps
    // one row for another, and the new line alone adds to the count.
    ASSERT_EQ(after.size(), before.size() + 1);
    ASSERT_EQ(list.rowKindFor(oldestCard.id), TranscriptList::RowKind::text);
    EXPECT_EQ(after.indexOf(list.rowFor(oldestCard.id)), place);
    EXPECT_EQ(static_cast<QLabel *>(list.rowFor(oldestCard.id))->text(), QStringLiteral("card 0"));
    // Every other row, the 19 cards still live among them, is the same widget.
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (i != place) {
            EXPECT_EQ(after[i], before[i]) << i;
        }
    }
    // "card 1" is now the oldest of the 20 live cards; turning two cards into text for one new
    // card would fail here.
    EXPECT_EQ(list.rowKindFor(lines[2].id), TranscriptList::RowKind::card);
    EXPECT_EQ(list.rowKindFor(newest.id), TranscriptList::RowKind::card);
    EXPECT_EQ(after.last(), list.rowFor(newest.id));
}

TEST_F(TranscriptTest, another_conversation_coming_in_rebuilds_every_row)
{
    showLines(textLines(5));
    TestMascot mascot(appServices.settings());
    TranscriptList list(*model, {}, mascot.links, themeStore, appServices.images());
    // Held as QPointers, so a row of the old conversation that was reused for the new one would
    // still be non-null at the end.
    QList<QPointer<QWidget>> oldRows;
    for (QWidget *row : rowsInOrder(list))
        oldRows.append(row);
    ASSERT_EQ(oldRows.size(), 5);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Stored lines carry their style as text. The three are picked to give one prompt, one card
    // from the HTML, and one text row, the order checked below.
    const SavedConversation saved{
        QUuid::createUuid(),
        QStringLiteral("earlier"),
        now,
        now,
        {StoredLine{QStringLiteral("$ hi"), QStringLiteral("prompt"), std::nullopt},
         StoredLine{QStringLiteral("hello"), QStringLiteral("plain"), QStringLiteral("<p>hello</p>")},
         StoredLine{QStringLiteral("bye"), QStringLiteral("info"), std::nullopt}},
        {}};
    model->transcript().continueConversation(saved);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (const QPointer<QWidget> &row : oldRows)
        EXPECT_TRUE(row.isNull());
    const QList<TerminalLine> shown = model->transcript().lines();
    ASSERT_EQ(shown.size(), 3);
    ASSERT_EQ(list.rowCount(), 3);
    const QList<QWidget *> rows = rowsInOrder(list);
    using K = TranscriptList::RowKind;
    const K kinds[] = {K::prompt, K::card, K::text};
    for (int i = 0; i < 3; ++i) {
        // value() answers null past the end instead of failing an index check, so too few rows
        // show up as ordinary failed expectations with their index.
        EXPECT_EQ(rows.value(i), list.rowFor(shown[i].id)) << i;
        EXPECT_EQ(list.rowKindFor(shown[i].id), kinds[i]) << i;
    }
    EXPECT_TRUE(list.hiddenNotice()->isHidden());
}

// A whole chat coming in is made a block of rows a turn of the window's
// queue of put-off work, the newest block first: made in the turn that
// brought it, 130 rows held the window for three frames.
TEST_F(TranscriptTest, a_chat_coming_in_gets_a_block_of_rows_a_turn_the_newest_first)
{
    // The outgoing chat consists of a card because the test also follows when that card's widget
    // is deleted.
    const TerminalLine card = TerminalLine::make(QStringLiteral("Result"), TerminalLine::Style::plain,
                                                 QStringLiteral("<p>Result</p>"));
    showLines({card});
    TerminalView view(model.get(), themeStore);
    view.resize(800, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TranscriptList *list = view.transcript();
    const QPointer<QWidget> oldCard = list->rowFor(card.id);
    ASSERT_TRUE(oldCard);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    SavedConversation saved{QUuid::createUuid(), QStringLiteral("long"), now, now, {}, {}};
    for (int i = 0; i < 130; ++i) {
        saved.lines.append(i % 2 == 0 ? StoredLine{QStringLiteral("$ step %1").arg(i), QStringLiteral("prompt"),
                                                   std::nullopt}
                                      : StoredLine{QStringLiteral("done %1").arg(i), QStringLiteral("plain"),
                                                   std::nullopt});
    }
    model->transcript().continueConversation(saved);
    // A line appended at once, as an opened project's chat gets one.
    model->transcript().appendLine(QStringLiteral("resumed"), TerminalLine::Style::info);
    // 130 saved lines and "resumed" make 131, below the window of 400, so in the end each line
    // must have a row.
    const QList<TerminalLine> lines = model->transcript().lines();
    ASSERT_EQ(lines.size(), 131);
    // A card's view takes a while to tear down: not in the turn that brought the chat.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The card outlives even a forced delivery of deferred deletions, so its deletion has not been
    // asked for yet in this turn.
    EXPECT_FALSE(oldCard.isNull());

    // What the list holds after each of its turns: a job of the test's own
    // queued behind each of the list's.
    struct Seen
    {
        int rows;
        bool newestShown;
    };
    QList<Seen> seen;
    LaterPass &later = model->later();
    // Captures itself by reference so that it can queue itself again. Each run records one step,
    // and it stops queueing once the rows have reached the number of lines.
    std::function<void()> look = [&] {
        // Index 129 is the last saved line. Index 130 is "resumed", which was appended by itself,
        // so 129 is the newest line whose row has to come from the queued work.
        QWidget *newest = list->rowFor(lines[129].id);
        seen.append({list->rowCount(), newest && newest->isVisible()});
        if (list->rowCount() < lines.size())
            later.add(list, look);
    };
    // Queued after continueConversation(), so the first look comes behind the list's first turn
    // and already has to find the newest rows.
    later.add(list, look);
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty() && seen.last().rows == lines.size(); }));

    EXPECT_TRUE(seen.first().newestShown) << "the newest rows come first";
    int before = 1; // the appended line's row
    for (const Seen &step : std::as_const(seen)) {
        // The growth of each step is limited, not the total. Starting from 1, the first look may
        // find at most one row more than RowsPerBlock.
        EXPECT_LE(step.rows - before, TranscriptList::RowsPerBlock) << step.rows;
        before = step.rows;
    }
    // The blocks were made newest first but must stand in transcript order, so each later one has
    // to go in ahead of those already there.
    const QList<QWidget *> rows = rowsInOrder(*list);
    ASSERT_EQ(rows.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(rows[i], list->rowFor(lines[i].id)) << i;
    for (const int size : blockSizes(*list))
        EXPECT_LE(size, TranscriptList::RowsPerBlock);
    // The view rests at the end of the chat.
    QScrollBar *bar = list->scrollArea()->verticalScrollBar();
    // Before the layout has run, value and maximum are both 0 and equal, so a maximum above 0 is
    // asked for as well.
    EXPECT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    // Put off does not mean kept: the old card has to be deleted on a later turn of the event
    // loop.
    EXPECT_TRUE(waitUntil([&] { return oldCard.isNull(); }));
}

// A row's text is selectable from the moment the pointer comes to it, or a
// click reaches it first; until then it keeps no text document of its own,
// whose layouts were most of the cost of a resumed chat's rows.
TEST_F(TranscriptTest, rows_become_selectable_when_the_pointer_or_a_click_comes_and_select_as_before)
{
    const QList<TerminalLine> lines{
        TerminalLine::make(QStringLiteral("the quick brown fox"), TerminalLine::Style::plain),
        TerminalLine::make(QStringLiteral("$ fix the build"), TerminalLine::Style::prompt),
    };
    showLines(lines);
    TerminalView view(model.get(), themeStore);
    view.resize(800, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TranscriptList *list = view.transcript();
    auto *text = qobject_cast<QLabel *>(list->rowFor(lines[0].id));
    auto *bubble = list->rowFor(lines[1].id)->findChild<QLabel *>(QStringLiteral("promptBubble"));
    ASSERT_TRUE(text && bubble);
    const auto selectable = [](const QLabel *label) {
        return label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
    };
    EXPECT_FALSE(selectable(text));
    EXPECT_FALSE(selectable(bubble));
    EXPECT_EQ(text->focusPolicy(), Qt::NoFocus) << "a label that takes the focus keeps a document too";

    const QPoint inside = text->rect().center();
    // Sent by hand with the local, window and global position of the same point, so the result
    // does not hang on where the real pointer is.
    QEnterEvent enter(inside, text->mapTo(text->window(), inside), text->mapToGlobal(inside));
    QApplication::sendEvent(text, &enter);
    EXPECT_TRUE(selectable(text));
    // The change is made for the row pointed at alone; the other row still waits for its own
    // pointer or click.
    EXPECT_FALSE(selectable(bubble));

    // A drag across the bubble that was not pointed at first selects its text.
    const int middle = bubble->height() / 2;
    // No enter event goes first, so the press itself has to make the text selectable in time for
    // the same drag to select it. The drag runs from one pixel inside the left edge to the right
    // edge and so spans the whole text.
    QTest::mousePress(bubble, Qt::LeftButton, {}, QPoint(1, middle));
    QTest::mouseMove(bubble, QPoint(bubble->width() - 1, middle));
    QTest::mouseRelease(bubble, Qt::LeftButton, {}, QPoint(bubble->width() - 1, middle));
    EXPECT_TRUE(selectable(bubble));
    EXPECT_EQ(bubble->selectedText(), QStringLiteral("fix the build"));
    EXPECT_TRUE(bubble->hasFocus());
}

TEST_F(TranscriptTest, jump_buttons_from_seven_lines_and_the_list_follows_new_lines)
{
    // One line short of the seven from which the buttons are shown.
    showLines(textLines(6));
    TerminalView view(model.get(), themeStore);
    view.resize(600, 400);
    view.show();
    TranscriptList *list = view.transcript();
    EXPECT_FALSE(list->jumpButtonsShown());

    QList<TerminalLine> lines = textLines(60);
    // The view is already up, so the list follows the clearing and all 60 appends as they happen,
    // and has to end at the bottom without being told to.
    showLines(lines);
    EXPECT_TRUE(list->jumpButtonsShown());
    QScrollBar *bar = list->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 30000))
        << bar->value() << "/" << bar->maximum();

    list->jumpToStartButton()->click();
    ASSERT_TRUE(waitUntil([&] { return bar->value() == 0; }, 30000));
    list->jumpToLatestButton()->click();
    ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }, 30000));

    // A clear does not scroll; the notice and buttons go.
    model->agentRun().startNewConversation();
    // Checked without a wait: buttons and rows must be gone when startNewConversation() returns.
    EXPECT_FALSE(list->jumpButtonsShown());
    EXPECT_EQ(list->rowCount(), 0);
}

TEST_F(TranscriptTest, a_tap_on_the_transcript_takes_the_focus_from_the_input)
{
    showLines(textLines(3));
    TerminalView view(model.get(), themeStore);
    view.resize(600, 400);
    view.show();
    QApplication::setActiveWindow(&view);
    QLineEdit *field = view.composer()->inputField();
    field->setFocus();
    // The input must really have the focus first, or the last check would pass without the click
    // having done anything.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 30000));
    // Aimed at the viewport itself, so no row widget receives this click; clicks on rows are the
    // next test's subject.
    QTest::mouseClick(view.transcript()->scrollArea()->viewport(), Qt::LeftButton, {}, QPoint(50, 300));
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(TranscriptTest, a_tap_on_any_row_or_card_takes_the_focus_from_the_input)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    project.write(QStringLiteral("pic.png"), QByteArray());
    picture.save(project.filePath(QStringLiteral("pic.png")));
    // One line of each form, since each puts different widgets under the pointer: a prompt bubble,
    // a text, a card with its web page, and an image.
    const QList<TerminalLine> lines{
        TerminalLine::make(QStringLiteral("$ fix it"), TerminalLine::Style::prompt),
        TerminalLine::make(QStringLiteral("working"), TerminalLine::Style::info),
        TerminalLine::make(QStringLiteral("Result"), TerminalLine::Style::plain,
                           QStringLiteral("<html><body><p>Result</p></body></html>")),
        TerminalLine::make(QStringLiteral("pic"), TerminalLine::Style::plain, std::nullopt,
                           QUrl::fromLocalFile(project.filePath(QStringLiteral("pic.png")))),
    };
    showLines(lines);
    TerminalView view(model.get(), themeStore);
    view.resize(800, 700);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TranscriptList *list = view.transcript();
    auto *card = list->rowFor(lines[2].id)->findChild<HTMLCard *>();
    ASSERT_NE(card, nullptr);
    // The card's page draws into a child of its own once it has loaded.
    ASSERT_TRUE(waitUntil([&] { return card->webView() && card->webView()->focusProxy() != nullptr; }, 15000));

    QLineEdit *field = view.composer()->inputField();
    for (const TerminalLine &line : lines) {
        QWidget *row = list->rowFor(line.id);
        ASSERT_NE(row, nullptr);
        // Where a real click lands: the innermost widget under the row's middle.
        const QPoint middle = row->rect().center();
        // childAt() answers null where the row has no child at that point, as with a text row that
        // is itself the label; the click then goes to the row. For the card it can find the page's
        // drawing child because of the wait above.
        QWidget *target = row->childAt(middle);
        if (!target)
            target = row;
        // Given back for every line, so each click has to take the focus away by itself.
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 30000));
        // The click position must be in the target's own coordinates: with a target at 30,5 in the
        // row and a middle of 400,20 the click goes to 370,15.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(row, middle));
        EXPECT_FALSE(field->hasFocus()) << line.text.toStdString() << " on " << target->metaObject()->className();
    }
}

// Needs no fixture, as speechTail() is static and works from the rectangle alone.
TEST(SpeechTail, points_left_from_its_right_edge)
{
    const QPainterPath tail = TranscriptList::speechTail(QRectF(0, 0, 7, 12));
    // The start point, two lines and the closing line back to the start make four elements. The
    // tip is on the left edge at 5.4 of 12, 45 percent of the way down and so a little above the
    // middle.
    ASSERT_EQ(tail.elementCount(), 4);
    EXPECT_EQ(QPointF(tail.elementAt(0)), QPointF(7, 0));
    EXPECT_EQ(QPointF(tail.elementAt(1)), QPointF(0, 5.4));
    EXPECT_EQ(QPointF(tail.elementAt(2)), QPointF(7, 12));
}

} // namespace
