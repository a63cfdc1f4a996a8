// The fourth-family function set against the emulator over TCP: where each
// operation reads and writes in the register map (worked out by hand), the
// apply after every write, user-mode slots with their mark written last, the
// LCD picture, the actions and their stage codes, and the custom-name file.
// Every fault gives its code and leaves the caller's records and the
// processor's state as they were.

#include "Protocol/JxBackendPacket.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/Wire.h"
#include "emulator/ZFamily.h"

#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

using testsupport::hex;
using testsupport::toHex;

namespace {

// Calls each JxZFunc operation against a fresh emulator reached over TCP and checks what reached
// the emulator's registers, file store and action list. wire() turns the request log into short
// lines (block write or read with address and length, the bit request used for the apply and the
// actions, or a file sub-request), so each test states the exact sequence sent; writtenData()
// gives the bytes a block write carried. Data-driven tests pick a case from an enum, set the
// emulator's contents or faults, and then check the result code, the requests sent, and that the
// caller's records and buffers and the stage in m_progress are as expected. Stage codes are
// sampled by an observer as each request arrives, showing what the host displayed during that
// exchange.
QString qhex(const std::vector<uint8_t> &bytes) { return QString::fromStdString(toHex(bytes)); }

std::vector<uint8_t> pattern(size_t n, uint8_t seed = 3)
{
    // Byte i is (7i + seed) mod 256, so different seeds give different images of the same length.
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; ++i)
        d[i] = uint8_t((i * 7 + seed) & 0xFF);
    return d;
}

// A stored user-mode image: mark AA AA and 1760 data bytes.
std::vector<uint8_t> storedImage(uint8_t seed)
{
    // 2 + 1760 = 1762 bytes, the image length the user-mode tests pass.
    std::vector<uint8_t> image{0xAA, 0xAA};
    const auto data = pattern(1760, seed);
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

// Both helpers copy bytes one to one without any decoding, so content that is not UTF-8 passes
// through unchanged.
std::string text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<uint8_t> bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Each value names one case in the switch of the matching data-driven test.
enum UserModeCase { IndexTooHigh, EmptyMark, LengthOne, WrongRamAddress, WrongLength };
enum NamesCase { NoFile, NotUtf8, BadJson, NoFilename, JustFits, TooLarge, Huge, OtherFilename, FilenameNotText };
enum LcdCase { HeaderMark, PictureMark, LengthZero, LongerThanBuffer, BeyondWorkBuffer };
enum WordOp { CropRect, CropWord, Crops, Sources, PictureWord, SystemWord, SwitchWord, CommandWord, WindowRect,
              WindowLevels, WindowWord, Windows, CropsPastTable, CropWordPastRecord, SourcesPastArea,
              WindowsPastTable, WindowRectPastTable, LevelsPastTable, WindowWordPastRecord };
enum ActionOp { Commit, CastSwitch, Factory, Edid, Picture, Ddc, Adc };

} // namespace

// Registers the enums with Qt's meta-type system so they can be used as QTest data columns.
Q_DECLARE_METATYPE(UserModeCase)
Q_DECLARE_METATYPE(NamesCase)
Q_DECLARE_METATYPE(LcdCase)
Q_DECLARE_METATYPE(WordOp)
Q_DECLARE_METATYPE(ActionOp)

class ZFuncTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    // Handle of the emulator's TCP listener, set in init; -1 until opened.
    int m_tcp = -1;
    // Progress targets handed to every JxZFunc built by func(); reset in init so stage codes never
    // carry from one test into the next.
    JxKYRProgress m_progress;

    emu::Device &dev() { return m_emu->device(); }

    // Besides connecting, wires m_progress into the function set, so every test can check the
    // stage it leaves behind; nullptr when Connect fails.
    std::unique_ptr<JxZFunc> func(uint16_t packetLength = 512)
    {
        auto *peer = new JxTcpPeer();
        if (peer->Connect("127.0.0.1", m_emu->port(m_tcp), 2) != 0) {
            delete peer;
            return nullptr;
        }
        auto f = std::make_unique<JxZFunc>(peer, packetLength, 1);
        f->SetProgressTargets(m_progress);
        return f;
    }

    // Resets the global packet sequence so whole frames compare byte for byte, then empties the
    // log.
    void firstPacket()
    {
        g_ucPacketSeq = 0;
        dev().clearLog();
    }

    // The requests since the last clearLog, one line each:
    // "write 4000 512" (0x60 address and length), "read 600040 42" (0x61),
    // "bits 0B 02 00 02" (0xA0), "file 01" (0xC0 and its sub-request).
    QStringList wire()
    {
        QStringList out;
        for (const emu::RequestRecord &r : dev().requests()) {
            const auto &p = r.payload;
            // Block requests carry a 32-bit little-endian address then a 16-bit length; the
            // address is printed in hex without leading zeros, the length in decimal.
            if ((r.command == 0x60 || r.command == 0x61) && p.size() >= 8)
                out << QString("%1 %2 %3")
                           .arg(r.command == 0x60 ? "write" : "read")
                           .arg(emu::wire::le32(p.data()), 0, 16)
                           .arg(emu::wire::le16(p.data() + 4));
            else if (r.command == 0xA0)
                out << "bits " + qhex(p);
            else if (r.command == 0xC0 && !p.empty())
                out << QString("file %1").arg(p[0], 2, 10, QChar('0'));
            else
                out << QString("command %1").arg(r.command, 2, 16);
        }
        return out;
    }

    // Data bytes of the n-th block write in the log.
    std::vector<uint8_t> writtenData(size_t n)
    {
        // n counts down at each 0x60 request; the one where it reaches 0 is returned without its
        // 8-byte head, and an empty vector means there were fewer writes.
        for (const emu::RequestRecord &r : dev().requests())
            if (r.command == 0x60 && n-- == 0)
                return std::vector<uint8_t>(r.payload.begin() + 8, r.payload.end());
        return {};
    }

    // Stage codes the host showed while the emulator received each request.
    std::vector<int> m_stages;
    // Starts a new sample list and replaces any observer already set.
    void watchStages()
    {
        m_stages.clear();
        // The lambda captures this and writes into m_stages, which is why cleanup removes it
        // before the emulator goes.
        dev().setObserver([this](const emu::RequestRecord &) { m_stages.push_back(LoadProgress(m_progress.stage)); });
    }

private slots:
    void initTestCase() { SetSleepScalePercent(0); }

    void init()
    {
        m_emu = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
        // Clears the stage and the other targets left by the previous test.
        m_progress.Reset();
    }

    void cleanup()
    {
        // The observer is dropped first, since it refers to this object's members.
        dev().setObserver(nullptr);
        m_emu.reset();
    }

    // ---- capability block and source types ---------------------------------------------

    void capabilities()
    {
        // 42 bytes placed at 0x600040, fetched below by a single read.
        emu::setCapabilityBlock(dev(), pattern(42));
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        CapabilityBlock block{};
        QCOMPARE(f->ReadCapabilities(block), RC_OK);
        QVERIFY(std::vector<uint8_t>(block.begin(), block.end()) == pattern(42));
        QCOMPARE(wire(), QStringList{"read 600040 42"});

        // Status 4 from the device comes back as the result itself, and the block, filled with EE
        // first, shows nothing was copied.
        dev().addFault(emu::Fault::status(4).forCommand(0x61));
        block.fill(0xEE);
        QCOMPARE(f->ReadCapabilities(block), 4);
        QVERIFY(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0xEE; }));
    }

    // types are the bytes stored in the 40-slot area; list is the expected vector, starting with
    // the 9 the test puts there first.
    void sourceTypes_data()
    {
        QTest::addColumn<QByteArray>("types");
        QTest::addColumn<QList<int>>("list");
        // Trailing empty slots are dropped, but the 0 at slot 2 stays because slot 3 is used after
        // it.
        QTest::newRow("gap before the last used slot") << QByteArray("\x01\x02\x00\x05", 4) << QList<int>{9, 1, 2, 0, 5};
        // Nothing is appended when every slot is 0.
        QTest::newRow("all forty empty") << QByteArray() << QList<int>{9, 0};
        QTest::newRow("all forty used") << QByteArray(40, '\x07')
                                        << [] { QList<int> l{9}; for (int i = 0; i < 40; ++i) l << 7; return l; }();
    }
    void sourceTypes()
    {
        QFETCH(QByteArray, types);
        QFETCH(QList<int>, list);
        emu::setSourceTypes(dev(), std::vector<uint8_t>(types.begin(), types.end()));
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        std::vector<uint16_t> sources{9}; // reading appends
        QCOMPARE(f->ReadSourceList(sources), RC_OK);
        QCOMPARE(QList<int>(sources.begin(), sources.end()), list);
        // One read of all 40 bytes at 0x600000, whatever the contents.
        QCOMPARE(wire(), QStringList{"read 600000 40"});
    }

    // ---- user-mode slots ---------------------------------------------------------------------

    void userModeRead()
    {
        // Slot 3 holds data with seed 9; slot 5 is stored and then cleared; slot 6 is never
        // touched.
        emu::storeUserMode(dev(), 3, pattern(1760, 9));
        emu::clearUserMode(dev(), 5);
        auto f = func();
        QVERIFY(f);

        dev().clearLog();
        std::vector<uint8_t> image(4096, 0xEE);
        uint16_t length = 0;
        QCOMPARE(f->ReadUserModeImage(3, image.data(), length), RC_OK);
        QCOMPARE(int(length), 1762);
        QVERIFY(std::equal(image.begin(), image.begin() + 1762, storedImage(9).begin()));
        // The mark comes first, 2 bytes at 0x4000, then the 1760 data bytes from 0x4002 in reads
        // of the packet length: 3 × 512 + 224 = 1760.
        QCOMPARE(wire(), (QStringList{"read 4000 2", "read 4002 512", "read 4202 512", "read 4402 512",
                                      "read 4602 224"}));

        for (uint16_t slot : {uint16_t(5), uint16_t(6)}) { // emptied, never written (mark 0000)
            dev().clearLog();
            image.assign(4096, 0xEE);
            // An empty slot reads only its mark, reports length 2 and returns FF FF whatever mark
            // was stored; byte 2 keeps its EE.
            QCOMPARE(f->ReadUserModeImage(slot, image.data(), length), RC_OK);
            QCOMPARE(int(length), 2);
            QCOMPARE(qhex({image[0], image[1], image[2]}), qhex(hex("FF FF EE")));
            QCOMPARE(dev().requestCount(), size_t(1));
        }

        // A failed read leaves the caller's image as it was.
        dev().addFault(emu::Fault::status(4).forCommand(0x61).after(1));
        image.assign(4096, 0xEE);
        length = 77;
        // after(1) lets the mark read through and fails the first data read with status 4; length
        // 77 and the image stay as they were.
        QCOMPARE(f->ReadUserModeImage(3, image.data(), length), 4);
        QCOMPARE(int(length), 77);
        QCOMPARE(int(image[0]), 0xEE);
    }

    // Slot 3 lives at 0x4000: the data goes first behind a cleared mark, the
    // stored mark last, and no apply or commit follows.
    void userModeWriteGolden()
    {
        auto f = func();
        QVERIFY(f);
        // The last frame is compared whole, so the packet sequence is reset first.
        firstPacket();
        std::vector<uint8_t> image = storedImage(9);
        image.resize(4096, 0);
        uint16_t length = 1762;
        // 0x380 is the RAM address accepted here; userModeWriteCases shows 0 refused.
        QCOMPARE(f->WriteUserModeImage(3, image.data(), length, 0x380), RC_OK);
        // The image goes out in packet-length writes from 0x4000 with its mark zeroed, 3 × 512 +
        // 226 = 1762, then the 2-byte mark alone at 0x4000.
        QCOMPARE(wire(), (QStringList{"write 4000 512", "write 4200 512", "write 4400 512", "write 4600 226",
                                      "write 4000 2"}));
        const std::vector<uint8_t> first = writtenData(0);
        // The first write starts 00 00 where the image has AA AA, and carries the image's first
        // data byte right after.
        QCOMPARE(qhex({first[0], first[1], first[2]}), qhex({0x00, 0x00, image[2]}));
        const auto log = dev().requests();
        // The fifth request after firstPacket, carrying the AA AA mark; its frame bytes are fixed
        // because the sequence was reset.
        QCOMPARE(qhex(log.back().frame), qhex(hex("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 05 08 00 00 60"
                                                  " 00 40 00 00 02 00 00 00 AA AA 2F 5A")));
        QCOMPARE(int(emu::userModeMark(dev(), 3)), 0xAAAA);
        QVERIFY(emu::userModeData(dev(), 3) == pattern(1760, 9));
        // A full write leaves length as given.
        QCOMPARE(int(length), 1762);
    }

    // requests lists the wire() lines expected; an empty list means nothing was sent.
    void userModeWriteCases_data()
    {
        QTest::addColumn<UserModeCase>("which");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("index 80") << IndexTooHigh << RC_USERMODE_INDEX << QStringList{};
        // A mark other than AA AA, here FF 00 with length 2, clears the slot: only FF FF is
        // written at 0x4000.
        QTest::newRow("image without the mark clears the slot") << EmptyMark << RC_OK << QStringList{"write 4000 2"};
        QTest::newRow("image of one byte clears the slot") << LengthOne << RC_OK << QStringList{"write 4000 2"};
        // A marked image whose RAM address is not 0x380 is refused before any request.
        QTest::newRow("marked image based elsewhere") << WrongRamAddress << RC_USERMODE_IMAGE << QStringList{};
        QTest::newRow("marked image of another length") << WrongLength << RC_USERMODE_IMAGE << QStringList{};
    }
    void userModeWriteCases()
    {
        QFETCH(UserModeCase, which);
        QFETCH(int, code);
        QFETCH(QStringList, requests);
        // Slot 3 holds a mode already, so refusals can be seen to leave it.
        emu::storeUserMode(dev(), 3, pattern(1760, 1)); // the mode the processor holds now
        auto f = func();
        QVERIFY(f);
        dev().clearLog();

        std::vector<uint8_t> image = storedImage(9);
        image.resize(4096, 0);
        uint16_t length = 1762;
        uint32_t ram = 0x380;
        uint16_t index = 3;
        switch (which) {
        case IndexTooHigh: index = 80; break;
        case EmptyMark: image[0] = 0xFF; image[1] = 0x00; length = 2; break;
        case LengthOne: length = 1; break;
        case WrongRamAddress: ram = 0; break;
        // 1000 differs from the 1762 of a full image.
        case WrongLength: length = 1000; break;
        }
        const std::vector<uint8_t> before = image;
        const uint16_t lengthBefore = length;
        QCOMPARE(f->WriteUserModeImage(index, image.data(), length, ram), code);
        QCOMPARE(wire(), requests);
        // A clear sends only the FF FF mark and hands the cleared image back to the caller: FF FF
        // with length 2.
        if (code == RC_OK) {
            QCOMPARE(int(emu::userModeMark(dev(), 3)), 0xFFFF);
            QCOMPARE(int(length), 2);
            QCOMPARE(qhex({image[0], image[1]}), qhex(hex("FF FF")));
        } else {
            // Nothing sent: the processor keeps its mode, the caller its image.
            QCOMPARE(int(emu::userModeMark(dev(), 3)), 0xAAAA);
            // On a refusal, the processor keeps the mode with seed 1.
            QVERIFY(emu::userModeData(dev(), 3) == pattern(1760, 1));
            QVERIFY(image == before);
            QCOMPARE(length, lengthBefore);
        }
    }

    // A write that breaks off halfway leaves a slot that reads as empty, never
    // the stored mark over mixed data; the caller's image is unchanged.
    void userModeWriteInterrupted()
    {
        emu::storeUserMode(dev(), 3, pattern(1760, 1));
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        // after(1): the first block, mark bytes zeroed, lands; the second gets status 4.
        dev().addFault(emu::Fault::status(4).forCommand(0x60).after(1));
        std::vector<uint8_t> image = storedImage(9);
        uint16_t length = 1762;
        QCOMPARE(f->WriteUserModeImage(3, image.data(), length, 0x380), 4);
        QCOMPARE(wire(), (QStringList{"write 4000 512", "write 4200 512"}));
        // The first write already zeroed the mark, so the slot never shows AA AA over a mix of old
        // and new data.
        QVERIFY(emu::userModeMark(dev(), 3) != 0xAAAA);
        QCOMPARE(int(length), 1762);
        QVERIFY(image == storedImage(9));
    }

    void commitGolden()
    {
        auto f = func();
        QVERIFY(f);
        firstPacket();
        // A single bit request; the actions test expects the same payload, 0B 04 00 04, for the
        // commit.
        QCOMPARE(f->CommitUserModes(), RC_OK);
        QCOMPARE(qhex(dev().requests().at(0).frame),
                 qhex(hex("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 01 08 00 00 A0 0B 04 00 04 A2 5A")));
        // Exactly one action recorded: the commit.
        QCOMPARE(emu::zActions(dev()), (std::vector<emu::ZAction>{emu::ZAction::CommitUserModes}));
    }

    // ---- custom names ----------------------------------------------------------------------------

    void writeNamesGolden()
    {
        auto f = func();
        QVERIFY(f);
        // Id 3 goes into the source list as the string "3" with valid "on", in file ALIS of type 5
        // ending with a newline.
        QCOMPARE(f->WriteKYRCustNames({CustNameEntry(3, L"PC")}), RC_OK);
        const auto file = emu::getFile(dev(), "ALIS");
        QVERIFY(file);
        QCOMPARE(int(file->type), 5);
        QCOMPARE(QString::fromStdString(text(file->bytes)),
                 QString("{\"filename\":\"alias.json\",\"namelist\":{\"source\":[{\"id\":\"3\",\"valid\":\"on\","
                         "\"name\":\"PC\"}]}}\n"));
    }

    // UTF-8 both ways: a name with é is stored as C3 A9; Chinese and a
    // character beyond U+FFFF come back unchanged; empty names are "off".
    void namesRoundTrip()
    {
        // Four ids with different high bytes, one name holding quotes that JSON must escape, and
        // one empty name.
        const CustNameList names{CustNameEntry(0x003, L"Caf\u00e9"), CustNameEntry(0x101, L"\u4f1a\u8bae\u5ba4\U0001F600"),
                                 CustNameEntry(0x202, L""), CustNameEntry(0x30A, L"Crop \"A\"")};
        auto f = func();
        QVERIFY(f);
        watchStages();
        QCOMPARE(f->WriteKYRCustNames(names), RC_OK);
        QVERIFY(!m_stages.empty());
        // Every request of the write, from open through chunks to close, shows the custom-names
        // stage, and it is 0 again afterwards.
        QVERIFY(std::all_of(m_stages.begin(), m_stages.end(), [](int s) { return s == STEP_SET_CUSTOM_NAMES; }));
        QCOMPARE(LoadProgress(m_progress.stage), 0);
        const std::string stored = text(emu::getFile(dev(), "ALIS")->bytes);
        // é must be stored as its UTF-8 bytes C3 A9.
        QVERIFY(stored.find("Caf\xC3\xA9") != std::string::npos);

        watchStages();
        // Reading appends to the list: the kept entry must stay first.
        CustNameList back{CustNameEntry(0x2FF, L"kept")};
        QCOMPARE(f->ReadKYRCustNames(back), RC_OK);
        QVERIFY(std::all_of(m_stages.begin(), m_stages.end(), [](int s) { return s == STEP_READ_CUSTOM_NAMES; }));
        QCOMPARE(LoadProgress(m_progress.stage), 0);
        CustNameList expected{CustNameEntry(0x2FF, L"kept")};
        expected.insert(expected.end(), names.begin(), names.end());
        // Equality covers ids and names, so the empty name, the escaped quotes and the character
        // beyond U+FFFF all come back as written.
        QVERIFY(back == expected);
    }

    // What a name file gives the list: nothing when it is missing, too
    // large or no name list at all (another document included), each with
    // why; a name that is not UTF-8 reads with U+FFFD and keeps its bytes,
    // and spoils no other name. A file of 64 KiB still reads whole; one byte
    // more, or a megabyte, is refused before a byte of it is read.
    void readNamesFaults_data()
    {
        using Why = NameFileReport::Why;
        QTest::addColumn<NamesCase>("which");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("why");        // NameFileReport::Why of a 1012
        QTest::addColumn<uint>("size");      // and the size it reports
        QTest::addColumn<QString>("name");   // of the name read; empty: no name added
        QTest::addColumn<QString>("token");
        const QString none;
        // -1 marks a why that is never checked; an empty name column means only the Keep entry
        // remains.
        QTest::newRow("no file on the device") << NoFile << RC_FILE_MISSING << -1 << 0u << none << none;
        QTest::newRow("malformed JSON") << BadJson << RC_NAME_FILE_UNREADABLE << int(Why::NoList) << 0u << none << none;
        QTest::newRow("no filename") << NoFilename << RC_NAME_FILE_UNREADABLE << int(Why::NoList) << 0u << none << none;
        // Padded with spaces to exactly 65536 bytes, the limit, and read whole.
        QTest::newRow("exactly 64 KiB: read whole") << JustFits << RC_OK << -1 << 0u << "NAME" << none;
        QTest::newRow("65,537 bytes") << TooLarge << RC_NAME_FILE_UNREADABLE << int(Why::TooLarge) << 65537u << none
                                      << none;
        QTest::newRow("1 MiB") << Huge << RC_NAME_FILE_UNREADABLE << int(Why::TooLarge) << 1048576u << none << none;
        QTest::newRow("another document") << OtherFilename << RC_NAME_FILE_UNREADABLE << int(Why::OtherDocument) << 0u
                                          << none << none;
        QTest::newRow("filename not a text") << FilenameNotText << RC_NAME_FILE_UNREADABLE << int(Why::OtherDocument)
                                             << 0u << none << none;
        // The name's bytes N FF FE E are not UTF-8: each bad byte reads as U+FFFD, and token must
        // hold the raw bytes.
        QTest::newRow("a name not UTF-8") << NotUtf8 << RC_OK << -1 << 0u << QString::fromWCharArray(L"N\uFFFD\uFFFDE")
                                          << QString::fromLatin1("N\xFF\xFE" "E");
    }
    void readNamesFaults()
    {
        QFETCH(NamesCase, which);
        QFETCH(int, code);
        QFETCH(int, why);
        QFETCH(uint, size);
        QFETCH(QString, name);
        QFETCH(QString, token);
        // The valid file: one source entry, id 1, named NAME.
        const std::string good = "{\"filename\":\"alias.json\",\"namelist\":{\"source\":[{\"id\":\"1\",\"valid\":\"on\","
                                 "\"name\":\"NAME\"}]}}\n";
        std::string content = good;
        switch (which) {
        case NoFile: break;
        case NotUtf8: content.replace(content.find("NAME"), 4, token.toLatin1().toStdString()); break;
        case BadJson: content = "{\"filename\":\"alias.json\",\"namelist\":{"; break;
        case NoFilename: content = "{\"namelist\":{\"source\":[]}}"; break;
        // resize pads with spaces after the JSON, so the document stays valid and only its size
        // changes.
        case JustFits: content.resize(65536, ' '); break;
        case TooLarge: content.resize(65537, ' '); break;
        case Huge: content.resize(1048576, ' '); break;
        // A replacement of the same length: the filename now names another document.
        case OtherFilename: content.replace(content.find("\"alias.json\""), 12, "\"other.json\""); break;
        // filename becomes an array instead of a string.
        case FilenameNotText: content.replace(content.find("\"alias.json\""), 12, "[\"alias.json\"]"); break;
        }
        if (which != NoFile)
            emu::putFile(dev(), "ALIS", 5, bytes(content));
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        // 99 shows that the stage is reset to 0 even when the read fails.
        m_progress.stage = 99;
        CustNameList names{CustNameEntry(0x201, L"Keep")};
        QCOMPARE(f->ReadKYRCustNames(names), code);
        CustNameList expected{CustNameEntry(0x201, L"Keep")};
        if (!name.isEmpty()) {
            // The source entry with id "1" reads back as 0x001, appended after the kept entry.
            expected.emplace_back(0x001, name.toStdWString());
            QCOMPARE(names.back().token, token.toLatin1().toStdString());
        }
        QVERIFY(names == expected);
        QCOMPARE(LoadProgress(m_progress.stage), 0);
        if (code == RC_NAME_FILE_UNREADABLE) {
            QCOMPARE(int(f->NameFileWhy().why), why);
            if (why == int(NameFileReport::Why::TooLarge)) {
                QCOMPARE(uint(f->NameFileWhy().size), size);
                QCOMPARE(wire(), QStringList{"file 04"}); // refused before any chunk
            }
        }
    }

    void writeNamesFaults()
    {
        emu::putFile(dev(), "ALIS", 5, bytes("old"));
        auto f = func();
        QVERIFY(f);

        dev().clearLog();
        // An empty list and a list holding only id 0x401 both send nothing.
        QCOMPARE(f->WriteKYRCustNames({}), RC_NOTHING_TO_WRITE);
        QCOMPARE(f->WriteKYRCustNames({CustNameEntry(0x401, L"x")}), RC_NOTHING_TO_WRITE);
        // The reader takes 64 KiB; a longer document could never be read back.
        CustNameList huge;
        // 200 names of 200 × U+4E2D, three UTF-8 bytes each: 120000 bytes of names alone, beyond
        // 65536.
        for (int i = 0; i < 200; ++i)
            huge.emplace_back(uint16_t(i), std::wstring(200, L'\u4e2d'));
        QCOMPARE(f->WriteKYRCustNames(huge), RC_FILE_OPEN_FAILED);
        // None of the three refusals reached the device.
        QCOMPARE(dev().requestCount(), size_t(0));

        emu::FileStoreFaults faults;
        faults.closeAnswer = 1;
        emu::setFileStoreFaults(dev(), faults);
        // With the close refused, the old content stays and the stage is cleared.
        QCOMPARE(f->WriteKYRCustNames({CustNameEntry(3, L"PC")}), RC_FILE_CLOSE_FAILED);
        QCOMPARE(text(emu::getFile(dev(), "ALIS")->bytes), std::string("old"));
        QCOMPARE(LoadProgress(m_progress.stage), 0);
    }

    // ---- LCD picture -------------------------------------------------------------------------------

    void lcdPicture()
    {
        emu::LcdPicture picture;
        picture.bytes = pattern(300);
        // In the header, 320 = 0x140 shows as 40 01 at bytes 2–3, 240 as F0 00 at 4–5, byte11 as
        // 03, and the 300-byte length as 2C 01 at 12–13.
        picture.word2 = 320;
        picture.word4 = 240;
        picture.byte11 = 3;
        emu::setLcdPicture(dev(), picture);
        auto f = func();
        QVERIFY(f);
        // With the progress flag on, percent must still be back at 0 at the end.
        f->SetProgressFlag(true);
        dev().clearLog();
        watchStages();
        ZLcdHeader header{};
        std::vector<uint8_t> buffer(1000, 0xEE);
        uint32_t length = uint32_t(buffer.size());
        QCOMPARE(f->ReadLcdImage(header, buffer.data(), length), RC_OK);
        QCOMPARE(length, 300u);
        QVERIFY(std::equal(buffer.begin(), buffer.begin() + 300, picture.bytes.begin()));
        // Only the picture's 300 bytes are copied; buffer[300] keeps its EE.
        QCOMPARE(int(buffer[300]), 0xEE);
        QCOMPARE(qhex(std::vector<uint8_t>(header.begin(), header.end())),
                 qhex(hex("AA AA 40 01 F0 00 00 00 00 00 00 03 2C 01 00 00")));
        // The 16-byte header at 0x800000, then the picture from 0x800080: 2 mark bytes + 300.
        QCOMPARE(wire(), (QStringList{"read 800000 16", "read 800080 302"}));
        // Both reads show the LCD stage; it is cleared after.
        QCOMPARE(m_stages, (std::vector<int>{STEP_READ_LCD_IMAGE, STEP_READ_LCD_IMAGE}));
        QCOMPARE(LoadProgress(m_progress.stage), 0);
        QCOMPARE(LoadProgress(m_progress.percent), 0.0f);
    }

    // requests shows which read the failure came after.
    void lcdPictureFaults_data()
    {
        QTest::addColumn<LcdCase>("which");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("requests");
        // A wrong header mark stops after the header read.
        QTest::newRow("header without its mark") << HeaderMark << RC_BLOCK_BAD_MARK << 1;
        // A wrong picture mark is found only in the second read's reply.
        QTest::newRow("picture without its mark") << PictureMark << RC_BLOCK_BAD_MARK << 2;
        QTest::newRow("length 0") << LengthZero << RC_REPLY_DATA_SHORT << 1;
        QTest::newRow("longer than the caller's buffer") << LongerThanBuffer << RC_REPLY_DATA_SHORT << 1;
        // 1048575 bytes, though the caller offers 2 MiB, is refused right after the header.
        QTest::newRow("longer than the work buffer") << BeyondWorkBuffer << RC_REPLY_DATA_SHORT << 1;
    }
    void lcdPictureFaults()
    {
        QFETCH(LcdCase, which);
        QFETCH(int, code);
        QFETCH(int, requests);
        emu::LcdPicture picture;
        picture.bytes = pattern(300);
        uint32_t capacity = 1000;
        switch (which) {
        case HeaderMark: picture.headerMark = 0x1234; break;
        case PictureMark: picture.pictureMark = 0xFFFF; break;
        case LengthZero: picture.length = 0; break;
        // 299 is one byte short of the 300-byte picture.
        case LongerThanBuffer: capacity = 299; break;
        case BeyondWorkBuffer: picture.length = 1048575; capacity = 2 * 1048576; break;
        }
        emu::setLcdPicture(dev(), picture);
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        ZLcdHeader header;
        header.fill(0xEE);
        std::vector<uint8_t> buffer(capacity, 0xEE);
        uint32_t length = capacity;
        QCOMPARE(f->ReadLcdImage(header, buffer.data(), length), code);
        QCOMPARE(int(dev().requestCount()), requests);
        QCOMPARE(length, capacity);
        // header, filled with EE before the call, stays EE: nothing of a failed read reaches it.
        QVERIFY(std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0xEE; }));
        QVERIFY(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xEE; }));
        QCOMPARE(LoadProgress(m_progress.stage), 0);
    }

    // ---- window layout and outputs ----------------------------------------------------------------

    // Two windows, levels 1, 0: level words 1, 0, 2 .. 15, zeros to 0x8DC, the
    // mode word, 52 bytes of records - 116 bytes at 0x8A0, then the apply.
    void windowLayoutGolden()
    {
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        // Two 26-byte records with distinct bytes: 10 onward for window 0, 40 onward for window 1.
        std::array<uint8_t, 26> w0, w1;
        for (int k = 0; k < 26; ++k) {
            w0[k] = uint8_t(0x10 + k);
            w1[k] = uint8_t(0x40 + k);
        }
        // Levels 1, 0: window 0 gets level word 1, window 1 gets 0, and the 14 windows not given
        // fill in as 2 to 15.
        QCOMPARE(f->WriteWindowLayout(2, {1, 0}, {w0, w1}), RC_OK);
        QCOMPARE(wire(), (QStringList{"write 8a0 116", "bits 0B 02 00 02"}));
        std::vector<uint8_t> expected = hex("01 00 00 00 02 00 03 00 04 00 05 00 06 00 07 00"
                                            " 08 00 09 00 0A 00 0B 00 0C 00 0D 00 0E 00 0F 00");
        // 32 bytes of level words end at 0x8C0; 30 zero bytes and one word follow, so the records
        // start at 0x8E0: 32 + 30 + 2 + 52 = 116.
        expected.resize(expected.size() + 30, 0);
        // The word is 2, both the first argument and the record count here.
        expected.push_back(2);
        expected.push_back(0);
        expected.insert(expected.end(), w0.begin(), w0.end());
        expected.insert(expected.end(), w1.begin(), w1.end());
        QCOMPARE(qhex(writtenData(0)), qhex(expected));

        dev().clearLog();
        // No records at all: nothing to write.
        QCOMPARE(f->WriteWindowLayout(2, {}, {}), RC_NOTHING_TO_WRITE);
        // 17 records are one more than the window table holds; registerWrites shows window 16
        // refused.
        QCOMPARE(f->WriteWindowLayout(2, {}, std::vector<std::array<uint8_t, 26>>(17, w0)), RC_WINDOW_INDEX);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    void outputLayout()
    {
        dev().writeRegisters(0x5C0, hex("11 22 33 44")); // first crop record
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        // Screen words at 0x560: 01 00, then 1920 as 80 07 and 1080 as 38 04.
        QCOMPARE(f->WriteOutputLayout(1, 1920, 1080, {}), RC_OK);
        QCOMPARE(wire(), (QStringList{"write 560 6", "bits 0B 02 00 02"}));
        QCOMPARE(qhex(writtenData(0)), qhex(hex("01 00 80 07 38 04")));

        // Ten outputs: only eight have registers; the crop table stays.
        dev().clearLog();
        std::vector<std::array<uint8_t, 8>> outputs(10);
        for (size_t i = 0; i < outputs.size(); ++i)
            outputs[i].fill(uint8_t(0xB0 + i));
        QCOMPARE(f->WriteOutputLayout(1, 1920, 1080, outputs), RC_OK);
        // Eight 8-byte records, 64 bytes from 0x580, end at 0x5C0 where the crop table begins;
        // records 9 and 10 are dropped.
        QCOMPARE(wire(), (QStringList{"write 560 6", "write 580 64", "bits 0B 02 00 02"}));
        QCOMPARE(qhex(dev().readRegisters(0x5C0, 4)), qhex(hex("11 22 33 44")));

        std::array<uint8_t, 18> screen{};
        std::vector<std::array<uint8_t, 8>> read;
        dev().clearLog();
        // One read from 0x560 through the records asked for: 32 bytes to 0x580 plus 2 × 8 = 48.
        QCOMPARE(f->ReadOutputLayout(screen, 2, read), RC_OK);
        QCOMPARE(wire(), QStringList{"read 560 48"});
        QCOMPARE(qhex(std::vector<uint8_t>(screen.begin(), screen.begin() + 6)), qhex(hex("01 00 80 07 38 04")));
        QCOMPARE(read.size(), size_t(2));
        // Record 1 is the second written, filled with B1.
        QCOMPARE(int(read[1][0]), 0xB1);
        dev().clearLog();
        // 12 is capped at eight records, 32 + 64 = 96; reading appends, giving 2 + 8.
        QCOMPARE(f->ReadOutputLayout(screen, 12, read), RC_OK);
        QCOMPARE(wire(), QStringList{"read 560 96"});
        QCOMPARE(read.size(), size_t(2 + 8));
    }

    // ---- single registers and lists -----------------------------------------------------------------

    void registerWrites_data()
    {
        // write is the one block write expected before the apply; empty where the call is refused
        // before sending.
        QTest::addColumn<WordOp>("op");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("write");
        // Crop records are 10 bytes from 0x5C0: crop 2 at 0x5D4, its rectangle 2 bytes in at
        // 0x5D6.
        QTest::newRow("crop 2 rectangle") << CropRect << 0 << "write 5d6 8";
        // Crop 1 starts at 0x5CA, so its word at offset 4 is at 0x5CE.
        QTest::newRow("crop 1 word at 4") << CropWord << 0 << "write 5ce 2";
        QTest::newRow("crops 1 and 2") << Crops << 0 << "write 5ca 20";
        // Source records are 6 bytes from 0x380: source 2 at 0x38C.
        QTest::newRow("source 2") << Sources << 0 << "write 38c 6";
        // Picture words from 0x880, system words from 0x300, switch words from 0x840 and command
        // words from 0x360, 2 bytes each.
        QTest::newRow("picture word 2") << PictureWord << 0 << "write 882 2";
        QTest::newRow("system word 4") << SystemWord << 0 << "write 304 2";
        QTest::newRow("switch word 4") << SwitchWord << 0 << "write 844 2";
        QTest::newRow("command word 2") << CommandWord << 0 << "write 362 2";
        // Window records are 26 bytes from 0x8E0: window 1 at 0x8FA, its rectangle 10 bytes in at
        // 0x904, word 18 at 0x90C.
        QTest::newRow("window 1 rectangle") << WindowRect << 0 << "write 904 8";
        // Level words are 2 bytes from 0x8A0: window 2's at 0x8A4.
        QTest::newRow("levels of windows 2 and 3") << WindowLevels << 0 << "write 8a4 4";
        QTest::newRow("window 1 word at 18") << WindowWord << 0 << "write 90c 2";
        QTest::newRow("window 1 record") << Windows << 0 << "write 8fa 26";
        QTest::newRow("crops past the table") << CropsPastTable << RC_CROP_INDEX << "";
        // A word at offset 10 would lie past the 10-byte record, as would one at offset 25 of a
        // 26-byte window record.
        QTest::newRow("crop word past its record") << CropWordPastRecord << RC_CROP_INDEX << "";
        // Index 79 plus one more reaches index 80, at 0x380 + 80 × 6 = 0x560, where the output
        // screen words are.
        QTest::newRow("sources past the area") << SourcesPastArea << RC_SOURCE_NOT_FOUND << "";
        QTest::newRow("windows past the table") << WindowsPastTable << RC_WINDOW_INDEX << "";
        // Window indexes run 0 to 15, so 16 and any run past 15 are refused.
        QTest::newRow("window 16 rectangle") << WindowRectPastTable << RC_WINDOW_INDEX << "";
        QTest::newRow("levels past the table") << LevelsPastTable << RC_WINDOW_INDEX << "";
        QTest::newRow("window word past its record") << WindowWordPastRecord << RC_WINDOW_INDEX << "";
    }
    void registerWrites()
    {
        QFETCH(WordOp, op);
        QFETCH(int, code);
        QFETCH(QString, write);
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        const std::array<uint8_t, 8> rect{1, 0, 2, 0, 3, 0, 4, 0};
        const std::array<uint8_t, 10> crop{};
        const std::array<uint8_t, 6> source{};
        const std::array<uint8_t, 26> window{};
        // Starting value that only remains if no case set rc.
        int rc = -1000;
        switch (op) {
        case CropRect: rc = f->WriteCropRect(2, rect); break;
        case CropWord: rc = f->WriteCropWord(1, 4, 0x1234); break;
        case Crops: rc = f->WriteCrop(1, {crop, crop}); break;
        case Sources: rc = f->WriteSourceList(2, {source}); break;
        case PictureWord: rc = f->WritePictureWord(2, 50); break;
        case SystemWord: rc = f->WriteSystemWord(4, 1); break;
        case SwitchWord: rc = f->WriteSwitchWord(4, 1); break;
        case CommandWord: rc = f->WriteCommandWord(2, 5); break;
        case WindowRect: rc = f->WriteWindowRect(1, rect); break;
        case WindowLevels: rc = f->WriteWindowLevels(2, {5, 6}); break;
        case WindowWord: rc = f->WriteWindowWord(1, 18, 3); break;
        case Windows: rc = f->WriteWindows(1, {window}); break;
        case CropsPastTable: rc = f->WriteCrop(63, {crop, crop}); break;
        case CropWordPastRecord: rc = f->WriteCropWord(1, 10, 0); break;
        case SourcesPastArea: rc = f->WriteSourceList(79, {source, source}); break;
        case WindowsPastTable: rc = f->WriteWindows(15, {window, window}); break;
        case WindowRectPastTable: rc = f->WriteWindowRect(16, rect); break;
        case LevelsPastTable: rc = f->WriteWindowLevels(15, {1, 2}); break;
        case WindowWordPastRecord: rc = f->WriteWindowWord(0, 25, 0); break;
        }
        QCOMPARE(rc, code);
        // Every accepted write is followed by the same apply request; refused ones send nothing.
        QCOMPARE(wire(), write.isEmpty() ? QStringList() : (QStringList{write, "bits 0B 02 00 02"}));
    }

    // Word values travel little-endian; a failed write skips the apply; a
    // failed apply is the result although the write arrived.
    void writeThenApply()
    {
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        QCOMPARE(f->WriteCropWord(1, 4, 0x1234), RC_OK);
        // 0x1234 goes out low byte first.
        QCOMPARE(qhex(writtenData(0)), qhex(hex("34 12")));

        dev().clearLog();
        dev().addFault(emu::Fault::status(4).forCommand(0x60));
        // WriteBlock writes raw bytes at an address; status 4 on the write means no apply is sent.
        QCOMPARE(f->WriteBlock(0x300, 4, hex("01 02 03 04").data()), 4);
        QCOMPARE(wire(), QStringList{"write 300 4"});

        dev().clearLog();
        dev().addFault(emu::Fault::status(6).forCommand(0xA0));
        // Status 6 on the apply is the result, although the registers already hold the bytes.
        QCOMPARE(f->WriteBlock(0x300, 4, hex("01 02 03 04").data()), 6);
        QCOMPARE(wire(), (QStringList{"write 300 4", "bits 0B 02 00 02"}));
        QCOMPARE(qhex(dev().readRegisters(0x300, 4)), qhex(hex("01 02 03 04")));
    }

    void reads()
    {
        // Eight bytes of system words at 0x300, read back below in one request.
        dev().writeRegisters(0x300, hex("02 00 50 00 01 00 00 00"));
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        std::array<uint8_t, 8> words{};
        QCOMPARE(f->ReadSystemWords(words), RC_OK);
        QCOMPARE(qhex(std::vector<uint8_t>(words.begin(), words.end())), qhex(hex("02 00 50 00 01 00 00 00")));
        QCOMPARE(wire(), QStringList{"read 300 8"});
    }

    // ---- stage codes of the window writes --------------------------------------------------------------

    void windowStages()
    {
        auto f = func();
        QVERIFY(f);
        watchStages();
        QCOMPARE(f->WriteWindowRect(0, {}), RC_OK);
        // The write and the apply both show the rectangle stage.
        QCOMPARE(m_stages, (std::vector<int>{STEP_SET_WINDOW_RECT, STEP_SET_WINDOW_RECT}));
        QCOMPARE(LoadProgress(m_progress.stage), 0);
        watchStages();
        QCOMPARE(f->WriteWindowLevels(0, {1}), RC_OK);
        QCOMPARE(m_stages, (std::vector<int>{STEP_SET_WINDOW_LEVELS, STEP_SET_WINDOW_LEVELS}));
        QCOMPARE(LoadProgress(m_progress.stage), 0);
        // Nothing to write still resets the stage.
        m_progress.stage = 99;
        // stepArg is set as well, to show the early return clears it too.
        m_progress.stepArg = 7;
        QCOMPARE(f->WriteWindowLevels(0, {}), RC_NOTHING_TO_WRITE);
        QCOMPARE(LoadProgress(m_progress.stage), 0);
        QCOMPARE(int(LoadProgress(m_progress.stepArg)), 0);
    }

    // ---- actions -----------------------------------------------------------------------------------------

    void actions_data()
    {
        // bits is the payload of the one request; stage is what the observer saw as it arrived;
        // action is the one the emulator recorded.
        QTest::addColumn<ActionOp>("op");
        QTest::addColumn<QString>("bits");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("action");
        // The commit sets no stage of its own: its request sees the 99 the test put there.
        QTest::newRow("user-mode commit") << Commit << "0B 04 00 04" << 99 << int(emu::ZAction::CommitUserModes);
        QTest::newRow("cast device switch") << CastSwitch << "11 01 00 01" << 0 << int(emu::ZAction::SwitchCastDevice);
        // The reset and VGA actions show stages 256 to 259 during their request, while the cast
        // switch shows 0.
        QTest::newRow("factory reset") << Factory << "10 01 00 01" << 259 << int(emu::ZAction::FactoryReset);
        QTest::newRow("EDID reset") << Edid << "10 02 00 02" << 258 << int(emu::ZAction::ResetEdid);
        QTest::newRow("picture defaults") << Picture << "10 10 00 10" << 258 << int(emu::ZAction::ResetPictureQuality);
        QTest::newRow("VGA DDC write") << Ddc << "10 08 00 08" << 257 << int(emu::ZAction::WriteVgaDdc);
        QTest::newRow("VGA ADC calibration") << Adc << "10 04 00 04" << 256 << int(emu::ZAction::CalibrateVgaAdc);
    }
    void actions()
    {
        QFETCH(ActionOp, op);
        QFETCH(QString, bits);
        QFETCH(int, stage);
        QFETCH(int, action);
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        m_progress.stage = 99; // what the controller showed before
        watchStages();
        int rc = -1000;
        switch (op) {
        case Commit: rc = f->CommitUserModes(); break;
        case CastSwitch: rc = f->SwitchCastDevice(); break;
        case Factory: rc = f->FactoryReset(); break;
        case Edid: rc = f->ResetEdid(); break;
        case Picture: rc = f->ResetPictureQuality(); break;
        case Ddc: rc = f->WriteVgaDdc(); break;
        case Adc: rc = f->CalibrateVgaAdc(); break;
        }
        QCOMPARE(rc, RC_OK);
        QCOMPARE(wire(), QStringList{"bits " + bits});
        // One request, so one stage sample.
        QCOMPARE(m_stages, std::vector<int>{stage});
        QCOMPARE(emu::zActions(dev()), (std::vector<emu::ZAction>{emu::ZAction(action)}));
        // The commit is left out: during its request it showed the 99 it found, not a stage of its
        // own.
        if (op != Commit)
            QCOMPARE(LoadProgress(m_progress.stage), 0);

        // A refused action is reported, and the stage is cleared all the same.
        dev().addFault(emu::Fault::status(5).forCommand(0xA0));
        // Set to 99 again, so clearing after the refusal is visible.
        m_progress.stage = 99;
        switch (op) {
        case Commit: rc = f->CommitUserModes(); break;
        case CastSwitch: rc = f->SwitchCastDevice(); break;
        case Factory: rc = f->FactoryReset(); break;
        case Edid: rc = f->ResetEdid(); break;
        case Picture: rc = f->ResetPictureQuality(); break;
        case Ddc: rc = f->WriteVgaDdc(); break;
        case Adc: rc = f->CalibrateVgaAdc(); break;
        }
        // Status 5 from the device comes back as the result.
        QCOMPARE(rc, 5);
        if (op != Commit)
            QCOMPARE(LoadProgress(m_progress.stage), 0);
    }

    // The emulator's fixture keywords lay out the same areas the function set reads.
    void fixtureKeywords()
    {
        std::string error;
        // One fixture text fills every area the reads below use; on failure error holds the reason
        // shown by QVERIFY2.
        QVERIFY2(dev().loadFixtureText("usermode 2 0102\n"
                                       "sourcetypes 01 02 00 05\n"
                                       "capabilities 2A 00\n"
                                       "lcdpicture 10 20 30\n"
                                       "filetext ALIS 5 {\"filename\":\"alias.json\",\"namelist\":{\"win\":"
                                       "[{\"id\":\"1\",\"valid\":\"on\",\"name\":\"Main hall\"}]}}\n"
                                       "file LOGO 3 89 50 4E 47\n",
                                       &error),
                 error.c_str());
        // Slot 80 is refused by the fixture loader, as it is by WriteUserModeImage.
        QVERIFY(!dev().loadFixtureText("usermode 80 00", &error));
        auto f = func();
        QVERIFY(f);
        std::vector<uint8_t> image(1762);
        uint16_t length = 0;
        QCOMPARE(f->ReadUserModeImage(2, image.data(), length), RC_OK);
        // usermode 2 0102 stores the AA AA mark, the data bytes 01 02, and zeros after them.
        QCOMPARE(qhex({image[0], image[1], image[2], image[3], image[4]}), qhex(hex("AA AA 01 02 00")));
        std::vector<uint16_t> sources;
        QCOMPARE(f->ReadSourceList(sources), RC_OK);
        // The list ends at the last used slot, the 5.
        QCOMPARE(sources, (std::vector<uint16_t>{1, 2, 0, 5}));
        CapabilityBlock block{};
        QCOMPARE(f->ReadCapabilities(block), RC_OK);
        QCOMPARE(int(block[0]), 0x2A);
        ZLcdHeader header{};
        uint8_t picture[3] = {};
        uint32_t pictureLength = 3;
        QCOMPARE(f->ReadLcdImage(header, picture, pictureLength), RC_OK);
        // The three lcdpicture bytes are the picture, and a buffer of exactly 3 is enough.
        QCOMPARE(int(picture[2]), 0x30);
        CustNameList names;
        QCOMPARE(f->ReadKYRCustNames(names), RC_OK);
        // The id 1 entry of the "win" list reads back as 0x201.
        QVERIFY(names == CustNameList{CustNameEntry(0x201, L"Main hall")});
        uint8_t logo[8] = {};
        uint32_t logoSize = sizeof logo;
        QCOMPARE(f->ReadFile("LOGO", 3, logoSize, logo), RC_OK);
        // An 8-byte buffer for a 4-byte file: size comes back 4.
        QCOMPARE(logoSize, 4u);
    }

    // Slot 3 is the one slot the family leaves to the base.
    void reservedSlot()
    {
        auto f = func();
        QVERIFY(f);
        dev().clearLog();
        // Refused at once, with no request sent.
        QCOMPARE(f->Reserved3(1, 2, 3, 4), RC_NOT_SUPPORTED);
        QCOMPARE(dev().requestCount(), size_t(0));
    }
};

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(ZFuncTest)
#include "zfunc_test.moc"
