#include "core/LaterSync.h"

#include "core/LaterPass.h"

#include <utility>

LaterSync::LaterSync(LaterPass &later, QObject *parent, std::function<void()> sync)
    : QObject(parent)
    , m_later(later)
    , m_sync(std::move(sync))
{
}

// A sync that asks for another one leaves it for the next pass.
void LaterSync::request()
{
    if (m_pending)
        return;
    m_pending = true;
    m_later.addTogether(this, [this] {
        m_pending = false;
        m_sync();
    });
}
