// The controller file: a controller with every field set saves and loads
// back equal, in a tab-indented UTF-8 file created for its owner only; every
// family writes its own "Protocol" and its file constructor reads it back;
// what a file without its sections, with unknown models or with damaged
// values gives; applying a file's "kyr" element to a controller; and saves
// that fail half-way leave the previous file whole.

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRFamily.h"
#include "JxCore/JxRwController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/XmlFile.h"

#include "support/TestSupport.h"

#include <QtTest>

#include <boost/property_tree/xml_parser.hpp>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>

using Node = boost::property_tree::wptree;

namespace {

using testsupport::q;
using testsupport::w;

// Reads the whole file as raw bytes; binary mode keeps line ends as written, and a file that
// cannot be opened gives an empty string.
std::string readBytes(const QString &path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the permission bits of a file, or -1 when it cannot be stat'ed, so a missing file never
// compares equal to a real mode.
int fileMode(const QString &path)
{
    struct stat st{};
    if (::stat(path.toStdString().c_str(), &st) != 0)
        return -1;
    // The mask 07777 keeps the set-id and sticky bits as well as rwx; a file that only its owner
    // may read and write gives 0600.
    return static_cast<int>(st.st_mode & 07777);
}

// A record's XML form as text: the record forms are checked on their own,
// here they only tell whether two records hold the same.
template <class T>
QString form(const T &record)
{
    // A fresh node per call, so two records compare equal exactly when Save writes the same
    // elements, attributes and values for both.
    Node node;
    record.Save(node);
    std::wostringstream out;
    boost::property_tree::write_xml(out, node);
    return q(out.str());
}

// Everything the controller file holds, field by field.
QStringList fileContent(const JxKYRController &c)
{
    // The list is compared element by element, so the order of these entries and of the loops
    // below also checks that counts and ordering of modes, tasks and lists survive.
    QStringList out;
    out << "Controller_Name=" + q(c.Controller_Name) << QString("Address=%1").arg(c.Address)
        << QString("Controller_Type=%1").arg(c.Controller_Type) << "BarCode=" + q(c.BarCode)
        << QString("CommMode=%1 NetMode=%2").arg(c.CommMode).arg(c.NetMode) << "NetLocalIP=" + q(c.NetLocalIP)
        << "APLocalIP=" + q(c.APLocalIP);
    // QString::arg with several strings fills that many of the lowest placeholders at once:
    // socketmode takes %1, the four addresses %2 to %5, port %6, customip %7, customport %8 and
    // TcpUsable %9.
    out << QString("net=%1 %2 %3 %4 %5 %6 %7 %8 Tcp=%9")
               .arg(c.net->socketmode)
               .arg(q(c.net->macaddress), q(c.net->ip), q(c.net->subnetmask), q(c.net->gateway))
               .arg(c.net->port)
               .arg(q(c.net->customip))
               .arg(c.net->customport)
               .arg(c.net->TcpUsable)
        << QString("Broad=%1").arg(c.net->BroadUsable);
    // Dereferences net, serial, ap and CurrentMode, so it may only be called on controllers where
    // all four are set.
    out << QString("serial=%1 %2 %3").arg(q(c.serial->serialport)).arg(c.serial->baudrate).arg(c.serial->screenno);
    out << QString("ap=%1 %2 %3 %4 %5 %6 %7 %8")
               .arg(q(c.ap->apssid))
               .arg(c.ap->apsecret)
               .arg(q(c.ap->appassword))
               .arg(c.ap->apchannel)
               .arg(q(c.ap->apip))
               .arg(c.ap->apport)
               .arg(c.ap->baudrate)
               .arg(c.ap->apenable);
    // Nine values fill %1 to %9 in order; VGA_X and VGA_Y go in a separate entry.
    out << QString("kyr=%1 %2 %3 %4 %5 %6 %7 %8 %9")
               .arg(c.USB_PicTime)
               .arg(c.CycleList_State)
               .arg(c.TestPattern)
               .arg(c.LCDLanguage)
               .arg(c.LCDBrightness)
               .arg(c.LOGO_Type)
               .arg(c.Keyboard_Lock)
               .arg(c.WIFI_Hide)
               .arg(c.UserMode_Ord)
        << QString("VGA=%1,%2").arg(c.VGA_X).arg(c.VGA_Y);
    // The settings records are compared through their saved XML text, not field by field.
    out << "CurrentMode=" + form(*c.CurrentMode);
    for (const auto &m : c.UserModes)
        out << "UserMode=" + form(*m);
    for (const auto &t : c.Tasks)
        out << "Task=" + form(*t);
    for (const auto &l : c.CycleLists)
        out << "CycleList=" + form(*l);
    return out;
}

// The root element of a controller file, or an empty tree.
Node loadRoot(const QString &path)
{
    Node tree;
    // A file that fails to load gives an empty tree rather than a throw, and get_child with a
    // default gives an empty tree when there is no "jxkyr"; callers test root.empty().
    if (!LoadXmlFile(w(path), tree))
        return Node();
    return tree.get_child(L"jxkyr", Node());
}

Node writtenRoot(JxKYRController &c)
{
    Node tree;
    c.WriteRecord(tree);
    // get_child without a default throws if WriteRecord wrote no "jxkyr" element, which fails the
    // calling test.
    return tree.get_child(L"jxkyr");
}

// The controller class a file's "Protocol" names, built from the file (a
// base controller for -1).
std::unique_ptr<JxKYRController> readAs(int protocol, const Node &root)
{
    // NewFamilyController gives null when the protocol has no family class, as for the base
    // protocol -1, and then a plain controller is read from the same root.
    std::unique_ptr<JxKYRController> c = NewFamilyController(protocol, root);
    // std::move is needed because the two branches must have the same type, and an lvalue
    // unique_ptr cannot be copied.
    return c ? std::move(c) : std::make_unique<JxKYRController>(root);
}

std::unique_ptr<JxKYRController> freshOf(int protocol, uint16_t type)
{
    // Same fallback as readAs, but building a fresh controller of the given type instead of
    // reading a file.
    std::unique_ptr<JxKYRController> c = NewFamilyController(protocol, type, 0, false);
    return c ? std::move(c) : std::make_unique<JxKYRController>(type, 0, 0, false);
}

// Sets every field the file holds to a value unlike its default, and the
// fields it does not hold as well.
void fillEverything(JxKYRController &c)
{
    // custname is set although the file does not keep it, so the load test can show it comes back
    // empty.
    c.custname = L"舞台左";
    c.CommMode = KYR_COMM_NETWORK;
    c.NetMode = KYR_NET_TCP;
    c.NetLocalIP = L"127.0.0.1";
    c.APLocalIP = L"10.77.0.1";
    // Each flag is set opposite to what a bare "net" section reads back (broadcast on, TCP off),
    // so a lost value shows.
    c.net->socketmode = true;
    c.net->macaddress = L"00-1A-2B-3C-4D-5E";
    c.net->ip = L"192.168.5.20";
    c.net->subnetmask = L"255.255.0.0";
    c.net->gateway = L"192.168.5.1";
    c.net->port = 5010;
    c.net->customip = L"10.0.0.9";
    c.net->customport = 6001;
    c.net->TcpUsable = true;
    c.net->BroadUsable = false;
    c.serial->serialport = L"/dev/ttyUSB1";
    c.serial->baudrate = 57600;
    c.serial->screenno = 3;
    c.ap->apssid = L"展厅无线";
    c.ap->apsecret = 3;
    // The password holds <, >, & and a double quote, so the writer must escape them and the reader
    // restore them.
    c.ap->appassword = L"密<码>&\"1";
    c.ap->apchannel = 11;
    c.ap->apip = L"192.168.4.1";
    c.ap->apport = 8899;
    c.ap->baudrate = 921600;
    c.ap->apenable = 0;
    c.Address = 7;
    c.BarCode = L"BC-条码-01";
    c.USB_PicTime = 9;
    c.CycleList_State = 2;
    c.TestPattern = 4;
    c.LCDLanguage = 1;
    c.LCDBrightness = 77;
    c.LOGO_Type = 2;
    c.Keyboard_Lock = true;
    c.WIFI_Hide = true;
    c.UserMode_Ord = 3;
    // Negative VGA offsets check that signed values round-trip through the file.
    c.VGA_X = -12;
    c.VGA_Y = -300;

    JxKYRModeParas &m = *c.CurrentMode;
    m.LED_W = 1920;
    m.LED_H = 1080;
    m.LED_Freq = 50;
    m.Window_Mode = 1;
    m.Birghtness = 61;
    m.Audio_Status = false;
    m.Audio_Volume = 33;
    // QVERIFY returns from this helper on failure; the test is still marked failed, but the
    // caller's remaining steps run.
    QVERIFY(m.GetWindow(1));
    m.GetWindow(1)->Window_CustName = L"窗口二";
    m.GetWindow(1)->Window_BlackScreen = true;
    // Adds a crop so the current mode's crop list is not empty when compared through form().
    m.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(2, 0, 10, 20, 300, 200, true, L"裁剪"));

    // Index 2 below needs at least three user-mode slots, which the fresh controller takes from
    // its model.
    QVERIFY(c.UserModes.size() > 2);
    // sizeof gives the byte count directly because the elements are uint8_t, so SetData receives
    // 8.
    const uint8_t image[] = {0xAA, 0xAA, 0x01, 0x02, 0x5A, 0xA5, 0x00, 0xFF};
    c.UserModes[2]->SetData(image, sizeof image);
    c.UserModes[2]->UserMode_Status = true;
    c.UserModes[2]->UserMode_CustName = L"开场";
    c.UserModes[2]->UserMode_RAMAddr = 0x3000;

    // Two tasks with ids 0 and 1 and different repeat cycles, contents and time texts, so a swap
    // in order or a lost task changes the compared list.
    for (uint16_t i = 0; i < 2; ++i) {
        auto task = std::make_unique<JxKYRTask>();
        task->Task_ID = i;
        task->Task_State = 1;
        task->Task_RepeatCycle = 2 + i;
        task->Task_DateTime = L"2024-05-0" + std::to_wstring(i + 1) + L" 08:30:00";
        task->Task_Week = 0x55;
        task->Task_Mode = 1;
        task->Task_Content = 4 + i;
        task->Task_RepeatByte1 = 7;
        task->Task_RepeatByte2 = 8;
        c.Tasks.push_back(std::move(task));
    }
    // List i holds i + 1 items: list 0 has index 3 with blank 10, list 1 has indexes 3 and 4 with
    // blanks 10 and 20.
    for (uint16_t i = 0; i < 2; ++i) {
        auto list = std::make_unique<JxKYRCycleList>();
        for (uint16_t k = 0; k <= i; ++k) {
            auto item = std::make_unique<JxKYRCycleItem>();
            item->CycleItem_Type = 1;
            item->CycleItem_Index = k + 3;
            item->CycleItem_Blank = 10 * (k + 1);
            list->m_vecItem.push_back(std::move(item));
        }
        c.CycleLists.push_back(std::move(list));
    }

    // Not kept in the file.
    c.LogoPath = L"/home/op/logo.bmp";
    // Connected and Progress are set away from their defaults so the load test can show they are
    // not restored from the file.
    c.Connected = true;
    c.Progress.percent = 40.0f;
    c.Progress.stage = STEP_READ_MODE_PARAMS;
}

// A small controller file written by hand, for the reader's edge cases.
Node rootFromText(const std::string &xml)
{
    // The text is turned into a wide string via QString, reading it as UTF-8; read_xml throws on
    // malformed XML and get_child throws if there is no "jxkyr" root.
    std::wistringstream in(QString::fromStdString(xml).toStdWString());
    Node tree;
    boost::property_tree::read_xml(in, tree);
    return tree.get_child(L"jxkyr");
}

} // namespace

class ControllerFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_app;   // application folder: the shipped models and one without a device type
    QTemporaryDir m_dir;   // where the controller files go

    // Names are relative to the files folder, and may include subfolders that do not exist yet.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Runs once before all test functions; the catalogue is built from this folder, so every
    // controller made below resolves models against the copied files.
    void initTestCase()
    {
        QVERIFY(m_app.isValid() && m_dir.isValid());
        QVERIFY(QDir(m_app.path()).mkpath("Configuration"));
        const QDir shipped(QString::fromStdString(testsupport::sourcePath("Configuration")));
        for (const QString &name : shipped.entryList({"*.xml"}, QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(name), m_app.filePath("Configuration/" + name)));
        // The fixture is copied as NoType.xml so the model-resolution row naming "NoType" finds a
        // model file that has no device type.
        QVERIFY(QFile::copy(QString::fromStdString(testsupport::fixturePath("config/Configuration/NoKyr.xml")),
                            m_app.filePath("Configuration/NoType.xml")));
        QVERIFY(InitDeviceCatalog(w(m_app.path())));
    }

    void everyFieldSavesAndLoadsBackEqual()
    {
        // Type 27730 resolves to the model KYR-T32, as the capability check at the end of this
        // test relies on.
        JxKYRController original(27730, 0, 0, false);
        fillEverything(original);
        // Save must create the missing folders one and two before it writes the file.
        const QString file = path("one/two/every.jxvpct");   // the folders do not exist yet
        QCOMPARE(original.Save(w(file)), RC_OK);
        QCOMPARE(fileMode(file), 0600);

        const Node root = loadRoot(file);
        QVERIFY(!root.empty());
        JxKYRController loaded(root);
        // Every field in the file, the settings records included, must read back equal.
        QCOMPARE(fileContent(loaded), fileContent(original));

        // Not in the file: the project's id and name (a new id stands in until
        // the project sets it), the logo path, the
        // connected flag, the progress record; the capability record is the
        // model's own again.
        QVERIFY(loaded.id != original.id);
        QVERIFY(loaded.custname.empty());
        QVERIFY(loaded.LogoPath.empty());
        QCOMPARE(loaded.Connected, false);
        float percent = -1, speed = -1;
        int stage = -1;
        uint16_t step = 1;
        // The out values start at sentinels (-1, 1) so the check shows GetProgress overwrote them
        // with the fresh progress record.
        loaded.GetProgress(percent, speed, stage, step);
        QCOMPARE(percent, 0.0f);
        QCOMPARE(stage, 0);
        // A capability record built for KYR-T32 serves as reference; only Max_Width is compared.
        QCOMPARE(loaded.DeviceCaps->Max_Width, JxKYRDeviceCaps(L"KYR-T32", -1).Max_Width);
        QCOMPARE(loaded.GetProtocol(), KYR_PROTOCOL_BASE);
    }

    // The access point's baud rate 0 is saved as no key and opened as the
    // default: the file changes once, on the save after, and then stays.
    void accessPointBaudRateZeroSettles()
    {
        JxKYRController original(27730, 0, 0, false);
        // Zero is not written; reading the missing key gives 57600, and that value is written on
        // the next save.
        original.ap->baudrate = 0;
        QCOMPARE(original.Save(w(path("baud0.jxvpct"))), RC_OK);
        JxKYRController once(loadRoot(path("baud0.jxvpct")));
        QCOMPARE(once.ap->baudrate, 57600);
        QCOMPARE(once.Save(w(path("baud1.jxvpct"))), RC_OK);
        JxKYRController twice(loadRoot(path("baud1.jxvpct")));
        // The second file reads back exactly as the first load did, so the value changes once and
        // is then stable.
        QCOMPARE(fileContent(twice), fileContent(once));
    }

    void fileIsTabIndentedUtf8()
    {
        JxKYRController c(27730, 0, 0, false);
        fillEverything(c);
        const QString file = path("bytes.jxvpct");
        QCOMPARE(c.Save(w(file)), RC_OK);
        // The whole file is read as bytes to check layout and encoding, not just the parsed
        // values.
        const std::string bytes = readBytes(file);

        // The file starts with the declaration and root, then one tab per level, with Protocol
        // written between Address and Controller_Type.
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<jxkyr>\n"
                                 "\t<Controller_Name>KYR-T32</Controller_Name>\n"
                                 "\t<Address>7</Address>\n"
                                 "\t<Protocol>-1</Protocol>\n"
                                 "\t<Controller_Type>27730</Controller_Type>\n";
        // substr stops at the string's end, so a short file gives a shorter prefix and the
        // comparison fails instead of throwing.
        QCOMPARE(QByteArray::fromStdString(bytes.substr(0, head.size())), QByteArray::fromStdString(head));
        // "展厅无线" as UTF-8, two levels deep.
        const std::string ssid = "\t\t<apssid>\xE5\xB1\x95\xE5\x8E\x85\xE6\x97\xA0\xE7\xBA\xBF</apssid>\n";
        QVERIFY(bytes.find(ssid) != std::string::npos);
        // BroadUsable is written before TcpUsable, booleans as true and false, and the net element
        // closes one tab in.
        QVERIFY(bytes.find("\t\t<BroadUsable>false</BroadUsable>\n\t\t<TcpUsable>true</TcpUsable>\n\t</net>") !=
                std::string::npos);
        // The kyr settings are attributes in this fixed order, and the CurrentMode element follows
        // straight after the opening tag, two tabs in.
        QVERIFY(bytes.find("\t<kyr USB_PicTime=\"9\" CycleList_State=\"2\" TestPattern=\"4\" LCDLanguage=\"1\" "
                           "LCDBrightness=\"77\" LOGO_Type=\"2\" Keyboard_Lock=\"true\" WIFI_Hide=\"true\" "
                           "UserMode_Ord=\"3\" VGA_X=\"-12\" VGA_Y=\"-300\">\n\t\t<CurrentMode ") != std::string::npos);
        QVERIFY(bytes.find("\t\t\t<UserMode ") != std::string::npos);
        // fillEverything stores no value with four blanks in a row, so finding any would mean
        // blanks were used for indentation.
        QVERIFY(bytes.find("    ") == std::string::npos);   // never blanks for indentation
        QVERIFY(bytes.find("PID") != std::string::npos);
    }

    void everyClassWritesItsProtocolAndReadsItsOwnFile_data()
    {
        // Each row gives a family's protocol, a device type of that family and the model name the
        // catalogue gives for it.
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("model");
        QTest::newRow("base") << KYR_PROTOCOL_BASE << 27730 << "KYR-T32";
        QTest::newRow("second family") << KYR_PROTOCOL_RW << 20752 << "KYR-R20";
        QTest::newRow("third family") << KYR_PROTOCOL_DN << 21008 << "KYR-D30";
        QTest::newRow("fourth family") << KYR_PROTOCOL_Z << 27714 << "KYR-T12";
    }

    void everyClassWritesItsProtocolAndReadsItsOwnFile()
    {
        QFETCH(int, protocol);
        QFETCH(int, type);
        QFETCH(QString, model);
        // The fresh controller must already report the row's protocol and model before anything is
        // saved.
        std::unique_ptr<JxKYRController> c = freshOf(protocol, static_cast<uint16_t>(type));
        QCOMPARE(c->GetProtocol(), protocol);
        QCOMPARE(q(c->Controller_Name), model);
        // Two values off their defaults, so the read-back comparison shows the file's values were
        // used.
        c->LCDBrightness = 12;
        c->CurrentMode->LED_W = 1600;
        const QString file = path(QString("protocol%1.jxvpct").arg(protocol));
        QCOMPARE(c->Save(w(file)), RC_OK);

        const Node root = loadRoot(file);
        // The stored Protocol is read as text and compared with the number's decimal form, for the
        // base's -1 too.
        const QString stored = q(root.get<std::wstring>(L"Protocol"));
        QCOMPARE(stored, QString::number(protocol));
        // The class is chosen from the stored number alone, the way a project would open the file.
        std::unique_ptr<JxKYRController> back = readAs(stored.toInt(), root);
        QCOMPARE(back->GetProtocol(), protocol);
        QCOMPARE(fileContent(*back), fileContent(*c));
    }

    // A save writes the controller's bytes without building its tree: they
    // are the bytes of the tree slot 22 writes, for every family, for a
    // controller without settings records, and for values the writer must
    // escape or mend.
    void savedBytesAreTheTreeWritten_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("type");
        // The odd row also sets values the writer must escape, leave out or mend.
        QTest::addColumn<bool>("odd");
        QTest::newRow("base, every field") << KYR_PROTOCOL_BASE << 27730 << false;
        QTest::newRow("second family") << KYR_PROTOCOL_RW << 20752 << false;
        QTest::newRow("third family") << KYR_PROTOCOL_DN << 21008 << false;
        // The odd row pairs the fourth family's protocol with type 27730, the base model's type.
        QTest::newRow("fourth family, odd values") << KYR_PROTOCOL_Z << 27730 << true;
    }
    void savedBytesAreTheTreeWritten()
    {
        QFETCH(int, protocol);
        QFETCH(int, type);
        QFETCH(bool, odd);
        std::unique_ptr<JxKYRController> c = freshOf(protocol, static_cast<uint16_t>(type));
        fillEverything(*c);
        if (odd) {
            // With serial reset to null the writer must cope with a missing serial record;
            // fileContent is not used on this controller.
            c->serial.reset();
            c->Controller_Name = std::wstring(L"  ");
            // The explicit length keeps the embedded NUL and the characters after it, which a
            // plain literal would end at.
            c->BarCode = std::wstring(L"a\0<b>", 5);
            c->ap->apssid = L" ";
            c->CurrentMode->GetWindow(0)->Window_CustName = std::wstring(L"'\"&\0", 4);
            c->CurrentMode->m_pOCH = std::make_unique<JxKYROCH>();
            // An empty image in slot 0 and a 4096-byte image in slot 1 cover both ends of the
            // data's size.
            c->UserModes[0]->SetData(nullptr, 0);
            std::vector<uint8_t> full(4096, 0x5A);
            c->UserModes[1]->SetData(full.data(), full.size());
            // A cycle list without items is added after the two filled ones.
            c->CycleLists.push_back(std::make_unique<JxKYRCycleList>());
        }
        Node tree;
        c->WriteRecord(tree);
        std::string expected;
        // XmlFileBytes renders the tree as a save would, and its bytes are the reference for both
        // FileBytes and the saved file.
        QVERIFY(XmlFileBytes(tree, expected));
        QCOMPARE(QByteArray::fromStdString(c->FileBytes()), QByteArray::fromStdString(expected));
        const QString file = path(QString("bytes%1.jxvpct").arg(protocol));
        QCOMPARE(c->Save(w(file)), RC_OK);
        // The file on disk must hold exactly those bytes, with nothing added around them.
        QCOMPARE(QByteArray::fromStdString(readBytes(file)), QByteArray::fromStdString(expected));
    }

    void seventyUserModesLoadAsSixtyFour()
    {
        JxKYRController c(27730, 0, 0, false);
        // The model's slots are dropped so exactly 70 user modes with ids 0 to 69 are written.
        c.UserModes.clear();
        for (uint16_t i = 0; i < 70; ++i)
            c.UserModes.push_back(std::make_unique<JxKYRUserMode>(i));
        Node root = writtenRoot(c);
        QCOMPARE(root.get_child(L"kyr.UserModes").count(L"UserMode"), std::size_t(70));
        // Comments and other names among them are no user modes.
        root.get_child(L"kyr.UserModes").push_front(Node::value_type(L"<xmlcomment>", Node(L" note ")));
        root.get_child(L"kyr.UserModes").push_front(Node::value_type(L"Other", Node()));

        JxKYRController loaded(root);
        // Only the first 64 user-mode elements are read; ids 0 to 63 show the two extra nodes were
        // skipped and did not use up a place.
        QCOMPARE(loaded.UserModes.size(), std::size_t(64));
        QCOMPARE(loaded.UserModes.front()->UserMode_ID, uint16_t(0));
        QCOMPARE(loaded.UserModes.back()->UserMode_ID, uint16_t(63));
    }

    // What a file without a section gives.
    void missingSections()
    {
        // The fresh controller of type 27714 is the reference for the defaults that a file without
        // sections must give.
        JxKYRController fresh(27714, 0, 0xFFFF, false);

        // Without "kyr": a fresh controller's settings, parameters and empty
        // user-mode slots.
        Node root = rootFromText("<jxkyr><Controller_Type>27714</Controller_Type></jxkyr>");
        JxKYRController bare(root);
        QCOMPARE(q(bare.Controller_Name), QString("KYR-T12"));
        QCOMPARE(bare.LCDBrightness, uint16_t(50));
        QCOMPARE(bare.USB_PicTime, uint16_t(1));
        QCOMPARE(form(*bare.CurrentMode), form(*fresh.CurrentMode));
        QCOMPARE(bare.UserModes.size(), fresh.UserModes.size());
        QVERIFY(!bare.UserModes.empty());
        QVERIFY(bare.Tasks.empty() && bare.CycleLists.empty());
        QCOMPARE(bare.Address, uint16_t(1));
        QCOMPARE(q(bare.NetLocalIP), QString("0.0.0.0"));

        // No "serial": no port is named (a Windows default would name no
        // device here); no "net" or "ap": the fresh records.
        QCOMPARE(q(bare.serial->serialport), QString());
        QCOMPARE(bare.serial->baudrate, 115200);
        QCOMPARE(q(bare.net->ip), QString("192.168.1.100"));
        QCOMPARE(q(bare.net->gateway), QString("192.168.1.1"));
        QCOMPARE(q(bare.net->subnetmask), QString("255.255.255.0"));
        QCOMPARE(q(bare.ap->apip), QString("192.168.1.101"));

        // "kyr" without "CurrentMode": its attributes, the default parameters;
        // no "UserModes" element: no user modes. A "net" without the two
        // flags reads broadcast on, TCP off.
        root = rootFromText("<jxkyr><Controller_Type>27714</Controller_Type><net><ip>10.1.1.1</ip></net>"
                            "<kyr LCDBrightness=\"20\"/></jxkyr>");
        JxKYRController noMode(root);
        QCOMPARE(noMode.LCDBrightness, uint16_t(20));
        QCOMPARE(form(*noMode.CurrentMode), form(*fresh.CurrentMode));
        QVERIFY(noMode.UserModes.empty());
        QCOMPARE(q(noMode.net->ip), QString("10.1.1.1"));
        QCOMPARE(noMode.net->BroadUsable, true);
        QCOMPARE(noMode.net->TcpUsable, false);

        // A family's file gets that family's defaults.
        JxRwController rwFresh(20752, 0, false);
        // Read from a file through the family class, the current mode gets the same defaults as a
        // fresh JxRwController, not the base class's.
        JxRwController rw(rootFromText("<jxkyr><Controller_Type>20752</Controller_Type><kyr/></jxkyr>"));
        QCOMPARE(form(*rw.CurrentMode), form(*rwFresh.CurrentMode));
    }

    void modelResolution_data()
    {
        // Each row stores these elements inside jxkyr and expects the resolved type and model
        // name.
        QTest::addColumn<QString>("stored");   // children of jxkyr
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("model");
        // The type is known, so the catalogue's name for 20752 replaces the stored name KYR-D30.
        QTest::newRow("catalogue name wins") << "<Controller_Type>20752</Controller_Type>"
                                                "<Controller_Name>KYR-D30</Controller_Name>"
                                             << 20752 << "KYR-R20";
        // An unknown type falls back on the model file named by the stored name, which gives type
        // 21008.
        QTest::newRow("unknown type, model file gives it") << "<Controller_Type>999</Controller_Type>"
                                                              "<Controller_Name>KYR-D30</Controller_Name>"
                                                           << 21008 << "KYR-D30";
        // When the named model file has no type, the default type 27730 and its model KYR-T32 are
        // used.
        QTest::newRow("model file without a type") << "<Controller_Type>999</Controller_Type>"
                                                      "<Controller_Name>NoType</Controller_Name>"
                                                   << 27730 << "KYR-T32";
        QTest::newRow("no such model") << "<Controller_Type>999</Controller_Type>"
                                          "<Controller_Name>KYR-X99</Controller_Name>"
                                       << 27730 << "KYR-T32";
        QTest::newRow("nothing stored") << "" << 27730 << "KYR-T32";
        // Names that climb out of the folder or contain a slash are not looked up and give the
        // default model.
        QTest::newRow("name leaving the folder") << "<Controller_Name>../Configuration/KYR-D30</Controller_Name>"
                                                 << 27730 << "KYR-T32";
        QTest::newRow("name with a slash") << "<Controller_Name>x/KYR-D30</Controller_Name>" << 27730
                                           << "KYR-T32";
        QTest::newRow("empty name") << "<Controller_Type>999</Controller_Type><Controller_Name></Controller_Name>"
                                    << 27730 << "KYR-T32";
    }

    void modelResolution()
    {
        QFETCH(QString, stored);
        QFETCH(int, type);
        QFETCH(QString, model);
        // The controller is built straight from the text, without any file on disk.
        JxKYRController c(rootFromText("<jxkyr>" + stored.toStdString() + "</jxkyr>"));
        QCOMPARE(int(c.Controller_Type), type);
        QCOMPARE(q(c.Controller_Name), model);
        // The capability record belongs to the model found.
        QCOMPARE(c.DeviceCaps->Max_Width, JxKYRDeviceCaps(w(model), -1).Max_Width);
    }

    // Damaged values take their defaults; nothing throws.
    void damagedValuesGiveDefaults()
    {
        // Each value here fails to parse, is out of range or is empty; the test only passes if the
        // constructor reads it without throwing.
        const Node root = rootFromText(
            "<jxkyr><Address>abc</Address><Controller_Type>27730x</Controller_Type><CommMode>-1</CommMode>"
            "<NetMode>70000</NetMode><net><port>x</port><BroadUsable>maybe</BroadUsable>"
            "<TcpUsable>1</TcpUsable></net><serial><baudrate>fast</baudrate></serial>"
            "<kyr LCDBrightness=\"-3\" VGA_X=\"40000\" VGA_Y=\" -7 \" Keyboard_Lock=\"yes\" WIFI_Hide=\"1\" "
            "USB_PicTime=\"\"><CurrentMode LED_W=\"wide\"/><UserModes><UserMode UserMode_ID=\"q\">"
            "<UserMode_Data>ZZ</UserMode_Data></UserMode></UserModes></kyr></jxkyr>");
        JxKYRController c(root);
        // "abc" gives the default address 1; -1 and 70000 do not fit the unsigned 16-bit modes, so
        // both give 0.
        QCOMPARE(c.Address, uint16_t(1));
        QCOMPARE(c.Controller_Type, uint16_t(27730));   // fell back: no type stored that parses
        QCOMPARE(c.CommMode, uint16_t(0));
        QCOMPARE(c.NetMode, uint16_t(0));
        // A port that does not parse gives 5005; "maybe" keeps the broadcast default of true,
        // while "1" is read as true for TCP.
        QCOMPARE(c.net->port, 5005);
        QCOMPARE(c.net->BroadUsable, true);
        QCOMPARE(c.net->TcpUsable, true);
        // A serial section with a damaged baud rate gives 57600, while a file with no serial
        // section gives 115200.
        QCOMPARE(c.serial->baudrate, 57600);
        // -3 does not fit an unsigned brightness, so it takes 50; 40000 exceeds the int16_t range,
        // so VGA_X takes 0.
        QCOMPARE(c.LCDBrightness, uint16_t(50));
        QCOMPARE(c.VGA_X, int16_t(0));
        // Blanks around " -7 " are ignored and the value is kept.
        QCOMPARE(c.VGA_Y, int16_t(-7));
        // "yes" is not read as true while "1" is, and an empty USB_PicTime takes the default 1.
        QCOMPARE(c.Keyboard_Lock, false);
        QCOMPARE(c.WIFI_Hide, true);
        QCOMPARE(c.USB_PicTime, uint16_t(1));
        // The one user mode is kept despite its unparsed id and invalid data.
        QCOMPARE(c.UserModes.size(), std::size_t(1));
    }

    void readKyrSectionWithoutKyrChangesNothing()
    {
        JxKYRController c(27730, 0, 0, false);
        fillEverything(c);
        const QStringList before = fileContent(c);
        // The root has Address and a CurrentMode but no "kyr", so the call fails without touching
        // the controller, not even its address.
        QCOMPARE(c.ReadKyrSection(rootFromText("<jxkyr><Address>9</Address><CurrentMode/></jxkyr>")),
                 RC_CONFIG_UNREADABLE);
        QCOMPARE(fileContent(c), before);
    }

    void readKyrSectionAppliesTheFile()
    {
        JxKYRController c(27730, 0, 0, false);
        fillEverything(c);
        // Slot 7 is used below, so the model must give at least nine user modes.
        QVERIFY(c.UserModes.size() > 8);
        const QString modeSeven = form(*c.UserModes[7]);
        const QString firstTask = form(*c.Tasks[0]);
        const std::size_t userModes = c.UserModes.size();

        // The file: a processor part with one user mode (id 7), one task for
        // id 1, one for an id nobody has, and one timed-switch list.
        JxKYRController other(27730, 0, 0, false);
        other.LCDBrightness = 99;
        other.VGA_X = -40;
        other.CurrentMode->LED_W = 2048;
        // The other controller's written tree serves as the file, with brightness, VGA_X and width
        // changed so their source can be told apart.
        Node root = writtenRoot(other);
        Node &kyr = root.get_child(L"kyr");
        // With LCDBrightness removed and TestPattern unparseable, both must keep the controller's
        // values.
        kyr.get_child(L"<xmlattr>").erase(L"LCDBrightness");
        kyr.get_child(L"<xmlattr>").put(L"TestPattern", L"junk");
        Node &modes = kyr.get_child(L"UserModes");
        // The file's user modes are replaced by two: one for slot 7 and one with id 200.
        modes.clear();
        JxKYRUserMode seven(7);
        const uint8_t image[] = {1, 2, 3};
        seven.SetData(image, 3);
        seven.UserMode_Status = true;
        seven.UserMode_CustName = L"七";
        seven.Save(modes.add_child(L"UserMode", Node()));
        // The id 200 matches no slot, so this mode must be dropped, not added.
        JxKYRUserMode stranger(200);
        stranger.UserMode_CustName = L"nobody";
        stranger.Save(modes.add_child(L"UserMode", Node()));
        Node &tasks = kyr.add_child(L"Tasks", Node());
        JxKYRTask task;
        task.Task_ID = 1;
        task.Task_Content = 42;
        task.Save(tasks.add_child(L"Task", Node()));
        // The same task object is saved again with id 77, an id the controller does not have.
        task.Task_ID = 77;
        task.Save(tasks.add_child(L"Task", Node()));
        Node &cycles = kyr.add_child(L"CycleLists", Node());
        // The list's only child is an element named "CycleList" with CycleItem_Index 5; the checks
        // below show it read as one item with that index.
        cycles.add_child(L"CycleList", Node()).add_child(L"CycleList", Node()).put(L"<xmlattr>.CycleItem_Index", 5);

        QCOMPARE(c.ReadKyrSection(root), RC_OK);
        // Missing and unconvertible attributes keep 77 and 4 from fillEverything, while present
        // ones, VGA_X and the current mode's width, are taken.
        QCOMPARE(c.LCDBrightness, uint16_t(77));   // missing: kept
        QCOMPARE(c.TestPattern, uint16_t(4));      // unconvertible: kept
        QCOMPARE(c.VGA_X, int16_t(-40));
        QCOMPARE(c.CurrentMode->LED_W, uint16_t(2048));
        // User modes are updated by id in place; their number never changes.
        QCOMPARE(c.UserModes.size(), userModes);
        QVERIFY(form(*c.UserModes[7]) != modeSeven);
        QCOMPARE(q(c.UserModes[7]->UserMode_CustName), QString("七"));
        QCOMPARE(c.UserModes[7]->UserMode_DataLen, uint32_t(3));
        for (const auto &m : c.UserModes)
            QVERIFY(m->UserMode_CustName != L"nobody");
        // Tasks are matched by id: task 0 stays as it was, task 1 takes content 42, and id 77 adds
        // no task.
        QCOMPARE(c.Tasks.size(), std::size_t(2));
        QCOMPARE(form(*c.Tasks[0]), firstTask);
        QCOMPARE(c.Tasks[1]->Task_Content, uint16_t(42));
        // The file's cycle lists replace the controller's two with its one.
        QCOMPARE(c.CycleLists.size(), std::size_t(1));
        QCOMPARE(c.CycleLists[0]->m_vecItem.size(), std::size_t(1));
        QCOMPARE(c.CycleLists[0]->m_vecItem[0]->CycleItem_Index, uint16_t(5));
        // Connection and identity are not the "kyr" element's.
        QCOMPARE(c.Address, uint16_t(7));
        QCOMPARE(q(c.ap->apssid), QString("展厅无线"));
    }

    // A save that fails half-way leaves the previous file whole and no
    // temporary file behind.
    void failedSaveKeepsThePreviousFile()
    {
        JxKYRController c(27730, 0, 0, false);
        fillEverything(c);
        const QString file = path("kept.jxvpct");
        QCOMPARE(c.Save(w(file)), RC_OK);
        const std::string previous = readBytes(file);
        // The first file is bigger than 4096 bytes, so a 1 KiB limit is sure to cut the next save
        // short.
        QVERIFY(previous.size() > 4096);

        // The file system refuses to let the file grow past 1 KiB: the
        // temporary file is cut off while it is written.
        c.LCDBrightness = 1;
        struct rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // A write past RLIMIT_FSIZE raises SIGXFSZ, which would end the process; ignoring it makes
        // the write fail instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const int rc = c.Save(w(file));
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(rc, RC_FILE_OPEN_FAILED);
        QVERIFY(readBytes(file) == previous);
        // Only the real file matches the pattern afterwards, so no partly written temporary file
        // is left next to it.
        QCOMPARE(QDir(m_dir.path()).entryList({"kept.jxvpct*"}, QDir::Files), QStringList{"kept.jxvpct"});

        // The next save goes through and the file stays the owner's only,
        // even when someone opened it up meanwhile.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::ReadOther));
        QCOMPARE(fileMode(file), 0644);
        QCOMPARE(c.Save(w(file)), RC_OK);
        QCOMPARE(fileMode(file), 0600);
        // The new value 1 is in the file, so this save replaced the one kept after the failure.
        QCOMPARE(JxKYRController(loadRoot(file)).LCDBrightness, uint16_t(1));
    }

    void saveFailures_data()
    {
        // Each row names a save target and something made first that blocks it, or nothing.
        QTest::addColumn<QString>("target");   // below the test folder
        QTest::addColumn<QString>("inTheWay"); // a folder ("dir/") or file made first
        // A folder with a subfolder in it stands where the file should go, so it can be neither
        // opened as a file nor replaced.
        QTest::newRow("a folder where the file goes") << "taken.jxvpct" << "taken.jxvpct/inner/";
        QTest::newRow("a file where the folder goes") << "blocked/x.jxvpct" << "blocked";
        // A target ending in a slash names no file at all.
        QTest::newRow("no file name") << "nameless/" << "";
    }

    void saveFailures()
    {
        QFETCH(QString, target);
        QFETCH(QString, inTheWay);
        // A trailing slash makes a folder; otherwise an empty file is created, and the QFile
        // temporary closes it at once.
        if (inTheWay.endsWith('/'))
            QVERIFY(QDir(m_dir.path()).mkpath(inTheWay));
        else if (!inTheWay.isEmpty())
            QVERIFY(QFile(path(inTheWay)).open(QIODevice::WriteOnly));
        // The folder listing before the save, so the check after shows the failed save left
        // nothing behind and removed nothing.
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        JxKYRController c(27730, 0, 0, false);
        QCOMPARE(c.Save(w(path(target))), RC_FILE_OPEN_FAILED);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // The folder that blocked the save must still be there afterwards.
        if (inTheWay.endsWith('/'))
            QVERIFY(QFileInfo(path(inTheWay)).isDir());
    }

    void backslashesSeparateFolders()
    {
        JxKYRController c(27730, 0, 0, false);
        // Backslashes count as folder separators: the missing folder win is created and the file
        // written inside it.
        QCOMPARE(c.Save(w(m_dir.path() + "\\win\\style.jxvpct")), RC_OK);
        QVERIFY(QFileInfo(path("win/style.jxvpct")).isFile());
        QCOMPARE(fileMode(path("win/style.jxvpct")), 0600);
    }
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(ControllerFileTest)
#include "file_test.moc"
