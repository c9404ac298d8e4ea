/*
 * Checks where keyboard focus lands once a request from the agent has been answered on the screen.
 * A table supplies the requests and the clicks or keys that answer them, and one loop feeds each
 * through the same view, model and running agent. After each answer a space is sent to whichever
 * widget has focus, and the input field must be the one to get it. Because the cases share one
 * conversation, the input is emptied between them and the run is finished only after the last.
 */
#include "ScreenFixture.h"

#include "conversation-screen/ApprovalCard.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/FormWizard.h"
#include "conversation-screen/QuestionCard.h"
#include "conversation-screen/TerminalView.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace vantle::test;

namespace {

using AnsweredRequestFocusTest = ScreenFixture;

// One round of the loop: the request to write, the file it goes in, and the action that answers
// it.
struct Answer
{
    const char *name;
    const char *file; // the request the agent writes
    QByteArray request;
    // Answers it on the screen as the user does, with the mouse or keys.
    std::function<void(TerminalView &)> answer;
};

} // namespace

TEST_F(AnsweredRequestFocusTest, after_an_answer_a_typed_space_goes_to_the_input_and_starts_no_new_chat)
{
    const Answer answers[] = {
        {"Allow on an approval", ".vantle/perm_request.json", R"({"id":"p-1","name":"write_file","path":"app.py"})",
         [](TerminalView &view) { QTest::mouseClick(view.approvalCard()->confirmButton(), Qt::LeftButton); }},
        {"Cancel on an approval", ".vantle/perm_request.json", R"({"id":"p-2","name":"run","cmd":"make"})",
         [](TerminalView &view) { QTest::mouseClick(view.approvalCard()->cancelButton(), Qt::LeftButton); }},
        {"a choice on a question", ".vantle/ask_request.json",
         R"({"id":"q-1","question":"Keep the old API?","options":["yes","no"]})",
         [](TerminalView &view) { QTest::mouseClick(view.questionCard()->optionButtons().at(0), Qt::LeftButton); }},
        {"a typed answer to a question", ".vantle/ask_request.json", R"({"id":"q-2","question":"Branch name?"})",
         [](TerminalView &view) {
             // This question has no options, so the answer is typed. Focus sits in the card's own
             // field when Return sends it, and must move on as the card goes away.
             QLineEdit *field = view.questionCard()->answerField();
             QTest::mouseClick(field, Qt::LeftButton);
             QTest::keyClicks(field, QStringLiteral("main"));
             QTest::keyClick(field, Qt::Key_Return);
         }},
        {"a form sent", ".vantle/ask_request.json",
         R"({"id":"q-3","question":"","items":[{"q":"Colour?","options":["Red","Blue"]}]})",
         [](TerminalView &view) {
             // A failed ASSERT in here leaves only the lambda, not the test; the loop then goes on
             // to its own wait for the request to be cleared.
             ASSERT_TRUE(waitUntil([&] { return view.formSheet() != nullptr; }, 15000));
             FormWizard *form = view.formSheet();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
             // Index 1 is "Blue". The form has a single item, so the Next click after it sends the
             // form and closes the sheet.
             QTest::mouseClick(form->optionButtons().at(1), Qt::LeftButton);
             QTest::mouseClick(form->nextButton(), Qt::LeftButton);
             ASSERT_TRUE(waitUntil([&] { return view.formSheet() == nullptr; }, 15000));
         }},
    };
    // A conversation with something in it, so New chat is offered.
    showLines({TerminalLine::make(QStringLiteral("$ agent fix it"), TerminalLine::Style::prompt),
               TerminalLine::make(QStringLiteral("Working on it"), TerminalLine::Style::info)});
    TerminalView view(model.get(), themeStore);
    view.resize(900, 700);
    view.show();
    // Qt reports a focus widget only while one of the application's windows is active, so the test
    // can't start before this one is.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QLineEdit *input = view.composer()->inputField();
    startRun(true);

    for (const Answer &a : answers) {
        SCOPED_TRACE(a.name);
        agentWrites(QString::fromLatin1(a.file), a.request);
        ASSERT_TRUE(waitUntil([&] { return view.approvalCard() || view.questionCard(); }, 15000));
        // Taken before the answer, to compare with afterwards: a new chat would change the id and
        // drop the lines.
        const QUuid conversation = model->transcript().conversationID();
        const qsizetype lines = model->transcript().lines().size();

        a.answer(view);
        ASSERT_TRUE(waitUntil(
            [&] { return !model->liveRun().pendingApproval() && !model->liveRun().pendingQuestion(); }, 15000));
        // Answering may have involved another window, as the form does, so the view is made active
        // again before focus is read.
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Sent to the focused widget and not straight to the input. A space presses a focused
        // button, so focus left on New chat would really start one.
        QTest::keyClick(focused, Qt::Key_Space);

        EXPECT_EQ(focused, input) << focused->metaObject()->className() << " "
                                  << focused->objectName().toStdString();
        EXPECT_EQ(input->text(), QStringLiteral(" "));
        EXPECT_EQ(model->transcript().conversationID(), conversation);
        // Answering may add lines to the conversation, so the count may grow but must not shrink.
        EXPECT_GE(model->transcript().lines().size(), lines);
        // Leaves the field empty for the next case, which again expects exactly one space in it.
        model->composer().setInputText(QString());
    }
    finishRun();
}
