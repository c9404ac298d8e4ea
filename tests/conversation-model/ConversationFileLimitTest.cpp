/*
 * Checks how a saved chat is made to fit a byte limit. Chats are built from stored lines, passed
 * to ConversationFileLimit::fit, then encoded and compared with what went in. Long fields are cut
 * to a common length and end in a note; when there are too many short lines, the oldest give way
 * to one note instead. The last test takes the same rules through ConversationStore, from the save
 * to a fresh read from disk.
 */
#include "conversation-model/ConversationFileLimit.h"
#include "conversation-model/ConversationStore.h"
#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using vantle::test::TempProject;

namespace {

const QDateTime limitCreated = QDateTime::fromSecsSinceEpoch(1'760'000'000, Qt::UTC);

// Title and dates are fixed, so two chats differ in size only through their lines.
SavedConversation chatOf(const QList<StoredLine> &lines)
{
    return SavedConversation{QUuid::createUuid(), QStringLiteral("a chat"), limitCreated, limitCreated, lines, {}};
}

StoredLine storedText(const QString &content, const char *style = "plain")
{
    return StoredLine{content, QString::fromLatin1(style), std::nullopt};
}

StoredLine storedCard(const QString &page)
{
    return StoredLine{QStringLiteral("card"), QStringLiteral("plain"), page};
}

// A reply of about `bytes` bytes, each line numbered so that a cut shows where it fell.
QString longReply(qint64 bytes)
{
    QString reply;
    reply.reserve(bytes);
    // The loop ends once the size is reached, so the reply may run over by part of a line. The
    // text is plain ASCII, so characters and UTF-8 bytes are the same number.
    for (int i = 0; reply.size() < bytes; ++i)
        reply += QStringLiteral("line %1 of the long answer, with some words to fill it up\n").arg(i);
    return reply;
}

} // namespace

TEST(ConversationFileLimit, the_worked_out_size_is_the_size_written)
{
    // Two surrogate halves without their partners. They have no UTF-8 form of their own, so the
    // size must count whatever the encoder writes in their place.
    const QString lone = QString(QChar(0xD83D)) + QStringLiteral(" and ") + QString(QChar(0xDE00));
    // An empty chat, a single line, then a mix of escaped characters, characters of two to four
    // UTF-8 bytes, a card and an empty text.
    const QList<QList<StoredLine>> cases{
        {},
        {storedText(QStringLiteral("$ hi"), "prompt")},
        {storedText(QStringLiteral("$ hi"), "prompt"),
         storedText(QStringLiteral("quotes \" \\ </b> \b\f\n\r\t \x01\x1f\x7f")),
         storedCard(QStringLiteral("<p>é ñ 漢字 😀 ❌</p>")), storedText(lone, "info"), storedText(QString(), "error")},
    };
    for (const QList<StoredLine> &lines : cases) {
        const SavedConversation conversation = chatOf(lines);
        EXPECT_EQ(conversation.encodedSize(), conversation.encode().size()) << conversation.encode().toStdString();
    }
}

TEST(ConversationFileLimit, a_chat_within_the_limit_is_left_as_it_is)
{
    SavedConversation conversation
        = chatOf({storedText(QStringLiteral("$ hi"), "prompt"), storedCard(QStringLiteral("<b>x</b>"))});
    const SavedConversation before = conversation;
    // The limit equals the size exactly: a chat that just fits is not touched, and fit returns
    // false.
    EXPECT_FALSE(ConversationFileLimit::fit(conversation, conversation.encodedSize()));
    EXPECT_EQ(conversation.lines, before.lines);
}

TEST(ConversationFileLimit, the_longest_fields_are_cut_to_one_length_with_a_note_and_the_rest_kept)
{
    constexpr qint64 limit = 256 * 1024;
    const QString reply = longReply(400 * 1024);
    // Each line break becomes a row of 19 characters, so the page grows well past the 300 KiB it
    // starts from.
    const QString page = QStringLiteral("<html><body><table>")
                         + longReply(300 * 1024).replace(u'\n', QStringLiteral("<tr><td>x</td></tr>"))
                         + QStringLiteral("</table></body></html>");
    const QList<StoredLine> lines{storedText(QStringLiteral("$ agent write a lot"), "prompt"), storedText(reply),
                                  storedCard(page), storedText(QStringLiteral("a short reply"), "info")};
    SavedConversation conversation = chatOf(lines);

    EXPECT_TRUE(ConversationFileLimit::fit(conversation, limit));

    const QByteArray written = conversation.encode();
    EXPECT_LE(written.size(), limit);
    // Together with the check above, the file must land between 248 and 256 KiB.
    EXPECT_GT(written.size(), limit - 8 * 1024); // cut no further than needed
    ASSERT_EQ(conversation.lines.size(), 4);
    EXPECT_EQ(conversation.lines[0], lines[0]);
    EXPECT_EQ(conversation.lines[3], lines[3]);
    // The note depends on the limit, so it has to be asked for with the limit that fit was given.
    const QString note = ConversationFileLimit::textNote(limit);
    EXPECT_TRUE(conversation.lines[1].text.endsWith(note));
    // With the note taken off, what is left must be the unchanged beginning of the reply.
    EXPECT_TRUE(reply.startsWith(conversation.lines[1].text.chopped(note.size())));
    ASSERT_TRUE(conversation.lines[2].html);
    EXPECT_TRUE(conversation.lines[2].html->endsWith(ConversationFileLimit::pageNote(limit)));
    EXPECT_TRUE(conversation.lines[2].html->startsWith(QStringLiteral("<html><body><table>line 0 of")));
    // Both long fields give way alike: neither keeps much more than the other.
    const qint64 textSize = SavedConversation::stringSize(conversation.lines[1].text);
    const qint64 pageSize = SavedConversation::stringSize(*conversation.lines[2].html);
    // The lengths need not match exactly, since the notes differ and a page cut may back out
    // further to leave no tag half open.
    EXPECT_LT(std::abs(textSize - pageSize), 1024) << textSize << " " << pageSize;
    EXPECT_TRUE(SavedConversation::decode(written));
}

TEST(ConversationFileLimit, a_cut_never_splits_a_character_made_of_two_units)
{
    const QString emoji = QStringLiteral("😀");
    QString reply;
    // Each emoji takes two UTF-16 units and four UTF-8 bytes, so the reply has 80,000 units and
    // about 160,000 bytes, far above the limits below.
    for (int i = 0; i < 40'000; ++i)
        reply += emoji;
    // Four limits one byte apart go through every remainder of a four-byte character, so a cut
    // made by bytes alone would fall inside an emoji for some of them.
    for (qint64 limit : {qint64(16 * 1024), qint64(16 * 1024 + 1), qint64(16 * 1024 + 2), qint64(16 * 1024 + 3)}) {
        SavedConversation conversation = chatOf({storedText(QStringLiteral("$ smile"), "prompt"), storedText(reply)});
        ConversationFileLimit::fit(conversation, limit);
        const QString kept = conversation.lines[1].text.chopped(ConversationFileLimit::textNote(limit).size());
        // An odd length would mean that half an emoji was kept.
        EXPECT_EQ(kept.size() % 2, 0);
        EXPECT_EQ(kept, reply.left(kept.size()));
        EXPECT_LE(conversation.encodedSize(), limit);
    }
}

TEST(ConversationFileLimit, a_page_cut_backs_out_of_what_it_left_open)
{
    // In the first case the first paragraph takes 10 characters and position 20 lies inside the
    // next opening tag, so the cut goes back to 10. A comment, script or style block left open is
    // dropped from its start in the same way, whatever the case of its tag.
    const struct
    {
        const char *page;
        qsizetype cut;
        const char *kept;
    } cases[] = {
        {"<p>one</p><p class=\"long\">two</p>", 20, "<p>one</p>"},
        {"<p>one</p><!-- a comment --><p>two</p>", 20, "<p>one</p>"},
        {"<p>one</p><script>if (a < b) x();</script><p>two</p>", 30, "<p>one</p>"},
        {"<style>p{}</style><p>one</p><STYLE>b{color:red}</STYLE>", 38, "<style>p{}</style><p>one</p>"},
        {"<p>one</p><p>two</p>", 15, "<p>one</p><p>tw"},
    };
    // The last case shows where no backing out is needed: position 15 lies in plain text, so "tw"
    // stays and the paragraph is left without its closing tag.
    for (const auto &[page, cut, kept] : cases)
        EXPECT_EQ(ConversationFileLimit::cutPage(QString::fromLatin1(page), cut), QString::fromLatin1(kept)) << page;
}

TEST(ConversationFileLimit, too_many_lines_leave_out_the_oldest_with_a_note)
{
    constexpr qint64 limit = 64 * 1024;
    // The prompt and 5000 replies make 5001 lines. None is long, so shortening fields cannot bring
    // the chat under the limit.
    QList<StoredLine> lines{storedText(QStringLiteral("$ count"), "prompt")};
    for (int i = 0; i < 5000; ++i)
        lines.append(storedText(QStringLiteral("reply %1").arg(i)));
    SavedConversation conversation = chatOf(lines);

    EXPECT_TRUE(ConversationFileLimit::fit(conversation, limit));

    EXPECT_LE(conversation.encode().size(), limit);
    ASSERT_GT(conversation.lines.size(), 100);
    // One of the remaining lines is the note and does not count as kept. If 901 remained, 900
    // would be kept and 5001 - 900 = 4101 left out, which makes lines[4101] the oldest one kept.
    const qsizetype left = lines.size() - (conversation.lines.size() - 1);
    EXPECT_EQ(conversation.lines.first(), storedText(ConversationFileLimit::leftOutNote(left, limit), "info"));
    EXPECT_EQ(conversation.lines.last(), lines.last());
    // Kept lines follow the note directly and in their old order, without a gap.
    EXPECT_EQ(conversation.lines[1], lines[left]);
}

namespace {

class ConversationFileLimitStore : public ::testing::Test
{
protected:
    void SetUp() override { appServices.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }
    void TearDown() override { resetProjectRootForTesting(); }

    vantle::test::TestServices appServices;
    TempProject project;
};

} // namespace

TEST_F(ConversationFileLimitStore, a_chat_with_a_ten_megabyte_reply_is_saved_within_what_the_list_reads_back)
{
    ConversationStore &store = appServices.conversations();
    const QString reply = longReply(10 * 1024 * 1024);
    // The card holds the reply both as its text and inside its page, so the chat carries it three
    // times, some 30 MiB in all.
    TerminalLine page = TerminalLine::make(reply, TerminalLine::Style::plain,
                                           QStringLiteral("<pre>") + reply + QStringLiteral("</pre>"));
    const QUuid id = QUuid::createUuid();
    const QList<TerminalLine> lines{TerminalLine::make(QStringLiteral("$ agent dump it"), TerminalLine::Style::prompt),
                                    TerminalLine::make(reply, TerminalLine::Style::plain), page,
                                    TerminalLine::make(QStringLiteral("done"), TerminalLine::Style::info)};
    ASSERT_EQ(store.save(id, limitCreated, lines), id);
    EXPECT_FALSE(store.lastSaveFailed());

    const QString file = ConversationStore::folderPath() + u'/' + SavedConversation::fileName(id, limitCreated);
    EXPECT_LE(QFileInfo(file).size(), ConversationStore::maxFileBytes());
    // Reads the folder anew, so the checks below see what is on disk and not what the save left in
    // memory.
    store.load();
    ASSERT_EQ(store.conversations().size(), 1);
    const SavedConversation read = store.conversations().first();
    EXPECT_EQ(read.id, id);
    EXPECT_EQ(read.title, QStringLiteral("dump it"));
    ASSERT_EQ(read.lines.size(), 4);
    EXPECT_EQ(read.lines[0].text, lines[0].text);
    EXPECT_TRUE(read.lines[1].text.startsWith(QStringLiteral("line 0 of the long answer")));
    EXPECT_TRUE(read.lines[1].text.endsWith(ConversationFileLimit::textNote(ConversationStore::maxFileBytes())));
    ASSERT_TRUE(read.lines[2].html);
    EXPECT_TRUE(read.lines[2].html->endsWith(ConversationFileLimit::pageNote(ConversationStore::maxFileBytes())));
    EXPECT_EQ(read.lines[3].text, QStringLiteral("done"));
}
