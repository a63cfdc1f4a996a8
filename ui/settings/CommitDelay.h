#pragma once
// How long the picture-quality dialog and the volume and brightness popups
// wait after a change before they send it: a slider dragged across its range
// then costs one write instead of one per step. The real delay is the
// default; tests shorten it so they need not sleep through it.

constexpr int kCommitDelayMs = 800;

// The delay in force (kCommitDelayMs unless a test set another).
int CommitDelayMs();
// For tests: a shorter delay; a negative value brings back kCommitDelayMs.
void SetCommitDelayMs(int milliseconds);
