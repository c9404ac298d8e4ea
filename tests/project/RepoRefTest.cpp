/*
 * Checks how typed text and web addresses are split into owner, repo and subpath, and when parsing
 * gives nothing.
 */
#include "project/RepoRef.h"

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

struct ParseCase
{
    const char *text;
    std::optional<RepoRef> expected;
};

RepoRef ref(const QString &owner, const QString &repo, const QString &subpath = {})
{
    // The member `ref` keeps its default here; the parse test checks it separately against `HEAD`.
    RepoRef made;
    made.owner = owner;
    made.repo = repo;
    made.subpath = subpath;
    return made;
}

TEST(RepoRefTest, parse_reads_owner_repo_and_folder_from_typed_text_and_web_addresses)
{
    // Empty parts between slashes are dropped, and at least two parts must remain. `.git` is cut
    // only at the end of the text, so `owner/repo.git/sub` keeps it. The host is matched by exact
    // case: `GITHUB.COM` is not recognised, and `https:` becomes the owner. `tree/main` is not
    // read as a branch but stays in the subpath.
    const QList<ParseCase> cases{
        {"  owner/repo\n", ref(u"owner"_qs, u"repo"_qs)},
        {"https://github.com/owner/repo.git/", ref(u"owner"_qs, u"repo"_qs)},
        {"www.github.com/Owner/Repo", ref(u"Owner"_qs, u"Repo"_qs)},
        {"owner/repo/plugins/foo/", ref(u"owner"_qs, u"repo"_qs, u"plugins/foo"_qs)},
        {"owner//repo", ref(u"owner"_qs, u"repo"_qs)},
        {"https://github.com/o/r/tree/main/skills/pdf", ref(u"o"_qs, u"r"_qs, u"tree/main/skills/pdf"_qs)},
        {"owner/repo.git/sub", ref(u"owner"_qs, u"repo.git"_qs, u"sub"_qs)},
        {"https://GITHUB.COM/owner/repo", ref(u"https:"_qs, u"GITHUB.COM"_qs, u"owner/repo"_qs)},
        {"single", std::nullopt},
        {"", std::nullopt},
        {"/", std::nullopt},
    };
    for (const ParseCase &test : cases) {
        const auto parsed = RepoRef::parse(QString::fromUtf8(test.text));
        EXPECT_EQ(parsed, test.expected) << test.text;
        if (parsed)
            EXPECT_EQ(parsed->ref, u"HEAD"_qs);
    }
}

TEST(RepoRefTest, parse_uses_the_configured_web_host)
{
    // The host is given without a scheme but with its port. It replaces the default, so a
    // github.com address is then split like any other text.
    EXPECT_EQ(RepoRef::parse(u"http://127.0.0.1:8080/o/r"_qs, u"127.0.0.1:8080"_qs), ref(u"o"_qs, u"r"_qs));
    EXPECT_EQ(RepoRef::parse(u"https://github.com/o/r"_qs, u"ghe.example"_qs),
              ref(u"https:"_qs, u"github.com"_qs, u"o/r"_qs));
}

} // namespace
} // namespace vantle::test
