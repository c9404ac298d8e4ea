#include "core/LaterPass.h"
#include "core/LaterSync.h"
#include "support/Wait.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

using vantle::test::waitUntil;

// Syncs asked for several times before their pass run once each, together in
// one job after what was posted with them; one whose owner went is skipped;
// a sync that asks for another one leaves it for a pass of its own.
TEST(LaterSyncTest, syncs_asked_for_in_a_turn_run_once_each_in_one_later_pass)
{
    LaterPass later;
    QObject owner;
    QStringList log;
    auto *header = new LaterSync(later, &owner, [&] { log << QStringLiteral("header"); });
    auto gone = std::make_unique<QObject>();
    auto *goneSync = new LaterSync(later, gone.get(), [&] { log << QStringLiteral("gone"); });
    auto *composer = new LaterSync(later, &owner, [&] {
        log << QStringLiteral("composer");
        if (log.count(QStringLiteral("composer")) == 1) {
            header->request();
            QMetaObject::invokeMethod(
                &owner, [&] { log << QStringLiteral("posted by the composer"); }, Qt::QueuedConnection);
        }
    });
    header->request();
    goneSync->request();
    composer->request();
    header->request();
    composer->request();
    gone.reset();
    QMetaObject::invokeMethod(
        &owner, [&] { log << QStringLiteral("posted with them"); }, Qt::QueuedConnection);
    EXPECT_TRUE(header->isPending());

    ASSERT_TRUE(waitUntil([&] { return log.size() == 5; })) << log.join(u", ").toStdString();
    EXPECT_EQ(log,
              (QStringList{QStringLiteral("posted with them"), QStringLiteral("header"), QStringLiteral("composer"),
                           QStringLiteral("posted by the composer"), QStringLiteral("header")}));
    EXPECT_FALSE(header->isPending());
    EXPECT_FALSE(composer->isPending());
    EXPECT_TRUE(later.isEmpty());
}
