// The device operations every family shares, against the processor
// emulator: the common shape's refusals; read all, write all and the
// re-reads in their order with their progress stages, stopping at the first
// failure; the second and third families' writes answering 5008 without
// opening a link; the clock; the firmware version query and upgrade; the
// processor's network settings in both network modes; the WiFi module.
//
// Read all and write all call the family's slots. Until the fourth family
// can run here, a small family of the test's own stands in for it: each of
// its slots makes one register exchange with the processor and answers what
// the test tells it, so the log shows which slots ran and in which order.
//
// The network and WiFi operations broadcast from the protocol's fixed ports:
// the test runs in a network namespace of its own (lo only), and the rows
// that need it are skipped without one.

#include "operations_fixture.h"

#include "JxCore/JxDnController.h"
#include "JxCore/JxKYRController.h"
#include "JxCore/JxRwController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/VersionText.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "Protocol/JxFirmware.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/JxWifiModule.h"

#include "emulator/Emulator.h"
#include "emulator/InfoHandlers.h"
#include "emulator/TxCardFlash.h"
#include "emulator/WifiModule.h"

#include "support/FirmwareFileWriter.h"
#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

namespace {

using controllerops::recordText;

// Device types of the test catalogue (tests/fixtures/deviceops).
constexpr uint16_t kFull = 31001;     // DSP, 5 cards, 4 FPGAs; no upgrade over a serial port
constexpr uint16_t kNoFirmware = 31002;
constexpr uint16_t kSerialOnly = 31003;   // upgrades over a serial port only
constexpr uint16_t kRwType = 31004;
constexpr uint16_t kDnType = 31005;

using testsupport::hex;

QString hexText(const std::vector<uint8_t> &bytes)
{
    return QString::fromStdString(testsupport::toHex(bytes));
}

QString hexText(const DeviceInfo &record)
{
    return QString::fromStdString(testsupport::toHex(record.data(), record.size()));
}

// A family of the test's own: the slots that read all, write all and the
// re-reads call. Each records the progress stage it found and makes one
// register exchange at 0x100 * slot (a read for the reading slots, a write
// for the writing ones), then answers what the test set for it.
class ProbeFamily : public JxKYRController
{
public:
    explicit ProbeFamily(uint16_t type) : JxKYRController(type, 0, KYR_PROTOCOL_Z, true) {}

    std::map<int, int> answers;   // slot -> result after its exchange
    QStringList calls;            // "slot@stage.step" and the slot's arguments

    int GetProtocol() override { return KYR_PROTOCOL_Z; }
    int ReadKYRParas(JxKYRFunc *f) override { return run(3, f, false); }
    int WriteKYRParas(JxKYRFunc *f) override { return run(4, f, true); }
    int ReadUserMode(JxKYRFunc *f, uint16_t index) override { return run(8, f, false, QString(" #%1").arg(index)); }
    int ReadUserModes(JxKYRFunc *f) override { return run(9, f, false); }
    int WriteUserModes(JxKYRFunc *f) override { return run(11, f, true); }
    int ReadKYRCustNames(JxKYRFunc *f) override { return run(12, f, false); }
    int WriteKYRCustNames(JxKYRFunc *f) override { return run(13, f, true); }
    int WriteKYRCustName(JxKYRFunc *f, int16_t kind, uint16_t index) override
    {
        return run(14, f, true, QString(" kind %1 #%2").arg(kind).arg(index));
    }

private:
    int run(int slot, JxKYRFunc *f, bool write, const QString &args = QString())
    {
        calls << QString("%1@%2.%3%4")
                     .arg(slot)
                     .arg(LoadProgress(Progress.stage), 0, 16)
                     .arg(LoadProgress(Progress.stepArg))
                     .arg(args);
        if (!f)
            return RC_NO_INTERFACE;
        uint8_t data[2] = {uint8_t(slot), 0};
        const uint32_t address = 0x100u * uint32_t(slot);
        const int rc = write ? f->WriteBlock(address, 2, data) : f->ReadBlock(address, 2, data);
        if (rc != RC_OK)
            return rc;
        const auto it = answers.find(slot);
        return it == answers.end() ? RC_OK : it->second;
    }
};

using Operation = std::function<int(JxKYRController &)>;

// The operations of the common shape, by name.
const std::map<QString, Operation> &shapedOperations()
{
    static const std::map<QString, Operation> table = {
        {"QueryKYRParas", [](JxKYRController &c) { return c.QueryKYRParas(); }},
        {"SendKYRParas", [](JxKYRController &c) { return c.SendKYRParas(); }},
        {"RefreshKYRParas", [](JxKYRController &c) { return c.RefreshKYRParas(); }},
        {"RefreshUserMode", [](JxKYRController &c) { return c.RefreshUserMode(2); }},
        {"RenameKYRItem", [](JxKYRController &c) { return c.RenameKYRItem(2, 1); }},
        {"SetDeviceTime", [](JxKYRController &c) { return c.SetDeviceTime(); }},
        {"QueryFirmwareVersion",
         [](JxKYRController &c) {
             FirmwareVersionMap versions;
             const int rc = c.QueryFirmwareVersion(versions);
             return versions.empty() ? rc : -1000;   // nothing read, nothing entered
         }},
        {"UpgradeFirmware", [](JxKYRController &c) { return c.UpgradeFirmware(L"/nonexistent/fw.kyr"); }},
    };
    return table;
}

int fixedYear()
{
    return 2026;
}

} // namespace

class DeviceOpsTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;
    std::unique_ptr<emu::Emulator> m_emu;
    int m_tcp = -1;
    int m_udp = -1;    // the processor's broadcast port 5008
    int m_wifi = -1;   // the WiFi module's text port 13769
    QTemporaryDir m_dir;

    emu::Device &dev() { return m_emu->device(); }

    void needPrivateNetwork()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
    }

    // Points a controller at the emulator over TCP, connected, and makes the
    // emulated processor report its device type.
    template <class C>
    C &attach(C &c)
    {
        c.SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        c.NetLocalIP = L"0.0.0.0";
        c.net->ip = L"127.0.0.1";
        c.net->port = m_emu->port(m_tcp);
        c.Connected = true;
        dev().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(c.Controller_Type));
        return c;
    }


    // The requests as "command" or, for register exchanges, "command:address".
    QStringList wire()
    {
        QStringList out;
        for (const emu::RequestRecord &r : dev().requests()) {
            QString item = QString("%1").arg(r.command, 2, 16, QChar('0'));
            if ((r.command == 0x60 || r.command == 0x61) && r.payload.size() >= 4)
                item += QString(":%1").arg(r.payload[0] | (r.payload[1] << 8), 0, 16);
            out << item;
        }
        return out;
    }

    QStringList texts()
    {
        QStringList out;
        for (const emu::TextRecord &r : dev().textRequests())
            out << QString::fromStdString(r.text());
        return out;
    }

    std::wstring path(const char *name) const { return (m_dir.path() + "/" + name).toStdWString(); }

private slots:
    void initTestCase()
    {
        m_private = testsupport::enterPrivateNetwork({}, &m_why);
        SetSleepScalePercent(0);
        SetVersionYearSource(&fixedYear);
        QVERIFY(m_dir.isValid());
        QVERIFY(testsupport::loadCatalogueCopy(testsupport::fixturePath("deviceops")));
    }

    void cleanupTestCase() { SetVersionYearSource(nullptr); }

    void init()
    {
        m_emu = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
        if (m_private) {
            m_udp = m_emu->openUdp(kProcessorUdpPort);
            m_wifi = m_emu->openUdp(kWifiModuleUdpPort, "0.0.0.0", emu::Payload::Text);
            QVERIFY(m_udp >= 0 && m_wifi >= 0);
        }
    }

    void cleanup() { m_emu.reset(); }

    // ---- the common shape ---------------------------------------------------------------

    // Not connected: 7002 and no link opened. No link: 5000. Another device
    // type: 1005 after the one type check, and the controller is no longer
    // connected.
    void commonShapeRefusals_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("result");
        for (const auto &op : shapedOperations()) {
            const QString name = op.first;
            QTest::newRow(qPrintable(name + ": not connected")) << name << "not connected" << RC_NOT_CONNECTED;
            QTest::newRow(qPrintable(name + ": no link")) << name << "no link" << RC_NO_INTERFACE;
            QTest::newRow(qPrintable(name + ": another device type")) << name << "other type" << RC_TYPE_MISMATCH;
        }
    }
    void commonShapeRefusals()
    {
        QFETCH(QString, operation);
        QFETCH(QString, state);
        QFETCH(int, result);
        ProbeFamily c(kFull);
        attach(c);
        if (state == "not connected")
            c.Connected = false;
        else if (state == "no link")
            c.net->port = testsupport::closedTcpPort(*m_emu);
        else
            dev().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kFull + 1));

        QCOMPARE(shapedOperations().at(operation)(c), result);
        QVERIFY(c.calls.isEmpty());
        if (state == "other type") {
            QCOMPARE(wire(), QStringList({"82"}));
            QVERIFY(!c.Connected);
            QCOMPARE(shapedOperations().at(operation)(c), RC_NOT_CONNECTED);
            QCOMPARE(dev().requestCount(), size_t(1));
        } else {
            QCOMPARE(m_emu->acceptedConnections(m_tcp), size_t(0));
            QCOMPARE(c.Connected, state != "not connected");
        }
    }

    // ---- read all, write all, re-reads, renaming -----------------------------------------

    // The slots run in order on one link after the type check, each after its
    // progress stage; the first failure stops the rest.
    void slotSequences_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("failingSlot");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("wire");
        const QStringList readAll = {"3@9.0", "9@804.0", "12@7.0"};
        const QStringList readAllWire = {"82", "61:300", "61:900", "61:c00"};
        QTest::newRow("read all") << "QueryKYRParas" << 0 << 0 << RC_OK << readAll << readAllWire;
        QTest::newRow("read all stops at the parameters")
            << "QueryKYRParas" << 3 << 9 << 9 << QStringList(readAll.mid(0, 1)) << QStringList(readAllWire.mid(0, 2));
        QTest::newRow("read all stops at the user modes") << "QueryKYRParas" << 9 << RC_REPLY_DATA_SHORT
                                                          << RC_REPLY_DATA_SHORT << QStringList(readAll.mid(0, 2))
                                                          << QStringList(readAllWire.mid(0, 3));
        QTest::newRow("no custom-name file counts as read")
            << "QueryKYRParas" << 12 << RC_FILE_MISSING << RC_OK << readAll << readAllWire;
        QTest::newRow("custom names that cannot be read")
            << "QueryKYRParas" << 12 << RC_FILE_OPEN_FAILED << RC_FILE_OPEN_FAILED << readAll << readAllWire;

        const QStringList writeAll = {"4@8.0", "11@803.0", "13@6.0"};
        const QStringList writeAllWire = {"82", "60:400", "60:b00", "60:d00"};
        QTest::newRow("write all") << "SendKYRParas" << 0 << 0 << RC_OK << writeAll << writeAllWire;
        QTest::newRow("write all stops at the parameters")
            << "SendKYRParas" << 4 << 3 << 3 << QStringList(writeAll.mid(0, 1)) << QStringList(writeAllWire.mid(0, 2));
        QTest::newRow("write all stops at the user modes")
            << "SendKYRParas" << 11 << RC_NOTHING_TO_WRITE << RC_NOTHING_TO_WRITE << QStringList(writeAll.mid(0, 2))
            << QStringList(writeAllWire.mid(0, 3));
        QTest::newRow("a missing name file is no success for a write")
            << "SendKYRParas" << 13 << RC_FILE_MISSING << RC_FILE_MISSING << writeAll << writeAllWire;

        QTest::newRow("re-read of the parameters")
            << "RefreshKYRParas" << 0 << 0 << RC_OK << QStringList{"3@9.0"} << QStringList{"82", "61:300"};
        QTest::newRow("re-read of user mode 2: step 3")
            << "RefreshUserMode" << 0 << 0 << RC_OK << QStringList{"8@804.3 #2"} << QStringList{"82", "61:800"};
        QTest::newRow("re-read of a user mode that fails") << "RefreshUserMode" << 8 << 7 << 7
                                                           << QStringList{"8@804.3 #2"}
                                                           << QStringList{"82", "61:800"};
        QTest::newRow("rename window 1") << "RenameKYRItem" << 0 << 0 << RC_OK << QStringList{"14@0.0 kind 2 #1"}
                                         << QStringList{"82", "60:e00"};
        QTest::newRow("rename refused by the processor")
            << "RenameKYRItem" << 14 << 5 << 5 << QStringList{"14@0.0 kind 2 #1"} << QStringList{"82", "60:e00"};
    }
    void slotSequences()
    {
        QFETCH(QString, operation);
        QFETCH(int, failingSlot);
        QFETCH(int, failure);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, wire);
        ProbeFamily c(kFull);
        attach(c);
        QCOMPARE(c.UserModes.size(), size_t(4));
        if (failingSlot != 0)
            c.answers[failingSlot] = failure;

        QTEST(shapedOperations().at(operation)(c), "result");
        QCOMPARE(c.calls, calls);
        QCOMPARE(this->wire(), wire);
        QCOMPARE(m_emu->acceptedConnections(m_tcp), size_t(1));   // one link for the whole operation
        QVERIFY(c.Connected);
    }

    // An index beyond the user-mode list: 7110 before any link is opened;
    // not connected comes first.
    void refreshUserModeIndex()
    {
        ProbeFamily c(kFull);
        attach(c);
        QCOMPARE(c.RefreshUserMode(4), RC_USERMODE_INDEX);
        QCOMPARE(c.RefreshUserMode(0xFFFF), RC_USERMODE_INDEX);
        c.UserModes.clear();
        QCOMPARE(c.RefreshUserMode(0), RC_USERMODE_INDEX);
        c.Connected = false;
        QCOMPARE(c.RefreshUserMode(0), RC_NOT_CONNECTED);
        QVERIFY(c.calls.isEmpty());
        QCOMPARE(m_emu->acceptedConnections(m_tcp), size_t(0));
    }

    // ---- families without parameter writes -----------------------------------------------

    // A write of families 2 and 3 (and of a plain controller) answers 5008
    // before anything is opened, connected or not: not even the type check
    // goes out, and nothing in the controller changes.
    void writesOfOtherFamiliesSendNothing_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("connected");
        for (int family : {KYR_PROTOCOL_RW, KYR_PROTOCOL_DN, KYR_PROTOCOL_BASE})
            for (bool connected : {true, false})
                QTest::newRow(qPrintable(QString("family %1, %2").arg(family).arg(connected ? "connected" : "not connected")))
                    << family << connected;
    }
    void writesOfOtherFamiliesSendNothing()
    {
        QFETCH(int, family);
        QFETCH(bool, connected);
        std::unique_ptr<JxKYRController> c;
        if (family == KYR_PROTOCOL_RW)
            c = std::make_unique<JxRwController>(kRwType, 0, true);
        else if (family == KYR_PROTOCOL_DN)
            c = std::make_unique<JxDnController>(kDnType, 0, true);
        else
            c = std::make_unique<JxKYRController>(kFull, 0, 0, true);
        attach(*c);
        c->Connected = connected;
        QVERIFY(!c->CanWriteProcessor());
        c->Progress.stage = 77;
        c->Progress.stepArg = 5;
        const std::wstring before = recordText(*c);

        QCOMPARE(c->SendKYRParas(), RC_NOT_SUPPORTED);
        for (int16_t kind : {0, 1, 2, 3})
            QCOMPARE(c->RenameKYRItem(kind, 0), RC_NOT_SUPPORTED);

        QTest::qWait(20);   // a link it had opened would have been accepted by now
        QCOMPARE(m_emu->acceptedConnections(m_tcp), size_t(0));
        QCOMPARE(dev().requestCount(), size_t(0));
        QCOMPARE(int(c->Progress.stage), 77);
        QCOMPARE(int(c->Progress.stepArg), 5);
        QVERIFY(recordText(*c) == before);
        QCOMPARE(c->Connected, connected);
    }

    // Their read all is the type check and nothing else; it passes the
    // three stages and leaves the records as they were.
    void readAllOfOtherFamilies_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("second family") << KYR_PROTOCOL_RW;
        QTest::newRow("third family") << KYR_PROTOCOL_DN;
    }
    void readAllOfOtherFamilies()
    {
        QFETCH(int, family);
        std::unique_ptr<JxKYRController> c;
        if (family == KYR_PROTOCOL_RW)
            c = std::make_unique<JxRwController>(kRwType, 0, true);
        else
            c = std::make_unique<JxDnController>(kDnType, 0, true);
        attach(*c);
        const std::wstring before = recordText(*c);
        QCOMPARE(c->QueryKYRParas(), RC_OK);
        QCOMPARE(c->RefreshKYRParas(), RC_OK);
        QCOMPARE(c->RefreshUserMode(1), RC_OK);
        QCOMPARE(wire(), QStringList({"82", "82", "82"}));
        QCOMPARE(int(c->Progress.stage), STEP_READ_USER_MODE);
        QCOMPARE(int(c->Progress.stepArg), 2);
        QVERIFY(recordText(*c) == before);
    }

    // ---- clock ---------------------------------------------------------------------------

    void setDeviceTime()
    {
        JxRwController c(kRwType, 0, true);   // every family sets the clock
        attach(c);
        const std::time_t before = std::time(nullptr);
        QCOMPARE(c.SetDeviceTime(), RC_OK);
        const std::time_t after = std::time(nullptr);
        QCOMPARE(wire(), QStringList({"82", "87"}));

        const std::vector<emu::ClockSet> sets = emu::clockSets(dev());
        QCOMPARE(sets.size(), size_t(1));
        emu::ClockTime t;
        QVERIFY(emu::decodeClock(sets[0], t));
        std::tm local{};
        local.tm_year = t.year - 1900;
        local.tm_mon = t.month - 1;
        local.tm_mday = t.day;
        local.tm_hour = t.hour;
        local.tm_min = t.minute;
        local.tm_sec = t.second;
        local.tm_isdst = -1;
        const std::time_t sent = std::mktime(&local);
        QVERIFY2(sent >= before - 1 && sent <= after + 1, "the processor gets the PC's local time");
    }

    // ---- firmware versions ------------------------------------------------------------------

    // The main unit, DSP 1, two of the five transmitter cards and three of
    // the four FPGAs, each with its own request; one part that stays silent
    // costs only its own entry.
    void firmwareVersions_data()
    {
        QTest::addColumn<bool>("dspSilent");
        QTest::newRow("every part answers") << false;
        QTest::newRow("the DSP stays silent") << true;
    }
    void firmwareVersions()
    {
        QFETCH(bool, dspSilent);
        JxKYRController c(kFull, 0, 0, true);
        attach(c);
        dev().setUnitInfo(emu::UnitMain, hex("00 00 19 79 05 02 15 06 24 03 00 00 00 00 00 00"));
        dev().setUnitInfo(emu::UnitTxCard1, hex("00 00 21 00 07 01 01 02 23 04 00 00 00 00 00 00"));
        dev().setUnitInfo(emu::UnitTxCard2, hex("00 00 22 00 07 01 01 02 23 05 00 00 00 00 00 00"));
        emu::setUnitVersion(dev(), emu::UnitDsp, 0xB0, {23, 5, 12, 7, 1, 2});
        emu::setUnitVersion(dev(), emu::UnitMain, 0xB2, {24, 1, 1, 1, 3, 0x10});
        emu::setUnitVersion(dev(), emu::UnitMain, 0xB3, {24, 1, 2, 2, 3, 0x20});
        emu::setUnitVersion(dev(), emu::UnitMain, 0xB5, {24, 1, 3, 3, 3, 0x30});
        if (dspSilent)
            dev().addFault(emu::Fault::silence().forUnit(emu::UnitDsp).always());

        FirmwareVersionMap versions;
        const int rc = c.QueryFirmwareVersion(versions);
        QCOMPARE(rc, dspSilent ? RC_TRANSPORT_ERROR : RC_OK);

        QStringList units;
        for (const emu::RequestRecord &r : dev().requests())
            if (r.answered || !dspSilent || r.unit != emu::UnitDsp)
                units << QString("%1 %2").arg(r.command, 2, 16).arg(emu::unitName(r.unit));
        QStringList expected = {"82 main", "82 main", "b0 dsp", "82 tx1", "82 tx2", "b2 main", "b3 main", "b5 main"};
        if (dspSilent)
            expected.removeAt(2);
        QCOMPARE(units, expected);

        QStringList entries;
        for (const auto &entry : versions)
            entries << QString("%1 %2 %3").arg(entry.first).arg(entry.second.valid).arg(hexText(entry.second.record));
        QCOMPARE(entries,
                 QStringList({"0 1 00 00 19 79 05 02 15 06 24 03 00 00 00 00 00 00",
                              dspSilent ? "2 0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                        : "2 1 01 00 00 00 01 02 12 05 23 07 00 00 00 00 00 00",
                              "4 1 01 00 00 00 03 10 01 01 24 01 00 00 00 00 00 00",
                              "5 1 01 00 00 00 03 20 02 01 24 02 00 00 00 00 00 00",
                              "6 1 01 00 00 00 03 30 03 01 24 03 00 00 00 00 00 00",
                              "7 1 00 00 21 00 07 01 01 02 23 04 00 00 00 00 00 00",
                              "8 1 00 00 22 00 07 01 01 02 23 05 00 00 00 00 00 00"}));
        // The stage of the last part read stays.
        QCOMPARE(int(c.Progress.stage), STEP_QUERY_VERSION);
        QCOMPARE(int(c.Progress.stepArg), int(FIRMWARE_PART_FPGA3));
    }

    // Without firmware settings only the main unit is read; an entry the map
    // already holds is kept.
    void firmwareVersionsWithoutSettings()
    {
        JxKYRController c(kNoFirmware, 0, 0, false);
        attach(c);
        FirmwareVersionMap versions;
        versions[FIRMWARE_PART_FPGA1] = FirmwareVersionEntry{true, DeviceInfo{9}};
        QCOMPARE(c.QueryFirmwareVersion(versions), RC_OK);
        QCOMPARE(wire(), QStringList({"82", "82"}));
        QCOMPARE(versions.size(), size_t(2));
        QVERIFY(versions.at(FIRMWARE_PART_MCU).valid);
        QCOMPARE(int(versions.at(FIRMWARE_PART_MCU).record[2] | versions.at(FIRMWARE_PART_MCU).record[3] << 8),
                 int(kNoFirmware));
        QCOMPARE(int(versions.at(FIRMWARE_PART_FPGA1).record[0]), 9);
    }

    // ---- firmware upgrade -------------------------------------------------------------------

    // Refusals before any link: not connected, no firmware settings, a
    // communication mode the model does not upgrade over.
    void firmwareUpgradeRefusals_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("commMode");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("result");
        QTest::newRow("not connected") << int(kFull) << 1 << false << RC_NOT_CONNECTED;
        QTest::newRow("no firmware settings") << int(kNoFirmware) << 1 << true << RC_CONFIG_UNREADABLE;
        QTest::newRow("serial port, bit 0 clear") << int(kFull) << 0 << true << RC_COMM_MODE_UNSUPPORTED;
        QTest::newRow("network, bit 1 clear") << int(kSerialOnly) << 1 << true << RC_COMM_MODE_UNSUPPORTED;
    }
    void firmwareUpgradeRefusals()
    {
        QFETCH(int, type);
        QFETCH(int, commMode);
        QFETCH(bool, connected);
        JxKYRController c(uint16_t(type), 0, 0, true);
        attach(c);
        const int pty = m_emu->openPty();
        QVERIFY(pty >= 0);
        c.serial->serialport = QString::fromStdString(m_emu->ptyPath(pty)).toStdWString();
        c.SetCommMode(uint16_t(commMode), KYR_NET_TCP);
        c.Connected = connected;
        QVERIFY(testsupport::writeFile(m_dir.filePath("fw.kyr").toStdString(), hex("02 10")));

        QTEST(c.UpgradeFirmware(path("fw.kyr")), "result");
        QTest::qWait(20);
        QCOMPARE(m_emu->acceptedConnections(m_tcp), size_t(0));
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // A transmitter card image through the emulator: after the type check,
    // programmed in the model's large packets (256 bytes, not the normal
    // 512), read back and checked, with progress reported.
    void firmwareUpgradeThroughEmulator()
    {
        JxKYRController c(kFull, 0, 0, true);
        attach(c);
        std::vector<uint8_t> image(600);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = uint8_t(i * 7 + 3);
        testsupport::FirmwareFileLayout layout;
        layout.deviceType = kFull;
        testsupport::FirmwareSegmentLayout segment;
        segment.part = FIRMWARE_PART_TXC1;
        segment.data = image;
        layout.segments.push_back(segment);
        QVERIFY(testsupport::writeFile(m_dir.filePath("fw.kyr").toStdString(), testsupport::buildFirmwareFile(layout)));

        // The progress the transfers report, as the window's timer would see it.
        std::atomic<float> mostPercent{0.0f};
        dev().setObserver([&](const emu::RequestRecord &) {
            mostPercent = std::max(mostPercent.load(), c.Progress.percent.load());
        });
        const int rc = c.UpgradeFirmware(path("fw.kyr"));
        dev().setObserver(nullptr);
        QCOMPARE(rc, RC_OK);

        const std::vector<emu::RequestRecord> requests = dev().requests();
        QVERIFY(!requests.empty());
        QCOMPARE(int(requests[0].command), 0x82);
        QList<int> programmed;
        for (const emu::RequestRecord &r : requests)
            if (r.command == 0x71 && r.unit == emu::UnitTxCard1 && r.payload.size() >= 8)
                programmed << (r.payload[4] | r.payload[5] << 8);
        QCOMPARE(programmed, QList<int>({256, 256, 88, 1}));   // the image, then the mark byte
        QVERIFY(emu::flash(dev(), emu::UnitTxCard1, 65536, image.size()) == image);
        QVERIFY(!emu::txCardSelected(dev(), emu::UnitTxCard1));
        QCOMPARE(emu::unitResets(dev(), emu::UnitTxCard1), size_t(1));
        QCOMPARE(int(c.Progress.stage), STEP_UPGRADE_PART);
        QCOMPARE(int(c.Progress.stepArg), int(FIRMWARE_PART_TXC1));
        QVERIFY(mostPercent.load() > 0.0f);
    }

    // ---- the processor's network settings ----------------------------------------------------

    // The search goes out by broadcast without the type check, connected or
    // not; the records take the processor's settings; only in TCP network
    // mode does a difference end the connected state.
    void networkSearch_data()
    {
        QTest::addColumn<int>("netMode");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("storedIp");
        QTest::addColumn<int>("storedPort");
        QTest::addColumn<bool>("connectedAfter");
        QTest::newRow("TCP, the processor's port differs") << 1 << true << "10.1.2.3" << 5005 << false;
        QTest::newRow("TCP, the processor's address differs") << 1 << true << "10.1.2.4" << 6000 << false;
        QTest::newRow("TCP, the same settings") << 1 << true << "10.1.2.3" << 6000 << true;
        QTest::newRow("UDP, settings differ") << 0 << true << "10.9.9.9" << 5005 << true;
        QTest::newRow("TCP, not connected") << 1 << false << "10.1.2.3" << 6000 << false;
    }
    void networkSearch()
    {
        needPrivateNetwork();
        QFETCH(int, netMode);
        QFETCH(bool, connected);
        QFETCH(QString, storedIp);
        QFETCH(int, storedPort);
        JxKYRController c(kFull, 0, 0, true);
        attach(c);
        c.SetCommMode(KYR_COMM_NETWORK, uint16_t(netMode));
        c.Connected = connected;
        c.net->ip = storedIp.toStdWString();
        c.net->port = storedPort;
        c.net->subnetmask = L"255.255.0.0";
        c.net->gateway = L"10.1.0.1";
        c.net->socketmode = true;
        c.BarCode = L"old";

        emu::NetworkSettings settings;
        settings.name = "KYR-HALL-7";
        settings.mac = {0x00, 0x4B, 0x59, 0xA2, 0x0F, 0xFE};
        settings.ip = {10, 1, 2, 3};
        settings.mask = {255, 255, 0, 0};
        settings.gateway = {10, 1, 0, 1};
        settings.port = 6000;
        emu::setNetwork(dev(), settings);

        QCOMPARE(c.SearchKYRNet(), RC_OK);
        const std::vector<emu::RequestRecord> requests = dev().requests();
        QCOMPARE(requests.size(), size_t(1));   // no type check
        QCOMPARE(requests[0].linkId, m_udp);
        QCOMPARE(int(requests[0].sender.port), kProcessorUdpLocalPort);
        QCOMPARE(int(requests[0].command), 0xA4);
        QCOMPARE(hexText(requests[0].payload), QString("03 00 00"));

        QTEST(c.Connected, "connectedAfter");
        QCOMPARE(QString::fromStdWString(c.BarCode), QString("KYR-HALL-7"));
        QCOMPARE(QString::fromStdWString(c.net->ip), QString("10.1.2.3"));
        QCOMPARE(QString::fromStdWString(c.net->subnetmask), QString("255.255.0.0"));
        QCOMPARE(QString::fromStdWString(c.net->gateway), QString("10.1.0.1"));
        QCOMPARE(c.net->port, 6000);
        QCOMPARE(QString::fromStdWString(c.net->macaddress), QString("00-4B-59-A2-0F-FE"));
        QVERIFY(!c.net->socketmode);
    }

    // A failed search changes nothing; no transport gives 5000.
    void networkSearchFailures()
    {
        needPrivateNetwork();
        JxKYRController c(kFull, 0, 0, true);
        attach(c);
        c.BarCode = L"kept";
        const std::wstring before = recordText(c);
        emu::setNetworkBlockOverride(dev(), hex("00 00 05 41 42"));   // a name length the block cannot hold
        QCOMPARE(c.SearchKYRNet(), RC_REPLY_DATA_SHORT);
        emu::setNetworkBlockOverride(dev(), std::nullopt);
        dev().addFault(emu::Fault::status(6).forCommand(0xA4));
        QCOMPARE(c.SearchKYRNet(), 6);
        QVERIFY(recordText(c) == before);
        QVERIFY(c.Connected);

        c.NetLocalIP = L"10.0.0";
        const size_t sent = dev().requestCount();
        QCOMPARE(c.SearchKYRNet(), RC_NO_INTERFACE);
        QCOMPARE(dev().requestCount(), sent);
    }

    // An address text that is not strict IPv4 is refused before any link.
    void networkSetRefusesBadTexts_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::newRow("gateway part above 255") << "10.0.0.5" << "255.0.0.0" << "10.0.0.256";
        QTest::newRow("three parts") << "10.0.5" << "255.0.0.0" << "10.0.0.1";
        QTest::newRow("text behind the address") << "10.0.0.5abc" << "255.0.0.0" << "10.0.0.1";
        QTest::newRow("blank in front") << "10.0.0.5" << " 255.0.0.0" << "10.0.0.1";
        QTest::newRow("empty mask") << "10.0.0.5" << "" << "10.0.0.1";
    }
    void networkSetRefusesBadTexts()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        JxKYRController c(kFull, 0, 0, true);
        attach(c);
        const std::wstring before = recordText(c);
        QCOMPARE(c.SetKYRNet(ip.toStdWString(), mask.toStdWString(), gateway.toStdWString(), 6000, false),
                 RC_BAD_IP_ADDRESS);
        QCOMPARE(c.SetKYRNet(ip.toStdWString(), mask.toStdWString(), gateway.toStdWString(), 6000, true),
                 RC_BAD_IP_ADDRESS);
        QTest::qWait(20);
        QCOMPARE(m_emu->acceptedConnections(m_tcp), size_t(0));
        QCOMPARE(dev().requestCount(), size_t(0));
        QVERIFY(recordText(c) == before);
        QVERIFY(c.Connected);
    }

    // The settings go out (by broadcast or over the TCP link) without the
    // type check; the record takes them; in TCP network mode a change ends
    // the connected state.
    void networkSet_data()
    {
        QTest::addColumn<int>("netMode");
        QTest::addColumn<bool>("broadcast");
        QTest::addColumn<QString>("storedIp");
        QTest::addColumn<bool>("connectedAfter");
        QTest::newRow("UDP mode by broadcast") << 0 << true << "192.168.1.100" << true;
        QTest::newRow("TCP mode by broadcast, address changes") << 1 << true << "127.0.0.1" << false;
        QTest::newRow("TCP mode over the link, address changes") << 1 << false << "127.0.0.1" << false;
        QTest::newRow("TCP mode, the same settings again") << 1 << true << "10.0.0.5" << true;
    }
    void networkSet()
    {
        QFETCH(int, netMode);
        QFETCH(bool, broadcast);
        QFETCH(QString, storedIp);
        if (broadcast)
            needPrivateNetwork();
        JxKYRController c(kFull, 0, 0, true);
        attach(c);
        c.SetCommMode(KYR_COMM_NETWORK, uint16_t(netMode));
        c.Connected = true;
        c.net->ip = storedIp.toStdWString();
        if (storedIp == "10.0.0.5") {
            c.net->subnetmask = L"255.0.0.0";
            c.net->gateway = L"10.0.0.1";
            c.net->port = 6000;
        }
        c.net->socketmode = true;
        c.net->macaddress = L"00-4B-59-52-00-01";

        QCOMPARE(c.SetKYRNet(L"10.0.0.5", L"255.0.0.0", L"10.0.0.1", 6000, broadcast), RC_OK);
        const std::vector<emu::RequestRecord> requests = dev().requests();
        QCOMPARE(requests.size(), size_t(1));   // no type check
        QCOMPARE(requests[0].linkId, broadcast ? m_udp : m_tcp);
        QCOMPARE(int(requests[0].command), 0xA4);
        QCOMPARE(hexText(requests[0].payload), QString("01 0F 00 02 0A 00 00 05 FF 00 00 00 0A 00 00 01 70 17"));

        QTEST(c.Connected, "connectedAfter");
        QCOMPARE(QString::fromStdWString(c.net->ip), QString("10.0.0.5"));
        QCOMPARE(QString::fromStdWString(c.net->subnetmask), QString("255.0.0.0"));
        QCOMPARE(QString::fromStdWString(c.net->gateway), QString("10.0.0.1"));
        QCOMPARE(c.net->port, 6000);
        QVERIFY(!c.net->socketmode);
        QCOMPARE(QString::fromStdWString(c.net->macaddress), QString("00-4B-59-52-00-01"));
    }

    // The processor refuses: its status comes back, nothing changes.
    void networkSetRefusedByProcessor()
    {
        JxKYRController c(kFull, 0, 0, true);
        attach(c);
        const std::wstring before = recordText(c);
        dev().addFault(emu::Fault::status(4).forCommand(0xA4));
        QCOMPARE(c.SetKYRNet(L"10.0.0.5", L"255.0.0.0", L"10.0.0.1", 6000, false), 4);
        QVERIFY(recordText(c) == before);
        QVERIFY(c.Connected);
    }

    // ---- the WiFi module ------------------------------------------------------------------

    // The settings query goes to the module's port whatever the
    // communication mode; only an access-point mode changes the record.
    void wifiSearch_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("record");
        const QString unchanged = "JX-WiFi|0||1|192.168.1.101|5005|57600|1";
        QTest::newRow("access point") << 2 << false << RC_OK << "Hall|3|pw|6|192.168.4.9|6001|9600|1";
        QTest::newRow("station only") << 1 << false << RC_OK << unchanged;
        QTest::newRow("module answers ERR+") << 2 << true << RC_AT_ERROR << unchanged;
    }
    void wifiSearch()
    {
        needPrivateNetwork();
        QFETCH(int, mode);
        QFETCH(bool, error);
        QFETCH(QString, record);
        JxKYRController c(kFull, 0, 0, false);
        c.SetCommMode(KYR_COMM_SERIAL, 0);   // no serial port named: the module is reached anyway
        emu::WifiModuleConfig config;
        config.mode = mode;
        config.apssid = "Hall";
        config.apsecret = 3;
        config.appassword = "pw";
        config.apchannel = 6;
        config.apip = "192.168.4.9";
        config.apport = 6001;
        config.baudrate = 9600;
        emu::setWifiModule(dev(), config);
        emu::setWifiError(dev(), "CHECKDATA", error);

        QTEST(c.SearchWifiModule(), "result");
        QCOMPARE(texts(), QStringList({"AT+CHECKDATA"}));
        QCOMPARE(int(dev().textRequests()[0].sender.port), kWifiModuleUdpLocalPort);
        const JxAPProperty &ap = *c.ap;
        QCOMPARE(QString("%1|%2|%3|%4|%5|%6|%7|%8")
                     .arg(QString::fromStdWString(ap.apssid))
                     .arg(ap.apsecret)
                     .arg(QString::fromStdWString(ap.appassword))
                     .arg(ap.apchannel)
                     .arg(QString::fromStdWString(ap.apip))
                     .arg(ap.apport)
                     .arg(ap.baudrate)
                     .arg(ap.apenable),
                 record);
    }

    void wifiVersion()
    {
        needPrivateNetwork();
        JxKYRController c;
        emu::WifiModuleConfig config;
        config.version = "12,1A,220615,3,10,7,KYR-WIFI,EMU";
        emu::setWifiModule(dev(), config);
        WifiModuleVersion version;
        QCOMPARE(c.GetWifiVersion(version), RC_OK);
        QCOMPARE(texts(), QStringList({"AT+GETVER"}));
        QCOMPARE(QString::fromStdWString(version.text2), QString("V03.10.07 2022-06-15"));
        QCOMPARE(int(version.number0), 12);
        QCOMPARE(int(version.hex1), 0x1A);
        QCOMPARE(QString::fromStdWString(version.text6), QString("KYR-WIFI"));
        QCOMPARE(QString::fromStdWString(version.text7), QString("EMU"));

        emu::setWifiAnswer(dev(), "GETVER", "OK+GETVER=1,2,3");   // seven fields short
        version = WifiModuleVersion();
        version.text2 = L"kept";
        QCOMPARE(c.GetWifiVersion(version), RC_AT_UNEXPECTED);
        QCOMPARE(QString::fromStdWString(version.text2), QString("kept"));
    }

    void wifiRestartAndReset()
    {
        needPrivateNetwork();
        JxKYRController c;
        QCOMPARE(c.RestartWifiModule(), RC_OK);
        QCOMPARE(c.ResetWifiModule(), RC_OK);
        QCOMPARE(texts(), QStringList({"AT+RST", "AT+RESTORE"}));
        QCOMPARE(emu::wifiRestarts(dev()), size_t(1));
        QCOMPARE(emu::wifiRestores(dev()), size_t(1));
    }

    // The access-point settings: the exact command, and the record takes
    // the six values (its baud rate and enable flag stay).
    void wifiSet()
    {
        needPrivateNetwork();
        JxKYRController c;
        c.ap->baudrate = 9600;
        QCOMPARE(c.SetWifiModule(L"Hall", 3, L"pw", 6, L"192.168.4.9", 6001), RC_OK);
        QCOMPARE(texts(), QStringList({"AT+SETDATA=2,1,Hall,3,pw,6,192.168.4.9,6001"}));
        QCOMPARE(QString::fromStdString(emu::wifiModule(dev()).apssid), QString("Hall"));
        QCOMPARE(QString::fromStdWString(c.ap->apssid), QString("Hall"));
        QCOMPARE(c.ap->apsecret, 3);
        QCOMPARE(QString::fromStdWString(c.ap->appassword), QString("pw"));
        QCOMPARE(c.ap->apchannel, 6);
        QCOMPARE(QString::fromStdWString(c.ap->apip), QString("192.168.4.9"));
        QCOMPARE(c.ap->apport, 6001);
        QCOMPARE(c.ap->baudrate, 9600);
    }

    // Texts that would break the command, and addresses that are not strict
    // IPv4, are refused with nothing sent and nothing stored.
    void wifiSetRefusals_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("result");
        QTest::newRow("address part above 255") << "Hall" << "pw" << "192.168.4.256" << RC_BAD_IP_ADDRESS;
        QTest::newRow("address with text behind it") << "Hall" << "pw" << "192.168.4.1x" << RC_BAD_IP_ADDRESS;
        QTest::newRow("comma in the name") << "Hall,2" << "pw" << "192.168.4.1" << RC_BAD_TEXT;
        QTest::newRow("equals sign in the password") << "Hall" << "p=w" << "192.168.4.1" << RC_BAD_TEXT;
        QTest::newRow("control character in the name") << "Ha\nll" << "pw" << "192.168.4.1" << RC_BAD_TEXT;
        QTest::newRow("command over 1023 bytes") << QString(1000, 'n') << "pw" << "192.168.4.1" << RC_BAD_TEXT;
    }
    void wifiSetRefusals()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, password);
        QFETCH(QString, ip);
        JxKYRController c;
        const std::wstring before = recordText(c);
        QTEST(c.SetWifiModule(ssid.toStdWString(), 0, password.toStdWString(), 1, ip.toStdWString(), 5005), "result");
        QTest::qWait(20);
        QVERIFY(dev().textRequests().empty());
        QVERIFY(recordText(c) == before);
    }

    // No usable local adapter text: no link to the module.
    void wifiWithoutLink()
    {
        JxKYRController c;
        c.APLocalIP = L"any";
        WifiModuleVersion version;
        QCOMPARE(c.SearchWifiModule(), RC_NO_INTERFACE);
        QCOMPARE(c.GetWifiVersion(version), RC_NO_INTERFACE);
        QCOMPARE(c.RestartWifiModule(), RC_NO_INTERFACE);
        QCOMPARE(c.ResetWifiModule(), RC_NO_INTERFACE);
        QCOMPARE(c.SetWifiModule(L"Hall", 0, L"pw", 1, L"192.168.4.1", 5005), RC_NO_INTERFACE);
        QVERIFY(dev().textRequests().empty());
    }
};

QTEST_GUILESS_MAIN(DeviceOpsTest)
#include "deviceops_test.moc"
