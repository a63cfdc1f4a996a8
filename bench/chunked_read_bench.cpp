// Chunked register reads over TCP loopback, 64 KiB in pieces of 1 or 4 KiB,
// with the pause between pieces shortened to 0, each beside the raw loopback
// round trip of the same sizes measured in the same loop:
//   - Canned: the peer replays prepared reply frames (picked by the
//     request's sequence number) and does no work, so the figures are the
//     client's: transport, framing, unframing, reply check, copy;
//   - Emulator: the emulated processor answers.
// The raw round trip repeats exactly the request and reply sizes our
// exchanges had, over a plain socket with no framing or checks. Ours and
// the raw round trips run alike: the client, its peer (the canned one or
// the emulator's link) and the raw peer all held to the processor the
// client runs on when the benchmark begins (SameProcessor.h), so x_raw is
// the code's and not where the scheduler put the threads; a run in which a
// thread was found elsewhere reports no figures.
//
// Run inside the private namespace, e.g.
//   unshare -rn bash -c 'ip link set lo up; ./bench/bench_chunked_read_bench'
// Counters: ours_us and raw_us per exchange, x_raw = ours / raw (the median
// over the iterations of each one's read beside its raw round trips: a
// burst of the machine's other work that falls on one side moves it
// little); CPU time
// per exchange of our client and the canned peer beside the raw client's
// and peer's. The exchanges are those the peer answered (the canned peer's
// count, the emulator's log) and those the raw client completed: a run that
// counted none fails. Before either is timed, one read gives the sizes, and
// two rounds of our read and the raw round trips are done and discarded.

#include "Protocol/JxBackendPacket.h"
#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "bench/BenchSupport.h"
#include "bench/Median.h"
#include "bench/RunBenchmarks.h"
#include "bench/SameProcessor.h"
#include "emulator/Emulator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kTotal = 64 * 1024;
constexpr uint32_t kAddress = 0x10000;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(size);
    for (auto &b : out)
        b = uint8_t(gen());
    return out;
}

// The main unit's answer to a block read with sequence seq: header, status 0,
// the data, XOR byte, framed.
std::vector<uint8_t> readReplyFrame(uint8_t seq, const uint8_t *data, uint32_t length)
{
    std::vector<uint8_t> packet = {0x10, 0xF0, 0x01, 0xF1, 0x10, seq, 0x08, 0x00, 0x00, KYR_CMD_READ_MEMORY, 0x00};
    packet.insert(packet.end(), data, data + length);
    packet.push_back(XorChecksum(packet.data(), uint32_t(packet.size())));
    return framed(packet);
}

// Runs one 64 KiB chunked read per iteration against `serverPort`, then the
// raw round trips of the same sizes; reports both, when every thread ran on
// the processor placement holds them to. answered gives the exchanges of
// ours the server has answered so far.
void measure(benchmark::State &state, const bench::SameProcessor &placement, uint16_t serverPort, uint32_t chunk,
             const std::function<void()> &between, const std::function<RawPeer::Sizes()> &sizes,
             LoopbackPair *ourPeer, const std::function<long long()> &answered)
{
    SetSleepScalePercent(0);
    JxTcpPeer peer;
    if (peer.Connect("127.0.0.1", serverPort, 2) != RC_OK) {
        bench::Fail(state, "no peer");
        return;
    }
    std::vector<uint8_t> buffer(kTotal);
    // One 64 KiB read; false, the benchmark failed, when it did not succeed.
    const auto read = [&] {
        JxKYRCommand command(&peer);
        command.AddressMainUnit(1);
        if (command.ReadMemoryChunked(chunk, kAddress, kTotal, buffer.data()) == RC_OK)
            return true;
        bench::Fail(state, "read failed");
        return false;
    };
    // The first read's exchanges are the sizes the raw round trips repeat.
    if (!read())
        return;
    RawPeer raw(sizes());
    std::vector<uint8_t> rawData(raw.largest()), rawAnswer(raw.largest());
    const auto rawRound = [&] {
        if (raw.round(rawData.data(), rawAnswer.data()))
            return true;
        bench::Fail(state, "raw round trip failed");
        return false;
    };
    if (!bench::WarmUp(state, 2, [&] {
            if (!read() || !rawRound())
                return false;
            if (between)
                between();
            return true;
        }))
        return;

    double ours = 0, baseline = 0;
    double oursClientCpu = 0, oursPeerCpu = 0, rawClientCpu = 0, rawPeerCpu = 0;
    long long exchanges = 0, rawExchanges = 0, reads = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        bench::NoteProcessor();
        double cpu = ownCpuSeconds(), peerCpu = ourPeer ? ourPeer->peerCpuSeconds() : 0;
        const long long answeredBefore = answered();
        auto start = Clock::now();
        if (!read())
            break;
        const double t = secondsSince(start);
        ours += t;
        state.SetIterationTime(t);
        oursClientCpu += ownCpuSeconds() - cpu;
        oursPeerCpu += ourPeer ? ourPeer->peerCpuSeconds() - peerCpu : 0;
        exchanges += answered() - answeredBefore;
        ++reads;
        cpu = ownCpuSeconds();
        peerCpu = raw.peerCpuSeconds();
        const long long rawBefore = raw.exchanges();
        start = Clock::now();
        if (!rawRound())
            break;
        const double rawTime = secondsSince(start);
        baseline += rawTime;
        ratios.push_back(t / rawTime);
        rawClientCpu += ownCpuSeconds() - cpu;
        rawPeerCpu += raw.peerCpuSeconds() - peerCpu;
        rawExchanges += raw.exchanges() - rawBefore;
        if (between)
            between();
    }
    if (!bench::Counted(state, reads, "64 KiB reads that succeeded") || !placement.check(state))
        return;
    state.SetBytesProcessed(reads * kTotal);
    const char *oursWhat = "exchanges of ours the peer answered";
    const char *rawWhat = "raw round trips completed";
    const double perOurs = exchanges > 0 ? 1e6 / double(exchanges) : 0.0;
    const double perRaw = rawExchanges > 0 ? 1e6 / double(rawExchanges) : 0.0;
    bench::Figure(state, "ours_us", ours * perOurs, exchanges, oursWhat);
    bench::Figure(state, "raw_us", baseline * perRaw, rawExchanges, rawWhat);
    bench::Figure(state, "x_raw", bench::Median(ratios), std::min(exchanges, rawExchanges),
                  "exchanges of ours answered and raw round trips completed");
    // CPU time per exchange of each side, ours and raw: where an excess
    // lies (the emulator's thread is not measured).
    bench::Figure(state, "client_us", oursClientCpu * perOurs, exchanges, oursWhat);
    bench::Figure(state, "raw_client_us", rawClientCpu * perRaw, rawExchanges, rawWhat);
    if (ourPeer != nullptr) {
        bench::Figure(state, "peer_us", oursPeerCpu * perOurs, exchanges, oursWhat);
        bench::Figure(state, "raw_peer_us", rawPeerCpu * perRaw, rawExchanges, rawWhat);
    }
}

void BM_ChunkedReadCanned(benchmark::State &state)
{
    const bench::SameProcessor placement(state);
    if (!placement.held())
        return;
    const auto chunk = uint32_t(state.range(0));
    // A different stretch of random data for every sequence number.
    const std::vector<uint8_t> pool = randomBytes(256 * size_t(chunk), 20240601);
    std::vector<std::vector<uint8_t>> replies;
    for (int seq = 0; seq < 256; ++seq)
        replies.push_back(readReplyFrame(uint8_t(seq), pool.data() + size_t(seq) * chunk, chunk));
    // Each 64 KiB read ends with a piece of kTotal % chunk bytes when the
    // chunk does not divide it; the chunks here do.
    CannedPeer canned([&replies](const uint8_t *head, size_t, iovec *segments) {
        std::vector<uint8_t> &reply = replies[head[5]];
        segments[0] = {reply.data(), reply.size()};
        return size_t(1);
    });
    // The sizes of the warm-up read are what the raw round trips repeat.
    canned.record(true);
    measure(
        state, placement, canned.port(), chunk, nullptr,
        [&canned] {
            canned.record(false);
            return canned.seen();
        },
        &canned, [&canned] { return canned.answered(); });
}

void BM_ChunkedReadEmulator(benchmark::State &state)
{
    const bench::SameProcessor placement(state);
    if (!placement.held())
        return;
    const auto chunk = uint32_t(state.range(0));
    emu::Emulator emulator(1);
    const std::vector<uint8_t> pattern = randomBytes(kTotal, 7);
    // The emulator's sparse register store looks every byte up on its own;
    // the block here comes from flat memory, so the figures show the
    // exchange and not the store.
    emulator.device().setHandler(KYR_CMD_READ_MEMORY, [&pattern](emu::Device &, const emu::Request &r) {
        const uint32_t address = uint32_t(r.payload[0] | r.payload[1] << 8 | r.payload[2] << 16 |
                                          uint32_t(r.payload[3]) << 24);
        const uint32_t length = uint32_t(r.payload[4] | r.payload[5] << 8);
        if (address < kAddress || address - kAddress + length > kTotal)
            return emu::Reply::failed(2);
        const auto from = pattern.begin() + (address - kAddress);
        return emu::Reply::ok(std::vector<uint8_t>(from, from + length));
    });
    const int link = emulator.openTcp();
    // The log is cleared after each iteration: what it held is kept here.
    long long cleared = 0;
    measure(
        state, placement, emulator.port(link), chunk,
        [&emulator, &cleared] {
            cleared += static_cast<long long>(emulator.device().requestCount());
            emulator.device().clearLog();
        },
        [&] {
            const auto replies = emulator.device().requests();
            RawPeer::Sizes sizes;
            for (size_t i = replies.size() - kTotal / chunk; i < replies.size(); ++i)
                sizes.emplace_back(replies[i].frame.size(), replies[i].replyBytes.size());
            return sizes;
        },
        nullptr, [&emulator, &cleared] { return cleared + static_cast<long long>(emulator.device().requestCount()); });
}

} // namespace

BENCHMARK(BM_ChunkedReadCanned)->Arg(1024)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChunkedReadEmulator)->Arg(1024)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv);
}
