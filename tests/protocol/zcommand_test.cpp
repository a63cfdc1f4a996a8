// Device file transfer of the fourth family against the emulator's file
// store over TCP: the six sub-requests on the wire (worked out by hand), the
// chunking, the MD5 proof on both sides, and every refusal and malformed
// answer, each leaving the stored file and the caller's buffer as they were.

#include "Protocol/JxBackendPacket.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxZCommand.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/ZFamily.h"

#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

using testsupport::hex;
using testsupport::toHex;

namespace {

// Drives JxZFunc's WriteFile and ReadFile, and for one test JxZCommand's separate steps, against a
// fresh emulator reached over TCP, then checks the requests the emulator logged and the file it
// ended up storing. Each test builds a client with func() or connect() and clears the request log
// (firstPacket also resets the global packet sequence so whole frames can be compared byte for
// byte). It then runs one transfer and compares payloads, request counts and stored bytes. Fault
// tests arm file-store or per-command faults on the device before connecting, then expect a result
// code, a request count that shows where the transfer stopped, and the old file and the caller's
// buffer untouched.
QString qhex(const std::vector<uint8_t> &bytes) { return QString::fromStdString(toHex(bytes)); }

// 1300 bytes whose MD5 was taken with an independent tool:
// 302fd8ebbcc696e98ae8bed26c0e7557.
std::vector<uint8_t> pattern(size_t n)
{
    // Byte i is (7i + 3) mod 256; because 7 is odd the values run through all 256 before
    // repeating, e.g. i = 0, 1, 2 give 03, 0A, 11.
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; ++i)
        d[i] = uint8_t((i * 7 + 3) & 0xFF);
    return d;
}

// Each value selects one setup in the switch of writeFaults; the data rows pair it with the
// expected result and request count.
enum WriteFault { OpenRefused, OpenTooLarge, CloseRefused, ChunkStatus, WrongEcho, OpenReplyShort, CloseSilent };
// Each value selects one setup in the switch of readFaults, paired in the data rows with a buffer
// capacity, result and request count.
enum ReadFault { Missing, WrongType, SizeZero, LargerThanBuffer, ReportedTooLarge, DigestDiffers, VerifyStatus,
                 ChunkShort, ReadEcho };

} // namespace

// Registers the enums with Qt's meta-type system so QTest::addColumn and QFETCH can carry them as
// data columns.
Q_DECLARE_METATYPE(WriteFault)
Q_DECLARE_METATYPE(ReadFault)

class ZCommandTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    // Handle of the emulator's TCP listener, set in init and turned into a port number on each
    // connect; -1 until opened.
    int m_tcp = -1;

    emu::Device &dev() { return m_emu->device(); }

    // Opens a client on the emulator's TCP port; a Connect result other than 0 frees the peer and
    // gives nullptr, which callers catch with QVERIFY.
    JxTcpPeer *connect()
    {
        auto *peer = new JxTcpPeer();
        if (peer->Connect("127.0.0.1", m_emu->port(m_tcp), 2) != 0) {
            delete peer;
            return nullptr;
        }
        return peer;
    }

    // Wraps a new connection in a JxZFunc whose packet length sets the chunk size of the
    // transfers, capped as largeChunksAndLongName shows; nullptr when connecting failed.
    std::unique_ptr<JxZFunc> func(uint16_t packetLength = 512)
    {
        JxTcpPeer *peer = connect();
        return peer ? std::make_unique<JxZFunc>(peer, packetLength, 1) : nullptr;
    }

    // Used before tests that compare whole frames: the sequence byte in a frame depends on the
    // global counter, so it is reset before the log is emptied.
    void firstPacket()
    {
        g_ucPacketSeq = 0;
        dev().clearLog();
    }

    // Payload bytes of each logged request in arrival order, without the framing, so they don't
    // depend on the packet sequence.
    std::vector<std::vector<uint8_t>> payloads()
    {
        std::vector<std::vector<uint8_t>> out;
        for (const emu::RequestRecord &r : dev().requests())
            out.push_back(r.payload);
        return out;
    }

private slots:
    // Sleep scale 0 for the whole run, so sleeps made through this scale take no time.
    void initTestCase() { SetSleepScalePercent(0); }

    void init()
    {
        // A new emulator per test, so files, faults and logs never carry over from one test to the
        // next.
        m_emu = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
    }

    // Drops the emulator so the next init starts from a new one.
    void cleanup() { m_emu.reset(); }

    // "ALIS", type 5, 1300 bytes at packet length 512: the open request as a
    // whole frame, three chunks at 0, 512 and 1024, the close with the MD5.
    void writeGolden()
    {
        auto f = func(512);
        QVERIFY(f);
        firstPacket();
        const std::vector<uint8_t> data = pattern(1300);
        QCOMPARE(f->WriteFile("ALIS", 5, 1300, data.data(), 1), RC_OK);

        const auto log = dev().requests();
        // Five requests: open, three chunks, close.
        QCOMPARE(log.size(), size_t(5));
        QCOMPARE(qhex(log[0].frame), qhex(hex("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 01 08 00 00 C0"
                                              " 01 0A 00 41 4C 49 53 05 14 05 00 00 01 C0 5A")));
        // Each chunk payload is a 13-byte head, sub-request 2 and the name followed by the chunk's
        // offset and size, then the data; the three heads differ only in those fields.
        const char *chunkHeads[] = {"02 41 4C 49 53 00 00 00 00 00 02 00 00",
                                    "02 41 4C 49 53 00 02 00 00 00 02 00 00",
                                    "02 41 4C 49 53 00 04 00 00 14 01 00 00"};
        // 276 = 1300 − 2 × 512, the remainder left for the last chunk.
        const size_t offsets[] = {0, 512, 1024}, sizes[] = {512, 512, 276};
        for (int i = 0; i < 3; ++i) {
            const std::vector<uint8_t> &p = log[1 + i].payload;
            QCOMPARE(log[1 + i].command, uint8_t(0xC0));
            QCOMPARE(p.size(), 13 + sizes[i]);
            QCOMPARE(qhex(std::vector<uint8_t>(p.begin(), p.begin() + 13)), qhex(hex(chunkHeads[i])));
            // The data after the head must be the slice of the pattern starting at that chunk's
            // offset.
            QVERIFY(std::equal(p.begin() + 13, p.end(), data.begin() + long(offsets[i])));
        }
        // The close is sub-request 3 with the name and the MD5 of all 1300 bytes, the digest given
        // above pattern().
        QCOMPARE(qhex(log[4].payload),
                 qhex(hex("03 41 4C 49 53 30 2F D8 EB BC C6 96 E9 8A E8 BE D2 6C 0E 75 57")));

        // The store kept the file under its name with type 5 and every byte.
        const auto stored = emu::getFile(dev(), "ALIS");
        QVERIFY(stored);
        QCOMPARE(int(stored->type), 5);
        QVERIFY(stored->bytes == data);
    }

    // Nothing to send: open, no chunk, close with the MD5 of empty input.
    void writeEmptyFile()
    {
        auto f = func(512);
        QVERIFY(f);
        // Only the log is cleared: this test compares payloads, not frames, so the sequence
        // counter does not matter.
        dev().clearLog();
        // A null data pointer is accepted when the size is 0.
        QCOMPARE(f->WriteFile("FMCU", 4, 0, nullptr, 1), RC_OK);
        const auto p = payloads();
        // Open and close with no chunk request between them.
        QCOMPARE(p.size(), size_t(2));
        QCOMPARE(qhex(p[0]), qhex(hex("01 0A 00 46 4D 43 55 04 00 00 00 00 01")));
        QCOMPARE(qhex(p[1]), qhex(hex("03 46 4D 43 55 D4 1D 8C D9 8F 00 B2 04 E9 80 09 98 EC F8 42 7E")));
        const auto stored = emu::getFile(dev(), "FMCU");
        QVERIFY(stored && stored->bytes.empty());
    }

    // Reading back: open with the type, chunks of the packet length, verify.
    void readGolden()
    {
        const std::vector<uint8_t> data = pattern(1300);
        emu::putFile(dev(), "ALIS", 5, data);
        auto f = func(512);
        QVERIFY(f);
        dev().clearLog();

        // Larger than the file and filled with EE, so any byte written past the file's 1300 would
        // show at buffer[1300].
        std::vector<uint8_t> buffer(2000, 0xEE);
        // In: the buffer's capacity; out: the number of bytes read.
        uint32_t size = uint32_t(buffer.size());
        QCOMPARE(f->ReadFile("ALIS", 5, size, buffer.data()), RC_OK);
        QCOMPARE(size, 1300u);
        QVERIFY(std::equal(data.begin(), data.end(), buffer.begin()));
        QCOMPARE(int(buffer[1300]), 0xEE);

        const auto p = payloads();
        QCOMPARE(p.size(), size_t(5));
        // Reading uses sub-request 4 to open, 5 for chunks with the same offsets and sizes as the
        // write, and 6 to verify with only the name.
        QCOMPARE(qhex(p[0]), qhex(hex("04 05 00 41 4C 49 53 05")));
        QCOMPARE(qhex(p[1]), qhex(hex("05 41 4C 49 53 00 00 00 00 00 02 00 00")));
        QCOMPARE(qhex(p[2]), qhex(hex("05 41 4C 49 53 00 02 00 00 00 02 00 00")));
        QCOMPARE(qhex(p[3]), qhex(hex("05 41 4C 49 53 00 04 00 00 14 01 00 00")));
        QCOMPARE(qhex(p[4]), qhex(hex("06 41 4C 49 53")));
    }

    // With a packet length beyond what a frame can always carry, chunks are
    // cut to the largest that fits even when every byte needs stuffing (the
    // pattern holds all four stuffed values); the first four characters of
    // the name are the file name.
    void largeChunksAndLongName()
    {
        const std::vector<uint8_t> data = pattern(200000);
        // 65535 asks for far more per chunk than one frame can hold, so the client cuts the chunks
        // down.
        auto f = func(65535);
        QVERIFY(f);
        dev().clearLog();
        QCOMPARE(f->WriteFile("LOGO.png", 3, uint32_t(data.size()), data.data(), 1), RC_OK);
        const auto p = payloads();
        QCOMPARE(p.size(), size_t(2 + 7)); // 6 x 32744 + 3536
        QCOMPARE(p[1].size(), size_t(13 + kFileMaxChunk));
        // Bytes 3 to 6 of the open payload hold the name: only LOGO of LOGO.png goes on the wire,
        // and the file is stored as LOGO.
        QCOMPARE(qhex(std::vector<uint8_t>(p[0].begin() + 3, p[0].begin() + 7)), qhex(hex("4C 4F 47 4F")));
        const auto stored = emu::getFile(dev(), "LOGO");
        QVERIFY(stored && stored->bytes == data);

        // Worst case for the reply: every byte stuffed.
        emu::putFile(dev(), "FBOT", 4, std::vector<uint8_t>(100000, 0x5A));
        dev().clearLog();
        // 100000 bytes of 5A, one of the stuffed values, make every reply as long as stuffing can
        // make it.
        std::vector<uint8_t> back(100000);
        uint32_t size = uint32_t(back.size());
        QCOMPARE(f->ReadFile("FBOT", 4, size, back.data()), RC_OK);
        QVERIFY(back == std::vector<uint8_t>(100000, 0x5A));
        QCOMPARE(int(dev().requestCount()), 1 + 7 + 1); // 6 x 16366 + 1804, verify
    }

    // While chunks travel, percent follows the bytes done; afterwards both
    // targets are 0 again.
    void progressDuringWrite()
    {
        // Progress targets the client writes into; the test reads them back through LoadProgress.
        JxKYRProgress progress;
        std::vector<float> seen;
        // The observer runs as each request arrives, so for each chunk (first payload byte 2) it
        // sees the percent for the bytes sent before it.
        dev().setObserver([&](const emu::RequestRecord &r) {
            if (r.payload.size() > 0 && r.payload[0] == 2)
                seen.push_back(LoadProgress(progress.percent));
        });
        auto f = func(512);
        QVERIFY(f);
        f->SetProgressTargets(progress);
        f->SetProgressFlag(true);
        const std::vector<uint8_t> data = pattern(1300);
        QCOMPARE(f->WriteFile("ALIS", 5, 1300, data.data(), 1), RC_OK);
        // Removed before the checks so the lambda, which refers to locals, is not called again.
        dev().setObserver(nullptr);
        QCOMPARE(seen.size(), size_t(3));
        QCOMPARE(seen[0], 0.0f);
        // Second chunk: 512 × 100 / 1300 ≈ 39.38; third: 1024 × 100 / 1300 ≈ 78.77; the tolerance
        // covers float rounding.
        QVERIFY(qAbs(seen[1] - 512.0f * 100 / 1300) < 0.01f);
        QVERIFY(qAbs(seen[2] - 1024.0f * 100 / 1300) < 0.01f);
        QCOMPARE(LoadProgress(progress.percent), 0.0f);
        QCOMPARE(LoadProgress(progress.speed), 0.0f);
    }

    // Columns: the fault, the expected result, and how many requests reach the emulator before the
    // transfer stops.
    void writeFaults_data()
    {
        QTest::addColumn<WriteFault>("fault");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("requests");
        QTest::newRow("open refused") << OpenRefused << RC_FILE_WRITE_REFUSED << 1;
        QTest::newRow("file too large for the device") << OpenTooLarge << RC_FILE_WRITE_REFUSED2 << 1;
        // 5 requests: the close comes only after the open and all three chunks.
        QTest::newRow("close refused") << CloseRefused << RC_FILE_CLOSE_FAILED << 5;
        // after(2) lets the open and the first chunk through, so the third request, chunk two,
        // gets status 3, which comes back unchanged as the result.
        QTest::newRow("status 3 on the second chunk") << ChunkStatus << 3 << 3;
        QTest::newRow("echo not the sub-request") << WrongEcho << RC_REPLY_COMMAND_MISMATCH << 1;
        QTest::newRow("open reply without its answer") << OpenReplyShort << RC_REPLY_DATA_SHORT << 1;
        // 6 requests: times(2) silences the close and the one repeat of it the client sends before
        // it reports the transport error.
        QTest::newRow("no answer to the close") << CloseSilent << RC_TRANSPORT_ERROR << 6;
    }
    void writeFaults()
    {
        QFETCH(WriteFault, fault);
        QFETCH(int, code);
        QFETCH(int, requests);
        // An existing file with other content, so a failed write can be seen never to replace it.
        const std::vector<uint8_t> old = {'o', 'l', 'd'};
        emu::putFile(dev(), "ALIS", 5, old);
        emu::FileStoreFaults faults;
        switch (fault) {
        case OpenRefused: faults.openWriteAnswer = 1; break;
        // A store capacity of 1000 is below the 1300 bytes asked for, so the open is refused.
        case OpenTooLarge: emu::setFileStoreCapacity(dev(), 1000); break;
        case CloseRefused: faults.closeAnswer = 1; break;
        case ChunkStatus: dev().addFault(emu::Fault::status(3).forCommand(0xC0).after(2)); break;
        case WrongEcho: faults.echo = 9; break;
        // The first 0xC0 request is the open, whose reply is cut short before its answer.
        case OpenReplyShort: dev().addFault(emu::Fault::shortBody(1).forCommand(0xC0)); break;
        case CloseSilent: dev().addFault(emu::Fault::silence().forCommand(0xC0).after(4).times(2)); break;
        }
        emu::setFileStoreFaults(dev(), faults);

        auto f = func(512);
        QVERIFY(f);
        dev().clearLog();
        const std::vector<uint8_t> data = pattern(1300);
        QCOMPARE(f->WriteFile("ALIS", 5, 1300, data.data(), 1), code);
        // The count shows at which step the transfer stopped.
        QCOMPARE(int(dev().requestCount()), requests);
        const auto stored = emu::getFile(dev(), "ALIS");
        QVERIFY(stored && stored->bytes == old);
    }

    // The device checks the digest itself: a close whose MD5 is not that of
    // the bytes sent is refused and the old file stays.
    void wrongDigestRefused()
    {
        emu::putFile(dev(), "ALIS", 5, {'o', 'l', 'd'});
        JxTcpPeer *peer = connect();
        QVERIFY(peer);
        // The owner frees the peer when the test returns, also after a failed check.
        std::unique_ptr<JxTcpPeer> owner(peer);
        JxZCommand cmd(peer);
        cmd.AddressMainUnit(1);
        const std::vector<uint8_t> data = pattern(100);
        // Open, chunks and close are called one by one so the digest can be altered before the
        // close.
        QCOMPARE(cmd.FileOpenWrite("ALIS", 5, 100, 1), RC_OK);
        Md5::DigestBytes digest{};
        // Chunk size 64 splits the 100 bytes as 64 + 36; the call fills digest with the MD5 of
        // what it sent.
        QCOMPARE(cmd.FileWriteChunked(64, "ALIS", 100, data.data(), digest), RC_OK);
        QVERIFY(digest == Md5::Of(data.data(), data.size()));
        // Flipping the lowest bit of the last byte gives a digest one bit away from the real one.
        digest[15] ^= 1;
        QCOMPARE(cmd.FileCloseWrite("ALIS", digest), RC_FILE_CLOSE_FAILED);
        QCOMPARE(emu::getFile(dev(), "ALIS")->bytes, (std::vector<uint8_t>{'o', 'l', 'd'}));
        // The refused close also ends the upload on the device side: nothing is left pending.
        QVERIFY(!emu::fileUploadPending(dev()));
    }

    // capacity is the caller's buffer size, passed in as size and expected back unchanged on every
    // failure.
    void readFaults_data()
    {
        QTest::addColumn<ReadFault>("fault");
        QTest::addColumn<uint32_t>("capacity");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("requests");
        QTest::newRow("no such file") << Missing << 2000u << RC_FILE_MISSING << 1;
        QTest::newRow("file of another type") << WrongType << 2000u << RC_FILE_MISSING << 1;
        QTest::newRow("found with size 0") << SizeZero << 2000u << RC_FILE_MISSING << 1;
        // 1299 is one byte short of the 1300-byte file: refused right after the open.
        QTest::newRow("file larger than the buffer") << LargerThanBuffer << 1299u << RC_REPLY_DATA_SHORT << 1;
        // A reported 70000 against a 2000-byte buffer is refused after the open.
        QTest::newRow("device reports a huge size") << ReportedTooLarge << 2000u << RC_REPLY_DATA_SHORT << 1;
        // 5 requests: open, three chunks and verify; the mismatch can only show at the end.
        QTest::newRow("device digest differs") << DigestDiffers << 2000u << RC_FW_CHECKSUM << 5;
        QTest::newRow("status 3 on the verify") << VerifyStatus << 2000u << 3 << 5;
        // 2 requests: the open, then the first chunk whose reply comes back short.
        QTest::newRow("chunk reply short") << ChunkShort << 2000u << RC_REPLY_DATA_SHORT << 2;
        QTest::newRow("echo not the sub-request") << ReadEcho << 2000u << RC_REPLY_COMMAND_MISMATCH << 1;
    }
    void readFaults()
    {
        QFETCH(ReadFault, fault);
        QFETCH(uint32_t, capacity);
        QFETCH(int, code);
        QFETCH(int, requests);
        const std::vector<uint8_t> data = pattern(1300);
        emu::putFile(dev(), "ALIS", 5, data);
        emu::FileStoreFaults faults;
        uint8_t type = 5;
        switch (fault) {
        // removeFile right after putFile leaves no ALIS at all.
        case Missing: emu::removeFile(dev(), "ALIS"); break;
        // Asking for type 4 of a file stored as type 5 counts as missing.
        case WrongType: type = 4; break;
        // The store reports size 0 for a file that holds 1300 bytes.
        case SizeZero: faults.openReadSize = 0; break;
        case LargerThanBuffer: break;
        case ReportedTooLarge: faults.openReadSize = 70000; break;
        case DigestDiffers: faults.wrongVerifyDigest = true; break;
        // after(4): the open and three chunks pass, and the verify gets status 3.
        case VerifyStatus: dev().addFault(emu::Fault::status(3).forCommand(0xC0).after(4)); break;
        case ChunkShort: dev().addFault(emu::Fault::shortBody(100).forCommand(0xC0).after(1)); break;
        case ReadEcho: faults.echo = 9; break;
        }
        emu::setFileStoreFaults(dev(), faults);

        auto f = func(512);
        QVERIFY(f);
        dev().clearLog();
        std::vector<uint8_t> buffer(capacity, 0xEE);
        uint32_t size = capacity;
        QCOMPARE(f->ReadFile("ALIS", type, size, buffer.data()), code);
        QCOMPARE(int(dev().requestCount()), requests);
        QCOMPARE(size, capacity);
        // Nothing of a failed read reaches the caller's buffer, not even the
        // pieces that arrived before the failure or failed their MD5.
        QVERIFY(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xEE; }));
    }

    // A found byte other than 0 and 1 opens the file without a size: nothing
    // is read and the empty digest is compared with the device's.
    void foundNeitherZeroNorOne()
    {
        // The stored file is empty; the faults make the open reply say found 7 with size 1300.
        emu::putFile(dev(), "ALIS", 5, {});
        emu::FileStoreFaults faults;
        faults.openReadFound = 7;
        faults.openReadSize = 1300;
        emu::setFileStoreFaults(dev(), faults);
        auto f = func(512);
        QVERIFY(f);
        dev().clearLog();
        std::vector<uint8_t> buffer(16);
        uint32_t size = 16;
        QCOMPARE(f->ReadFile("ALIS", 5, size, buffer.data()), RC_OK);
        // The reported 1300 is ignored: size comes back 0.
        QCOMPARE(size, 0u);
        const auto p = payloads();
        QCOMPARE(p.size(), size_t(2));
        // The second and last request is the verify, sub-request 6, with no chunk before it.
        QCOMPARE(int(p[1][0]), 6);
    }
};

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(ZCommandTest)
#include "zcommand_test.moc"
