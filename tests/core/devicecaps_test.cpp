// Capability record: feature codes, filling from a Controller element and
// from a model name, the processor's capability block, copies and helpers.

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRDeviceList.h"

#include <QtTest>

#include <boost/property_tree/xml_parser.hpp>

#include <functional>
#include <iterator>
#include <sstream>

using boost::property_tree::wptree;

namespace {

// Parses wide XML text into a property tree; read_xml throws on malformed text, so a bad fixture
// ends the test with an exception instead of returning a partial tree.
wptree parseXml(const std::wstring &xml)
{
    std::wistringstream in(xml);
    wptree tree;
    boost::property_tree::read_xml(in, tree);
    return tree;
}

// A Controller element with the given Common and KYR attribute texts; a null
// text leaves the element out. body goes inside KYR.
wptree controller(const wchar_t *common, const wchar_t *kyr, const std::wstring &body = L"")
{
    // Attribute texts are pasted in raw, so callers pass complete name="value" pairs; an empty
    // string still emits the element with no attributes, which differs from a null pointer.
    std::wstring xml = L"<Controller>";
    if (common)
        xml += std::wstring(L"<Common ") + common + L"/>";
    if (kyr)
        xml += std::wstring(L"<KYR ") + kyr + L">" + body + L"</KYR>";
    xml += L"</Controller>";
    // Returns just the Controller subtree, which is the shape Load receives in the tests below.
    return parseXml(xml).get_child(L"Controller");
}

// Widens the 16-bit vector into a QList<int> so QCOMPARE can compare it with table literals and
// print both sides on failure.
QList<int> toList(const std::vector<uint16_t> &v)
{
    QList<int> out;
    for (uint16_t x : v)
        out << x;
    return out;
}

// Named numeric fields of the record, for compact tables.
qint64 field(const JxKYRDeviceCaps &c, const QString &name)
{
    // Built once on first call; each lambda widens a record field to qint64 so a single comparison
    // covers fields of different widths.
    static const QMap<QString, std::function<qint64(const JxKYRDeviceCaps &)>> fields = {
        {"Range_LCD_LanType", [](auto &x) { return x.Range_LCD_LanType; }},
        {"Range_User_Count", [](auto &x) { return x.Range_User_Count; }},
        {"Max_Width", [](auto &x) { return x.Max_Width; }},
        {"Max_Height", [](auto &x) { return x.Max_Height; }},
        {"Range_LED_W_Min", [](auto &x) { return x.Range_LED_W_Min; }},
        {"Range_LED_H_Min", [](auto &x) { return x.Range_LED_H_Min; }},
        {"Max_Area", [](auto &x) { return x.Max_Area; }},
        {"Range_ImageQuality", [](auto &x) { return x.Range_ImageQuality; }},
        {"Range_Schedule_Mode", [](auto &x) { return x.Range_Schedule_Mode; }},
        {"Range_Circular_Type", [](auto &x) { return x.Range_Circular_Type; }},
        {"Range_USB_FileType", [](auto &x) { return x.Range_USB_FileType; }},
        {"Range_Schedule_Count", [](auto &x) { return x.Range_Schedule_Count; }},
        {"Range_Circular_Count", [](auto &x) { return x.Range_Circular_Count; }},
        {"Range_Win_Count", [](auto &x) { return x.Range_Win_Count; }},
        {"Range_Crop_Count", [](auto &x) { return x.Range_Crop_Count; }},
        {"Range_Source_WinCount", [](auto &x) { return x.Range_Source_WinCount; }},
        {"Range_OCH_Count", [](auto &x) { return x.Range_OCH_Count; }},
        {"Range_Splic_Type", [](auto &x) { return x.Range_Splic_Type; }},
        {"Range_Channel_Count", [](auto &x) { return x.Range_Channel_Count; }},
        {"Range_WinMode_Type", [](auto &x) { return x.Range_WinMode_Type; }},
    };
    // A misspelt name in an expected-values table aborts the whole run through qFatal instead of
    // silently comparing against nothing.
    if (!fields.contains(name))
        qFatal("unknown field %s", qPrintable(name));
    return fields[name](c);
}

// "2=1920 6=0" -> words; "Max_Width=1920 ..." -> checks.
std::array<uint16_t, KYR_DEVICE_CAPS_WORDS> words(const QString &text)
{
    // Value-initialised, so every word the text does not name stays 0.
    std::array<uint16_t, KYR_DEVICE_CAPS_WORDS> w{};
    for (const QString &pair : text.split(' ', Qt::SkipEmptyParts)) {
        const QStringList kv = pair.split('=');
        // The index is read in decimal, but base 0 lets values use a 0x prefix, as in "18=0x1E",
        // which reaches word 18 as 30.
        w[size_t(kv[0].toInt())] = uint16_t(kv[1].toInt(nullptr, 0));
    }
    return w;
}

} // namespace

// m_dir lives for the whole test object, so model files written in initTestCase stay available to
// every later slot.
class DeviceCapsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    void writeModel(const QString &name, const QString &xml)
    {
        // mkpath does nothing if the folder exists, so repeated writes are harmless.
        QDir().mkpath(m_dir.path() + "/Configuration");
        QFile f(m_dir.path() + "/Configuration/" + name + ".xml");
        // Truncate makes a rewrite of an existing model replace its contents rather than append to
        // them.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
    }

private slots:
    void initTestCase()
    {
        // Every later file write depends on the temporary folder existing.
        QVERIFY(m_dir.isValid());
        // The model files are written before InitDeviceCatalog runs, and the folder path is passed
        // with a trailing slash.
        writeModel("DeviceList", "<Device_List/>");
        // Feature codes as decimal text, a variant-dependent one, counts that
        // protocol 0 clears, and a source list.
        writeModel("Codes",
                   "<Controller><Common Max_Width=\"1920\" Max_Height=\"1080\"/>"
                   "<KYR Enable_LCD=\"true\" Range_LCD_LanType=\"5\" Enable_WinCrop=\"128\" Enable_FunRAM=\"195\""
                   " Enable_Point=\"64\" Enable_DVIOutput=\"0\" Range_User_Count=\"20\" Range_Schedule_Count=\"6\""
                   " Range_Schedule_Cycle=\"7\" Range_Schedule_Mode=\"2\" Range_Win_Count=\"9\">"
                   "<Range_Source_List>2 0 4</Range_Source_List></KYR></Controller>");
        // The comma followed by a blank in the list is a form sourceList expects Load to reject.
        writeModel("BadList",
                   "<Controller><Common/><KYR Range_Win_Count=\"5\">"
                   "<Range_Source_List>1, 2</Range_Source_List></KYR></Controller>");
        // A model with Common but no KYR element, used to check KYR defaults alongside values read
        // from Common.
        writeModel("CommonOnly", "<Controller><Common Max_Width=\"2000\"/></Controller>");
        QVERIFY(InitDeviceCatalog(QString(m_dir.path() + "/").toStdWString()));
    }

    void checkEnableCode_data()
    {
        // The table implies a rule: bit 7 is required; if bit 6 is also set, the low three bits
        // pick a variant bit that must be on.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("on");
        QTest::newRow("128, variant 0") << 128 << 0 << true;
        QTest::newRow("128, every variant bit") << 128 << 0xFFFF << true;
        // 195 is 0xC3: bits 7 and 6 set, low bits 3, so only variant bit 3 decides; 0xFFF7 lacks
        // exactly that bit and gives false.
        QTest::newRow("195 (0xC3), variant bit 3") << 195 << 0x08 << true;
        QTest::newRow("195, variant without bit 3") << 195 << 0xFFF7 << false;
        QTest::newRow("195, variant 0") << 195 << 0 << false;
        QTest::newRow("192 (0xC0), variant bit 0") << 192 << 0x01 << true;
        QTest::newRow("199 (0xC7), variant bit 7") << 199 << 0x80 << true;
        // 199 selects bit 7 (low bits 7), so bit 15 alone does not count; the selector never
        // reaches above bit 7.
        QTest::newRow("199, variant bit 15 only") << 199 << 0x8000 << false;
        QTest::newRow("64 without bit 7") << 64 << 0xFFFF << false;
        QTest::newRow("0") << 0 << 0xFFFF << false;
        // 0x1C3 keeps 0xC3 in its low byte, so it behaves like 195; 0x100 has a zero low byte and
        // behaves like 0.
        QTest::newRow("bits above 7 ignored (0x1C3)") << 0x1C3 << 0x08 << true;
        QTest::newRow("bits above 7 without bit 7 (0x100)") << 0x100 << 0xFFFF << false;
    }
    void checkEnableCode()
    {
        QFETCH(int, code);
        QFETCH(int, variant);
        QFETCH(bool, on);
        // The table holds ints so rows can use plain literals; they are narrowed to 16 bits only
        // at the call.
        QCOMPARE(CheckEnableCode(uint16_t(code), uint16_t(variant)), on);
    }

    // The code as written in a file, resolved by Load for a variant and by the
    // model-name constructor (which has no variant: conditional means off).
    void codesFromFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("on");
        // Each row writes the text verbatim into Enable_Point and checks the resolved switch for
        // the given variant.
        QTest::newRow("128") << "128" << 0 << true;
        QTest::newRow("195, variant 8") << "195" << 8 << true;
        QTest::newRow("195, variant 0") << "195" << 0 << false;
        QTest::newRow("64") << "64" << 0xFF << false;
        QTest::newRow("0") << "0" << 0xFF << false;
        // Surrounding blanks are tolerated, but hexadecimal text and values outside 0..65535 give
        // off, not a parsed code.
        QTest::newRow("blanks around 195") << " 195 " << 8 << true;
        QTest::newRow("hex text is not a number") << "0xC3" << 8 << false;
        QTest::newRow("out of 16 bits") << "65664" << 0xFF << false; // 0x10080
        QTest::newRow("negative") << "-128" << 0xFF << false;
        QTest::newRow("empty") << "" << 0xFF << false;
    }
    void codesFromFile()
    {
        QFETCH(QString, text);
        QFETCH(int, variant);
        QFETCH(bool, on);
        // The text is quoted as-is, so the empty row yields Enable_Point="" rather than a missing
        // attribute.
        const std::wstring attr = L"Enable_Point=\"" + text.toStdWString() + L"\"";
        JxKYRDeviceCaps caps;
        // An empty Common element is present, so Load is expected to succeed; only the switch
        // value is in question.
        QVERIFY(caps.Load(controller(L"", attr.c_str()), uint16_t(variant)));
        QCOMPARE(caps.Enable_Point, on);
    }

    void everySwitchReadsItsOwnCode()
    {
        const wchar_t *names[] = {L"Enable_WinCrop", L"Enable_USBList", L"Enable_WiFiScreen", L"Enable_Point",
                                  L"Enable_DVIOutput", L"Enable_FunRAM", L"Enable_DSPRAM", L"Enable_CustName",
                                  L"Enable_UserData", L"Enable_MCURAM", L"Enable_InputSign"};
        // Each name in turn gets the unconditional code 128, and exactly one switch may come out
        // on; the order of names must match the order of sw, since index i is compared with index
        // j.
        for (size_t i = 0; i < std::size(names); ++i) {
            const std::wstring attr = std::wstring(names[i]) + L"=\"128\"";
            // A fresh record per name, so a switch left on by an earlier round cannot pass the
            // check.
            JxKYRDeviceCaps c;
            QVERIFY(c.Load(controller(L"", attr.c_str()), 0));
            const bool sw[] = {c.Enable_WinCrop, c.Enable_USBList, c.Enable_WiFiScreen, c.Enable_Point,
                               c.Enable_DVIOutput, c.Enable_FunRAM, c.Enable_DSPRAM, c.Enable_CustName,
                               c.Enable_UserData, c.Enable_MCURAM, c.Enable_InputSign};
            for (size_t j = 0; j < std::size(sw); ++j)
                QVERIFY2(sw[j] == (i == j), qPrintable(QString::fromStdWString(names[i])));
        }
    }

    void lcdLanguages_data()
    {
        QTest::addColumn<QString>("kyr");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QList<int>>("languages");
        // With LCD off, absent or not a readable boolean, the mask is forced to 0 even though the
        // file gives 15.
        QTest::newRow("LCD off forces the mask to 0") << "Enable_LCD=\"0\" Range_LCD_LanType=\"15\"" << 0 << QList<int>{};
        QTest::newRow("LCD absent forces the mask to 0") << "Range_LCD_LanType=\"15\"" << 0 << QList<int>{};
        QTest::newRow("LCD unreadable counts as off") << "Enable_LCD=\"yes\" Range_LCD_LanType=\"15\"" << 0
                                                       << QList<int>{};
        QTest::newRow("LCD on, all four") << "Enable_LCD=\"true\" Range_LCD_LanType=\"15\"" << 15
                                           << QList<int>{0, 1, 2, 3};
        // Without Range_LCD_LanType the mask defaults to 3, giving languages 0 and 1; an
        // unparsable 0x3A also falls back to 3.
        QTest::newRow("LCD on, default mask 3") << "Enable_LCD=\"1\"" << 3 << QList<int>{0, 1};
        QTest::newRow("LCD on, unparsable mask gives 3") << "Enable_LCD=\"1\" Range_LCD_LanType=\"0x3A\"" << 3
                                                          << QList<int>{0, 1};
        // 58 is binary 111010; of bits 0 to 3 only bits 1 and 3 are set, so the list is {1, 3}
        // while the mask keeps all of 58.
        QTest::newRow("LCD on, bits above 3 not offered") << "Enable_LCD=\"1\" Range_LCD_LanType=\"58\"" << 58
                                                           << QList<int>{1, 3};
    }
    void lcdLanguages()
    {
        QFETCH(QString, kyr);
        QFETCH(int, mask);
        QFETCH(QList<int>, languages);
        JxKYRDeviceCaps caps;
        QVERIFY(caps.Load(controller(L"", kyr.toStdWString().c_str()), 0));
        QCOMPARE(int(caps.Range_LCD_LanType), mask);
        // Pre-filled with a sentinel so the comparison shows GetLcdLanguages replaces the vector's
        // contents instead of appending.
        std::vector<uint16_t> out{7};
        caps.GetLcdLanguages(out);
        QCOMPARE(toList(out), languages);
    }

    void screenMaxima_data()
    {
        QTest::addColumn<bool>("hasCommon");
        QTest::addColumn<QString>("common");
        QTest::addColumn<QString>("kyr");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("maxW");
        QTest::addColumn<int>("maxH");
        QTest::addColumn<qint64>("maxArea");
        QTest::addColumn<int>("winWMax");
        QTest::addColumn<int>("winHMax");
        // Zero maxima are treated like missing ones and the defaults come back; the window maxima
        // then copy the screen maxima.
        QTest::newRow("zero counts as absent") << true << "Max_Width=\"0\" Max_Height=\"0\" Max_Area=\"0\"" << ""
                                               << true << 3840 << 1920 << qint64(1310720) << 3840 << 1920;
        QTest::newRow("window maxima follow the screen") << true << "Max_Width=\"1920\" Max_Height=\"1080\"" << ""
                                                         << true << 1920 << 1080 << qint64(1310720) << 1920 << 1080;
        // Explicit window maxima in KYR override the copy from Common, while the missing
        // Max_Height still gets its default.
        QTest::newRow("KYR names the window maxima")
            << true << "Max_Width=\"1920\"" << "Range_Win_W_Max=\"1000\" Range_Win_H_Max=\"500\"" << true << 1920
            << 1920 << qint64(1310720) << 1000 << 500;
        // 19x0 does not parse, and 4294967296 is one past 32 bits, so both fall back; the next row
        // shows 4294967295 is accepted.
        QTest::newRow("unparsable counts as absent") << true << "Max_Width=\"19x0\" Max_Area=\"4294967296\"" << ""
                                                     << true << 3840 << 1920 << qint64(1310720) << 3840 << 1920;
        QTest::newRow("32-bit area") << true << "Max_Area=\"4294967295\"" << "" << true << 3840 << 1920
                                     << qint64(4294967295LL) << 3840 << 1920;
        // Without Common, Load reports false yet still fills defaults and reads KYR, as the next
        // row's 800 shows.
        QTest::newRow("no Common: defaults and false") << false << "" << "" << false << 3840 << 1920
                                                       << qint64(1310720) << 3840 << 1920;
        QTest::newRow("no Common, KYR names the maxima") << false << "" << "Range_Win_W_Max=\"800\"" << false << 3840
                                                         << 1920 << qint64(1310720) << 800 << 1920;
    }
    void screenMaxima()
    {
        QFETCH(bool, hasCommon);
        QFETCH(QString, common);
        QFETCH(QString, kyr);
        QFETCH(bool, loaded);
        QFETCH(int, maxW);
        QFETCH(int, maxH);
        QFETCH(qint64, maxArea);
        QFETCH(int, winWMax);
        QFETCH(int, winHMax);
        const std::wstring c = common.toStdWString(), k = kyr.toStdWString();
        JxKYRDeviceCaps caps;
        // A sentinel: every row expects some other width, so a stale value surviving the reload
        // would fail.
        caps.Max_Width = 1; // a reload starts from the file, not from what was there
        // A null Common pointer omits the element entirely, unlike the empty string used
        // elsewhere.
        QCOMPARE(caps.Load(controller(hasCommon ? c.c_str() : nullptr, k.c_str()), 0), loaded);
        QCOMPARE(int(caps.Max_Width), maxW);
        QCOMPARE(int(caps.Max_Height), maxH);
        QCOMPARE(qint64(caps.Max_Area), maxArea);
        QCOMPARE(int(caps.Range_Win_W_Max), winWMax);
        QCOMPARE(int(caps.Range_Win_H_Max), winHMax);
    }

    void protocolZero_data()
    {
        QTest::addColumn<QString>("protocol"); // attribute text, "-" for absent
        QTest::addColumn<bool>("zeroed");
        // Only a KYR_Protocol that reads as 0, blanks allowed, clears the user and schedule
        // counts; absent, unparsable or other values leave them.
        QTest::newRow("0 zeroes the counts") << "0" << true;
        QTest::newRow("blanks around 0") << " 0 " << true;
        QTest::newRow("absent keeps them") << "-" << false;
        QTest::newRow("4 keeps them") << "4" << false;
        QTest::newRow("-1 keeps them") << "-1" << false;
        QTest::newRow("unparsable is absent") << "zero" << false;
    }
    void protocolZero()
    {
        QFETCH(QString, protocol);
        QFETCH(bool, zeroed);
        std::wstring attrs = L"Range_User_Count=\"20\" Range_Schedule_Count=\"6\" Range_Schedule_Cycle=\"7\""
                             L" Range_Schedule_Mode=\"2\" Range_Win_Count=\"9\"";
        // "-" in the table means the attribute is not written at all.
        if (protocol != "-")
            attrs += L" KYR_Protocol=\"" + protocol.toStdWString() + L"\"";
        JxKYRDeviceCaps caps;
        QVERIFY(caps.Load(controller(L"", attrs.c_str()), 0));
        QCOMPARE(int(caps.Range_User_Count), zeroed ? 0 : 20);
        QCOMPARE(int(caps.Range_Schedule_Count), zeroed ? 0 : 6);
        QCOMPARE(int(caps.Range_Schedule_Cycle), zeroed ? 0 : 7);
        QCOMPARE(int(caps.Range_Schedule_Mode), zeroed ? 0 : 2);
        // Range_Win_Count is not among the cleared counts and stays 9 in every row.
        QCOMPARE(int(caps.Range_Win_Count), 9); // other counts stay
    }

    void sourceList_data()
    {
        QTest::addColumn<QString>("body"); // inside KYR
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QList<int>>("list");
        // A sentinel list: rows where Load fails expect this exact content, proving a rejected
        // list leaves the previous one untouched.
        const QList<int> before{9, 9};
        // fromUtf8 is needed because the row holds a full-width comma; commas, that full-width
        // comma, full stops and single blanks all count as separators.
        QTest::newRow("comma, full-width comma, full stop")
            << QString::fromUtf8("<Range_Source_List>1,2，8.0</Range_Source_List>") << true << QList<int>{1, 2, 8, 0};
        QTest::newRow("blanks") << "<Range_Source_List>2 2 3 3 4</Range_Source_List>" << true
                                << QList<int>{2, 2, 3, 3, 4};
        // -1 converts to 65535 modulo 2^16 and +7 is read as 7.
        QTest::newRow("-1 wraps") << "<Range_Source_List>-1 +7</Range_Source_List>" << true << QList<int>{65535, 7};
        // Empty or absent list text both succeed and clear the sentinel to an empty list.
        QTest::newRow("empty text gives an empty list") << "<Range_Source_List></Range_Source_List>" << true
                                                        << QList<int>{};
        QTest::newRow("absent gives an empty list") << "" << true << QList<int>{};
        // A separator followed by a blank, a trailing separator, a value above 65535, a letter, or
        // a line break makes Load return false.
        QTest::newRow("comma and blank fail, list kept") << "<Range_Source_List>1, 2</Range_Source_List>" << false
                                                         << before;
        QTest::newRow("trailing separator fails") << "<Range_Source_List>1,2,</Range_Source_List>" << false << before;
        QTest::newRow("beyond 16 bits fails") << "<Range_Source_List>1 70000</Range_Source_List>" << false << before;
        QTest::newRow("a letter fails") << "<Range_Source_List>1 a</Range_Source_List>" << false << before;
        QTest::newRow("a line break fails") << "<Range_Source_List>\n1 2\n</Range_Source_List>" << false << before;
    }
    void sourceList()
    {
        QFETCH(QString, body);
        QFETCH(bool, loaded);
        QFETCH(QList<int>, list);
        JxKYRDeviceCaps caps;
        // Set before Load so each row can tell a replaced list from a kept one.
        caps.Range_Source_List = {9, 9};
        // The Range_Win_Count attribute is there to check that values read before the list survive
        // a failed list.
        QCOMPARE(caps.Load(controller(L"", L"Range_Win_Count=\"5\"", body.toStdWString()), 0), loaded);
        QCOMPARE(toList(caps.Range_Source_List), list);
        QCOMPARE(int(caps.Range_Win_Count), 5); // read before the list either way
    }

    void minimaAndUnitsAtLeastOne()
    {
        JxKYRDeviceCaps caps;
        // Each minimum and unit length is written as 0 to check that the record raises it to 1.
        QVERIFY(caps.Load(controller(L"", L"Range_LED_W_Min=\"0\" Range_LED_H_Min=\"0\" Range_Win_W_Min=\"0\""
                                          L" Range_Win_H_Min=\"0\" Package_Data_Len=\"0\" SendUnit_Len=\"0\""),
                          0));
        QCOMPARE(int(caps.Range_LED_W_Min), 1);
        QCOMPARE(int(caps.Range_LED_H_Min), 1);
        QCOMPARE(int(caps.Range_Win_W_Min), 1);
        QCOMPARE(int(caps.Range_Win_H_Min), 1);
        QCOMPARE(caps.Package_Data_Len, uint32_t(1));
        QCOMPARE(int(caps.SendUnit_Len), 1);
        // Non-zero values are taken as written.
        QVERIFY(caps.Load(controller(L"", L"Range_LED_W_Min=\"16\" Package_Data_Len=\"70000\""), 0));
        QCOMPARE(int(caps.Range_LED_W_Min), 16);
        QCOMPARE(caps.Package_Data_Len, uint32_t(70000));
    }

    void kyrAbsent()
    {
        JxKYRDeviceCaps caps;
        // First fill the record with non-default values, so the second Load can show which of them
        // survive a missing KYR.
        QVERIFY(caps.Load(controller(L"", L"Enable_LCD=\"1\" Enable_WinCrop=\"128\" Range_Win_Count=\"9\""
                                          L" Range_LED_W_Min=\"8\"",
                                     L"<Range_Source_List>1 2</Range_Source_List>"),
                          0));
        QVERIFY(caps.Enable_LCD && caps.Enable_WinCrop);
        // With KYR absent Load returns false; Enable_LCD is reset but other switches are not,
        // counts and minima go back to 1 and 64, and the window width follows Max_Width.
        QVERIFY(!caps.Load(controller(L"Max_Width=\"1000\"", nullptr), 0));
        QCOMPARE(caps.Enable_LCD, false);
        QCOMPARE(caps.Enable_WinCrop, true); // the other switches keep their values
        QCOMPARE(int(caps.Range_Win_Count), 1);
        QCOMPARE(int(caps.Range_LED_W_Min), 64);
        QCOMPARE(int(caps.Range_Win_W_Max), 1000);
        // The source list from the earlier load is kept as well.
        QCOMPARE(toList(caps.Range_Source_List), (QList<int>{1, 2}));
        // Neither element: false, defaults.
        QVERIFY(!caps.Load(controller(nullptr, nullptr), 0));
        QCOMPARE(int(caps.Max_Width), 3840);
        // Not even a Controller element: the caller hands us anything.
        QVERIFY(!caps.Load(wptree(), 0));
    }

    void fromModelName()
    {
        // Conditional feature codes count as off without a variant; the
        // protocol argument 0, not the file's KYR_Protocol, clears the counts.
        JxKYRDeviceCaps c(L"Codes", -1);
        QCOMPARE(c.Enable_WinCrop, true);
        QCOMPARE(c.Enable_FunRAM, false); // 195
        QCOMPARE(c.Enable_Point, false);  // 64
        QCOMPARE(c.Enable_LCD, true);
        QCOMPARE(int(c.Range_LCD_LanType), 5);
        QCOMPARE(int(c.Max_Width), 1920);
        QCOMPARE(int(c.Range_User_Count), 20);
        QCOMPARE(toList(c.Range_Source_List), (QList<int>{2, 0, 4}));

        // Protocol argument 0 clears the same four counts that KYR_Protocol="0" clears in
        // protocolZero, and again leaves Range_Win_Count.
        JxKYRDeviceCaps zero(L"Codes", 0);
        QCOMPARE(int(zero.Range_User_Count), 0);
        QCOMPARE(int(zero.Range_Schedule_Count), 0);
        QCOMPARE(int(zero.Range_Schedule_Cycle), 0);
        QCOMPARE(int(zero.Range_Schedule_Mode), 0);
        QCOMPARE(int(zero.Range_Win_Count), 9);

        // A list that does not parse: no exception, the list stays empty,
        // what came before it is read.
        JxKYRDeviceCaps bad(L"BadList", -1);
        QVERIFY(bad.Range_Source_List.empty());
        QCOMPARE(int(bad.Range_Win_Count), 5);

        // No KYR: every switch off and KYR defaults; Common still read.
        JxKYRDeviceCaps commonOnly(L"CommonOnly", -1);
        QCOMPARE(int(commonOnly.Max_Width), 2000);
        QCOMPARE(int(commonOnly.Range_Win_W_Max), 2000);
        QCOMPARE(commonOnly.Enable_LCD, false);

        // No file, "", "Unknown", or a name that would leave the folder: defaults.
        for (const wchar_t *name : {L"", L"Unknown", L"Missing", L"../Configuration/Codes"}) {
            JxKYRDeviceCaps d(name, -1);
            QCOMPARE(int(d.Max_Width), 3840);
            QCOMPARE(int(d.Range_Win_Count), 1);
            QCOMPARE(d.Enable_WinCrop, false);
            QVERIFY(d.Range_Source_List.empty());
        }
    }

    void updateFromDevice_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("words");    // word=value
        QTest::addColumn<QString>("expected"); // field=value
        QTest::addColumn<bool>("changed");
        QTest::newRow("zero words change nothing") << 4 << "" << "Max_Width=3840 Range_Win_Count=2" << false;
        // 7=20 with 6=0 gives an area of 20 × 65536 = 1310720, equal to the default, as are the
        // width 3840 and height 1920, so nothing changed.
        QTest::newRow("same maxima leave the flag clear")
            << 4 << "2=3840 3=1920 6=0 7=20" << "Max_Width=3840 Max_Height=1920 Max_Area=1310720" << false;
        // Max_Height=1920 is the untouched default; words left at 0 never overwrite a field.
        QTest::newRow("width changes") << 4 << "2=1920" << "Max_Width=1920 Max_Height=1920" << true;
        QTest::newRow("height changes") << 4 << "3=1080" << "Max_Height=1080" << true;
        // Word 7 is the high half and word 6 the low half: 32 × 65536 + 0 = 2097152. With only the
        // low word, 1000 gives 1000.
        QTest::newRow("area from two words") << 4 << "6=0 7=32" << "Max_Area=2097152" << true;
        QTest::newRow("area low word only") << 4 << "6=1000" << "Max_Area=1000" << true;
        // Only width, height and area affect the change flag; these other fields are written from
        // their words without setting it.
        QTest::newRow("other words do not set the flag")
            << 4
            << "0=15 1=32 4=16 5=8 8=7 9=2 10=1 11=3 12=4 13=5"
            << "Range_LCD_LanType=15 Range_User_Count=32 Range_LED_W_Min=16 Range_LED_H_Min=8 "
               "Range_ImageQuality=7 Range_Schedule_Mode=2 Range_Circular_Type=1 Range_USB_FileType=3 "
               "Range_Schedule_Count=4 Range_Circular_Count=5"
            << false;
        QTest::newRow("family 4 words") << 4 << "14=8 15=32 17=8 19=16 20=7"
                                        << "Range_Win_Count=8 Range_Crop_Count=32 Range_OCH_Count=8 "
                                           "Range_Channel_Count=16 Range_WinMode_Type=7"
                                        << false;
        // A source limit equal to the window count is stored as 0, while a smaller limit such as 2
        // is stored as given.
        QTest::newRow("source limit equal to window count is none")
            << 4 << "14=4 16=4" << "Range_Win_Count=4 Range_Source_WinCount=0" << false;
        QTest::newRow("source limit below window count") << 4 << "14=4 16=2" << "Range_Source_WinCount=2" << false;
        // Word 14 is 0, so Range_Win_Count keeps its preset 2, yet the limit 3 still becomes 0.
        QTest::newRow("window count 0 as reported: source limit 0")
            << 4 << "16=3" << "Range_Win_Count=2 Range_Source_WinCount=0" << false;
        // Word 16 at 0 leaves the preset limit 3 in place.
        QTest::newRow("source limit word 0 keeps it") << 4 << "14=4" << "Range_Source_WinCount=3" << false;
        // Word 18 with bit 0 set gives 0; otherwise bits 1 to 4 shift down by one, so 0x1E gives
        // 15 and 0x02 gives 1, and bits above 4 are dropped.
        QTest::newRow("splice bit 0 means none") << 4 << "18=0x0F" << "Range_Splic_Type=0" << false;
        QTest::newRow("splice bits 1-4 shift down") << 4 << "18=0x1E" << "Range_Splic_Type=15" << false;
        QTest::newRow("splice bit 1 only") << 4 << "18=0x02" << "Range_Splic_Type=1" << false;
        QTest::newRow("splice bits above 4 dropped") << 4 << "18=0xFFE0" << "Range_Splic_Type=0" << false;
        // For family 3, words 14 to 20 leave every preset, including the splice type 4; only the
        // width from word 2 changes, which sets the flag.
        QTest::newRow("family 3 ignores words 14-20")
            << 3 << "2=1024 14=8 15=32 16=1 17=8 18=0x1E 19=16 20=7"
            << "Max_Width=1024 Range_Win_Count=2 Range_Crop_Count=1 Range_Source_WinCount=3 Range_OCH_Count=0 "
               "Range_Splic_Type=4 Range_Channel_Count=0 Range_WinMode_Type=0"
            << true;
        QTest::newRow("base controller (-1) ignores words 14-20") << -1 << "14=8" << "Range_Win_Count=2" << false;
        // Family 5 and above read words 14 to 20 like family 4, while -1 reads them like family 3.
        QTest::newRow("family 5 counts as 4 and up") << 5 << "14=8" << "Range_Win_Count=8" << false;
    }
    void updateFromDevice()
    {
        QFETCH(int, family);
        QFETCH(QString, words);
        QFETCH(QString, expected);
        QFETCH(bool, changed);
        JxKYRDeviceCaps caps;
        // Presets that differ from the defaults, so rows can tell a field kept from a field
        // written.
        caps.Range_Win_Count = 2;
        caps.Range_Crop_Count = 1;
        caps.Range_Source_WinCount = 3;
        caps.Range_Splic_Type = 4;
        // Starts as the opposite of the expected result, so a call that never writes the flag
        // fails the comparison.
        bool flag = !changed; // must be written either way
        caps.UpdateFromDevice(::words(words), family, &flag);
        QCOMPARE(flag, changed);
        for (const QString &pair : expected.split(' ', Qt::SkipEmptyParts)) {
            const QStringList kv = pair.split('=');
            QVERIFY2(field(caps, kv[0]) == kv[1].toLongLong(), qPrintable(pair + " got " +
                                                                          QString::number(field(caps, kv[0]))));
        }
        // The same words again with a null flag pointer; the call must not dereference it.
        caps.UpdateFromDevice(::words(words), family, nullptr); // the flag pointer may be null
    }

    void copyFrom()
    {
        JxKYRDeviceCaps src;
        // The source record has non-default values in both elements and a list, so each can be
        // checked after the copy.
        QVERIFY(src.Load(controller(L"Max_Width=\"2048\" Max_Area=\"99\"",
                                    L"Enable_LCD=\"1\" Enable_InputSign=\"128\" Range_Win_Count=\"7\""
                                    L" Package_Data_Len=\"100000\"",
                                    L"<Range_Source_List>1 2 3</Range_Source_List>"),
                         0));
        JxKYRDeviceCaps dst;
        dst.CopyFrom(&src);
        QVERIFY(dst.Enable_LCD && dst.Enable_InputSign);
        QCOMPARE(int(dst.Max_Width), 2048);
        QCOMPARE(dst.Max_Area, uint32_t(99));
        QCOMPARE(int(dst.Range_Win_Count), 7);
        QCOMPARE(dst.Package_Data_Len, uint32_t(100000));
        QCOMPARE(toList(dst.Range_Source_List), (QList<int>{1, 2, 3}));

        // An empty list in the other record leaves ours; the rest is copied.
        JxKYRDeviceCaps empty;
        empty.Range_Win_Count = 3;
        dst.CopyFrom(&empty);
        QCOMPARE(int(dst.Range_Win_Count), 3);
        QCOMPARE(dst.Enable_LCD, false);
        QCOMPARE(toList(dst.Range_Source_List), (QList<int>{1, 2, 3}));

        // A shorter list replaces a longer one entirely.
        JxKYRDeviceCaps one;
        // A non-empty incoming list replaces ours entirely, not element by element.
        one.Range_Source_List = {4};
        dst.CopyFrom(&one);
        QCOMPARE(toList(dst.Range_Source_List), (QList<int>{4}));

        // Null and self copies must leave the record unchanged, as the final comparison of the
        // list shows.
        dst.CopyFrom(nullptr);
        dst.CopyFrom(&dst);
        QCOMPARE(toList(dst.Range_Source_List), (QList<int>{4}));
    }

    void backupSourceIndexes()
    {
        JxKYRDeviceCaps caps;
        // VGA yes, empty slot, CV no, HDMI1.4 yes, USB no, undefined 10 no, HDMI1.3 yes.
        caps.Range_Source_List = {4, 0, 5, 2, 7, 10, 9};
        // A sentinel element that must disappear, showing the output is replaced; the result holds
        // positions in the list, not source codes.
        std::vector<uint16_t> out{42};
        caps.GetBackupSourceIndexes(out);
        QCOMPARE(toList(out), (QList<int>{0, 3, 6}));
        caps.Range_Source_List.clear();
        // An empty source list empties the output as well.
        caps.GetBackupSourceIndexes(out);
        QVERIFY(out.empty());
    }

    void attributeReaders_data()
    {
        QTest::addColumn<QString>("text");
        // For u16 and u32, -1 means the default should come back; the s16 column gives the exact
        // result, where -7 is that reader's default.
        QTest::addColumn<int>("u16");
        QTest::addColumn<qint64>("u32");
        QTest::addColumn<int>("s16");
        QTest::newRow("plain") << "300" << 300 << qint64(300) << 300;
        QTest::newRow("blanks and tab") << " \t42 " << 42 << qint64(42) << 42;
        // 65535 fits u16 but is above 32767, so the signed reader returns its default.
        QTest::newRow("u16 limit") << "65535" << 65535 << qint64(65535) << -7;
        QTest::newRow("beyond u16") << "65536" << -1 << qint64(65536) << -7;
        QTest::newRow("negative") << "-200" << -1 << qint64(-1) << -200;
        QTest::newRow("s16 low limit") << "-32768" << -1 << qint64(-1) << -32768;
        QTest::newRow("below s16") << "-32769" << -1 << qint64(-1) << -7;
        // A leading plus is accepted only by the signed reader, which also allows a blank between
        // sign and digits.
        QTest::newRow("plus sign only for signed") << "+5" << -1 << qint64(-1) << 5;
        QTest::newRow("blank between sign and digits") << "- 40" << -1 << qint64(-1) << -40;
        QTest::newRow("sign alone") << " - " << -1 << qint64(-1) << -7;
        // Hex, trailing text, empty text and oversize values give the default in every reader.
        QTest::newRow("hex") << "0x10" << -1 << qint64(-1) << -7;
        QTest::newRow("trailing junk") << "12px" << -1 << qint64(-1) << -7;
        QTest::newRow("empty") << "" << -1 << qint64(-1) << -7;
        QTest::newRow("huge") << "99999999999999999999999" << -1 << qint64(-1) << -7;
    }
    void attributeReaders()
    {
        QFETCH(QString, text);
        QFETCH(int, u16);
        QFETCH(qint64, u32);
        QFETCH(int, s16);
        // A one-element document E whose attribute A holds the row text verbatim, blanks and tabs
        // included.
        const wptree e = parseXml(L"<E A=\"" + text.toStdWString() + L"\"/>").get_child(L"E");
        // -1 in the table: the default comes back.
        QCOMPARE(int(CapAttrU16(e, L"A", 7)), u16 < 0 ? 7 : u16);
        QCOMPARE(qint64(CapAttrU32(e, L"A", 7)), u32 < 0 ? 7 : u32);
        QCOMPARE(int(CapAttrS16(e, L"A", -7)), s16);
        // A missing attribute returns the given default.
        QCOMPARE(int(CapAttrU16(e, L"Missing", 9)), 9);
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(DeviceCapsTest)
#include "devicecaps_test.moc"
