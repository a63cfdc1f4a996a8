// Firmware files and the firmware upgrade against the processor emulator:
// the header check, the file's refusals (header, device type, segment
// bounds, CRC) with the traffic they allow, the main controller's files
// through the device file store and their apply, and the transmitter-card
// procedure on the emulated card flash (select, erase, program, read back,
// mark, reset, deselect), including what a failure leaves behind.

#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/JxBackendPacket.h"
#include "Protocol/JxFirmware.h"
#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/TxCardFlash.h"
#include "emulator/ZFamily.h"

#include "support/FirmwareFileWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using testsupport::FirmwareFileLayout;
using testsupport::FirmwareSegmentLayout;
using testsupport::hex;
using testsupport::toHex;

Q_DECLARE_METATYPE(std::function<void(FirmwareFileLayout &)>)

namespace {

constexpr uint16_t kDeviceType = 0x1234;

// The main unit: device type 0x1234, hardware kind 5, variant 2, built
// 15.06.24 (BCD), version 3.
std::vector<uint8_t> mainInfo()
{
    return hex("00 00 34 12 05 02 15 06 24 03 00 00 00 00 00 00");
}

// Segment version bytes that equal mainInfo(): year 24, month 6, day 15,
// hardware 5, version 3, variant 2.
const std::array<uint8_t, 6> kSameVersion = {24, 6, 15, 5, 3, 2};
const std::array<uint8_t, 6> kNewerVersion = {24, 7, 1, 5, 3, 2};
const std::array<uint8_t, 6> kOtherHardware = {25, 1, 1, 9, 3, 2};

std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(seed + i * 7 + (i >> 8));
    return out;
}

FirmwareSegmentLayout segment(uint8_t part, std::vector<uint8_t> data, std::array<uint8_t, 6> version = kSameVersion)
{
    FirmwareSegmentLayout s;
    s.part = part;
    s.data = std::move(data);
    s.version = version;
    return s;
}

FirmwareFileLayout fileLayout(std::vector<FirmwareSegmentLayout> segments = {})
{
    FirmwareFileLayout layout;
    layout.deviceType = kDeviceType;
    layout.segments = std::move(segments);
    return layout;
}

// Transmitter settings: parameter area at 0x1000 (one sector), application
// area at 0x10000, at least one sector erased, images read back in 1024-byte
// pieces.
JxFirmwareCaps txCaps()
{
    JxFirmwareCaps caps;
    caps.FirmwareFound = 1;
    caps.Enable_TXC = 2;
    caps.Enable_TXCCheck = 1;
    caps.SendUnit_Len = 1024;
    caps.TxcFound = 1;
    caps.PARA1_Addr = 0x1000;
    caps.PARA1_Sector = 1;
    caps.APP0_Addr = 0x10000;
    caps.APP0_Sector = 1;
    caps.FcgHeaderEnabled = 1;
    return caps;
}

QString qs(const std::vector<uint8_t> &bytes)
{
    return QString::fromStdString(toHex(bytes));
}

} // namespace

class FirmwareTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    int m_tcp = -1;
    std::unique_ptr<QTemporaryDir> m_appDir;
    JxKYRProgress m_progress;

    emu::Device &dev() { return m_emu->device(); }

    std::string filePath(const char *name) const { return (m_appDir->path() + "/" + name).toStdString(); }
    std::wstring wpath(const char *name) const { return (m_appDir->path() + "/" + name).toStdWString(); }

    JxTcpPeer *connect()
    {
        auto *peer = new JxTcpPeer();
        if (peer->Connect("127.0.0.1", m_emu->port(m_tcp), 2) != 0) {
            delete peer;
            return nullptr;
        }
        return peer;
    }

    // A fourth-family function object (it has the device file transfer),
    // reporting into m_progress.
    std::unique_ptr<JxKYRFunc> zfunc(uint16_t packetLength = 2048)
    {
        JxTcpPeer *peer = connect();
        if (!peer)
            return nullptr;
        auto func = std::make_unique<JxZFunc>(peer, packetLength, 1);
        func->SetProgressTargets(m_progress);
        func->SetProgressFlag(true);
        return func;
    }

    int upgrade(const FirmwareFileLayout &layout, const JxFirmwareCaps &caps = txCaps())
    {
        return upgradeBytes(testsupport::buildFirmwareFile(layout), caps);
    }

    int upgradeBytes(const std::vector<uint8_t> &bytes, const JxFirmwareCaps &caps = txCaps())
    {
        if (!testsupport::writeFile(filePath("fw.kyr"), bytes))
            return -1000;
        std::unique_ptr<JxKYRFunc> func = zfunc();
        if (!func)
            return -1001;
        dev().clearLog();
        dev().clearControlBits();
        return func->UpgradeFirmware(wpath("fw.kyr"), caps);
    }

    // The requests the emulator received: command, unit and the payload's
    // first bytes (all of it up to 9 bytes; file transfers: the sub-request).
    QStringList traffic()
    {
        QStringList out;
        for (const emu::RequestRecord &r : dev().requests()) {
            QString t = QString("%1 %2").arg(r.command, 2, 16, QChar('0')).arg(emu::unitName(r.unit)).toUpper();
            t.replace("MAIN", "main").replace("TX1", "tx1").replace("TX2", "tx2");
            std::vector<uint8_t> p = r.payload;
            if (r.command == emu::kFileCommand)
                p.resize(std::min<size_t>(p.size(), 1));
            else if (p.size() > 9)
                p.resize(8);
            if (!p.empty())
                t += " " + qs(p).remove(' ');
            out << t;
        }
        return out;
    }

    QStringList commands()
    {
        QStringList out;
        for (const emu::RequestRecord &r : dev().requests())
            out << QString("%1").arg(r.command, 2, 16, QChar('0')).toUpper();
        return out;
    }

    QStringList copies()
    {
        return QDir(m_appDir->path() + "/debugging/firmware").entryList(QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        SetSleepScalePercent(0);
        qRegisterMetaType<std::function<void(FirmwareFileLayout &)>>();
    }

    void init()
    {
        m_appDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_appDir->isValid());
        QVERIFY(QDir(m_appDir->path()).mkpath("debugging/firmware"));
        g_wstrAppDir = m_appDir->path().toStdWString() + L"/";
        m_progress.Reset();
        m_emu = std::make_unique<emu::Emulator>(1);
        dev().setUnitInfo(emu::UnitMain, mainInfo());
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
    }

    void cleanup()
    {
        m_emu.reset();
        m_appDir.reset();
        g_wstrAppDir.clear();
    }

    // The writer's CRC is the file format's: from 0, reflected, no final
    // inversion; the program's CalcCrc32 agrees with it on a real file.
    void writerCrcIsTheFormatsCrc()
    {
        const std::string digits = "123456789";
        QCOMPARE(testsupport::firmwareCrc(reinterpret_cast<const uint8_t *>(digits.data()), digits.size()),
                 0x2DFD2D88u);
        const std::vector<uint8_t> file =
            testsupport::buildFirmwareFile(fileLayout({segment(FIRMWARE_PART_FONT, pattern(300, 1))}));
        const uint32_t stored = uint32_t(file[file.size() - 4]) | (uint32_t(file[file.size() - 3]) << 8)
                                | (uint32_t(file[file.size() - 2]) << 16) | (uint32_t(file[file.size() - 1]) << 24);
        QCOMPARE(CalcCrc32(file.data(), uint32_t(file.size() - 4)), stored);
    }

    void checkFirmwareFile_data()
    {
        QTest::addColumn<QByteArray>("content");   // empty: no file at all
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("headerRead");
        const std::vector<uint8_t> good = testsupport::buildFirmwareFile(fileLayout());
        std::vector<uint8_t> other = good;
        other[18] = 0x35;
        // Files of the right device type that are no firmware files.
        std::vector<uint8_t> wrongKind = good;
        wrongKind[0] = 0x01;
        std::vector<uint8_t> wrongFormat = good;
        wrongFormat[1] = 0x11;
        const auto bytes = [](const std::vector<uint8_t> &v) {
            return QByteArray(reinterpret_cast<const char *>(v.data()), int(v.size()));
        };
        QTest::newRow("device type matches") << bytes(good) << RC_OK << true;
        QTest::newRow("header alone, 49 bytes") << bytes(std::vector<uint8_t>(good.begin(), good.begin() + 49)) << RC_OK
                                                << true;
        QTest::newRow("other device type") << bytes(other) << RC_TYPE_MISMATCH << true;
        QTest::newRow("not a firmware file: kind byte") << bytes(wrongKind) << RC_FW_HEADER_KIND << true;
        QTest::newRow("not a firmware file: format version") << bytes(wrongFormat) << RC_FW_HEADER_VERSION << true;
        QTest::newRow("48 bytes: no whole header") << bytes(std::vector<uint8_t>(good.begin(), good.begin() + 48))
                                                   << RC_FILE_OPEN_FAILED << false;
        QTest::newRow("missing file") << QByteArray() << RC_FILE_OPEN_FAILED << false;
    }

    void checkFirmwareFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        QFETCH(bool, headerRead);
        if (!content.isEmpty())
            QVERIFY(testsupport::writeFile(filePath("check.kyr"),
                                           std::vector<uint8_t>(content.begin(), content.end())));
        FirmwareHeaderBytes header;
        header.fill(0xCC);
        QCOMPARE(CheckFirmwareFile(wpath("check.kyr"), kDeviceType, header), result);
        if (headerRead) {
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(header.data()), 49), content.left(49));
            const FirmwareFileHeader parsed = FirmwareFileHeader::FromBytes(header.data());
            QCOMPARE(parsed.VersionText(), std::string("V1.0.0\0\0", 8));
            QCOMPARE(parsed.CreatedText(), std::string("2024-06-15 13:45:30"));
        } else {
            QCOMPARE(header[0], uint8_t(0xCC));
        }
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    void versionDiffers_data()
    {
        QTest::addColumn<QByteArray>("segmentVersion");   // record bytes 9..14
        QTest::addColumn<bool>("differs");
        // Against mainInfo(): BCD 24, 06, 15 in bytes 8, 7, 6; kind 5; byte 9 = 3; byte 5 = 2.
        QTest::newRow("all equal (BCD read as numbers)") << QByteArray("\x18\x06\x0F\x05\x03\x02", 6) << false;
        QTest::newRow("year differs") << QByteArray("\x19\x06\x0F\x05\x03\x02", 6) << true;
        QTest::newRow("month differs") << QByteArray("\x18\x07\x0F\x05\x03\x02", 6) << true;
        QTest::newRow("day differs") << QByteArray("\x18\x06\x10\x05\x03\x02", 6) << true;
        QTest::newRow("byte 13 against byte 9") << QByteArray("\x18\x06\x0F\x05\x04\x02", 6) << true;
        QTest::newRow("byte 14 against byte 5") << QByteArray("\x18\x06\x0F\x05\x03\x01", 6) << true;
        QTest::newRow("raw BCD byte is not the year") << QByteArray("\x24\x06\x0F\x05\x03\x02", 6) << true;
        QTest::newRow("other hardware never differs") << QByteArray("\x19\x07\x10\x06\x04\x01", 6) << false;
    }

    void versionDiffers()
    {
        QFETCH(QByteArray, segmentVersion);
        QFETCH(bool, differs);
        std::vector<uint8_t> record(21, 0);
        std::copy(segmentVersion.begin(), segmentVersion.end(), record.begin() + 9);
        DeviceInfo info{};
        const std::vector<uint8_t> m = mainInfo();
        std::copy(m.begin(), m.end(), info.begin());
        QCOMPARE(FirmwareVersionDiffers(FirmwareSegment::FromBytes(record.data()), info), differs);
    }

    // Every refusal of the file comes before any part is sent; the header
    // refusals before any request at all.
    void fileRefused_data()
    {
        QTest::addColumn<std::function<void(FirmwareFileLayout &)>>("change");
        QTest::addColumn<int>("flipAt");     // byte of the finished file to change; -1: none
        QTest::addColumn<int>("cutTo");      // -1: keep the whole file
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("sent");
        using Change = std::function<void(FirmwareFileLayout &)>;
        const Change none = [](FirmwareFileLayout &) {};
        // Layout: header 49, two records 42, FMCU data 700, FKRN data 900, CRC 4.
        const int kernelData = 49 + 42 + 700;

        QTest::newRow("kind 3") << Change([](FirmwareFileLayout &s) { s.kind = 3; }) << -1 << -1 << RC_FW_HEADER_KIND
                                << "";
        QTest::newRow("format version 0x11") << Change([](FirmwareFileLayout &s) { s.formatVersion = 0x11; }) << -1
                                             << -1 << RC_FW_HEADER_VERSION << "";
        QTest::newRow("cut inside the header") << none << -1 << 30 << RC_FILE_OPEN_FAILED << "";
        QTest::newRow("other device type") << Change([](FirmwareFileLayout &s) { s.deviceType = 0x4321; }) << -1 << -1
                                           << RC_TYPE_MISMATCH << "82";
        QTest::newRow("no segments") << Change([](FirmwareFileLayout &s) { s.segments.clear(); }) << -1 << -1 << RC_OK
                                     << "82";
        QTest::newRow("E + 4 bytes, one data byte changed") << none << kernelData + 100 << -1 << RC_FW_CHECKSUM << "82";
        QTest::newRow("E + 4 bytes, CRC byte changed") << none << kernelData + 900 + 3 << -1 << RC_FW_CHECKSUM
                                                       << "82";
        QTest::newRow("segment reaches past the end")
            << Change([](FirmwareFileLayout &s) { s.segments[1].lengthOverride = 5000; }) << -1 << -1 << RC_FW_SEGMENT
            << "82";
        QTest::newRow("offset + length wraps at 32 bits")
            << Change([](FirmwareFileLayout &s) {
                   s.segments[0].offsetOverride = 0xFFFFFF00u;
                   s.segments[0].lengthOverride = 0x200u;
               })
            << -1 << -1 << RC_FW_SEGMENT << "82";
        QTest::newRow("more records than the file holds")
            << Change([](FirmwareFileLayout &s) { s.segmentCountOverride = 400; }) << -1 << -1 << RC_FW_SEGMENT << "82";
    }

    void fileRefused()
    {
        QFETCH(std::function<void(FirmwareFileLayout &)>, change);
        QFETCH(int, flipAt);
        QFETCH(int, cutTo);
        QFETCH(int, result);
        QFETCH(QString, sent);
        FirmwareFileLayout layout = fileLayout({segment(FIRMWARE_PART_MCU_FILE, pattern(700, 1)),
                                          segment(FIRMWARE_PART_KERNEL_FILE, pattern(900, 2))});
        change(layout);
        std::vector<uint8_t> bytes = testsupport::buildFirmwareFile(layout);
        if (flipAt >= 0)
            bytes[size_t(flipAt)] ^= 0x40;
        if (cutTo >= 0)
            bytes.resize(size_t(cutTo));
        QCOMPARE(upgradeBytes(bytes), result);
        QCOMPARE(commands().join(' '), sent);
        QVERIFY(emu::fileNames(dev()).empty());
        QVERIFY(emu::firmwareApplies(dev()).empty());
    }

    void missingFileSendsNothing()
    {
        std::unique_ptr<JxKYRFunc> func = zfunc();
        QVERIFY(func);
        QCOMPARE(func->UpgradeFirmware(wpath("nowhere.kyr"), txCaps()), RC_FILE_OPEN_FAILED);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // A file one byte longer than E + 4 has no CRC to check: a wrong one is
    // not noticed, and the file parts are sent.
    void noCrcTestUnlessExactlyEPlus4()
    {
        FirmwareFileLayout layout = fileLayout({segment(FIRMWARE_PART_BOOT_FILE, pattern(100, 3))});
        std::vector<uint8_t> bytes = testsupport::buildFirmwareFile(layout);
        bytes[bytes.size() - 1] ^= 0xFF;   // CRC broken
        bytes.push_back(0);                // and the file one byte longer
        QCOMPARE(upgradeBytes(bytes), RC_OK);
        QVERIFY(emu::getFile(dev(), "FBOT"));
    }

    // The CRC is computed piece by piece: a sparse file a little over 4 GiB
    // long is checked in constant memory, over its whole length. The
    // record's spare bytes carry the CRC of everything before them, which
    // brings the CRC to 0; the gigabytes of zeros keep it there, and the
    // segment's data at the end decides the stored value.
    void crcOfHugeSparseFile()
    {
        const uint64_t segmentOffset = 0xFFFFFF80u;
        const std::vector<uint8_t> data = pattern(0x100, 9);
        const uint64_t covered = segmentOffset + data.size(); // E, beyond 32 bits
        std::vector<uint8_t> head(kFirmwareHeaderSize + kFirmwareSegmentSize, 0);
        head[0] = 2;
        head[1] = 0x10;
        head[18] = kDeviceType & 0xFF;
        head[19] = kDeviceType >> 8;
        head[47] = 1;                                   // one segment
        uint8_t *record = head.data() + kFirmwareHeaderSize;
        record[0] = FIRMWARE_PART_FONT;                 // checked, never sent
        record[2] = 0x01;                               // length 0x100
        for (int i = 0; i < 4; ++i)
            record[5 + i] = uint8_t(segmentOffset >> (8 * i));
        const uint32_t crcBefore = testsupport::firmwareCrc(head.data(), head.size() - 4);
        for (int i = 0; i < 4; ++i)
            head[head.size() - 4 + i] = uint8_t(crcBefore >> (8 * i));
        QCOMPARE(testsupport::firmwareCrc(head.data(), head.size()), 0u);
        const uint32_t crc = testsupport::firmwareCrc(data.data(), data.size());
        uint8_t stored[4];
        for (int i = 0; i < 4; ++i)
            stored[i] = uint8_t(crc >> (8 * i));

        const std::string path = filePath("huge.kyr");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
        QCOMPARE(::pwrite(fd, data.data(), data.size(), off_t(segmentOffset)), ssize_t(data.size()));
        QCOMPARE(::pwrite(fd, stored, 4, off_t(covered)), ssize_t(4));

        struct rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        std::unique_ptr<JxKYRFunc> func = zfunc();
        QVERIFY(func);
        dev().clearLog();
        QCOMPARE(func->UpgradeFirmware(wpath("huge.kyr"), txCaps()), RC_OK);
        QCOMPARE(commands().join(' '), QString("82"));
        struct rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024,
                 qPrintable(QString("peak memory grew by %1 KiB").arg(after.ru_maxrss - before.ru_maxrss)));

        stored[0] ^= 1;
        QCOMPARE(::pwrite(fd, stored, 4, off_t(covered)), ssize_t(4));
        ::close(fd);
        dev().clearLog();
        QCOMPARE(func->UpgradeFirmware(wpath("huge.kyr"), txCaps()), RC_FW_CHECKSUM);
        QCOMPARE(commands().join(' '), QString("82"));
    }

    // The main controller's files: which are sent, in file order, through the
    // device file store, and the one apply request with their mask at the end.
    void mainControllerFiles_data()
    {
        QTest::addColumn<bool>("compareVersions");
        QTest::addColumn<QVector<int>>("parts");
        QTest::addColumn<int>("appVersion");   // 0 same, 1 newer, 2 other hardware
        QTest::addColumn<QStringList>("sentFiles");
        QTest::addColumn<int>("mask");         // -1: no apply request
        const QVector<int> all = {FIRMWARE_PART_MCU, FIRMWARE_PART_MCU_FILE, FIRMWARE_PART_KERNEL_FILE,
                                  FIRMWARE_PART_BOOT_FILE, FIRMWARE_PART_FONT};
        QTest::newRow("no version compare: all three") << false << all << 0
                                                       << QStringList{"FMCU", "FKRN", "FBOT"} << 7;
        QTest::newRow("compare, application file equal: none") << true << all << 0 << QStringList{} << -1;
        QTest::newRow("compare, application file newer: all three") << true << all << 1
                                                                    << QStringList{"FMCU", "FKRN", "FBOT"} << 7;
        QTest::newRow("compare, application file for other hardware: none") << true << all << 2 << QStringList{}
                                                                            << -1;
        QTest::newRow("compare, no application file: kernel and boot")
            << true << QVector<int>{FIRMWARE_PART_KERNEL_FILE, FIRMWARE_PART_BOOT_FILE} << 0
            << QStringList{"FKRN", "FBOT"} << 6;
    }

    void mainControllerFiles()
    {
        QFETCH(bool, compareVersions);
        QFETCH(QVector<int>, parts);
        QFETCH(int, appVersion);
        QFETCH(QStringList, sentFiles);
        QFETCH(int, mask);
        FirmwareFileLayout layout = fileLayout();
        layout.flags = compareVersions ? 0x80 : 0x00;
        for (int part : parts) {
            const auto version = part != FIRMWARE_PART_MCU_FILE ? kSameVersion
                                 : appVersion == 1              ? kNewerVersion
                                 : appVersion == 2              ? kOtherHardware
                                                                : kSameVersion;
            layout.segments.push_back(segment(uint8_t(part), pattern(1500 + size_t(part), uint8_t(part)), version));
        }
        QCOMPARE(upgrade(layout), RC_OK);

        QStringList stored;
        for (const std::string &name : emu::fileNames(dev()))
            stored << QString::fromStdString(name);
        QStringList expectedStored = sentFiles;
        expectedStored.sort();
        stored.sort();
        QCOMPARE(stored, expectedStored);
        for (const QString &name : sentFiles) {
            const int part = name == "FMCU" ? 10 : name == "FKRN" ? 11 : 12;
            const auto file = emu::getFile(dev(), name.toStdString());
            QVERIFY(file);
            QCOMPARE(int(file->type), 4);
            QVERIFY(file->bytes == pattern(1500 + size_t(part), uint8_t(part)));
        }
        // Files go out in file order: the open requests name them.
        QStringList opened;
        for (const emu::FileStoreLogEntry &e : emu::fileStoreLog(dev()))
            if (e.sub == 1)
                opened << QString::fromStdString(e.name);
        QCOMPARE(opened, sentFiles);

        const std::vector<uint8_t> applies = emu::firmwareApplies(dev());
        if (mask < 0) {
            QVERIFY(applies.empty());
        } else {
            QCOMPARE(int(applies.size()), 1);
            QCOMPARE(int(applies[0]), mask);
            // The apply is the last request: 0xA0 with 14, mask, 0, mask.
            const QString mm = QString("%1").arg(mask, 2, 16, QChar('0'));
            QCOMPARE(traffic().last(), "A0 main 0E" + mm + "00" + mm);
        }
    }

    // A file that the device refuses ends the upgrade, but what was sent
    // before it is still applied.
    void failedFileStillAppliesTheEarlierOnes()
    {
        // FMCU fits one chunk: open, chunk, close; then FKRN's open fails.
        dev().addFault(emu::Fault::status(3).forCommand(emu::kFileCommand).after(3));
        FirmwareFileLayout layout = fileLayout({segment(FIRMWARE_PART_MCU_FILE, pattern(500, 1)),
                                          segment(FIRMWARE_PART_KERNEL_FILE, pattern(500, 2)),
                                          segment(FIRMWARE_PART_BOOT_FILE, pattern(500, 3))});
        QCOMPARE(upgrade(layout), 3);
        QCOMPARE(emu::firmwareApplies(dev()), std::vector<uint8_t>{0x01});
        QVERIFY(emu::getFile(dev(), "FMCU"));
        QVERIFY(!emu::getFile(dev(), "FBOT"));
    }

    void failedApplyIsTheResult()
    {
        dev().addFault(emu::Fault::status(5).forCommand(0xA0));
        QCOMPARE(upgrade(fileLayout({segment(FIRMWARE_PART_MCU_FILE, pattern(64, 1))})), 5);
        QVERIFY(emu::getFile(dev(), "FMCU"));
    }

    // A family without device file transfer cannot send the files.
    void baseFunctionSetHasNoFileTransfer()
    {
        QVERIFY(testsupport::writeFile(
            filePath("fw.kyr"), testsupport::buildFirmwareFile(fileLayout({segment(FIRMWARE_PART_MCU_FILE, {1, 2})}))));
        JxKYRFunc func(connect(), 2048, 1);
        QCOMPARE(func.UpgradeFirmware(wpath("fw.kyr"), txCaps()), RC_NOT_SUPPORTED);
        QCOMPARE(commands().join(' '), QString("82"));
    }

    // The transmitter-card procedure, request by request: select, erase the
    // parameter area and the application area, program, read back, a zero
    // byte at the parameter area, reset, deselect. A 5000-byte image takes
    // two 4 KB sectors although one is the minimum.
    void txCardSequence()
    {
        emu::setFlashOldContent(dev(), emu::UnitTxCard1, 0x5C);
        std::vector<FirmwareSegmentLayout> segments{segment(FIRMWARE_PART_TXC1, pattern(5000, 9))};
        std::vector<std::pair<QString, int>> stages;
        dev().setObserver([&](const emu::RequestRecord &r) {
            stages.emplace_back(QString::number(r.command, 16), LoadProgress(m_progress.stage) * 100
                                                                     + LoadProgress(m_progress.stepArg));
        });
        g_ucPacketSeq = 0;
        const SleepTally before = ThreadSleepTally();
        QCOMPARE(upgrade(fileLayout(segments)), RC_OK);
        // The 8-second wait for the card's reboot went through the shortened sleep.
        const SleepTally after = ThreadSleepTally();
        QVERIFY2(after.askedMs - before.askedMs >= 8000, qPrintable(QString::number(after.askedMs - before.askedMs)));
        QCOMPARE(after.sleptMs - before.sleptMs, uint64_t(0));
        dev().setObserver(nullptr);

        const QStringList expected = {
            "82 main",
            "A0 main 09800080",                 // select card 1
            "70 tx1 0010000001000000",          // erase 4 KB at 0x1000 (parameter area)
            "70 tx1 0000010001000000",          // erase 4 KB at 0x10000
            "70 tx1 0010010001000000",          // erase 4 KB at 0x11000
            "71 tx1 0000010000080000",          // program 2048 at 0x10000
            "71 tx1 0008010000080000",          // 2048 at 0x10800
            "71 tx1 0010010088030000",          // 904 at 0x11000
            "72 tx1 0000010000040000",          // read back 1024 at 0x10000
            "72 tx1 0004010000040000",
            "72 tx1 0008010000040000",
            "72 tx1 000C010000040000",
            "72 tx1 0010010088030000",          // 904 at 0x11000
            "71 tx1 001000000100000000",        // one byte 0 at 0x1000
            "84 tx1",                           // reset
            "A0 main 09800000",                 // deselect
        };
        QCOMPARE(traffic(), expected);
        // The select on the wire, worked out by hand: main unit F101, host
        // F010, sequence 2, type 8, port 0, 0xA0 with 09 80 00 80.
        QCOMPARE(qs(dev().requests()[1].frame),
                 QString("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 02 08 00 00 A0 09 80 00 80 A3 5A"));

        // The card holds the image; its parameter area was erased and marked.
        QVERIFY(emu::flash(dev(), emu::UnitTxCard1, 0x10000, 5000) == pattern(5000, 9));
        QCOMPARE(qs(emu::flash(dev(), emu::UnitTxCard1, 0x1000, 4)), QString("00 FF FF FF"));
        QCOMPARE(qs(emu::flash(dev(), emu::UnitTxCard1, 0x11000 + 904, 2)), QString("FF FF"));
        QCOMPARE(emu::unitResets(dev(), emu::UnitTxCard1), size_t(1));
        QVERIFY(!emu::txCardSelected(dev(), emu::UnitTxCard1));

        // Stages: the version query while the device information is read,
        // then part 7 for every card request.
        QCOMPARE(stages.front(), std::make_pair(QString("82"), STEP_QUERY_VERSION * 100 + 0));
        for (size_t i = 1; i < stages.size(); ++i)
            QCOMPARE(stages[i].second, STEP_UPGRADE_PART * 100 + 7);

        // The read-back copy: main unit's device type, card tag, time stamp.
        const QStringList files = copies();
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression("^4660TXC1 20\\d{12}\\.fcg$").match(files[0]).hasMatch(), qPrintable(files[0]));
        QFile copy(m_appDir->path() + "/debugging/firmware/" + files[0]);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        const QByteArray content = copy.readAll();
        QVERIFY(std::vector<uint8_t>(content.begin(), content.end()) == pattern(5000, 9));
        // Progress ends at 0 after the transfers.
        QCOMPARE(LoadProgress(m_progress.percent), 0.0f);
    }

    // Card 2 with image headers not programmed: sub-command 10, mask 0x10,
    // port 2, and only the image behind the 64-byte header.
    void txCard2WithoutImageHeader()
    {
        JxFirmwareCaps caps = txCaps();
        caps.FcgHeaderEnabled = 0;
        caps.Enable_TXCCheck = 0;
        caps.PARA1_Addr = 0;   // no parameter area to erase
        const std::vector<uint8_t> image = pattern(3000, 4);
        std::vector<uint8_t> data = testsupport::txImageWithHeader(image);
        data.resize(data.size() + 20, 0x77);   // the segment may hold more than the image
        QCOMPARE(upgrade(fileLayout({segment(FIRMWARE_PART_TXC2, data)}), caps), RC_OK);
        QCOMPARE(traffic(), (QStringList{"82 main", "A0 main 0A100010", "70 tx2 0000010001000000",
                                         "71 tx2 0000010000080000", "71 tx2 00080100B8030000",
                                         "71 tx2 000000000100000000", "84 tx2", "A0 main 0A100000"}));
        QVERIFY(emu::flash(dev(), emu::UnitTxCard2, 0x10000, 3000) == image);
        QCOMPARE(int(emu::flash(dev(), emu::UnitTxCard2, 0x10000 + 3000, 1)[0]), 0xFF);
        QVERIFY(copies().isEmpty());
    }

    // A model's read-back unit larger than one reply can carry (replies are
    // unstuffed with a 16-bit length) is cut to pieces that always fit, so a
    // well programmed card is not reported as unverified.
    void readBackUnitBeyondOneReply()
    {
        JxFirmwareCaps caps = txCaps();
        caps.SendUnit_Len = 40000;
        QCOMPARE(upgrade(fileLayout({segment(FIRMWARE_PART_TXC1, pattern(40000, 6))}), caps), RC_OK);
        QVERIFY(emu::flash(dev(), emu::UnitTxCard1, 0x10000, 40000) == pattern(40000, 6));
        // 16367 + 16367 + 7266 bytes: the largest block read whose reply fits
        // whatever its bytes.
        const QStringList reads = traffic().filter(QRegularExpression("^72 "));
        QCOMPARE(reads, (QStringList{"72 tx1 00000100EF3F0000", "72 tx1 EF3F0100EF3F0000",
                                     "72 tx1 DE7F0100621C0000"}));
        QCOMPARE(emu::unitResets(dev(), emu::UnitTxCard1), size_t(1));
    }

    void txImageHeaderLongerThanSegment()
    {
        JxFirmwareCaps caps = txCaps();
        caps.FcgHeaderEnabled = 0;
        const std::vector<uint8_t> data = testsupport::txImageWithHeader(pattern(100, 1), 101);
        QCOMPARE(upgrade(fileLayout({segment(FIRMWARE_PART_TXC1, data)}), caps), RC_FW_SEGMENT);
        QCOMPARE(commands().join(' '), QString("82"));
    }

    // Whatever fails after the select, the card is switched off the link
    // again and the first failure is the result; a bad image is neither
    // marked nor started.
    void txCardFailures_data()
    {
        QTest::addColumn<int>("fault");   // 0 read flip, 1 read refused, 2 program refused, 3 select refused,
                                          // 4 reset refused, 5 deselect refused
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("tail");   // the last requests
        QTest::newRow("read back differs in one byte") << 0 << RC_FW_VERIFY << "72 72 A0";
        QTest::newRow("read back refused") << 1 << RC_FW_VERIFY << "70 71 71 71 72 A0";
        QTest::newRow("programming refused") << 2 << 9 << "70 70 70 71 A0";
        QTest::newRow("select refused") << 3 << 4 << "82 A0 A0";
        QTest::newRow("reset refused") << 4 << 6 << "71 84 A0";
        QTest::newRow("deselect refused") << 5 << 8 << "71 84 A0";
    }

    void txCardFailures()
    {
        QFETCH(int, fault);
        QFETCH(int, result);
        QFETCH(QString, tail);
        switch (fault) {
        case 0: emu::setFlashReadFlip(dev(), emu::UnitTxCard1, 0x10000 + 4321); break;
        case 1: dev().addFault(emu::Fault::status(7).forCommand(0x72)); break;
        case 2: dev().addFault(emu::Fault::status(9).forCommand(0x71)); break;
        case 3: dev().addFault(emu::Fault::status(4).forCommand(0xA0)); break;
        case 4: dev().addFault(emu::Fault::status(6).forCommand(0x84)); break;
        case 5: dev().addFault(emu::Fault::status(8).forCommand(0xA0).after(1)); break;
        }
        QCOMPARE(upgrade(fileLayout({segment(FIRMWARE_PART_TXC1, pattern(5000, 9))})), result);
        const QStringList sent = commands();
        const QStringList expectedTail = tail.split(' ');
        QCOMPARE(sent.mid(sent.size() - expectedTail.size()), expectedTail);
        QCOMPARE(traffic().last(), QString("A0 main 09800000"));
        QVERIFY(!emu::txCardSelected(dev(), emu::UnitTxCard1));
        if (result == RC_FW_VERIFY) {
            // Not marked, not reset.
            QCOMPARE(emu::unitResets(dev(), emu::UnitTxCard1), size_t(0));
            QCOMPARE(int(emu::flash(dev(), emu::UnitTxCard1, 0x1000, 1)[0]), 0xFF);
        }
    }

    // A transmitter part on a model without transmitter settings: 6000, after
    // the file part before it was sent and applied.
    void txPartWithoutTxSettings()
    {
        JxFirmwareCaps caps = txCaps();
        caps.TxcFound = 0;
        QCOMPARE(upgrade(fileLayout({segment(FIRMWARE_PART_MCU_FILE, pattern(200, 1)),
                                   segment(FIRMWARE_PART_TXC1, pattern(200, 2))}),
                         caps),
                 RC_CONFIG_UNREADABLE);
        QCOMPARE(emu::firmwareApplies(dev()), std::vector<uint8_t>{0x01});
        QVERIFY(!commands().contains("70"));
    }

    // With version comparing on, a card already running the segment's
    // version is left alone; one running another is programmed, and its
    // device type names the read-back copy.
    void txCardVersionCompare()
    {
        dev().setUnitInfo(emu::UnitTxCard1, hex("00 00 21 00 05 02 15 06 24 03 00 00 00 00 00 00"));
        dev().setUnitInfo(emu::UnitTxCard2, hex("00 00 22 00 05 02 14 06 24 03 00 00 00 00 00 00"));
        FirmwareFileLayout layout = fileLayout({segment(FIRMWARE_PART_TXC1, pattern(100, 1)),
                                          segment(FIRMWARE_PART_TXC2, pattern(100, 2))});
        layout.flags = 0x80;
        QCOMPARE(upgrade(layout), RC_OK);
        QCOMPARE(commands().mid(0, 4), (QStringList{"82", "82", "82", "A0"}));
        QCOMPARE(traffic()[3], QString("A0 main 0A100010"));
        QCOMPARE(traffic().filter("tx1").size(), 1);   // card 1 got nothing but the information request
        QCOMPARE(copies().size(), 1);
        QVERIFY2(copies()[0].startsWith("34TXC2 "), qPrintable(copies()[0]));
    }

    // The emulated card flash behaves like flash: usable only while the card
    // is selected, erased in aligned blocks to 0xFF, and programming only
    // clears bits. The upgrade's checks rest on these rules.
    void emulatedCardFlashRules()
    {
        emu::setFlashOldContent(dev(), emu::UnitTxCard1, 0x5C);
        std::unique_ptr<JxTcpPeer> link(connect());
        JxKYRCommand main(link.get());
        main.AddressMainUnit(1);
        JxKYRCommand card(link.get());
        card.AddressTxCard(1, 1);
        const uint8_t ones[2] = {0xFF, 0x0F};
        const uint8_t high[2] = {0xF0, 0xF0};
        uint8_t read[2] = {};

        QCOMPARE(card.EraseFlash(0x2000, KYR_ERASE_4K), int(emu::kStatusNotSelected));
        QCOMPARE(main.SetControlBits(9, 0x80, 0, 0x80), RC_OK);
        QCOMPARE(card.EraseFlash(0x1000, KYR_ERASE_32K), int(emu::kStatusBadRequest));   // not on a 32 KB boundary
        QCOMPARE(card.WriteFlash(0x2000, 2, ones), RC_OK);                                // over old content
        QCOMPARE(card.ReadFlash(0x2000, 2, read), RC_OK);
        QCOMPARE(qs({read[0], read[1]}), QString("5C 0C"));
        QCOMPARE(card.EraseFlash(0x2000, KYR_ERASE_4K), RC_OK);
        QCOMPARE(card.ReadFlash(0x2FFF, 2, read), RC_OK);
        QCOMPARE(qs({read[0], read[1]}), QString("FF 5C"));                              // 4 KB, no more
        QCOMPARE(card.WriteFlash(0x2000, 2, ones), RC_OK);
        QCOMPARE(card.WriteFlash(0x2000, 2, high), RC_OK);
        QCOMPARE(card.ReadFlash(0x2000, 2, read), RC_OK);
        QCOMPARE(qs({read[0], read[1]}), QString("F0 00"));
        QCOMPARE(main.SetControlBits(9, 0x80, 0, 0x00), RC_OK);
        QCOMPARE(card.ReadFlash(0x2000, 2, read), int(emu::kStatusNotSelected));
        QCOMPARE(card.ResetDevice(), int(emu::kStatusNotSelected));
        // Card 2 is switched by its own bits only.
        QCOMPARE(main.SetControlBits(9, 0x10, 0, 0x10), RC_OK);
        QVERIFY(!emu::txCardSelected(dev(), emu::UnitTxCard2));
        QCOMPARE(main.SetControlBits(10, 0x10, 0, 0x10), RC_OK);
        QVERIFY(emu::txCardSelected(dev(), emu::UnitTxCard2));
        QVERIFY(!emu::txCardSelected(dev(), emu::UnitTxCard1));
    }

    void emulatorFlashFixture()
    {
        std::string why;
        QVERIFY2(dev().loadFixtureText("flashold tx2 0x11\nflash tx2 0x100 0102 03\n", &why), why.c_str());
        QCOMPARE(qs(emu::flash(dev(), emu::UnitTxCard2, 0xFF, 5)), QString("11 01 02 03 11"));
        QVERIFY(!dev().loadFixtureText("flash tx2 0x100 123\n", &why));
    }

    // The read-back copy is for debugging only: without its folder nothing
    // is written and the upgrade goes on.
    void readBackCopyFolderMissing()
    {
        QVERIFY(QDir(m_appDir->path() + "/debugging/firmware").removeRecursively());
        QCOMPARE(upgrade(fileLayout({segment(FIRMWARE_PART_TXC1, pattern(300, 5))})), RC_OK);
        QVERIFY(commands().contains("84"));
        QVERIFY(!QDir(m_appDir->path() + "/debugging/firmware").exists());
    }
};

QTEST_GUILESS_MAIN(FirmwareTest)
#include "firmware_test.moc"
