/*
 * Counts busy owners and running sends. leave never drops a count below zero and emits becameIdle
 * only when the busy count reaches zero.
 */
#include "ui/workers/WorkerActivity.h"

WorkerActivity &WorkerActivity::instance()
{
    static WorkerActivity activity;
    return activity;
}

void WorkerActivity::enter(bool send)
{
    ++m_nBusy;
    if (send)
        ++m_nSends;
}

void WorkerActivity::leave(bool send)
{
    if (send && m_nSends > 0)
        --m_nSends;
    if (m_nBusy > 0 && --m_nBusy == 0)
        emit becameIdle();
}
