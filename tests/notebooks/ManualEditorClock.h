#pragma once

#include "notebooks/EditorClock.h"

#include <QMap>

#include <functional>
#include <utility>

namespace vantle::test {

// A clock that moves only when the test says so.
class ManualEditorClock : public EditorClock
{
public:
    quint64 after(int ms, std::function<void()> fire) override
    {
        const quint64 id = ++m_next;
        m_pending.insert(id, {m_now + ms, std::move(fire)});
        return id;
    }
    void cancel(quint64 id) override { m_pending.remove(id); }

    // Moves time forward, firing every delay that falls due on the way, in order.
    void advance(qint64 ms)
    {
        const qint64 end = m_now + ms;
        for (;;) {
            auto due = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (it->first <= end && (due == m_pending.end() || it->first < due->first))
                    due = it;
            if (due == m_pending.end())
                break;
            m_now = due->first;
            std::function<void()> fire = std::move(due->second);
            m_pending.erase(due);
            fire();
        }
        m_now = end;
    }
    qsizetype pending() const { return m_pending.size(); }

private:
    qint64 m_now = 0;
    quint64 m_next = 0;
    QMap<quint64, std::pair<qint64, std::function<void()>>> m_pending;
};

} // namespace vantle::test
