#include "config/BrowserGuardrails.h"
#include "platform/UserDefaults.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>

namespace {

struct Lists
{
    Lists(QStringList deny = {}, QStringList allow = {}, bool strict = false, bool heuristics = true)
        : deny(std::move(deny))
        , allow(std::move(allow))
        , strict(strict)
        , heuristics(heuristics)
    {
    }
    QStringList deny;
    QStringList allow;
    bool strict;
    bool heuristics;
};

struct GuardCase
{
    const char *name;
    Lists lists;
    const char *url;
    // Empty: allowed; otherwise the blocked page's sentence.
    const char *message;
    std::optional<BrowserBlockReason::Kind> kind;
};

const QString rawIP = QStringLiteral("This looks unsafe: raw IP address instead of a domain name.");
const QString punycode = QStringLiteral(
    "This looks unsafe: punycode domain — often used to impersonate a real site with lookalike characters.");
const QString credentials = QStringLiteral(
    "This looks unsafe: URL has credentials embedded before the real domain — a common phishing trick.");
const QString strictOnly = QStringLiteral("Only allowlisted sites can be opened while the allowlist is active.");

using K = BrowserBlockReason::Kind;

const GuardCase guardCases[] = {
    {"domain",
     {{"example.com"}},
     "https://example.com/page",
     "example.com is on your blocked-sites list.",
     K::denylisted},
    {"subdomain",
     {{"example.com"}},
     "http://m.example.com",
     "example.com is on your blocked-sites list.",
     K::denylisted},
    {"same_letters_without_a_dot", {{"example.com"}}, "https://badexample.com", "", {}},
    {"stored_capitals_and_blanks",
     {{" \tExample.COM  "}},
     "https://www.example.com",
     " \tExample.COM   is on your blocked-sites list.",
     K::denylisted},
    {"host_capitals",
     {{"example.com"}},
     "https://WWW.EXAMPLE.com",
     "example.com is on your blocked-sites list.",
     K::denylisted},
    {"entry_with_scheme_and_path", {{"https://example.com/page"}}, "https://example.com/page", "", {}},
    {"wildcard_entry", {{"*.example.com"}}, "https://m.example.com", "", {}},
    {"blank_entry_skipped",
     {{"  ", "example.com"}},
     "https://example.com",
     "example.com is on your blocked-sites list.",
     K::denylisted},
    {"first_entry_in_list_order",
     {{"m.example.com", "example.com"}},
     "https://m.example.com",
     "m.example.com is on your blocked-sites list.",
     K::denylisted},
    {"strict_empty_allowlist",
     {{}, {}, true},
     "https://example.org",
     "Only allowlisted sites can be opened while the allowlist is active.",
     K::notAllowlisted},
    {"strict_localhost", {{}, {}, true}, "http://localhost:8080/", "", {}},
    {"strict_loopback_v4", {{}, {}, true}, "http://127.0.0.1:3000/", "", {}},
    {"strict_loopback_v6", {{}, {}, true}, "http://[::1]:3000/", "", {}},
    {"strict_subdomain_of_allowed", {{}, {"example.org"}, true}, "https://docs.example.org", "", {}},
    {"strict_outside_allowed",
     {{}, {"example.org"}, true},
     "https://example.net",
     "Only allowlisted sites can be opened while the allowlist is active.",
     K::notAllowlisted},
    {"strict_blank_entry_never_matches",
     {{}, {"   "}, true},
     "https://example.net",
     "Only allowlisted sites can be opened while the allowlist is active.",
     K::notAllowlisted},
    {"allowlist_off_is_a_shortlist", {{}, {"example.org"}, false}, "https://example.net", "", {}},
    {"both_lists_blocked",
     {{"example.org"}, {"example.org"}, true},
     "https://example.org",
     "example.org is on your blocked-sites list.",
     K::denylisted},
    {"raw_ip", {}, "http://192.168.0.1/admin", "", K::suspiciousPattern},
    {"raw_ip_even_when_allowed", {{}, {"192.168.0.1"}, true}, "http://192.168.0.1", "", K::suspiciousPattern},
    {"raw_ip_other_loopback", {}, "http://127.0.0.2:8000/", "", K::suspiciousPattern},
    {"raw_ip_heuristics_off", {{}, {}, false, false}, "http://192.168.0.1", "", {}},
    {"punycode_first_label", {}, "https://xn--pple-43d.com", "", K::suspiciousPattern},
    {"punycode_later_label", {}, "https://login.xn--pple-43d.com", "", K::suspiciousPattern},
    {"xn_elsewhere", {}, "https://abcxn--d.com", "", {}},
    {"credentials", {}, "https://user@example.com", "", K::suspiciousPattern},
    {"credentials_with_password", {}, "https://user:secret@example.com", "", K::suspiciousPattern},
    {"file_scheme", {{"example.com"}, {}, true}, "file:///tmp/example.com/index.html", "", {}},
    {"about_scheme", {{}, {}, true}, "about:blank", "", {}},
    {"data_scheme", {{}, {}, true}, "data:text/html,hi", "", {}},
    {"ftp_scheme", {{"example.com"}, {}, true}, "ftp://example.com/x", "", {}},
};

class BrowserGuardrailsTable : public ::testing::TestWithParam<GuardCase>
{
};

TEST_P(BrowserGuardrailsTable, answers)
{
    const GuardCase &c = GetParam();
    UserDefaults guardDefaults;
    BrowserGuardrails guard{guardDefaults};
    guard.setDenylist(c.lists.deny);
    guard.setAllowlist(c.lists.allow);
    guard.setAllowlistEnabled(c.lists.strict);
    guard.setHeuristicsEnabled(c.lists.heuristics);
    const auto reason = guard.check(QUrl(QString::fromUtf8(c.url)));
    ASSERT_EQ(reason.has_value(), c.kind.has_value()) << c.url;
    if (!reason)
        return;
    EXPECT_EQ(reason->kind, *c.kind);
    if (*c.message) {
        EXPECT_EQ(reason->message(), QString::fromUtf8(c.message));
    }
}

INSTANTIATE_TEST_SUITE_P(Urls, BrowserGuardrailsTable, ::testing::ValuesIn(guardCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BrowserGuardrails, heuristic_messages_in_order)
{
    UserDefaults guardDefaults;
    BrowserGuardrails guard{guardDefaults};
    EXPECT_EQ(guard.check(QUrl(QStringLiteral("http://192.168.0.1")))->message(), rawIP);
    EXPECT_EQ(guard.check(QUrl(QStringLiteral("https://xn--pple-43d.com")))->message(), punycode);
    EXPECT_EQ(guard.check(QUrl(QStringLiteral("https://u@example.com")))->message(), credentials);
    // The raw address fires before the credentials.
    EXPECT_EQ(guard.check(QUrl(QStringLiteral("https://u@10.0.0.1")))->message(), rawIP);
    // A host typed in lookalike letters is judged by its real (punycode) name.
    EXPECT_EQ(guard.check(QUrl(QStringLiteral("https://аpple.com")))->message(), punycode);
    EXPECT_EQ(BrowserBlockReason::notAllowlisted().message(), strictOnly);
    EXPECT_TRUE(BrowserBlockReason::suspiciousPattern(QStringLiteral("x")).allowsContinue());
    EXPECT_FALSE(BrowserBlockReason::denylisted(QStringLiteral("x")).allowsContinue());
}

TEST(BrowserGuardrails, defaults_with_nothing_stored)
{
    UserDefaults guardDefaults;
    BrowserGuardrails guard{guardDefaults};
    EXPECT_TRUE(guard.heuristicsEnabled());
    EXPECT_FALSE(guard.allowlistEnabled());
    EXPECT_TRUE(guard.denylist().isEmpty());
    EXPECT_TRUE(guard.allowlist().isEmpty());
}

TEST(BrowserGuardrails, every_change_is_written_at_once_and_survives_a_restart)
{
    {
        UserDefaults guardDefaults;
        BrowserGuardrails guard{guardDefaults};
        QSignalSpy denied(&guard, &BrowserGuardrails::denylistChanged);
        guard.setDenylist({QStringLiteral("example.com")});
        guard.setDenylist({QStringLiteral("example.com")});
        EXPECT_EQ(denied.count(), 1);
        guard.setAllowlist({QStringLiteral("a.org"), QStringLiteral("b.org")});
        guard.setAllowlistEnabled(true);
        guard.setHeuristicsEnabled(false);
    }
    UserDefaults::reopenAllForTesting();
    UserDefaults restartedDefaults;
    BrowserGuardrails restarted{restartedDefaults};
    EXPECT_EQ(restarted.denylist(), QStringList{QStringLiteral("example.com")});
    EXPECT_EQ(restarted.allowlist(), (QStringList{QStringLiteral("a.org"), QStringLiteral("b.org")}));
    EXPECT_TRUE(restarted.allowlistEnabled());
    EXPECT_FALSE(restarted.heuristicsEnabled());

    restarted.setDenylist({});
    UserDefaults::reopenAllForTesting();
    UserDefaults againDefaults;
    EXPECT_TRUE(BrowserGuardrails(againDefaults).denylist().isEmpty());
}

} // namespace
