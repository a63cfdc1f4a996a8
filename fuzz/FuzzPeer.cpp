#include "FuzzPeer.h"

#include "Protocol/Common/Sleep.h"
#include "Protocol/JxKYRFunc.h"
#include "emulator/Wire.h"

#include <algorithm>
#include <cstring>

namespace fuzz {

namespace {

constexpr uint32_t kTimeout = static_cast<uint32_t>(-1);

// The request's packet, when it is a frame (the WiFi module's texts are not).
bool requestPacket(const uint8_t *frame, uint32_t length, std::vector<uint8_t> &packet)
{
    uint32_t start = 0;
    while (start < length && frame[start] == emu::wire::kFrameStart)
        ++start;
    if (start == 0 || length == 0 || frame[length - 1] != emu::wire::kFrameEnd)
        return false;
    emu::wire::unstuff(frame + start, length - 1 - start, packet);
    return packet.size() > emu::wire::kHeaderSize;
}

// Hands the answer over as a transport would: up to and including the first
// end byte, never past the caller's buffer.
int deliver(const std::vector<uint8_t> &answer, uint8_t *buffer, uint32_t &length)
{
    const uint32_t capacity = length;
    const auto end = std::find(answer.begin(), answer.end(), emu::wire::kFrameEnd);
    const bool ended = end != answer.end();
    const size_t wanted = ended ? size_t(end - answer.begin()) + 1 : answer.size();
    const size_t n = std::min<size_t>(wanted, capacity);
    if (n != 0)
        std::memcpy(buffer, answer.data(), n);
    length = uint32_t(n);
    return ended && n == wanted ? 0 : -1;
}

} // namespace

int FuzzPeer::SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer, uint32_t &recvLength,
                       int /*timeoutSeconds*/)
{
    ++m_exchanges;
    if (m_input.empty()) {
        recvLength = 0;
        return int(kTimeout);
    }
    const uint8_t control = m_input.byte();
    std::vector<uint8_t> request;
    const bool framed = requestPacket(sendBuffer, sendLength, request);
    switch (control & 3) {
    case 0: {
        if (!framed)
            break; // a text exchange has no header to answer: read it as raw bytes
        std::vector<uint8_t> packet(request.begin(), request.begin() + emu::wire::kHeaderSize);
        packet[0] = request[2]; // to the sender
        packet[1] = request[3];
        packet[2] = request[0]; // from the unit it addressed
        packet[3] = request[1];
        if (control & 4) {
            packet.push_back(0);
            packet.push_back(request.size() > emu::wire::kHeaderSize + 1 ? request[emu::wire::kHeaderSize] : 0);
        }
        const std::vector<uint8_t> body = m_input.sized();
        packet.insert(packet.end(), body.begin(), body.end());
        if (control & 8) {
            const uint8_t at = m_input.byte() % emu::wire::kHeaderSize;
            packet[at] = m_input.byte();
        }
        packet.push_back(emu::wire::xorOf(packet.data(), packet.size()));
        return deliver(emu::wire::frame(packet, (control & 16) == 0), recvBuffer, recvLength);
    }
    case 2:
        recvLength = 0;
        return int(kTimeout);
    case 3:
        recvLength = 0;
        return 1 + m_input.byte() % 128;
    default:
        break;
    }
    return deliver(m_input.sized(), recvBuffer, recvLength);
}

} // namespace fuzz

namespace fuzz {

FuncSetup readFuncSetup(FuzzInput &input)
{
    FuncSetup setup;
    setup.operation = input.byte();
    setup.packetLength = input.u16();
    setup.deviceAddress = input.u16();
    const uint8_t flags = input.byte();
    setup.peerType = (flags & 1) ? PEER_TYPE_RS232 : PEER_TYPE_TCP;
    setup.progress = (flags & 2) != 0;
    return setup;
}

void attachProgress(JxKYRFunc &func, const FuncSetup &setup)
{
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
