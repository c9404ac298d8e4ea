#include "core/LaterPass.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <memory>

using vantle::test::waitUntil;

namespace {

// Posts `name` to the log as an ordinary queued call: it runs in the turn
// after the one that posted it.
void postMarker(QObject *context, QStringList &log, const QString &name)
{
    QMetaObject::invokeMethod(context, [&log, name] { log << name; }, Qt::QueuedConnection);
}

QCoro::Task<> resumeInLaterPass(QStringList *log)
{
    co_await laterPass();
    *log << QStringLiteral("resumed");
}

} // namespace

TEST(LaterPassTest, each_job_waits_out_the_turn_after_its_queueing_and_has_a_turn_of_its_own)
{
    QObject context;
    QStringList log;
    inLaterPass(&context, [&] {
        log << QStringLiteral("first job");
        postMarker(&context, log, QStringLiteral("posted by the first job"));
    });
    inLaterPass(&context, [&] { log << QStringLiteral("second job"); });
    postMarker(&context, log, QStringLiteral("posted with the jobs"));

    ASSERT_TRUE(waitUntil([&] { return log.size() == 4; })) << log.join(u", ").toStdString();
    // What was posted with the jobs (a repaint, say) goes first; whatever a
    // job posts runs before the next job.
    EXPECT_EQ(log, (QStringList{QStringLiteral("posted with the jobs"), QStringLiteral("first job"),
                                QStringLiteral("posted by the first job"), QStringLiteral("second job")}));
    EXPECT_TRUE(LaterPass::shared().isEmpty());
}

TEST(LaterPassTest, a_job_whose_context_went_is_dropped_and_flush_runs_the_rest_at_once)
{
    QStringList log;
    auto gone = std::make_unique<QObject>();
    QObject staying;
    inLaterPass(gone.get(), [&] { log << QStringLiteral("gone"); });
    inLaterPass(&staying, [&] { log << QStringLiteral("one"); });
    inLaterPass(&staying, [&] { log << QStringLiteral("two"); });
    gone.reset();

    LaterPass::shared().flush();
    EXPECT_EQ(log, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_TRUE(LaterPass::shared().isEmpty());

    // The turn already started finds nothing left to do.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.size(), 2);
}

TEST(LaterPassTest, a_coroutine_awaiting_a_later_pass_resumes_as_a_job_of_its_own)
{
    QObject context;
    QStringList log;
    inLaterPass(&context, [&] { log << QStringLiteral("job before"); });
    resumeInLaterPass(&log);
    postMarker(&context, log, QStringLiteral("posted alongside"));
    EXPECT_TRUE(log.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return log.size() == 3; })) << log.join(u", ").toStdString();
    EXPECT_EQ(log, (QStringList{QStringLiteral("posted alongside"), QStringLiteral("job before"),
                                QStringLiteral("resumed")}));
}
