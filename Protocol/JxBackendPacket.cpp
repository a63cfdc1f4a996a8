#include "Protocol/JxBackendPacket.h"

#include "Protocol/Common/ResultCodes.h"

#include <array>
#include <cstring>

std::atomic<uint8_t> g_ucPacketSeq{0};

namespace {

constexpr uint8_t kEscapeEnd = 0x5B;    // escapes 0x5A (02) and itself (01)
constexpr uint8_t kEscapeStart = 0xA6;  // escapes 0xA5 (02) and itself (01)

uint16_t readLe16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The unstuffing of both variants; returns the number of bytes written.
uint32_t unstuff(const uint8_t *frame, uint32_t length, uint8_t *packet)
{
    if (frame == nullptr || length == 0)
        return 0;

    uint32_t start = 0;
    while (start < length && frame[start] == g_ucFrameStart)
        ++start;

    // The body ends at the last byte (from index 1 on) that is not an end
    // byte; when there is none the whole rest of the frame is taken.
    uint32_t bodyLength = length - start;
    for (uint32_t j = length - 1; j >= 1; --j) {
        if (frame[j] != g_ucFrameEnd) {
            bodyLength = j + 1 >= start ? j + 1 - start : 0;
            break;
        }
    }

    const uint8_t *in = frame + start;
    uint32_t written = 0;
    for (uint32_t i = 0; i < bodyLength; ++i) {
        const uint8_t b = in[i];
        if ((b == kEscapeEnd || b == kEscapeStart) && i + 1 < bodyLength) {
            const uint8_t next = in[i + 1];
            if (next == 0x02) {
                packet[written++] = b == kEscapeEnd ? g_ucFrameEnd : g_ucFrameStart;
                ++i;
                continue;
            }
            if (next == 0x01) {
                packet[written++] = b;
                ++i;
                continue;
            }
        }
        packet[written++] = b;
    }
    return written;
}

} // namespace

JxBackendPacket::JxBackendPacket(uint16_t destination, uint16_t expectedSource, uint8_t addressingType,
                                 uint8_t port, uint16_t mode)
    : m_usDestination(destination)
    , m_usExpectedSource(expectedSource)
    , m_ucType(addressingType)
    , m_ucPort(port)
    , m_usMode(mode)
    // The packet keeps the number it took, so its build and its reply check
    // agree even if another packet is made meanwhile; in the one-exchange-at-
    // a-time use this is the counter's current value either way.
    , m_ucSeq(static_cast<uint8_t>(g_ucPacketSeq.fetch_add(1, std::memory_order_relaxed) + 1))
{
}

void JxBackendPacket::Build(uint8_t command, const uint8_t *payload, uint32_t payloadLength, uint8_t *out,
                            uint32_t &outLength) const
{
    out[0] = static_cast<uint8_t>(m_usDestination & 0xFF);
    out[1] = static_cast<uint8_t>(m_usDestination >> 8);
    out[2] = static_cast<uint8_t>(kHostAddress & 0xFF);
    out[3] = static_cast<uint8_t>(kHostAddress >> 8);
    out[4] = 0x10;
    out[5] = m_ucSeq;
    out[6] = m_ucType;
    out[7] = m_ucPort;
    out[8] = 0;
    out[9] = command;
    if (payloadLength != 0 && payload != nullptr)
        std::memcpy(out + kPacketHeaderSize, payload, payloadLength);
    else
        payloadLength = 0;
    out[kPacketHeaderSize + payloadLength] = XorChecksum(out, kPacketHeaderSize + payloadLength);
    outLength = payloadLength + kPacketOverhead;
}

int JxBackendPacket::Check(const uint8_t *reply, uint32_t replyLength, uint8_t expectedCommand, uint8_t *body,
                           uint32_t &bodyLength, uint8_t &status, uint8_t checkSource) const
{
    if (reply == nullptr || replyLength <= kPacketHeaderSize)
        return RC_REPLY_TOO_SHORT;
    if (reply[5] != m_ucSeq)
        return RC_REPLY_SEQUENCE_MISMATCH;
    if (readLe16(reply) != kHostAddress)
        return RC_REPLY_NOT_FOR_HOST;

    const uint16_t source = readLe16(reply + 2);
    const uint8_t type = reply[6];
    const uint8_t port = reply[7];
    if (type == 1 || type == 3) {
        // Bits 12 and 13 of the source carry the unit's port; only the low
        // 12 bits are the address.
        const bool sourceOk = (source & 0x0FFF) == (m_usExpectedSource & 0x0FFF);
        if (m_usMode == 0) {
            if (checkSource && !sourceOk)
                return RC_REPLY_SOURCE_MISMATCH;
        } else if (m_usMode == 1) {
            if (port != m_ucPort)
                return RC_REPLY_SOURCE_MISMATCH;
            if (checkSource && !sourceOk)
                return RC_REPLY_SOURCE_MISMATCH;
        }
    } else {
        if (checkSource && source != m_usExpectedSource)
            return RC_REPLY_SOURCE_MISMATCH;
        if ((type == 0 || type == 8) && port != m_ucPort)
            return RC_REPLY_SOURCE_MISMATCH;
    }

    if (reply[9] != expectedCommand)
        return RC_REPLY_COMMAND_MISMATCH;

    status = reply[10];
    bodyLength = replyLength - kPacketOverhead;
    if (bodyLength != 0 && body != nullptr)
        std::memmove(body, reply + kPacketHeaderSize, bodyLength);
    return RC_OK;
}

void StuffBytes(const uint8_t *in, uint32_t length, uint8_t *out, uint32_t &outLength)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t b = in[i];
        switch (b) {
        case g_ucFrameEnd:
            out[n++] = kEscapeEnd;
            out[n++] = 0x02;
            break;
        case kEscapeEnd:
            out[n++] = kEscapeEnd;
            out[n++] = 0x01;
            break;
        case g_ucFrameStart:
            out[n++] = kEscapeStart;
            out[n++] = 0x02;
            break;
        case kEscapeStart:
            out[n++] = kEscapeStart;
            out[n++] = 0x01;
            break;
        default:
            out[n++] = b;
            break;
        }
    }
    outLength = n;
}

void BuildFrame(const uint8_t *packet, uint32_t packetLength, uint8_t *frame, uint32_t &frameLength)
{
    std::memset(frame, g_ucFrameStart, kFrameStartCount);
    uint32_t stuffed = 0;
    StuffBytes(packet, packetLength, frame + kFrameStartCount, stuffed);
    frame[kFrameStartCount + stuffed] = g_ucFrameEnd;
    frameLength = stuffed + kFrameOverhead;
}

void UnstuffFrame(const uint8_t *frame, int16_t length, uint8_t *packet, int16_t &packetLength)
{
    // A negative length (a reply longer than this variant can count) gives
    // nothing rather than a huge unsigned count.
    packetLength = length <= 0 ? 0 : static_cast<int16_t>(unstuff(frame, static_cast<uint32_t>(length), packet));
}

void UnstuffFrame(const uint8_t *frame, uint32_t length, uint8_t *packet, uint32_t &packetLength)
{
    packetLength = unstuff(frame, length, packet);
}

uint8_t XorChecksum(const uint8_t *buffer, uint32_t length)
{
    uint8_t x = 0;
    if (buffer == nullptr)
        return 0;
    for (uint32_t i = 0; i < length; ++i)
        x ^= buffer[i];
    return x;
}
