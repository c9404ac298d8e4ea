/*
 * Tests a list of records kept as a JSON array in the account's defaults, above all what happens
 * to stored data that cannot be read. load() returns the readable records and writes nothing; the
 * following save() either puts unreadable entries back behind the records or copies the old bytes
 * to a second key. The two calls therefore belong together on one StoredList object, in that
 * order. A small record type that refuses some objects stands in for real ones.
 */
#include "config/StoredList.h"

#include "config/AccountScope.h"
#include "platform/UserDefaults.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

constexpr auto ListKey = "test.stored.list";
constexpr auto SetAsideKey = "test.stored.list.unreadable";

// A record that reads only an object whose "name" is text.
struct Named
{
    QString name;

    QJsonObject toJson() const { return {{QStringLiteral("name"), name}}; }
    // Returning nullopt is how a record marks an entry as unreadable. Without the isString()
    // check, {"name":7} would load with an empty name and the 7 would be lost at the next save.
    static std::optional<Named> fromJson(const QJsonObject &object)
    {
        const QJsonValue name = object.value(QStringLiteral("name"));
        if (!name.isString())
            return std::nullopt;
        return Named{name.toString()};
    }
    bool operator==(const Named &) const = default;
};

QStringList names(const QList<Named> &records)
{
    QStringList list;
    for (const Named &record : records)
        list.append(record.name);
    return list;
}

class StoredListTest : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        scopedDefaults().remove(QString::fromLatin1(ListKey));
        scopedDefaults().remove(QString::fromLatin1(SetAsideKey));
    }
    static QVariant stored(const char *key) { return scopedDefaults().value(QString::fromLatin1(key)); }
};

TEST_F(StoredListTest, loads_what_it_can_read_and_saves_the_rest_back_or_sets_it_aside)
{
    // Two good entries around two bad ones: an object whose name is a number, and a bare text that
    // is no object at all.
    const QByteArray goodAroundBad = R"([{"name":"a"},{"name":7},"b",{"name":"c"}])";
    const struct
    {
        const char *name;
        // Nullopt leaves the key absent, which is a different case from a stored "[]".
        std::optional<QByteArray> stored;
        UnreadableEntry policy;
        QStringList loaded;
        // The exact bytes expected after "new" is appended and saved. Kept entries go last, so
        // "new" lands after "c" and before {"name":7} and "b".
        QByteArray savedWithNew;
        // Nullopt means that the second key must not exist at all, not merely be empty.
        std::optional<QByteArray> setAside;
    } rows[] = {
        {"nothing stored", std::nullopt, UnreadableEntry::keptAsStored, {}, R"([{"name":"new"}])", std::nullopt},
        {"an empty list", "[]", UnreadableEntry::keptAsStored, {}, R"([{"name":"new"}])", std::nullopt},
        {"bad entries kept after the good ones",
         goodAroundBad,
         UnreadableEntry::keptAsStored,
         {"a", "c"},
         R"([{"name":"a"},{"name":"c"},{"name":"new"},{"name":7},"b"])",
         std::nullopt},
        {"a bad entry spoils the list",
         goodAroundBad,
         UnreadableEntry::spoilsTheList,
         {},
         R"([{"name":"new"}])",
         goodAroundBad},
        {"a good list either way",
         R"([{"name":"a"}])",
         UnreadableEntry::spoilsTheList,
         {"a"},
         R"([{"name":"a"},{"name":"new"}])",
         std::nullopt},
        {"corrupt bytes", "[{\"name\": ", UnreadableEntry::keptAsStored, {}, R"([{"name":"new"}])", "[{\"name\": "},
        {"an object, not a list",
         R"({"name":"a"})",
         UnreadableEntry::keptAsStored,
         {},
         R"([{"name":"new"}])",
         R"({"name":"a"})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        clear();
        if (row.stored)
            scopedDefaults().setValue(QString::fromLatin1(ListKey), *row.stored);

        StoredList<Named> list({ListKey, SetAsideKey}, "Test list", row.policy);
        QList<Named> records = list.load();
        // Has to be read between load and save, because the save replaces the value.
        const QVariant afterLoad = stored(ListKey);
        records.append(Named{QStringLiteral("new")});
        list.save(records);

        // Leaves out the "new" record appended above, so only what load() returned is compared.
        EXPECT_EQ(names(records.mid(0, records.size() - 1)), row.loaded);
        EXPECT_EQ(afterLoad.toByteArray(), row.stored.value_or(QByteArray())) << "a load writes nothing";
        EXPECT_EQ(stored(ListKey).typeId(), QMetaType::QByteArray);
        EXPECT_EQ(stored(ListKey).toByteArray(), row.savedWithNew);
        EXPECT_EQ(stored(SetAsideKey).isValid(), row.setAside.has_value());
        EXPECT_EQ(stored(SetAsideKey).toByteArray(), row.setAside.value_or(QByteArray()));
    }
}

TEST_F(StoredListTest, sets_aside_once_and_without_a_key_replaces_what_it_cannot_read)
{
    scopedDefaults().setValue(QString::fromLatin1(ListKey), QByteArray("not json"));
    StoredList<Named> kept({ListKey, SetAsideKey}, "Test list");
    kept.load();
    kept.save({Named{QStringLiteral("one")}});
    // Replaces the copy with a marker. If the second save set the old bytes aside again, "not
    // json" would be back in place of "cleared".
    scopedDefaults().setValue(QString::fromLatin1(SetAsideKey), QByteArray("cleared"));
    kept.save({Named{QStringLiteral("two")}});
    EXPECT_EQ(stored(SetAsideKey).toByteArray(), QByteArray("cleared")) << "set aside by the first save only";

    clear();
    scopedDefaults().setValue(QString::fromLatin1(ListKey), QByteArray("not json"));
    // Without a second key there is nowhere to keep the old bytes: the save simply overwrites "not
    // json".
    StoredList<Named> replaced({ListKey}, "Test list");
    EXPECT_TRUE(replaced.load().isEmpty());
    replaced.save({Named{QStringLiteral("one")}});
    EXPECT_EQ(stored(ListKey).toByteArray(), QByteArray(R"([{"name":"one"}])"));
    EXPECT_FALSE(stored(SetAsideKey).isValid());
}

TEST_F(StoredListTest, encode_and_decode_are_the_stored_form)
{
    const QList<Named> records{Named{QStringLiteral("a")}, Named{QStringLiteral("b")}};
    // The second argument holds raw JSON values, which are written after the records just as
    // save() does with kept entries.
    const QByteArray bytes = StoredList<Named>::encode(records, QJsonArray{3});
    EXPECT_EQ(bytes, QByteArray(R"([{"name":"a"},{"name":"b"},3])"));

    const auto kept = StoredList<Named>::decode(bytes, UnreadableEntry::keptAsStored);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->records, records);
    EXPECT_EQ(kept->unreadable, QJsonArray{3});
    // The same bytes give no result under the strict policy, since the 3 is not a record. "{}"
    // fails even under the lenient one: it is valid JSON but not a list, so there are no entries
    // to keep.
    EXPECT_FALSE(StoredList<Named>::decode(bytes, UnreadableEntry::spoilsTheList));
    EXPECT_FALSE(StoredList<Named>::decode("{}", UnreadableEntry::keptAsStored));
}

} // namespace
