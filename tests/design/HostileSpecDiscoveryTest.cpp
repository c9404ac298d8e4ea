/*
 * Fills a project with entries that could block, flood or mislead a reader, then runs the spec
 * discovery and the two single-file readers over them. Each call runs under a time limit, so a
 * reader that hangs fails the test and does not stall it. Discovery has to return just the real
 * files, and direct reads of the bad paths have to fail.
 */
#include "design/UISpecFiles.h"
#include "design/UISpecFormat.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

// Also the content of the file outside the project, so that file is refused for where it lies and
// not for what it holds.
const QByteArray Spec = R"({"title": "T", "root": {"type": "vstack"}})";

// What a cloned project can plant where the discovery after every agent run
// looks: it finds the real specs and diagrams at once and nothing else.
TEST(HostileSpecDiscovery, finds_the_real_specs_past_fifos_devices_outside_links_folders_and_huge_files)
{
    TempProject project;
    QTemporaryDir elsewhere;
    HostileProject hostile(project.path());
    project.write(u"design/home.json"_qs, Spec);
    project.write(u"docs/flow.mmd"_qs, "graph TD; A-->B");
    QFile outside(elsewhere.filePath(u"secret.json"_qs));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly) && outside.write(Spec) == Spec.size());
    outside.close();
    // Opening a FIFO for reading normally blocks until someone writes to it, and nobody does here.
    ASSERT_TRUE(hostile.fifo(u"design/pipe.json"_qs));
    ASSERT_TRUE(hostile.fifo(u"docs/pipe.mmd"_qs));
    ASSERT_TRUE(hostile.link(u"zero.json"_qs, u"/dev/zero"_qs));
    ASSERT_TRUE(hostile.link(u"zero.mmd"_qs, u"/dev/zero"_qs));
    ASSERT_TRUE(hostile.link(u"out.json"_qs, outside.fileName()));
    ASSERT_TRUE(hostile.link(u"out.mmd"_qs, outside.fileName()));
    ASSERT_TRUE(hostile.link(u"design/alias.json"_qs, u"home.json"_qs));
    project.mkdir(u"folder.json"_qs);
    QFile huge(project.filePath(u"huge.json"_qs));
    // Resizing sets the length without writing the content, so the file is over the limit at
    // little cost.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(134 * 1024 * 1024));
    huge.close();

    QStringList found;
    ASSERT_TRUE(hostile.returnsWithin(20000, [&] { found = UISpecFiles::availableSpecs(project.path()); }));
    // home.json appears twice: once for itself and once for design/alias.json.
    EXPECT_EQ(found, (QStringList{u"design/home.json"_qs, u"design/home.json"_qs, u"docs/flow.mmd"_qs}))
        << "the link inside the project resolves to the file it names";

    for (const char *name : {"design/pipe.json", "zero.json", "out.json", "folder.json", "huge.json"}) {
        const QString path = project.filePath(QString::fromLatin1(name));
        // Starts out filled, so the check for an empty result passes only if the loader really
        // returned nothing.
        std::optional<QJsonObject> spec = QJsonObject{{u"read"_qs, true}};
        ProjectFileReader::TextResult text;
        EXPECT_TRUE(hostile.returnsWithin(20000, [&] {
            spec = UISpecFormat::loadUISpecFile(QUrl::fromLocalFile(path), project.path());
            text = UISpecFormat::readSpecText(path, project.path());
        })) << name;
        EXPECT_FALSE(spec) << name;
        EXPECT_FALSE(text.ok()) << name;
    }
    // The outcome tells the reasons apart: size for one file, place for the other.
    EXPECT_EQ(UISpecFormat::readSpecText(project.filePath(u"huge.json"_qs), project.path()).outcome,
              ProjectFileReader::Outcome::TooLarge);
    EXPECT_EQ(UISpecFormat::readSpecText(project.filePath(u"out.json"_qs), project.path()).outcome,
              ProjectFileReader::Outcome::OutsideProject);
    EXPECT_EQ(UISpecFormat::readSpecText(project.filePath(u"out.json"_qs), QString()).text, QString::fromUtf8(Spec))
        << "a file the user names is followed wherever it lies";
}

} // namespace
} // namespace vantle::test
