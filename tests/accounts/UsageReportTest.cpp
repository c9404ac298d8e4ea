/*
 * Checks how UsageReport reads the JSON logs in a project's usage_logs folder and adds them up.
 * Each test writes a small folder tree with TempProject and compares the result with sums worked
 * out by hand. A session's totals feed the grand total, the providers and the dates, while the
 * iterations inside it feed the models, so the two sums need not agree.
 */
#include "accounts/UsageReport.h"

#include "support/TempProject.h"

#include <gtest/gtest.h>

using vantle::test::TempProject;

namespace {

using Row = UsageReport::Row;

// Two sessions on one date, one on another, under three provider texts.
const QByteArray firstDay = R"({"date": "2026-03-01", "sessions": [
  {"provider": "claude", "totals": {"input_tokens": 1000, "output_tokens": 500, "cost_usd": 2.0},
   "iterations": [
     {"type": "usage", "model": "claude-sonnet-4-6", "input_tokens": 600, "output_tokens": 300, "iteration_cost_usd": 1.25},
     {"model": "claude-haiku-4-5", "input_tokens": 400, "output_tokens": 200, "iteration_cost_usd": 0.75},
     {"type": "tool", "model": "claude-sonnet-4-6", "input_tokens": 9999, "iteration_cost_usd": 9},
     {"type": "usage", "input_tokens": 5, "output_tokens": 5, "cost_usd": 4}
   ]},
  {"provider": "openai", "totals": {"input_tokens": 100, "output_tokens": 100, "cost_usd": 0.5}}
]})";

// The first session names no provider and lands under "unknown". The second has iterations but no
// totals: it gives gpt-5.4 its 7 + 3 = 10 tokens and adds nothing to openai or the grand total.
const QByteArray secondDay = R"({"sessions": [
  {"totals": {"input_tokens": 10, "output_tokens": 0, "cost_usd": 0.25}},
  {"provider": "openai", "iterations": [{"model": "gpt-5.4", "input_tokens": 7, "output_tokens": 3}]}
]})";

TEST(UsageReportTest, sessions_feed_the_totals_providers_and_dates_and_model_calls_feed_the_models)
{
    TempProject parent;
    const QString root = parent.filePath("alpha");
    parent.write("alpha/usage_logs/day1.json", firstDay);
    parent.write("alpha/usage_logs/2026-03-02.json", secondDay);
    // The extension is matched by case, so this file is skipped like the .txt one. If either were
    // read, the first day would count twice.
    parent.write("alpha/usage_logs/ignored.JSON", firstDay);
    parent.write("alpha/usage_logs/ignored.txt", firstDay);
    parent.write("alpha/usage_logs/broken.json", "{not json");
    parent.write("alpha/usage_logs/array.json", "[1, 2]");

    const UsageReport report = UsageReport::forProject(root);

    EXPECT_EQ(report.totalTokens, 1000 + 500 + 200 + 10);
    EXPECT_DOUBLE_EQ(report.totalCost, 2.75);
    EXPECT_EQ(report.byProvider,
              (QList<Row>{
                  {"claude", "claude", 1500, 2.0}, {"openai", "openai", 200, 0.5}, {"unknown", "unknown", 10, 0.25}}));
    // Sonnet has 600 + 300 = 900 because the entry of type "tool" is left out, while haiku's entry
    // without a type counts. The entry without a model gives 5 + 5 = 10 under "unknown" at no
    // cost, since its cost_usd isn't an iteration_cost_usd.
    EXPECT_EQ(report.byModel, (QList<Row>{{"claude-sonnet-4-6", "claude-sonnet-4-6", 900, 1.25},
                                          {"claude-haiku-4-5", "claude-haiku-4-5", 600, 0.75},
                                          {"gpt-5.4", "gpt-5.4", 10, 0},
                                          {"unknown", "unknown", 10, 0}}));
    // The second file has no date: its name stands in; the greatest text comes first.
    EXPECT_EQ(report.byDate,
              (QList<Row>{{"2026-03-02", "2026-03-02", 10, 0.25}, {"2026-03-01", "2026-03-01", 1700, 2.5}}));
}

TEST(UsageReportTest, a_project_without_logs_gives_the_empty_report)
{
    TempProject parent;
    parent.mkdir("empty");
    const UsageReport report = UsageReport::forProject(parent.filePath("empty"));
    EXPECT_EQ(report.totalTokens, 0);
    EXPECT_EQ(report.totalCost, 0);
    EXPECT_TRUE(report.byProvider.isEmpty() && report.byModel.isEmpty() && report.byDate.isEmpty());
}

TEST(UsageReportTest, totals_of_every_project_beside_the_current_one)
{
    TempProject parent;
    parent.write("alpha/usage_logs/a.json", firstDay);
    parent.write("beta/usage_logs/b.json",
                 R"({"sessions": [{"totals": {"input_tokens": 5, "output_tokens": 5, "cost_usd": 9.5}}]})");
    parent.write("zero/usage_logs/z.json", R"({"sessions": [{"totals": {"input_tokens": 0, "cost_usd": 0}}]})");
    parent.write("nosessions/usage_logs/n.json", R"({"date": "2026-01-01"})");
    parent.mkdir("nologs");
    parent.write("plain-file.json", firstDay);

    const auto projects = UsageReport::allProjectTotals(parent.filePath("alpha"));

    // Only alpha and beta remain: zero adds up to nothing, nosessions has no sessions, nologs has
    // no logs, and plain-file.json isn't a folder.
    ASSERT_EQ(projects.size(), 2);
    // Beta leads with 10 tokens against 1700, so tokens don't set the order; its cost is the
    // higher one, 9.5 against 2.5.
    EXPECT_EQ(projects[0], (UsageReport::ProjectTotals{parent.filePath("beta"), "beta", 10, 9.5, false}));
    EXPECT_EQ(projects[1], (UsageReport::ProjectTotals{parent.filePath("alpha"), "alpha", 1700, 2.5, true}));

    const auto fromAnEmptyProject = UsageReport::allProjectTotals(parent.filePath("nologs"));
    ASSERT_EQ(fromAnEmptyProject.size(), 2);
    EXPECT_FALSE(fromAnEmptyProject[0].isCurrent || fromAnEmptyProject[1].isCurrent);
}

} // namespace
