/*
 * Implements the parts every transport shares: the time left before a reply deadline and the
 * lazily made scratch buffers. It also keeps the record of units whose link is gone, the common
 * start of Receive that hands out the kept tail, and the one-shot wait before a send.
 */
#include "Protocol/JxPeer.h"

#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Rounds microseconds up to whole milliseconds, so 1500 µs left gives 2. The result is clamped at
// INT_MAX.
int JxDeadline::LeftMs() const
{
    const int64_t left = std::chrono::duration_cast<std::chrono::microseconds>(m_at - Clock::now()).count();
    if (left <= 0)
        return 0;
    return int(std::min<int64_t>((left + 999) / 1000, std::numeric_limits<int>::max()));
}

const JxExchangeBuffers &JxPeer::ExchangeBuffers()
{
    if (!m_scratch) {
        // One allocation is split into three back-to-back regions; the pointers stay fixed for the
        // life of the transport.
        constexpr size_t total = size_t(JxExchangeBuffers::kFrameCapacity) + JxExchangeBuffers::kReceiveCapacity +
                                 JxExchangeBuffers::kReplyCapacity;
        // Left uninitialised: every exchange writes before it reads.
        m_scratch.reset(new uint8_t[total]);
        m_buffers.frame = m_scratch.get();
        m_buffers.receive = m_buffers.frame + JxExchangeBuffers::kFrameCapacity;
        m_buffers.reply = m_buffers.receive + JxExchangeBuffers::kReceiveCapacity;
    }
    return m_buffers;
}

int JxPeer::UnitGone(uint32_t unit) const
{
    for (const auto &gone : m_goneUnits)
        if (gone.first == unit)
            return gone.second;
    return RC_OK;
}

// Keeps only the first result noted for a unit.
void JxPeer::NoteUnitGone(uint32_t unit, int result)
{
    if (UnitGone(unit) == RC_OK)
        m_goneUnits.emplace_back(unit, result);
}

// For example, take 10 tail bytes with 0x5A at index 3 and a capacity of 8. The 8 bytes are copied
// and the tail keeps 2. recvLength becomes 4, and bytes 4..7 go back into the tail ahead of those
// 2.
int JxPeer::beginReceive(bool open, uint8_t *buffer, uint32_t &recvLength, uint32_t &capacity, uint32_t &count,
                         bool firstEnd)
{
    capacity = recvLength;
    recvLength = 0;
    count = 0;
    if (!open)
        return RC_TRANSPORT_ERROR;
    count = std::min<uint32_t>(capacity, uint32_t(m_tail.size()));
    if (count != 0)
        std::memcpy(buffer, m_tail.data(), count);
    m_tail.erase(m_tail.begin(), m_tail.begin() + count);
    recvLength = count;
    const void *end = firstEnd ? std::memchr(buffer, kReplyEndByte, count) : ::memrchr(buffer, kReplyEndByte, count);
    if (end == nullptr)
        return kReadOn;
    recvLength = uint32_t(static_cast<const uint8_t *>(end) - buffer) + 1;
    m_tail.insert(m_tail.begin(), buffer + recvLength, buffer + count);
    return RC_OK;
}

// Clears the request before sleeping, so each request waits only once.
bool JxPeer::waitOut()
{
    const uint32_t ms = m_waitOutMs;
    m_waitOutMs = 0;
    if (ms == 0)
        return false;
    SleepMs(ms);
    return true;
}
