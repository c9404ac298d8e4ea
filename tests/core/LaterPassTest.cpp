/*
 * Tests a queue that puts work off until the events already posted have been handled, and gives
 * each job a turn of the event loop to itself. The tests write to a shared log from jobs and from
 * ordinary queued calls, and the order of the entries shows which ran first. Coroutines can wait
 * for such a turn too.
 */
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

// Runs up to the await when called and logs only after it. The pointers must stay valid until
// then, so the test waits for the entry before its locals go.
QCoro::Task<> resumeInLaterPass(LaterPass *later, QStringList *log)
{
    co_await later->turn();
    *log << QStringLiteral("resumed");
}

} // namespace

TEST(LaterPassTest, each_job_waits_out_the_turn_after_its_queueing_and_has_a_turn_of_its_own)
{
    LaterPass later;
    QObject context;
    QStringList log;
    // The marker posted inside this job must land between the two jobs, which shows that the
    // second doesn't run in the same turn.
    later.add(&context, [&] {
        log << QStringLiteral("first job");
        postMarker(&context, log, QStringLiteral("posted by the first job"));
    });
    later.add(&context, [&] { log << QStringLiteral("second job"); });
    postMarker(&context, log, QStringLiteral("posted with the jobs"));

    ASSERT_TRUE(waitUntil([&] { return log.size() == 4; })) << log.join(u", ").toStdString();
    // What was posted with the jobs (a repaint, say) goes first; whatever a
    // job posts runs before the next job.
    EXPECT_EQ(log, (QStringList{QStringLiteral("posted with the jobs"), QStringLiteral("first job"),
                                QStringLiteral("posted by the first job"), QStringLiteral("second job")}));
    EXPECT_TRUE(later.isEmpty());
}

TEST(LaterPassTest, a_job_whose_context_went_is_dropped_and_flush_runs_the_rest_at_once)
{
    LaterPass later;
    QStringList log;
    auto gone = std::make_unique<QObject>();
    QObject staying;
    later.add(gone.get(), [&] { log << QStringLiteral("gone"); });
    later.add(&staying, [&] { log << QStringLiteral("one"); });
    later.add(&staying, [&] { log << QStringLiteral("two"); });
    // The context dies after its job was queued, so the job must be skipped at run time, not
    // refused when added.
    gone.reset();

    later.flush();
    EXPECT_EQ(log, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_TRUE(later.isEmpty());

    // The turn already started finds nothing left to do.
    QCoreApplication::processEvents();
    // Events are handled twice because a job's turn comes only after the one following its
    // queueing; a leftover turn would show up by then.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.size(), 2);
}

TEST(LaterPassTest, a_coroutine_awaiting_a_later_pass_resumes_as_a_job_of_its_own)
{
    LaterPass later;
    QObject context;
    QStringList log;
    later.add(&context, [&] { log << QStringLiteral("job before"); });
    resumeInLaterPass(&later, &log);
    postMarker(&context, log, QStringLiteral("posted alongside"));
    // Still empty: neither the queued job nor the rest of the coroutine has run within the calls
    // that set them up.
    EXPECT_TRUE(log.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return log.size() == 3; })) << log.join(u", ").toStdString();
    EXPECT_EQ(log, (QStringList{QStringLiteral("posted alongside"), QStringLiteral("job before"),
                                QStringLiteral("resumed")}));
}
