// Second- and third-family controllers against the processor emulator over
// TCP: their function sets reach the processor; every operation that would
// change the processor answers 5008 and sends nothing; the reads a connect
// runs answer 0 without an exchange; the record-only operations edit the
// records.

#include "operations_fixture.h"

#include "JxCore/JxDnController.h"
#include "JxCore/JxRwController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "Protocol/JxDnFunc.h"
#include "Protocol/JxPeer.h"
#include "Protocol/JxRwFunc.h"

#include "emulator/Emulator.h"
#include "emulator/RwDnBlock.h"

#include "support/TestSupport.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

using namespace controllerops;

// The reads a connect and a read-all run: they succeed without an exchange,
// so the parameter set keeps what the controller file held.
const std::vector<SlotCall> &connectReads()
{
    // Each row gives the call's name, the slot number shown in the row name, and a lambda that
    // runs the call. The table is a function-local static, so the data function and the test index
    // the same entries by position. Rows that need no link ignore the function object.
    static const std::vector<SlotCall> table = {
        {"ReadKYRParas", 3, [](JxKYRController &c, JxKYRFunc *f) { return c.ReadKYRParas(f); }},
        {"ReadCropList", 5, [](JxKYRController &c, JxKYRFunc *f) { return c.ReadCropList(f); }},
        {"ReadWinList", 7, [](JxKYRController &c, JxKYRFunc *f) { return c.ReadWinList(f); }},
        {"ReadUserMode", 8, [](JxKYRController &c, JxKYRFunc *f) { return c.ReadUserMode(f, 0); }},
        {"ReadUserModes", 9, [](JxKYRController &c, JxKYRFunc *f) { return c.ReadUserModes(f); }},
        {"ReadKYRCustNames", 12, [](JxKYRController &c, JxKYRFunc *f) { return c.ReadKYRCustNames(f); }},
        {"DecodeRegisterImage", 15,
         [](JxKYRController &c, JxKYRFunc *) {
             // The image bytes are arbitrary. The row passes only if decoding returns RC_OK, sends
             // no request and leaves the records' text unchanged.
             const uint8_t image[4] = {9, 9, 9, 9};
             JxKYRModeParas *p = scratch(c);
             return c.DecodeRegisterImage(0x1000, image, 4, &p);
         }},
        {"ReadDeviceImage", 65,
         [](JxKYRController &c, JxKYRFunc *) {
             // Every out-parameter starts at a known value. If the call writes any of them, the
             // row returns -1000 instead of the call's code, so the RC_OK comparison fails.
             uint16_t first = 11, second = 22;
             uint8_t type = 33, buffer[4] = {1, 2, 3, 4};
             int length = 4;
             const int rc = c.ReadDeviceImage(first, second, type, buffer, length);
             const bool untouched = first == 11 && second == 22 && type == 33 && buffer[0] == 1 && length == 4;
             return untouched ? rc : -1000;
         }},
        {"GetWinSignal", 73,
         [](JxKYRController &c, JxKYRFunc *) {
             // `present` starts true and the sizes start nonzero, so a call that clears or fills
             // them is caught by the -1000 return.
             bool present = true;
             uint16_t width = 5, height = 6, freq = 7;
             const int rc = c.GetWinSignal(0, present, width, height, freq);
             return present && width == 5 && height == 6 && freq == 7 ? rc : -1000;
         }},
        {"GetKYRUserModeParas", 78,
         [](JxKYRController &c, JxKYRFunc *) {
             // The row accepts the call only if `valid` stays false and `paras` stays null.
             bool valid = false;
             JxKYRModeParas *paras = nullptr;
             const int rc = c.GetKYRUserModeParas(0, valid, paras);
             return !valid && !paras ? rc : -1000;
         }},
    };
    return table;
}

// Each family gets one row per table entry, so connectReads' 10 entries give 20 rows. Each row
// carries the family and the entry's index, not the entry itself.
void addFamilyRows(const std::vector<SlotCall> &table)
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("row");
    for (int family : {KYR_PROTOCOL_RW, KYR_PROTOCOL_DN})
        for (std::size_t i = 0; i < table.size(); ++i)
            QTest::newRow(qPrintable(QString("%1: %2 (slot %3)").arg(family).arg(table[i].name).arg(table[i].slot)))
                << family << int(i);
}

constexpr uint16_t kRwType = 20752;   // KYR-R20
constexpr uint16_t kDnType = 21008;   // KYR-D30

} // namespace

class RwDnControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    // The emulator's handle for the TCP listener opened in init(); port(m_tcp) turns it into the
    // port the controller dials.
    int m_tcp = -1;

    emu::Device &dev() { return m_emu->device(); }

    // A connected controller of the family that reaches the emulator by TCP.
    std::unique_ptr<JxRwDnController> controller(int family)
    {
        // Both families share the JxRwDnController base; only the concrete class and the model
        // type differ.
        std::unique_ptr<JxRwDnController> c;
        if (family == KYR_PROTOCOL_RW)
            c = std::make_unique<JxRwController>(kRwType, 0, true);
        else
            c = std::make_unique<JxDnController>(kDnType, 0, true);
        c->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        c->net->ip = L"127.0.0.1";
        c->net->port = m_emu->port(m_tcp);
        // Connected is set after the communication settings, so the controller counts as connected
        // whatever the mode change did to it.
        c->Connected = true;

        // The main unit's info reports the controller's own type, low byte first in bytes 2 and 3.
        // For example, 20752 is 0x5110, so info[2] is 0x10 and info[3] is 0x51. This lets the
        // device-type check pass.
        std::vector<uint8_t> info(16, 0);
        info[2] = uint8_t(c->Controller_Type);
        info[3] = uint8_t(c->Controller_Type >> 8);
        dev().setUnitInfo(emu::UnitMain, info);
        // The emulator answers as the family under test; it must match the concrete controller
        // class built above.
        emu::setRwDnFamily(dev(), family);
        return c;
    }

    // An open function object of the controller's family.
    std::unique_ptr<JxKYRFunc> openFunc(JxKYRController &c)
    {
        // If no function object comes back, the peer is deleted here. Otherwise it is not deleted
        // here and stays with the function object.
        JxPeer *peer = c.CreatePeer(false);
        if (!peer)
            return nullptr;
        std::unique_ptr<JxKYRFunc> func(c.GetCurKYRFunc(peer));
        if (!func)
            delete peer;
        return func;
    }

private slots:
    void initTestCase()
    {
        // A sleep scale of zero percent removes protocol pauses from every test.
        SetSleepScalePercent(0);
        QVERIFY(testsupport::loadCatalogueCopy(testsupport::sourcePath("")));
    }

    void init()
    {
        // Each test gets a new emulator and listener, so the request log and accepted-connection
        // count start empty; cleanup() destroys them.
        m_emu = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
    }

    void cleanup() { m_emu.reset(); }

    void freshControllers()
    {
        // The last constructor argument is kept as Connected only when the model's capability file
        // loads; model 999 stays disconnected even when asked to connect.
        JxRwController rw(kRwType, 0, true);
        QCOMPARE(rw.GetProtocol(), KYR_PROTOCOL_RW);
        QCOMPARE(QString::fromStdWString(rw.Controller_Name), QString("KYR-R20"));
        QVERIFY(rw.Connected);
        JxDnController dn(kDnType, 0, false);
        QCOMPARE(dn.GetProtocol(), KYR_PROTOCOL_DN);
        QVERIFY(!dn.Connected);
        // A model without a capability file is never connected.
        JxRwController unknown(999, 0, true);
        QVERIFY(!unknown.Connected);
    }

    // The family's function set reads the processor's capability block at
    // 0x800 over the link, after the device-type check.
    void functionSetReachesTheProcessor_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("second family") << KYR_PROTOCOL_RW;
        QTest::newRow("third family") << KYR_PROTOCOL_DN;
    }

    void functionSetReachesTheProcessor()
    {
        QFETCH(int, family);
        auto c = controller(family);
        // The bytes run 0x30 to 0x59, so a shifted, truncated or reordered read would not compare
        // equal.
        std::vector<uint8_t> block(42);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = uint8_t(0x30 + i);
        emu::setRwDnCapabilityBlock(dev(), block);

        // The progress fields are made nonzero first, which proves that opening the function
        // object resets them to zero.
        c->Progress.percent = 50.0f;
        c->Progress.stepArg = 9;
        std::unique_ptr<JxKYRFunc> func = openFunc(*c);
        QVERIFY(func);
        if (family == KYR_PROTOCOL_RW)
            QVERIFY(dynamic_cast<JxRwFunc *>(func.get()));
        else
            QVERIFY(dynamic_cast<JxDnFunc *>(func.get()));
        QCOMPARE(func->GetPacketLength(), uint16_t(c->DeviceCaps->Package_Data_Len));
        QCOMPARE(c->Progress.percent.load(), 0.0f);
        QCOMPARE(c->Progress.stepArg.load(), uint16_t(0));

        QCOMPARE(c->PrepareFunc(func.get()), RC_OK);
        CapabilityBlock read{};
        QCOMPARE(func->ReadCapabilities(read), RC_OK);
        QCOMPARE(std::vector<uint8_t>(read.begin(), read.end()), block);
        // A null peer gives no function object, whatever the length argument.
        QCOMPARE(c->GetCurKYRFunc(nullptr, 512), static_cast<JxKYRFunc *>(nullptr));
    }

    void changesAnswer5008AndSendNothing_data() { addFamilyRows(refusedSlots()); }

    void changesAnswer5008AndSendNothing()
    {
        QFETCH(int, family);
        QFETCH(int, row);
        auto c = controller(family);
        // The window flag changes the record before the snapshot. The later comparison then shows
        // the refused call neither applied nor cleared it.
        c->CurrentMode->GetWindow(0)->Window_BlackScreen = true;   // what a caller sets before the call
        const std::wstring before = recordText(*c);
        // Slots up to 14 run on the caller's open function object; the
        // others would open a link of their own.
        const SlotCall &op = refusedSlots()[row];
        // For slots above 14, func stays null and the call gets nullptr.
        std::unique_ptr<JxKYRFunc> func;
        if (op.slot <= 14) {
            func = openFunc(*c);
            QVERIFY(func);
        }

        QCOMPARE(op.call(*c, func.get()), RC_NOT_SUPPORTED);
        func.reset();
        // A connection count of zero shows those slots never dialed the emulator. The empty
        // request log covers the caller's own link as well.
        if (op.slot > 14) {
            QTest::qWait(20);   // a link it opened would have been accepted by now
            QCOMPARE(m_emu->acceptedConnections(m_tcp), std::size_t(0));
        }
        QVERIFY(dev().requests().empty());
        QVERIFY(recordText(*c) == before);
        QVERIFY(c->Connected);
    }

    void connectReadsAnswer0_data() { addFamilyRows(connectReads()); }

    void connectReadsAnswer0()
    {
        QFETCH(int, family);
        QFETCH(int, row);
        auto c = controller(family);
        const std::wstring before = recordText(*c);
        std::unique_ptr<JxKYRFunc> func = openFunc(*c);
        QVERIFY(func);
        // These values are set after openFunc because opening the link resets the progress record.
        // Stage 1 then marks calls that leave it alone.
        c->Progress.stage = 1;   // opening the link reset the record
        c->Progress.stepArg = 5;

        QCOMPARE(connectReads()[row].call(*c, func.get()), RC_OK);
        func.reset();
        QVERIFY(dev().requests().empty());
        QVERIFY(recordText(*c) == before);

        // The parameter and user-mode reads still show their stage.
        const int slot = connectReads()[row].slot;
        // Slot 3 (ReadKYRParas) must show STEP_READ_MODE_PARAMS and slot 9 (ReadUserModes)
        // STEP_READ_USER_MODE, both with stepArg 0. Every other row must leave stage 1 and stepArg
        // 5 as set above.
        const int stage = slot == 3 ? STEP_READ_MODE_PARAMS : slot == 9 ? STEP_READ_USER_MODE : 1;
        QCOMPARE(c->Progress.stage.load(), stage);
        QCOMPARE(c->Progress.stepArg.load(), uint16_t(slot == 3 || slot == 9 ? 0 : 5));
    }

    void bindWindowSource()
    {
        JxRwController rw(kRwType, 0, false);
        JxKYRModeParas paras(*rw.CurrentMode);
        // Padding to 16 windows makes 15 the last valid index and 16 the first invalid one.
        while (paras.m_vecWindow.size() < 16)
            paras.m_vecWindow.push_back(std::make_unique<JxKYRWindow>());
        JxKYRModeParas *p = &paras;
        QCOMPARE(rw.BindWindowSource(&p, 16, 3, false), RC_WINDOW_INDEX);
        // The last argument sets the crop status: true gives 1, and the false call below gives 0.
        // The source is stored as given.
        QCOMPARE(rw.BindWindowSource(&p, 15, 2, true), RC_OK);
        QCOMPARE(paras.GetWindow(15)->Window_Source, uint16_t(2));
        QCOMPARE(paras.GetWindow(15)->Window_CropStatus, uint16_t(1));
        QCOMPARE(rw.BindWindowSource(&p, 15, 4, false), RC_OK);
        QCOMPARE(paras.GetWindow(15)->Window_Source, uint16_t(4));
        QCOMPARE(paras.GetWindow(15)->Window_CropStatus, uint16_t(0));
        JxKYRModeParas *none = nullptr;
        // A null parameter set is answered with RC_WINDOW_INDEX, the same as an index out of
        // range.
        QCOMPARE(rw.BindWindowSource(&none, 0, 1, false), RC_WINDOW_INDEX);

        // The third family has nothing to bind.
        JxDnController dn(kDnType, 0, false);
        p = dn.CurrentMode.get();
        const uint16_t source = p->GetWindow(0)->Window_Source;
        // The third family answers RC_OK even for index 16, and it changes neither the source nor
        // the crop status.
        QCOMPARE(dn.BindWindowSource(&p, 16, 3, true), RC_OK);
        QCOMPARE(dn.BindWindowSource(&p, 0, source + 1, true), RC_OK);
        QCOMPARE(p->GetWindow(0)->Window_Source, source);
        QCOMPARE(p->GetWindow(0)->Window_CropStatus, uint16_t(0));
    }

    void windowSourceCropsAndAudio()
    {
        JxRwController c(kRwType, 0, false);
        JxKYRModeParas &m = *c.CurrentMode;
        const uint16_t windows = uint16_t(m.m_vecWindow.size());
        QVERIFY(windows > 1);
        m.GetWindow(1)->Window_Source = 4;
        uint16_t source = 99;
        QCOMPARE(c.GetWinSourceID(1, source), RC_OK);
        QCOMPARE(source, uint16_t(4));
        source = 99;
        // An index equal to the window count is out of range, and the output is left at 99.
        QCOMPARE(c.GetWinSourceID(windows, source), RC_WINDOW_INDEX);
        QCOMPARE(source, uint16_t(99));

        m.m_vecCrop.clear();
        // The crops' sources are 3 1 3 2 3. GetSourceCropList returns the indices of matching
        // crops: source 3 gives 0, 2 and 4; source 1 gives 1; and source 7 matches none.
        for (uint16_t s : {3, 1, 3, 2, 3})
            m.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(s, 0, 0, 0, 64, 64, true, L""));
        QCOMPARE(c.GetSourceCropList(3), (std::vector<uint16_t>{0, 2, 4}));
        QCOMPARE(c.GetSourceCropList(1), (std::vector<uint16_t>{1}));
        QVERIFY(c.GetSourceCropList(7).empty());

        // The volume is stored in the current mode's Audio_Volume, which GetCurAudio reads back.
        c.SetCurAudio(false, 37);
        bool status = true;
        uint16_t volume = 0;
        c.GetCurAudio(status, volume);
        QCOMPARE(status, false);
        QCOMPARE(volume, uint16_t(37));
        QCOMPARE(m.Audio_Volume, uint16_t(37));
    }
};

// The test runs without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(RwDnControllerTest)
#include "rwdn_test.moc"
