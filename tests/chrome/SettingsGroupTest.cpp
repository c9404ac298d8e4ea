/*
 * Checks that a settings group keeps its rows in order, can list those of one type, and loses a
 * row as soon as it is detached, although the row object lives on until deferred deletion.
 */
#include "chrome/DetachAndDeleteLater.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

TEST(SettingsGroupTest, rows_of_one_type_come_in_the_order_added)
{
    SettingsGroup group;
    auto *first = new SettingsRow(QStringLiteral("plus.circle"), QStringLiteral("First"));
    auto *second = new SettingsRow(QStringLiteral("plus.circle"), QStringLiteral("Second"));
    group.addRow(first);
    // A plain label between the two rows must be skipped by the typed lookup yet counted among all
    // rows.
    group.addRow(new QLabel(QStringLiteral("not a row")));
    group.addRow(second);

    EXPECT_EQ(group.rowsOf<SettingsRow>(), (QList<SettingsRow *>{first, second}));
    EXPECT_EQ(group.rows().size(), 3);
}

TEST(SettingsGroupTest, a_detached_row_leaves_the_group_at_once_and_is_deleted_by_the_event_loop)
{
    SettingsGroup group;
    group.show();
    auto *row = new QLabel(QStringLiteral("row"));
    group.addRow(row);
    const QPointer<QLabel> watched(row);

    detachAndDeleteLater(row);

    // The row still exists at this point, so it may be read until the deferred deletion is
    // delivered below.
    ASSERT_FALSE(watched.isNull());
    EXPECT_EQ(row->parent(), nullptr);
    EXPECT_TRUE(row->isHidden());
    EXPECT_TRUE(group.rows().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

} // namespace
