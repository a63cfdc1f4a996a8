// Frames and the reply check: unstuffing whatever arrives on the link,
// checking it as a reply to a request of any addressing, framing any packet
// so that it unframes to itself, and every vector framing path against the
// portable one.

#include "FuzzSupport.h"

#include "Protocol/JxBackendPacket.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

using fuzz::FuzzInput;

namespace {

// A received frame: the output never exceeds the frame's length, in
// either variant; the 16-bit one takes at most 32767 bytes.
void unstuffReceived(const std::vector<uint8_t> &frame, std::vector<uint8_t> &packet)
{
    std::vector<uint8_t> out(frame.size() + 1, 0xEE);
    uint32_t length = 0;
    UnstuffFrame(frame.data(), uint32_t(frame.size()), out.data(), length);
    FUZZ_CHECK(length <= frame.size());
    FUZZ_CHECK(out[frame.size()] == 0xEE);
    packet.assign(out.begin(), out.begin() + length);

    const int16_t length16 = int16_t(std::min<size_t>(frame.size(), 32767));
    std::vector<uint8_t> out16(size_t(length16) + 1, 0xEE);
    int16_t got16 = -1;
    UnstuffFrame(frame.data(), length16, out16.data(), got16);
    FUZZ_CHECK(got16 >= 0 && got16 <= length16);
    FUZZ_CHECK(out16[size_t(length16)] == 0xEE);
    if (frame.size() <= 32767)
        FUZZ_CHECK(uint32_t(got16) == length && std::equal(packet.begin(), packet.end(), out16.begin()));
}

// The reply check on an unstuffed packet: success hands over bytes 10 ..
// L-2 and the status; a refusal writes nothing.
void checkReply(FuzzInput &in, std::vector<uint8_t> packet)
{
    const uint16_t destination = in.u16();
    const uint16_t source = in.u16();
    const uint8_t type = in.byte();
    const uint8_t port = in.byte();
    const uint16_t mode = in.byte() % 3;
    const uint8_t command = in.byte();
    const uint8_t flags = in.byte();
    const uint8_t checkSource = flags & 1;
    const JxBackendPacket request(destination, source, type, port, mode);
    // Mostly a reply to this very request, so the later rules are reached.
    if ((flags & 2) == 0 && packet.size() > 5)
        packet[5] = request.Sequence();

    std::vector<uint8_t> body(packet.size() + 1, 0xEE);
    uint32_t bodyLength = 0xDEAD;
    uint8_t status = 0xEE;
    const int rc = request.Check(packet.data(), uint32_t(packet.size()), command, body.data(), bodyLength, status,
                                 checkSource);
    if (rc == RC_OK) {
        FUZZ_CHECK(packet.size() >= kPacketOverhead);
        FUZZ_CHECK(bodyLength == packet.size() - kPacketOverhead);
        FUZZ_CHECK(status == packet[10]);
        FUZZ_CHECK(std::equal(body.begin(), body.begin() + bodyLength, packet.begin() + 10));
        FUZZ_CHECK(body[bodyLength] == 0xEE);
    } else {
        FUZZ_CHECK(rc >= RC_REPLY_TOO_SHORT && rc <= RC_REPLY_COMMAND_MISMATCH);
        FUZZ_CHECK(bodyLength == 0xDEAD && status == 0xEE);
        FUZZ_CHECK(std::all_of(body.begin(), body.end(), [](uint8_t b) { return b == 0xEE; }));
    }
}

// Any packet framed and unframed again is itself, and its frame holds no
// start or end byte except the eight in front and the one at the end.
void frameRoundTrip(const std::vector<uint8_t> &packet)
{
    std::vector<uint8_t> frame(2 * packet.size() + kFrameOverhead + 1, 0xEE);
    uint32_t frameLength = 0;
    BuildFrame(packet.data(), uint32_t(packet.size()), frame.data(), frameLength);
    FUZZ_CHECK(frameLength >= packet.size() + kFrameOverhead && frameLength <= 2 * packet.size() + kFrameOverhead);
    FUZZ_CHECK(frame[frameLength] == 0xEE);
    FUZZ_CHECK(std::count(frame.begin(), frame.begin() + frameLength, g_ucFrameEnd) == 1);
    FUZZ_CHECK(frame[frameLength - 1] == g_ucFrameEnd);
    FUZZ_CHECK(std::count(frame.begin(), frame.begin() + frameLength, g_ucFrameStart) == kFrameStartCount);

    std::vector<uint8_t> back(frameLength);
    uint32_t backLength = 0;
    UnstuffFrame(frame.data(), frameLength, back.data(), backLength);
    FUZZ_CHECK(backLength == packet.size() && std::equal(packet.begin(), packet.end(), back.begin()));
}

// Every framing path this processor has stuffs and unstuffs the bytes as
// the portable one does, within the room each promises.
void pathsAgree(const std::vector<uint8_t> &bytes)
{
    const auto length = uint32_t(bytes.size());
    std::vector<uint8_t> stuffed(2 * bytes.size() + 1, 0xEE), unstuffed(bytes.size() + 1, 0xEE);
    std::vector<uint8_t> toEnd(bytes.size() + 1, 0xEE);
    const uint32_t stuffedLength = StuffWith(FramingPath::Portable, bytes.data(), length, stuffed.data());
    const uint32_t unstuffedLength = UnstuffWith(FramingPath::Portable, bytes.data(), length, unstuffed.data());
    uint32_t body = 0;
    const uint32_t toEndLength = UnstuffToFrameEndWith(FramingPath::Portable, bytes.data(), length, toEnd.data(), body);
    for (const FramingPath path : {FramingPath::Avx2, FramingPath::Avx512}) {
        if (!FramingPathAvailable(path))
            continue;
        std::vector<uint8_t> out(2 * bytes.size() + 1, 0xEE);
        FUZZ_CHECK(StuffWith(path, bytes.data(), length, out.data()) == stuffedLength);
        FUZZ_CHECK(std::equal(stuffed.begin(), stuffed.begin() + stuffedLength, out.begin()));
        FUZZ_CHECK(out[2 * bytes.size()] == 0xEE);
        out.assign(bytes.size() + 1, 0xEE);
        FUZZ_CHECK(UnstuffWith(path, bytes.data(), length, out.data()) == unstuffedLength);
        FUZZ_CHECK(std::equal(unstuffed.begin(), unstuffed.begin() + unstuffedLength, out.begin()));
        FUZZ_CHECK(out[bytes.size()] == 0xEE);
        out.assign(bytes.size() + 1, 0xEE);
        uint32_t pathBody = 0;
        FUZZ_CHECK(UnstuffToFrameEndWith(path, bytes.data(), length, out.data(), pathBody) == toEndLength);
        FUZZ_CHECK(pathBody == body && std::equal(toEnd.begin(), toEnd.begin() + toEndLength, out.begin()));
        FUZZ_CHECK(out[bytes.size()] == 0xEE);
    }
}

// A request as built: header, payload, and an XOR that makes the whole
// packet XOR to 0.
void buildRequest(FuzzInput &in, const std::vector<uint8_t> &payload)
{
    const uint16_t destination = in.u16();
    const uint16_t source = in.u16();
    const uint8_t type = in.byte();
    const uint8_t port = in.byte();
    const JxBackendPacket request(destination, source, type, port, in.byte());
    const uint8_t command = in.byte();
    std::vector<uint8_t> out(payload.size() + kPacketOverhead + 1, 0xEE);
    uint32_t length = 0;
    request.Build(command, payload.data(), uint32_t(payload.size()), out.data(), length);
    FUZZ_CHECK(length == payload.size() + kPacketOverhead);
    FUZZ_CHECK(out[length] == 0xEE);
    FUZZ_CHECK(XorChecksum(out.data(), length) == 0);
    FUZZ_CHECK(out[5] == request.Sequence() && out[9] == command);
    FUZZ_CHECK(std::equal(payload.begin(), payload.end(), out.begin() + kPacketHeaderSize));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const std::vector<uint8_t> params = in.bytes(16);
    const std::vector<uint8_t> rest = in.rest();

    std::vector<uint8_t> packet;
    unstuffReceived(rest, packet);
    FuzzInput paramInput(params.data(), params.size());
    checkReply(paramInput, packet);
    frameRoundTrip(rest);
    pathsAgree(rest);
    FuzzInput buildInput(params.data(), params.size());
    buildRequest(buildInput, std::vector<uint8_t>(rest.begin(), rest.begin() + std::min<size_t>(rest.size(), 0xFFF6)));
    return 0;
}
