// The emulated fourth-family processor's parameter registers: in strict mode
// a write takes effect only with the apply command, so a host that forgets
// the apply reads the old values back; a correction hook runs at every
// apply; live input signals come from the fixture. The user-mode triggers
// act on the apply that follows them, copy between the live registers
// 0x380 .. 0xA5F and a slot, and land only after the store delay; each
// user-mode commit is logged with the slot marks written before it.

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

class ZRegistersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    int m_tcp = -1;

    emu::Device &dev() { return m_emu->device(); }

    std::unique_ptr<JxZFunc> func()
    {
        auto *peer = new JxTcpPeer();
        if (peer->Connect("127.0.0.1", m_emu->port(m_tcp), 2) != 0) {
            delete peer;
            return nullptr;
        }
        return std::make_unique<JxZFunc>(peer, 512, 1);
    }

    QString registers(uint32_t address, size_t n)
    {
        return QString::fromStdString(toHex(dev().readRegisters(address, n)));
    }

    // Register write without the apply that the family's writes add.
    static int writeOnly(JxZFunc &f, uint32_t address, const char *bytes)
    {
        const auto b = hex(bytes);
        return f.JxKYRFunc::WriteBlock(address, uint32_t(b.size()), b.data());
    }

    // A live setup of 1760 bytes counting up from `first`.
    static std::vector<uint8_t> setup(uint8_t first)
    {
        std::vector<uint8_t> bytes(emu::kUserModeDataSize);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(first + i);
        return bytes;
    }

    // Live registers counting from 0x10, slot 4 stored counting from 0x80.
    void userModeSetup()
    {
        dev().writeRegisters(emu::kUserModeImageAddress, setup(0x10));
        emu::storeUserMode(dev(), 4, setup(0x80));
    }

    QString readBack(JxZFunc &f, uint32_t address, uint32_t n)
    {
        std::vector<uint8_t> bytes(n);
        if (f.ReadBlock(address, n, bytes.data()) != RC_OK)
            return "read failed";
        return QString::fromStdString(toHex(bytes));
    }

private slots:
    void initTestCase() { SetSleepScalePercent(0); }

    void init()
    {
        m_emu = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
        dev().writeRegisters(0x880, hex("3C 00 37 00"));
    }

    void cleanup() { m_emu.reset(); }

    void strictModeHoldsWritesUntilApply()
    {
        std::string error;
        QVERIFY2(dev().loadFixtureText("strictapply\n", &error), error.c_str());
        QVERIFY(emu::strictApply(dev()));
        auto f = func();
        QVERIFY(f);

        // A register write without the apply that the family's writes add.
        const auto brightness = hex("21 00");
        QCOMPARE(f->JxKYRFunc::WriteBlock(0x880, 2, brightness.data()), RC_OK);
        QCOMPARE(emu::pendingRegisterBytes(dev()), size_t(2));
        QCOMPARE(readBack(*f, 0x880, 4), QString("3C 00 37 00"));

        // The next write with its apply takes both over, in order.
        QCOMPARE(f->WritePictureWord(2, 0x0022), RC_OK);
        QCOMPARE(emu::pendingRegisterBytes(dev()), size_t(0));
        QCOMPARE(readBack(*f, 0x880, 4), QString("21 00 22 00"));

        // User-mode slots are committed differently and land at once.
        const auto mark = hex("FF FF");
        QCOMPARE(f->JxKYRFunc::WriteBlock(0x3000, 2, mark.data()), RC_OK);
        QCOMPARE(registers(0x3000, 2), QString("FF FF"));
        QCOMPARE(emu::pendingRegisterBytes(dev()), size_t(0));

        // Another control command is no apply.
        QCOMPARE(f->JxKYRFunc::WriteBlock(0x880, 2, brightness.data()), RC_OK);
        QCOMPARE(f->CommitUserModes(), RC_OK);
        QCOMPARE(emu::pendingRegisterBytes(dev()), size_t(2));
        emu::setStrictApply(dev(), false);
        QCOMPARE(emu::pendingRegisterBytes(dev()), size_t(0));
    }

    // By default a write lands at once, apply or not.
    void defaultModeStoresAtOnce()
    {
        QVERIFY(!emu::strictApply(dev()));
        auto f = func();
        QVERIFY(f);
        const auto bytes = hex("21 00");
        QCOMPARE(f->JxKYRFunc::WriteBlock(0x880, 2, bytes.data()), RC_OK);
        QCOMPARE(registers(0x880, 2), QString("21 00"));
    }

    // The processor's own correction after the apply: here it keeps window 0
    // inside a 1920-pixel screen. It runs at the apply only, in either mode.
    void correctionRunsAtApply()
    {
        int runs = 0;
        emu::setApplyCorrection(dev(), [&runs](emu::Device &d) {
            ++runs;
            const auto x = d.readRegisters(0x8EA, 2);
            if (emu::wire::le16(x.data()) > 1920 - 64)
                d.writeRegisters(0x8EA, hex("C0 06"));   // 1728
        });
        auto f = func();
        QVERIFY(f);
        for (bool strict : {false, true}) {
            emu::setStrictApply(dev(), strict);
            const int before = runs;
            QCOMPARE(f->WriteWindowRect(0, {0x00, 0x10, 0x00, 0x00, 0x40, 0x00, 0x40, 0x00}), RC_OK);   // X 4096
            QCOMPARE(runs, before + 1);
            QCOMPARE(readBack(*f, 0x8EA, 8), QString("C0 06 00 00 40 00 40 00"));
        }
        const auto raw = hex("00 10");
        QCOMPARE(f->JxKYRFunc::WriteBlock(0x8EA, 2, raw.data()), RC_OK);   // no apply: no correction
        emu::setStrictApply(dev(), false);
        emu::setApplyCorrection(dev(), nullptr);
        QCOMPARE(f->WriteWindowRect(0, {0x00, 0x10, 0x00, 0x00, 0x40, 0x00, 0x40, 0x00}), RC_OK);
        QCOMPARE(registers(0x8EA, 2), QString("00 10"));
    }

    // Live signals at 0x100 + 6 x Source_ID, for Source_ID 0 to 84; the
    // record of 85 would lie over the system words at 0x300.
    void liveSignalsFromTheFixture()
    {
        std::string error;
        QVERIFY2(dev().loadFixtureText("signal 0 1920 1080 60\nsignal 84 0x500 0x2D0 50\n", &error), error.c_str());
        QCOMPARE(registers(0x100, 6), QString("80 07 38 04 3C 00"));
        QCOMPARE(registers(0x2F8, 6), QString("00 05 D0 02 32 00"));

        dev().writeRegisters(0x2FE, hex("11 22"));
        QVERIFY(!dev().loadFixtureText("signal 85 1 1 1\n", &error));
        QVERIFY2(QString::fromStdString(error).contains("0..84"), error.c_str());
        QVERIFY(!dev().loadFixtureText("signal 1 1920 1080\n", &error));
        QVERIFY(!emu::setLiveSignal(dev(), 85, 1, 1, 1));
        QCOMPARE(registers(0x2FE, 6), QString("11 22 00 00 00 00"));
    }

    // ---- user modes ---------------------------------------------------------------------------

    // Without a delay the apply after a trigger write copies at once; the
    // trigger alone, another apply, or a value naming no slot copy nothing.
    void triggersActOnTheirApply()
    {
        userModeSetup();
        auto f = func();
        QVERIFY(f);
        QCOMPARE(writeOnly(*f, emu::kSaveTriggerAddress, "03 00"), RC_OK);
        QCOMPARE(emu::userModeMark(dev(), 2), uint16_t(0));
        QCOMPARE(f->WriteCommandWord(0, 7), RC_OK);   // test pattern, with its apply
        QCOMPARE(emu::userModeMark(dev(), 2), emu::kUserModeMarkStored);
        QCOMPARE(emu::userModeData(dev(), 2), setup(0x10));

        // The trigger fired once: a later apply does not store again.
        dev().writeRegisters(emu::kUserModeImageAddress, setup(0x20));
        QCOMPARE(f->WriteCommandWord(0, 0), RC_OK);
        QCOMPARE(emu::userModeData(dev(), 2), setup(0x10));

        // Recall of slot 4 loads it into the live registers; of an empty one nothing.
        QCOMPARE(f->WriteCommandWord(2, 5), RC_OK);
        QCOMPARE(dev().readRegisters(emu::kUserModeImageAddress, emu::kUserModeDataSize), setup(0x80));
        dev().writeRegisters(emu::kUserModeImageAddress, setup(0x20));
        QCOMPARE(f->WriteCommandWord(2, 6), RC_OK);
        QCOMPARE(dev().readRegisters(emu::kUserModeImageAddress, emu::kUserModeDataSize), setup(0x20));

        // 0 and 81 name no slot.
        QCOMPARE(f->WriteCommandWord(4, 0), RC_OK);
        QCOMPARE(f->WriteCommandWord(4, 81), RC_OK);
        QCOMPARE(emu::pendingUserModeCopies(dev()), size_t(0));
        QCOMPARE(emu::userModeMark(dev(), 79), uint16_t(0));
    }

    // With a store delay the slot reads as before until it has passed; what
    // lands is the setup taken at the apply. Strict mode holds the trigger
    // write until that apply.
    void storeDelay()
    {
        userModeSetup();
        std::string error;
        QVERIFY2(dev().loadFixtureText("storedelay 300\nstrictapply\n", &error), error.c_str());
        QCOMPARE(emu::userModeStoreDelay(dev()), 300);
        auto f = func();
        QVERIFY(f);

        QCOMPARE(f->WriteCommandWord(4, 5), RC_OK);   // into slot 4, which holds a mode
        dev().writeRegisters(emu::kUserModeImageAddress, setup(0x20));
        QCOMPARE(emu::pendingUserModeCopies(dev()), size_t(1));
        std::vector<uint8_t> head(4);
        QCOMPARE(f->ReadBlock(emu::userModeSlotAddress(4) + 2, 4, head.data()), RC_OK);
        QCOMPARE(QString::fromStdString(testsupport::toHex(head)), QString("80 81 82 83"));

        QTRY_COMPARE_WITH_TIMEOUT(emu::pendingUserModeCopies(dev()), size_t(0), 3000);
        QCOMPARE(emu::userModeData(dev(), 4), setup(0x10));
        QCOMPARE(f->ReadBlock(emu::userModeSlotAddress(4) + 2, 4, head.data()), RC_OK);
        QCOMPARE(QString::fromStdString(testsupport::toHex(head)), QString("10 11 12 13"));
    }

    // Each commit names the slots whose marks were written since the one
    // before, once each, with the mark they hold at the commit.
    void commitLog()
    {
        auto f = func();
        QVERIFY(f);
        uint8_t empty[2] = {0xFF, 0x00};
        uint16_t length = 2;
        QCOMPARE(f->WriteUserModeImage(3, empty, length, 0x380), RC_OK);
        length = 2;
        QCOMPARE(f->WriteUserModeImage(1, empty, length, 0x380), RC_OK);
        std::vector<uint8_t> image{0xAA, 0xAA};
        const auto data = setup(0x30);
        image.insert(image.end(), data.begin(), data.end());
        length = uint16_t(image.size());
        QCOMPARE(f->WriteUserModeImage(3, image.data(), length, 0x380), RC_OK);   // chunked, the mark in the first piece
        QCOMPARE(f->CommitUserModes(), RC_OK);
        QCOMPARE(f->CommitUserModes(), RC_OK);
        QCOMPARE(emu::userModeCommitsText(dev()), std::string("[3:aaaa 1:ffff] []"));
        QCOMPARE(emu::userModeData(dev(), 3), data);

        emu::clearUserModeCommits(dev());
        QCOMPARE(emu::userModeCommitsText(dev()), std::string());
    }
};

QTEST_GUILESS_MAIN(ZRegistersTest)
#include "zregisters_test.moc"
