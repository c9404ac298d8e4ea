/*
 * Latches the flag before emitting aborted(), so a repeated abort() emits nothing.
 */
#include "remote/RequestAbort.h"

void RequestAbort::abort()
{
    if (m_aborted)
        return;
    m_aborted = true;
    emit aborted();
}
