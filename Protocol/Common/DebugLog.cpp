/*
 * Keeps one process-wide sink pointer; DebugLine forwards each line to it, dropping lines while it
 * is null.
 */
#include "Protocol/Common/DebugLog.h"

#include <atomic>

namespace {

std::atomic<DebugSink> g_sink {nullptr};

} // namespace

void SetDebugSink(DebugSink sink)
{
    g_sink.store(sink, std::memory_order_release);
}

void DebugLine(const std::string &line)
{
    if (const DebugSink sink = g_sink.load(std::memory_order_acquire))
        sink(line);
}
