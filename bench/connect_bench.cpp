// Connect and read all against the emulated fourth-family processor of
// tests/fixtures/emulator/zprocessor.txt over TCP loopback, with every wait
// the protocol mandates at its real length:
//
//   - 5 ms after a TCP connect and 10 ms after a socket is closed, once per
//     link (the connect opens two: identification, then the read-all step;
//     read all opens one);
//   - 50 ms after every piece of a chunked transfer, the last included:
//     register blocks go in pieces of the model's packet length (1024 bytes
//     for KYR-T32), device files in chunks of the same length.
//
// The sum of these waits for the fixture is worked out below from the sizes
// the processor holds (capability block 42 bytes, source list 40, parameter
// block 2432, 1760 bytes per stored user mode, the name file), not from the
// program's own counting; the exchange count the same sizes imply is checked
// against the emulator's log. Reported per operation: the measured time, the
// mandated waits, the overhead beyond them in percent (must stay under 20),
// and the exchanges the emulator answered. The same operations with every
// wait at 0 show what the overhead is made of. The times rest on the
// operations that succeeded with the exchanges expected, counted by the
// emulator: none of them fails the benchmark. Each first identifies the
// processor, then does its operation once as it is measured, discarded.
//
// Run inside a private network namespace, e.g.
//   unshare -rn bash -c 'ip link set lo up; ./bench/bench_connect_bench'

#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "emulator/Emulator.h"
#include "emulator/ZFamily.h"
#include "bench/BenchSupport.h"
#include "bench/RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>


namespace {

using Clock = std::chrono::steady_clock;

constexpr double kConnectPauseMs = 5;     // after a TCP connect
constexpr double kClosePauseMs = 10;      // after a socket is closed
constexpr double kPiecePauseMs = 50;      // after every piece of a chunked transfer
constexpr uint32_t kPieceBytes = 1024;    // KYR-T32's packet length
constexpr uint32_t kCapabilityBytes = 42;
constexpr uint32_t kSourceListBytes = 40;
constexpr uint32_t kParameterBlockBytes = 2432;
constexpr uint32_t kUserModeBytes = 1760;
constexpr uint16_t kUserModes = 32;       // KYR-T32's user-mode count

uint32_t pieces(uint32_t bytes)
{
    return (bytes + kPieceBytes - 1) / kPieceBytes;
}

// What the fixture makes an operation do: its links, transfer pieces and
// exchanges.
struct Mandated
{
    int links = 0;
    uint32_t pieces = 0;
    uint32_t exchanges = 0;
    double waitsMs() const { return links * (kConnectPauseMs + kClosePauseMs) + pieces * kPiecePauseMs; }
};

// The processor, a project whose controller of the family reaches it, and
// the waits its operations must take.
struct Setup
{
    std::unique_ptr<emu::Emulator> emulator;
    std::unique_ptr<JxKYRProject> project;
    Mandated connect;    // ConnectCurKYR
    Mandated readAll;    // QueryKYRParas
    std::string error;

    Setup()
    {
        const std::string source = KYR_SOURCE_DIR;
        if (!InitDeviceCatalog(std::wstring(source.begin(), source.end()) + L"/")) {
            error = "no catalogue";
            return;
        }
        emulator = std::make_unique<emu::Emulator>(1);
        emu::Device &dev = emulator->device();
        if (!dev.loadFixture(source + "/tests/fixtures/emulator/zprocessor.txt", &error) ||
            !dev.loadFixtureText("sourcetypes 02 02 03 03 04 08 01 05\n", &error))
            return;
        const int tcp = emulator->openTcp();
        if (tcp < 0) {
            error = "no TCP link";
            return;
        }
        project = std::make_unique<JxKYRProject>();
        JxKYRController *c = project->GetCurController();
        c->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        c->net->ip = L"127.0.0.1";
        c->net->port = emulator->port(tcp);

        // What the processor holds decides the pieces.
        uint32_t stored = 0;
        for (uint16_t n = 0; n < kUserModes; ++n)
            stored += emu::userModeMark(dev, n) == emu::kUserModeMarkStored ? 1 : 0;
        const std::optional<emu::DeviceFile> names = emu::getFile(dev, "ALIS");
        const uint32_t nameBytes = names ? uint32_t(names->bytes.size()) : 0;
        const uint32_t modePieces = stored * pieces(kUserModeBytes);
        const uint32_t namePieces = pieces(nameBytes);
        // Exchanges: each piece; a mark per user mode; the name file's open
        // and MD5 check around its chunks; the device information.
        const uint32_t common = pieces(kParameterBlockBytes) + kUserModes + modePieces + 2 + namePieces;
        // Connect: identification on a link of its own, then the read-all
        // step (the processor's limits and source list first, no type check).
        connect.links = 2;
        connect.pieces = pieces(kCapabilityBytes) + pieces(kSourceListBytes) + pieces(kParameterBlockBytes) +
                         modePieces + namePieces;
        connect.exchanges = 1 + pieces(kCapabilityBytes) + pieces(kSourceListBytes) + common;
        // Read all: one link, the type check, parameters, user modes, names.
        readAll.links = 1;
        readAll.pieces = pieces(kParameterBlockBytes) + modePieces + namePieces;
        readAll.exchanges = 1 + common;
    }
};

void run(benchmark::State &state, bool connect, uint32_t sleepPercent)
{
    Setup setup;
    if (!setup.error.empty()) {
        bench::Fail(state, setup.error);
        return;
    }
    QuietStdout quiet;
    SetSleepScalePercent(0);
    // Identified once, so every measured connect keeps its controller.
    if (setup.project->ConnectCurKYR() != RC_OK) {
        bench::Fail(state, "the first connect failed");
        return;
    }
    setup.project->ReleaseRetiredControllers();
    const Mandated &mandated = connect ? setup.connect : setup.readAll;
    const std::function<int()> operation = [&]() {
        return connect ? setup.project->ConnectCurKYR() : setup.project->GetCurController()->QueryKYRParas();
    };

    emu::Device &dev = setup.emulator->device();
    // One operation, its seconds; false, the benchmark failed, when it did
    // not succeed with the exchanges expected.
    const auto timed = [&](double &seconds) {
        dev.clearLog();
        const auto start = Clock::now();
        const int rc = operation();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (rc != RC_OK) {
            bench::Fail(state, "the operation failed");
            return false;
        }
        if (dev.requestCount() != mandated.exchanges) {
            bench::Fail(state, "exchanges: " + std::to_string(dev.requestCount()) + ", expected " +
                                   std::to_string(mandated.exchanges));
            return false;
        }
        return true;
    };

    SetSleepScalePercent(sleepPercent);
    if (!bench::WarmUp(state, 1, [&] {
            double discarded = 0;
            return timed(discarded);
        })) {
        SetSleepScalePercent(100);
        return;
    }
    double total = 0;
    long long operations = 0, exchanges = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!timed(seconds))
            break;
        state.SetIterationTime(seconds);
        total += seconds;
        ++operations;
        exchanges += static_cast<long long>(dev.requestCount());
    }
    SetSleepScalePercent(100);

    const char *what = connect ? "connects that succeeded with the exchanges expected"
                               : "read-alls that succeeded with the exchanges expected";
    const double measuredMs = operations > 0 ? total / double(operations) * 1e3 : 0.0;
    const double waitsMs = mandated.waitsMs() * sleepPercent / 100.0;
    bench::Figure(state, "measured_ms", measuredMs, operations, what);
    bench::Outcome(state, "waits_ms", waitsMs, operations, what);
    bench::Figure(state, "exchanges", operations > 0 ? double(exchanges) / double(operations) : 0.0, exchanges,
                  "exchanges answered by the emulated processor");
    bench::Outcome(state, "pieces", mandated.pieces, operations, what);
    bench::Outcome(state, "links", mandated.links, operations, what);
    if (waitsMs > 0)
        bench::Outcome(state, "overhead_%", (measuredMs - waitsMs) / waitsMs * 100.0, operations, what);
}

void BM_Connect(benchmark::State &state)
{
    run(state, true, 100);
}

void BM_ReadAll(benchmark::State &state)
{
    run(state, false, 100);
}

void BM_ConnectWithoutWaits(benchmark::State &state)
{
    run(state, true, 0);
}

void BM_ReadAllWithoutWaits(benchmark::State &state)
{
    run(state, false, 0);
}

BENCHMARK(BM_Connect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ConnectWithoutWaits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ReadAllWithoutWaits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv);
}
