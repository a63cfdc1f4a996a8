// The emulated fourth-family processor's user modes: the save and recall
// triggers act on the apply that follows them, copy between the live
// registers 0x380 .. 0xA5F and a slot, and land only after the store delay;
// each user-mode commit is logged with the slot marks written before it.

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

namespace {

// A live setup: 1760 bytes counting up from `first`.
std::vector<uint8_t> setup(uint8_t first)
{
    std::vector<uint8_t> bytes(emu::kUserModeDataSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

QString commits(emu::Device &d)
{
    QStringList out;
    for (const emu::UserModeCommit &c : emu::userModeCommits(d)) {
        QStringList entries;
        for (const emu::UserModeCommitSlot &s : c.written)
            entries << QString("%1:%2").arg(s.slot).arg(s.mark, 4, 16, QChar('0'));
        out << "[" + entries.join(" ") + "]";
    }
    return out.join(" ");
}

} // namespace

class ZUserModesEmuTest : public QObject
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
        return std::make_unique<JxZFunc>(peer, 1024, 1);
    }

    // Register write without the apply that the family's writes add.
    static int writeOnly(JxZFunc &f, uint32_t address, const char *bytes)
    {
        const auto b = hex(bytes);
        return f.JxKYRFunc::WriteBlock(address, uint32_t(b.size()), b.data());
    }

private slots:
    void initTestCase() { SetSleepScalePercent(0); }

    void init()
    {
        m_emu = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
        dev().writeRegisters(emu::kUserModeImageAddress, setup(0x10));
        emu::storeUserMode(dev(), 4, setup(0x80));
    }

    void cleanup() { m_emu.reset(); }

    // Without a delay the apply after a trigger write copies at once; the
    // trigger alone, another apply, or a value naming no slot copy nothing.
    void triggersActOnTheirApply()
    {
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
        QCOMPARE(f->WriteUserModeImage(3, image.data(), length, 0x380), RC_OK);   // chunked: 1024 + 738 bytes
        QCOMPARE(f->CommitUserModes(), RC_OK);
        QCOMPARE(f->CommitUserModes(), RC_OK);
        QCOMPARE(commits(dev()), QString("[3:aaaa 1:ffff] []"));
        QCOMPARE(emu::userModeData(dev(), 3), data);

        emu::clearUserModeCommits(dev());
        QCOMPARE(commits(dev()), QString());
    }
};

QTEST_GUILESS_MAIN(ZUserModesEmuTest)
#include "zusermodes_test.moc"
