#pragma once
// Every wait of the protocol (pauses between chunks, retry gaps, the WiFi
// module's settling times, the transmitter-card reboot) goes through SleepMs.
// The real durations are the default; tests shorten them all in one place.

#include <cstdint>

// Sleeps for ms milliseconds, scaled by the current sleep scale.
void SleepMs(uint32_t ms);

// Scale for SleepMs in percent: 100 (the default) sleeps the real time,
// 0 does not sleep at all. Meant for tests and benchmarks.
void SetSleepScalePercent(uint32_t percent);
uint32_t SleepScalePercent();

// What the calling thread has asked SleepMs for since it started, and what
// it slept of that (after the scale), in milliseconds: a test sees that a
// pause is there, and that it was shortened, without timing it.
struct SleepTally
{
    uint64_t askedMs = 0;
    uint64_t sleptMs = 0;
};
SleepTally ThreadSleepTally();
