// Connection settings records: their element forms in the controller file,
// the key order they write, what a damaged file gives, and a real file round
// trip with Chinese texts.

#include "JxCore/Records/JxAPProperty.h"
#include "JxCore/Records/JxNetProperty.h"
#include "JxCore/Records/JxSerialProerty.h"

#include "Protocol/Common/JxHelpers.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <fstream>
#include <iterator>

#include <boost/property_tree/xml_parser.hpp>

#include <sstream>

using Node = boost::property_tree::wptree;

namespace {

using testsupport::q;

// The document a controller file would hold for one record: <name> with the
// record's keys, written with one tab per level as the core's XML files are.
std::wstring toXml(const wchar_t *name, const Node &record)
{
    // Puts the record under one child named name, so the written document has exactly that element
    // as its top element.
    Node root;
    root.add_child(name, record);
    std::wostringstream out;
    // Tab indent, one tab per level, with an utf-8 declaration: this is what produces the kHeader
    // line and the "\t" before each key in the golden texts.
    boost::property_tree::write_xml(out, root,
                                    boost::property_tree::xml_writer_make_settings<std::wstring>(L'\t', 1, L"utf-8"));
    return out.str();
}

// The reverse of toXml. get_child throws if name is missing, so a wrong element name ends the test
// with an exception rather than a failed compare.
Node fromXml(const std::wstring &text, const wchar_t *name)
{
    std::wistringstream in(text);
    Node root;
    boost::property_tree::read_xml(in, root);
    return root.get_child(name);
}

// The declaration write_xml puts before the first element with the settings used in toXml; every
// golden text starts with it.
const wchar_t *kHeader = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // The three-argument constructor takes ip, gateway, mask in that order. Everything else takes
    // its default: port 5005, both flags off, empty MAC and custom IP.
    void netDefaults()
    {
        JxNetProperty net(L"192.168.1.100", L"192.168.1.1", L"255.255.255.0");
        QCOMPARE(q(net.ip), QString("192.168.1.100"));
        QCOMPARE(q(net.gateway), QString("192.168.1.1")); // gateway comes before the mask
        QCOMPARE(q(net.subnetmask), QString("255.255.255.0"));
        QCOMPARE(net.port, 5005);
        QCOMPARE(net.socketmode, false);
        QCOMPARE(net.TcpUsable, false);
        QVERIFY(net.macaddress.empty());
        QVERIFY(net.customip.empty());
    }

    // Sets every field, then checks both the exact key order Save writes and a full read back. The
    // flag is written as 1, not as "true".
    void netGoldenWithCustomIp()
    {
        JxNetProperty net(L"10.0.0.5", L"10.0.0.1", L"255.0.0.0");
        net.socketmode = true;
        net.macaddress = L"00-1A-2B-3C-4D-5E";
        net.port = 6000;
        net.customip = L"10.0.0.9";
        net.customport = 7000;
        net.TcpUsable = true;   // not the record's own keys: never written by Save
        net.BroadUsable = true;
        Node node;
        net.Save(node);
        const std::wstring expected = std::wstring(kHeader) +
            L"<net>\n"
            L"\t<socketmode>1</socketmode>\n"
            L"\t<macaddress>00-1A-2B-3C-4D-5E</macaddress>\n"
            L"\t<ip>10.0.0.5</ip>\n"
            L"\t<subnetmask>255.0.0.0</subnetmask>\n"
            L"\t<gateway>10.0.0.1</gateway>\n"
            L"\t<port>6000</port>\n"
            L"\t<customip>10.0.0.9</customip>\n"
            L"\t<customport>7000</customport>\n"
            L"</net>\n";
        const std::wstring xml = toXml(L"net", node);
        QCOMPARE(q(xml), q(expected));

        // The node constructor reads only keys that are present. TcpUsable and BroadUsable were
        // never written, so back keeps their default false.
        JxNetProperty back(fromXml(xml, L"net"));
        QCOMPARE(back.socketmode, true);
        QCOMPARE(q(back.macaddress), q(net.macaddress));
        QCOMPARE(q(back.ip), q(net.ip));
        QCOMPARE(q(back.subnetmask), q(net.subnetmask));
        QCOMPARE(q(back.gateway), q(net.gateway));
        QCOMPARE(back.port, 6000);
        QCOMPARE(q(back.customip), q(net.customip));
        QCOMPARE(back.customport, 7000);
        QCOMPARE(back.TcpUsable, false); // the controller file sets these itself
    }

    // customport is set, but with customip empty Save writes neither custom key: 7000 is absent
    // from the expected text. An empty MAC is still written, as a self-closing element.
    void netWithoutCustomIpOmitsBothCustomKeys()
    {
        JxNetProperty net(L"192.168.1.100", L"192.168.1.1", L"255.255.255.0");
        net.customport = 7000;
        Node node;
        net.Save(node);
        const std::wstring expected = std::wstring(kHeader) +
            L"<net>\n"
            L"\t<socketmode>0</socketmode>\n"
            L"\t<macaddress/>\n"
            L"\t<ip>192.168.1.100</ip>\n"
            L"\t<subnetmask>255.255.255.0</subnetmask>\n"
            L"\t<gateway>192.168.1.1</gateway>\n"
            L"\t<port>5005</port>\n"
            L"</net>\n";
        QCOMPARE(q(toXml(L"net", node)), q(expected));
    }

    // Only ip is present. Missing string keys read as empty, port falls back to 5005, and
    // socketmode to false.
    void netReadsOnlyWhatIsThere()
    {
        JxNetProperty net(fromXml(L"<net><ip>10.0.0.5</ip></net>", L"net"));
        QCOMPARE(q(net.ip), QString("10.0.0.5"));
        QVERIFY(net.macaddress.empty());
        QVERIFY(net.subnetmask.empty());
        QVERIFY(net.gateway.empty());
        QVERIFY(net.customip.empty());
        QCOMPARE(net.port, 5005);
        QCOMPARE(net.socketmode, false);
    }

    // Any nonzero number reads as true. Save always writes "1", so a file holding 2 is rewritten
    // as 1 on its next save.
    void netSocketModeIsAFlag()
    {
        JxNetProperty net(fromXml(L"<net><socketmode>2</socketmode></net>", L"net"));
        QCOMPARE(net.socketmode, true);
        Node node;
        net.Save(node);
        QCOMPARE(q(node.get<std::wstring>(L"socketmode")), QString("1"));
    }

    // In a property tree an attribute becomes an "<xmlattr>" child and a comment an "<xmlcomment>"
    // child, so port and gateway have children and keep their defaults. Of two ip elements the
    // last wins, and <IP> and <other> match no key.
    void netSkipsElementsWithChildrenAndTakesTheLastDuplicate()
    {
        JxNetProperty net(fromXml(L"<net>"
                                  L"<port unit=\"tcp\">6000</port>"   // has an attribute: not a key
                                  L"<gateway><x>1</x></gateway>"      // has a sub-element: not a key
                                  L"<!-- a comment -->"
                                  L"<ip>10.0.0.1</ip><ip>10.0.0.2</ip>"
                                  L"<IP>10.9.9.9</IP>"                 // keys are case-sensitive
                                  L"<other>1</other>"
                                  L"</net>",
                                  L"net"));
        QCOMPARE(net.port, 5005);
        QVERIFY(net.gateway.empty());
        QCOMPARE(q(net.ip), QString("10.0.0.2"));
    }

    // A damaged number must not stop a controller file from loading: the key
    // keeps the record's default, and the other keys still read.
    void malformedNumbers_data()
    {
        // text is put into every numeric key of the three records; valid says whether it must be
        // accepted, and value is what an accepted text reads as.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "6000" << true << 6000;
        QTest::newRow("plus sign") << "+7" << true << 7;
        QTest::newRow("minus sign") << "-3" << true << -3;
        // INT_MIN is accepted, so the whole int range reads. One above INT_MAX ("too large") is
        // rejected rather than wrapped.
        QTest::newRow("int min") << "-2147483648" << true << INT_MIN;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        // The whole text must be digits with an optional sign: a leading blank or trailing text is
        // refused, although strtol-style parsing would skip the blank and stop at the trailing
        // text.
        QTest::newRow("leading blank") << " 5" << false << 0;
        QTest::newRow("trailing text") << "5x" << false << 0;
        // Only base 10 integers: a hex prefix or a decimal point makes the text invalid, not a
        // partial value.
        QTest::newRow("hex") << "0x10" << false << 0;
        QTest::newRow("fraction") << "5.5" << false << 0;
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("far too large") << "99999999999999999999" << false << 0;
        // A full-width digit is a digit in Unicode but not an ASCII digit, and is refused.
        QTest::newRow("full-width digits") << QString::fromUtf8("５") << false << 0;
    }
    void malformedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const std::wstring t = text.toStdWString();

        // The same text goes into three numeric keys, followed by a valid ip. The ip must still
        // read, proving that one bad key does not stop the others.
        JxNetProperty net(fromXml(L"<net><port>" + t + L"</port><customport>" + t +
                                  L"</customport><socketmode>" + t + L"</socketmode><ip>10.0.0.7</ip></net>",
                                  L"net"));
        // For example, "abc" is invalid, so port stays 5005, while "+7" reads as 7.
        QCOMPARE(net.port, valid ? value : 5005);
        QCOMPARE(net.customport, valid ? value : 5005);
        // socketmode is a flag, so a valid "-3" reads as true; an invalid text leaves it false.
        QCOMPARE(net.socketmode, valid ? value != 0 : false);
        QCOMPARE(q(net.ip), QString("10.0.0.7"));

        // Each AP key has its own default, which a bad text leaves in place: apsecret 0, apchannel
        // 1, apport 5005, baudrate 57600, apenable 1.
        JxAPProperty ap(fromXml(L"<ap><apsecret>" + t + L"</apsecret><apchannel>" + t + L"</apchannel><apport>" + t +
                                L"</apport><baudrate>" + t + L"</baudrate><apenable>" + t +
                                L"</apenable><apssid>Hall</apssid></ap>",
                                L"ap"));
        QCOMPARE(ap.apsecret, valid ? value : 0);
        QCOMPARE(ap.apchannel, valid ? value : 1);
        QCOMPARE(ap.apport, valid ? value : 5005);
        QCOMPARE(ap.baudrate, valid ? value : 57600);
        QCOMPARE(ap.apenable, valid ? value : 1);
        QCOMPARE(q(ap.apssid), QString("Hall"));

        // The serial record defaults to baudrate 57600 and screenno 1, and keeps them on a bad
        // text.
        JxSerialProerty serial(fromXml(L"<serial><baudrate>" + t + L"</baudrate><screenno>" + t +
                                       L"</screenno><serialport>/dev/ttyS0</serialport></serial>",
                                       L"serial"));
        QCOMPARE(serial.baudrate, valid ? value : 57600);
        QCOMPARE(serial.screenno, valid ? value : 1);
        QCOMPARE(q(serial.serialport), QString("/dev/ttyS0"));
    }

    // The one-argument constructor sets only the AP IP; the SSID default is "JX-WiFi", and the
    // password starts empty.
    void apDefaults()
    {
        JxAPProperty ap(L"192.168.1.101");
        QCOMPARE(q(ap.apssid), QString("JX-WiFi"));
        QCOMPARE(ap.apsecret, 0);
        QVERIFY(ap.appassword.empty());
        QCOMPARE(ap.apchannel, 1);
        QCOMPARE(q(ap.apip), QString("192.168.1.101"));
        QCOMPARE(ap.apport, 5005);
        QCOMPARE(ap.baudrate, 57600);
        QCOMPARE(ap.apenable, 1);
    }

    // A Chinese SSID with a full-width digit is written as is. The password holds all five XML
    // special characters; write_xml turns them into entities, and read_xml restores them.
    void apGoldenWithChineseSsid()
    {
        JxAPProperty ap(L"192.168.4.1");
        ap.apssid = L"会议室无线-３楼";
        ap.apsecret = 3;
        ap.appassword = L"密码<&>\"pw'";
        ap.apchannel = 11;
        ap.apport = 5006;
        ap.baudrate = 115200;
        ap.apenable = 0;
        Node node;
        ap.Save(node);
        const std::wstring expected = std::wstring(kHeader) +
            L"<ap>\n"
            L"\t<apssid>会议室无线-３楼</apssid>\n"
            L"\t<apsecret>3</apsecret>\n"
            L"\t<appassword>密码&lt;&amp;&gt;&quot;pw&apos;</appassword>\n"
            L"\t<apchannel>11</apchannel>\n"
            L"\t<apip>192.168.4.1</apip>\n"
            L"\t<apport>5006</apport>\n"
            L"\t<baudrate>115200</baudrate>\n"
            L"\t<apenable>0</apenable>\n"
            L"</ap>\n";
        const std::wstring xml = toXml(L"ap", node);
        QCOMPARE(q(xml), q(expected));

        JxAPProperty back(fromXml(xml, L"ap"));
        QCOMPARE(q(back.apssid), q(ap.apssid));
        QCOMPARE(back.apsecret, 3);
        QCOMPARE(q(back.appassword), q(ap.appassword));
        QCOMPARE(back.apchannel, 11);
        QCOMPARE(q(back.apip), q(ap.apip));
        QCOMPARE(back.apport, 5006);
        QCOMPARE(back.baudrate, 115200);
        QCOMPARE(back.apenable, 0);
    }

    // With baudrate 0, Save leaves the baudrate key out entirely, as the expected text shows.
    void apWithoutBaudRate()
    {
        JxAPProperty ap(L"192.168.1.101");
        ap.baudrate = 0;
        Node node;
        ap.Save(node);
        const std::wstring expected = std::wstring(kHeader) +
            L"<ap>\n"
            L"\t<apssid>JX-WiFi</apssid>\n"
            L"\t<apsecret>0</apsecret>\n"
            L"\t<appassword/>\n"
            L"\t<apchannel>1</apchannel>\n"
            L"\t<apip>192.168.1.101</apip>\n"
            L"\t<apport>5005</apport>\n"
            L"\t<apenable>1</apenable>\n"
            L"</ap>\n";
        const std::wstring xml = toXml(L"ap", node);
        QCOMPARE(q(xml), q(expected));
        // the key is missing when read back, so the field takes its default
        JxAPProperty back(fromXml(xml, L"ap"));
        QCOMPARE(back.baudrate, 57600);
    }

    // A baud rate of 0 is written as no key and read back as the default;
    // from then on the record writes and reads the same: a file changes
    // once, on the save after the one that left the key out, and never again.
    void apWithoutBaudRateSettles()
    {
        JxAPProperty ap(L"192.168.1.101");
        // A negative rate is also left out: the settled text can only hold 57600 if the first save
        // had no baudrate key.
        ap.baudrate = -5;
        Node first;
        ap.Save(first);
        const JxAPProperty back(fromXml(toXml(L"ap", first), L"ap"));
        Node second;
        back.Save(second);
        const std::wstring settled = toXml(L"ap", second);
        // The second save writes the default read back, 57600, explicitly.
        QVERIFY(settled.find(L"<baudrate>57600</baudrate>") != std::wstring::npos);
        const JxAPProperty again(fromXml(settled, L"ap"));
        Node third;
        again.Save(third);
        // The third save equals the second, so the text is now a fixed point.
        QCOMPARE(q(toXml(L"ap", third)), q(settled));
    }

    void apNodeWithoutSsidGivesEmptyName()
    {
        // a node is read from empty texts, not from the constructor's "JX-WiFi"
        JxAPProperty ap(fromXml(L"<ap><apip>192.168.4.1</apip></ap>", L"ap"));
        // The node path starts from empty strings, so a missing apssid stays empty even though the
        // constructor default would be "JX-WiFi".
        QVERIFY(ap.apssid.empty());
        QCOMPARE(q(ap.apip), QString("192.168.4.1"));
    }

    // The constructor takes port and baud rate, with screenno defaulting to 1. Save writes
    // serialport, baudrate, screenno in that order.
    void serialRecord()
    {
        JxSerialProerty serial(L"/dev/ttyUSB0", 115200);
        QCOMPARE(serial.screenno, 1);
        serial.screenno = 4;
        Node node;
        serial.Save(node);
        const std::wstring expected = std::wstring(kHeader) +
            L"<serial>\n"
            L"\t<serialport>/dev/ttyUSB0</serialport>\n"
            L"\t<baudrate>115200</baudrate>\n"
            L"\t<screenno>4</screenno>\n"
            L"</serial>\n";
        const std::wstring xml = toXml(L"serial", node);
        QCOMPARE(q(xml), q(expected));
        JxSerialProerty back(fromXml(xml, L"serial"));
        QCOMPARE(q(back.serialport), QString("/dev/ttyUSB0"));
        QCOMPARE(back.baudrate, 115200);
        QCOMPARE(back.screenno, 4);

        // A self-closing element has no keys, so every field keeps its node default.
        JxSerialProerty empty(fromXml(L"<serial/>", L"serial"));
        QVERIFY(empty.serialport.empty());
        QCOMPARE(empty.baudrate, 57600);
        QCOMPARE(empty.screenno, 1);
    }

    // The three records as the controller file keeps them, through a real
    // UTF-8 file on disk and back.
    void fileRoundTripWithChineseTexts()
    {
        // The directory and file are removed when dir leaves scope. isValid is false if creation
        // failed.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A Chinese file name also checks that saving and loading handle a non-ASCII path.
        const std::wstring path = (dir.path() + "/控制器.jxvpct").toStdWString();

        JxNetProperty net(L"192.168.1.100", L"192.168.1.1", L"255.255.255.0");
        // A non-empty customip makes Save write both custom keys, so customport is stored with its
        // default.
        net.customip = L"10.1.2.3";
        JxAPProperty ap(L"192.168.4.1");
        ap.apssid = L"展厅大屏WiFi";
        ap.appassword = L"口令123";
        JxSerialProerty serial(L"/dev/ttyUSB0", 115200);

        Node root;
        // add_child returns a reference to the inserted node, so the records added to jx land
        // under root's "jxkyr" element.
        Node &jx = root.add_child(L"jxkyr", Node());
        Node netNode, apNode, serialNode;
        net.Save(netNode);
        ap.Save(apNode);
        serial.Save(serialNode);
        jx.add_child(L"net", netNode);
        jx.add_child(L"ap", apNode);
        jx.add_child(L"serial", serialNode);
        // SaveXmlFile returns false if the write fails.
        QVERIFY(SaveXmlFile(root, path, true));

        // The file is read as raw bytes, in binary mode, so no decoding hides how the text was
        // stored. The path is converted with toStdString, which gives UTF-8.
        std::ifstream in(QString::fromStdWString(path).toStdString(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Looks for the SSID's UTF-8 bytes between its tags, so a file written in another encoding
        // fails here even if it would read back.
        QVERIFY2(bytes.find("<apssid>\xE5\xB1\x95\xE5\x8E\x85\xE5\xA4\xA7\xE5\xB1\x8FWiFi</apssid>") != std::string::npos,
                 "the SSID is not stored as UTF-8");

        Node loaded;
        QVERIFY(LoadXmlFile(path, loaded));
        // The dotted path descends from the document through "jxkyr" to the record.
        JxNetProperty net2(loaded.get_child(L"jxkyr.net"));
        JxAPProperty ap2(loaded.get_child(L"jxkyr.ap"));
        JxSerialProerty serial2(loaded.get_child(L"jxkyr.serial"));
        QCOMPARE(q(net2.ip), QString("192.168.1.100"));
        QCOMPARE(q(net2.customip), QString("10.1.2.3"));
        // customport was never set, so the default was saved and read back.
        QCOMPARE(net2.customport, 5005);
        QCOMPARE(q(ap2.apssid), QString::fromUtf8("展厅大屏WiFi"));
        QCOMPARE(q(ap2.appassword), QString::fromUtf8("口令123"));
        QCOMPARE(q(ap2.apip), QString("192.168.4.1"));
        QCOMPARE(q(serial2.serialport), QString("/dev/ttyUSB0"));
        QCOMPARE(serial2.baudrate, 115200);
    }

    // Copying a record gives an independent value: changing the copy's SSID leaves the original's
    // text as it was.
    void recordsAreValues()
    {
        JxAPProperty a(L"1.2.3.4");
        a.apssid = L"甲";
        JxAPProperty b = a;
        b.apssid = L"乙";
        QCOMPARE(q(a.apssid), QString::fromUtf8("甲"));
    }
};

// Provides a main that builds a QCoreApplication and runs every private slot. The .moc include is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(SettingsTest)
#include "settings_test.moc"
