// Framing and unframing of 4 KiB payloads, the engine's own steps, and the
// MD5 of file data, each beside a plain copy of the same bytes measured in
// the same run (the baseline of this machine). The payloads are drawn in
// turn from 1 MiB of random bytes, so neither the data nor the places of the
// escapes repeat within a run of the branch predictor's memory.
// Run: bench_packet_bench (figures are bytes of payload per second, counted
// from the frames built, the replies that passed their check and the chunks
// digested: a run that did none of them fails). Each first goes once through
// the whole pool, discarded, so the measured steps find it in the caches.

#include "Protocol/JxBackendPacket.h"
#include "Protocol/Common/Md5.h"
#include "Protocol/Common/ResultCodes.h"

#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kPayload = 4096;
constexpr size_t kPool = 1u << 20;
constexpr size_t kSlices = kPool / kPayload;
// Each step takes well under a microsecond: a figure rests on many of them.
constexpr long long kLeastSteps = 1000;

const std::vector<uint8_t> &pool()
{
    static const std::vector<uint8_t> bytes = [] {
        std::mt19937_64 gen(20240601);
        std::vector<uint8_t> out(kPool);
        for (size_t i = 0; i < kPool; i += 8) {
            const uint64_t v = gen();
            std::memcpy(out.data() + i, &v, 8);
        }
        return out;
    }();
    return bytes;
}

// Slices in a scrambled order: a stride through the pool that is prime to
// the slice count.
size_t slice(size_t n)
{
    return (n * 389) % kSlices * kPayload;
}

void BM_CopyBaseline(benchmark::State &state)
{
    const std::vector<uint8_t> &data = pool();
    std::vector<uint8_t> out(kPayload);
    size_t n = 0;
    const auto copy = [&] {
        std::memcpy(out.data(), data.data() + slice(n++), kPayload);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    };
    bench::LeastRuns(state, kLeastSteps);
    if (!bench::WarmUp(state, int(kSlices), copy))
        return;
    const size_t warm = n;
    for (auto _ : state)
        copy();
    // The copies made: what the last one left is the slice it copied.
    const int64_t copies = int64_t(n - warm);
    const bool copied = copies > 0 && std::memcmp(out.data(), data.data() + slice(n - 1), kPayload) == 0;
    if (bench::Counted(state, copied ? copies : 0, "copies of a payload"))
        state.SetBytesProcessed(copies * kPayload);
}

// What the command engine does per request: packet object and the frame
// built in one pass (block header + data, as a block write sends them).
void BM_Frame(benchmark::State &state)
{
    const std::vector<uint8_t> &data = pool();
    std::vector<uint8_t> frame(2 * (kPayload + 8 + kPacketOverhead) + kFrameOverhead);
    const uint8_t header[8] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00};
    size_t n = 0;
    // Whether the frame was built: it holds at least its payload.
    const auto build = [&] {
        JxBackendPacket p(0xF101, 0xF101, 8, 0, 0);
        const uint32_t length = p.BuildFrame(0x60, header, 8, data.data() + slice(n++), kPayload, frame.data());
        benchmark::ClobberMemory();
        return length > kPayload;
    };
    bench::LeastRuns(state, kLeastSteps);
    if (!bench::WarmUp(state, int(kSlices), build))
        return;
    int64_t built = 0;
    for (auto _ : state)
        built += build() ? 1 : 0;
    if (bench::Counted(state, built, "frames built around a payload"))
        state.SetBytesProcessed(built * kPayload);
}

// What the command engine does per reply: the frame's end found, the body
// unstuffed, the header checked, the data copied to where it belongs.
// Replies of 4 KiB of data from every slice of the pool, framed beforehand.
void BM_Unframe(benchmark::State &state)
{
    const std::vector<uint8_t> &data = pool();
    const JxBackendPacket request(0xF101, 0xF101, 8, 0, 0);
    std::vector<std::vector<uint8_t>> frames(kSlices);
    for (size_t k = 0; k < kSlices; ++k) {
        std::vector<uint8_t> reply = {0x10, 0xF0, 0x01, 0xF1, 0x10, request.Sequence(), 0x08, 0x00, 0x00, 0x61, 0x00};
        reply.insert(reply.end(), data.begin() + long(k * kPayload), data.begin() + long((k + 1) * kPayload));
        reply.push_back(XorChecksum(reply.data(), uint32_t(reply.size())));
        frames[k].resize(2 * reply.size() + kFrameOverhead);
        uint32_t length = 0;
        BuildFrame(reply.data(), uint32_t(reply.size()), frames[k].data(), length);
        frames[k].resize(length);
    }
    std::vector<uint8_t> packet(65536);
    std::vector<uint8_t> out(kPayload);
    size_t n = 0;
    // Whether the reply passed its check (the benchmark fails when not).
    const auto unframe = [&] {
        const std::vector<uint8_t> &frame = frames[(n++ * 389) % kSlices];
        const auto *end = static_cast<const uint8_t *>(std::memchr(frame.data(), g_ucFrameEnd, frame.size()));
        const uint8_t *body = frame.data();
        while (*body == g_ucFrameStart)
            ++body;
        const uint32_t length = UnstuffBody(body, uint32_t(end - body), packet.data());
        if (request.CheckHeader(packet.data(), length, 0x61, 1) != RC_OK || length != kPayload + kPacketOverhead + 1) {
            bench::Fail(state, "reply check failed");
            return false;
        }
        std::memcpy(out.data(), packet.data() + kPacketHeaderSize + 1, kPayload);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        return true;
    };
    bench::LeastRuns(state, kLeastSteps);
    if (!bench::WarmUp(state, int(kSlices), unframe))
        return;
    int64_t checked = 0;
    for (auto _ : state) {
        if (!unframe())
            break;
        ++checked;
    }
    if (bench::Counted(state, checked, "replies unframed that passed their check"))
        state.SetBytesProcessed(checked * kPayload);
}

// MD5 as a file transfer feeds it: 16 KiB chunks in order through the pool.
void BM_Md5(benchmark::State &state)
{
    const std::vector<uint8_t> &data = pool();
    constexpr size_t kChunk = 16384;
    size_t at = 0;
    const auto feed = [&](Md5 &md5) {
        md5.Update(data.data() + at, kChunk);
        at = (at + kChunk) % kPool;
    };
    // The warm-up's chunks go into a digest of their own.
    Md5 warm;
    bench::LeastRuns(state, kLeastSteps);
    if (!bench::WarmUp(state, int(kPool / kChunk), [&] { feed(warm); }))
        return;
    int64_t chunks = 0;
    Md5 md5;
    const Md5::DigestBytes empty = Md5::Of(nullptr, 0);
    for (auto _ : state) {
        feed(md5);
        ++chunks;
    }
    // The chunks went into the digest: it is no longer the empty input's.
    const Md5::DigestBytes digest = md5.Digest();
    benchmark::DoNotOptimize(digest);
    if (bench::Counted(state, digest != empty ? chunks : 0, "chunks that went into the digest"))
        state.SetBytesProcessed(chunks * int64_t(kChunk));
}

} // namespace

BENCHMARK(BM_CopyBaseline);
BENCHMARK(BM_Frame);
BENCHMARK(BM_Unframe);
BENCHMARK(BM_Md5);

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv);
}
