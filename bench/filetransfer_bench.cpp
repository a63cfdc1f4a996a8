// A 1 MiB device file written and read back over TCP loopback (open, chunks
// with MD5, close or verify), with the pause after each chunk shortened to 0:
//   - Canned, packet length 16384: the peer replays prepared replies (picked
//     by sequence number, sub-request and offset) and does no work, so the
//     figures are the client's; beside it, in the same loop, the raw
//     exchanges of exactly the same request and reply sizes over a plain
//     socket. Client and peer CPU time per MiB are reported apart, for ours
//     and for the raw exchanges. Both run alike: the client and both peers
//     held to the processor the client runs on when the benchmark begins
//     (SameProcessor.h), so the ratios are the code's and not where the
//     scheduler put the threads; a run in which a thread was found
//     elsewhere reports no figures.
//   - Emulator, packet lengths 512, 4096 and 16384: the emulated processor
//     keeps the file and checks its MD5.
//   - RawStream: 1 MiB through a plain loopback connection, the ceiling of
//     the socket.
//
// Run inside the private namespace, e.g.
//   unshare -rn bash -c 'ip link set lo up; ./bench/bench_filetransfer_bench'
// "MB/s" counts 1 MB as 1048576 bytes, as the program's progress does, over
// wall-clock time; of_raw = raw time / our time; md5_ms/MiB is the digest of
// the file alone, measured in the same loop. of_raw_md5 = raw-with-digest
// time / our time: the raw exchanges again, the file's digest grown by a
// piece after each, as a transfer grows it chunk by chunk - the least any
// transfer of the file can take, made of the same steps as ours (a wake-up
// of the peer, then work on this thread), so a busy machine weighs on both
// alike (a digest timed apart does not wait for wake-ups, and a transfer
// does). Both ratios are the medians over the iterations of each one's
// transfer beside its raw rounds: a burst of the machine's other work that
// falls on one side moves them little. Every rate rests on the
// transfers that succeeded and the exchanges the peer answered (the canned
// peer's count, the emulator's log) or the raw client completed: a run that
// counted none fails. Each first does what it measures (for the canned peer
// with the raw exchanges and the digest beside it) and discards it.

#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxZCommand.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/Md5.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "bench/BenchSupport.h"
#include "bench/Median.h"
#include "bench/RunBenchmarks.h"
#include "bench/SameProcessor.h"
#include "emulator/Emulator.h"
#include "emulator/ZFamily.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kFileSize = 1024 * 1024;
constexpr double kMiB = 1048576.0;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

std::unique_ptr<JxZFunc> connectFunc(uint16_t port, uint16_t packetLength)
{
    auto *peer = new JxTcpPeer();
    if (peer->Connect("127.0.0.1", port, 2) != 0) {
        delete peer;
        return nullptr;
    }
    return std::make_unique<JxZFunc>(peer, packetLength, 1);
}

// ---- the canned file peer ----------------------------------------------------------

uint8_t xorOf(const std::vector<uint8_t> &bytes)
{
    return XorChecksum(bytes.data(), uint32_t(bytes.size()));
}

// Replies of the main unit to request 0xC0, prepared for every sequence
// number: the write side's three answers whole; the read chunks as a head
// per sequence number, the stuffed data per chunk and a stuffed XOR byte and
// end byte per XOR value, written together.
class FileReplies
{
public:
    FileReplies(const std::vector<uint8_t> &file, uint32_t readChunk) : m_readChunk(readChunk)
    {
        const Md5::DigestBytes digest = Md5::Of(file.data(), file.size());
        for (int seq = 0; seq < 256; ++seq) {
            auto whole = [seq](std::vector<uint8_t> body) {
                std::vector<uint8_t> p = {0x10, 0xF0, 0x01, 0xF1, 0x10, uint8_t(seq), 0x08, 0x00, 0x00, 0xC0};
                p.insert(p.end(), body.begin(), body.end());
                p.push_back(xorOf(p));
                return framed(p);
            };
            m_openWrite[seq] = whole({0x00, 0x01, 0x00});
            m_chunkWritten[seq] = whole({0x00, 0x02});
            m_closeWrite[seq] = whole({0x00, 0x03, 0x00});
            m_openRead[seq] = whole({0x00, 0x04, 0x01, uint8_t(file.size()), uint8_t(file.size() >> 8),
                                     uint8_t(file.size() >> 16), uint8_t(file.size() >> 24)});
            std::vector<uint8_t> verify = {0x00, 0x06};
            verify.insert(verify.end(), digest.begin(), digest.end());
            m_verify[seq] = whole(verify);

            const std::vector<uint8_t> head = {0x10, 0xF0, 0x01, 0xF1, 0x10, uint8_t(seq), 0x08, 0x00, 0x00,
                                               0xC0, 0x00, 0x05};
            m_readHead[seq] = std::vector<uint8_t>(kFrameStartCount, g_ucFrameStart);
            const std::vector<uint8_t> h = stuffed(head.data(), head.size());
            m_readHead[seq].insert(m_readHead[seq].end(), h.begin(), h.end());
            m_readHeadXor[seq] = xorOf(head);
            const uint8_t check = uint8_t(seq); // the tail of a reply whose XOR byte is this value
            m_tail[seq] = stuffed(&check, 1);
            m_tail[seq].push_back(g_ucFrameEnd);
        }
        for (size_t at = 0; at < file.size(); at += readChunk) {
            const size_t n = std::min<size_t>(readChunk, file.size() - at);
            m_readData.push_back(stuffed(file.data() + at, n));
            m_readDataXor.push_back(XorChecksum(file.data() + at, uint32_t(n)));
        }
    }

    size_t pick(const uint8_t *head, size_t, iovec *segments)
    {
        const uint8_t seq = head[5];
        auto one = [segments](std::vector<uint8_t> &reply) {
            segments[0] = {reply.data(), reply.size()};
            return size_t(1);
        };
        switch (head[10]) {
        case 1: return one(m_openWrite[seq]);
        case 2: return one(m_chunkWritten[seq]);
        case 3: return one(m_closeWrite[seq]);
        case 4: return one(m_openRead[seq]);
        case 6: return one(m_verify[seq]);
        default: break;
        }
        const uint32_t offset = uint32_t(head[15] | head[16] << 8 | head[17] << 16 | uint32_t(head[18]) << 24);
        const size_t k = offset / m_readChunk;
        segments[0] = {m_readHead[seq].data(), m_readHead[seq].size()};
        segments[1] = {m_readData[k].data(), m_readData[k].size()};
        std::vector<uint8_t> &tail = m_tail[m_readHeadXor[seq] ^ m_readDataXor[k]];
        segments[2] = {tail.data(), tail.size()};
        return 3;
    }

private:
    uint32_t m_readChunk;
    std::array<std::vector<uint8_t>, 256> m_openWrite, m_chunkWritten, m_closeWrite, m_openRead, m_verify;
    std::array<std::vector<uint8_t>, 256> m_readHead, m_tail;
    std::array<uint8_t, 256> m_readHeadXor {};
    std::vector<std::vector<uint8_t>> m_readData;
    std::vector<uint8_t> m_readDataXor;
};

// Our transfer against the canned peer, then the raw exchanges of the same
// sizes, once per iteration.
void fileAgainstCannedPeer(benchmark::State &state, bool write)
{
    const bench::SameProcessor placement(state);
    if (!placement.held())
        return;
    SetSleepScalePercent(0);
    const uint16_t packetLength = uint16_t(state.range(0));
    const std::vector<uint8_t> data = fileBytes();
    FileReplies replies(data, std::min<uint32_t>(packetLength, kFileMaxReadChunk));
    CannedPeer canned([&replies](const uint8_t *head, size_t length, iovec *segments) {
        return replies.pick(head, length, segments);
    });
    auto f = connectFunc(canned.port(), packetLength);
    if (!f) {
        bench::Fail(state, "no peer");
        return;
    }
    QuietStdout quiet;
    std::vector<uint8_t> back(kFileSize);
    auto transfer = [&] {
        if (write)
            return f->WriteFile("LOGO", KYR_FILE_TYPE_LOGO, kFileSize, data.data(), 1) == RC_OK;
        uint32_t size = kFileSize;
        return f->ReadFile("LOGO", KYR_FILE_TYPE_LOGO, size, back.data()) == RC_OK && size == kFileSize;
    };
    canned.record(true);
    if (!transfer()) {
        bench::Fail(state, "transfer failed");
        return;
    }
    canned.record(false);
    RawPeer raw(canned.seen());
    std::vector<uint8_t> rawData(raw.largest()), rawAnswer(raw.largest());
    // One round of raw exchanges with the digest grown between them: the
    // file in even pieces, one after each exchange but the first (the open)
    // and the last (the close or the check); true when the file's digest
    // came out of it.
    const Md5::DigestBytes fileDigest = Md5::Of(data.data(), data.size());
    const size_t pieces = raw.roundLength() > 2 ? raw.roundLength() - 2 : 1;
    const size_t piece = (data.size() + pieces - 1) / pieces;
    const auto rawWithDigest = [&] {
        Md5 md5;
        size_t at = 0;
        return raw.round(rawData.data(), rawAnswer.data(),
                         [&](size_t i) {
                             if (i > 0 && at < data.size()) {
                                 const size_t n = std::min(piece, data.size() - at);
                                 md5.Update(data.data() + at, n);
                                 at += n;
                             }
                         }) &&
               md5.Digest() == fileDigest;
    };
    if (!bench::WarmUp(state, 2, [&] {
            if (!transfer() || !raw.round(rawData.data(), rawAnswer.data()) || !rawWithDigest()) {
                bench::Fail(state, "a transfer or its raw exchanges failed");
                return false;
            }
            benchmark::DoNotOptimize(Md5::Of(data.data(), data.size()));
            return true;
        }))
        return;

    double ours = 0, baseline = 0, digest = 0;
    double oursClientCpu = 0, oursPeerCpu = 0, rawClientCpu = 0, rawPeerCpu = 0;
    long long transfers = 0, answered = 0, rawRounds = 0, rawExchanges = 0, digests = 0, rawDigested = 0;
    std::vector<double> ofRaw, ofRawWithDigest;
    const Md5::DigestBytes empty = Md5::Of(nullptr, 0);
    for (auto _ : state) {
        bench::NoteProcessor();
        double cpu = ownCpuSeconds(), peerCpu = canned.peerCpuSeconds();
        const long long answeredBefore = canned.answered();
        auto start = Clock::now();
        if (!transfer()) {
            bench::Fail(state, "transfer failed");
            break;
        }
        const double t = secondsSince(start);
        ours += t;
        state.SetIterationTime(t);
        oursClientCpu += ownCpuSeconds() - cpu;
        oursPeerCpu += canned.peerCpuSeconds() - peerCpu;
        answered += canned.answered() - answeredBefore;
        ++transfers;

        cpu = ownCpuSeconds();
        peerCpu = raw.peerCpuSeconds();
        const long long rawBefore = raw.exchanges();
        start = Clock::now();
        if (!raw.round(rawData.data(), rawAnswer.data())) {
            bench::Fail(state, "raw exchanges failed");
            break;
        }
        const double rawTime = secondsSince(start);
        baseline += rawTime;
        ofRaw.push_back(rawTime / t);
        rawClientCpu += ownCpuSeconds() - cpu;
        rawPeerCpu += raw.peerCpuSeconds() - peerCpu;
        rawExchanges += raw.exchanges() - rawBefore;
        ++rawRounds;

        // The digest every transfer must compute, on its own: no transfer
        // of the file can take less.
        start = Clock::now();
        const Md5::DigestBytes d = Md5::Of(data.data(), data.size());
        digest += secondsSince(start);
        digests += d != empty ? 1 : 0;

        start = Clock::now();
        if (!rawWithDigest()) {
            bench::Fail(state, "raw exchanges with the digest failed");
            break;
        }
        ofRawWithDigest.push_back(secondsSince(start) / t);
        ++rawDigested;
    }
    // Per MiB of the transfers that succeeded, when the peer answered them.
    const char *oursWhat = "exchanges of ours the canned peer answered";
    const char *rawWhat = "raw exchanges completed";
    if (!bench::Counted(state, transfers, "transfers that succeeded") || !bench::Counted(state, rawRounds, rawWhat) ||
        !placement.check(state))
        return;
    const double n = double(transfers), rawN = double(rawRounds);
    bench::Figure(state, "MB/s", kFileSize / kMiB * n / ours, answered, oursWhat);
    bench::Figure(state, "raw_MB/s", kFileSize / kMiB * rawN / baseline, rawExchanges, rawWhat);
    bench::Figure(state, "of_raw", bench::Median(ofRaw), std::min(answered, rawExchanges),
                  "exchanges of ours answered and raw exchanges completed");
    bench::Figure(state, "client_ms/MiB", oursClientCpu / n * 1e3, answered, oursWhat);
    bench::Figure(state, "peer_ms/MiB", oursPeerCpu / n * 1e3, answered, oursWhat);
    bench::Figure(state, "raw_client_ms/MiB", rawClientCpu / rawN * 1e3, rawExchanges, rawWhat);
    bench::Figure(state, "raw_peer_ms/MiB", rawPeerCpu / rawN * 1e3, rawExchanges, rawWhat);
    bench::Figure(state, "md5_ms/MiB", digests > 0 ? digest / double(digests) * 1e3 : 0.0, digests,
                  "digests of the file computed");
    bench::Figure(state, "of_raw_md5", bench::Median(ofRawWithDigest), std::min(answered, rawDigested),
                  "exchanges of ours answered and raw rounds that gave the file's digest");
    bench::Figure(state, "exchanges", double(answered) / n, answered, oursWhat);
}

void BM_FileWriteCanned(benchmark::State &state)
{
    fileAgainstCannedPeer(state, true);
}

void BM_FileReadCanned(benchmark::State &state)
{
    fileAgainstCannedPeer(state, false);
}

// ---- against the emulator ----------------------------------------------------------

// The rate of the transfers that succeeded, resting on the exchanges they
// took.
void setMbPerSecond(benchmark::State &state, double bytesPerTransfer, long long transfers, long long exchanges,
                    const char *what)
{
    if (!bench::Counted(state, transfers, "transfers that succeeded"))
        return;
    bench::Figure(state, "MB/s",
                  benchmark::Counter(bytesPerTransfer * double(transfers) / kMiB, benchmark::Counter::kIsRate),
                  exchanges, what);
}

void BM_FileWriteEmulator(benchmark::State &state)
{
    SetSleepScalePercent(0);
    const std::vector<uint8_t> data = fileBytes();
    emu::Emulator emulator(1);
    auto f = connectFunc(emulator.port(emulator.openTcp()), uint16_t(state.range(0)));
    if (!f) {
        bench::Fail(state, "no emulator");
        return;
    }
    QuietStdout quiet;
    const auto write = [&] {
        if (f->WriteFile("LOGO", KYR_FILE_TYPE_LOGO, kFileSize, data.data(), 1) == RC_OK)
            return true;
        bench::Fail(state, "write failed");
        return false;
    };
    if (!bench::WarmUp(state, 1, write))
        return;
    const std::size_t exchangesBefore = emulator.device().requestCount();
    long long written = 0;
    for (auto _ : state) {
        if (!write())
            break;
        ++written;
    }
    setMbPerSecond(state, kFileSize, written,
                   static_cast<long long>(emulator.device().requestCount() - exchangesBefore),
                   "exchanges the emulated processor answered");
}

void BM_FileReadEmulator(benchmark::State &state)
{
    SetSleepScalePercent(0);
    emu::Emulator emulator(1);
    emu::putFile(emulator.device(), "LOGO", KYR_FILE_TYPE_LOGO, fileBytes());
    auto f = connectFunc(emulator.port(emulator.openTcp()), uint16_t(state.range(0)));
    if (!f) {
        bench::Fail(state, "no emulator");
        return;
    }
    std::vector<uint8_t> buffer(kFileSize);
    QuietStdout quiet;
    const auto readBack = [&] {
        uint32_t size = kFileSize;
        if (f->ReadFile("LOGO", KYR_FILE_TYPE_LOGO, size, buffer.data()) == RC_OK && size == kFileSize)
            return true;
        bench::Fail(state, "read failed");
        return false;
    };
    if (!bench::WarmUp(state, 1, readBack))
        return;
    const std::size_t exchangesBefore = emulator.device().requestCount();
    long long read = 0;
    for (auto _ : state) {
        if (!readBack())
            break;
        ++read;
    }
    setMbPerSecond(state, kFileSize, read,
                   static_cast<long long>(emulator.device().requestCount() - exchangesBefore),
                   "exchanges the emulated processor answered");
}

void BM_RawStream(benchmark::State &state)
{
    const std::vector<uint8_t> data = fileBytes();
    RawPeer peer(kFileSize, 1);
    if (!peer.ok()) {
        bench::Fail(state, "no loopback");
        return;
    }
    uint8_t answer[1];
    const auto stream = [&] {
        if (peer.exchange(data.data(), answer))
            return true;
        bench::Fail(state, "raw stream failed");
        return false;
    };
    if (!bench::WarmUp(state, 2, stream))
        return;
    const long long before = peer.exchanges();
    for (auto _ : state)
        if (!stream())
            break;
    const long long streams = peer.exchanges() - before;
    setMbPerSecond(state, kFileSize, streams, streams, "raw streams completed");
}

} // namespace

BENCHMARK(BM_FileWriteCanned)->Arg(16384)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileReadCanned)->Arg(16384)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStream)->Unit(benchmark::kMillisecond)->UseRealTime();
// With 512-byte chunks a transfer takes long enough that the default
// half second of measuring holds only a few: held to a count of its own.
BENCHMARK(BM_FileWriteEmulator)->Arg(512)->Iterations(bench::kLeastRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileWriteEmulator)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileReadEmulator)->Arg(512)->Iterations(bench::kLeastRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileReadEmulator)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv);
}
