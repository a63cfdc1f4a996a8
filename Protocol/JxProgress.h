#pragma once
// The progress record of a running device operation. The controller holds
// one; the function object and its commands write it on the worker thread
// while the GUI thread reads it every 250 ms. Each value is a relaxed atomic:
// it is written and read whole, and nothing else is ordered by it.
//
// Function objects and commands get pointers to the single values (each may
// be null), so an operation can report into any of them.

#include <atomic>
#include <cstdint>

using JxProgressFloat = std::atomic<float>;      // percent 0..100, speed in MB/s
using JxProgressStage = std::atomic<int>;        // STEP_* stage code
using JxProgressStep = std::atomic<uint16_t>;    // step argument: a number or a firmware part

struct JxKYRProgress
{
    JxProgressFloat percent{0.0f};
    JxProgressFloat speed{0.0f};
    JxProgressStage stage{0};
    JxProgressStep stepArg{0};

    void Reset()
    {
        percent.store(0.0f, std::memory_order_relaxed);
        speed.store(0.0f, std::memory_order_relaxed);
        stage.store(0, std::memory_order_relaxed);
        stepArg.store(0, std::memory_order_relaxed);
    }
};

// Writes v into an optional progress target.
template <typename T, typename V>
inline void StoreProgress(std::atomic<T> *target, V v)
{
    if (target)
        target->store(static_cast<T>(v), std::memory_order_relaxed);
}

template <typename T>
inline T LoadProgress(const std::atomic<T> &value)
{
    return value.load(std::memory_order_relaxed);
}
