#pragma once

#include <QString>

#include <mutex>

// The reply text of one on-device agent run, appended to from the model's
// thread while the run's owner reads it.
class TokenAccumulator
{
public:
    // Appends the piece and returns the whole text so far, as one step.
    QString append(const QString &piece)
    {
        std::lock_guard lock(m_lock);
        m_buf += piece;
        return m_buf;
    }

private:
    std::mutex m_lock;
    QString m_buf;
};
