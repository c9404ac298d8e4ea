#include "core/LaterSync.h"

#include "core/LaterPass.h"

#include <QList>
#include <QPointer>

#include <utility>

namespace {
QList<QPointer<LaterSync>> &pendingSyncs()
{
    static QList<QPointer<LaterSync>> syncs;
    return syncs;
}
} // namespace

LaterSync::LaterSync(QObject *parent, std::function<void()> sync)
    : QObject(parent)
    , m_sync(std::move(sync))
{
}

void LaterSync::request()
{
    if (m_pending)
        return;
    m_pending = true;
    if (pendingSyncs().isEmpty())
        inLaterPass(&LaterPass::shared(), &LaterSync::runPending);
    pendingSyncs().append(this);
}

// A sync that asks for another one leaves it for the next pass.
void LaterSync::runPending()
{
    const QList<QPointer<LaterSync>> due = std::exchange(pendingSyncs(), {});
    for (const QPointer<LaterSync> &sync : due) {
        if (!sync)
            continue;
        sync->m_pending = false;
        sync->m_sync();
    }
}
