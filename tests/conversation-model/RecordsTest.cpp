/*
 * Pins the value rules of small records shared by the conversation models: what makes two of them
 * equal, which raw words turn into enum values, and where attached text is cut. The tests build
 * records directly and compare them at once. They need no project folder, event loop or shared
 * fixture, so they can run in any order.
 */
#include "conversation-model/AgentFeeling.h"
#include "runtime/ApprovalRequest.h"
#include "runtime/AskRequest.h"
#include "conversation-model/PromptAttachment.h"
#include "conversation-model/TerminalLine.h"
#include "runtime/TodoItem.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(TerminalLineRecord, same_text_and_style_make_two_distinct_rows)
{
    const TerminalLine first = TerminalLine::make(QStringLiteral("hello"), TerminalLine::Style::plain);
    const TerminalLine second = TerminalLine::make(QStringLiteral("hello"), TerminalLine::Style::plain);

    // Equal text and style still give different ids, so a row's identity cannot be worked out from
    // its content.
    EXPECT_NE(first.id, second.id);
    EXPECT_FALSE(first.html.has_value());
    EXPECT_FALSE(first.imageURL.has_value());
}

TEST(TerminalLineRecord, style_words_round_trip_and_unknown_reads_plain)
{
    for (auto style : {TerminalLine::Style::plain, TerminalLine::Style::prompt, TerminalLine::Style::info,
                       TerminalLine::Style::error})
        EXPECT_EQ(TerminalLine::styleFromName(TerminalLine::styleName(style)), style);
    // The lookup is case-sensitive: "Prompt" is not "prompt", so it falls back to plain, as a null
    // name does.
    EXPECT_EQ(TerminalLine::styleFromName(QStringLiteral("Prompt")), TerminalLine::Style::plain);
    EXPECT_EQ(TerminalLine::styleFromName(QString()), TerminalLine::Style::plain);
}

TEST(ApprovalRequestRecord, differs_by_cmd_and_by_empty_versus_absent_note)
{
    const ApprovalRequest base{QStringLiteral("1"), QStringLiteral("run"), std::nullopt,
                               std::nullopt,        std::nullopt,          QStringLiteral("ls")};
    ApprovalRequest otherCommand = base;
    otherCommand.cmd = QStringLiteral("pwd");
    ApprovalRequest emptyNote = base;
    // Assigning a null QString still fills the optional, so the note is now present and empty,
    // which must not equal the absent note in `base`.
    emptyNote.note = QString();

    EXPECT_EQ(base, base);
    EXPECT_NE(base, otherCommand);
    EXPECT_NE(base, emptyNote);
}

TEST(AskRequestRecord, order_of_options_and_items_matters)
{
    const AskItem first{0, QStringLiteral("a?"), {}};
    const AskItem second{1, QStringLiteral("b?"), {}};
    const AskRequest request{
        QStringLiteral("q"), QStringLiteral("main"), {QStringLiteral("x"), QStringLiteral("y")}, {first, second}};
    // The copies hold the same elements as `request` and differ in order alone, so a comparison
    // that ignored order would fail here.
    AskRequest swappedOptions = request;
    swappedOptions.options = {QStringLiteral("y"), QStringLiteral("x")};
    AskRequest swappedItems = request;
    swappedItems.items = {second, first};

    EXPECT_NE(request, swappedOptions);
    EXPECT_NE(request, swappedItems);
    EXPECT_EQ(request.question, QStringLiteral("main")); // kept beside the items
}

TEST(TodoItemRecord, status_comes_only_from_the_exact_raw_words)
{
    struct Row
    {
        const char *raw;
        std::optional<TodoItem::Status> status;
    };
    // The last four rows differ from a real status by case, by a space for the underscore, or by
    // being empty; they must give no status rather than a default.
    const Row rows[] = {{"pending", TodoItem::Status::pending},
                        {"in_progress", TodoItem::Status::in_progress},
                        {"completed", TodoItem::Status::completed},
                        {"In_Progress", std::nullopt},
                        {"COMPLETED", std::nullopt},
                        {"", std::nullopt},
                        {"in progress", std::nullopt}};
    for (const Row &row : rows) {
        EXPECT_EQ(TodoItem::statusFromRaw(QString::fromLatin1(row.raw)), row.status) << row.raw;
        // Rows without a status have nothing to convert back, and dereferencing the empty optional
        // would be undefined.
        if (row.status) {
            EXPECT_EQ(TodoItem::rawValue(*row.status), QString::fromLatin1(row.raw));
        }
    }
    // With the same seed, a status hashes as its raw word does, not as its enum number.
    EXPECT_EQ(qHash(TodoItem::Status::completed, 7), qHash(QStringLiteral("completed"), 7));
}

TEST(PromptAttachmentRecord, cap_is_two_hundred_thousand_characters)
{
    // The cap is inclusive: 200000 characters pass whole and unflagged, while 200001 lose exactly
    // one and set `truncated`.
    const PromptAttachment exact = PromptAttachment::make(QStringLiteral("a.txt"), QString(200000, u'x'));
    const PromptAttachment over = PromptAttachment::make(QStringLiteral("b.txt"), QString(200001, u'x'));

    EXPECT_FALSE(exact.truncated);
    EXPECT_EQ(exact.content.size(), 200000);
    EXPECT_TRUE(over.truncated);
    EXPECT_EQ(over.content.size(), 200000);
}

TEST(PromptAttachmentRecord, cap_counts_user_perceived_characters_and_never_splits_one)
{
    // Three characters, each two UTF-16 units: a cap of 2 keeps two whole emoji.
    const QString text = QStringLiteral("😀😀😀");
    // The text is six UTF-16 units long. A cap of 2 that counted units would keep one emoji;
    // counting characters keeps two, which is four units.
    const PromptAttachment cut = PromptAttachment::make(QStringLiteral("e.txt"), text, 2);
    const PromptAttachment whole = PromptAttachment::make(QStringLiteral("e.txt"), text, 3);

    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.content, QStringLiteral("😀😀"));
    EXPECT_FALSE(whole.truncated);
    EXPECT_EQ(whole.content, text);
}

TEST(AgentFeelingRecord, only_the_six_reported_moods_parse)
{
    for (const char *word : {"thinking", "working", "done", "waiting", "stuck", "asking"})
        EXPECT_TRUE(AgentFeeling::moodFromName(QString::fromLatin1(word)).has_value()) << word;
    // "Working" fails on its capital letter alone. The feeling marker in a stream does accept that
    // spelling, so the leniency belongs to the marker parser and not to this lookup.
    for (const char *word : {"longHaul", "speaking", "Working", "happy", ""})
        EXPECT_FALSE(AgentFeeling::moodFromName(QString::fromLatin1(word)).has_value()) << word;
}
