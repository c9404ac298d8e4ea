#include "extensions/CustomCommandStore.h"

#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

CustomCommand command(const QString &name, const QString &prompt, bool enabled = true)
{
    CustomCommand made = CustomCommand::made();
    made.name = name;
    made.prompt = prompt;
    made.enabled = enabled;
    return made;
}

QByteArray storedList()
{
    return scopedDefaults().value(QString::fromLatin1(CustomCommandStore::kList)).toByteArray();
}

TEST(CustomCommandTest, names_keep_only_letters_digits_and_hyphens_in_lower_case)
{
    const std::map<QString, QString> cases{
        {u"/Stand Up!"_qs, u"standup"_qs},
        {u"/Deploy Prod"_qs, u"deployprod"_qs},
        {u"run_tests"_qs, u"runtests"_qs},
        {u"!!!"_qs, QString()},
        {u"\tExplain-It\u00a0"_qs, u"explain-it"_qs},
        {u"Überprüfen"_qs, u"überprüfen"_qs},
    };
    for (const auto &[typed, normal] : cases)
        EXPECT_EQ(CustomCommand::normalizeName(typed), normal) << typed.toStdString();
}

TEST(CustomCommandTest, decoding_fills_missing_keys_and_refuses_wrong_types)
{
    const auto decoded = CustomCommand::fromJson(QJsonObject{{u"name"_qs, u"Stand Up"_qs}});
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(decoded->id.isEmpty());
    EXPECT_EQ(decoded->name, u"Stand Up"_qs); // decoding keeps the name as stored
    EXPECT_TRUE(decoded->enabled);
    EXPECT_FALSE(CustomCommand::fromJson(QJsonObject{{u"enabled"_qs, u"yes"_qs}}).has_value());
    EXPECT_FALSE(CustomCommand::fromJson(QJsonObject{{u"prompt"_qs, 3}}).has_value());
    const CustomCommand original = command(u"standup"_qs, u"Summarise"_qs, false);
    EXPECT_EQ(CustomCommand::fromJson(original.toJson()), original);
}

TEST(CustomCommandStoreTest, saved_commands_are_normalised_kept_in_order_and_found_when_enabled)
{
    AccountScope accountScope;
    CustomCommandStore store{accountScope};
    CustomCommand first = command(u"/Stand Up!"_qs, u"first"_qs, false);
    store.upsert(first);
    store.upsert(command(u"STANDUP"_qs, u"second"_qs));
    store.upsert(command(u"other"_qs, u"third"_qs));
    ASSERT_EQ(store.commands().size(), 3);
    EXPECT_EQ(store.commands()[0].name, u"standup"_qs);

    // The disabled command yields to the next enabled one of the same normal name.
    EXPECT_EQ(store.lookup(u"StandUp"_qs)->prompt, u"second"_qs);
    EXPECT_FALSE(store.lookup(u"stand-up"_qs).has_value());
    store.setEnabled(first.id, true);
    EXPECT_EQ(store.lookup(u"standup"_qs)->prompt, u"first"_qs);

    // An edit keeps its place and takes all its fields, the flag included;
    // the list reloads from what was written.
    first.prompt = u"edited"_qs;
    store.upsert(first);
    CustomCommandStore reloaded{accountScope};
    EXPECT_EQ(reloaded.commands(), store.commands());
    EXPECT_EQ(reloaded.commands()[0].prompt, u"edited"_qs);
    EXPECT_FALSE(reloaded.commands()[0].enabled);

    store.remove(first.id);
    EXPECT_EQ(store.commands().size(), 2);
}

TEST(CustomCommandStoreTest, a_scope_switch_swaps_the_list)
{
    AccountScope accountScope;
    CustomCommandStore store{accountScope};
    store.upsert(command(u"guestonly"_qs, u"guest prompt"_qs));
    QSignalSpy changed(&store, &CustomCommandStore::commandsChanged);
    setActiveAccountScope(accountScope, u"acct-custom"_qs);
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_TRUE(store.commands().isEmpty());
    store.upsert(command(u"accountonly"_qs, u"account prompt"_qs));
    setActiveAccountScope(accountScope, {});
    ASSERT_TRUE(waitUntil([&] { return store.lookup(u"guestonly"_qs).has_value(); }));
    EXPECT_FALSE(store.lookup(u"accountonly"_qs).has_value());
}

TEST(CustomCommandStoreTest, an_unreadable_entry_is_skipped_and_written_back_unchanged)
{
    AccountScope accountScope;
    const QJsonArray stored{QJsonObject{{u"name"_qs, u"good"_qs}, {u"prompt"_qs, u"p"_qs}},
                            QJsonObject{{u"name"_qs, 42}}, u"not a command"_qs};
    scopedDefaults().setValue(QString::fromLatin1(CustomCommandStore::kList),
                              QJsonDocument(stored).toJson(QJsonDocument::Compact));
    CustomCommandStore store{accountScope};
    ASSERT_EQ(store.commands().size(), 1);
    store.upsert(command(u"added"_qs, u"q"_qs));
    const QJsonArray written = QJsonDocument::fromJson(storedList()).array();
    ASSERT_EQ(written.size(), 4);
    EXPECT_TRUE(written.contains(stored[1]));
    EXPECT_TRUE(written.contains(stored[2]));
}

TEST(CustomCommandStoreTest, a_stored_value_that_is_no_list_is_set_aside_before_a_save)
{
    AccountScope accountScope;
    const QByteArray broken = "{\"name\": \"half";
    scopedDefaults().setValue(QString::fromLatin1(CustomCommandStore::kList), broken);
    CustomCommandStore store{accountScope};
    EXPECT_TRUE(store.commands().isEmpty());
    store.upsert(command(u"fresh"_qs, u"p"_qs));
    EXPECT_EQ(scopedDefaults().value(QString::fromLatin1(CustomCommandStore::kListSetAside)).toByteArray(), broken);
    EXPECT_EQ(QJsonDocument::fromJson(storedList()).array().size(), 1);
}

} // namespace
} // namespace vantle::test
