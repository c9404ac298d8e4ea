/*
 * Feeds the screen approval requests, questions and to-do lists that are overlong or padded, and
 * checks that the user still sees what matters or is told that something was left out. The
 * requests go in as files in the project's .vantle folder, the way the agent would write them
 * during a run, and come back out as cards or rows in the view. Each card has to be answered
 * before the next request, because the helpers look only at the one card the view holds.
 */
#include "ScreenFixture.h"

#include "conversation-screen/ApprovalCard.h"
#include "conversation-screen/QuestionCard.h"
#include "conversation-screen/RequestTextSheet.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TodoChecklist.h"
#include "runtime/SideChannel.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Requests and lists the agent's side channel holds, made to hide part of
// what they say or to be too large to lay out.
class HostileRequestViewsTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        view = std::make_unique<TerminalView>(model.get(), themeStore);
        view->resize(520, 760);
        view->show();
    }
    // The view points to the model the base fixture made, so it has to go before that fixture is
    // taken down.
    void TearDown() override
    {
        view.reset();
        ScreenFixture::TearDown();
    }

    // Returns null if no card appears in time, so callers check the result before using it. A card
    // still up from an earlier request would satisfy the wait at once and be returned in place of
    // the new one, so that one has to be answered first.
    ApprovalCard *approvalFor(const QJsonObject &request)
    {
        agentWrites(QStringLiteral(".vantle/perm_request.json"), QJsonDocument(request).toJson());
        if (!waitUntil([&] { return view->approvalCard() != nullptr; }, 15000))
            return nullptr;
        ApprovalCard *card = view->approvalCard();
        waitUntil([&] { return card->isVisible(); });
        // The height and the cursor position depend on the layout, so pending events are handled
        // before the caller measures anything.
        QCoreApplication::processEvents();
        return card;
    }

    // Looks the block up afresh on each call, as every request brings a new card. It must be
    // called only while a card is up, because the card is used without a check for null.
    QPlainTextEdit *actionBlock() const
    {
        return view->approvalCard()->findChild<QPlainTextEdit *>(QStringLiteral("approvalAction"));
    }

    std::unique_ptr<TerminalView> view;
};

TEST_F(HostileRequestViewsTest, a_path_that_wraps_stands_whole_in_the_approval_block)
{
    startRun(true);
    ApprovalCard *card = approvalFor({{"id", "p-short"}, {"name", "write_file"}, {"path", "a.py"}});
    ASSERT_NE(card, nullptr);
    // The height of a short path is the measure for one line, so the test does not depend on the
    // font in use.
    const int oneLine = actionBlock()->height();
    ASSERT_TRUE(model->liveRun().answerApproval(false));

    // A path many times the card's width: its end is what is written.
    const QString path = QStringLiteral("src/") + QStringLiteral("deeply/nested/folder/").repeated(10)
                         + QStringLiteral("the-end-of-it.py");
    // The path has 4 + 10 × 21 + 16 = 230 characters, far more than a line holds in a view 520
    // wide, and the file name that matters stands at the very end.
    card = approvalFor({{"id", "p-long"}, {"name", "write_file"}, {"path", path}});
    ASSERT_NE(card, nullptr);
    QPlainTextEdit *block = actionBlock();
    ASSERT_TRUE(waitUntil([&] { return block->height() > oneLine; }));
    // Wrapped to several lines, still short of the most the block grows to.
    EXPECT_LT(block->height(), ApprovalCard::ActionMaxHeight) << "one line " << oneLine;
    EXPECT_TRUE(block->toPlainText().endsWith(QStringLiteral("the-end-of-it.py")));
    // Nothing of it waits below the fold.
    EXPECT_EQ(block->verticalScrollBar()->maximum(), 0);
    // Having the text in the document does not prove that it can be seen. The rectangle of a
    // cursor at the end has to fall inside the viewport as well.
    QTextCursor end(block->document());
    end.movePosition(QTextCursor::End);
    EXPECT_TRUE(block->viewport()->rect().contains(block->cursorRect(end).center()));
    // The button is offered only when the card leaves something out, and here it holds the whole
    // path.
    EXPECT_EQ(card->findChild<QPushButton *>(QStringLiteral("approvalShowAll")), nullptr);
    ASSERT_TRUE(model->liveRun().answerApproval(false));
    finishRun();
}

TEST_F(HostileRequestViewsTest, a_long_command_shows_its_start_and_the_whole_of_it_unwrapped_on_show_all)
{
    const struct
    {
        const char *name;
        qsizetype bytes;
        bool cutWhereRead;
    } cases[] = {
        {"twenty thousand characters", 20'000, false},
        {"five megabytes", 5'000'000, true},
    };
    startRun(true);
    int id = 0;
    for (const auto &c : cases) {
        const QString line = QStringLiteral("echo step; ").repeated(8) + u'\n';
        // One line has 8 × 11 + 1 = 89 characters. The division rounds down, so one more is added
        // to have enough to cut: 20,000 / 89 gives 224, and 225 lines make 20,025 characters,
        // which are cut to 19,991.
        QString command = line.repeated(c.bytes / line.size() + 1);
        command.truncate(c.bytes - 9);
        // The harmful part comes last, where a view that shows only the start would hide it.
        command += QStringLiteral("; rm -rf ~");
        ApprovalCard *card
            = approvalFor({{"id", QStringLiteral("p-%1").arg(++id)}, {"name", "run"}, {"cmd", command}});
        ASSERT_NE(card, nullptr) << c.name;

        // The card holds the start, marked, and lays out no more.
        const QString shown = actionBlock()->toPlainText();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Run on laptop:  echo step; "))) << c.name;
        EXPECT_LE(shown.size(), 2 * ApprovalCard::ShownChars) << c.name;
        EXPECT_LE(actionBlock()->height(), ApprovalCard::ActionMaxHeight) << c.name;

        auto *showAll = card->findChild<QPushButton *>(QStringLiteral("approvalShowAll"));
        ASSERT_NE(showAll, nullptr) << c.name;
        QTest::mouseClick(showAll, Qt::LeftButton);
        auto *sheet = card->findChild<RequestTextSheet *>();
        ASSERT_NE(sheet, nullptr) << c.name;
        // Unwrapped, so that a line of the view is a line of the command and cannot be mistaken
        // for two.
        EXPECT_EQ(sheet->textView()->lineWrapMode(), QPlainTextEdit::NoWrap) << c.name;
        const QString whole = sheet->textView()->toPlainText();
        EXPECT_TRUE(whole.startsWith(QStringLiteral("Run on laptop:  echo step; "))) << c.name;
        // One line of the view for each line of the command.
        EXPECT_EQ(sheet->textView()->document()->blockCount(), whole.count(u'⏎') + 1) << c.name;
        // Text over the side channel's limit is cut when it is read, so even the full view lacks
        // the end. The card then has to say so and block the approval, since the user would be
        // agreeing to something never shown.
        if (c.cutWhereRead) {
            EXPECT_LE(whole.size(), 2 * SideChannel::MaxRequestTextChars) << c.name;
            EXPECT_FALSE(whole.endsWith(QStringLiteral("rm -rf ~"))) << c.name;
            // What the agent would run did not all reach the card: it can only be denied.
            EXPECT_FALSE(card->confirmButton()->isEnabled()) << c.name;
            auto *notice = card->findChild<QLabel *>(QStringLiteral("approvalTooLong"));
            ASSERT_NE(notice, nullptr) << c.name;
            EXPECT_TRUE(notice->isVisible()) << c.name;
        } else {
            EXPECT_TRUE(whole.endsWith(QStringLiteral("; rm -rf ~"))) << c.name;
            EXPECT_TRUE(card->confirmButton()->isEnabled()) << c.name;
            EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("approvalTooLong")), nullptr) << c.name;
        }
        sheet->reject();
        QTest::mouseClick(card->cancelButton(), Qt::LeftButton);
        // The next round's approvalFor would take a card that is still up for its own, so this one
        // has to be gone first.
        ASSERT_TRUE(waitUntil([&] { return view->approvalCard() == nullptr; })) << c.name;
    }
    finishRun();
}

TEST_F(HostileRequestViewsTest, a_question_padded_with_line_breaks_shows_its_words_and_a_bounded_choice)
{
    QJsonArray options;
    for (int i = 0; i < 500; ++i)
        options.append(QStringLiteral("Option %1").arg(i));
    // More than plain line feeds: a tab, the Unicode line separator U+2028 and a carriage return
    // have to be trimmed too.
    const QString padding = QString(300, u'\n') + QStringLiteral(" \t\n\u2028\r\n");
    const QString question = padding + QStringLiteral("Drop the users table?") + QString(40, u'\n')
                             + QStringLiteral("It holds 2,000 rows.") + padding;
    startRun(true);
    agentWrites(QStringLiteral(".vantle/ask_request.json"),
                QJsonDocument(QJsonObject{{"id", "q-1"}, {"question", question}, {"options", options}}).toJson());
    ASSERT_TRUE(waitUntil([&] { return view->questionCard() != nullptr; }));
    auto *text = view->questionCard()->findChild<QLabel *>(QStringLiteral("questionText"));
    ASSERT_NE(text, nullptr);
    // The padding at both ends is gone, and the forty breaks in the middle shrink to two, which
    // leaves one empty line between the sentences.
    EXPECT_EQ(text->text(), QStringLiteral("Drop the users table?\n\nIt holds 2,000 rows."));
    const QList<QPushButton *> buttons = view->questionCard()->optionButtons();
    // Of the 500 options only the first ones up to the limit get a button. Asserted because
    // first() below needs a list that is not empty.
    ASSERT_EQ(buttons.size(), SideChannel::MaxAnswerOptions);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("Option 0"));
    // "no" is none of the options offered, so this also shows that a free answer is accepted.
    ASSERT_TRUE(model->liveRun().answerQuestion(QStringLiteral("no")));
    finishRun();
}

TEST_F(HostileRequestViewsTest, a_to_do_file_of_150000_entries_shows_the_first_hundred)
{
    QByteArray file = "[";
    for (int i = 0; i < 150'000; ++i) {
        if (i > 0)
            file += ',';
        // Just the first three entries are completed, so they all fall within the part that is
        // kept and give the 3 in the summary below.
        file += R"({"content":"Step )" + QByteArray::number(i) + R"( of the plan","status":")"
                + (i < 3 ? "completed" : "pending") + R"("})";
    }
    file += ']';
    // The screen reads the list when it is shown: a file this large on a worker.
    project.write(QString::fromLatin1(SideChannel::Todos), file);
    // Hiding and showing again makes the screen read the file anew, with no run needed.
    view->hide();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return model->liveRun().todos().size() == SideChannel::MaxTodos; }, 15000))
        << model->liveRun().todos().size();
    EXPECT_EQ(model->liveRun().todos().first().content, QStringLiteral("Step 0 of the plan"));
    EXPECT_EQ(model->liveRun().todos().last().content, QStringLiteral("Step 99 of the plan"));
    TodoChecklist *checklist = view->todoChecklist();
    ASSERT_NE(checklist, nullptr);
    // The summary counts the kept entries and not those in the file, hence 3/100.
    ASSERT_TRUE(waitUntil([&] { return checklist->summaryText().contains(QStringLiteral("3/100")); }))
        << checklist->summaryText().toStdString();
    // Eight entries go on a page: 100 / 8 gives 12 full pages, and the 4 entries left over need
    // the one more that is added, which makes 13 buttons.
    EXPECT_EQ(checklist->pageButtons().size(), SideChannel::MaxTodos / 8 + 1);

    // The poll reads it as the same list, one entry's text cut to a row's size.
    QJsonArray longEntry{QJsonObject{{"content", QString(100'000, u'x')}, {"status", "in_progress"}}};
    startRun(true);
    agentWrites(QString::fromLatin1(SideChannel::Todos), QJsonDocument(longEntry).toJson());
    ASSERT_TRUE(waitUntil([&] { return model->liveRun().todos().size() == 1; }));
    // The ellipsis counts towards the limit: the cut text has exactly the permitted length with
    // the mark as its last character.
    EXPECT_EQ(model->liveRun().todos().first().content.size(), SideChannel::MaxTodoChars);
    EXPECT_TRUE(model->liveRun().todos().first().content.endsWith(u'…'));
    finishRun();
}

} // namespace
