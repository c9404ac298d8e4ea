/*
 * Checks UsageStore, which keeps token and cost totals in the active account's scoped defaults,
 * one pair for the agent and one for uxo usage. consumeMarkers() takes usage lines out of a text
 * and counts them, while addUsage() and addUxoUsage() add figures directly. A new store starts
 * from the saved values, so the fixture clears the four keys before a test creates one. The
 * formats of the token count and the cost label are checked too.
 */
#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "accounts/UsageStore.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>

namespace {

class UsageStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scope is set first because scopedDefaults() belongs to the active account: clearing
        // before it would empty another account's keys.
        setActiveAccountScope(scope, QStringLiteral("guest"));
        for (const char *key : {UsageStore::kTok, UsageStore::kCost, UsageStore::kUxoTok, UsageStore::kUxoCost})
            scopedDefaults().remove(QString::fromLatin1(key));
    }

    AccountScope scope;
};

struct UsageRow
{
    const char *name;
    const char *text;
    const char *kept;
    qint64 tokens;
    double cost;
    qint64 uxoTokens;
    double uxoCost;
};

// Rows print by name (their padding bytes are never set).
void PrintTo(const UsageRow &row, std::ostream *os)
{
    *os << row.name;
}

class ConsumeMarkers : public UsageStoreTest, public ::testing::WithParamInterface<UsageRow>
{
};

TEST_P(ConsumeMarkers, CountsAndRemovesUsageLines)
{
    const UsageRow row = GetParam();
    UsageStore store{scope};

    EXPECT_EQ(store.consumeMarkers(QString::fromUtf8(row.text)), QString::fromUtf8(row.kept));
    EXPECT_EQ(store.totalTokens(), row.tokens);
    EXPECT_DOUBLE_EQ(store.totalCostUSD(), row.cost);
    EXPECT_EQ(store.uxoTokens(), row.uxoTokens);
    EXPECT_DOUBLE_EQ(store.uxoCostUSD(), row.uxoCost);
}

// Blanks before a marker, or a non-breaking space after it, still make a usage line, but prose
// before it makes it text. A usage line goes even when its payload can't be read. Tokens must be
// whole JSON numbers: "40" and 10.5 count as 0, 10.0 as 10. A removed line takes one line break
// with it, so the blank line between two markers stays.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsumeMarkers,
    ::testing::Values(
        UsageRow{"agent_line", "@@USAGE@@ {\"input_tokens\":120,\"output_tokens\":30,\"iteration_cost_usd\":0.0021}",
                 "", 150, 0.0021, 0, 0},
        UsageRow{"no_blank_and_leading_whitespace", " \t@@USAGE@@{\"input_tokens\":1,\"output_tokens\":2}\u00a0", "", 3,
                 0, 0, 0},
        UsageRow{"marker_inside_prose_is_text", "see @@USAGE@@ {\"input_tokens\":9}",
                 "see @@USAGE@@ {\"input_tokens\":9}", 0, 0, 0, 0},
        UsageRow{"unreadable_payloads_removed", "a\n@@USAGE@@ nope\n@@USAGE@@ [1,2]\n@@UXOUSAGE@@\nb", "a\nb", 0, 0, 0,
                 0},
        UsageRow{"string_tokens_count_zero", "@@USAGE@@ {\"input_tokens\":\"40\",\"output_tokens\":5}", "", 5, 0, 0, 0},
        UsageRow{"fractional_tokens_count_zero", "@@USAGE@@ {\"input_tokens\":10.5,\"output_tokens\":10.0}", "", 10, 0,
                 0, 0},
        UsageRow{"agent_cost_only_from_iteration_cost", "@@USAGE@@ {\"input_tokens\":2,\"cost_usd\":9}", "", 2, 0, 0,
                 0},
        UsageRow{"uxo_line", "@@UXOUSAGE@@ {\"input_tokens\":40,\"output_tokens\":2,\"cost_usd\":0.01}", "", 0, 0, 42,
                 0.01},
        UsageRow{"lines_between_prose",
                 "  one\n@@USAGE@@ {\"input_tokens\":1}\n\n@@USAGE@@ {\"output_tokens\":1}\n\ttwo\n@@UXOUSAGE@@ "
                 "{\"input_tokens\":1}\n",
                 "  one\n\n\ttwo\n", 2, 0, 1, 0},
        UsageRow{"nothing_to_count", "plain\n", "plain\n", 0, 0, 0, 0}, UsageRow{"empty", "", "", 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UsageStoreTest, PersistsPerAccountAndReloadsOnScopeChange)
{
    UsageStore store{scope};
    QSignalSpy tokens(&store, &UsageStore::totalTokensChanged);
    store.addUsage(100, 0.5);
    store.addUxoUsage(7, 0.25);
    // Two additions give one signal, because uxo usage leaves totalTokens alone.
    EXPECT_EQ(tokens.count(), 1);
    EXPECT_EQ(scopedDefaults().value(QString::fromLatin1(UsageStore::kTok)).toLongLong(), 100);
    EXPECT_DOUBLE_EQ(scopedDefaults().value(QString::fromLatin1(UsageStore::kUxoCost)).toDouble(), 0.25);

    setActiveAccountScope(scope, QStringLiteral("acct-2"));
    // The same store must drop guest's 100 before 5 is added, or the check below would see 105.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return store.totalTokens() == 0; }));
    store.addUsage(5, 0);
    EXPECT_EQ(store.totalTokens(), 5);

    setActiveAccountScope(scope, QStringLiteral("guest"));
    ASSERT_TRUE(vantle::test::waitUntil([&] { return store.totalTokens() == 100; }));
    // A second store knows nothing of the first one's memory, so its 7 comes from the saved
    // values.
    EXPECT_EQ(UsageStore(scope).uxoTokens(), 7);
}

TEST_F(UsageStoreTest, TotalsSaturateInsteadOfWrapping)
{
    UsageStore store{scope};
    // The total stands one below the limit of qint64, about 9.22e18. Each 9e18 in the line fits,
    // but their sum of 18e18 doesn't, so both the line's sum and the new total have to stop at the
    // limit.
    store.addUsage(std::numeric_limits<qint64>::max() - 1, 0);
    store.consumeMarkers(QStringLiteral("@@USAGE@@ {\"input_tokens\":9e18,\"output_tokens\":9e18}"));
    EXPECT_EQ(store.totalTokens(), std::numeric_limits<qint64>::max());
}

TEST(FormatTokenCount, FollowsTheDisplayRule)
{
    // The unit is chosen before rounding: 999999 is below a million, so it gets a k and rounds to
    // 1000.0k, not 1.00M. Negative counts stay plain digits.
    const std::vector<std::pair<qint64, const char *>> rows{
        {999, "999"},       {1000, "1.0k"},     {12345, "12.3k"}, {999999, "1000.0k"},
        {1000000, "1.00M"}, {1234567, "1.23M"}, {-5000, "-5000"}, {0, "0"}};
    for (const auto &[count, text] : rows)
        EXPECT_EQ(formatTokenCount(count), QString::fromLatin1(text)) << count;
}

TEST_F(UsageStoreTest, CostLabelShowsFourDecimalsOrAFloor)
{
    UsageStore store{scope};
    EXPECT_FALSE(store.costLabel().has_value());
    // Half of the smallest amount that can be shown gives the floor text instead of $0.0000. The
    // second half brings the total to 0.0001, and the last addition to 1.23456, which rounds to
    // 1.2346.
    store.addUsage(0, 0.00005);
    EXPECT_EQ(store.costLabel(), QStringLiteral("<$0.0001"));
    store.addUsage(0, 0.00005);
    EXPECT_EQ(store.costLabel(), QStringLiteral("$0.0001"));
    store.addUsage(0, 1.23456 - 0.0001);
    EXPECT_EQ(store.costLabel(), QStringLiteral("$1.2346"));
}

} // namespace
