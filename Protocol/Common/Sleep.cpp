/*
 * Sleeps scaled by a process-wide percentage and keeps, per thread, the time that was asked for
 * and the time that was slept.
 */
#include "Protocol/Common/Sleep.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<uint32_t> g_sleepScalePercent{100};
thread_local SleepTally t_tally;
}

void SleepMs(uint32_t ms)
{
    // Example: 250 ms at 40 percent sleeps 100 ms; at 0 percent it sleeps nothing, but askedMs
    // still grows by 250. The 64-bit product keeps ms times percent from overflowing.
    const uint64_t scaled = uint64_t(ms) * g_sleepScalePercent.load(std::memory_order_relaxed) / 100;
    t_tally.askedMs += ms;
    t_tally.sleptMs += scaled;
    if (scaled > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(scaled));
}

void SetSleepScalePercent(uint32_t percent)
{
    g_sleepScalePercent.store(percent, std::memory_order_relaxed);
}

uint32_t SleepScalePercent()
{
    return g_sleepScalePercent.load(std::memory_order_relaxed);
}

SleepTally ThreadSleepTally()
{
    return t_tally;
}
