/*
 * Checks how model presets are read from JSON, how a fetched list is merged with the built-in
 * ones, and how a pasted link becomes a preset. The plain tests call the decoders directly. The
 * fixture serves lists from a local HTTP server: fetch() sets the answer and waits, after which
 * the merged catalog and the cached bytes are compared. The catalog is shared by the whole
 * process, so it is reloaded before and after each fixture test.
 */
#include "ondevice/EdgeModelPresets.h"
#include "platform/UserDefaults.h"
#include "support/LocalHttpServer.h"
#include "support/Wait.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

using namespace vantle::test;

namespace {

QStringList idsOf(const QList<EdgeModelPreset> &presets)
{
    QStringList ids;
    for (const EdgeModelPreset &preset : presets)
        ids.append(preset.id);
    return ids;
}

// Holds just the keys a preset can't do without. Tests add, replace or remove one key, so that a
// refusal can be traced to that change.
QJsonObject minimalPreset(const QString &id, const QString &name = u"Model"_qs)
{
    return {{u"id"_qs, id},
            {u"displayName"_qs, name},
            {u"url"_qs, u"https://example.com/m.gguf"_qs},
            {u"approxBytes"_qs, 1000}};
}

QByteArray listFile(const QJsonArray &models)
{
    return QJsonDocument(QJsonObject{{u"version"_qs, 2}, {u"models"_qs, models}}).toJson();
}

class PresetListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops the catalog an earlier test may have loaded. The host's address isn't known until
        // listen() has succeeded, so the setting is written last.
        EdgeModelPresets::reloadForTesting();
        ASSERT_TRUE(host.listen());
        UserDefaults::standard().setValue(QLatin1String(EdgeModelPresets::DownloadHostKey), host.url().toString());
    }
    void TearDown() override { EdgeModelPresets::reloadForTesting(); }

    // Fetches with the host answering `reply` and waits until the fetch is done.
    void fetch(const LocalHttpServer::Reply &reply)
    {
        host.setRoute("GET", EdgeModelPresets::RemoteListPath, reply);
        // The coroutine keeps its parameters but not a closure's captures, and
        // may outlive a wait that gave up: the flag is shared with it.
        auto done = std::make_shared<bool>(false);
        // The closure captures nothing and gets the flag as a parameter, which the coroutine frame
        // copies. A QCoro task starts running when called, and dropping the returned task doesn't
        // stop it.
        [](std::shared_ptr<bool> finished) -> QCoro::Task<> {
            co_await EdgeModelPresets::fetchRemotePresets();
            *finished = true;
        }(done);
        // On a timeout this ASSERT ends just the helper; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(waitUntil([&] { return *done; }));
    }

    LocalHttpServer host;
};

} // namespace

TEST(EdgeModelPreset, a_preset_with_only_its_required_keys_takes_the_defaults)
{
    const std::optional<EdgeModelPreset> preset = EdgeModelPreset::fromJson(minimalPreset(u"m"_qs));

    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->blurb, QString());
    EXPECT_EQ(preset->fileExtension, u"gguf"_qs);
    EXPECT_FALSE(preset->requiresHFToken);
    EXPECT_FALSE(preset->learnMoreURL);
    EXPECT_EQ(preset->runtime, EdgeModelPreset::Runtime::llamacpp);
    EXPECT_EQ(preset->badge, u"ON-DEVICE MODEL"_qs);
    EXPECT_EQ(preset->badgeIcon, u"cpu"_qs);
    EXPECT_EQ(preset->minRAMBytes, 0u);
    EXPECT_EQ(preset->recommendedRAMBytes, 0u);
    // Writing the preset out and reading it back must give an equal one, filled-in defaults
    // included.
    EXPECT_EQ(EdgeModelPreset::fromJson(preset->toJson()), preset);
}

TEST(EdgeModelPreset, one_bad_preset_makes_the_whole_list_undecodable)
{
    struct Case
    {
        const char *name;
        QJsonObject preset;
    };
    // Each of these objects is valid but for one key: a runtime that isn't known, a number given
    // as text, a malformed link and a missing name.
    QJsonObject runtime = minimalPreset(u"m"_qs);
    runtime.insert(u"runtime"_qs, u"LiteRTLM"_qs);
    QJsonObject size = minimalPreset(u"m"_qs);
    size.insert(u"approxBytes"_qs, u"1000"_qs);
    QJsonObject link = minimalPreset(u"m"_qs);
    link.insert(u"url"_qs, u"http://exa mple.com/%zz"_qs);
    QJsonObject missing = minimalPreset(u"m"_qs);
    missing.remove(u"displayName"_qs);
    // The id becomes part of a file name, so separators, a NUL and the two folder names . and ..
    // are refused. A leading dot alone is fine, as the .hidden case after the loop shows.
    const Case cases[] = {
        {"empty id", minimalPreset(QString())},
        {"dot", minimalPreset(u"."_qs)},
        {"dot dot", minimalPreset(u".."_qs)},
        {"slash", minimalPreset(u"../evil"_qs)},
        {"backslash", minimalPreset(u"a\\b"_qs)},
        {"NUL", minimalPreset(u"a"_qs + QChar(0) + u"b"_qs)},
        {"unknown runtime", runtime},
        {"size as text", size},
        {"invalid link", link},
        {"missing name", missing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The good preset comes first in the list, so a failure here means that the bad one
        // spoiled everything and wasn't just skipped.
        EXPECT_FALSE(decodeEdgeModelPresetList(listFile({minimalPreset(u"good"_qs), c.preset})));
    }
    EXPECT_TRUE(decodeEdgeModelPresetList(listFile({minimalPreset(u"good"_qs), minimalPreset(u".hidden"_qs)})));
}

TEST_F(PresetListTest, with_no_resource_and_no_cache_the_catalog_is_the_four_built_ins)
{
    EXPECT_EQ(idsOf(EdgeModelPresets::all()),
              (QStringList{u"gemma"_qs, u"gemma-litertlm"_qs, u"qwen"_qs, u"qwen-mini"_qs}));
    for (const EdgeModelPreset &preset : EdgeModelPresets::builtIn()) {
        EXPECT_TRUE(preset.learnMoreURL);
        EXPECT_EQ(preset.url.query(), u"download=true"_qs);
    }
}

TEST_F(PresetListTest, a_remote_list_merges_by_first_position_and_last_content_and_is_read_by_the_next_process)
{
    // The id qwen is also built in and new appears twice. Merged, qwen keeps its place at index 2
    // but takes the remote name, while new is added once, at index 4, with the content of its
    // second entry.
    const QByteArray body = listFile({minimalPreset(u"qwen"_qs, u"Remote Qwen"_qs), minimalPreset(u"new"_qs),
                                      minimalPreset(u"new"_qs, u"Second new"_qs)});

    fetch({200, body});

    const QList<EdgeModelPreset> all = EdgeModelPresets::all();
    EXPECT_EQ(idsOf(all), (QStringList{u"gemma"_qs, u"gemma-litertlm"_qs, u"qwen"_qs, u"qwen-mini"_qs, u"new"_qs}));
    EXPECT_EQ(all.at(2).displayName, u"Remote Qwen"_qs);
    EXPECT_EQ(all.at(4).displayName, u"Second new"_qs);
    // The cache holds the answer byte for byte, not the merged catalog, so the merge is done again
    // from the built-in presets at the next load.
    EXPECT_EQ(UserDefaults::standard().value(QLatin1String(EdgeModelPresets::RemoteCacheKey)).toByteArray(), body);

    // Reloading stands for a new process. With the routes gone and the request count still at 1,
    // the new entry can have come from nowhere but the cache.
    EdgeModelPresets::reloadForTesting();
    host.clearRoutes();
    EXPECT_EQ(idsOf(EdgeModelPresets::all()).last(), u"new"_qs);
    EXPECT_EQ(host.requests().size(), 1);
}

TEST_F(PresetListTest, answers_that_are_not_a_usable_list_change_nothing)
{
    QJsonObject unknownRuntime = minimalPreset(u"x"_qs);
    unknownRuntime.insert(u"runtime"_qs, u"mlx"_qs);
    const struct
    {
        const char *name;
        LocalHttpServer::Reply reply;
    } cases[] = {
        {"204", {204, {}}},
        {"empty list", {200, listFile({})}},
        {"unknown runtime", {200, listFile({minimalPreset(u"y"_qs), unknownRuntime})}},
        {"500 with a good list", {500, listFile({minimalPreset(u"z"_qs)})}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fetch(c.reply);
        EXPECT_EQ(EdgeModelPresets::all().size(), 4);
        // Nothing may be cached either, or the next process would load what this one turned down.
        EXPECT_FALSE(UserDefaults::standard().contains(QLatin1String(EdgeModelPresets::RemoteCacheKey)));
    }
}

TEST(EdgeModelPresetsCustom, a_pasted_link_gives_its_preset_or_none)
{
    struct Case
    {
        const char *link;
        // No value means that the link must give no preset; the fields after it are then not
        // compared.
        std::optional<QString> id;
        QString name = {};
        QString extension = {};
        EdgeModelPreset::Runtime runtime = EdgeModelPreset::Runtime::llamacpp;
    };
    using Runtime = EdgeModelPreset::Runtime;
    // The first link shows the steps: the query is dropped, %20 is decoded for the display name,
    // spaces become hyphens in the id, and the extension is cut off and put in lower case. The
    // last two links leave . and .. as names, which the list decoder refuses as ids too.
    const Case cases[] = {
        {"https://hf.example/o/r/resolve/main/My%20Model%20v2.Q4.GGUF?download=true", u"My-Model-v2.Q4"_qs,
         u"My Model v2.Q4"_qs, u"gguf"_qs, Runtime::llamacpp},
        {"https://example.com/files/gemma.litertlm", u"gemma"_qs, u"gemma"_qs, u"litertlm"_qs, Runtime::liteRTLM},
        {"https://example.com/files/m.task", u"m"_qs, u"m"_qs, u"task"_qs, Runtime::liteRTLM},
        {"https://example.com/files/model.bin", std::nullopt},
        {"https://example.com/files/model", std::nullopt},
        {"https://example.com/files/%E2%9C%93%E2%9C%93.gguf", std::nullopt},
        {"https://example.com/files/..gguf", std::nullopt},
        {"https://example.com/files/...gguf", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        const std::optional<EdgeModelPreset> preset = EdgeModelPresets::customPreset(QUrl(QString::fromLatin1(c.link)));
        ASSERT_EQ(preset.has_value(), c.id.has_value());
        if (!preset)
            continue;
        EXPECT_EQ(preset->id, *c.id);
        EXPECT_EQ(preset->displayName, c.name);
        EXPECT_EQ(preset->fileExtension, c.extension);
        EXPECT_EQ(preset->runtime, c.runtime);
        EXPECT_EQ(preset->badge, u"CUSTOM URL"_qs);
        // A link doesn't tell the file's size, so 0 stands for unknown.
        EXPECT_EQ(preset->approxBytes, 0);
    }
}
