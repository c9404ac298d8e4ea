#pragma once

#include <QDateTime>

#include <functional>

// Seconds since a view came on screen, never negative. Tests replace "now".
class MascotClock
{
public:
    using Now = std::function<QDateTime()>;

    MascotClock();
    explicit MascotClock(Now now);

    double elapsed() const;
    QDateTime start() const { return m_start; }

    // Every clock made afterwards reads this instead of the real time (null restores it).
    static void setNowForTesting(Now now);

private:
    Now m_now;
    QDateTime m_start;
};
