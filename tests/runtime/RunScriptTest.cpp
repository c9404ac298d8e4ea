// Scripts run as the main module inside the bridge's one child.
#include "BridgeTestSupport.h"

#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using vantle::test::BridgeTest;

namespace {

// Reports what the script itself sees. json.dumps writes control and non-ASCII characters as
// escapes, so the values cross the child's output unchanged and on one line.
const QByteArray ArgvScript = "import json, sys\n"
                              "print(json.dumps({'argv': sys.argv, 'path0': sys.path[0], 'name': __name__}))\n";

// An entry that is not a string becomes an empty one and keeps its place, so the positions still
// line up with the expected list.
QStringList toStrings(const QJsonArray &array)
{
    QStringList out;
    for (const QJsonValue &value : array)
        out.append(value.toString());
    return out;
}

} // namespace

TEST_F(BridgeTest, run_script_passes_argv_exactly)
{
    // A folder name with a quote, a backslash and a blank, and arguments that
    // would break a naively quoted literal.
    const QString relative = QStringLiteral("odd \"dir\" \\ x/show argv.py");
    project.write(relative, ArgvScript);
    const QString path = project.filePath(relative);
    const QStringList arguments{QStringLiteral("plain"),
                                QString(),
                                QStringLiteral("say \"hi\""),
                                QStringLiteral("back\\slash\\"),
                                QStringLiteral("two\nlines\r\n"),
                                QStringLiteral("tab\there \x01 bell\x07"),
                                QStringLiteral("\"); import os; os._exit(9) #"),
                                QStringLiteral("caf\u00e9 \u20ac \U0001F600")};

    const QString reply = bridge->runScript(path, arguments);
    const QJsonObject seen = QJsonDocument::fromJson(reply.toUtf8()).object();
    // Error text such as a traceback is not JSON and parses to an empty object; the raw reply is
    // then printed.
    ASSERT_FALSE(seen.isEmpty()) << reply.toStdString();
    // As when Python runs a file, argv[0] is the script's path and the arguments follow it.
    EXPECT_EQ(toStrings(seen.value(QStringLiteral("argv")).toArray()), QStringList{path} + arguments);
    // The first search path entry is the script's own folder, which lets it import its neighbours.
    EXPECT_EQ(seen.value(QStringLiteral("path0")).toString(), project.filePath(QStringLiteral("odd \"dir\" \\ x")));
    EXPECT_EQ(seen.value(QStringLiteral("name")).toString(), QStringLiteral("__main__"));
}

// The same probe runs before and after each script, and its whole output must match.
TEST_F(BridgeTest, run_script_puts_argv_and_the_search_path_back)
{
    const QString probe = QStringLiteral("import json, sys\nprint(json.dumps([sys.argv, sys.path]))");
    const QString before = bridge->run(probe);

    // The script changes the list in place, so restoring a saved reference to that same list would
    // keep '/extra'. The old contents have to come back.
    project.write(QStringLiteral("tool/adds.py"), "import sys\nsys.path.append('/extra')\nprint('ran')\n");
    EXPECT_EQ(bridge->runScript(project.filePath(QStringLiteral("tool/adds.py")), {QStringLiteral("a")}),
              QStringLiteral("ran\n"));
    EXPECT_EQ(bridge->run(probe), before);

    project.write(QStringLiteral("tool/fails.py"), "raise ValueError('boom')\n");
    // An uncaught exception comes back as text in the reply.
    const QString failed = bridge->runScript(project.filePath(QStringLiteral("tool/fails.py")), {});
    EXPECT_TRUE(failed.contains(QLatin1String("ValueError: boom"))) << failed.toStdString();
    EXPECT_EQ(bridge->run(probe), before) << "also after the script raised";
}

// sys.exit stops the script at that line: output printed earlier is kept, "after" is not reached,
// and the status 3 does not show in the reply.
TEST_F(BridgeTest, a_script_that_exits_ends_only_itself)
{
    project.write(QStringLiteral("bye.py"), "import sys\nprint('before')\nsys.exit(3)\nprint('after')\n");
    EXPECT_EQ(bridge->runScript(project.filePath(QStringLiteral("bye.py")), {}), QStringLiteral("before\n"));
    EXPECT_EQ(bridge->run(QStringLiteral("print('alive')")), QStringLiteral("alive\n"));
    // The script and the snippet after it ran in the same child.
    EXPECT_EQ(bridge->generation(), 1);
}

// The check comes before any child is started, so the generation and the start count both stay at
// 0. The refusal is returned as reply text worded like Python's own message.
TEST_F(BridgeTest, a_missing_script_is_refused_without_touching_the_child)
{
    const QString path = project.filePath(QStringLiteral("missing.py"));
    EXPECT_EQ(bridge->runScript(path, {QStringLiteral("x")}),
              QStringLiteral("python3: can't open file '") + path + QLatin1Char('\''));
    EXPECT_EQ(bridge->generation(), 0);
    EXPECT_EQ(runtime.starts(), 0);
}
