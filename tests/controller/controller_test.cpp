// The controller object: construction, connection setters, copies between
// controllers and the record helpers.

#include "JxCore/JxKYRController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"

#include "support/TestSupport.h"

#include <QtTest>

namespace {

constexpr uint16_t kFull = 30001;      // 80 user modes in the model file
constexpr uint16_t kMissing = 30009;   // in the catalogue, without model file

// A base controller on the network, connected, of the test model's type.
std::unique_ptr<JxKYRController> connectedController(uint16_t commMode, uint16_t netMode)
{
    // The fourth constructor argument asks for a connected controller, which holds for this type
    // because its model file exists. CommMode and NetMode are then written directly rather than
    // through the setters, so Connected stays true. The setter tests read a cleared Connected as
    // proof that a setter changed something.
    auto c = std::make_unique<JxKYRController>(kFull, 0, 0, true);
    c->CommMode = commMode;
    c->NetMode = netMode;
    return c;
}

// A base controller that fails every user-mode decode in its own way.
class FailingUserModes : public JxKYRController
{
public:
    // Index 1 succeeds and index 2 fails with RC_USERMODE_IMAGE after setting valid and handing
    // out an object. In userModeList, entry 2 still comes back invalid with no paras. So whatever
    // a failing decode returns is not kept in the list.
    int GetKYRUserModeParas(uint16_t index, bool &valid, JxKYRModeParas *&paras) override
    {
        if (index == 1) {
            valid = true;
            // The caller owns this object; userModeList deletes it once it has checked the list.
            paras = new JxKYRModeParas();
            return RC_OK;
        }
        if (index == 2) {   // fails after handing something out
            valid = true;
            paras = new JxKYRModeParas();
            return RC_USERMODE_IMAGE;
        }
        // Every other index goes to the base decode; userModeList expects {false, none} from it.
        return JxKYRController::GetKYRUserModeParas(index, valid, paras);
    }
};

} // namespace

class ControllerTest : public QObject
{
    Q_OBJECT

private slots:
    // Every later test needs the catalogue to know both kFull and kMissing. If initTestCase fails,
    // Qt runs none of the test functions.
    void initTestCase()
    {
        QVERIFY(testsupport::loadCatalogueCopy(testsupport::fixturePath("controller")));
    }

    void freshController()
    {
        JxKYRController c(kFull, 0, 4, true);
        QVERIFY(c.Connected);
        QCOMPARE(QString::fromStdWString(c.Controller_Name), QString("CAP-FULL"));
        // The id is a 36-character string, and each construction makes a new one, as the last
        // check below shows.
        QCOMPARE(c.id.size(), size_t(36));
        // The model says 80 user modes; a controller keeps at most 64, and
        // its record says so too.
        QCOMPARE(c.UserModes.size(), size_t(64));
        QCOMPARE(int(c.DeviceCaps->Range_User_Count), 64);
        QCOMPARE(int(c.UserModes[63]->UserMode_ID), 63);
        QCOMPARE(c.CurrentMode->m_vecSource.size(), size_t(4));   // the family's default set
        QCOMPARE(QString::fromStdWString(c.serial->serialport), QString());
        QCOMPARE(c.serial->baudrate, 115200);
        QCOMPARE(QString::fromStdWString(c.net->ip + L" " + c.net->gateway + L" " + c.net->subnetmask),
                 QString("192.168.1.100 192.168.1.1 255.255.255.0"));
        QCOMPARE(QString::fromStdWString(c.ap->apip), QString("192.168.1.101"));
        QCOMPARE(QString::fromStdWString(c.NetLocalIP + L" " + c.APLocalIP), QString("0.0.0.0 0.0.0.0"));
        // The QList<int> brace list converts each field's own integer type to int, so one
        // comparison checks four fields.
        QCOMPARE(QList<int>({c.Address, c.USB_PicTime, c.LCDBrightness, c.CommMode}), QList<int>({1, 1, 50, 0}));

        // The same type and arguments with the last one false give a controller that is not
        // connected.
        QVERIFY(!JxKYRController(kFull, 0, 4, false).Connected);
        // Without a model file a fresh controller is never connected.
        JxKYRController missing(kMissing, 0, 4, true);
        QVERIFY(!missing.Connected);
        QCOMPARE(QString::fromStdWString(missing.Controller_Name), QString("CAP-MISSING"));
        QVERIFY(JxKYRController(kFull, 0, 4, true).id != c.id);
    }

    void defaultController()
    {
        // The default constructor loads no model. It reports type 0 with the name "Unknown",
        // protocol -1 and a "bmp" logo type, and it still builds a current mode and a user-mode
        // list sized from its record.
        JxKYRController c;
        QVERIFY(!c.Connected);
        QCOMPARE(int(c.Controller_Type), 0);
        QCOMPARE(QString::fromStdWString(c.Controller_Name), QString("Unknown"));
        QCOMPARE(QString::fromStdWString(c.LookupControllerName()), QString("Unknown"));
        QCOMPARE(c.UserModes.size(), size_t(c.DeviceCaps->Range_User_Count));
        QVERIFY(c.CurrentMode);
        QCOMPARE(c.GetProtocol(), -1);
        QCOMPARE(QString::fromStdWString(c.GetLOGOFileType()), QString("bmp"));
    }

    // SetCommMode (mode, netMode) from serial mode, or from network mode with
    // NetMode 0.
    void commMode_data()
    {
        QTest::addColumn<int>("fromMode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("netMode");
        QTest::addColumn<int>("commOut");
        QTest::addColumn<int>("netOut");
        QTest::addColumn<bool>("connected");
        // From serial mode 0, mode 1 with netMode 5 switches CommMode to 1 and clears Connected.
        // NetMode stays 0, so only 0 and 1 appear to be taken as NetMode values.
        QTest::newRow("serial to network keeps a NetMode of 5 out") << 0 << 1 << 5 << 1 << 0 << false;
        QTest::newRow("serial to network TCP") << 0 << 1 << 1 << 1 << 1 << false;
        // Mode 3 is ignored, and so is a request for the mode already set; Connected stays true in
        // both cases.
        QTest::newRow("mode 3 changes nothing") << 0 << 3 << 0 << 0 << 0 << true;
        QTest::newRow("same mode changes nothing") << 0 << 0 << 1 << 0 << 0 << true;
        QTest::newRow("serial to WiFi keeps NetMode") << 0 << 2 << 1 << 2 << 0 << false;
        // Already in network mode with NetMode 0, asking for netMode 1 changes only NetMode, and
        // that change alone clears Connected. NetMode 2 is refused without touching anything.
        QTest::newRow("network: NetMode 1") << 1 << 1 << 1 << 1 << 1 << false;
        QTest::newRow("network: the same NetMode") << 1 << 1 << 0 << 1 << 0 << true;
        QTest::newRow("network: NetMode 2 ignored") << 1 << 1 << 2 << 1 << 0 << true;
    }
    void commMode()
    {
        QFETCH(int, fromMode);
        QFETCH(int, mode);
        QFETCH(int, netMode);
        // Each row starts from NetMode 0, which the network rows rely on.
        auto c = connectedController(uint16_t(fromMode), 0);
        c->SetCommMode(uint16_t(mode), uint16_t(netMode));
        QTEST(int(c->CommMode), "commOut");
        QTEST(int(c->NetMode), "netOut");
        QTEST(c->Connected, "connected");
    }

    // The address setters: the mode they act in, the strict IPv4 check (5014
    // before any comparison), and the connected flag cleared only by a change.
    void addressSetters_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("commMode");
        QTest::addColumn<int>("netMode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("connected");
        // NetIP is set only in network mode with NetMode 1 (TCP). Under NetMode 0 the setter
        // returns 0 without checking the address, so even "bad" passes unstored.
        QTest::newRow("net IP in TCP mode") << "NetIP" << 1 << 1 << "10.0.0.9" << 0 << "10.0.0.9" << false;
        // A rejected address leaves the stored default and Connected untouched, because the 5014
        // check runs before any comparison or assignment.
        QTest::newRow("net IP with a field above 255") << "NetIP" << 1 << 1 << "192.168.256.1" << 5014
                                                       << "192.168.1.100" << true;
        QTest::newRow("net IP with trailing text") << "NetIP" << 1 << 1 << "10.0.0.9x" << 5014 << "192.168.1.100"
                                                   << true;
        QTest::newRow("net IP unchanged") << "NetIP" << 1 << 1 << "192.168.1.100" << 0 << "192.168.1.100" << true;
        QTest::newRow("net IP in UDP mode does nothing") << "NetIP" << 1 << 0 << "bad" << 0 << "192.168.1.100"
                                                         << true;
        QTest::newRow("net local IP in UDP mode") << "NetLocalIP" << 1 << 0 << "10.77.0.1" << 0 << "10.77.0.1"
                                                  << false;
        QTest::newRow("net local IP outside network mode") << "NetLocalIP" << 0 << 0 << "10.77.0.1" << 0
                                                           << "0.0.0.0" << true;
        QTest::newRow("AP IP in WiFi mode") << "APIP" << 2 << 0 << "10.1.1.1" << 0 << "10.1.1.1" << false;
        // A leading space is enough to refuse the address; the check is strict about the whole
        // string.
        QTest::newRow("AP IP refused") << "APIP" << 2 << 0 << " 10.1.1.1" << 5014 << "192.168.1.101" << true;
        QTest::newRow("AP IP outside WiFi mode") << "APIP" << 1 << 0 << "10.1.1.1" << 0 << "192.168.1.101" << true;
        QTest::newRow("AP local IP") << "APLocalIP" << 2 << 0 << "10.1.1.2" << 0 << "10.1.1.2" << false;
        QTest::newRow("AP local IP refused") << "APLocalIP" << 2 << 0 << "1.2.3" << 5014 << "0.0.0.0" << true;
    }
    void addressSetters()
    {
        QFETCH(QString, setter);
        QFETCH(int, commMode);
        QFETCH(int, netMode);
        QFETCH(QString, value);
        auto c = connectedController(uint16_t(commMode), uint16_t(netMode));
        const std::wstring v = value.toStdWString();
        // Starting at -1 means a branch that never ran would fail the result comparison.
        int rc = -1;
        std::wstring stored;
        if (setter == "NetIP") {
            rc = c->SetNetIP(v);
            stored = c->net->ip;
        } else if (setter == "NetLocalIP") {
            rc = c->SetNetLocalIP(v);
            stored = c->NetLocalIP;
        } else if (setter == "APIP") {
            rc = c->SetAPIP(v);
            stored = c->ap->apip;
        } else {
            rc = c->SetAPLocalIP(v);
            stored = c->APLocalIP;
        }
        QTEST(rc, "result");
        QTEST(QString::fromStdWString(stored), "stored");
        QTEST(c->Connected, "connected");
    }

    void portAndSerialSetters()
    {
        auto c = connectedController(1, 1);
        // 5005 is the port a fresh controller already holds; writing the same value does not clear
        // Connected.
        c->SetNetPort(5005);   // the stored value: nothing changes
        QVERIFY(c->Connected);
        c->SetNetPort(6000);
        QCOMPARE(c->net->port, 6000);
        QVERIFY(!c->Connected);

        c = connectedController(1, 0);
        c->SetNetPort(6000);   // UDP mode has no port to set
        QCOMPARE(c->net->port, 5005);
        // SetAPPort acts only in WiFi mode 2, just as SetNetPort acts only with NetMode 1.
        c->SetAPPort(7000);    // nor network mode an access point
        QCOMPARE(c->ap->apport, 5005);
        QVERIFY(c->Connected);

        c = connectedController(2, 0);
        c->SetAPPort(7000);
        QCOMPARE(c->ap->apport, 7000);
        QVERIFY(!c->Connected);

        c = connectedController(0, 0);
        // The setter must create the serial record again, because the check below reads c->serial
        // right after.
        c->serial.reset();   // a controller may lack its serial record
        c->SetSerialPort(L"/dev/ttyUSB0");
        QCOMPARE(QString::fromStdWString(c->serial->serialport), QString("/dev/ttyUSB0"));
        QVERIFY(!c->Connected);
    }

    void copyConnection()
    {
        // The source is left unconnected: CopyConnection copies fields regardless of the source's
        // Connected flag.
        JxKYRController from(kFull, 0, 0, false);
        from.CommMode = 1;
        from.NetMode = 1;
        from.NetLocalIP = L"10.77.0.1";
        from.APLocalIP = L"10.77.0.3";
        from.serial->serialport = L"/dev/ttyS1";
        from.serial->baudrate = 57600;
        from.serial->screenno = 7;
        from.net->ip = L"10.77.0.2";
        from.net->gateway = L"10.77.0.254";
        from.net->subnetmask = L"255.255.0.0";
        from.net->macaddress = L"00-11-22-33-44-55";
        from.net->port = 6001;
        from.net->socketmode = true;
        from.net->customip = L"1.2.3.4";
        from.net->TcpUsable = true;
        from.ap->apip = L"10.0.0.1";
        // The non-ASCII SSID checks that wide strings come through the copy unchanged.
        from.ap->apssid = L"展厅";
        from.ap->apsecret = 3;
        from.ap->appassword = L"secret";
        from.ap->apchannel = 6;
        from.ap->baudrate = 9600;
        from.ap->apport = 7001;
        // apenable is not carried over; the target keeps its own value of 1, as the comparison
        // below expects.
        from.ap->apenable = 0;
        from.Address = 9;

        JxKYRController to;
        to.net.reset();   // a record the target lacks is made from the other's
        to.CopyConnection(&from);
        QCOMPARE(QList<int>({to.CommMode, to.NetMode}), QList<int>({1, 1}));
        QCOMPARE(QString::fromStdWString(to.NetLocalIP + L" " + to.APLocalIP), QString("10.77.0.1 10.77.0.3"));
        QCOMPARE(QString::fromStdWString(to.serial->serialport), QString("/dev/ttyS1"));
        QCOMPARE(to.serial->baudrate, 57600);
        QCOMPARE(to.serial->screenno, 1);   // not taken
        QCOMPARE(QString::fromStdWString(to.net->ip + L" " + to.net->gateway + L" " + to.net->subnetmask + L" " +
                                         to.net->macaddress),
                 QString("10.77.0.2 10.77.0.254 255.255.0.0 00-11-22-33-44-55"));
        QCOMPARE(to.net->port, 6001);
        QVERIFY(to.net->socketmode);
        QVERIFY(to.net->customip.empty());   // not taken
        // TcpUsable is not taken either, so the target keeps false although the source has true.
        QVERIFY(!to.net->TcpUsable);
        QCOMPARE(QString::fromStdWString(to.ap->apip + L" " + to.ap->apssid + L" " + to.ap->appassword),
                 QString("10.0.0.1 展厅 secret"));
        QCOMPARE(QList<int>({to.ap->apsecret, to.ap->apchannel, to.ap->baudrate, to.ap->apport, to.ap->apenable}),
                 QList<int>({3, 6, 9600, 7001, 1}));
        QCOMPARE(int(to.Address), 1);   // not part of the connection
    }

    void updateFromRefuses()
    {
        JxKYRController c(kFull, 0, 0, false);
        // A null source gives RC_IMPORT_NO_RECORD. A source of another controller type gives
        // RC_TYPE_MISMATCH and copies nothing, which the unchanged brightness of 50 and the empty
        // custname show.
        QCOMPARE(c.UpdateFrom(nullptr, true), RC_IMPORT_NO_RECORD);
        JxKYRController other(kMissing, 0, 0, false);
        other.LCDBrightness = 7;
        other.custname = L"other";
        QCOMPARE(c.UpdateFrom(&other, true), RC_TYPE_MISMATCH);
        QCOMPARE(int(c.LCDBrightness), 50);
        QVERIFY(c.custname.empty());
    }

    // Lists follow the other's length: copied over, appended, cut.
    void updateFromLists_data()
    {
        QTest::addColumn<int>("mine");
        QTest::addColumn<int>("theirs");
        QTest::newRow("3 tasks onto 5 leaves 3") << 5 << 3;
        QTest::newRow("3 tasks onto 1 leaves 3") << 1 << 3;
        QTest::newRow("none onto 2 leaves none") << 2 << 0;
    }
    void updateFromLists()
    {
        QFETCH(int, mine);
        QFETCH(int, theirs);
        JxKYRController c(kFull, 0, 0, false);
        JxKYRController other(kFull, 0, 0, false);
        for (int i = 0; i < mine; ++i) {
            // Task IDs from 100 upward mark the target's own tasks, so any that survive the update
            // would show up in the ID comparison.
            c.Tasks.push_back(std::make_unique<JxKYRTask>());
            c.Tasks.back()->Task_ID = uint16_t(100 + i);
            c.CycleLists.push_back(std::make_unique<JxKYRCycleList>());
        }
        // The address of the first task shows whether UpdateFrom writes into existing objects or
        // replaces them.
        const JxKYRTask *firstKept = c.Tasks.empty() ? nullptr : c.Tasks[0].get();
        for (int i = 0; i < theirs; ++i) {
            other.Tasks.push_back(std::make_unique<JxKYRTask>());
            other.Tasks.back()->Task_ID = uint16_t(i + 1);
            other.CycleLists.push_back(std::make_unique<JxKYRCycleList>());
            other.CycleLists.back()->m_vecItem.push_back(std::make_unique<JxKYRCycleItem>());
            other.CycleLists.back()->m_vecItem.back()->CycleItem_Index = uint16_t(i);
        }
        // Shrinking the source's user modes to 3 shows that user modes follow the other's length
        // as well.
        other.UserModes.resize(3);
        other.UserModes[2]->UserMode_CustName = L"third";
        QCOMPARE(c.UpdateFrom(&other, false), RC_OK);

        QCOMPARE(int(c.Tasks.size()), theirs);
        for (int i = 0; i < theirs; ++i) {
            QCOMPARE(int(c.Tasks[i]->Task_ID), i + 1);
            // Each task is a copy, never the other's object: the two controllers own separate
            // tasks.
            QVERIFY(c.Tasks[i].get() != other.Tasks[i].get());
            QCOMPARE(int(c.CycleLists[i]->m_vecItem.size()), 1);
            QCOMPARE(int(c.CycleLists[i]->m_vecItem[0]->CycleItem_Index), i);
        }
        // The first task is reused only when both sides had one; with none on one side there is
        // nothing to compare.
        if (theirs > 0 && firstKept)
            QCOMPARE(c.Tasks[0].get(), firstKept);   // copied over in place
        QCOMPARE(int(c.CycleLists.size()), theirs);
        QCOMPARE(c.UserModes.size(), size_t(3));
        QCOMPARE(QString::fromStdWString(c.UserModes[2]->UserMode_CustName), QString("third"));
    }

    // With the flag, a controller that is not connected also takes the
    // other's connection and identity; a connected one only its parameters.
    void updateFromConnection_data()
    {
        QTest::addColumn<bool>("targetConnected");
        QTest::addColumn<bool>("withConnection");
        QTest::addColumn<bool>("takesConnection");
        QTest::newRow("not connected, with connection") << false << true << true;
        QTest::newRow("connected, with connection: parameters only") << true << true << false;
        QTest::newRow("not connected, without connection") << false << false << false;
    }
    void updateFromConnection()
    {
        QFETCH(bool, targetConnected);
        QFETCH(bool, withConnection);
        QFETCH(bool, takesConnection);
        JxKYRController c(kFull, 0, 0, targetConnected);
        QCOMPARE(c.Connected, targetConnected);
        // Saved so the test can show the id is replaced only when the connection is taken.
        const std::wstring myId = c.id;
        JxKYRController other(kFull, 0, 0, true);
        other.CommMode = 1;
        other.net->ip = L"10.9.9.9";
        other.Address = 4;
        other.BarCode = L"BC-1";
        other.UserMode_Ord = 3;
        other.custname = L"大厅";
        other.CurrentMode->LED_W = 1234;
        other.VGA_X = -12;
        other.Keyboard_Lock = true;
        other.DeviceCaps->Max_Width = 2000;
        // Progress is set on the source only to show it is never copied; GetProgress still reports
        // 0 on the target.
        other.Progress.percent = 50.0f;

        QCOMPARE(c.UpdateFrom(&other, withConnection), RC_OK);
        // Always: parameters, settings, the custom name and the record.
        QCOMPARE(int(c.CurrentMode->LED_W), 1234);
        QCOMPARE(int(c.VGA_X), -12);
        QVERIFY(c.Keyboard_Lock);
        QCOMPARE(QString::fromStdWString(c.custname), QString("大厅"));
        QCOMPARE(int(c.DeviceCaps->Max_Width), 2000);
        QCOMPARE(QString::fromStdWString(c.Controller_Name), QString("CAP-FULL"));
        float percent, speed;
        int stage;
        uint16_t step;
        c.GetProgress(percent, speed, stage, step);
        QCOMPARE(percent, 0.0f);   // never taken
        // Only with the connection.
        QCOMPARE(c.CommMode == 1, takesConnection);
        QCOMPARE(c.net->ip == L"10.9.9.9", takesConnection);
        QCOMPARE(c.Address == 4, takesConnection);
        QCOMPARE(c.BarCode == L"BC-1", takesConnection);
        QCOMPARE(c.UserMode_Ord == 3, takesConnection);
        // Identity moves with the connection: the id is either the other's or still the target's
        // own, never anything else.
        QCOMPARE(c.id == other.id, takesConnection);
        QCOMPARE(c.id == myId, !takesConnection);
        // Taking the connection also takes the source's Connected state, which is true here.
        // Otherwise the target keeps what it had.
        QCOMPARE(c.Connected, takesConnection ? true : targetConnected);
    }

    void userModeList()
    {
        FailingUserModes c;
        QVERIFY(c.UserModes.size() >= 3);
        // Pre-sized at 2 on purpose: the helper resizes the list to the controller's user-mode
        // count.
        std::vector<UserMode_Info> list(2);
        QCOMPARE(c.GetKYRUserModeParasList(list), RC_OK);
        QCOMPARE(list.size(), c.UserModes.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            QCOMPARE(list[i].valid, i == 1);
            QCOMPARE(list[i].paras != nullptr, i == 1);   // the base answers 5008: {false, none}
        }
        // Only entry 1 holds an object, the one the override created; freeing it ends the test
        // without a leak.
        delete list[1].paras;
    }

    void freeWindowAndSignal()
    {
        JxKYRController c(kFull, 0, 4, false);
        auto &windows = c.CurrentMode->m_vecWindow;
        QVERIFY(windows.size() >= 3);
        for (auto &w : windows)
            w->Window_Status = 1;
        uint16_t index = 77;
        // With every window status at 1 there is no free window: the call returns false and leaves
        // index unchanged.
        QVERIFY(!c.GetFreeWinIndex(index));
        QCOMPARE(int(index), 77);
        windows[2]->Window_Status = 0;
        windows[1]->Window_Status = 2;   // anything but 1 is free
        QVERIFY(c.GetFreeWinIndex(index));
        // Both index 1 and index 2 are free, and the lower one is returned.
        QCOMPARE(int(index), 1);
        // An empty window list also gives false.
        c.CurrentMode->m_vecWindow.clear();
        QVERIFY(!c.GetFreeWinIndex(index));

        // The base writes nothing into the caller's signal values.
        bool present = false;
        uint16_t w = 11, h = 22, f = 33;
        // The base class has no signal query, so it returns RC_NOT_SUPPORTED and leaves present
        // false.
        QCOMPARE(c.GetWinSignal(0, present, w, h, f), RC_NOT_SUPPORTED);
        QCOMPARE(QList<int>({w, h, f}), QList<int>({11, 22, 33}));
        QVERIFY(!present);
    }
};

// The class is declared with Q_OBJECT inside this .cpp, so its moc output must be included here.
// The macro supplies main with a non-GUI application.
QTEST_GUILESS_MAIN(ControllerTest)
#include "controller_test.moc"
