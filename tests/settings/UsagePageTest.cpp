/*
 * Checks the usage page against log files written into a temporary folder of projects. A test
 * writes logs, opens the page on one project and reads the figures from labels found by object
 * name. Credit tests type into the fields and look at both the settings store and the line
 * comparing credit with logged spend. The final test checks cost formatting and credit parsing
 * directly, without a page.
 */
#include "settings/UsagePage.h"

#include "chrome/SettingsFormSection.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using vantle::test::TempProject;

namespace {

// The tokens add up to 1000 + 500 + 200 + 0 = 1700, shown as "1.7k". The cost is 2.00004, which
// reads "$2.0000" at four decimals. The second session has no iterations, so it names no model.
const QByteArray alphaLog = R"({"date": "2026-03-01", "sessions": [
  {"provider": "claude", "totals": {"input_tokens": 1000, "output_tokens": 500, "cost_usd": 2.0},
   "iterations": [{"model": "claude-sonnet-4-6", "input_tokens": 1000, "output_tokens": 500, "iteration_cost_usd": 2.0}]},
  {"provider": "unknown", "totals": {"input_tokens": 200, "output_tokens": 0, "cost_usd": 0.00004}}
]})";

class UsagePageTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    // The page goes first, so it is no longer there to react when the settings under it change.
    // Credits and the project root are then put back, since a value left behind could show up in
    // the next test.
    void TearDown() override
    {
        page.reset();
        for (Provider p : nonEdgeProviders())
            settings.setProviderCredit(p, 0);
        resetProjectRootForTesting();
    }

    // The root is set before the page is built because the page is handed the root at
    // construction. Opening again replaces the previous page.
    UsagePage &openOn(const QString &project)
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project), true);
        page = std::make_unique<UsagePage>(settings, theme, projectStore.root());
        page->resize(640, 1400);
        page->show();
        return *page;
    }
    // Gives null when the page has no child of that name and type, so callers dereference it only
    // for widgets they expect to exist.
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return page->findChild<T *>(name);
    }
    // Asks whether the widget would be visible within the page, whatever the state of the window
    // itself. A missing widget and a hidden one both give false.
    bool shown(const QString &name) const
    {
        QWidget *found = find(name);
        return found && found->isVisibleTo(page.get());
    }
    // A section that does not exist gives an empty list. One without a card, such as a credit
    // line, is read whole.
    QStringList texts(const QString &section) const
    {
        QStringList all;
        if (QWidget *s = find(section)) {
            // Only the rows: the card, without the section's header and footer.
            if (QWidget *card = s->findChild<QWidget *>("settingsFormCard"))
                s = card;
            for (auto *label : s->findChildren<QLabel *>())
                all << label->text();
        }
        return all;
    }
    // Selecting everything and pressing Backspace empties the field, then the characters arrive
    // one at a time, as from a keyboard. An empty text therefore just clears the field.
    static void retype(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
    vantle::test::TestTheme theme;
    TempProject parent;
    std::unique_ptr<UsagePage> page;
};

TEST_F(UsagePageTest, figures_of_this_project_and_of_the_projects_beside_it)
{
    parent.write("alpha/usage_logs/a.json", alphaLog);
    parent.write("beta/usage_logs/b.json",
                 R"({"sessions": [{"totals": {"input_tokens": 3, "output_tokens": 2, "cost_usd": 10}}]})");
    openOn(parent.filePath("alpha"));

    EXPECT_EQ(find<SettingsFormSection>("totals")->header(), QStringLiteral("Totals · alpha"));
    EXPECT_EQ(find<QLabel>("totalTokens")->text(), QStringLiteral("1.7k"));
    EXPECT_EQ(find<QLabel>("totalCost")->text(), QStringLiteral("$2.0000"));

    const QStringList projects = texts("byProject");
    // Beta has 3 + 2 = 5 tokens and costs $10, and is listed ahead of the open project alpha at
    // $2. Together that is 1705 tokens, still "1.7k", and $12.0000.
    EXPECT_EQ(projects, (QStringList{"beta", "5", "$10.0000", "alpha", "open", "1.7k", "$2.0000", "All projects",
                                     "1.7k", "$12.0000"}))
        << projects.join(" | ").toStdString();
    EXPECT_TRUE(texts("byProvider").contains("<$0.0001")) << "the unknown provider's tiny cost";
    EXPECT_TRUE(texts("byModel").contains("claude-sonnet-4-6"));
    EXPECT_TRUE(texts("byDate").contains("2026-03-01"));
    EXPECT_FALSE(shown("emptyState"));
}

TEST_F(UsagePageTest, a_project_without_usage_shows_the_empty_state)
{
    parent.mkdir("lonely");
    openOn(parent.filePath("lonely"));

    EXPECT_EQ(find<QLabel>("totalTokens")->text(), QStringLiteral("0"));
    EXPECT_EQ(find<QLabel>("totalCost")->text(), QStringLiteral("$0.0000"));
    for (const char *absent : {"byProject", "byProvider", "byModel", "byDate"})
        EXPECT_FALSE(shown(absent)) << absent;
    // The section checks above would also pass if those names did not exist. This one requires a
    // widget that is present and shown.
    ASSERT_TRUE(shown("emptyState"));
    EXPECT_TRUE(find<QLabel>("emptyText")->text().contains("<code>agent</code>"));
    EXPECT_TRUE(shown("credits"));
}

TEST_F(UsagePageTest, refresh_reads_the_logs_again)
{
    parent.mkdir("alpha");
    openOn(parent.filePath("alpha"));
    // Written after the page was opened, so the page has already read an empty project.
    parent.write("alpha/usage_logs/a.json", alphaLog);
    EXPECT_EQ(find<QLabel>("totalTokens")->text(), QStringLiteral("0")) << "figures change only on a refresh";

    QTest::mouseClick(find<QToolButton>("refreshUsage"), Qt::LeftButton);

    EXPECT_EQ(find<QLabel>("totalTokens")->text(), QStringLiteral("1.7k"));
    EXPECT_FALSE(shown("emptyState"));
}

TEST_F(UsagePageTest, credit_is_stored_per_keystroke_and_set_against_the_logged_spend)
{
    parent.write("alpha/usage_logs/a.json", alphaLog);
    // Stored before the page is built, to see at the end that the field picks up an existing
    // credit.
    settings.setProviderCredit(Provider::openai, 12.5);
    openOn(parent.filePath("alpha"));
    auto *claude = find<QLineEdit>("credit.claude");
    ASSERT_NE(claude, nullptr);
    EXPECT_EQ(claude->text(), QString());
    EXPECT_FALSE(shown("creditLine.claude"));

    retype(claude, "25");
    // No Return was pressed, so typing alone must have stored the value.
    EXPECT_EQ(settings.providerCredit(Provider::claude), 25);
    ASSERT_TRUE(shown("creditLine.claude"));
    EXPECT_TRUE(texts("creditLine.claude").contains("spent $2.0000"));
    // The pointer is used again after the next edit, so the line has to update its label and not
    // rebuild it. With $2 spent, a credit of 25 leaves 23.
    auto *remaining = find("creditLine.claude")->findChild<QLabel *>("remaining");
    EXPECT_EQ(remaining->text(), QStringLiteral("remaining $23.0000"));
    EXPECT_FALSE(remaining->property("overdrawn").toBool());

    retype(claude, "1.5");
    // 1.5 - 2 = -0.5: the remainder goes below zero, is not clamped, and marks the label as
    // overdrawn.
    EXPECT_EQ(remaining->text(), QStringLiteral("remaining $-0.5000"));
    EXPECT_TRUE(remaining->property("overdrawn").toBool());
    EXPECT_EQ(remaining->palette().color(QPalette::WindowText), Color::fromHex(theme.palette().error));

    retype(claude, "");
    // An empty field is stored as 0, which means no credit and hides the line.
    EXPECT_EQ(settings.providerCredit(Provider::claude), 0);
    EXPECT_FALSE(shown("creditLine.claude"));

    // A stored credit shows in a fresh page, and Return without an edit keeps it.
    auto *openai = find<QLineEdit>("credit.openai");
    EXPECT_EQ(openai->text(), QStringLiteral("12.5"));
    EXPECT_TRUE(texts("creditLine.openai").contains("spent $0.0000")) << "no openai spend is logged";
    openai->setFocus();
    QTest::keyClick(openai, Qt::Key_Return);
    EXPECT_EQ(settings.providerCredit(Provider::openai), 12.5);
}

TEST(UsagePageRules, cost_texts_and_credit_parsing)
{
    // Zero and negative costs read as "$0.0000". A positive cost below 0.0001 gets the "<" form so
    // that it does not look like nothing, and 0.0001 itself is printed normally.
    const std::pair<double, const char *> costs[]
        = {{0, "$0.0000"}, {-1, "$0.0000"}, {0.00004, "<$0.0001"}, {0.0001, "$0.0001"}, {1.5, "$1.5000"}};
    for (const auto &[cost, text] : costs)
        EXPECT_EQ(UsagePage::costText(cost), QString::fromLatin1(text)) << cost;

    // Surrounding spaces, signs and exponents are accepted, so " 2.5e1 " gives 25, and negative
    // values are kept. Text that is not wholly a plain decimal number gives 0, including commas,
    // units, hex and infinity.
    const std::pair<const char *, double> credits[] = {
        {"25", 25},   {" 2.5e1 ", 25}, {"+3", 3}, {"-2", -2}, {".5", 0.5}, {"1,5", 0},
        {"1,500", 0}, {"12abc", 0},    {"$5", 0}, {"", 0},    {"inf", 0},  {"0x10", 0},
    };
    for (const auto &[text, value] : credits)
        EXPECT_EQ(UsagePage::parseCredit(QString::fromLatin1(text)), value) << text;
}

} // namespace
