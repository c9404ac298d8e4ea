/*
 * Checks two lookups about the developer's machine: which Xcode container belongs to a folder, and
 * which team signs its apps. The folder tests make real directories in a temporary project and
 * compare the path found with one under that root. The team tests either pass an identity list
 * straight to the parser, or put a script named security first on PATH and let detection run it.
 * PATH belongs to the whole process, so a test that changes it has to put it back before the next
 * one starts.
 */
#include "devices/DevelopmentTeam.h"
#include "devices/XcodeProjectLookup.h"

#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

struct LayoutCase
{
    const char *name;
    QStringList folders; // made below the root
    std::optional<XcodeContainer> expected; // path relative to the root
};

TEST(FindXcodeProject, finds_the_container_of_a_folder_or_one_level_down)
{
    // The rows pin the order of choice: a workspace beats a project, the root beats a subfolder,
    // and Pods never counts. In the row where the root wins, the project in ios/ is made first, so
    // creation order can't explain the result.
    const QList<LayoutCase> cases{
        {"project in the root", {QStringLiteral("Notes.xcodeproj")}, XcodeContainer{false, QStringLiteral("Notes.xcodeproj")}},
        {"project in ios/", {QStringLiteral("ios/Notes.xcodeproj")}, XcodeContainer{false, QStringLiteral("ios/Notes.xcodeproj")}},
        {"workspace beside a project",
         {QStringLiteral("Notes.xcodeproj"), QStringLiteral("Notes.xcworkspace")},
         XcodeContainer{true, QStringLiteral("Notes.xcworkspace")}},
        {"the root wins over a subfolder",
         {QStringLiteral("ios/Other.xcodeproj"), QStringLiteral("Notes.xcodeproj")},
         XcodeContainer{false, QStringLiteral("Notes.xcodeproj")}},
        {"Pods only", {QStringLiteral("Pods.xcodeproj"), QStringLiteral("ios/Pods.xcodeproj")}, std::nullopt},
        {"Pods beside the app", {QStringLiteral("Pods.xcodeproj"), QStringLiteral("App.xcodeproj")},
         XcodeContainer{false, QStringLiteral("App.xcodeproj")}},
        {"hidden folders are skipped", {QStringLiteral(".build/Notes.xcodeproj")}, std::nullopt},
        {"two levels down is too deep", {QStringLiteral("apps/ios/Notes.xcodeproj")}, std::nullopt},
        {"nothing", {QStringLiteral("src")}, std::nullopt},
    };
    for (const LayoutCase &c : cases) {
        TempProject project;
        for (const QString &folder : c.folders)
            project.mkdir(folder);
        // The cases are const and the root is known only once TempProject exists, so a copy gets
        // the full path. An empty expectation stays empty.
        std::optional<XcodeContainer> expected = c.expected;
        if (expected)
            expected->path = project.path() + QLatin1Char('/') + expected->path;
        EXPECT_EQ(findXcodeProject(project.path()), expected) << c.name;
    }
}

TEST(FindXcodeProject, an_unreadable_or_missing_folder_finds_nothing)
{
    EXPECT_EQ(findXcodeProject(QStringLiteral("/nonexistent/folder")), std::nullopt);
}

TEST(DevelopmentTeam, reads_the_team_of_the_first_suitable_identity)
{
    struct Case
    {
        const char *name;
        QString output;
        std::optional<QString> team;
    };
    // ABCDE1234 has nine characters, so the scan moves on to the second line and takes ZYXWV98765.
    // In the last row the closing parenthesis comes first, so no text lies between an opening and
    // a later closing one.
    const QList<Case> cases{
        {"one identity",
         QStringLiteral("  1) 0123ABCD \"Apple Development: Jo Doe (ABCDE12345)\"\n     1 valid identities found\n"),
         QStringLiteral("ABCDE12345")},
        {"nine characters are passed over",
         QStringLiteral("  1) AA \"Apple Development: A (ABCDE1234)\"\n  2) BB \"Apple Development: B (ZYXWV98765)\"\n"),
         QStringLiteral("ZYXWV98765")},
        {"other identities are ignored", QStringLiteral("  1) AA \"Developer ID Application: A (ABCDE12345)\"\n"),
         std::nullopt},
        {"no identities", QStringLiteral("     0 valid identities found\n"), std::nullopt},
        {"parentheses the wrong way round", QStringLiteral("Apple Development )ABCDE12345(\n"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevelopmentTeam::fromIdentityList(c.output), c.team) << c.name;
}

// A stand-in for the signing tool on PATH for the length of a test.
class FakeSecurityTool
{
public:
    explicit FakeSecurityTool(const QByteArray &script)
        : m_oldPath(qgetenv("PATH"))
    {
        QFile tool(m_dir.path() + QStringLiteral("/security"));
        tool.open(QIODevice::WriteOnly);
        tool.write("#!/bin/sh\n" + script);
        tool.close();
        // PATH lookup passes over a file that can't be executed, so the owner's execute bit is
        // required. The file is closed before this because Linux refuses to run a file still open
        // for writing.
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The old folders stay behind the new one, so the script can still find programs such as
        // sleep.
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_oldPath);
    }
    // The body of the destructor runs before m_dir is removed, so PATH doesn't point at a deleted
    // folder.
    ~FakeSecurityTool() { qputenv("PATH", m_oldPath); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

TEST(DevelopmentTeam, asks_the_signing_tool_on_the_path)
{
    // The script fails unless its arguments, joined by blanks, are exactly this command line, so a
    // changed call shows up as no team.
    FakeSecurityTool tool("[ \"$*\" = \"find-identity -v -p codesigning\" ] || exit 1\n"
                          "echo '  1) 0A \"Apple Development: Jo (QWERT12345)\"'\n");
    EXPECT_EQ(DevelopmentTeam::detect(), QStringLiteral("QWERT12345"));
}

TEST(DevelopmentTeam, a_tool_that_hangs_is_ended_after_the_time_out)
{
    // With exec the shell becomes sleep itself, so ending the process leaves no child behind that
    // holds the output open.
    FakeSecurityTool tool("exec sleep 30\n");
    EXPECT_EQ(DevelopmentTeam::detect(300), std::nullopt);
}

TEST(DevelopmentTeam, without_the_tool_there_is_no_team)
{
    const QByteArray oldPath = qgetenv("PATH");
    QTemporaryDir empty;
    // An empty folder as the whole PATH also hides a signing tool installed on the machine. The
    // check below is an EXPECT, which carries on after a mismatch, so the old PATH is still
    // restored.
    qputenv("PATH", empty.path().toLocal8Bit());
    EXPECT_EQ(detectDevelopmentTeamID(), std::nullopt);
    qputenv("PATH", oldPath);
}

} // namespace
