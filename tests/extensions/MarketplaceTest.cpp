/*
 * The first half checks the saved list of plugin marketplaces, the second how a plugin name is
 * turned into a repository by way of a marketplace's manifest. Store tests run on the scoped
 * defaults and build fresh stores to see what was really saved. Resolver tests lay out
 * repositories on a local fake GitHub, run the lookup to its end and compare the resulting RepoRef
 * or error text. The fake server must be listening before its base addresses are handed to a
 * reader.
 */
#include "extensions/MarketplaceResolver.h"
#include "extensions/MarketplaceStore.h"

#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "support/FakeGitHub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

QJsonArray storedMarketplaces()
{
    return QJsonDocument::fromJson(scopedDefaults().value(QString::fromLatin1(MarketplaceStore::kList)).toByteArray())
        .array();
}

// The list key is cleared on both sides of each test. Stores are built in the test bodies, after
// SetUp, so they start from an empty list unless the test plants one.
class MarketplaceStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { scopedDefaults().remove(QString::fromLatin1(MarketplaceStore::kList)); }
    void TearDown() override { scopedDefaults().remove(QString::fromLatin1(MarketplaceStore::kList)); }

    AccountScope accountScope;
};

TEST_F(MarketplaceStoreTest, add_or_replace_matches_aliases_ignoring_case_and_keeps_place_and_id)
{
    MarketplaceStore store{accountScope};
    store.addOrReplace(u"acme"_qs, u"tools"_qs, u"TOOLS"_qs);
    store.addOrReplace(u"acme"_qs, u"skills"_qs);
    store.addOrReplace(u"o"_qs, u"r"_qs, u""_qs);
    ASSERT_EQ(store.marketplaces().size(), 3);
    EXPECT_EQ(store.marketplaces().at(1).alias, u"skills"_qs) << "no alias: the repository name";
    EXPECT_EQ(store.marketplaces().at(2).alias, u"r"_qs) << "an empty alias counts as none";
    const QString firstId = store.marketplaces().first().id;
    EXPECT_EQ(firstId, firstId.toUpper());

    // With no alias given, the repository name "tools" becomes the alias and matches "TOOLS". The
    // first entry is therefore overwritten where it stands: it keeps its id but takes the new
    // owner and the new spelling.
    store.addOrReplace(u"owner2"_qs, u"tools"_qs);
    ASSERT_EQ(store.marketplaces().size(), 3);
    EXPECT_EQ(store.marketplaces().first(), (MarketplaceRef{firstId, u"tools"_qs, u"owner2"_qs, u"tools"_qs}));

    MarketplaceStore reloaded{accountScope};
    EXPECT_EQ(reloaded.marketplaces(), store.marketplaces());
    EXPECT_EQ(reloaded.find(u"SKILLS"_qs)->repo, u"skills"_qs);
    EXPECT_FALSE(reloaded.find(u"nope"_qs).has_value());
}

TEST_F(MarketplaceStoreTest, a_bad_entry_is_skipped_and_written_back_and_missing_ids_are_fresh)
{
    // One usable entry without an id, one whose alias has the wrong type, and one that isn't even
    // an object.
    scopedDefaults().setValue(QString::fromLatin1(MarketplaceStore::kList),
                              QByteArray(R"([{"alias":"a","owner":"o","repo":"r"},{"alias":7},"junk"])"));
    MarketplaceStore store{accountScope};
    ASSERT_EQ(store.marketplaces().size(), 1);
    const QString id = store.marketplaces().first().id;
    EXPECT_FALSE(id.isEmpty());
    EXPECT_NE(MarketplaceStore(accountScope).marketplaces().first().id, id) << "a fresh id until the next save";

    store.addOrReplace(u"x"_qs, u"y"_qs);
    const QJsonArray stored = storedMarketplaces();
    // Readable entries are written first, the old one and then the new one, and the two unreadable
    // ones follow in their former order: 2 + 2 = 4.
    ASSERT_EQ(stored.size(), 4);
    // The save writes the id the store made up while loading, so from here on it is permanent.
    EXPECT_EQ(stored.at(0).toObject().value(u"id"_qs).toString(), id);
    EXPECT_EQ(stored.at(2), QJsonValue(QJsonObject{{u"alias"_qs, 7}}));
    EXPECT_EQ(stored.at(3), QJsonValue(u"junk"_qs));
}

class MarketplaceResolverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(github.listen());
        github.addRepo(u"m"_qs, u"market"_qs);
        github.addRepo(u"m"_qs, u"empty"_qs);
    }

    void manifest(const QByteArray &json)
    {
        github.addFile(u"m"_qs, u"market"_qs, u".claude-plugin/marketplace.json"_qs, json);
    }

    // Blocks until the coroutine is done, so tests can read the result directly. The parsed
    // reference is dereferenced unchecked; repo must form a valid "m/<repo>" text.
    Fetched<RepoRef, MarketplaceError> resolve(const QString &name, const QString &repo = u"market"_qs)
    {
        const GitHubReader reader(network, GitHubHosts{github.apiBase(), github.rawBase(), u"github.com"_qs}, {});
        return QCoro::waitFor(
            MarketplaceResolver::resolveMarketplacePlugin(reader, name, *RepoRef::parse(u"m/"_qs + repo)));
    }

    // The expected result for a plugin that lives inside the marketplace repository itself.
    RepoRef market(const QString &subpath = {}, const QString &ref = u"HEAD"_qs)
    {
        RepoRef made = *RepoRef::parse(u"m/market"_qs);
        made.subpath = subpath;
        made.ref = ref;
        return made;
    }

    FakeGitHub github;
    QNetworkAccessManager network;
};

TEST_F(MarketplaceResolverTest, sources_resolve_to_their_repositories)
{
    // Strings with no slash, or starting with "./" or "/", mean a folder in the marketplace:
    // "./plugins/x/" becomes "plugins/x". "acme/tools/sub" is read as owner, repository and
    // subfolder. A missing, blank or numeric source falls back to the marketplace root. The
    // nameless entry must not disturb the others.
    manifest(R"({"plugins":[
        {"name":"local","source":"./plugins/x/"},
        {"name":"bare"},
        {"name":"blank","source":" \t"},
        {"name":"rooted","source":"/plugins/y"},
        {"name":"other","source":"acme/tools/sub"},
        {"name":"single","source":"tools"},
        {"name":"tagged","source":{"source":"url","url":"https://github.com/acme/tagged.git","ref":"v1.2"}},
        {"name":"untagged","source":{"url":"https://github.com/acme/untagged","ref":""}},
        {"name":"repoOnly","source":{"source":"github","repo":"acme/x"}},
        {"name":"number","source":7},
        {"description":"no name"}
    ]})");
    RepoRef other = *RepoRef::parse(u"acme/tools/sub"_qs);
    // The ".git" ending of the url is dropped, and "ref" replaces the default only when it isn't
    // empty.
    RepoRef tagged = *RepoRef::parse(u"acme/tagged"_qs);
    tagged.ref = u"v1.2"_qs;
    const QList<std::pair<QString, RepoRef>> cases{
        {u"local"_qs, market(u"plugins/x"_qs)},
        {u"bare"_qs, market()},
        {u"blank"_qs, market()},
        {u"rooted"_qs, market(u"plugins/y"_qs)},
        {u"other"_qs, other},
        {u"single"_qs, market(u"tools"_qs)},
        {u"tagged"_qs, tagged},
        {u"untagged"_qs, *RepoRef::parse(u"acme/untagged"_qs)},
        {u"number"_qs, market()},
    };
    for (const auto &[name, expected] : cases) {
        const auto resolved = resolve(name);
        ASSERT_TRUE(resolved.ok()) << name.toStdString();
        EXPECT_EQ(resolved.value, expected) << name.toStdString();
    }
    // An object source is followed through its "url". With only "repo" it can't be resolved, and
    // the error is the missing-manifest text even though the manifest was read.
    EXPECT_EQ(resolve(u"repoOnly"_qs).error->description(),
              u"No .claude-plugin/marketplace.json found in this repo — it isn't a plugin marketplace."_qs);
}

TEST_F(MarketplaceResolverTest, unknown_names_missing_and_bad_manifests_give_their_texts)
{
    manifest(R"({"plugins":[{"name":"foo"},{"name":"bar"}]})");
    // Plugin names are compared with case, so "Foo" misses "foo". The text lists the names in
    // manifest order.
    EXPECT_EQ(resolve(u"Foo"_qs).error->description(),
              u"No plugin named \"Foo\" in this marketplace. Available: foo, bar."_qs);
    github.addFile(u"m"_qs, u"empty"_qs, u".claude-plugin/marketplace.json"_qs, R"({"plugins":[]})");
    EXPECT_EQ(resolve(u"x"_qs, u"empty"_qs).error->description(),
              u"No plugin named \"x\" in this marketplace. Available: (none)."_qs);
    github.addRepo(u"m"_qs, u"plain"_qs);
    EXPECT_EQ(resolve(u"x"_qs, u"plain"_qs).error->description(), InstallError::notFound().description());
    // Overwrites the manifest served a moment ago. A "plugins" value that is an object and not an
    // array is treated as no manifest at all, whereas an empty array is a valid marketplace with
    // nothing in it.
    github.addFile(u"m"_qs, u"empty"_qs, u".claude-plugin/marketplace.json"_qs, R"({"plugins":{}})");
    EXPECT_EQ(resolve(u"x"_qs, u"empty"_qs).error, MarketplaceError::noManifest());
}

} // namespace
} // namespace vantle::test
