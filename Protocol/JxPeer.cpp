#include "Protocol/JxPeer.h"

#include <algorithm>
#include <cstring>

const JxExchangeBuffers &JxPeer::ExchangeBuffers()
{
    if (!m_scratch) {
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

uint32_t JxPeer::takeTail(uint8_t *buffer, uint32_t capacity)
{
    const uint32_t n = std::min<uint32_t>(capacity, uint32_t(m_tail.size()));
    if (n != 0)
        std::memcpy(buffer, m_tail.data(), n);
    m_tail.erase(m_tail.begin(), m_tail.begin() + n);
    return n;
}
