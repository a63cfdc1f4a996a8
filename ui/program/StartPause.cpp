/*
 * Both stop points act only when KYR_START_PAUSE equals their step name; each then logs it and
 * either waits or stops.
 */
#include "ui/program/StartPause.h"

#include "ui/common/Logging.h"
#include "ui/program/EndSignals.h"

#include <QByteArray>

#include <csignal>

namespace {

bool Wanted(const char *step)
{
    // Read once, at the first call; a later change to the environment is not seen.
    static const QByteArray wanted = qgetenv("KYR_START_PAUSE");
    return !wanted.isEmpty() && wanted == step;
}

} // namespace

void PauseForTestsAt(const char *step)
{
    if (!Wanted(step))
        return;
    qCDebug(lcShell) << "start paused:" << step;
    WaitForEndSignal(60000);
}

void StopForTestsAt(const char *step)
{
    if (!Wanted(step))
        return;
    qCDebug(lcShell) << "start paused:" << step;
    std::raise(SIGSTOP);
}
