/*
 * Drives a transcript list model through a full TerminalViewModel and checks both what it shows
 * and what it leaves on disk. The fixture builds the view model over a scripted dispatcher and
 * attaches Qt's model tester, so a broken row signal fails a test even where the test doesn't look
 * at signals. Saved conversations go in as raw JSON bytes, come back through the store or by
 * opening the project, and are compared as lines, rows and bytes. Script, model and tester are
 * shared fixture state, and makeModel() has to run before a test touches any of them through the
 * model.
 */
#include "ModelTestSupport.h"
#include "RecordingDispatcher.h"

#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>

using namespace vantle::test;

namespace {

class TranscriptModelTest : public ProjectFixture
{
protected:
    // The tester watches a list owned by the model, so it goes first, then the model. The base
    // fixture is torn down only when neither is left to use what it provides.
    void TearDown() override
    {
        tester.reset();
        model.reset();
        ProjectFixture::TearDown();
    }
    // Builds the view model and its tester and hands back a reference that is good until
    // TearDown(). Each test calls it once and keeps the reference; a second call would destroy the
    // model behind the first one.
    TerminalViewModel &makeModel()
    {
        ConversationServices services = log.services();
        // Routing finishes at once with no result, so a submitted line never waits on a real
        // router. The lambda captures nothing, which leaves the coroutine with no captured state
        // to outlive.
        services.routeLine = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        // The dispatcher gets the address of the fixture's script, not a copy, so replies filled
        // in after makeModel() still count as long as they are set before the line is submitted.
        model = std::make_unique<TerminalViewModel>([this] { return std::make_unique<RecordingDispatcher>(&script); },
                                                    services);
        // Every change the tests make is checked against the item model's rules.
        tester = std::make_unique<QAbstractItemModelTester>(&model->transcript(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *model;
    }
    // Gives bare file names sorted by name, so a test can compare the whole list with what it
    // expects. A missing folder, or a plain file in its place, gives an empty list.
    QStringList conversationFiles() const
    {
        return QDir(project.filePath(QStringLiteral(".vantle/conversations"))).entryList(QDir::Files, QDir::Name);
    }

    // Declared ahead of the model because dispatchers keep a pointer to it; members are destroyed
    // in reverse order, so it outlives them even without TearDown().
    RecordingDispatcher::Script script;
    std::unique_ptr<TerminalViewModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// A conversation file exactly as the store has always written it: members
// in this order, pretty-printed, dates in whole UTC seconds, an "html"
// member only on card lines, image lines kept as their path.
QByteArray savedFile(const QString &createdAt, const QString &updatedAt, const QByteArray &extraLine = {})
{
    // clang-format off
    QByteArray file = "{\n"
                      "  \"id\" : \"6F1C2D3E-AAAA-4BBB-8CCC-0123456789AB\",\n"
                      "  \"title\" : \"fix the header \xf0\x9f\x8e\xa8\",\n"
                      "  \"createdAt\" : \"" + createdAt.toLatin1() + "\",\n"
                      "  \"updatedAt\" : \"" + updatedAt.toLatin1() + "\",\n"
                      "  \"lines\" : [\n"
                      "    {\n"
                      "      \"text\" : \"$ agent fix the header \xf0\x9f\x8e\xa8\",\n"
                      "      \"style\" : \"prompt\"\n"
                      "    },\n"
                      "    {\n"
                      "      \"text\" : \"Fixed header.html\\n2 files & 1 \\\"test\\\"\",\n"
                      "      \"style\" : \"plain\",\n"
                      "      \"html\" : \"<!doctype html><html><body><p>Fixed header.html</p>"
                      "<p>2 files &amp; 1 &quot;test&quot;</p></body></html>\"\n"
                      "    },\n"
                      "    {\n"
                      "      \"text\" : \"shots/header.png\",\n"
                      "      \"style\" : \"plain\"\n"
                      "    },\n"
                      "    {\n"
                      "      \"text\" : \"\xe2\x9d\x93 Keep the logo?\\n\xe2\x86\x92 yes\",\n"
                      "      \"style\" : \"info\"\n"
                      "    },\n"
                      "    {\n"
                      "      \"text\" : \"\xe2\x9a\xa0\xef\xb8\x8f Stop could not be sent to the agent.\",\n"
                      "      \"style\" : \"error\"\n"
                      "    }";
    // clang-format on
    if (!extraLine.isEmpty())
        file += ",\n" + extraLine;
    // The text before this ends on a closing brace with no comma or newline. An extra line brings
    // its own leading comma, so the array is valid JSON with five entries or with six.
    file += "\n  ]\n}\n";
    return file;
}

} // namespace

// Goes the whole way round: bytes on disk, opening the project, the lines in memory, then save()
// and the bytes again. The final comparison is byte for byte, so a change in member order,
// indentation, escaping or date format fails it.
TEST_F(TranscriptModelTest, a_conversation_saved_before_loads_as_it_was_and_is_written_back_in_the_same_shape)
{
    // Today's conversation of a project that is not open yet.
    TempProject elsewhere;
    // Starting from a different root makes the later open a real switch between projects, which is
    // what adds the "Switched to" line expected at index 5.
    appServices.project().setCurrentRoot(QUrl::fromLocalFile(elsewhere.path()), true);
    TerminalViewModel &vm = makeModel();
    // The file keeps whole seconds only. A time with milliseconds would come back shortened and
    // fail the equality check on the creation date.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    // Ten minutes before the update time, so creation and update dates differ and mixing them up
    // would show in the saved bytes.
    const QDateTime created = now.addSecs(-600);
    // The name is the creation time in epoch seconds plus the first eight characters of the id: a
    // conversation created at second 1700000000 would be 1700000000-6F1C2D3E.json. The save
    // further down must arrive at the same name.
    const QString fileName = QString::number(created.toSecsSinceEpoch()) + QStringLiteral("-6F1C2D3E.json");
    project.write(QStringLiteral(".vantle/conversations/") + fileName,
                  savedFile(SavedConversation::formatDate(created), SavedConversation::formatDate(now)));
    // Holds the store's clock at the update time already in the file. With a running clock the
    // save could stamp a later second, and the byte comparison would fail for that alone.
    appServices.conversations().setClockForTesting([now] { return now; });

    ASSERT_TRUE(openProjectAndWait(project.path(), vm));

    // What one loaded line should hold. A null html stands for a line whose saved object has no
    // "html" member.
    struct Expected
    {
        const char *text;
        TerminalLine::Style style;
        const char *html;
    };
    const Expected expected[] = {
        {"$ agent fix the header 🎨", TerminalLine::Style::prompt, nullptr},
        {"Fixed header.html\n2 files & 1 \"test\"", TerminalLine::Style::plain,
         "<!doctype html><html><body><p>Fixed header.html</p><p>2 files &amp; 1 &quot;test&quot;</p></body></html>"},
        {"shots/header.png", TerminalLine::Style::plain, nullptr},
        {"❓ Keep the logo?\n→ yes", TerminalLine::Style::info, nullptr},
        {"⚠️ Stop could not be sent to the agent.", TerminalLine::Style::error, nullptr},
    };
    const QList<TerminalLine> lines = vm.transcript().lines();
    // Five saved lines plus the one added by the switch. This is an ASSERT because the checks
    // below index up to 5.
    ASSERT_EQ(lines.size(), 6);
    QSet<QUuid> ids;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].text, QString::fromUtf8(expected[i].text)) << i;
        EXPECT_EQ(lines[i].style, expected[i].style) << i;
        // Null is turned into nullopt rather than an empty string, so a plain line that came back
        // with empty html would fail.
        EXPECT_EQ(lines[i].html, expected[i].html ? std::optional(QString::fromUtf8(expected[i].html)) : std::nullopt)
            << i;
        EXPECT_FALSE(lines[i].imageURL) << i; // the file keeps an image line as its path
        EXPECT_FALSE(lines[i].id.isNull()) << i;
        // The file holds no line ids, so they are made on loading. Collecting them in a set
        // exposes repeats: two equal ids would leave fewer than five entries.
        ids.insert(lines[i].id);
    }
    EXPECT_EQ(ids.size(), 5);
    const QString switched = QStringLiteral("Switched to ") + QFileInfo(project.path()).fileName()
                             + QStringLiteral(" — resuming today's chat.");
    EXPECT_EQ(lines[5].text, switched);
    EXPECT_EQ(lines[5].style, TerminalLine::Style::info);
    EXPECT_EQ(vm.transcript().conversationID(),
              QUuid::fromString(QStringLiteral("6f1c2d3e-aaaa-4bbb-8ccc-0123456789ab")));
    EXPECT_EQ(vm.transcript().conversationCreatedAt(), created);
    EXPECT_EQ(vm.transcript().rowCount(), 6);

    // Saved again, the same file takes the new line and nothing else changes.
    vm.transcript().save();
    // Exactly one file under the old name shows that the save replaced the conversation instead of
    // starting a second file beside it.
    ASSERT_EQ(conversationFiles(), QStringList{fileName});
    // Follows the indentation of savedFile() to the space, since it becomes part of a byte
    // comparison. It has no "html" member because the added line is plain text.
    const QByteArray extra = "    {\n"
                             "      \"text\" : \""
                             + switched.toUtf8()
                             + "\",\n"
                               "      \"style\" : \"info\"\n"
                               "    }";
    EXPECT_EQ(project.read(QStringLiteral(".vantle/conversations/") + fileName),
              savedFile(SavedConversation::formatDate(created), SavedConversation::formatDate(now), extra));
}

// Takes the other way in, from the store's list to continueConversation(), with no project being
// opened. No switch line is added here, so the line count must equal the saved one.
TEST_F(TranscriptModelTest, a_conversation_picked_from_history_shows_the_saved_lines)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    const QDateTime created = now.addSecs(-600);
    project.write(QStringLiteral(".vantle/conversations/") + QString::number(created.toSecsSinceEpoch())
                      + QStringLiteral("-6F1C2D3E.json"),
                  savedFile(SavedConversation::formatDate(created), SavedConversation::formatDate(now)));
    // The file was written straight to disk, so the store has to read the folder before its list
    // can contain the conversation.
    appServices.conversations().load();
    ASSERT_EQ(appServices.conversations().conversations().size(), 1);
    // A copy, so the comparisons below don't depend on what happens to the store's own list
    // meanwhile.
    const SavedConversation saved = appServices.conversations().conversations().first();
    TerminalViewModel &vm = makeModel();

    vm.transcript().continueConversation(saved);

    ASSERT_EQ(vm.transcript().lines().size(), saved.lines.size());
    for (qsizetype i = 0; i < saved.lines.size(); ++i)
        EXPECT_EQ(SavedConversation::storedLine(vm.transcript().lines()[i]), saved.lines[i]) << i;
    EXPECT_EQ(vm.transcript().conversationID(), saved.id);
    EXPECT_EQ(vm.transcript().conversationCreatedAt(), created);
}

// Follows one running count of signals through the whole test: appends may only add to the insert
// count, and changes of conversation may only add to the reset count.
TEST_F(TranscriptModelTest, appends_insert_rows_and_another_conversation_resets_the_list)
{
    TerminalViewModel &vm = makeModel();
    TranscriptModel &transcript = vm.transcript();
    QSignalSpy inserted(&transcript, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&transcript, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&transcript, &TranscriptModel::linesChanged);

    transcript.appendLine(QStringLiteral("$ hello"), TerminalLine::Style::prompt);
    TerminalLine card
        = TerminalLine::make(QStringLiteral("Card"), TerminalLine::Style::plain, QStringLiteral("<p>Card</p>"));
    transcript.append(card);

    ASSERT_EQ(inserted.size(), 2);
    // The arguments of rowsInserted are parent, first and last. The second append must report row
    // 1 to row 1, one new row at the end.
    EXPECT_EQ(inserted[1].at(1).toInt(), 1);
    EXPECT_EQ(inserted[1].at(2).toInt(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(changed.size(), 2);
    ASSERT_EQ(transcript.rowCount(), 2);
    EXPECT_EQ(transcript.data(transcript.index(0), Qt::DisplayRole).toString(), QStringLiteral("$ hello"));
    EXPECT_EQ(transcript.data(transcript.index(1), TranscriptModel::LineRole).value<TerminalLine>().id, card.id);

    // A reply of three parts comes in row by row after its echo.
    script.replies = {RecordingDispatcher::Script::text({QStringLiteral("one"), QStringLiteral("two")})};
    // Two text parts and this card make three rows, and the echo of the typed line comes before
    // them. With the two rows already there that gives six, so inserts 2 to 5 must each report
    // their own index as first and last.
    script.replies[0].parts.append(ReplyPart::card(QStringLiteral("<p>three</p>")));
    vm.composer().setInputText(QStringLiteral("agent go"));
    vm.composer().submit(false);
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }));
    ASSERT_EQ(inserted.size(), 6);
    for (int i = 2; i < 6; ++i) {
        EXPECT_EQ(inserted[i].at(1).toInt(), i);
        EXPECT_EQ(inserted[i].at(2).toInt(), i);
    }
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(transcript.rowCount(), 6);

    // Another conversation replaces the list at once.
    const QDateTime now = QDateTime::currentDateTime();
    const SavedConversation today{QUuid::createUuid(),
                                  "today",
                                  now.addSecs(-60),
                                  now.addSecs(-30),
                                  {{"$ a", "prompt", {}}, {"b", "plain", QStringLiteral("<p>b</p>")}},
                                  {}};
    vm.transcript().continueConversation(today);
    EXPECT_EQ(reset.size(), 1);
    // Still six after two new lines appeared: they came with the reset and were not announced a
    // second time as inserts.
    EXPECT_EQ(inserted.size(), 6);
    EXPECT_EQ(transcript.rowCount(), 2);

    TempProject other;
    ASSERT_TRUE(openProjectAndWait(other.path(), vm));
    // Opening a project may reset the list more than once, so only a minimum is fixed here. The
    // exact count is taken again before the next step.
    EXPECT_GE(reset.size(), 2);
    EXPECT_EQ(transcript.rowCount(), int(vm.transcript().lines().size()));
    EXPECT_EQ(vm.transcript().lines().size(), 1); // "Switched to …"

    const qsizetype resetsBefore = reset.size();
    vm.agentRun().startNewConversation();
    EXPECT_EQ(reset.size(), resetsBefore + 1);
    EXPECT_EQ(transcript.rowCount(), 0);
}

TEST_F(TranscriptModelTest, a_failed_save_is_said_once_until_a_save_works_again)
{
    TerminalViewModel &vm = makeModel();
    const QString folder = QStringLiteral(".vantle/conversations");
    // Counts the failure message among the lines on show, so the result grows over the test and
    // earlier messages stay included.
    const auto failures = [&] {
        const QList<TerminalLine> lines = vm.transcript().lines();
        return std::count_if(lines.begin(), lines.end(), [](const TerminalLine &line) {
            return line.text == QString::fromUtf8(TranscriptModel::SaveFailed);
        });
    };
    // Puts a plain file where the conversations folder belongs, so no conversation file can be
    // created under that path. The folder has to be removed first, along with anything saved in
    // it.
    const auto blockSaving = [&] {
        QDir(project.filePath(folder)).removeRecursively();
        project.write(folder, "a file where the folder should be");
    };
    vm.transcript().appendLine(QStringLiteral("$ agent keep this"), TerminalLine::Style::prompt);

    blockSaving();
    vm.transcript().save();
    vm.transcript().save();
    // Two failed saves in a row, one message. Without that limit, repeated saving would fill the
    // conversation with the same error.
    EXPECT_EQ(failures(), 1);
    EXPECT_EQ(vm.transcript().lines().last().style, TerminalLine::Style::error);

    // Removing the blocking file lets the next save create the folder again. That success leaves
    // the old message in place, so the count stays at 1, but allows the next failure to be
    // reported.
    QFile::remove(project.filePath(folder));
    vm.transcript().save();
    EXPECT_EQ(conversationFiles().size(), 1);
    EXPECT_EQ(failures(), 1);

    // The next failure after a good save is said again.
    blockSaving();
    vm.transcript().save();
    EXPECT_EQ(failures(), 2);
}
