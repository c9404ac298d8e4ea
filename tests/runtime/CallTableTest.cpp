// Every call the system makes of the agent runtime reaches the fake runtime
// through the bridge, is recorded with its arguments, and answers from the
// test's script.
#include "BridgeTestSupport.h"

#include "runtime/PythonLiteral.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

using vantle::test::BridgeTest;

namespace {

// One row of the table: Python source to run, and what the fake runtime should have recorded after
// it. The module and function also form the key under which the answer is scripted.
struct Call
{
    QString snippet;
    QString module;
    // May contain a dot for a method of a class, as in "Tools.new_project".
    QString function;
    // The arguments as the called function receives them, in order. Text that the snippet passes
    // in base64 is therefore expected in base64, unless the snippet decodes it before the call.
    QJsonArray args;
};

// Builds the expected side of a row without PythonLiteral, so a mistake in that class cannot
// cancel itself out. For example, "{}" becomes "e30=" and "sys" becomes "c3lz".
QString b64(const QString &text)
{
    // Base64 uses only ASCII characters, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Builds a two-line snippet: "server_ios" and "stop()" give "import server_ios", then
// "server_ios.stop()".
QString import(const QString &module, const QString &call)
{
    // Passing both texts to a single arg() fills the places in one pass, so a percent sign
    // followed by a digit inside the call is not taken for another place.
    return QStringLiteral("import %1\n%1.%2").arg(module, call);
}

} // namespace

// Runs the rows in turn on one bridge. Each row needs a module and function pair of its own,
// because the check below expects exactly one recorded call for the pair; a second row for the
// same function would find two.
TEST_F(BridgeTest, the_whole_call_table_is_recorded_with_its_arguments)
{
    // Quotes, a line break and a non-ASCII letter would each need care inside a Python string
    // literal. Sent as base64 of the UTF-8 bytes, they must arrive unchanged.
    const QString prompt = QStringLiteral("fix the \"build\"\nplease \u00e9");
    // The quotes in the name test both ways of passing a path: escaped for server_ios.start and as
    // base64 for doc_text.extract. Only the name is built here; no file is written.
    const QString path = project.filePath(QStringLiteral("docs/a \"b\".pdf"));
    // A few rows need a closer look. The git row joins "status" and "-s" with a null character,
    // which has to survive the encoding. The doc_text row decodes its argument in Python first, so
    // the plain path is expected. The Tools.new_project row expects only the method's argument,
    // not the folder given to the constructor. The paths given through escaped() are expected as
    // plain text, because Python undoes the escaping when it reads the literal.
    const QList<Call> table{
        {import(QStringLiteral("agent_ios"), QStringLiteral("send(%1)").arg(PythonLiteral::base64(prompt))),
         QStringLiteral("agent_ios"),
         QStringLiteral("send"),
         {b64(prompt)}},
        {import(QStringLiteral("agent_ios"), QStringLiteral("plan(%1)").arg(PythonLiteral::base64(prompt))),
         QStringLiteral("agent_ios"),
         QStringLiteral("plan"),
         {b64(prompt)}},
        {import(QStringLiteral("agent_ios"), QStringLiteral("run_loop_cmd(%1)").arg(PythonLiteral::base64(prompt))),
         QStringLiteral("agent_ios"),
         QStringLiteral("run_loop_cmd"),
         {b64(prompt)}},
        {import(QStringLiteral("agent_ios"), QStringLiteral("run_action(\"eyJpZCI6MX0=\")")),
         QStringLiteral("agent_ios"),
         QStringLiteral("run_action"),
         {QStringLiteral("eyJpZCI6MX0=")}},
        {import(QStringLiteral("agent_ios"), QStringLiteral("reset_history()")),
         QStringLiteral("agent_ios"),
         QStringLiteral("reset_history"),
         {}},
        {import(QStringLiteral("agent_ios"),
                QStringLiteral("configure(\"openai\", \"gpt-x\", %1, %2)")
                    .arg(PythonLiteral::base64(QStringLiteral("sk-test")), PythonLiteral::escaped(project.path()))),
         QStringLiteral("agent_ios"),
         QStringLiteral("configure"),
         {QStringLiteral("openai"), QStringLiteral("gpt-x"), b64(QStringLiteral("sk-test")), project.path()}},
        {QStringLiteral("import agent_ios; agent_ios.guard_deterministic(%1)").arg(PythonLiteral::base64(prompt)),
         QStringLiteral("agent_ios"),
         QStringLiteral("guard_deterministic"),
         {b64(prompt)}},
        {import(QStringLiteral("agent_ios"),
                QStringLiteral("complete(%1, %2)")
                    .arg(PythonLiteral::base64(QStringLiteral("sys")), PythonLiteral::base64(QStringLiteral("user")))),
         QStringLiteral("agent_ios"),
         QStringLiteral("complete"),
         {b64(QStringLiteral("sys")), b64(QStringLiteral("user"))}},
        {import(QStringLiteral("agent_ios"), QStringLiteral("route(%1, %2)")
                                                 .arg(PythonLiteral::base64(QStringLiteral("ls the files")),
                                                      PythonLiteral::base64(QStringLiteral("cat ls")))),
         QStringLiteral("agent_ios"),
         QStringLiteral("route"),
         {b64(QStringLiteral("ls the files")), b64(QStringLiteral("cat ls"))}},
        {import(QStringLiteral("agent_ios"), QStringLiteral("exec_tool(%1, %2)")
                                                 .arg(PythonLiteral::base64(QStringLiteral("read_file")),
                                                      PythonLiteral::base64(QStringLiteral("{}")))),
         QStringLiteral("agent_ios"),
         QStringLiteral("exec_tool"),
         {b64(QStringLiteral("read_file")), b64(QStringLiteral("{}"))}},
        {import(QStringLiteral("agent"), QStringLiteral("uxo_direct(\"pick\", %1, %2)")
                                             .arg(PythonLiteral::base64(QStringLiteral("which?")),
                                                  PythonLiteral::base64(QStringLiteral("a\nb")))),
         QStringLiteral("agent"),
         QStringLiteral("uxo_direct"),
         {QStringLiteral("pick"), b64(QStringLiteral("which?")), b64(QStringLiteral("a\nb"))}},
        {import(QStringLiteral("git_ios"), QStringLiteral("configure(%1, %2)")
                                               .arg(PythonLiteral::base64(QStringLiteral("Ann")),
                                                    PythonLiteral::base64(QStringLiteral("ann@example.org")))),
         QStringLiteral("git_ios"),
         QStringLiteral("configure"),
         {b64(QStringLiteral("Ann")), b64(QStringLiteral("ann@example.org"))}},
        {import(QStringLiteral("git_ios"),
                QStringLiteral("git(%1, %2, %3)")
                    .arg(PythonLiteral::base64(QStringLiteral("status") + QChar(0) + QStringLiteral("-s")),
                         PythonLiteral::base64(project.path()), PythonLiteral::base64(QString()))),
         QStringLiteral("git_ios"),
         QStringLiteral("git"),
         {b64(QStringLiteral("status") + QChar(0) + QStringLiteral("-s")), b64(project.path()), QString()}},
        {import(QStringLiteral("db_ios"),
                QStringLiteral("query(%1, %2, %3)")
                    .arg(PythonLiteral::base64(QStringLiteral("sqlite")), PythonLiteral::base64(QStringLiteral("{}")),
                         PythonLiteral::base64(QStringLiteral("select 1")))),
         QStringLiteral("db_ios"),
         QStringLiteral("query"),
         {b64(QStringLiteral("sqlite")), b64(QStringLiteral("{}")), b64(QStringLiteral("select 1"))}},
        {import(QStringLiteral("db_ios"),
                QStringLiteral("exec_script(%1, %2, %3)")
                    .arg(PythonLiteral::base64(QStringLiteral("sqlite")), PythonLiteral::base64(QStringLiteral("{}")),
                         PythonLiteral::base64(QStringLiteral("drop")))),
         QStringLiteral("db_ios"),
         QStringLiteral("exec_script"),
         {b64(QStringLiteral("sqlite")), b64(QStringLiteral("{}")), b64(QStringLiteral("drop"))}},
        {import(QStringLiteral("server_ios"), QStringLiteral("start(%1, \"5005\")").arg(PythonLiteral::escaped(path))),
         QStringLiteral("server_ios"),
         QStringLiteral("start"),
         {path, QStringLiteral("5005")}},
        {import(QStringLiteral("server_ios"), QStringLiteral("stop()")),
         QStringLiteral("server_ios"),
         QStringLiteral("stop"),
         {}},
        {import(QStringLiteral("server_ios"), QStringLiteral("status()")),
         QStringLiteral("server_ios"),
         QStringLiteral("status"),
         {}},
        {QStringLiteral("import doc_text, base64\nprint(doc_text.extract(base64.b64decode(%1).decode()))")
             .arg(PythonLiteral::base64(path)),
         QStringLiteral("doc_text"),
         QStringLiteral("extract"),
         {path}},
        {QStringLiteral("import agent\nprint(agent.tools_help())"),
         QStringLiteral("agent"),
         QStringLiteral("tools_help"),
         {}},
        {QStringLiteral("import agent\n_t = agent.Tools(%1)\n_t.new_project(%2)")
             .arg(PythonLiteral::escaped(project.path()), PythonLiteral::base64(QStringLiteral("{}"))),
         QStringLiteral("agent"),
         QStringLiteral("Tools.new_project"),
         {b64(QStringLiteral("{}"))}},
    };

    for (const Call &call : table) {
        // For "agent" and "Tools.new_project" the key is "agent.Tools.new_project".
        const QString key = call.module + QLatin1Char('.') + call.function;
        // The answer has to be in place before the snippet runs. It contains the key, so a reply
        // meant for another function would not match.
        runtime.setAnswer(key, QStringLiteral("answer of ") + key);
        const QString reply = bridge->run(call.snippet);
        // Only the start is compared, because snippets that call print() add a line break after
        // the answer.
        EXPECT_TRUE(reply.startsWith(QStringLiteral("answer of ") + key))
            << key.toStdString() << ": " << reply.toStdString();

        const QList<QJsonObject> recorded = runtime.calls(call.module, call.function);
        // Has to stop the test on failure, since first() must not be called on an empty list.
        ASSERT_EQ(recorded.size(), 1) << key.toStdString();
        // Compares the whole array, so count, order and type all matter: the port must be recorded
        // as the string "5005", not as a number.
        EXPECT_EQ(recorded.first().value(QStringLiteral("args")).toArray(), call.args) << key.toStdString();
    }
    EXPECT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n")) << "the readiness probe";
    // Still 1 after the whole table and the probe, so none of these runs moved the bridge on to
    // another generation.
    EXPECT_EQ(bridge->generation(), 1);
}

// Covers the answers given as objects, where the table above uses plain strings: "return" supplies
// the function's result, and "steps" holds a list of actions, here a single "raise".
TEST_F(BridgeTest, scripted_answers_can_return_values_and_raise)
{
    // The returned text is itself JSON, but it stays a string. The snippet prints it unchanged,
    // and the line break in the expected reply comes from print().
    runtime.setAnswer(
        QStringLiteral("agent.tools_help"),
        QJsonObject{{QStringLiteral("return"), QStringLiteral("[{\"name\": \"read\", \"examples\": []}]")}});
    runtime.setAnswer(QStringLiteral("doc_text.extract"),
                      QJsonObject{{QStringLiteral("steps"),
                                   QJsonArray{QJsonObject{{QStringLiteral("raise"), QStringLiteral("unreadable")}}}}});
    EXPECT_EQ(bridge->run(QStringLiteral("import agent\nprint(agent.tools_help())")),
              QStringLiteral("[{\"name\": \"read\", \"examples\": []}]\n"));
    // An exception in Python does not make run() fail in C++. The traceback comes back as the
    // reply, so callers have to recognise it by its text.
    const QString failed = bridge->run(QStringLiteral("import doc_text\nprint(doc_text.extract('x'))"));
    EXPECT_TRUE(failed.startsWith(QLatin1String("Traceback"))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(QLatin1String("RuntimeError: unreadable")));
}

TEST_F(BridgeTest, calls_record_the_variables_snippets_set)
{
    // The variables are set in one run and looked for in the next, so the test also relies on the
    // interpreter's environment lasting between runs.
    bridge->run(QStringLiteral(
        "import os\nos.environ['ORVANE_API_KEY'] = 'test-key'\nos.environ['VANTLE_HARNESS_B64'] = 'e30='"));
    // The environment is recorded along with a call, so some recorded function has to be called
    // after the variables are set; its arguments play no part here.
    bridge->run(QStringLiteral("import agent\nagent.uxo_direct('pick', '', '')"));
    const QList<QJsonObject> calls = runtime.calls(QStringLiteral("agent"), QStringLiteral("uxo_direct"));
    ASSERT_EQ(calls.size(), 1);
    const QJsonObject env = calls.first().value(QStringLiteral("env")).toObject();
    EXPECT_TRUE(env.contains(QStringLiteral("ORVANE_API_KEY")));
    EXPECT_EQ(env.value(QStringLiteral("VANTLE_HARNESS_B64")).toString(), QStringLiteral("e30="));
    // Neither snippet sets this one, so it must be missing from the record, not listed with an
    // empty value.
    EXPECT_FALSE(env.contains(QStringLiteral("VANTLE_SDD")));
}
