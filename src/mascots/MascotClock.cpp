/*
 * Measures the seconds since its own construction, from a replaceable source of the current time.
 */
#include "mascots/MascotClock.h"

namespace {
MascotClock::Now &testNow()
{
    static MascotClock::Now now;
    return now;
}
} // namespace

MascotClock::MascotClock()
    : MascotClock(testNow() ? testNow() : Now([] { return QDateTime::currentDateTimeUtc(); }))
{
}

// m_start calls the member, as the parameter has been moved from, so m_now must stay declared
// before m_start.
MascotClock::MascotClock(Now now)
    : m_now(std::move(now))
    , m_start(m_now())
{
}

double MascotClock::elapsed() const
{
    const double seconds = m_start.msecsTo(m_now()) / 1000.0;
    return seconds < 0 ? 0 : seconds;
}

void MascotClock::setNowForTesting(Now now)
{
    testNow() = std::move(now);
}
