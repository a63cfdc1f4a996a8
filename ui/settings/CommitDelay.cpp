#include "ui/settings/CommitDelay.h"

namespace {
// Only the GUI thread reads and sets it.
int g_commitDelayMs = kCommitDelayMs;
} // namespace

int CommitDelayMs()
{
    return g_commitDelayMs;
}

void SetCommitDelayMs(int milliseconds)
{
    g_commitDelayMs = milliseconds < 0 ? kCommitDelayMs : milliseconds;
}
