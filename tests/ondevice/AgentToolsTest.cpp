/*
 * Drives the agent tools end to end: a scripted model asks for tools, the bridge turns each
 * request into a runtime call, and the fake runtime's reply goes back to the model as the tool
 * result. The fixture opens a temporary project, restarts the runtime child for it and remembers
 * how many calls were already recorded. Tests queue replies through runTools, then compare the
 * recorded calls, the results the model received and the day's log. The plain tests at the end
 * check the bridge's text conversions and the token accumulator without a runtime.
 */
#include "LiteRTSupport.h"
#include "TinyModel.h"

#include "ondevice/AgentToolBridge.h"
#include "ondevice/TokenAccumulator.h"
#include "project/ProjectStore.h"
#include "support/RuntimeBridge.h"
#include "support/FakeRuntime.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vantle::test;

namespace {

// Encodes the UTF-8 bytes, so "é" goes in as two bytes. The Base64 output is pure ASCII, which
// makes the Latin-1 conversion lossless.
QString base64Of(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// QJsonObject keeps its keys sorted, so the order written at the call site is lost. Expected texts
// that list path before old and new therefore show the bridge's ordering, not this one.
QJsonObject args(std::initializer_list<std::pair<const char *, QJsonValue>> members)
{
    QJsonObject object;
    for (const auto &[name, value] : members)
        object.insert(QString::fromLatin1(name), value);
    return object;
}

// The tools played by a scripted model reach the fake agent runtime over the
// test binary's runtime bridge, started in a project of the test's own.
class AgentToolsTest : public LiteRTFixture
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        // The fake is shared by the whole process, so a script set by an earlier test has to be
        // replaced here.
        FakeRuntime::shared().setScript({});
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // A child left from an earlier test runs in that test's project.
        runtimeBridge().terminate();
        model = prepare();
        // The record is the test process's: earlier tests' calls stay in it.
        callsBefore = FakeRuntime::shared().calls(u"agent_ios"_qs, u"exec_tool"_qs).size();
    }
    // Runs before the members are destroyed, so the child is stopped while its project folder
    // still exists.
    void TearDown() override
    {
        runtimeBridge().terminate();
        resetProjectRootForTesting();
    }

    // Runs an allowed request whose model reply is `steps`, then "Done.".
    QString runTools(const ScriptedReply &steps)
    {
        // Replies are used up in order: the first answers the check that allows the request, the
        // second is the turn with the tool calls. Swapping them would give the check the wrong
        // text.
        script->addTextReply({QStringLiteral("ALLOW")});
        ScriptedReply reply = steps;
        reply.append(ScriptedStep::piece(QStringLiteral("Done.")));
        script->addReply(reply);
        return model->runNativeTools(QStringLiteral("work on the project"), {});
    }
    // Skips the calls recorded before this test. With 4 earlier calls, mid(4) starts at the first
    // one made here.
    QList<QJsonObject> toolCalls() const
    {
        return FakeRuntime::shared().calls(u"agent_ios"_qs, u"exec_tool"_qs).mid(callsBefore);
    }

    TempProject project;
    std::shared_ptr<LiteRTLMEdgeLLM> model;
    qsizetype callsBefore = 0;
};

} // namespace

TEST_F(AgentToolsTest, the_eleven_tools_are_declared_in_their_fixed_order)
{
    QStringList names;
    for (const AgentTool &tool : makeAgentTools(runtimeBridge()))
        names.append(tool.name());
    EXPECT_EQ(names, (QStringList{u"web_search"_qs, u"fetch_url"_qs, u"python"_qs, u"read_file"_qs, u"write_file"_qs,
                                  u"str_replace"_qs, u"list_files"_qs, u"delete_file"_qs, u"grep"_qs, u"find"_qs,
                                  u"run"_qs}));
    // Positions count from zero in the order checked above, so 6 is list_files and 5, used below,
    // is str_replace, whose parameter 2 is "new". Reordering the tools means changing these
    // numbers too.
    const AgentTool listFiles = makeAgentTools(runtimeBridge()).at(6);
    ASSERT_EQ(listFiles.parameters().size(), 1);
    EXPECT_TRUE(listFiles.parameters().first().optional);
    EXPECT_EQ(listFiles.description(),
              u"List files and folders in the project. Omit subdir (or pass '.') for the project root."_qs);
    EXPECT_EQ(makeAgentTools(runtimeBridge()).at(5).parameters().at(2).description, u"The new text"_qs);
}

TEST_F(AgentToolsTest, each_tool_reaches_the_runtime_with_its_arguments_and_returns_the_decoded_result)
{
    // The cases below share this project and run in sequence, so their order matters. write_file
    // creates notes.md before list_files reports it, and gone.txt is listed before delete_file
    // removes it.
    project.write(u"src/app.py"_qs, "print('hi')\n");
    project.write(u"gone.txt"_qs, "x");
    struct Case
    {
        const char *tool;
        QJsonObject arguments;
        // The exact text the bridge sends: slashes escaped as "\/", members in parameter order,
        // empty values left out.
        QString argsJSON;
        // What the model gets back. In the "ran with" texts the runtime has parsed the arguments
        // and written them out again, so slashes are plain and str_replace's keys come back sorted
        // as new, old, path.
        QString result;
    };
    const QList<Case> cases{
        {"web_search", args({{"query", u"qt docs"_qs}}), uR"({"query": "qt docs"})"_qs,
         uR"(web_search ran with {"query": "qt docs"})"_qs},
        {"fetch_url", args({{"url", u"https://example.com/a"_qs}}), uR"({"url": "https:\/\/example.com\/a"})"_qs,
         uR"(fetch_url ran with {"url": "https://example.com/a"})"_qs},
        {"python", args({{"code", u"print(\"é\")\n"_qs}}), uR"({"code": "print(\"é\")\n"})"_qs,
         uR"(python ran with {"code": "print(\"é\")\n"})"_qs},
        {"read_file", args({{"path", u"src/app.py"_qs}}), uR"({"path": "src\/app.py"})"_qs, u"print('hi')\n"_qs},
        {"write_file", args({{"path", u"notes.md"_qs}, {"content", QString()}}), uR"({"path": "notes.md"})"_qs,
         u"wrote notes.md"_qs},
        {"str_replace", args({{"new", u"b"_qs}, {"old", u"a"_qs}, {"path", u"notes.md"_qs}}),
         uR"({"path": "notes.md", "old": "a", "new": "b"})"_qs,
         uR"(str_replace ran with {"new": "b", "old": "a", "path": "notes.md"})"_qs},
        {"list_files", args({}), u"{}"_qs, u"gone.txt\nnotes.md\nsrc"_qs},
        {"delete_file", args({{"path", u"gone.txt"_qs}}), uR"({"path": "gone.txt"})"_qs, u"deleted gone.txt"_qs},
        {"grep", args({{"pattern", u"a|b"_qs}}), uR"({"pattern": "a|b"})"_qs,
         uR"(grep ran with {"pattern": "a|b"})"_qs},
        {"find", args({{"name", u"*.html"_qs}}), uR"({"name": "*.html"})"_qs,
         uR"(find ran with {"name": "*.html"})"_qs},
        {"run", args({{"cmd", u"ls -la"_qs}}), uR"({"cmd": "ls -la"})"_qs, uR"(run ran with {"cmd": "ls -la"})"_qs},
    };
    // Puts the eleven calls into a single model reply, so one request runs them one after another.
    ScriptedReply steps;
    for (const Case &c : cases)
        steps.append(ScriptedStep::toolCall(QString::fromLatin1(c.tool), c.arguments));

    EXPECT_EQ(runTools(steps), u"Done."_qs);

    const QList<QJsonObject> calls = toolCalls();
    // Stops here on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(calls.size(), cases.size());
    const QStringList results = script->toolResults();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        // The first argument is the tool name and the second the JSON text, both in Base64.
        const QJsonArray sent = calls.at(i).value(u"args"_qs).toArray();
        EXPECT_EQ(sent.at(0).toString(), base64Of(QString::fromLatin1(c.tool))) << c.tool;
        EXPECT_EQ(sent.at(1).toString(), base64Of(c.argsJSON)) << c.tool;
        // value(i) gives an empty string past the end, so a missing result fails the comparison
        // instead of breaking the index.
        EXPECT_EQ(results.value(i), c.result) << c.tool;
    }
    EXPECT_FALSE(project.exists(u"gone.txt"_qs));
    const QString log = todaysLog();
    // The full result has three lines, but the check covers just its first. The next check shows
    // that the log prints the empty content argument even though the sent JSON omits it.
    EXPECT_TRUE(log.contains(u"🔧 list_files() → gone.txt"_qs));
    EXPECT_TRUE(log.contains(u"🔧 write_file(path=notes.md, content=) → wrote notes.md"_qs));
}

// This path contains a quote and a parenthesis that would end the Python string if pasted in as
// they are. The Base64 alphabet has neither a quote nor a backslash, so the argument remains one
// literal.
TEST_F(AgentToolsTest, the_snippet_carries_the_name_and_arguments_only_as_base64)
{
    EXPECT_EQ(AgentToolBridge::execSnippet(u"read_file"_qs, uR"({"path": "a\"); import os"})"_qs),
              u"import agent_ios\nagent_ios.exec_tool(\""_qs + base64Of(u"read_file"_qs) + u"\", \""_qs
                  + base64Of(uR"({"path": "a\"); import os"})"_qs) + u"\")"_qs);
}

// Null and an empty string both count as no subdir and produce "{}", which lists the project root.
// The third call must pass "src" through and list that folder's content.
TEST_F(AgentToolsTest, list_files_sends_a_subdir_only_when_one_is_given)
{
    project.write(u"src/main.c"_qs, "int main;");
    EXPECT_EQ(runTools({ScriptedStep::toolCall(u"list_files"_qs, args({{"subdir", QJsonValue::Null}})),
                        ScriptedStep::toolCall(u"list_files"_qs, args({{"subdir", QString()}})),
                        ScriptedStep::toolCall(u"list_files"_qs, args({{"subdir", u"src"_qs}}))}),
              u"Done."_qs);

    const QList<QJsonObject> calls = toolCalls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls.at(0).value(u"args"_qs).toArray().at(1).toString(), base64Of(u"{}"_qs));
    EXPECT_EQ(calls.at(1).value(u"args"_qs).toArray().at(1).toString(), base64Of(u"{}"_qs));
    EXPECT_EQ(calls.at(2).value(u"decoded"_qs).toObject().value(u"arguments"_qs).toObject(),
              args({{"subdir", u"src"_qs}}));
    EXPECT_EQ(script->toolResults().value(2), u"main.c"_qs);
}

// For a required parameter, null is reported as missing, the same as an absent key, while a number
// gets its own message. Compare list_files, where null is accepted because the parameter is
// optional.
TEST_F(AgentToolsTest, arguments_that_do_not_decode_end_the_run_with_an_error)
{
    const QList<std::pair<QJsonValue, QString>> cases{
        {args({}), u"missing required parameter 'path' of read_file"_qs},
        {args({{"path", QJsonValue::Null}}), u"missing required parameter 'path' of read_file"_qs},
        {args({{"path", 3}}), u"parameter 'path' of read_file is not a string"_qs},
    };
    for (const auto &[arguments, error] : cases) {
        // The previous case ended in an error, so the next starts from a fresh conversation.
        model->resetNativeConversation();
        const QString answer = runTools({ScriptedStep::toolCall(u"read_file"_qs, arguments)});
        EXPECT_EQ(answer, u"[litert-lm native-tools error: tool call could not be decoded: "_qs + error + u']');
    }
    // Decoding fails before the bridge is reached, so the runtime must have recorded no call.
    EXPECT_TRUE(toolCalls().isEmpty());
}

TEST_F(AgentToolsTest, the_runtime_allows_twenty_five_tool_steps_per_message)
{
    ScriptedReply steps;
    // Queues one call more than the limit: 25 run and the 26th ends the request. The expected
    // message and count are written as 25, so a change of the constant has to be made here as
    // well.
    for (int i = 0; i < LiteRTConversation::MaxToolSteps + 1; ++i)
        steps.append(ScriptedStep::toolCall(u"find"_qs, args({{"name", u"*.md"_qs}})));

    EXPECT_EQ(runTools(steps), u"[litert-lm native-tools error: Exceeded the maximum of 25 tool-calling steps]"_qs);
    EXPECT_EQ(toolCalls().size(), 25);
}

// The refusal comes back as the tool's result text, which the model can read, and not as an error
// that ends the run.
TEST_F(AgentToolsTest, a_path_leaving_the_project_is_refused_by_the_runtime)
{
    runTools({ScriptedStep::toolCall(u"read_file"_qs, args({{"path", u"../../etc/passwd"_qs}}))});
    EXPECT_EQ(script->toolResults(), QStringList{u"error: path is outside the project"_qs});
}

TEST_F(AgentToolsTest, a_secret_in_a_tool_argument_is_masked_in_the_log)
{
    // The code is 31 characters long, below the 40 that a log line keeps of a value. The key's
    // absence therefore comes from masking and not from the cut.
    runTools({ScriptedStep::toolCall(u"python"_qs, args({{"code", u"key = 'sk-abcdefghijklmnop1234'"_qs}}))});
    const QString log = todaysLog();
    EXPECT_FALSE(log.contains(u"sk-abcdefghijklmnop1234"_qs));
    EXPECT_TRUE(log.contains(u"🔧 python(code=key = "_qs)) << log.right(400).toStdString();
}

TEST(AgentToolBridge, argument_text_leaves_out_empty_values_and_escapes_slashes)
{
    const QList<std::pair<AgentToolArguments, QString>> cases{
        {{}, u"{}"_qs},
        {{{u"path"_qs, u"a.txt"_qs}, {u"content"_qs, QString()}}, uR"({"path": "a.txt"})"_qs},
        {{{u"path"_qs, u"src/app.py"_qs}}, uR"({"path": "src\/app.py"})"_qs},
        {{{u"code"_qs, u"a\"b\\c\td\u0001é"_qs}}, uR"({"code": "a\"b\\c\td\u0001é"})"_qs},
        {{{u"path"_qs, u"p"_qs}, {u"old"_qs, u"o"_qs}, {u"new"_qs, u"n"_qs}}, uR"({"path": "p", "old": "o", "new": "n"})"_qs},
    };
    for (const auto &[arguments, expected] : cases)
        EXPECT_EQ(AgentToolBridge::toolArgsJSON(arguments), expected);
    EXPECT_EQ(AgentToolBridge::jsonStringLiteral(QString()), u"\"\""_qs);
}

// Lines with the marker are tried in turn, and one that does not decode is skipped, so "noise" and
// "not base64!" give way to "ok". Blanks after the encoded text are ignored, but a line feed
// inside the decoded result is kept. If no line decodes, as with "abc", whose three characters do
// not fill a Base64 group of four, the whole reply is returned with its outer whitespace trimmed.
TEST(AgentToolBridge, the_result_is_the_first_line_that_decodes_else_the_trimmed_reply)
{
    const QString withLineFeed = base64Of(u"line one\n"_qs);
    const QList<std::pair<QString, QString>> cases{
        {u"@@TOOL_RESULT@@ "_qs + withLineFeed + u"\n"_qs, u"line one\n"_qs},
        {u"noise\n@@TOOL_RESULT@@ not base64!\n@@TOOL_RESULT@@ "_qs + base64Of(u"ok"_qs) + u" \t\n"_qs, u"ok"_qs},
        {u"@@TOOL_RESULT@@ abc\n"_qs, u"@@TOOL_RESULT@@ abc"_qs},
        {u"@@TOOL_RESULT@@ /w==\n"_qs, u"@@TOOL_RESULT@@ /w=="_qs},
        {u"  Traceback (most recent call last):\n  boom\n\n"_qs, u"Traceback (most recent call last):\n  boom"_qs},
        {u"python3: interpreter unavailable"_qs, u"python3: interpreter unavailable"_qs},
    };
    for (const auto &[reply, expected] : cases)
        EXPECT_EQ(AgentToolBridge::resultFromReply(reply), expected) << reply.toStdString();
}

// Values are cut to 40 characters and the result to 120, so 100 p's become 40 and 500 r's become
// 120. The empty content still appears by name.
TEST(AgentToolBridge, the_log_line_shows_the_start_of_each_value_and_of_the_result)
{
    const QString line = AgentToolBridge::logLine(u"write_file"_qs,
                                                  {{u"path"_qs, QString(100, u'p')}, {u"content"_qs, QString()}},
                                                  QString(500, u'r'));
    EXPECT_EQ(line, u"🔧 write_file(path="_qs + QString(40, u'p') + u", content=) → "_qs + QString(120, u'r'));
}

// append returns the whole text so far, not the new piece: the second call gives "one two".
TEST(TokenAccumulator, pieces_accumulate_in_order)
{
    TokenAccumulator accumulator;
    EXPECT_EQ(accumulator.append(u"one "_qs), u"one "_qs);
    EXPECT_EQ(accumulator.append(u"two"_qs), u"one two"_qs);
}
