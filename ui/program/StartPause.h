#pragma once
// Stop points of the start, for tests only: KYR_START_PAUSE names one step,
// and the start waits there, so that a test acts at exactly that step
// however fast or slow the machine is. Unset, as in every normal run, they
// do nothing.

// At step: says so in the log and waits (a minute at most) until an end
// signal has come.
void PauseForTestsAt(const char *step);

// At step: says so in the log and stops the process (SIGSTOP) until the test
// lets it go on (SIGCONT).
void StopForTestsAt(const char *step);
