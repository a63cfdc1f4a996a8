// Framing and unframing speed of a 4 KiB payload, the largest chunk the
// function sets send, beside a plain copy of the same size as the baseline of
// this machine. Run: bench_packet_bench (figures are bytes of payload per second).

#include "Protocol/JxBackendPacket.h"
#include "Protocol/Common/ResultCodes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kPayload = 4096;
constexpr uint32_t kBuffer = 65536;

// Random bytes: about one in 64 needs an escape.
std::vector<uint8_t> randomPayload()
{
    std::mt19937 gen(20240601);
    std::vector<uint8_t> payload(kPayload);
    for (auto &b : payload)
        b = static_cast<uint8_t>(gen());
    return payload;
}

void BM_CopyBaseline(benchmark::State &state)
{
    const std::vector<uint8_t> payload = randomPayload();
    std::vector<uint8_t> out(kBuffer);
    for (auto _ : state) {
        std::memcpy(out.data(), payload.data(), kPayload);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

// What the command engine does per request: packet object, Build, BuildFrame.
void BM_Frame(benchmark::State &state)
{
    const std::vector<uint8_t> payload = randomPayload();
    std::vector<uint8_t> packet(kBuffer);
    std::vector<uint8_t> frame(2 * kBuffer + kFrameOverhead);
    for (auto _ : state) {
        JxBackendPacket p(0xF100, 0xF100, 8, 0, 0);
        uint32_t packetLength = 0;
        uint32_t frameLength = 0;
        p.Build(0x60, payload.data(), kPayload, packet.data(), packetLength);
        BuildFrame(packet.data(), packetLength, frame.data(), frameLength);
        benchmark::DoNotOptimize(frameLength);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

// What the command engine does per reply: UnstuffFrame (the 16-bit variant
// of addressed requests) and Check, for a reply carrying 4 KiB of data.
void BM_Unframe(benchmark::State &state)
{
    const JxBackendPacket request(0xF100, 0xF100, 8, 0, 0);

    // The reply as the main unit sends it: to F010 from F100, status 0, data.
    std::vector<uint8_t> reply = {0x10, 0xF0, 0x00, 0xF1, 0x10, request.Sequence(), 0x08, 0x00, 0x00, 0x61, 0x00};
    const std::vector<uint8_t> data = randomPayload();
    reply.insert(reply.end(), data.begin(), data.end());
    reply.push_back(XorChecksum(reply.data(), uint32_t(reply.size())));
    std::vector<uint8_t> frame(2 * reply.size() + kFrameOverhead);
    uint32_t frameLength = 0;
    BuildFrame(reply.data(), uint32_t(reply.size()), frame.data(), frameLength);

    std::vector<uint8_t> packet(kBuffer);
    std::vector<uint8_t> body(kBuffer);
    for (auto _ : state) {
        int16_t packetLength = 0;
        UnstuffFrame(frame.data(), int16_t(frameLength), packet.data(), packetLength);
        uint32_t bodyLength = 0;
        uint8_t status = 0xFF;
        const int rc = request.Check(packet.data(), uint32_t(packetLength), 0x61, body.data(), bodyLength, status, 1);
        if (rc != RC_OK || bodyLength != kPayload + 1) {
            state.SkipWithError("reply check failed");
            break;
        }
        benchmark::DoNotOptimize(body.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

} // namespace

BENCHMARK(BM_CopyBaseline);
BENCHMARK(BM_Frame);
BENCHMARK(BM_Unframe);

BENCHMARK_MAIN();
