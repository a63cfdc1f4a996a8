#pragma once
// A worker whose operation lasts until the test releases it, then reports
// result: a read, a connect or any send type that is still running, for as
// long as the test looks at the windows.

#include "ui/workers/WorkerOwner.h"

#include <QSemaphore>

#include <cstdint>

namespace uitest {

class HeldWorker : public KYRThread
{
public:
    // target: the controller or the project the send type works on (may be
    // null where nothing looks at it).
    template <typename Target>
    HeldWorker(Target *target, uint16_t sendType, int result = 0) : KYRThread(target, sendType), m_nResult(result)
    {
    }
    // On nothing.
    explicit HeldWorker(uint16_t sendType, int result = 0)
        : KYRThread(static_cast<JxKYRController *>(nullptr), sendType), m_nResult(result)
    {
    }
    // Deleted while its run() still goes (its owner gone, say), it is
    // waited for here, while it is still a HeldWorker: the base's wait comes
    // too late for our run().
    ~HeldWorker() override { wait(); }
    QSemaphore release;

    // Far longer than any test holds an operation: a test that failed before
    // its release (or forgot it) ends all the same, instead of waiting for
    // this worker for ever.
    static constexpr int kHoldGuardMs = 120000;

protected:
    void run() override
    {
        if (!release.tryAcquire(1, kHoldGuardMs))
            qWarning("a held worker was never released: its guard ended it after %d ms", kHoldGuardMs);
        emit resultReady(GetSendType(), m_nResult);
    }

private:
    int m_nResult;
};

} // namespace uitest
