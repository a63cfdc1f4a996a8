/*
 * Hands out increasing turn numbers and lets each one run only at the front of an ascending queue
 * guarded by one mutex. take appends a number; waitFor blocks until that number leads and marks it
 * begun; withdraw or end removes it and wakes every waiter.
 */
#include "ui/workers/DeviceTurns.h"

#include <algorithm>

DeviceTurns &DeviceTurns::instance()
{
    static DeviceTurns turns;
    return turns;
}

uint64_t DeviceTurns::take()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting.push_back({++m_nLast, false});
    return m_nLast;
}

bool DeviceTurns::waitFor(uint64_t turn)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait also ends once the front has passed turn, so a waiter whose turn was withdrawn
    // returns false instead of blocking: waiting for 4 with 5 at the front.
    m_changed.wait(lock, [&] { return m_waiting.empty() || m_waiting.front().turn >= turn; });
    if (m_waiting.empty() || m_waiting.front().turn != turn)
        return false;
    m_waiting.front().begun = true;
    return true;
}

bool DeviceTurns::withdraw(uint64_t turn)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto at = find(turn);
        if (at != m_waiting.end() && at->begun)
            return false;
        if (at != m_waiting.end())
            m_waiting.erase(at);
    }
    m_changed.notify_all();
    return true;
}

void DeviceTurns::end(uint64_t turn)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto at = find(turn);
        if (at == m_waiting.end())
            return;
        m_waiting.erase(at);
    }
    m_changed.notify_all();
}

std::deque<DeviceTurns::Turn>::iterator DeviceTurns::find(uint64_t turn)
{
    return std::find_if(m_waiting.begin(), m_waiting.end(), [turn](const Turn &t) { return t.turn == turn; });
}
