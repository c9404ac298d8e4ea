/*
 * Checks the rules behind the views of a running agent: paging of the to-do list, answers of a
 * form, the usage counter, the text of an approval, and the box that shows live text. Most of them
 * are static functions or a plain state object, so the tests call them directly and compare
 * results, often from a table of cases. Only the live text tests build a widget, and it needs a
 * theme, settings and a mascot that outlive it. Those tests hold the widget to the same shownTail
 * function that the table test checks on its own.
 */
#include "conversation-screen/ApprovalCard.h"
#include "conversation-screen/FormWizardState.h"
#include "conversation-screen/LiveRunPanel.h"
#include "conversation-screen/LiveTextBox.h"
#include "conversation-screen/TodoPaging.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestMascot.h"
#include "theme/ThemeStore.h"
#include "support/TestSettings.h"
#include "support/TestTheme.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

using vantle::test::saveScreenshot;

namespace {

// The finished items come first, so the index of the first open one equals the completed argument.
QList<TodoItem> todoList(int completed, int total)
{
    QList<TodoItem> list;
    for (int i = 0; i < total; ++i)
        list.append({QStringLiteral("task %1").arg(i + 1),
                     i < completed ? TodoItem::Status::completed : TodoItem::Status::pending});
    return list;
}

// The second option keeps its outer blanks on purpose, to show that a chosen option is handed back
// exactly as given.
AskRequest form(int items)
{
    AskRequest request;
    request.id = QStringLiteral("f1");
    for (int i = 0; i < items; ++i)
        request.items.append(
            {i, QStringLiteral("Question %1").arg(i + 1), {QStringLiteral("Red"), QStringLiteral("  Blue  ")}});
    return request;
}

} // namespace

TEST(TodoPagingTest, pages_of_eight_and_the_first_open_item)
{
    // An empty list still counts as one page, so a page index of 0 is valid even then.
    EXPECT_EQ(TodoPaging::pageCount(0), 1);
    EXPECT_EQ(TodoPaging::pageCount(8), 1);
    EXPECT_EQ(TodoPaging::pageCount(9), 2);
    // Pages and items both count from 0: nine items leave only index 8 for the second page.
    EXPECT_EQ(TodoPaging::pageIndexes(1, 9), QList<int>{8});
    // A page chosen on a longer list shows the last page of a shorter one.
    EXPECT_EQ(TodoPaging::currentPage(2, 5), 0);
    EXPECT_EQ(TodoPaging::currentPage(2, 20), 2);

    // With 17 of 20 finished the first open index is 17, and 17 / 8 gives page 2. A list with
    // nothing open, finished or empty, has no such page.
    EXPECT_EQ(TodoPaging::firstOpenPage(todoList(17, 20)), 2);
    EXPECT_EQ(TodoPaging::firstOpenPage(todoList(3, 20)), 0);
    EXPECT_EQ(TodoPaging::firstOpenPage(todoList(20, 20)), std::nullopt);
    EXPECT_EQ(TodoPaging::firstOpenPage({}), std::nullopt);

    // The flag tells whether the run is still going. While it is, the counts stand alone;
    // afterwards the ending depends on whether every item was finished.
    EXPECT_EQ(TodoPaging::summary(todoList(5, 5), true), QStringLiteral("Tasks · 5/5"));
    EXPECT_EQ(TodoPaging::summary(todoList(5, 5), false), QStringLiteral("Tasks · 5/5 · all done"));
    EXPECT_EQ(TodoPaging::summary(todoList(2, 5), false), QStringLiteral("Tasks · 2/5 · run ended"));
}

TEST(FormWizardStateTest, typed_words_outrank_the_choice_and_every_item_gets_a_place)
{
    FormWizardState state(form(3));
    state.toggleOption(QStringLiteral("  Blue  "));
    EXPECT_EQ(state.answeredCount(), 1);
    // Send from the first step: three answers, the last two empty, options untrimmed.
    EXPECT_EQ(state.answers(), (QStringList{QStringLiteral("  Blue  "), QString(), QString()}));

    state.setTyped(QStringLiteral("  green \n"));
    // Typed words lose their outer blanks, unlike a chosen option. They also hide the choice
    // without forgetting it, which is why blank text can bring it back.
    EXPECT_EQ(state.effectiveAnswer(0), QStringLiteral("green"));
    EXPECT_FALSE(state.isSelected(QStringLiteral("  Blue  ")));
    state.setTyped(QStringLiteral("   ")); // blank: the choice counts again
    EXPECT_EQ(state.effectiveAnswer(0), QStringLiteral("  Blue  "));
    EXPECT_TRUE(state.isSelected(QStringLiteral("  Blue  ")));

    state.toggleOption(QStringLiteral("Red")); // choosing empties the typed text
    EXPECT_EQ(state.typed(0), QString());
    state.toggleOption(QStringLiteral("Red")); // and tapping it again takes it back
    EXPECT_EQ(state.answeredCount(), 0);

    // The result is true only when the form is ready to be sent. Before the last step the call
    // moves on one step and returns false, even with the item unanswered.
    EXPECT_FALSE(state.advanceOrSend());
    state.setTyped(QStringLiteral("second"));
    EXPECT_FALSE(state.advanceOrSend());
    EXPECT_TRUE(state.isLastStep());
    state.goBack();
    state.goBack();
    // The third call is one more than the two steps taken, and must stay at step 0.
    state.goBack();
    EXPECT_EQ(state.step(), 0);
    EXPECT_EQ(state.answeredCount(), 1); // counts items after the current step too
    // From step 0 two calls walk to the last of the three items, and only the third reports that
    // it is time to send.
    EXPECT_FALSE(state.advanceOrSend());
    EXPECT_FALSE(state.advanceOrSend());
    EXPECT_TRUE(state.advanceOrSend());
    // The first place is empty because its choice was taken back. Unanswered items keep an empty
    // string, so answers stay lined up with their questions.
    EXPECT_EQ(state.answers(), (QStringList{QString(), QStringLiteral("second"), QString()}));
}

TEST(LiveRunPanelTest, counter_reads_seconds_and_tokens)
{
    EXPECT_EQ(LiveRunPanel::counterText(0, 0), QStringLiteral("0s · 0 tok"));
    // Seconds are not turned into minutes. Thousands get one decimal, so 1234 reads 1.2k, and
    // millions get two.
    EXPECT_EQ(LiveRunPanel::counterText(75, 1234), QStringLiteral("75s · 1.2k tok"));
    EXPECT_EQ(LiveRunPanel::counterText(3, 1'500'000), QStringLiteral("3s · 1.50M tok"));
}

TEST(ApprovalCardTest, every_tool_shows_what_it_will_run)
{
    ApprovalRequest request;
    request.id = QStringLiteral("a1");
    request.name = QStringLiteral("delete_file");
    // The name is matched with its case, so "Delete_file" counts as any other tool, and the table
    // below expects its command, note and folder to be listed.
    EXPECT_TRUE(ApprovalCard::isDeleteVariant(request));
    request.name = QStringLiteral("Delete_file");
    EXPECT_FALSE(ApprovalCard::isDeleteVariant(request));

    // Makes a value that is present, even if empty, as opposed to the absent one written {} in the
    // table.
    const auto text = [](const char *value) { return std::optional<QString>(QString::fromUtf8(value)); };
    struct Case
    {
        const char *name;
        std::optional<QString> cmd, note, subdir;
        QStringList details;
    };
    // The last case holds a blank command and an empty note: both are present, yet neither may
    // produce a line.
    const Case cases[] = {
        // The five named tools say what they do in their action line.
        {"run", text("rm -rf build"), {}, {}, {}},
        {"remember", {}, text("likes tabs"), {}, {}},
        {"write_file", text("x"), text("y"), text("z"), {}},
        // Any other tool would show only its name and path: what it carries is added.
        {"shell", text("rm -rf build"), {}, {}, {QStringLiteral("$ rm -rf build")}},
        {"mcp_call",
         {},
         text("drop table users"),
         text("db"),
         {QStringLiteral("Note: drop table users"), QStringLiteral("Folder: db")}},
        {"Delete_file",
         text("rm x"),
         text("n"),
         text("s"),
         {QStringLiteral("$ rm x"), QStringLiteral("Note: n"), QStringLiteral("Folder: s")}},
        {"shell", text("   "), text(""), {}, {}},
    };
    // One request serves all cases, so every optional field is assigned each time, absent ones
    // too. Otherwise a command from one case would leak into the next.
    for (const Case &c : cases) {
        request.name = QString::fromUtf8(c.name);
        request.cmd = c.cmd;
        request.note = c.note;
        request.subdir = c.subdir;
        EXPECT_EQ(ApprovalCard::detailLines(request), c.details) << c.name;
    }
}

TEST(ApprovalCardTest, line_breaks_and_hidden_characters_are_marked)
{
    // A line feed is marked and still breaks the line, while a tab or carriage return is replaced
    // by its mark. Invisible characters appear as their code point, and accented letters and
    // symbols stay untouched.
    const struct
    {
        QString given, shown;
    } cases[] = {
        {QStringLiteral("make && make install"), QStringLiteral("make && make install")},
        {QStringLiteral("a\nb"), QStringLiteral("a⏎\nb")},
        {QStringLiteral("a\tb\rc"), QStringLiteral("a␉b␍c")},
        {QStringLiteral("x") + QChar(0x7f), QStringLiteral("x␡")},
        // Invisible formatting: a zero-width space and a right-to-left override.
        {QStringLiteral("rm") + QChar(0x200b) + QStringLiteral(" -rf"), QStringLiteral("rm⟨U+200B⟩ -rf")},
        {QChar(0x202e) + QStringLiteral("txt.exe"), QStringLiteral("⟨U+202E⟩txt.exe")},
        {QStringLiteral("café ✓"), QStringLiteral("café ✓")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ApprovalCard::withVisibleMarks(c.given), c.shown) << c.given.toStdString();
}

TEST(LiveTextBoxTest, megabytes_of_live_text_show_only_their_newest_part)
{
    vantle::test::TestTheme themeStore;
    const qsizetype tail = LiveTextBox::ShownTailChars;
    QString lines;
    // The loop is bounded by the size reached, not by a number of lines.
    for (int i = 0; lines.size() < 5 * 1024 * 1024; ++i)
        lines += QStringLiteral("line %1 of a live reply\n").arg(i);
    const QString unbroken = QString(5 * 1024 * 1024, u'x') + QStringLiteral("end");
    // A character outside the first plane straddles the cut.
    const QString surrogates = QString(tail, u'a') + QStringLiteral("\U0001F600") + QString(tail - 1, u'b');
    // The cut lies ShownTailChars before the end. With line breaks the shown part starts after the
    // first break from there, so no line is cut in half. Without one it is exactly the last
    // characters. In the surrogate case the last tail units would begin with the second half of
    // the pair, which is dropped, leaving tail - 1 letters.
    struct Case
    {
        const char *name;
        QString text;
        QString shown;
    } cases[] = {
        {"short", QStringLiteral("Reading the code"), QStringLiteral("Reading the code")},
        {"lines", lines, lines.mid(lines.indexOf(u'\n', lines.size() - tail) + 1)},
        {"one long line", unbroken, unbroken.right(tail)},
        {"no half character", surrogates, QString(tail - 1, u'b')},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LiveTextBox::shownTail(c.text), c.shown) << c.name;

    vantle::test::TestSettings stored;

    vantle::test::TestMascot mascot(stored.settings);
    LiveTextBox box(LiveTextBox::Kind::reply, mascot.links, themeStore);
    box.setText(lines);
    EXPECT_EQ(box.textView()->toPlainText(), LiveTextBox::shownTail(lines));
}

TEST(LiveTextBoxTest, a_hidden_box_shows_the_newest_text_once_shown)
{
    vantle::test::TestTheme themeStore;
    vantle::test::TestSettings stored;
    vantle::test::TestMascot mascot(stored.settings);
    // Declared after the theme and the mascot, the holder is destroyed before them and takes the
    // box, its child, along while both still exist.
    QWidget holder;
    auto *box = new LiveTextBox(LiveTextBox::Kind::reasoning, mascot.links, themeStore, &holder);
    box->setText(QStringLiteral("first thought"));
    box->setVisible(false);
    // The first hidden update extends the shown text and the second replaces it, so catching up
    // cannot rely on appending.
    box->setText(QStringLiteral("first thought, then more"));
    box->setText(QStringLiteral("another thought"));
    EXPECT_EQ(box->text(), QStringLiteral("another thought"));
    // The holder itself is never shown, so the box's isVisible() stays false even now. Catching up
    // must not depend on it.
    box->setVisible(true);
    EXPECT_EQ(box->textView()->toPlainText(), QStringLiteral("another thought"));
    // Shown again, it follows on from there.
    box->setText(QStringLiteral("another thought, growing"));
    EXPECT_EQ(box->textView()->toPlainText(), QStringLiteral("another thought, growing"));
}

TEST(LiveTextBoxTest, short_text_shows_whole_and_long_text_follows_its_end)
{
    vantle::test::TestTheme themeStore;
    vantle::test::TestSettings stored;
    vantle::test::TestMascot mascot(stored.settings);
    LiveTextBox box(LiveTextBox::Kind::reply, mascot.links, themeStore);
    box.resize(400, 200);
    box.show();
    box.setText(QStringLiteral("Reading the code"));
    // Layout work may still be queued, and the scroll range read next is right only once it has
    // run.
    QCoreApplication::processEvents();
    // One line fits without scrolling.
    EXPECT_EQ(box.textView()->verticalScrollBar()->maximum(), 0);
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("line %1").arg(i);
    box.setText(lines.join(QLatin1Char('\n')));
    QCoreApplication::processEvents();
    EXPECT_LE(box.textView()->height(), LiveTextBox::ReplyMaxHeight);
    EXPECT_TRUE(box.followsEnd());
    saveScreenshot(box, QStringLiteral("live-box"));
}

TEST(LiveTextBoxTest, a_growing_reply_past_the_shown_tail_reads_as_the_tail_at_every_step)
{
    vantle::test::TestTheme themeStore;
    vantle::test::TestSettings stored;
    vantle::test::TestMascot mascot(stored.settings);
    LiveTextBox box(LiveTextBox::Kind::reply, mascot.links, themeStore);
    box.resize(400, 200);
    box.show();
    QString reply;
    // Steps that grow by part of a line, by many lines at once, past the
    // shown tail, then a reply that starts over and one that is replaced.
    for (int step = 0; step < 60; ++step) {
        // The growth varies with the step: step 6 adds seven copies of the sentence and then two
        // line breaks, while step 7 adds a single copy and no break.
        reply += QStringLiteral("sentence %1 of the reply, ").arg(step).repeated(step % 7 + 1);
        if (step % 3 == 0)
            reply += QStringLiteral("\n").repeated(step % 5 + 1);
        if (step == 40)
            reply += QStringLiteral("a long block\n").repeated(1000);
        box.setText(reply);
        // Stops at the first mismatch, because each later step builds on the same reply and would
        // only repeat the failure.
        ASSERT_EQ(box.text(), LiveTextBox::shownTail(reply)) << "step " << step;
    }
    // None of these continues the long reply, so the box has to replace its text. The empty string
    // must clear it as well.
    for (const QString &next : {QStringLiteral("a new run"), QString(), QStringLiteral("another\nreply")}) {
        box.setText(next);
        EXPECT_EQ(box.text(), LiveTextBox::shownTail(next));
    }
    EXPECT_TRUE(box.followsEnd());
}
