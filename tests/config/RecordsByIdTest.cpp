#include "config/RecordsById.h"

#include <gtest/gtest.h>

namespace {

struct Entry
{
    QString id;
    QString text;
    bool operator==(const Entry &) const = default;
};

// A stored list may hold an id twice (hand-edited or written by an older
// build): an edit touches the first, a removal every one.
const QList<Entry> Twice{{u"A"_qs, u"first"_qs}, {u"B"_qs, u"other"_qs}, {u"A"_qs, u"second"_qs}};

TEST(RecordsByIdTest, edits_touch_the_first_of_an_id_and_removal_every_one)
{
    EXPECT_EQ(RecordsById::find(Twice, u"A"_qs), &Twice[0]);
    EXPECT_EQ(RecordsById::find(Twice, u"C"_qs), nullptr);

    QList<Entry> list = Twice;
    RecordsById::upsert(list, Entry{u"A"_qs, u"new"_qs});
    RecordsById::upsert(list, Entry{u"C"_qs, u"added"_qs});
    EXPECT_EQ(list, (QList<Entry>{{u"A"_qs, u"new"_qs}, {u"B"_qs, u"other"_qs}, {u"A"_qs, u"second"_qs},
                                  {u"C"_qs, u"added"_qs}}));

    list = Twice;
    EXPECT_TRUE(RecordsById::edit(list, u"A"_qs, [](Entry &entry) { entry.text = u"edited"_qs; }));
    EXPECT_FALSE(RecordsById::edit(list, u"C"_qs, [](Entry &entry) { entry.text = u"never"_qs; }));
    EXPECT_EQ(list, (QList<Entry>{{u"A"_qs, u"edited"_qs}, {u"B"_qs, u"other"_qs}, {u"A"_qs, u"second"_qs}}));

    list = Twice;
    RecordsById::remove(list, u"A"_qs);
    EXPECT_EQ(list, (QList<Entry>{{u"B"_qs, u"other"_qs}}));
}

} // namespace
