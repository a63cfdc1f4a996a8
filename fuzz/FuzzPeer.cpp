/*
 * Implements the fuzzer-driven transport. SendRecv records whether the request was a frame, and
 * its unstuffed packet, and then hands off to collect; Receive does the same after beginReceive.
 * collect takes one answer from nextAnswer and cuts it at an end byte, as a stream read would.
 * nextAnswer turns each control byte into a reply frame, raw bytes, a time-out or an error code.
 */
#include "FuzzPeer.h"

#include "Protocol/Common/Sleep.h"
#include "Protocol/JxKYRFunc.h"
#include "emulator/Wire.h"

#include <algorithm>
#include <cstring>

namespace fuzz {

namespace {

// Reported both for a time-out and for any answer that holds no end byte.
constexpr int kTimeout = -1;

// The request's packet, when it is a frame (the WiFi module's texts are not).
bool requestPacket(const uint8_t *frame, uint32_t length, std::vector<uint8_t> &packet)
{
    packet.clear();
    uint32_t start = 0;
    while (start < length && frame[start] == emu::wire::kFrameStart)
        ++start;
    // Without a leading start byte or a final end byte, the request is text rather than a frame.
    if (start == 0 || length == 0 || frame[length - 1] != emu::wire::kFrameEnd)
        return false;
    emu::wire::unstuff(frame + start, length - 1 - start, packet);
    // Only a packet longer than the header counts, so case 0 in nextAnswer can always copy a whole
    // header.
    return packet.size() > emu::wire::kHeaderSize;
}

} // namespace

int FuzzPeer::SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer, uint32_t &recvLength,
                       int /*timeoutSeconds*/)
{
    dropTail();
    m_framed = requestPacket(sendBuffer, sendLength, m_request);
    // recvLength comes in as the buffer's size and goes out as the number of bytes read.
    const uint32_t capacity = recvLength;
    return collect(recvBuffer, capacity, 0, recvLength);
}

int FuzzPeer::Receive(uint8_t *recvBuffer, uint32_t &recvLength, int /*timeoutMs*/)
{
    uint32_t capacity = 0;
    uint32_t count = 0;
    const int begun = beginReceive(true, recvBuffer, recvLength, capacity, count, m_peerType == PEER_TYPE_RS232);
    if (begun != kReadOn)
        return begun;
    return collect(recvBuffer, capacity, count, recvLength);
}

int FuzzPeer::collect(uint8_t *buffer, uint32_t capacity, uint32_t count, uint32_t &recvLength)
{
    ++m_exchanges;
    recvLength = count;
    int error = 0;
    const std::vector<uint8_t> piece = nextAnswer(error);
    if (error != 0)
        return error;
    // Cuts the answer to the space left behind the count bytes already held, so the buffer is
    // never overrun.
    const uint32_t n = uint32_t(std::min<size_t>(piece.size(), capacity - count));
    if (n != 0)
        std::memcpy(buffer + count, piece.data(), n);
    const uint8_t *from = buffer + count;
    // With end byte E, a piece E x E read over TCP gives all three bytes; read over serial it
    // gives only the first, and the rest goes to keepTail.
    const void *end = m_peerType == PEER_TYPE_RS232 ? std::memchr(from, emu::wire::kFrameEnd, n)
                                                    : ::memrchr(from, emu::wire::kFrameEnd, n);
    if (end == nullptr) {
        recvLength = count + n; // a time-out, or a full buffer without an end byte
        return kTimeout;
    }
    recvLength = uint32_t(static_cast<const uint8_t *>(end) - buffer) + 1;
    keepTail(buffer + recvLength, count + n - recvLength);
    return 0;
}

std::vector<uint8_t> FuzzPeer::nextAnswer(int &error)
{
    error = 0;
    if (m_input.empty()) {
        error = kTimeout;
        return {};
    }
    const uint8_t control = m_input.byte();
    // The low two bits choose the kind: 0 a reply frame, 1 raw bytes, 2 a time-out, 3 a system
    // error. An unframed request turns kind 0 into raw bytes.
    switch (control & 3) {
    case 0: {
        if (!m_framed)
            break; // a text exchange has no header to answer: read it as raw bytes
        std::vector<uint8_t> packet(m_request.begin(), m_request.begin() + emu::wire::kHeaderSize);
        // Swaps the first two byte pairs so the reply comes from the unit addressed and goes to
        // the sender.
        packet[0] = m_request[2]; // to the sender
        packet[1] = m_request[3];
        packet[2] = m_request[0]; // from the unit it addressed
        packet[3] = m_request[1];
        if (control & 4) {
            packet.push_back(0);
            // Uses 0 when the request has at most one byte behind the header.
            packet.push_back(m_request.size() > emu::wire::kHeaderSize + 1 ? m_request[emu::wire::kHeaderSize] : 0);
        }
        const std::vector<uint8_t> body = m_input.sized();
        packet.insert(packet.end(), body.begin(), body.end());
        if (control & 8) {
            // The index is taken modulo the header size, so it always lands inside the header.
            const uint8_t at = m_input.byte() % emu::wire::kHeaderSize;
            packet[at] = m_input.byte();
        }
        // The XOR byte covers both header and body; bit 4 decides frame's second argument.
        packet.push_back(emu::wire::xorOf(packet.data(), packet.size()));
        return emu::wire::frame(packet, (control & 16) == 0);
    }
    case 2:
        error = kTimeout;
        return {};
    case 3:
        // The codes run from 1 to 128, so they never collide with success (0) or with the time-out
        // (-1).
        error = 1 + m_input.byte() % 128;
        return {};
    default:
        break;
    }
    return m_input.sized();
}

FuncSetup readFuncSetup(FuzzInput &input)
{
    FuncSetup setup;
    setup.operation = input.byte();
    setup.packetLength = input.u16();
    setup.deviceAddress = input.u16();
    const uint8_t flags = input.byte();
    // Bit 0 of the flags picks serial over TCP; bit 1 turns progress on.
    setup.peerType = (flags & 1) ? PEER_TYPE_RS232 : PEER_TYPE_TCP;
    setup.progress = (flags & 2) != 0;
    return setup;
}

void attachProgress(JxKYRFunc &func, const FuncSetup &setup)
{
    // One static record serves every run, and Reset clears what the previous run left in it.
    static JxKYRProgress progress;
    progress.Reset();
    func.SetProgressTargets(progress);
    func.SetProgressFlag(setup.progress);
}

void noWaits()
{
    SetSleepScalePercent(0);
}

} // namespace fuzz
