#include "extensions/SlashSpec.h"

#include <QtConcurrent/QtConcurrent>
#include <gtest/gtest.h>

namespace {

QStringList namesOf(const QList<SlashSpec> &rows)
{
    QStringList names;
    for (const SlashSpec &row : rows)
        names.append(row.name);
    return names;
}

TEST(SlashSpecTest, the_table_holds_the_twenty_commands_in_menu_order_by_kind)
{
    const QStringList expected{u"review"_qs,  u"explain"_qs, u"fix"_qs,      u"build"_qs,
                               u"test"_qs,    u"deploy"_qs,  u"pipeline"_qs, u"project_usage_report"_qs,
                               u"version"_qs, u"clear"_qs,   u"commit"_qs,   u"git-create-pr"_qs,
                               u"help"_qs,    u"cost"_qs,    u"crash"_qs,    u"doctor"_qs,
                               u"mcp"_qs,     u"skills"_qs,  u"plugins"_qs,  u"plugin"_qs};
    EXPECT_EQ(namesOf(SlashSpec::table()), expected);
    for (int row = 0; row < SlashSpec::table().size(); ++row) {
        const SlashSpec &spec = SlashSpec::table()[row];
        const SlashKind kind = row < 7 ? SlashKind::prompt : row < 10 ? SlashKind::local : SlashKind::localHTML;
        EXPECT_EQ(spec.kind, kind) << spec.name.toStdString();
        EXPECT_FALSE(spec.details.isEmpty()) << spec.name.toStdString();
        EXPECT_FALSE(spec.examples.isEmpty()) << spec.name.toStdString();
    }
}

TEST(SlashSpecTest, six_prompt_commands_notify_when_done_and_a_line_is_matched_by_its_start)
{
    QStringList notifying;
    for (const SlashSpec &spec : SlashSpec::table()) {
        if (spec.notifiesWhenDone)
            notifying.append(spec.name);
    }
    EXPECT_EQ(notifying,
              (QStringList{u"review"_qs, u"explain"_qs, u"fix"_qs, u"build"_qs, u"test"_qs, u"pipeline"_qs}));

    const struct
    {
        const char *line;
        bool notifies;
    } lines[] = {
        {"/build", true},   {"/test the parser", true}, {"/builder", true}, // a longer word counts too
        {"/deploy", false}, {"/version", false},        {"/help", false},   {"build", false}, {"/Build", false},
        {"", false},        {" /review", false},
    };
    for (const auto &l : lines)
        EXPECT_EQ(SlashSpec::isNotifyWorthyLine(QString::fromUtf8(l.line)), l.notifies) << l.line;
}

TEST(SlashSpecTest, find_matches_whole_names_exactly)
{
    const std::map<QString, int> found{{u"review"_qs, 0}, {u"plugin"_qs, 19}, {u"plugins"_qs, 18}};
    for (const auto &[name, row] : found) {
        ASSERT_TRUE(SlashSpec::find(name).has_value()) << name.toStdString();
        EXPECT_EQ(*SlashSpec::find(name), SlashSpec::table()[row]);
    }
    for (const QString &name : {u"Review"_qs, u"/review"_qs, QString(), u"plug"_qs})
        EXPECT_FALSE(SlashSpec::find(name).has_value()) << name.toStdString();
}

TEST(SlashSpecTest, help_entries_follow_the_table_with_the_kinds_groups)
{
    const QList<HelpEntry> entries = SlashSpec::helpEntries();
    ASSERT_EQ(entries.size(), 20);
    EXPECT_EQ(entries[0].id, u"slash-review"_qs);
    EXPECT_EQ(entries[0].label, u"/review"_qs);
    EXPECT_EQ(entries[0].group, u"Slash · routed to the agent"_qs);
    EXPECT_EQ(entries[0].details, SlashSpec::table()[0].details);
    EXPECT_EQ(entries[7].group, u"Slash · local (text)"_qs);
    EXPECT_EQ(entries[19].group, u"Slash · local (card)"_qs);
    EXPECT_EQ(entries[19].examples.size(), 2);
}

TEST(SlashSpecTest, the_menu_offers_rows_whose_name_begins_with_the_typed_word)
{
    const std::map<QString, QStringList> cases{
        {u"/p"_qs, {u"pipeline"_qs, u"project_usage_report"_qs, u"plugins"_qs, u"plugin"_qs}},
        {u"/PL"_qs, {u"plugins"_qs, u"plugin"_qs}},
        {u"/build x"_qs, {}},
        {u"/zz"_qs, {}},
        {u"build"_qs, {}},
    };
    for (const auto &[text, names] : cases)
        EXPECT_EQ(namesOf(SlashSpec::matches(text)), names) << text.toStdString();
    EXPECT_EQ(SlashSpec::matches(u"/"_qs).size(), 20);
}

TEST(SlashSpecTest, kinds_round_trip_through_their_text)
{
    for (SlashKind kind : {SlashKind::prompt, SlashKind::local, SlashKind::localHTML})
        EXPECT_EQ(slashKindFromRaw(rawValue(kind)), kind);
    EXPECT_FALSE(slashKindFromRaw(u"Prompt"_qs).has_value());
}

TEST(SlashSpecTest, concurrent_first_readers_share_one_table)
{
    QList<QFuture<const QList<SlashSpec> *>> readers;
    for (int i = 0; i < 4; ++i)
        readers.append(QtConcurrent::run([] { return &SlashSpec::table(); }));
    for (auto &reader : readers)
        EXPECT_EQ(reader.result(), &SlashSpec::table());
}

} // namespace
