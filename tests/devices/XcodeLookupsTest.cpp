/*
 * These tests cover four lookups: the Xcode container in a folder, the scheme in a listing, the
 * signing team and the bundle identifier of a built app. Each returns an optional, and input that
 * is missing or of the wrong shape must give an empty one. Container and bundle tests build real
 * folders and files, scheme tests pass text straight in, and the team is tested both from text and
 * through a runner with a fake tool.
 */
#include "devices/BundleIdentifier.h"
#include "devices/ProcessToolRunner.h"
#include "devices/SigningTeam.h"
#include "devices/XcodeProject.h"
#include "support/FakeDeveloperTools.h"
#include "support/TempProject.h"

#include <QProcess>

#include <gtest/gtest.h>

using vantle::test::FakeDeveloperTools;
using vantle::test::TempProject;

namespace {

// One folder layout and the container that should be found in it.
struct ContainerCase
{
    const char *name;
    // Each entry is made as a folder, README included; containers are folders too, so their names
    // alone decide.
    QStringList folders;
    // Relative to the searched folder; empty: none found.
    QString expected;
    bool isWorkspace = false;
};

} // namespace

TEST(FindXcodeProject, chooses_the_container_by_its_rules)
{
    // Depth ranks before type: a workspace beats a project in the same folder, but Top.xcodeproj
    // beats a workspace one level down. The search goes a single level deep, skips folders that
    // start with a dot, and never picks Pods, even when it is alone.
    const std::vector<ContainerCase> cases{
        {"workspace before project", {"App.xcodeproj", "App.xcworkspace"}, "App.xcworkspace", true},
        {"project", {"App.xcodeproj", "Sources"}, "App.xcodeproj"},
        {"Pods alone counts for nothing", {"Pods.xcodeproj"}, ""},
        {"Pods passed over for the app", {"Pods.xcodeproj", "App.xcodeproj"}, "App.xcodeproj"},
        {"one level down", {"ios/App.xcodeproj", "README"}, "ios/App.xcodeproj"},
        {"the folder itself first", {"Top.xcodeproj", "ios/App.xcworkspace"}, "Top.xcodeproj"},
        {"dot folders never searched", {".hidden/App.xcodeproj"}, ""},
        {"two levels down not found", {"a/b/App.xcodeproj"}, ""},
        {"nothing", {"src"}, ""},
    };
    for (const ContainerCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempProject folder;
        for (const QString &made : c.folders)
            folder.mkdir(made);

        const std::optional<XcodeContainer> found = findXcodeProject(folder.path());

        if (c.expected.isEmpty()) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        // Stops the test here if nothing was found, since the next lines dereference the result.
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->path, folder.path() + u'/' + c.expected);
        EXPECT_EQ(found->isWorkspace, c.isWorkspace);
    }
    // A folder that doesn't exist counts as one without a container.
    EXPECT_FALSE(findXcodeProject(QStringLiteral("/nonexistent/folder")).has_value());
}

TEST(PickScheme, takes_the_scheme_by_its_rules)
{
    struct Case
    {
        const char *name;
        QString output;
        QString container;
        std::optional<QString> expected;
    };
    // Builds a listing with the given top member, "workspace" or "project". The schemes are passed
    // as raw JSON, so a case can also put in something that isn't text.
    const auto listing = [](const char *member, const char *schemes) {
        return QStringLiteral("{\"%1\": {\"name\": \"X\", \"schemes\": [%2]}}")
            .arg(QLatin1String(member), QLatin1String(schemes));
    };
    // A scheme named like the container wins, then the first without the Pods prefix, then a Pods
    // one if there is nothing else. The shape is strict: in "App", 3 the number voids the whole
    // list although App would match, and a warning ahead of the JSON voids the output, so the
    // listing must be read without standard error mixed in.
    const std::vector<Case> cases{
        {"named like the workspace", listing("workspace", "\"Pods-App\", \"App\""), "/p/App.xcworkspace", "App"},
        {"first without Pods", listing("project", "\"Pods-App\", \"Widget\", \"Other\""), "/p/App.xcodeproj", "Widget"},
        {"only Pods", listing("project", "\"Pods-App\""), "/p/App.xcodeproj", "Pods-App"},
        {"empty list", listing("project", ""), "/p/App.xcodeproj", std::nullopt},
        {"not JSON", "xcodebuild: error", "/p/App.xcodeproj", std::nullopt},
        {"warning ahead of the JSON", "warning: x\n" + listing("project", "\"App\""), "/p/App.xcodeproj", std::nullopt},
        {"workspace wins over project", "{\"project\": {\"schemes\": [\"P\"]}, \"workspace\": {\"schemes\": [\"W\"]}}",
         "/p/App.xcworkspace", "W"},
        {"schemes not a list", "{\"project\": {\"schemes\": \"App\"}}", "/p/App.xcodeproj", std::nullopt},
        {"a scheme that is not text", listing("project", "\"App\", 3"), "/p/App.xcodeproj", std::nullopt},
        {"JSON that is a list", "[\"App\"]", "/p/App.xcodeproj", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickScheme(c.output, c.container), c.expected);
    }
}

TEST(SigningTeam, takes_the_first_ten_character_team_of_an_apple_development_identity)
{
    // The id in parentheses has nine characters, one too few, so the search has to go on to later
    // lines.
    const QString nine = QStringLiteral("  1) AAAA \"Apple Development: Ann (ABCDEFGHI)\"\n");
    // This id has the right length, so it is the kind of identity that rules it out.
    const QString distribution = QStringLiteral("  2) BBBB \"Apple Distribution: Ann (DISTRIB123)\"\n");
    const QString good = QStringLiteral("  3) CCCC \"Apple Development: Ann Lee (TEAM123456)\"\n");
    const QString later = QStringLiteral("  4) DDDD \"Apple Development: Bob (OTHER12345)\"\n");

    // Two lines qualify and the earlier one wins.
    EXPECT_EQ(teamIDFromIdentities(nine + distribution + good + later), QStringLiteral("TEAM123456"));
    EXPECT_EQ(teamIDFromIdentities(nine + distribution), std::nullopt);
    // The parentheses are the wrong way round, so taking the text between them must not yield a
    // negative length or a team.
    EXPECT_EQ(teamIDFromIdentities(QStringLiteral("Apple Development )x(\n")), std::nullopt);
    EXPECT_EQ(teamIDFromIdentities(QString()), std::nullopt);
}

TEST(SigningTeam, asks_security_for_code_signing_identities)
{
    FakeDeveloperTools tools;
    tools.rule(QStringLiteral("security"), {QStringLiteral("find-identity")},
               {{QStringLiteral("stdout"), QStringLiteral("  1) ABC \"Apple Development: Ann (TEAM123456)\"\n"
                                                          "     1 valid identities found\n")}});
    ProcessToolRunner runner;

    EXPECT_EQ(detectDevelopmentTeamID(runner), QStringLiteral("TEAM123456"));
    // The list holds one entry, so the tool was called exactly once, with these arguments in this
    // order.
    EXPECT_EQ(tools.argsOf(QStringLiteral("security")),
              (QList<QStringList>{{"find-identity", "-v", "-p", "codesigning"}}));
}

TEST(SigningTeam, no_security_tool_means_no_team)
{
    // No fake is set up, so the runner returns empty text, which gives no team just as the empty
    // string does above.
    ProcessToolRunner runner;
    EXPECT_EQ(detectDevelopmentTeamID(runner), std::nullopt);
}

TEST(BundleIdentifier, reads_binary_and_xml_property_lists)
{
    TempProject bundles;
    // Writes an Info.plist with Python's plistlib and returns the app folder. The body is a Python
    // literal and the format completes the name FMT_BINARY or FMT_XML. The folder must be made
    // first, because open() creates files but no folders.
    const auto makeApp = [&](const QString &name, const char *format, const QString &body) {
        bundles.mkdir(name);
        const QString script = QStringLiteral("import plistlib,sys\n"
                                              "plistlib.dump(%1, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_%2)\n")
                                   .arg(body, QLatin1String(format));
        // execute waits for Python to finish, so the file is complete when the path is returned.
        // The file path goes in as an argument and needs no quoting inside the script.
        QProcess::execute(QStringLiteral("python3"),
                          {QStringLiteral("-c"), script, bundles.filePath(name + QStringLiteral("/Info.plist"))});
        return bundles.filePath(name);
    };

    EXPECT_EQ(readBundleIdentifier(makeApp("Bin.app", "BINARY", "{'CFBundleIdentifier': 'com.example.bin'}")),
              QStringLiteral("com.example.bin"));
    EXPECT_EQ(readBundleIdentifier(makeApp("Xml.app", "XML", "{'CFBundleIdentifier': 'com.example.xml'}")),
              QStringLiteral("com.example.xml"));
    // A valid property list is not enough: the identifier must be text, and the top level must be
    // a dictionary, not a list.
    EXPECT_EQ(readBundleIdentifier(makeApp("Num.app", "BINARY", "{'CFBundleIdentifier': 7}")), std::nullopt);
    EXPECT_EQ(readBundleIdentifier(makeApp("List.app", "XML", "['com.example.list']")), std::nullopt);
    // A bundle without an Info.plist gives no identifier, the same result as an unreadable one.
    bundles.mkdir(QStringLiteral("Empty.app"));
    EXPECT_EQ(readBundleIdentifier(bundles.filePath(QStringLiteral("Empty.app"))), std::nullopt);
    bundles.write(QStringLiteral("Junk.app/Info.plist"), "not a property list");
    EXPECT_EQ(readBundleIdentifier(bundles.filePath(QStringLiteral("Junk.app"))), std::nullopt);
}
