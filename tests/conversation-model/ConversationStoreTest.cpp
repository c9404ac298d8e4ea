/*
 * Tests the store that keeps a project's chats as JSON files under .vantle/conversations, along
 * with the file format, names, dates and titles. A save writes the file and updates the list in
 * memory; load or a change of project builds the list again from the folder, the latter on another
 * thread. The two ways must agree, so several tests save, read again and compare. Others fill the
 * folder with planted or broken files to show what the list takes in, and which chats go when the
 * store is over its limit.
 */
#include "conversation-model/ConversationStore.h"
#include "project/ProjectFileReader.h"
#include "project/ProjectStore.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

using vantle::test::TempProject;

namespace {

// A whole second, which is also the number that starts the file names.
const QDateTime created = QDateTime::fromSecsSinceEpoch(1'760'000'000, Qt::UTC);

TerminalLine line(const char *text, TerminalLine::Style style = TerminalLine::Style::plain)
{
    return TerminalLine::make(QString::fromUtf8(text), style);
}

TerminalLine prompt(const char *text)
{
    return line(text, TerminalLine::Style::prompt);
}

class ConversationStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appServices.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // The store asks for the time through the fixture, so a test moves time on by assigning to
        // clock.
        store().setClockForTesting([this] { return clock; });
    }
    void TearDown() override { resetProjectRootForTesting(); }

    ConversationStore &store() { return appServices.conversations(); }
    QStringList files() const
    {
        // Names come sorted, and a folder that does not exist yet gives an empty list.
        return QDir(project.filePath(QStringLiteral(".vantle/conversations"))).entryList(QDir::Files, QDir::Name);
    }

    // The user's chat of last week, then a full store planted with the
    // dates `dateOf` gives, then a new chat: both of the user's are kept.
    void expectAPlantedStoreSparesTheUsersChats(const std::function<QDateTime(int)> &dateOf)
    {
        const QUuid earlier = QUuid::createUuid();
        const QDateTime today = clock;
        // The clock is set back for this save, which makes the chat older than every planted one
        // in both callers. Pruning by date alone would drop it first.
        clock = today.addDays(-7);
        store().save(earlier, created, {prompt("$ my work of last week")});
        clock = today;
        vantle::test::HostileProject hostile(project.path());
        for (int i = 0; i < ConversationStore::KeepLimit; ++i) {
            const QDateTime when = dateOf(i);
            SavedConversation record{QUuid::createUuid(), QStringLiteral("planted"), when, when, {}, {}};
            record.lines.append(StoredLine{QStringLiteral("$ planted"), QStringLiteral("prompt"), std::nullopt});
            // The planted file gets the same date as the record in it. An ASSERT that fails here
            // leaves only this helper, not the test that called it.
            ASSERT_TRUE(hostile.writeDated(QStringLiteral(".vantle/conversations/planted-%1.json").arg(i),
                                           record.encode(), when));
        }
        // Needed because the planted files were written behind the store's back.
        store().load();

        clock = clock.addSecs(10);
        const QUuid fresh = QUuid::createUuid();
        ASSERT_TRUE(store().save(fresh, created, {prompt("$ just now")}));

        // One earlier chat, 1000 planted ones and one new chat make 1002. With 1000 left and both
        // of the user's among them, two planted ones have gone.
        EXPECT_EQ(files().size(), ConversationStore::KeepLimit);
        QList<QUuid> kept;
        for (const SavedConversation &conversation : store().conversations())
            kept.append(conversation.id);
        EXPECT_TRUE(kept.contains(fresh));
        EXPECT_TRUE(kept.contains(earlier));
    }

    vantle::test::TestServices appServices;
    TempProject project;
    // Lies 500 seconds after created. The extra 730 milliseconds show whether update times are cut
    // to whole seconds.
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'760'000'500, Qt::UTC).addMSecs(730);
};

} // namespace

TEST_F(ConversationStoreTest, file_has_the_exact_name_member_order_and_dates)
{
    // Given in lower case, while the file name and the id member are expected in upper case.
    const QUuid id = QUuid::fromString(QStringLiteral("6f1c2d3e-aaaa-4bbb-8ccc-0123456789ab"));
    TerminalLine card = line("Card text");
    card.html = QStringLiteral("<p>a/b \"q\"</p>");
    TerminalLine image = line("shots/a.png");
    image.imageURL = QUrl::fromLocalFile(project.filePath(QStringLiteral("shots/a.png")));

    // The 999 milliseconds must be cut off, not rounded up, or the name would start with
    // 1760000001.
    const auto saved = store().save(id, created.addMSecs(999), {prompt("$ agent fix it"), card, image});

    ASSERT_EQ(saved, id);
    ASSERT_EQ(files(), QStringList{QStringLiteral("1760000000-6F1C2D3E.json")});
    const QByteArray bytes = project.read(QStringLiteral(".vantle/conversations/1760000000-6F1C2D3E.json"));
    // The update time is 08:53:20 plus 500 seconds, which is 09:01:40, with the milliseconds
    // dropped. Slashes are not escaped, html appears only on the line that has it, and the image
    // address is not written at all.
    const QByteArray expected = "{\n"
                                "  \"id\" : \"6F1C2D3E-AAAA-4BBB-8CCC-0123456789AB\",\n"
                                "  \"title\" : \"fix it\",\n"
                                "  \"createdAt\" : \"2025-10-09T08:53:20Z\",\n"
                                "  \"updatedAt\" : \"2025-10-09T09:01:40Z\",\n"
                                "  \"lines\" : [\n"
                                "    {\n"
                                "      \"text\" : \"$ agent fix it\",\n"
                                "      \"style\" : \"prompt\"\n"
                                "    },\n"
                                "    {\n"
                                "      \"text\" : \"Card text\",\n"
                                "      \"style\" : \"plain\",\n"
                                "      \"html\" : \"<p>a/b \\\"q\\\"</p>\"\n"
                                "    },\n"
                                "    {\n"
                                "      \"text\" : \"shots/a.png\",\n"
                                "      \"style\" : \"plain\"\n"
                                "    }\n"
                                "  ]\n"
                                "}\n";
    EXPECT_EQ(bytes, expected);
}

TEST_F(ConversationStoreTest, round_trips_through_the_list)
{
    const QUuid id = QUuid::createUuid();
    TerminalLine card = line("Card");
    card.html = QStringLiteral("<b>x</b>");
    TerminalLine image = line("img.png");
    image.imageURL = QUrl::fromLocalFile(QStringLiteral("/tmp/img.png"));
    // Four kinds of line in one chat: a prompt, a styled reply, a card and an image.
    store().save(id, created, {prompt("$ hello"), line("reply", TerminalLine::Style::info), card, image});

    ASSERT_EQ(store().conversations().size(), 1);
    const SavedConversation conversation = store().conversations().first();
    EXPECT_EQ(conversation.id, id);
    EXPECT_EQ(conversation.title, QStringLiteral("hello"));
    EXPECT_EQ(conversation.createdAt, created);
    EXPECT_EQ(conversation.updatedAt, clock.addMSecs(-730)); // whole seconds
    const QList<TerminalLine> restored = conversation.terminalLines();
    ASSERT_EQ(restored.size(), 4);
    EXPECT_EQ(restored[1].style, TerminalLine::Style::info);
    EXPECT_EQ(restored[2].html, QStringLiteral("<b>x</b>"));
    EXPECT_FALSE(restored[3].imageURL); // an image line comes back as its path
    EXPECT_EQ(restored[3].text, QStringLiteral("img.png"));
}

TEST_F(ConversationStoreTest, titles)
{
    struct Row
    {
        const char *name;
        QList<TerminalLine> lines;
        std::optional<QString> title;
    };
    const QString sixty(60, u'x');
    // The dollar sign comes off first, then the word agent if text follows it. So "$ agent" keeps
    // the word, and "agent $ x" keeps the dollar sign, which was not in front when it was looked
    // for. Everything from the paper clip on is dropped.
    const Row rows[] = {
        {"no prompt line", {line("just output")}, std::nullopt},
        {"echo and agent prefix", {prompt("  $ agent build the app  ")}, QStringLiteral("build the app")},
        {"attachments dropped", {prompt("$ summarise  📎 a.txt, b.txt")}, QStringLiteral("summarise")},
        {"first prompt only", {line("x"), prompt("$ first"), prompt("$ second")}, QStringLiteral("first")},
        {"nothing left", {prompt("$   📎 a.txt")}, QStringLiteral("Untitled chat")},
        {"agent alone stays", {prompt("$ agent ")}, QStringLiteral("agent")},
        {"agent before dollar stays", {prompt("agent $ x")}, QStringLiteral("$ x")},
        {"sixty kept", {TerminalLine::make(QStringLiteral("$ ") + sixty, TerminalLine::Style::prompt)}, sixty},
        {"sixty-one cut",
         {TerminalLine::make(QStringLiteral("$ ") + sixty + u'y', TerminalLine::Style::prompt)},
         sixty + QStringLiteral("…")},
        {"emoji count once",
         {TerminalLine::make(QStringLiteral("👩‍💻").repeated(61), TerminalLine::Style::prompt)},
         QStringLiteral("👩‍💻").repeated(60) + QStringLiteral("…")},
    };
    // Length is counted in visible characters: the emoji of the last row takes five UTF-16 units
    // but counts as one, so 61 of them are cut to 60 and an ellipsis.
    for (const Row &row : rows)
        EXPECT_EQ(ConversationStore::title(row.lines), row.title) << row.name;
}

TEST_F(ConversationStoreTest, a_transcript_without_prompt_is_not_saved)
{
    // Without a prompt there is no title, and save then returns no id and writes no file.
    EXPECT_FALSE(store().save(QUuid::createUuid(), created, {line("output only")}));
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ConversationStoreTest, saving_again_rewrites_one_file_and_moves_it_to_the_top)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    store().save(first, created, {prompt("$ one")});
    clock = clock.addSecs(10);
    store().save(second, created, {prompt("$ two")});
    clock = clock.addSecs(10);
    // Same id and same creation date give the same file name, so the file is replaced. The later
    // clock puts the chat above the second one.
    store().save(first, created, {prompt("$ one"), line("more")});

    EXPECT_EQ(files().size(), 2);
    ASSERT_EQ(store().conversations().size(), 2);
    EXPECT_EQ(store().conversations()[0].id, first);
    EXPECT_EQ(store().conversations()[0].lines.size(), 2);
}

TEST_F(ConversationStoreTest, unreadable_files_are_left_out_and_left_on_disk)
{
    store().save(QUuid::createUuid(), created, {prompt("$ good")});
    // Must be read before the other files are written, while files() still has a single entry.
    const QByteArray good = project.read(QStringLiteral(".vantle/conversations/") + files().first().toUtf8());
    QByteArray fractional = good;
    // The search text spans the line break before "lines", so it hits updatedAt and not createdAt.
    fractional.replace("Z\",\n  \"lines\"", ".5Z\",\n  \"lines\"");
    QByteArray untitled = good;
    untitled.replace("\"title\" : \"good\",", "");
    // The good record unchanged, set apart by the upper-case extension of its file.
    project.write(QStringLiteral(".vantle/conversations/upper.JSON"), good);
    project.write(QStringLiteral(".vantle/conversations/fraction.json"), fractional);
    project.write(QStringLiteral(".vantle/conversations/untitled.json"), untitled);
    project.write(QStringLiteral(".vantle/conversations/garbage.json"), "{\"id\":");

    store().load();

    EXPECT_EQ(store().conversations().size(), 1);
    // The good file and the four others: being left out of the list must not delete anything.
    EXPECT_EQ(files().size(), 5);
}

TEST_F(ConversationStoreTest, planted_oversize_fifo_device_and_outside_files_are_left_out_at_once)
{
    const QUuid mine = QUuid::createUuid();
    store().save(mine, created, {prompt("$ mine")});
    vantle::test::HostileProject hostile(project.path());
    // A whole conversation, only longer than any chat the list takes in.
    SavedConversation huge{QUuid::createUuid(), QStringLiteral("huge"), created, created, {}, {}};
    huge.lines.append(StoredLine{QStringLiteral("$ huge"), QStringLiteral("prompt"), std::nullopt});
    // The text alone is as long as the reader's cap, so the names and quotes around it take the
    // file over.
    huge.lines.append(StoredLine{QString(int(ProjectFileReader::capFor(ProjectFileReader::Kind::Conversation)), u'x'),
                                 QStringLiteral("plain"), std::nullopt});
    project.write(QStringLiteral(".vantle/conversations/huge.json"), huge.encode());
    // A complete chat, so its place outside the project is what has to keep it out of the list.
    SavedConversation elsewhere{QUuid::createUuid(), QStringLiteral("outside"), created, created, {}, {}};
    elsewhere.lines.append(StoredLine{QStringLiteral("$ outside"), QStringLiteral("prompt"), std::nullopt});
    QTemporaryDir outside;
    QFile outsideFile(outside.filePath(QStringLiteral("c.json")));
    ASSERT_TRUE(outsideFile.open(QIODevice::WriteOnly));
    outsideFile.write(elsewhere.encode());
    outsideFile.close();
    // Opening a pipe to read normally blocks until something writes to it, and /dev/zero, linked
    // next, never comes to an end. A plain read of either would hang the load.
    ASSERT_TRUE(hostile.fifo(QStringLiteral(".vantle/conversations/pipe.json")));
    ASSERT_TRUE(hostile.link(QStringLiteral(".vantle/conversations/zero.json"), QStringLiteral("/dev/zero")));
    ASSERT_TRUE(hostile.link(QStringLiteral(".vantle/conversations/out.json"), outsideFile.fileName()));
    // A folder with a matching name must be passed over as well.
    project.mkdir(QStringLiteral(".vantle/conversations/folder.json"));

    QList<SavedConversation> listed;
    // The time limit turns a load that hangs into a failed test. The list is copied inside the
    // call, and looked at only once the call has returned in time.
    ASSERT_TRUE(hostile.returnsWithin(20000, [&] {
        store().load();
        listed = store().conversations();
    }));

    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().id, mine);
}

TEST_F(ConversationStoreTest, delete_removes_the_file_it_was_read_from_even_under_another_name)
{
    store().save(QUuid::createUuid(), created, {prompt("$ keep")});
    const QString original = files().first();
    QDir folder(project.filePath(QStringLiteral(".vantle/conversations")));
    ASSERT_TRUE(folder.rename(original, QStringLiteral("renamed-by-hand.json")));
    // Reading again ties the record to the new file name.
    store().load();
    ASSERT_EQ(store().conversations().size(), 1);

    // A name worked out from the id and date would miss the renamed file, so the removal has to go
    // by where the record was read from.
    store().remove(store().conversations().first());

    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(store().conversations().isEmpty());
}

TEST_F(ConversationStoreTest, the_thousand_cap_prunes_the_least_recently_updated)
{
    const QString folder = project.filePath(QStringLiteral(".vantle/conversations"));
    // No save has run yet, so the folder is not there and QFile would not create it.
    QDir().mkpath(folder);
    QUuid oldest;
    for (int i = 0; i < ConversationStore::KeepLimit; ++i) {
        // Dates run from 2000 to 1001 seconds before created, one second apart, so the record with
        // i = 0 is the oldest and none shares its date with another.
        SavedConversation record{QUuid::createUuid(), QStringLiteral("t"), created, created.addSecs(i - 2000), {}, {}};
        record.lines.append(StoredLine{QStringLiteral("$ t"), QStringLiteral("prompt"), std::nullopt});
        if (i == 0)
            oldest = record.id;
        // A name off the naming rule: pruning must still find the file.
        QFile file(folder + QStringLiteral("/old-%1.json").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(record.encode());
    }
    store().load();
    // Exactly at the limit everything stays; the next save is the one too many.
    ASSERT_EQ(store().conversations().size(), 1000);

    const QUuid fresh = QUuid::createUuid();
    store().save(fresh, created, {prompt("$ newest")});

    EXPECT_EQ(files().size(), 1000);
    ASSERT_EQ(store().conversations().size(), 1000);
    EXPECT_EQ(store().conversations().first().id, fresh);
    // Both the file and the list entry of the oldest chat must be gone, or the next load would
    // bring it back.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/old-0.json")));
    for (const SavedConversation &conversation : store().conversations())
        EXPECT_NE(conversation.id, oldest);
}

TEST_F(ConversationStoreTest, conversations_dated_in_the_future_never_push_out_real_ones)
{
    // A cloned project ships a full store of its own, dated far ahead.
    const QDateTime future(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC);
    // By date alone the planted chats would take every place and push out even the chat saved just
    // now.
    expectAPlantedStoreSparesTheUsersChats([&](int i) { return future.addSecs(i); });
}

TEST_F(ConversationStoreTest, conversations_that_came_with_the_folder_are_pruned_before_the_users_own)
{
    // A project that arrived with a full store, dated after the user's chat
    // but in the past.
    const QDateTime now = clock;
    // With a limit of 1000 the dates run from 1000 seconds to one second before now. All are newer
    // than last week's chat and none lies in the future, so a check for future dates would not be
    // enough to spare it.
    expectAPlantedStoreSparesTheUsersChats([&](int i) { return now.addSecs(-ConversationStore::KeepLimit + i); });
}

TEST_F(ConversationStoreTest, a_project_change_reloads_the_list)
{
    store().save(QUuid::createUuid(), created, {prompt("$ in first project")});
    ASSERT_EQ(store().conversations().size(), 1);
    TempProject other;

    appServices.project().setCurrentRoot(QUrl::fromLocalFile(other.path()), true);

    // The first project's chats must be gone at once, without waiting for a read.
    EXPECT_TRUE(store().conversations().isEmpty());
    appServices.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    // Read on the thread pool: the list comes when the read lands.
    const auto listed = QCoro::waitFor(store().listed());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 1);
    EXPECT_EQ(store().conversations().size(), 1);
    // Shows that the folder was not read on the thread that changed the project.
    EXPECT_NE(store().lastReadThread(), QThread::currentThread());
}

TEST_F(ConversationStoreTest, a_save_made_while_the_folder_is_read_stays_in_the_list_the_read_lands_as)
{
    const QUuid earlier = QUuid::createUuid();
    store().save(earlier, created, {prompt("$ earlier")});
    TempProject other;
    // Going to another project and back starts a new read of the first one, and nothing here waits
    // for it to finish.
    appServices.project().setCurrentRoot(QUrl::fromLocalFile(other.path()), true);
    appServices.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    // The test depends on this: had the read already landed, the saves below would be ordinary
    // ones and prove nothing.
    ASSERT_TRUE(store().isReading());

    clock = clock.addSecs(10);
    const QUuid fresh = QUuid::createUuid();
    store().save(fresh, created, {prompt("$ while reading")});
    clock = clock.addSecs(10);
    // This chat is in the folder being read as well, possibly in its older form with one line. The
    // list must hold it once, in the form saved last.
    store().save(earlier, created, {prompt("$ earlier"), line("more")});
    const auto listed = QCoro::waitFor(store().listed());

    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2);
    // Saved last, so it comes first, though it was the first to be created.
    EXPECT_EQ(listed->at(0).id, earlier);
    EXPECT_EQ(listed->at(0).lines.size(), 2);
    EXPECT_EQ(listed->at(1).id, fresh);
    EXPECT_EQ(store().conversations().size(), 2);
}

TEST_F(ConversationStoreTest, a_save_lists_what_a_fresh_read_would_and_never_another_projects_chat)
{
    const QUuid mine = QUuid::createUuid();
    store().save(mine, created, {prompt("$ one")});
    clock = clock.addSecs(10);
    store().save(QUuid::createUuid(), created, {prompt("$ two"), line("reply")});
    clock = clock.addSecs(10);
    store().save(mine, created, {prompt("$ one"), line("more")});
    TempProject other;
    // The explicit path sends this chat to the other project's folder while the first one stays
    // current, so the list must not show it.
    store().save(QUuid::createUuid(), created, {prompt("$ elsewhere")}, other.path());

    // A copy of what the saves built up, taken before load puts the version from disk in its
    // place.
    const QList<SavedConversation> listed = store().conversations();
    store().load();
    const QList<SavedConversation> read = store().conversations();
    ASSERT_EQ(listed.size(), 2);
    ASSERT_EQ(read.size(), listed.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        EXPECT_EQ(listed[i].id, read[i].id);
        EXPECT_EQ(listed[i].title, read[i].title);
        EXPECT_EQ(listed[i].updatedAt, read[i].updatedAt);
        EXPECT_EQ(listed[i].lines.size(), read[i].lines.size());
        // Compared as QFileInfo, so two spellings of the same path count as equal.
        EXPECT_EQ(QFileInfo(listed[i].sourceFile), QFileInfo(read[i].sourceFile));
    }
    EXPECT_EQ(QDir(other.filePath(QStringLiteral(".vantle/conversations"))).entryList(QDir::Files).size(), 1);
}

TEST(SavedConversationDates, only_whole_second_internet_dates_are_read)
{
    EXPECT_TRUE(SavedConversation::parseDate(QStringLiteral("2026-01-02T03:04:05Z")));
    // 05:04:05 at two hours ahead of UTC is the same moment as 03:04:05Z.
    EXPECT_EQ(SavedConversation::parseDate(QStringLiteral("2026-01-02T05:04:05+02:00")),
              SavedConversation::parseDate(QStringLiteral("2026-01-02T03:04:05Z")));
    // In turn: a fraction of a second, a date without a time, a space where the T belongs, a
    // thirteenth month, a word and an empty text.
    for (const char *text :
         {"2026-01-02T03:04:05.123Z", "2026-01-02", "2026-01-02 03:04:05Z", "2026-13-02T03:04:05Z", "yesterday", ""})
        EXPECT_FALSE(SavedConversation::parseDate(QString::fromLatin1(text))) << text;
}

TEST(SavedConversationNames, seconds_are_cut_toward_zero)
{
    const QUuid id = QUuid::fromString(QStringLiteral("abcdef01-0000-4000-8000-000000000000"));
    // 1500 milliseconds give 1, and below, -1500 give -1, where rounding down would give -2. The
    // name ends in the first eight digits of the id, in upper case.
    EXPECT_EQ(SavedConversation::fileName(id, QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC)),
              QStringLiteral("1-ABCDEF01.json"));
    EXPECT_EQ(SavedConversation::fileName(id, QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC)),
              QStringLiteral("-1-ABCDEF01.json"));
}

TEST(SavedConversationText, strings_are_written_as_the_json_writer_writes_them)
{
    const struct
    {
        QString text;
        // False for surrogate halves without a partner: UTF-8 cannot hold them, so the text that
        // is read differs from the one written.
        bool readsBack;
    } cases[] = {
        {QStringLiteral("plain words / a slash"), true},
        {QStringLiteral("quotes \" and backslashes \\ and </script>"), true},
        {QStringLiteral("controls \b\f\n\r\t and \x01\x1f\x7f"), true},
        {QStringLiteral("accents é ñ, CJK 漢字, emoji 😀 and ❌"), true},
        {QString(QChar(0xD83D)) + QStringLiteral(" a lone high surrogate, a lone low ") + QString(QChar(0xDE00)), false},
        {QString(), true},
    };
    for (const auto &[text, readsBack] : cases) {
        // The same text serves as title and as line, so both places are checked for the same
        // escaping.
        SavedConversation record{QUuid::createUuid(), text, created, created, {}, {}};
        record.lines.append(SavedConversation::storedLine(TerminalLine::make(text, TerminalLine::Style::plain)));
        const QByteArray written = record.encode();
        // Qt's own writer sets the standard. It takes an array here, so the brackets come off
        // again: for the text a it writes ["a"], five bytes, and the three in the middle are the
        // quoted string.
        const QByteArray viaDocument = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        const QByteArray expected = viaDocument.mid(1, viaDocument.size() - 2);
        EXPECT_TRUE(written.contains("\"title\" : " + expected + ",\n")) << written.toStdString();
        EXPECT_TRUE(written.contains("\"text\" : " + expected + ",\n")) << written.toStdString();
        // Has to succeed even for the lone halves, since one odd character must not make a whole
        // chat unreadable.
        const auto read = SavedConversation::decode(written);
        ASSERT_TRUE(read.has_value()) << written.toStdString();
        if (readsBack)
            EXPECT_EQ(read->lines.value(0).text, text);
    }
}
