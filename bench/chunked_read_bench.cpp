// A 64 KiB chunked register read from the emulated processor over TCP
// loopback, with the pause between pieces shortened to 0, beside the raw
// loopback round trip of the same sizes (a plain socket answering a request
// of the frame's size with a reply of the reply frame's size, no framing, no
// checks) measured in the same run.
//
// Run inside the private namespace, e.g.
//   unshare -n bash -c 'ip link set lo up; ./bench/bench_chunked_read_bench'
// Counters: exchanges/s and bytes/s of the transfer; "x_raw" is our time per
// exchange divided by the raw round trip's (to stay within 2).

#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "bench/BenchSupport.h"
#include "emulator/Emulator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint32_t kTotal = 64 * 1024;
constexpr uint32_t kAddress = 0x10000;
// Request frame of a block read: 8 + 10 header + 8 payload + XOR + end byte
// (no byte of it needs an escape here).
constexpr size_t kRequestFrame = 28;
// Reply frame: 8 + 10 header + status + data + XOR + end byte; the register
// pattern below needs no escapes.
size_t replyFrameSize(uint32_t chunk) { return 8 + 10 + 1 + chunk + 1 + 1; }

// The floor: a loopback TCP connection whose server answers every request
// of kRequestFrame bytes with replySize bytes.
class RawRoundTrip : public RawPeer
{
public:
    explicit RawRoundTrip(size_t replySize) : RawPeer(kRequestFrame, replySize) {}
    bool roundTrip(uint8_t *reply)
    {
        const uint8_t request[kRequestFrame] = {};
        return exchange(request, reply);
    }
};

double rawSecondsPerRoundTrip(uint32_t chunk, int rounds)
{
    RawRoundTrip raw(replyFrameSize(chunk));
    std::vector<uint8_t> reply(replyFrameSize(chunk));
    for (int i = 0; i < 50; ++i)
        raw.roundTrip(reply.data());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        raw.roundTrip(reply.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_RawRoundTrip(benchmark::State &state)
{
    const auto chunk = uint32_t(state.range(0));
    RawRoundTrip raw(replyFrameSize(chunk));
    std::vector<uint8_t> reply(replyFrameSize(chunk));
    for (auto _ : state) {
        if (!raw.roundTrip(reply.data())) {
            state.SkipWithError("raw round trip failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * chunk);
    state.counters["exchanges/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A plain client against the same emulator: the request frame written out
// by hand (no sequence check on the emulator's side), the reply read until
// its end byte with no unstuffing or check. The difference to the chunked
// read is what our engine adds on top of the socket and the emulator.
void BM_RawClientToEmulator(benchmark::State &state)
{
    const auto chunk = uint32_t(state.range(0));
    emu::Emulator emulator(1);
    std::vector<uint8_t> pattern(kTotal);
    for (uint32_t i = 0; i < kTotal; ++i)
        pattern[i] = uint8_t(i % 0x50);
    emulator.device().setHandler(KYR_CMD_READ_MEMORY, [&pattern, chunk](emu::Device &, const emu::Request &) {
        return emu::Reply::ok(std::vector<uint8_t>(pattern.begin(), pattern.begin() + chunk));
    });
    const int link = emulator.openTcp();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(emulator.port(link));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        state.SkipWithError("no emulator");
        return;
    }
    // 0x61 to F101, sequence 1, address 0x10000, length = chunk.
    std::vector<uint8_t> packet = {0x01, 0xF1, 0x10, 0xF0, 0x10, 0x01, 0x08, 0x00, 0x00, 0x61,
                                   0x00, 0x00, 0x01, 0x00, uint8_t(chunk), uint8_t(chunk >> 8), 0x00, 0x00};
    uint8_t x = 0;
    for (uint8_t b : packet)
        x ^= b;
    packet.push_back(x);
    std::vector<uint8_t> frame(8, 0xA5);
    frame.insert(frame.end(), packet.begin(), packet.end());
    frame.push_back(0x5A);
    std::vector<uint8_t> reply(65536);
    int64_t exchanges = 0;
    for (auto _ : state) {
        if (!writeFull(fd, frame.data(), frame.size())) {
            state.SkipWithError("send failed");
            break;
        }
        size_t got = 0;
        while (got == 0 || reply[got - 1] != 0x5A) {
            const ssize_t n = ::recv(fd, reply.data() + got, reply.size() - got, 0);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        ++exchanges;
        if (exchanges % 1024 == 0) {
            state.PauseTiming();
            emulator.device().clearLog();
            state.ResumeTiming();
        }
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * chunk);
    state.counters["exchanges/s"] = benchmark::Counter(double(exchanges), benchmark::Counter::kIsRate);
}

void BM_ChunkedRead64K(benchmark::State &state)
{
    const auto chunk = uint32_t(state.range(0));
    SetSleepScalePercent(0);
    emu::Emulator emulator(1);
    std::vector<uint8_t> pattern(kTotal);
    for (uint32_t i = 0; i < kTotal; ++i)
        pattern[i] = uint8_t(i % 0x50); // no byte that needs an escape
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
    JxTcpPeer peer;
    if (link < 0 || peer.Connect("127.0.0.1", emulator.port(link), 2) != RC_OK) {
        state.SkipWithError("no emulator");
        return;
    }
    std::vector<uint8_t> buffer(kTotal);
    const uint32_t pieces = (kTotal + chunk - 1) / chunk;
    int64_t exchanges = 0;
    for (auto _ : state) {
        JxKYRCommand command(&peer);
        command.AddressMainUnit(1);
        if (command.ReadMemoryChunked(chunk, kAddress, kTotal, buffer.data()) != RC_OK) {
            state.SkipWithError("read failed");
            break;
        }
        exchanges += pieces;
        state.PauseTiming();
        // The emulator keeps a log of every request; a long run should not
        // measure its growth.
        emulator.device().clearLog();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
    state.counters["exchanges/s"] = benchmark::Counter(double(exchanges), benchmark::Counter::kIsRate);
    // Our time per exchange against the raw round trip of the same sizes,
    // both taken now.
    const double raw = rawSecondsPerRoundTrip(chunk, 2000);
    state.counters["raw_us"] = raw * 1e6;
    state.counters["ours_us"] = benchmark::Counter(double(exchanges) * 1e-6,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_raw"] = benchmark::Counter(double(exchanges) * raw,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_RawRoundTrip)->Arg(1024)->Arg(4096)->UseRealTime();
BENCHMARK(BM_RawClientToEmulator)->Arg(1024)->Arg(4096)->UseRealTime();
BENCHMARK(BM_ChunkedRead64K)->Arg(1024)->Arg(4096)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
