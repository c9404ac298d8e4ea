/*
 * Checks how SpecItemList reads and edits a list of item objects kept under a key of an element's
 * props. Edits leave the given props alone and return changed ones, or nothing when the item
 * cannot be reached, so a caller has to test the result before using it. Reading is forgiving
 * instead: a list or field of the wrong kind comes back as empty or false.
 */
#include "design-screen/SpecItemList.h"

#include <gtest/gtest.h>

namespace {

const QJsonObject shareItem{{"label", "Share"}, {"icon", "square.and.arrow.up"}, {"action", "alert:Shared"}};
const QJsonObject deleteItem{{"label", "Delete"}, {"icon", "trash"}, {"destructive", true}};
// Matches the item that withNewItem appends, so a change to those defaults has to be made here
// too.
const QJsonObject newItem{{"label", "New Item"}, {"icon", "circle"}};

} // namespace

TEST(SpecItemListTest, OnlyAListOfObjectsReadsAsItems)
{
    struct Case
    {
        QJsonValue stored;
        qsizetype count;
    };
    // A single entry that is not an object empties the whole result, so a mixed list gives 0 items
    // and not 1. Undefined stands for a missing key.
    const Case cases[] = {
        {QJsonArray{shareItem, deleteItem}, 2},
        {QJsonArray{}, 0},
        {QJsonValue::Undefined, 0},
        {shareItem, 0},
        {QJsonArray{shareItem, "Delete"}, 0},
        {QJsonArray{"a", "b"}, 0},
        {"items", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SpecItemList::items(QJsonObject{{"items", c.stored}}, "items").size(), c.count);
}

TEST(SpecItemListTest, FieldEditsChangeOneItemAndKeepTheRest)
{
    const QJsonObject props{{"label", "Options"}, {"items", QJsonArray{shareItem, deleteItem}}};

    // An empty label is a value like any other: the key is kept with "" and not removed.
    const auto relabelled = SpecItemList::withItemField(props, "items", 0, "label", "");
    ASSERT_TRUE(relabelled);
    QJsonObject expectedFirst = shareItem;
    expectedFirst.insert("label", "");
    EXPECT_EQ(relabelled->value("items"), QJsonValue(QJsonArray{expectedFirst, deleteItem}))
        << "action kept, empty label stored";
    EXPECT_EQ(relabelled->value("label"), QJsonValue("Options"));

    const auto safe = SpecItemList::withItemField(props, "items", 1, "destructive", false);
    ASSERT_TRUE(safe);
    EXPECT_EQ(SpecItemList::items(*safe, "items").at(1).value("destructive"), QJsonValue(false)) << "false is stored";

    // The two indexes just outside a list of two items.
    for (const qsizetype outside : {qsizetype(-1), qsizetype(2)})
        EXPECT_FALSE(SpecItemList::withItemField(props, "items", outside, "label", "x"));
    EXPECT_FALSE(SpecItemList::withItemField(QJsonObject{{"items", QJsonArray{"a"}}}, "items", 0, "label", "x"));
}

TEST(SpecItemListTest, RemovingShiftsTheOthersUp)
{
    const QJsonObject props{{"contextMenu", QJsonArray{deleteItem, shareItem, newItem}}};
    const auto shorter = SpecItemList::withoutItem(props, "contextMenu", 0);
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->value("contextMenu"), QJsonValue(QJsonArray{shareItem, newItem}));
    // The row that showed the second item now edits the first position.
    const auto edited = SpecItemList::withItemField(*shorter, "contextMenu", 0, "icon", "star");
    // The action shows that the edit reached the share item, which moved from position 1 to 0, and
    // kept its other fields.
    EXPECT_EQ(SpecItemList::items(*edited, "contextMenu").at(0).value("action"), QJsonValue("alert:Shared"));
    EXPECT_FALSE(SpecItemList::withoutItem(*shorter, "contextMenu", 2));
}

TEST(SpecItemListTest, AddingAppendsTheNewItemOrReplacesWhatIsNoList)
{
    const QJsonObject none = SpecItemList::withNewItem({}, "items");
    EXPECT_EQ(none.value("items"), QJsonValue(QJsonArray{newItem}));
    EXPECT_EQ(SpecItemList::withNewItem(none, "items").value("items"), QJsonValue(QJsonArray{newItem, newItem}));
    // A list that does not read as items is replaced, so "a" and "b" are gone and the new item
    // stands alone.
    EXPECT_EQ(SpecItemList::withNewItem(QJsonObject{{"items", QJsonArray{"a", "b"}}}, "items").value("items"),
              QJsonValue(QJsonArray{newItem}));
}

TEST(SpecItemListTest, FieldsOfAnotherKindReadAsEmptyOrFalse)
{
    // Nothing is converted: the number 3 is no label, and the text "true" does not make an item
    // destructive.
    const QJsonObject odd{{"label", 3}, {"icon", QJsonArray{}}, {"destructive", "true"}};
    EXPECT_EQ(SpecItemList::label(odd), "");
    EXPECT_EQ(SpecItemList::icon(odd), "");
    EXPECT_FALSE(SpecItemList::isDestructive(odd));
    EXPECT_TRUE(SpecItemList::isDestructive(deleteItem));
}
