#pragma once
// The results a window's WorkerOwner takes, counted where they arrive. A
// worker's result reaches its owner as a queued call; the call during which
// the owner's operation ends (running() turns false) is that operation's
// result, the one during which its sends end (sending() turns false) the
// last send's result. The window benchmarks count their results here, so a
// result that came some other way, or none at all, counts nothing and the
// benchmark says so instead of reporting an empty figure.
// Header only: every .cpp of this folder becomes a program of its own.

#include "ui/workers/WorkerOwner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace bench {

class WorkerResults : public QObject
{
public:
    explicit WorkerResults(WorkerOwner *owner = nullptr) { watch(owner); }
    ~WorkerResults() override { watch(nullptr); }
    WorkerResults(const WorkerResults &) = delete;
    WorkerResults &operator=(const WorkerResults &) = delete;

    // Counts the results owner takes from now on (none with null).
    void watch(WorkerOwner *owner)
    {
        if (m_pOwner)
            m_pOwner->removeEventFilter(this);
        m_pOwner = owner;
        if (m_pOwner)
            m_pOwner->installEventFilter(this);
    }
    // Operations whose result the owner took, and sends whose result ended
    // the owner's sends.
    int operations() const { return m_nOperations; }
    int sends() const { return m_nSends; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The call handed on below comes back through this filter.
        if (watched != m_pOwner || event->type() != QEvent::MetaCall || event == m_pHandling)
            return false;
        const bool running = m_pOwner->running();
        const bool sending = m_pOwner->sending();
        // Handled here, so what it changed can be seen once it has run.
        QEvent *outer = m_pHandling;
        m_pHandling = event;
        QCoreApplication::sendEvent(watched, event);
        m_pHandling = outer;
        if (m_pOwner) {
            m_nOperations += running && !m_pOwner->running() ? 1 : 0;
            m_nSends += sending && !m_pOwner->sending() ? 1 : 0;
        }
        return true;
    }

private:
    QPointer<WorkerOwner> m_pOwner;
    QEvent *m_pHandling = nullptr;
    int m_nOperations = 0;
    int m_nSends = 0;
};

} // namespace bench
