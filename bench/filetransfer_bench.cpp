// A 1 MiB device file written to the emulated processor and read back over
// TCP loopback (open, chunks with MD5, close or verify), with the pause after
// each chunk shortened to 0, beside the raw loopback TCP throughput measured
// in the same run:
//   - RawStream: 1 MiB pushed through a plain loopback connection, the
//     receiver answering one byte at the end (the ceiling of the socket);
//   - RawChunks: the same 1 MiB as request/answer pairs of the chunk size,
//     the receiver answering each chunk with 3 bytes (the ceiling for a
//     protocol that waits for every chunk's reply, as ours does).
//
// Run inside the private namespace, e.g.
//   unshare -n bash -c 'ip link set lo up; ./bench/bench_filetransfer_bench'
// Counter "MB/s" counts 1 MB as 1048576 bytes, as the program's progress does,
// over wall-clock time (the work is spread over the host and emulator threads).

#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxZCommand.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "bench/BenchSupport.h"
#include "emulator/Emulator.h"
#include "emulator/ZFamily.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint32_t kFileSize = 1024 * 1024;

std::vector<uint8_t> fileBytes()
{
    // Spread over all byte values, so about 1/64 of them need stuffing.
    std::vector<uint8_t> d(kFileSize);
    uint32_t x = 12345;
    for (auto &b : d) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return d;
}

void setMbPerSecond(benchmark::State &state, double bytesPerIteration)
{
    state.counters["MB/s"] =
        benchmark::Counter(bytesPerIteration * double(state.iterations()) / 1048576.0, benchmark::Counter::kIsRate);
}

// The MD5 line of every transfer would drown the table.
struct QuietStdout
{
    int saved;
    QuietStdout()
    {
        std::fflush(stdout);
        saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
};

std::unique_ptr<JxZFunc> connectFunc(emu::Emulator &emulator, int link, uint16_t packetLength)
{
    auto *peer = new JxTcpPeer();
    if (peer->Connect("127.0.0.1", emulator.port(link), 2) != 0) {
        delete peer;
        return nullptr;
    }
    return std::make_unique<JxZFunc>(peer, packetLength, 1);
}

void BM_FileWrite(benchmark::State &state)
{
    SetSleepScalePercent(0);
    const auto packetLength = uint16_t(state.range(0));
    const std::vector<uint8_t> data = fileBytes();
    emu::Emulator emulator(1);
    const int link = emulator.openTcp();
    auto f = connectFunc(emulator, link, packetLength);
    if (!f) {
        state.SkipWithError("no emulator");
        return;
    }
    QuietStdout quiet;
    for (auto _ : state) {
        if (f->WriteFile("LOGO", KYR_FILE_TYPE_LOGO, kFileSize, data.data(), 1) != RC_OK) {
            state.SkipWithError("write failed");
            break;
        }
        state.PauseTiming();
        emulator.device().clearLog();
        state.ResumeTiming();
    }
    setMbPerSecond(state, kFileSize);
}

void BM_FileRead(benchmark::State &state)
{
    SetSleepScalePercent(0);
    const auto packetLength = uint16_t(state.range(0));
    emu::Emulator emulator(1);
    emu::putFile(emulator.device(), "LOGO", KYR_FILE_TYPE_LOGO, fileBytes());
    const int link = emulator.openTcp();
    auto f = connectFunc(emulator, link, packetLength);
    if (!f) {
        state.SkipWithError("no emulator");
        return;
    }
    std::vector<uint8_t> buffer(kFileSize);
    QuietStdout quiet;
    for (auto _ : state) {
        uint32_t size = kFileSize;
        if (f->ReadFile("LOGO", KYR_FILE_TYPE_LOGO, size, buffer.data()) != RC_OK || size != kFileSize) {
            state.SkipWithError("read failed");
            break;
        }
        state.PauseTiming();
        emulator.device().clearLog();
        state.ResumeTiming();
    }
    setMbPerSecond(state, kFileSize);
}

// ---- raw loopback TCP ------------------------------------------------------------------

void BM_RawStream(benchmark::State &state)
{
    const std::vector<uint8_t> data = fileBytes();
    RawPeer peer(kFileSize, 1);
    if (!peer.ok()) {
        state.SkipWithError("no loopback");
        return;
    }
    uint8_t answer[1];
    for (auto _ : state)
        if (!peer.exchange(data.data(), answer)) {
            state.SkipWithError("raw stream failed");
            break;
        }
    setMbPerSecond(state, kFileSize);
}

void BM_RawChunks(benchmark::State &state)
{
    const auto chunk = size_t(state.range(0));
    const std::vector<uint8_t> data = fileBytes();
    RawPeer peer(chunk, 3);
    if (!peer.ok()) {
        state.SkipWithError("no loopback");
        return;
    }
    uint8_t answer[3];
    for (auto _ : state) {
        for (size_t off = 0; off + chunk <= kFileSize; off += chunk)
            if (!peer.exchange(data.data() + off, answer)) {
                state.SkipWithError("raw exchange failed");
                return;
            }
    }
    setMbPerSecond(state, double(kFileSize / chunk * chunk));
}

} // namespace

BENCHMARK(BM_RawStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawChunks)->Arg(512)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileWrite)->Arg(512)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileRead)->Arg(512)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
