/*
 * Checks how model files on disk become the list of installed models, and what is derived from a
 * model's name. The fixture creates a resources folder and a downloads folder in a temporary
 * directory, and the tests fill them with files of chosen sizes before asking the catalog for
 * names, entries or URLs. Separate tests cover size labels, the standard folders and the stub
 * model that streams a help text.
 */
#include "ondevice/EdgeModelCatalog.h"
#include "ondevice/EdgeModelNames.h"
#include "ondevice/StubEdgeLLM.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using EdgeModelCatalog::Entry;

namespace {

// resize() gives the file its length without writing content, which is enough where just name and
// size count. A failed ASSERT leaves this helper but does not end the calling test.
void writeFile(const QString &path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

class CatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        folders = {root.filePath(u"resources"_qs), root.filePath(u"Documents/models"_qs)};
        QDir().mkpath(folders.resources);
        QDir().mkpath(folders.models);
    }
    QString resource(const QString &name) const { return folders.resources + u'/' + name; }
    QString download(const QString &name) const { return folders.models + u'/' + name; }
    QStringList names() const { return EdgeModelCatalog::installedNames(folders); }

    QTemporaryDir root;
    EdgeModelFolders folders;
};

} // namespace

// The gemma names stay at 4096 tokens although "E2B" and "e4b" contain a size like the "4B" that
// goes with 6144. They are also the only names here with vision. An empty name falls back to 4096
// and no vision.
TEST(EdgeModelNames, context_size_and_vision_follow_the_name)
{
    struct Case
    {
        const char *name;
        int tokens;
        bool vision;
    };
    const Case cases[] = {
        {"Qwen3-4B-Instruct", 6144, false},
        {"gemma-3n-E2B-it", 4096, true},
        {"phi-2", 4096, false},
        {"Llama-3.2-3B-Instruct", 6144, false},
        {"SmolLM2-360M", 6144, false},
        {"", 4096, false},
        {"gemma-4-e4b", 4096, true},
        {"Some-11B", 6144, false},
        {"Ministral-8B", 6144, false},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(edgeContextTokens(name), c.tokens) << c.name;
        EXPECT_EQ(edgeModelHasVision(name), c.vision) << c.name;
    }
}

// The three rejected files are the largest, so letting one in would put it first. "MMProj" is
// matched inside the name whatever its case, yet the extension is case-sensitive, which keeps
// upper.GGUF out. The rest sort by size as 300, 200, 50, 10, and a name loses just its last
// extension, so ".hidden" stays.
TEST_F(CatalogTest, lists_model_files_largest_first_without_projectors_or_other_extensions)
{
    writeFile(download(u"small.gguf"_qs), 10);
    writeFile(download(u"big.litertlm"_qs), 300);
    writeFile(download(u"middle.task"_qs), 200);
    writeFile(download(u"vision-MMProj-f16.gguf"_qs), 400);
    writeFile(download(u"upper.GGUF"_qs), 500);
    writeFile(download(u"notes.txt"_qs), 600);
    writeFile(download(u".hidden.gguf"_qs), 50);

    EXPECT_EQ(names(), (QStringList{u"big"_qs, u"middle"_qs, u".hidden"_qs, u"small"_qs}));
    const QList<Entry> entries = EdgeModelCatalog::installed(folders);
    EXPECT_EQ(entries.first().url, QUrl::fromLocalFile(download(u"big.litertlm"_qs)));
    EXPECT_EQ(entries.first().sizeBytes, 300);
    EXPECT_EQ(EdgeModelCatalog::url(u"middle"_qs, folders), QUrl::fromLocalFile(download(u"middle.task"_qs)));
    EXPECT_EQ(EdgeModelCatalog::url(u"MIDDLE"_qs, folders), std::nullopt) << "names match exactly";
}

// x.gguf and x.litertlm share a name and collapse into one entry; which of them wins is not fixed
// here. For "shared" the resource wins although it has 5 bytes against 30, so the folder counts
// before the size. Projectors are left out of the resources folder too.
TEST_F(CatalogTest, one_name_gives_one_entry_and_a_resource_beats_a_download)
{
    writeFile(download(u"x.gguf"_qs), 10);
    writeFile(download(u"x.litertlm"_qs), 20);
    writeFile(download(u"shared.gguf"_qs), 30);
    writeFile(resource(u"shared.gguf"_qs), 5);
    writeFile(resource(u"mmproj-shared.gguf"_qs), 5);

    const QList<Entry> entries = EdgeModelCatalog::installed(folders);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(names().count(u"x"_qs), 1);
    EXPECT_EQ(EdgeModelCatalog::url(u"shared"_qs, folders), QUrl::fromLocalFile(resource(u"shared.gguf"_qs)));
}

// The resources folder still exists but is empty, so the result depends on the missing folder
// being treated as having no files.
TEST_F(CatalogTest, a_missing_models_folder_lists_nothing)
{
    QDir(folders.models).removeRecursively();
    EXPECT_TRUE(EdgeModelCatalog::installed(folders).isEmpty());
}

TEST(EdgeModelCatalogEntry, labels_show_megabytes_below_a_gigabyte)
{
    const struct
    {
        qint64 bytes;
        // Units are binary and chosen before rounding: one byte below 1073741824 is still in
        // megabytes and rounds up to "1024 MB". 2020000000 is 1.88 of the larger unit, hence "1.9
        // GB".
        const char *size;
    } cases[] = {{1073741824, "1.0 GB"}, {1073741823, "1024 MB"}, {2020000000, "1.9 GB"}, {480000000, "458 MB"},
                   {500000, "488 KB"}};
    for (const auto &c : cases) {
        const Entry entry{u"m"_qs, {}, c.bytes};
        EXPECT_EQ(entry.label(), u"m — "_qs + QString::fromLatin1(c.size)) << c.bytes;
    }
}

TEST(EdgeModelCatalogEntry, the_standard_folders_are_the_resources_and_documents_models)
{
    const EdgeModelFolders standard = EdgeModelFolders::standard();
    EXPECT_EQ(standard.models, AppPaths::documentsDir() + u"/models"_qs);
    EXPECT_EQ(standard.resources, AppPaths::resourcesDir());
}

TEST(StubEdgeLLM, streams_its_help_text_word_by_word_and_counts_characters)
{
    StubEdgeLLM stub;
    QStringList pieces;
    stub.generate(QString(), 10, 0.5f, [&pieces](const QString &piece) { pieces.append(piece); });
    // The checks below read the second-to-last piece, so the test stops if there are fewer than
    // two.
    ASSERT_GE(pieces.size(), 2);
    EXPECT_EQ(pieces.at(pieces.size() - 2), u"0 "_qs);
    EXPECT_EQ(pieces.last(), u"characters. "_qs);
    EXPECT_EQ(pieces.first(), u"No "_qs);
    // The pieces carry a trailing space, which is trimmed before comparing with the help text for
    // 0 characters.
    EXPECT_EQ(pieces.join(QString()).trimmed(), StubEdgeLLM::helpText(0));
    EXPECT_TRUE(pieces.join(QString()).contains(u"Settings → On-Device Models → Download models."_qs));

    // The callback appends to this same list, so the first run's pieces have to go.
    pieces.clear();
    // An emoji of several code points and an accented letter count once each.
    stub.generate(u"a\u00e9👍🏽"_qs, 10, 0.5f, [&pieces](const QString &piece) { pieces.append(piece); });
    // The prompt takes up six UTF-16 units, so counting with size() would give 6 instead of 3.
    EXPECT_EQ(pieces.at(pieces.size() - 2), u"3 "_qs);
    EXPECT_EQ(stub.modelName(), u"edge-stub"_qs);
    EXPECT_EQ(stub.templateFamily(), ChatTemplateFamily::gemma);
}
