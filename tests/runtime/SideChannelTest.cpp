/*
 * Feeds JSON texts, objects and files to the SideChannel readers and pins what each makes of
 * complete, partial, wrongly typed and oversized input. Parsing and reading are separate steps:
 * parseJson decides only whether the text is one whole JSON value, and a reader then judges its
 * shape. Approval, ask, shot and form requests need a string id and otherwise yield nothing, while
 * other bad fields fall back to defaults. The usage total and the inbox fall back to zero and to
 * an empty list. The last test goes through real files in a temporary project.
 */
#include "project/ProjectFiles.h"
#include "runtime/SideChannel.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using vantle::test::TempProject;

namespace {

// Text that does not parse becomes an Undefined value, so the same call also shows how a reader
// treats a missing value. The "partial" approval row relies on this.
QJsonValue json(const char *text)
{
    return SideChannel::parseJson(QByteArray(text)).value_or(QJsonValue(QJsonValue::Undefined));
}

} // namespace

TEST(SideChannelReaders, partial_and_garbage_files_are_no_news)
{
    // A file caught halfway through being written looks like the cut-off texts here. Anything
    // after a complete value is refused too, not ignored.
    for (const char *text : {"", "{", "{\"id\": \"1\"", "garbage", "\xff\xfe", "{\"id\":\"1\"} trailing", "[1,"})
        EXPECT_FALSE(SideChannel::parseJson(QByteArray(text)).has_value()) << text;
    EXPECT_TRUE(SideChannel::parseJson(QByteArray("  {\"id\":\"1\"}\n")).has_value());
    // A bare number is a whole JSON value; refusing it is left to the readers.
    EXPECT_TRUE(SideChannel::parseJson(QByteArray("7")).has_value());
}

// Only the id is required, and it must be a string, though it may be empty. A missing or wrongly
// typed name becomes "tool", and the other fields are left unset: in a3 the number, the list and
// the null all count as absent.
TEST(SideChannelReaders, approval_requests)
{
    struct Row
    {
        const char *name;
        const char *file;
        // No value means that the reader must refuse the request.
        std::optional<ApprovalRequest> expected;
    };
    const Row rows[] = {
        {"full", R"({"id":"a1","name":"write_file","path":"x.txt","note":"n","subdir":"s","cmd":"c"})",
         ApprovalRequest{"a1", "write_file", "x.txt", "n", "s", "c"}},
        {"only id", R"({"id":"a2"})", ApprovalRequest{"a2", "tool", {}, {}, {}, {}}},
        {"empty id is accepted", R"({"id":""})", ApprovalRequest{"", "tool", {}, {}, {}, {}}},
        {"numeric id", R"({"id":12,"name":"run"})", std::nullopt},
        {"no id", R"({"name":"run"})", std::nullopt},
        {"wrongly typed fields", R"({"id":"a3","name":5,"path":["p"],"cmd":null})",
         ApprovalRequest{"a3", "tool", {}, {}, {}, {}}},
        {"array", R"([{"id":"a4"}])", std::nullopt},
        {"partial", R"({"id":"a5","na)", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SideChannel::approvalRequest(json(row.file)), row.expected) << row.name;
}

TEST(SideChannelReaders, ask_requests)
{
    const auto mixed = SideChannel::askRequest(json(R"({"id":"q1","question":"Pick","options":["a",2]})"));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->question, QStringLiteral("Pick"));
    // One option that is not a string empties the whole list; "a" is not kept alone.
    EXPECT_TRUE(mixed->options.isEmpty());

    // Items take their position as id, starting at 0. Missing text becomes empty, and options that
    // are not a list become none, without losing the item.
    const auto form = SideChannel::askRequest(
        json(R"({"id":"q2","items":[{"q":"Name?"},{"q":"Colour?","options":["red","blue"]},{"options":"x"}]})"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->question, QString());
    ASSERT_EQ(form->items.size(), 3);
    EXPECT_EQ(form->items[0], (AskItem{0, QStringLiteral("Name?"), {}}));
    EXPECT_EQ(form->items[1], (AskItem{1, QStringLiteral("Colour?"), {QStringLiteral("red"), QStringLiteral("blue")}}));
    EXPECT_EQ(form->items[2], (AskItem{2, QString(), {}}));

    // An item that is not an object drops all the items, but the request itself survives with its
    // question.
    const auto badItems = SideChannel::askRequest(json(R"({"id":"q3","question":"Q","items":[{"q":"a"},"b"]})"));
    ASSERT_TRUE(badItems);
    EXPECT_TRUE(badItems->items.isEmpty());

    EXPECT_FALSE(SideChannel::askRequest(json(R"({"id":3,"question":"Q"})")));
    EXPECT_FALSE(SideChannel::askRequest(json(R"("just text")")));
}

TEST(SideChannelReaders, shot_requests_take_defaults)
{
    const auto bare = SideChannel::shotRequest(json(R"({"id":"s1"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->html, QStringLiteral("index.html"));
    EXPECT_EQ(bare->width, 390);
    EXPECT_EQ(bare->height, 844);
    EXPECT_FALSE(bare->js);

    // Each field falls back alone: the fractional width is kept while the height given as text
    // takes the default.
    const auto full
        = SideChannel::shotRequest(json(R"({"id":"s2","html":"web/a.html","width":1024.5,"height":"tall","js":""})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->html, QStringLiteral("web/a.html"));
    EXPECT_EQ(full->width, 1024.5);
    EXPECT_EQ(full->height, 844);
    ASSERT_TRUE(full->js); // an empty script still counts as a script
    EXPECT_TRUE(full->js->isEmpty());
}

// Each side is limited on its own to the range from 1 to MaxShotSide. Sizes are held as doubles,
// so even 1e300 can be compared and cut down to the maximum.
TEST(SideChannelReaders, shot_sizes_stay_within_what_the_window_can_render)
{
    struct Case
    {
        const char *json;
        double width;
        double height;
    } cases[] = {
        {R"({"id":"s","width":46000,"height":46000})", ShotRequest::MaxShotSide, ShotRequest::MaxShotSide},
        {R"({"id":"s","width":1e300,"height":4096})", ShotRequest::MaxShotSide, 4096},
        {R"({"id":"s","width":0,"height":-5})", 1, 1},
        {R"({"id":"s","width":800,"height":600})", 800, 600},
    };
    for (const Case &c : cases) {
        const auto request = SideChannel::shotRequest(json(c.json));
        ASSERT_TRUE(request) << c.json;
        EXPECT_EQ(request->width, c.width) << c.json;
        EXPECT_EQ(request->height, c.height) << c.json;
    }
}

// The platform defaults to ios, but an id is still required.
TEST(SideChannelReaders, project_form_requests)
{
    EXPECT_EQ(SideChannel::projectFormRequest(json(R"({"id":"f1"})")), (ProjectFormRequest{"f1", "ios"}));
    EXPECT_EQ(SideChannel::projectFormRequest(json(R"({"id":"f2","platform":"android"})")),
              (ProjectFormRequest{"f2", "android"}));
    EXPECT_FALSE(SideChannel::projectFormRequest(json(R"({"platform":"ios"})")));
}

// Six entries give four items. The two without text in content are skipped, while an empty string
// counts as content. An unknown or missing status becomes pending.
TEST(SideChannelReaders, todo_lists)
{
    const auto list = SideChannel::todos(
        json(R"([{"content":"a","status":"in_progress"},{"content":"b","status":"blocked"},{"status":"completed"},)"
             R"({"content":"","status":"completed"},{"content":"c"},{"content":7}])"));
    ASSERT_TRUE(list);
    const QList<TodoItem> expected{{"a", TodoItem::Status::in_progress},
                                   {"b", TodoItem::Status::pending},
                                   {"", TodoItem::Status::completed},
                                   {"c", TodoItem::Status::pending}};
    EXPECT_EQ(*list, expected);

    EXPECT_FALSE(SideChannel::todos(json(R"({"content":"a"})")));
    // Unlike an entry with bad content, one that is not an object refuses the whole list.
    EXPECT_FALSE(SideChannel::todos(json(R"([{"content":"a"}, 3])")));
    // An empty list is a valid answer and differs from no list at all.
    EXPECT_TRUE(SideChannel::todos(json("[]"))->isEmpty());
}

TEST(SideChannelReaders, every_text_and_list_of_a_request_is_kept_to_its_cap)
{
    // Each approval text past the cap is cut, and the request says so.
    for (const char *key : {"name", "path", "note", "subdir", "cmd"}) {
        QJsonObject object{{"id", "p"}};
        // One character past the cap, in one field at a time, so each field must set the truncated
        // flag by itself.
        object.insert(QLatin1String(key), QString(SideChannel::MaxRequestTextChars + 1, u'x'));
        const auto request = SideChannel::approvalRequest(object);
        ASSERT_TRUE(request) << key;
        EXPECT_TRUE(request->truncated) << key;
        const QJsonObject cut = request->toJson();
        EXPECT_EQ(cut.value(QLatin1String(key)).toString().size(), SideChannel::MaxRequestTextChars) << key;
    }
    // Text of exactly the cap's length passes uncut and unflagged.
    const auto whole = SideChannel::approvalRequest(
        QJsonObject{{"id", "p"}, {"cmd", QString(SideChannel::MaxRequestTextChars, u'x')}});
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->truncated);
    EXPECT_EQ(whole->cmd->size(), SideChannel::MaxRequestTextChars);

    // A form: its questions without padding, so many items and options, each option of a button's size.
    QJsonArray items;
    // More items than the form may hold, each with line breaks around its question and a first
    // option far longer than a button's text.
    for (int i = 0; i < 100; ++i)
        items.append(QJsonObject{{"q", QStringLiteral("\n\n\nQuestion %1\n\n").arg(i)},
                                 {"options", QJsonArray{QString(10'000, u'o'), "b"}}});
    const auto form = SideChannel::askRequest(
        QJsonObject{{"id", "f"}, {"question", QString(1'000'000, u'q')}, {"items", items}});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->question.size(), SideChannel::MaxQuestionChars);
    ASSERT_EQ(form->items.size(), SideChannel::MaxFormItems);
    // Ids start at 0, so the last one kept is one below the cap.
    EXPECT_EQ(form->items.last().id, SideChannel::MaxFormItems - 1);
    EXPECT_EQ(form->items.first().question, QStringLiteral("Question 0"));
    EXPECT_EQ(form->items.first().options.first().size(), SideChannel::MaxOptionChars);
    EXPECT_EQ(form->items.first().options.last(), QStringLiteral("b"));
    // Past the cap the entries still must have the form's shape.
    items.append(7);
    // The 7 stands at index 100, beyond the items that would be kept, yet it still empties the
    // list. The shape check must therefore cover all entries, not just those within the cap.
    EXPECT_TRUE(SideChannel::askRequest(QJsonObject{{"id", "f"}, {"items", items}})->items.isEmpty());
}

// The total is input plus output, and a part that is missing, text or fractional counts as 0. In
// the last row the sum of 18000000000000000000 exceeds what qint64 can hold, so the result stays
// at the maximum instead of wrapping.
TEST(SideChannelReaders, live_usage_totals)
{
    struct Row
    {
        const char *file;
        qint64 total;
    };
    const Row rows[] = {{R"({"cumulative_input":1200,"cumulative_output":34})", 1234},
                        {R"({"cumulative_input":1200})", 1200},
                        {R"({"cumulative_input":"1200","cumulative_output":5})", 5},
                        {R"({"cumulative_input":1.5,"cumulative_output":5})", 5},
                        {R"([1,2])", 0},
                        {R"(12)", 0},
                        {R"({"cumulative_input":9000000000000000000,"cumulative_output":9000000000000000000})",
                         std::numeric_limits<qint64>::max()}};
    for (const Row &row : rows)
        EXPECT_EQ(SideChannel::liveUsageTotal(json(row.file)), row.total) << row.file;
    EXPECT_EQ(SideChannel::liveUsageTotal(QJsonValue()), 0);
}

TEST(SideChannelReaders, inbox_messages)
{
    EXPECT_EQ(SideChannel::inboxMessages(json(R"({"messages":["a","b"]})")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A second field that is not a list of strings spoils the whole object, even though messages
    // is well formed.
    EXPECT_TRUE(SideChannel::inboxMessages(json(R"({"messages":["a"],"other":3})")).isEmpty());
    EXPECT_TRUE(SideChannel::inboxMessages(json(R"({"messages":["a",1]})")).isEmpty());
    EXPECT_TRUE(SideChannel::inboxMessages(json(R"({"other":["a"]})")).isEmpty());
    EXPECT_TRUE(SideChannel::inboxMessages(json(R"(["a"])")).isEmpty());
}

// Trimming comes first, so a file holding only a newline counts as having no verb.
TEST(SideChannelReaders, image_verb_is_trimmed_and_blank_is_none)
{
    EXPECT_EQ(SideChannel::imageVerb(QStringLiteral("  Painting\n")), QStringLiteral("Painting"));
    EXPECT_FALSE(SideChannel::imageVerb(QStringLiteral("\n")));
    EXPECT_FALSE(SideChannel::imageVerb(QString()));
}

// The comparison covers order as well as names. The live usage file read in the next test is not
// in this list.
TEST(SideChannelReaders, per_turn_files_are_the_nine_in_order)
{
    EXPECT_EQ(SideChannel::perTurnFiles(),
              (QStringList{".vantle/stream.txt", ".vantle/think.txt", ".vantle/perm_request.json",
                           ".vantle/perm_response.json", ".vantle/shot_request.json", ".vantle/shot_result.json",
                           ".vantle/image_pending", ".vantle/ask_request.json", ".vantle/ask_response.json"}));
}

// One ProjectFiles object is used before and after the files appear. The total goes from 0 to 9,
// so an earlier miss must not be remembered.
TEST(SideChannelReaders, files_on_disk_missing_or_not_utf8)
{
    TempProject project;
    const ProjectFiles files(project.path());
    EXPECT_EQ(SideChannel::readLiveUsageTotal(files), 0);
    EXPECT_FALSE(files.readText(QStringLiteral(".vantle/stream.txt")));

    // The byte 0xff cannot occur in UTF-8. The whole text is refused, not returned with a
    // replacement character.
    project.write(QStringLiteral(".vantle/stream.txt"), QByteArray("ok \xff bad"));
    EXPECT_FALSE(files.readText(QStringLiteral(".vantle/stream.txt")));
    project.write(QStringLiteral(".vantle/live_usage.json"), QByteArray(R"({"cumulative_output":9})"));
    EXPECT_EQ(SideChannel::readLiveUsageTotal(files), 9);
}
