#include "render/StreamingReveal.h"

#include <algorithm>
#include <cmath>

StreamingReveal::StreamingReveal(double rate, double maxLag, double createdAt)
    : m_rate(rate)
    , m_maxLag(maxLag)
    , m_last(createdAt)
{
}

qsizetype StreamingReveal::allowedBacklog() const
{
    return static_cast<qsizetype>(std::trunc(m_maxLag * m_rate));
}

qsizetype StreamingReveal::advance(qsizetype count, double now)
{
    const double elapsed = now - m_last;
    const qsizetype shown = m_shown;
    const qsizetype backlog = count - shown;
    const qsizetype allowed = allowedBacklog();
    qsizetype step = static_cast<qsizetype>(std::round(elapsed * m_rate));
    if (backlog > allowed)
        step += backlog - allowed;
    // Time worth less than one character carries over to the next frame.
    if (step > 0 && shown < count) {
        m_shown = std::min(shown + step, count);
        m_last = now;
    }
    return std::min(count, shown);
}

void StreamingReveal::textChanged(qsizetype count)
{
    if (count < m_shown)
        m_shown = 0;
}

void StreamingReveal::frontDropped(qsizetype count)
{
    m_shown = std::min(m_shown, count);
}
