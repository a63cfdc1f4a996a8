// End to end: a project in an application folder of its own connects to an
// emulated processor over real sockets, reads everything, writes what the
// operator changed and saves its files, as the program does.
//
//   Fourth family (KYR-T32, fixtures/emulator/zprocessor.txt, which takes
//   parameter writes over on the apply command as a processor does): connect,
//   read all, change a window, a crop, user modes, the LED screen, the
//   picture and names in the records, write all; every change is then on the
//   processor (registers, user-mode slots, the name file), and a reconnect -
//   and a second project that never saw the edits - reads them back. A rename
//   keeps the names someone else gave meanwhile.
//   Second and third family (KYR-R20, KYR-D30): connect and read all exchange
//   nothing but the identification and, where the model asks for it, the
//   capability block; network search and set, the WiFi
//   module and the firmware query work; every operation that would change
//   the processor answers 5008 and sends nothing.
//   The link cut part-way (the processor drops the connection at its n-th
//   request, for every n the operation makes): each operation answers its
//   code; a read that failed changed nothing, so every record holds either
//   what it held or what the processor holds; a write leaves every register
//   area, user-mode slot and device file either as it was or as written;
//   the project's files stay whole and load back what the records hold.
//
// The broadcast and WiFi module ports are fixed: the test runs in a network
// namespace of its own (lo only); the parts that need them are skipped
// without one.

#include "operations_fixture.h"
#include "zcontroller_fixture.h"

#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRCustName.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "Protocol/JxFirmware.h"

#include "emulator/Emulator.h"
#include "emulator/InfoHandlers.h"
#include "emulator/RwDnBlock.h"
#include "emulator/WifiModule.h"
#include "emulator/ZFamily.h"

#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <boost/property_tree/xml_parser.hpp>

#include <memory>
#include <sstream>

namespace {

using testsupport::q;

using controllerops::recordText;

constexpr uint16_t kT32 = 27730;
constexpr uint16_t kR20 = 20752;
constexpr uint16_t kD30 = 21008;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <class T>
QString xmlForm(const T &record)
{
    boost::property_tree::wptree node;
    record.Save(node);
    std::wostringstream out;
    boost::property_tree::write_xml(out, node);
    // Names are read on their own, after the parameters and user modes. The
    // live signal a window shows is no setting: every read fills it from the
    // window's source.
    return q(out.str()).remove(QRegularExpression(" (\\w+_CustName|Window_Source[WHF]\\w*)=\"[^\"]*\""));
}

// What each read of a fourth-family read-all fills, apart: the parameter
// block (current mode and the processor-wide settings in it), each user mode,
// and the custom names.
struct Reads
{
    QString params;
    QStringList userModes;
    QString names;

    explicit Reads(const JxKYRController &c)
    {
        params = xmlForm(*c.CurrentMode) + " " + zfixture::settings(c);
        for (const auto &u : c.UserModes)
            userModes << xmlForm(*u);
        names = zfixture::names(c);
    }

    // Each part in reading order, as "new" (equal to fresh's) or "old"
    // (equal to old's); "neither" for a part that is neither.
    static QStringList compare(const Reads &got, const Reads &old, const Reads &fresh)
    {
        auto which = [](const QString &g, const QString &o, const QString &f) {
            return g == f ? QString("new") : g == o ? QString("old") : QString("neither");
        };
        QStringList out{which(got.params, old.params, fresh.params)};
        for (int i = 0; i < got.userModes.size(); ++i)
            if (old.userModes.value(i) != fresh.userModes.value(i))   // only the slots that differ tell
                out << which(got.userModes[i], old.userModes.value(i), fresh.userModes.value(i));
        out << which(got.names, old.names, fresh.names);
        return out;
    }
};

// Every name of the processor's name file by key ("w1" window 1, "c2" crop
// 2, "u5", "s1"); unnamed items are left out.
QMap<QString, QString> deviceNames(emu::Device &device)
{
    QMap<QString, QString> out;
    const std::optional<emu::DeviceFile> file = emu::getFile(device, "ALIS");
    CustNameList list;
    if (!file || !JsonUtf8ToCustNames(std::string(file->bytes.begin(), file->bytes.end()), list))
        return out;
    static const char kinds[] = {'s', 'u', 'w', 'c'};
    for (const CustNameEntry &e : list)
        if (!e.name.empty() && e.category() < 4)
            out.insert(QString("%1%2").arg(kinds[e.category()]).arg(e.id()), q(e.name));
    return out;
}

void putNames(emu::Device &device, const std::string &json)
{
    emu::putFile(device, "ALIS", 5, std::vector<uint8_t>(json.begin(), json.end()));
}

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;
    std::unique_ptr<QTemporaryDir> m_app;   // application folder
    std::unique_ptr<emu::Emulator> m_emu;
    int m_tcp = -1;

    emu::Device &dev() { return m_emu->device(); }
    QString appPath(const QString &relative) const { return m_app->filePath(relative); }
    std::wstring projectPath() const { return appPath("project/default.jxvppr").toStdWString(); }

    void needPrivateNetwork()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
    }

    // A fresh emulated processor on TCP and, with broadcasts in the private
    // namespace, on the broadcast port and the WiFi module's text port.
    void startEmulator(bool broadcasts)
    {
        m_emu = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
        if (broadcasts && m_private) {
            QVERIFY(m_emu->openUdp(kProcessorUdpPort) >= 0);
            QVERIFY(m_emu->openUdp(kWifiModuleUdpPort, "0.0.0.0", emu::Payload::Text) >= 0);
        }
    }

    // The fourth-family processor (TCP only): the fixture (with the model's
    // own source list), parameter writes taken over on the apply command.
    void startT32()
    {
        startEmulator(false);
        std::string error;
        QVERIFY2(dev().loadFixture(testsupport::fixturePath("emulator/zprocessor.txt"), &error), error.c_str());
        QVERIFY2(dev().loadFixtureText("strictapply\n", &error), error.c_str());
    }

    // A processor of the second or third family whose network settings are
    // the ones the project reaches it by.
    void startRwDn(uint16_t type)
    {
        startEmulator(true);
        dev().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(type));
        emu::setRwDnFamily(dev(), type == kR20 ? 2 : 3);
        std::vector<uint8_t> caps(42, 0);
        caps[2 * 13] = 3;   // timed-switch lists
        emu::setRwDnCapabilityBlock(dev(), caps);
        emu::NetworkSettings net;
        net.name = "HALL-2";
        net.ip = {127, 0, 0, 1};
        net.mask = {255, 255, 255, 0};
        net.gateway = {192, 168, 1, 1};
        net.port = m_emu->port(m_tcp);
        emu::setNetwork(dev(), net);
    }

    // The default project of the application folder (its file when saved
    // before), its current controller reaching the emulator by TCP.
    JxKYRProject *openProject()
    {
        JxKYRProject *project = JxKYRProject::LoadKYRProject(projectPath());
        aim(project->GetCurController());
        return project;
    }

    void aim(JxKYRController *c)
    {
        c->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        c->net->ip = L"127.0.0.1";
        c->net->port = m_emu->port(m_tcp);
    }

    QString registers(uint32_t address, size_t count)
    {
        return QString::fromStdString(testsupport::toHex(dev().readRegisters(address, count)));
    }

    // A user-mode slot: "empty", or "stored" and its data's first bytes.
    QString slot(uint16_t n)
    {
        if (emu::userModeMark(dev(), n) != emu::kUserModeMarkStored)
            return "empty";
        return "stored " + QString::fromStdString(testsupport::toHex(emu::userModeData(dev(), n).data(), 6));
    }

    // The edits of the fourth-family round trip, made in the records only.
    static bool editEverything(JxKYRController &c)
    {
        JxKYRModeParas *p = c.CurrentMode.get();
        // The LED screen shrinks to 1600 x 900: the outputs follow, the
        // windows are laid out anew.
        c.SetLEDWidth(&p, 1600);
        c.SetLEDHeight(&p, 900);
        // Window 2 shows the whole of source 5, moves, blacks out.
        JxKYRWindow &w = *p->m_vecWindow[2];
        w.Window_Status = 1;
        if (c.BindWindowSource(&p, 2, 5, false) != RC_OK)
            return false;
        w.Window_X = 320, w.Window_Y = 180, w.Window_W = 960, w.Window_H = 540;
        w.Window_BlackScreen = true, w.Window_StaticFrame = false;
        w.Window_CustName = L"舞台";
        // Crop 2 of source 2 (1280 x 720 live) becomes active.
        JxKYRCrop &crop = *p->m_vecCrop[2];
        crop.Crop_Status = true, crop.SourceCrop_ID = 0, crop.Source_ID = 2;
        crop.Crop_X = 160, crop.Crop_Y = 90, crop.Crop_W = 640, crop.Crop_H = 360;
        crop.Crop_CustName = L"右";
        // User mode 5 takes user mode 0's preset, user mode 2 is emptied.
        JxKYRUserMode &target = *c.UserModes[5];
        const JxKYRUserMode &source = *c.UserModes[0];
        target.SetData(source.UserMode_Data.data(), source.UserMode_DataLen);
        target.UserMode_RAMAddr = source.UserMode_RAMAddr;
        target.UserMode_Status = true;
        target.UserMode_CustName = L"晚场";
        c.UserModes[2]->SetEmptySlot();
        // The picture.
        p->Birghtness = 35;
        p->Contrast = 48;
        p->m_vecSource[1]->Source_CustName = L"摄像机";
        return true;
    }

private slots:
    void initTestCase()
    {
        m_private = testsupport::enterPrivateNetwork({}, &m_why);
        SetSleepScalePercent(0);
    }

    void init()
    {
        m_app = std::make_unique<QTemporaryDir>();
        QVERIFY(m_app->isValid());
        const QDir shipped(QString::fromStdString(testsupport::sourcePath("Configuration")));
        QVERIFY(QDir().mkpath(appPath("Configuration")));
        for (const QString &name : shipped.entryList({"*.xml"}, QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(name), appPath("Configuration/" + name)));
        QVERIFY(InitDeviceCatalog((m_app->path() + "/").toStdWString()));
    }

    void cleanup()
    {
        delete g_pCurProject;
        m_emu.reset();
        m_app.reset();
    }

    // ---- the fourth family ---------------------------------------------------------------

    void fourthFamilyRoundTrip()
    {
        startT32();
        JxKYRProject *project = openProject();
        const std::wstring id = project->GetCurController()->id;

        // Connect: the default controller makes way for one of the family,
        // in the same item.
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        JxKYRController *c = project->GetCurController();
        QCOMPARE(c->GetProtocol(), KYR_PROTOCOL_Z);
        QVERIFY(c->Connected);
        QCOMPARE(c->id, id);
        project->ReleaseRetiredControllers();

        // Read all, as worker operation 3 runs it.
        QCOMPARE(c->QueryKYRParas(), RC_OK);
        JxKYRModeParas &p = *c->CurrentMode;
        QCOMPARE(zfixture::window(p, 1), QString("s1 c1 100,100 960x540 sig 1920x1080@60 t20 r1 h3 B- v30 L0"));
        QCOMPARE(zfixture::names(*c), QString("s0=PC u0=Morning w1=会议室 c2=Left"));
        QCOMPARE(zfixture::userMode(*c->UserModes[0]).left(12), QString("stored len 1"));
        QCOMPARE(QString("%1x%2 b%3").arg(p.LED_W).arg(p.LED_H).arg(p.Birghtness), QString("1920x1080 b60"));

        QVERIFY(editEverything(*c));
        QCOMPARE(c->SendKYRParas(), RC_OK);
        const Reads written(*c);

        // On the processor. Window 2 at 0x8E0 + 26 x 2: open, no
        // transparency, rotation or backup, source 5, 320, 180, 960 x 540,
        // black screen, silent; its last two words as they were.
        QCOMPARE(registers(0x914, 26),
                 QString("01 00 00 00 00 00 00 00 05 00 40 01 B4 00 C0 03 1C 02 01 00 00 00 00 00 00 00"));
        // Crop 2 at 0x5C0 + 10 x 2: 0x8002 (active, id 0, source 2), 160, 90, 640 x 360.
        QCOMPARE(registers(0x5D4, 10), QString("02 80 A0 00 5A 00 80 02 68 01"));
        // The screen at 0x560: width 1600, height 900 after the splice mode.
        QCOMPARE(registers(0x562, 4), QString("40 06 84 03"));
        // Brightness 35 and contrast 48 at 0x880.
        QCOMPARE(registers(0x880, 4), QString("23 00 30 00"));
        // Slot 5 holds user mode 0's preset; slot 2 is empty; slot 0 is kept.
        QCOMPARE(slot(5), slot(0));
        QCOMPARE(slot(0), QString("stored 00 05 D0 02 3C 00"));
        QCOMPARE(slot(2), QString("empty"));
        QCOMPARE(emu::userModeData(dev(), 5), emu::userModeData(dev(), 0));
        const QMap<QString, QString> names = deviceNames(dev());
        QCOMPARE(names.value("w2"), QString("舞台"));
        QCOMPARE(names.value("c2"), QString("右"));
        QCOMPARE(names.value("u5"), QString("晚场"));
        QCOMPARE(names.value("s1"), QString("摄像机"));
        QCOMPARE(names.value("w1"), QString("会议室"));
        QCOMPARE(emu::pendingRegisterBytes(dev()), size_t(0));   // every write was applied

        // A reconnect keeps the controller and reads the same back.
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        QVERIFY(project->GetCurController() == c);
        QCOMPARE(project->GetRetiredCount(), size_t(0));
        const Reads reread(*c);
        QCOMPARE(reread.params, written.params);
        QCOMPARE(reread.userModes, written.userModes);
        QCOMPARE(reread.names, written.names);

        // So does a project that never saw the edits.
        JxKYRProject other;
        aim(other.GetCurController());
        QCOMPARE(other.ConnectCurKYR(), RC_OK);
        const Reads fresh(*other.GetCurController());
        QCOMPARE(fresh.params, written.params);
        QCOMPARE(fresh.userModes, written.userModes);
        QCOMPARE(fresh.names, written.names);

        // Renaming one crop keeps the name window 1 got elsewhere meanwhile.
        putNames(dev(), "{\"filename\":\"alias.json\",\"namelist\":{\"win\":[{\"id\":\"1\",\"valid\":\"on\",\"name\":\"大厅\"}],"
                        "\"crop\":[{\"id\":\"2\",\"valid\":\"on\",\"name\":\"右\"}]}}\n");
        p.m_vecCrop[2]->Crop_CustName = L"右侧";
        QCOMPARE(c->RenameKYRItem(CUSTNAME_CROP, 2), RC_OK);
        QCOMPARE(deviceNames(dev()).value("c2"), QString("右侧"));
        QCOMPARE(deviceNames(dev()).value("w1"), QString("大厅"));
        QCOMPARE(q(p.m_vecWindow[1]->Window_CustName), QString("大厅"));

        // Saved and loaded again, the project holds the same.
        const std::wstring before = recordText(*c);
        QCOMPARE(project->SaveKYRProject(projectPath()), RC_OK);
        project = JxKYRProject::LoadKYRProject(projectPath());
        QCOMPARE(project->GetItemCount(), size_t(1));
        QCOMPARE(project->GetCurController()->id, id);
        project->GetCurController()->Connected = true;   // the file does not keep the connection
        QVERIFY(recordText(*project->GetCurController()) == before);
    }

    // The connect cut at each of its requests, on a processor whose
    // parameters, user modes and names changed since the last connect.
    void fourthFamilyConnectCut()
    {
        // The processor as last connected, and the same processor changed
        // since: other picture values, slot 0 emptied, slot 4 stored, other
        // names.
        startT32();
        const std::unique_ptr<emu::Emulator> unchanged = std::move(m_emu);
        const uint16_t unchangedPort = unchanged->port(m_tcp);
        startT32();
        const uint16_t changedPort = m_emu->port(m_tcp);
        dev().writeRegisters(0x880, {0x11, 0x00});
        dev().writeRegisters(0x302, {0x21, 0x00});
        emu::clearUserMode(dev(), 0);
        emu::storeUserMode(dev(), 4, {0x80, 0x07, 0x38, 0x04, 0x3C, 0x00});
        putNames(dev(), "{\"filename\":\"alias.json\",\"namelist\":{\"win\":[{\"id\":\"1\",\"valid\":\"on\",\"name\":\"大厅\"}]}}\n");

        JxKYRProject *project = openProject();
        JxKYRController *c = nullptr;
        auto connectTo = [&](uint16_t port) {
            project->GetCurController()->net->port = port;
            const int rc = project->ConnectCurKYR();
            c = project->GetCurController();   // the first connect replaces the default one
            return rc;
        };
        QCOMPARE(connectTo(unchangedPort), RC_OK);
        const Reads old(*c);
        dev().clearLog();
        QCOMPARE(connectTo(changedPort), RC_OK);
        const size_t requests = dev().requestCount();
        const Reads fresh(*c);
        QCOMPARE(Reads::compare(fresh, old, fresh), QStringList({"new", "new", "new", "new"}));
        QCOMPARE(project->SaveKYRProject(projectPath()), RC_OK);
        const QString controllerFile = appPath("project/kyrcontroller/" + q(c->id) + ".jxvpct");

        for (size_t n = 0; n < requests; ++n) {
            const QByteArray at = QByteArray("cut at request ") + QByteArray::number(qulonglong(n));
            QCOMPARE(connectTo(unchangedPort), RC_OK);
            const QByteArray projectBytes = fileBytes(appPath("project/default.jxvppr"));
            const QByteArray controllerBytes = fileBytes(controllerFile);
            dev().clearFaults();
            dev().addFault(emu::Fault::dropConnection().after(int(n)));

            JxKYRController *const cut = project->GetCurController();
            const int rc = connectTo(changedPort);
            QVERIFY2(rc == RC_TRANSPORT_ERROR, at + ": " + QByteArray::number(rc));
            QVERIFY2(c == cut, at.constData());
            QCOMPARE(c->Connected, n > 0);   // identified unless the first request was cut

            // What was read before the cut is the processor's, the rest as it was.
            const QString shape = Reads::compare(Reads(*c), old, fresh).join(' ');
            QVERIFY2(QRegularExpression("^(new )*old( old)*$").match(shape).hasMatch(), at + ": " + shape.toUtf8());

            // The connect wrote no file. Saved now, the files load back what
            // the records hold (every few cuts: loading takes its time).
            QCOMPARE(fileBytes(appPath("project/default.jxvppr")), projectBytes);
            QCOMPARE(fileBytes(controllerFile), controllerBytes);
            if (n % 5 != 0 && n + 1 != requests)
                continue;
            const std::wstring held = recordText(*c);
            const bool connected = c->Connected;
            QCOMPARE(project->SaveKYRProject(projectPath()), RC_OK);
            project = JxKYRProject::LoadKYRProject(projectPath());   // c is gone from here on
            project->GetCurController()->Connected = connected;
            QVERIFY2(recordText(*project->GetCurController()) == held, at.constData());
        }
    }

    // Write all cut at each of its requests: every register area, user-mode
    // slot and the name file on the processor is as it was or as written,
    // and the records do not change.
    void fourthFamilyWriteAllCut()
    {
        startT32();
        JxKYRProject *project = openProject();
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        JxKYRController *c = project->GetCurController();
        QVERIFY(editEverything(*c));

        // The processor before and after an uncut write.
        auto state = [this]() {
            QStringList out{registers(0x300, 1920)};
            for (uint16_t n = 0; n < 32; ++n)
                out << slot(n);
            const std::optional<emu::DeviceFile> names = emu::getFile(dev(), "ALIS");
            out << (names ? QString::fromUtf8(reinterpret_cast<const char *>(names->bytes.data()), int(names->bytes.size()))
                          : QString());
            return out;
        };
        const QStringList before = state();
        dev().clearLog();
        QCOMPARE(c->SendKYRParas(), RC_OK);
        const size_t requests = dev().requestCount();
        const QStringList written = state();
        QVERIFY(written.first() != before.first() && written.last() != before.last());

        for (size_t n = 0; n < requests; ++n) {
            const QByteArray at = QByteArray("cut at request ") + QByteArray::number(qulonglong(n));
            startT32();
            aim(c);
            const std::wstring held = recordText(*c);
            dev().addFault(emu::Fault::dropConnection().after(int(n)));
            const int rc = c->SendKYRParas();
            QVERIFY2(rc == RC_TRANSPORT_ERROR, at + ": " + QByteArray::number(rc));
            const QStringList now = state();
            for (int k = 0; k < now.size(); ++k) {
                const bool slotEmptied = k >= 1 && k <= 32 && now[k] == "empty";
                QVERIFY2(now[k] == before[k] || now[k] == written[k] || slotEmptied,
                         at + ": part " + QByteArray::number(k) + " is " + now[k].left(60).toUtf8());
            }
            QVERIFY2(recordText(*c) == held, at.constData());
        }
    }

    // A rename cut at each of its requests: the name file is the old one or
    // the new one; the name stays as the operator typed it.
    void renameCut()
    {
        startT32();
        JxKYRProject *project = openProject();
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        JxKYRController *c = project->GetCurController();
        const std::optional<emu::DeviceFile> original = emu::getFile(dev(), "ALIS");
        QVERIFY(original);
        c->CurrentMode->m_vecWindow[3]->Window_CustName = L"后台";

        dev().clearLog();
        QCOMPARE(c->RenameKYRItem(CUSTNAME_WINDOW, 3), RC_OK);
        const size_t requests = dev().requestCount();
        const std::vector<uint8_t> renamed = emu::getFile(dev(), "ALIS")->bytes;

        for (size_t n = 0; n < requests; ++n) {
            const QByteArray at = QByteArray("cut at request ") + QByteArray::number(qulonglong(n));
            putNames(dev(), std::string(original->bytes.begin(), original->bytes.end()));
            dev().clearFaults();
            dev().addFault(emu::Fault::dropConnection().after(int(n)));
            QVERIFY2(c->RenameKYRItem(CUSTNAME_WINDOW, 3) == RC_TRANSPORT_ERROR, at.constData());
            const std::vector<uint8_t> now = emu::getFile(dev(), "ALIS")->bytes;
            QVERIFY2(now == original->bytes || now == renamed, at.constData());
            QCOMPARE(q(c->CurrentMode->m_vecWindow[3]->Window_CustName), QString("后台"));
            QCOMPARE(q(c->CurrentMode->m_vecWindow[1]->Window_CustName), QString("会议室"));
        }
    }

    // ---- the second and third families ---------------------------------------------------

    void otherFamilies_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QStringList>("connectWire");   // after the identification
        QTest::newRow("second family") << int(kR20) << KYR_PROTOCOL_RW << QStringList{"read 800 42"};
        QTest::newRow("third family") << int(kD30) << KYR_PROTOCOL_DN << QStringList{};
    }
    void otherFamilies()
    {
        QFETCH(int, type);
        QFETCH(int, protocol);
        QFETCH(QStringList, connectWire);
        startRwDn(uint16_t(type));
        auto wire = [this]() {
            QStringList out;
            for (const emu::RequestRecord &r : dev().requests())
                out << zfixture::Bench::line(r, zfixture::Bench::Lines::Named);
            return out;
        };

        JxKYRProject *project = openProject();
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        JxKYRController *c = project->GetCurController();
        QCOMPARE(c->GetProtocol(), protocol);
        QVERIFY(c->Connected);
        QCOMPARE(wire(), QStringList{"info"} + connectWire);
        project->ReleaseRetiredControllers();

        dev().clearLog();
        QCOMPARE(c->QueryKYRParas(), RC_OK);
        QCOMPARE(wire(), QStringList{"info"});   // the type check; nothing to read

        FirmwareVersionMap versions;
        QCOMPARE(c->QueryFirmwareVersion(versions), RC_OK);
        QCOMPARE(int(versions.size()), 1);
        QVERIFY(versions.at(FIRMWARE_PART_MCU).valid);
        QCOMPARE(int(versions.at(FIRMWARE_PART_MCU).record[2] | versions.at(FIRMWARE_PART_MCU).record[3] << 8), type);

        // Every operation that would change the processor: 5008, nothing
        // sent, nothing changed.
        const std::wstring records = recordText(*c);
        const size_t links = m_emu->acceptedConnections(m_tcp);
        dev().clearLog();
        QCOMPARE(c->SendKYRParas(), RC_NOT_SUPPORTED);
        for (int16_t kind : {0, 1, 2, 3})
            QCOMPARE(c->RenameKYRItem(kind, 0), RC_NOT_SUPPORTED);
        for (const controllerops::SlotCall &op : controllerops::refusedSlots())
            if (op.slot > 14)
                QVERIFY2(op.call(*c, nullptr) == RC_NOT_SUPPORTED, op.name);
        QTest::qWait(20);   // a link opened would have been accepted by now
        QCOMPARE(m_emu->acceptedConnections(m_tcp), links);
        QCOMPARE(dev().requestCount(), size_t(0));
        QVERIFY(recordText(*c) == records);
        QVERIFY(c->Connected);

        // The network settings: found by broadcast as stored, so still
        // connected; a new mask written by broadcast no longer matches the
        // stored link, until the next connect.
        needPrivateNetwork();
        QCOMPARE(c->SearchKYRNet(), RC_OK);
        QCOMPARE(q(c->BarCode), QString("HALL-2"));
        QCOMPARE(q(c->net->macaddress), QString("00-4B-59-52-00-01"));
        QVERIFY(c->Connected);
        QCOMPARE(c->SetKYRNet(L"127.0.0.1", L"255.255.0.0", L"192.168.1.1", m_emu->port(m_tcp), true), RC_OK);
        QCOMPARE(QString::fromStdString(testsupport::toHex(emu::networkSets(dev()).back())),
                 QString("7F 00 00 01 FF FF 00 00 C0 A8 01 01 ") +
                     QString::fromStdString(testsupport::toHex({uint8_t(m_emu->port(m_tcp)), uint8_t(m_emu->port(m_tcp) >> 8)})));
        QVERIFY(!c->Connected);
        QCOMPARE(q(c->net->subnetmask), QString("255.255.0.0"));
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        QVERIFY(c->Connected);

        // The WiFi module. It speaks no family's protocol, and each of its
        // answers takes the full time-out (they carry no end byte): once is
        // enough.
        if (protocol == KYR_PROTOCOL_RW) {
            QCOMPARE(c->SearchWifiModule(), RC_OK);
            QCOMPARE(q(c->ap->apssid), QString("JX-WiFi"));
            QCOMPARE(q(c->ap->apip), QString("192.168.4.1"));
        }
    }

    // The same operations with the link cut or the answer spoiled: each
    // answers its code and changes no record.
    void otherFamiliesCut_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("second family") << int(kR20);
        QTest::newRow("third family") << int(kD30);
    }
    void otherFamiliesCut()
    {
        QFETCH(int, type);
        startRwDn(uint16_t(type));
        JxKYRProject *project = openProject();
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        JxKYRController *c = project->GetCurController();
        project->ReleaseRetiredControllers();
        const std::wstring records = recordText(*c);
        const size_t connectRequests = type == kR20 ? 2 : 1;
        const QString file = "kyrcontroller/" + q(c->id) + ".jxvpct";
        QCOMPARE(project->SaveKYRProject(appPath("before/default.jxvppr").toStdWString()), RC_OK);

        // Connect: a cut identification leaves the controller as it was, not
        // connected; a cut limit read is the connect's answer.
        for (size_t n = 0; n < connectRequests; ++n) {
            dev().clearFaults();
            dev().addFault(emu::Fault::dropConnection().after(int(n)));
            QCOMPARE(project->ConnectCurKYR(), RC_TRANSPORT_ERROR);
            QVERIFY(project->GetCurController() == c);
            QCOMPARE(c->Connected, n > 0);
            c->Connected = true;
            QVERIFY(recordText(*c) == records);
        }

        // Read all and the firmware query: the type check cut, or the query
        // after it.
        dev().clearFaults();
        dev().addFault(emu::Fault::dropConnection());
        QCOMPARE(c->QueryKYRParas(), RC_TRANSPORT_ERROR);
        for (int n : {0, 1}) {
            dev().clearFaults();
            dev().addFault(emu::Fault::dropConnection().after(n));
            FirmwareVersionMap versions;
            QCOMPARE(c->QueryFirmwareVersion(versions), RC_TRANSPORT_ERROR);
            QCOMPARE(int(versions.size()), n);
            if (n == 1)
                QVERIFY(!versions.at(FIRMWARE_PART_MCU).valid);
        }

        // The network settings written over the stored TCP link.
        dev().clearFaults();
        dev().addFault(emu::Fault::dropConnection());
        QCOMPARE(c->SetKYRNet(L"127.0.0.1", L"255.0.0.0", L"127.0.0.1", 5005, false), RC_TRANSPORT_ERROR);
        QVERIFY(emu::networkSets(dev()).empty());
        QVERIFY(c->Connected);
        QVERIFY(recordText(*c) == records);

        // Over broadcasts nothing is cut; a spoiled answer (both tries) is.
        needPrivateNetwork();
        dev().clearFaults();
        dev().addFault(emu::Fault::shortBody().times(2));
        QCOMPARE(c->SearchKYRNet(), RC_REPLY_DATA_SHORT);
        // An answer cut short at a "Z" ends at once.
        emu::setWifiAnswer(dev(), "CHECKDATA", "OK+CHECKDATA=2,Z");
        QCOMPARE(c->SearchWifiModule(), RC_AT_UNEXPECTED);
        QVERIFY(recordText(*c) == records);
        QVERIFY(c->Connected);

        // Files: saved now, the controller file is the one saved before.
        QCOMPARE(project->SaveKYRProject(projectPath()), RC_OK);
        QCOMPARE(fileBytes(appPath("project/" + file)), fileBytes(appPath("before/" + file)));
        QVERIFY(!fileBytes(appPath("before/" + file)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "e2e_test.moc"
