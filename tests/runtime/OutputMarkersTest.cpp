/*
 * Checks that marker lines are taken out of a runtime's output and put to use: image paths are
 * returned in order, and token counts are added to the UsageStore, also when the call comes from a
 * worker thread.
 */
#include "config/AccountScope.h"
#include "runtime/OutputMarkers.h"
#include "accounts/UsageStore.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QtConcurrent>
#include <gtest/gtest.h>

namespace {

TEST(OutputMarkers, TakesUsageAndImageLinesOut)
{
    AccountScope accountScope;
    UsageStore store{accountScope};
    const qint64 before = store.totalTokens();

    const auto consumed = OutputMarkers::consumeOutputMarkers(
        QStringLiteral(
            "  @@USAGE@@ {\"input_tokens\":10,\"output_tokens\":5}\n@@IMAGE@@ shots/a.png \nkeep  \n\t@@IMAGE@@  \n"
            "@@IMAGE@@b.png\n@@FEEL@@ happy"),
        &store);

    // The image marker without a path is removed and adds no image, while the unrelated marker and
    // the blanks after "keep" survive. The count grows by 10 + 5 = 15.
    EXPECT_EQ(consumed.text, QStringLiteral("keep  \n@@FEEL@@ happy"));
    EXPECT_EQ(consumed.images, (QStringList{QStringLiteral("shots/a.png"), QStringLiteral("b.png")}));
    EXPECT_EQ(store.totalTokens(), before + 15);
}

TEST(OutputMarkers, CountsUsageOnTheStoresThreadWhenCalledFromAWorker)
{
    AccountScope accountScope;
    UsageStore store{accountScope};
    const qint64 before = store.totalTokens();

    auto future = QtConcurrent::run([&store] {
        return OutputMarkers::consumeOutputMarkers(QStringLiteral("@@USAGE@@{\"input_tokens\":7}\nreply"), &store);
    });
    // Events are processed while waiting, so work queued to this thread can run.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_EQ(future.result().text, QStringLiteral("reply"));
    // Queued to the store's thread: the worker never waits for it.
    EXPECT_TRUE(vantle::test::waitUntil([&] { return store.totalTokens() == before + 7; }));
}

} // namespace
