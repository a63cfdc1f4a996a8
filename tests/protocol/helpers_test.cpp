#include "Protocol/Common/FileReplace.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"
#include "Protocol/Common/XmlSink.h"
#include "support/TestSupport.h"
#include "support/WriterProcess.h"

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using boost::property_tree::wptree;
using testsupport::endedPid;
using testsupport::hex;
using testsupport::modeOf;
using testsupport::toHex;
using testsupport::WriterProcess;
using testsupport::writeFile;

Q_DECLARE_METATYPE(std::vector<uint8_t>)
Q_DECLARE_METATYPE(std::vector<uint16_t>)
Q_DECLARE_METATYPE(std::function<void(XmlSink &)>)

namespace {

std::string bytesOf(const std::string &hexText)
{
    const std::vector<uint8_t> b = hex(hexText);
    return std::string(b.begin(), b.end());
}

std::string hexOf(const std::string &bytes)
{
    return toHex(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Wide text from code points, so the expectations do not depend on how the
// compiler reads the source file.
std::wstring codePoints(std::initializer_list<uint32_t> cps)
{
    std::wstring s;
    for (uint32_t cp : cps)
        s.push_back(static_cast<wchar_t>(cp));
    return s;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// Replaces path's content through one of the two writers that replace a
// file whole: SaveXmlFile (a tree holding the content) or WriteBufferToFile
// (which has no owner-only form).
bool replaceWith(bool xml, const QString &path, const std::string &content, bool ownerOnly = false)
{
    if (xml) {
        wptree tree;
        tree.put(L"a", std::wstring(content.begin(), content.end()));
        return SaveXmlFile(tree, path.toStdWString(), ownerOnly);
    }
    return WriteBufferToFile(reinterpret_cast<const uint8_t *>(content.data()), content.size(), path.toStdString());
}

} // namespace

class HelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void bcdAndBits()
    {
        QCOMPARE(int(BcdToByte(0x59)), 59);
        QCOMPARE(int(BcdToByte(0xAF)), 115); // nibbles above 9 taken as they are
        QCOMPARE(int(ByteToBcd(59)), 0x59);
        QCOMPARE(int(ByteToBcd(0)), 0x00);
        QCOMPARE(int(ByteToBcd(123)), 0xC3);

        QVERIFY(TestBit16(0x8000, 15));
        QVERIFY(!TestBit16(0x8000, 14));
        QVERIFY(!TestBit16(0xFFFF, 16));
        QVERIFY(TestBit8(0x80, 7));
        QVERIFY(!TestBit8(0xFF, 8));

        uint16_t w = 0x1234;
        SetBit16(w, 16, 1);
        QCOMPARE(w, uint16_t(0x1234));
        SetBit16(w, 15, 1);
        QCOMPARE(w, uint16_t(0x9234));
        SetBit16(w, 15, 2); // only exactly 1 sets
        QCOMPARE(w, uint16_t(0x1234));
        uint8_t b = 0;
        SetBit8(b, 8, 1);
        QCOMPARE(int(b), 0);
        SetBit8(b, 0, 1);
        SetBit8(b, 7, 1);
        QCOMPARE(int(b), 0x81);
        SetBit8(b, 0, 0);
        QCOMPARE(int(b), 0x80);
    }

    void hexTexts()
    {
        QCOMPARE(ByteToHexWString(10), std::wstring(L"0A"));
        QCOMPARE(ByteToHexWString(0xFF), std::wstring(L"FF"));
        const uint8_t three[] = {0x00, 0xAB, 0x05};
        QCOMPARE(BytesToHexString(three, 3, L"-"), std::wstring(L"00-AB-05"));
        QCOMPARE(BytesToHexString(three, 1, L"-"), std::wstring(L"00"));
        QCOMPARE(BytesToHexString(three, 0, L"-"), std::wstring());
        QCOMPARE(BytesToHexString(nullptr, 3, L"-"), std::wstring());
        QCOMPARE(BytesToHexString(std::vector<uint8_t>{0x0A, 0xFF, 0x10}, L" "), std::wstring(L"0A FF 10"));
    }

    void hexToUInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("value");
        QTest::newRow("digits") << "1A" << 26u;
        QTest::newRow("blanks and 0x") << "  0x1f" << 31u;
        QTest::newRow("stops at non-digit") << "ffzz" << 255u;
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("no digits") << "zz" << 0u;
        QTest::newRow("plus sign") << "+10" << 16u;
        QTest::newRow("minus one wraps") << "-1" << 0xFFFFFFFFu;
        QTest::newRow("32 bits") << "FFFFFFFF" << 0xFFFFFFFFu;
        QTest::newRow("above 32 bits saturates") << "123456789" << 0xFFFFFFFFu;
    }
    void hexToUInt()
    {
        QFETCH(QString, text);
        QFETCH(uint, value);
        QCOMPARE(HexToUInt(text.toStdString()), uint32_t(value));
    }

    void parseHexBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("one blank") << "12 34" << "12 34";
        QTest::newRow("two commas enclose an empty token") << "12,,34" << "12 00 34";
        QTest::newRow("full-width comma") << QString::fromUtf8("12\xEF\xBC\x8C" "34") << "12 34";
        QTest::newRow("token with its own 0x") << "0x12" << "00";
        QTest::newRow("empty text") << "" << "";
        QTest::newRow("leading separator") << " 12" << "00 12";
        QTest::newRow("trailing separator") << "12," << "12 00";
        QTest::newRow("long token keeps the low byte") << "1234" << "34";
        QTest::newRow("tab does not separate") << "AB\t01" << "AB";
        QTest::newRow("not hex") << "zz 7" << "00 07";
        QTest::newRow("lower case") << "ab cd" << "AB CD";
        // Read as strtoul reads "0x" and the piece: 64 bits at most, then
        // the largest value; the low 8 bits of each character count.
        QTest::newRow("16 digits keep the low byte") << "1122334455667788" << "88";
        QTest::newRow("17 digits overflow to FF") << "11223344556677880" << "FF";
        QTest::newRow("leading zeros are no overflow") << "000000000000000000000000AB" << "AB";
        QTest::newRow("character read by its low byte") << QString(QChar(0x141)) + "1" << "A1";
        QTest::newRow("low byte NUL ends the digits") << "1" + QString(QChar(0x100)) + "2" << "01";
        QTest::newRow("sign after 0x is no digit") << "-5 +5" << "00 00";
    }
    void parseHexBytes()
    {
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        std::vector<uint8_t> out{0x99};
        QVERIFY(ParseHexBytes(text.toStdWString(), out, 16));
        QCOMPARE(toHex(out), toHex(hex(bytes.toStdString())));
    }

    void parseHexBytesIsBounded()
    {
        std::vector<uint8_t> out{0x99};
        QVERIFY(ParseHexBytes(L"01 02 03", out, 3));
        QCOMPARE(toHex(out), std::string("01 02 03"));
        QVERIFY(!ParseHexBytes(L"01 02 03", out, 2));
        QVERIFY(out.empty());
        QVERIFY(!ParseHexBytes(L",", out, 1)); // two empty tokens
        QVERIFY(ParseHexBytes(L"", out, 0));
        QVERIFY(out.empty());
    }

    void parseIntList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<std::vector<uint16_t>>("list");
        using L = std::vector<uint16_t>;
        QTest::newRow("comma and full stop") << "1,2.3" << true << L{1, 2, 3};
        QTest::newRow("all four separators") << QString::fromUtf8("1,2\xEF\xBC\x8C" "8.0 5") << true
                                             << L{1, 2, 8, 0, 5};
        QTest::newRow("empty text") << "" << true << L{};
        QTest::newRow("minus one") << "-1" << true << L{65535};
        QTest::newRow("minus zero") << "-0" << true << L{0};
        QTest::newRow("plus seven") << "+7" << true << L{7};
        QTest::newRow("largest") << "65535" << true << L{65535};
        QTest::newRow("leading zeros") << "007" << true << L{7};
        QTest::newRow("comma then blank") << "1, 2" << false << L{};
        QTest::newRow("above 65535") << "70000" << false << L{};
        QTest::newRow("sign only") << "-" << false << L{};
        QTest::newRow("two signs") << "+-5" << false << L{};
        QTest::newRow("trailing separator") << "1 " << false << L{};
        QTest::newRow("letters") << "1,a" << false << L{};
        QTest::newRow("tab inside") << "1\t2" << false << L{};
    }
    void parseIntList()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(std::vector<uint16_t>, list);
        const std::wstring w = text.toStdWString();
        if (ok) {
            QCOMPARE(ParseIntList(w), list);
        } else {
            QVERIFY_EXCEPTION_THROWN(ParseIntList(w), boost::bad_lexical_cast);
            QVERIFY_EXCEPTION_THROWN(ParseIntList(w), std::bad_cast);
        }
        std::vector<uint16_t> out{42};
        QCOMPARE(TryParseIntList(w, out), ok);
        QCOMPARE(out, ok ? list : std::vector<uint16_t>{42}); // untouched on failure
    }

    void fileExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::newRow("plain name") << "logo.bmp" << "bmp";
        QTest::newRow("dot in a folder only") << "C:/dir.old/logo" << "";
        QTest::newRow("dot in a folder, backslashes") << "C:\\dir.old\\logo" << "";
        QTest::newRow("ends in a full stop") << "logo." << "";
        QTest::newRow("no dot") << "logo" << "";
        QTest::newRow("case kept") << "/home/u/pics.d/Logo.PNG" << "PNG";
        QTest::newRow("last dot wins") << "a/b.tar.gz" << "gz";
        QTest::newRow("empty") << "" << "";
    }
    void fileExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QCOMPARE(QString::fromStdWString(GetFileExtension(path.toStdWString())), extension);
    }

    // Well-formed text: one table for both directions.
    void codecRoundTrip_data()
    {
        QTest::addColumn<QString>("utf8");
        QTest::addColumn<QVector<uint>>("codePoints");
        QTest::newRow("ascii") << "41 62" << QVector<uint>{0x41, 0x62};
        QTest::newRow("U+4E2D") << "E4 B8 AD" << QVector<uint>{0x4E2D};
        QTest::newRow("Chinese word") << "E8 A7 86 E9 A2 91" << QVector<uint>{0x89C6, 0x9891};
        QTest::newRow("U+1F600 astral") << "F0 9F 98 80" << QVector<uint>{0x1F600};
        QTest::newRow("two-byte U+00E9") << "C3 A9" << QVector<uint>{0xE9};
        QTest::newRow("edges") << "7F C2 80 EF BF BF F4 8F BF BF" << QVector<uint>{0x7F, 0x80, 0xFFFF, 0x10FFFF};
        QTest::newRow("empty") << "" << QVector<uint>{};
    }
    void codecRoundTrip()
    {
        QFETCH(QString, utf8);
        QFETCH(QVector<uint>, codePoints);
        std::wstring wide;
        for (uint cp : codePoints)
            wide.push_back(static_cast<wchar_t>(cp));
        const std::string bytes = bytesOf(utf8.toStdString());
        QCOMPARE(hexOf(WideToUtf8(wide)), hexOf(bytes));
        QCOMPARE(hexOf(WideToAnsi(wide)), hexOf(bytes));
        QVERIFY(Utf8ToWide(bytes) == wide);
        QVERIFY(AnsiToWide(bytes) == wide);
    }

    // Ill-formed UTF-8: one U+FFFD per maximal ill-formed part, the rest kept.
    void malformedUtf8_data()
    {
        QTest::addColumn<QString>("utf8");
        QTest::addColumn<QVector<uint>>("codePoints");
        const uint R = 0xFFFD;
        QTest::newRow("bad continuation") << "C3 28" << QVector<uint>{R, 0x28};
        QTest::newRow("stray continuation") << "80 41" << QVector<uint>{R, 0x41};
        QTest::newRow("truncated at end") << "41 E4 B8" << QVector<uint>{0x41, R};
        QTest::newRow("truncated before ascii") << "E4 B8 41" << QVector<uint>{R, 0x41};
        QTest::newRow("truncated astral") << "F0 9F 98" << QVector<uint>{R};
        QTest::newRow("overlong slash") << "C0 AF" << QVector<uint>{R, R};
        QTest::newRow("overlong three bytes") << "E0 80 AF" << QVector<uint>{R, R, R};
        QTest::newRow("encoded surrogate") << "ED A0 80" << QVector<uint>{R, R, R};
        QTest::newRow("above U+10FFFF") << "F4 90 80 80" << QVector<uint>{R, R, R, R};
        QTest::newRow("FE and FF") << "FE FF" << QVector<uint>{R, R};
        QTest::newRow("good after bad") << "FF E4 B8 AD" << QVector<uint>{R, 0x4E2D};
    }
    void malformedUtf8()
    {
        QFETCH(QString, utf8);
        QFETCH(QVector<uint>, codePoints);
        std::wstring expected;
        for (uint cp : codePoints)
            expected.push_back(static_cast<wchar_t>(cp));
        const std::string bytes = bytesOf(utf8.toStdString());
        QVERIFY(Utf8ToWide(bytes) == expected);
        QVERIFY(AnsiToWide(bytes) == expected);
    }

    void wideThatIsNoCharacter()
    {
        // surrogates, values above U+10FFFF and negative wchar_t values
        const std::wstring bad = codePoints({0x41, 0xD800, 0xDFFF, 0x110000, 0xFFFFFFFF, 0x42});
        QCOMPARE(hexOf(WideToUtf8(bad)), std::string("41 EF BF BD EF BF BD EF BF BD EF BF BD 42"));
    }

    void conversionsStopAtNul()
    {
        QVERIFY(Utf8ToWide(std::string("ab\0cd", 5)) == L"ab");
        QCOMPARE(WideToUtf8(std::wstring(L"ab\0cd", 5)), std::string("ab"));
        QVERIFY(DecodeUtf8Bytes("ab\0cd", 5) == std::wstring(L"ab\0cd", 5));
    }

    void xmlRoundTripOfChineseText()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::wstring path = (dir.path() + "/项目.xml").toStdWString();

        const std::wstring name = codePoints({0x89C6, 0x9891, 0x5904, 0x7406, 0x5668}); // 视频处理器
        const std::wstring smile = codePoints({0x41, 0x1F600});
        wptree tree;
        tree.put(L"jxkyr.device.<xmlattr>.name", name);
        tree.put(L"jxkyr.device.note", smile + L" <&>\"");
        tree.put(L"jxkyr.device.count", L"3");
        QVERIFY(SaveXmlFile(tree, path));

        const QByteArray raw = readFile(QString::fromStdWString(path));
        QVERIFY2(raw.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<jxkyr>\n\t<device"), raw.constData());
        QVERIFY(raw.contains("\n\t\t<note>"));        // one tab per level
        QVERIFY(raw.contains("\xE8\xA7\x86\xE9\xA2\x91")); // written as UTF-8
        QVERIFY(raw.contains("\xF0\x9F\x98\x80"));
        QVERIFY(raw.contains("&lt;&amp;&gt;"));

        wptree loaded;
        QVERIFY(LoadXmlFile(path, loaded));
        QVERIFY(loaded.get<std::wstring>(L"jxkyr.device.<xmlattr>.name") == name);
        QVERIFY(loaded.get<std::wstring>(L"jxkyr.device.note") == smile + L" <&>\"");
        QVERIFY(loaded == tree);

        // saving what was loaded gives the same bytes, so files do not drift
        QVERIFY(SaveXmlFile(loaded, path));
        QCOMPARE(readFile(QString::fromStdWString(path)), raw);
        // no temporary file is left beside it
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Text beside child elements is written on a line of its own; reading
    // the file back must not take that layout into the text, or every
    // load and save would make the file larger.
    void xmlMixedTextKeepsItsSize()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/mixed.xml";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<r><a>text<b>1</b></a><c k=\"v\">  two words <!--note--></c><d> 3 </d></r>");
        f.close();
        QVector<qint64> sizes;
        for (int cycle = 0; cycle < 4; ++cycle) {
            wptree tree;
            QVERIFY(LoadXmlFile(path.toStdWString(), tree));
            QVERIFY(tree.get<std::wstring>(L"r.a") == L"text");
            QVERIFY(tree.get<std::wstring>(L"r.a.b") == L"1");
            QVERIFY(tree.get<std::wstring>(L"r.c") == L"two words");
            QVERIFY(tree.get<std::wstring>(L"r.d") == L" 3 "); // no children: as written
            QVERIFY(SaveXmlFile(tree, path.toStdWString()));
            sizes << QFileInfo(path).size();
        }
        QCOMPARE(sizes, QVector<qint64>(4, sizes.first()));
    }

    // A character XML 1.0 cannot hold (NUL, the other C0 controls but tab,
    // line feed and carriage return, U+FFFE, U+FFFF, a lone surrogate) in a
    // value is saved as U+FFFD, by the tree writer and by an XmlSink alike:
    // the file is one any XML reader takes, and it reads back as saved.
    void xmlValuesStayXml10_data()
    {
        QTest::addColumn<bool>("sink");
        QTest::newRow("tree") << false;
        QTest::newRow("sink") << true;
    }
    void xmlValuesStayXml10()
    {
        QFETCH(bool, sink);
        QTemporaryDir dir;
        const std::wstring path = (dir.path() + "/controls.xml").toStdWString();
        std::wstring name = L"a";
        for (wchar_t c : {wchar_t(0), wchar_t(1), wchar_t(7), wchar_t(0x1B), wchar_t(0xFFFE), wchar_t(0xFFFF),
                          wchar_t(0xD800)})
            name += c, name += L'.';
        name += L"\t\n\r\u89C6";
        std::wstring safe = L"a";
        for (int i = 0; i < 7; ++i)
            safe += L"\uFFFD.";
        safe += L"\t\n\r\u89C6";
        if (sink) {
            std::string bytes;
            XmlSink x(bytes);
            x.BeginElement(L"kyr");
            x.Attribute(L"Window_CustName", name);
            x.TextElement(L"name", name);
            x.EndElement();
            QVERIFY(SaveXmlBytes(bytes, path));
        } else {
            wptree tree;
            tree.put(L"kyr.<xmlattr>.Window_CustName", name);
            tree.put(L"kyr.name", name);
            QVERIFY(SaveXmlFile(tree, path));
        }
        const QByteArray saved = readFile(QString::fromStdWString(path));
        QXmlStreamReader reader(saved);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        wptree loaded;
        QCOMPARE(ReadXmlFile(path, loaded, XmlText::ExactUtf8), RC_OK);
        QVERIFY(loaded.get<std::wstring>(L"kyr.<xmlattr>.Window_CustName") == safe);
        QVERIFY(loaded.get<std::wstring>(L"kyr.name") == safe);
    }

    // A file an older version wrote (raw control characters in values,
    // "&#0;") reads with U+FFFD in their place, everywhere in the tree, so
    // what is shown is what the next save writes.
    void xmlControlCharactersReadAsReplacement()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/old.xml";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<jxkyr><BarCode>B\x01\x1b</BarCode>"
                   "<kyr><CurrentMode><Window Window_CustName=\"w\x07&#0;\"/></CurrentMode></kyr></jxkyr>\n");
        file.close();
        wptree tree;
        QCOMPARE(ReadXmlFile(path.toStdWString(), tree, XmlText::ExactUtf8), RC_OK);
        QVERIFY(tree.get<std::wstring>(L"jxkyr.BarCode") == L"B\uFFFD\uFFFD");
        QVERIFY(tree.get<std::wstring>(L"jxkyr.kyr.CurrentMode.Window.<xmlattr>.Window_CustName") ==
                L"w\uFFFD\uFFFD");
    }

    void xmlCharacterClasses_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<bool>("xml");
        const std::pair<uint, bool> rows[] = {{0x00, false},   {0x01, false},    {0x08, false},   {0x09, true},
                                              {0x0A, true},    {0x0B, false},    {0x0D, true},    {0x1F, false},
                                              {0x20, true},    {0x7F, true},     {0x9F, true},    {0xD7FF, true},
                                              {0xD800, false}, {0xDFFF, false},  {0xE000, true},  {0xFFFD, true},
                                              {0xFFFE, false}, {0xFFFF, false},  {0x10000, true}, {0x10FFFF, true},
                                              {0x110000, false}};
        for (const auto &row : rows)
            QTest::newRow(qPrintable(QString("U+%1").arg(row.first, 4, 16, QChar('0')).toUpper())) << row.first
                                                                                                   << row.second;
    }
    void xmlCharacterClasses()
    {
        QFETCH(uint, code);
        QFETCH(bool, xml);
        QCOMPARE(IsXmlChar(wchar_t(code)), xml);
        std::wstring text(1, wchar_t(code));
        QCOMPARE(MakeXmlSafe(text), !xml);
        QVERIFY(text == (xml ? std::wstring(1, wchar_t(code)) : std::wstring(1, L'\uFFFD')));
    }

    // What a record writes through an XmlSink: the bytes it writes directly
    // are those SaveXmlFile writes for the tree the same calls build.
    void xmlSinkBytesAreTheTreeWritten_data()
    {
        using Write = std::function<void(XmlSink &)>;
        QTest::addColumn<Write>("write");
        QTest::addColumn<QByteArray>("bytes");
        const std::wstring nul(L"a\0b", 3);
        QTest::newRow("nesting, attributes, texts")
            << Write([](XmlSink &x) {
                   x.BeginElement(L"jxkyr");
                   x.TextElement(L"Name", L"KYR-T32");
                   x.NumberElement(L"Protocol", -1);
                   x.TextElement(L"PID", L"");
                   x.BeginElement(L"kyr");
                   x.NumberAttribute(L"VGA_X", -12);
                   x.Attribute(L"Lock", L"true");
                   x.BeginElement(L"CurrentMode");
                   x.NumberAttribute(L"LED_W", 1920);
                   x.EndElement();
                   x.BeginElement(L"Empty");
                   x.EndElement();
                   x.EndElement();
                   x.EndElement();
               })
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<jxkyr>\n\t<Name>KYR-T32</Name>\n"
                          "\t<Protocol>-1</Protocol>\n\t<PID/>\n\t<kyr VGA_X=\"-12\" Lock=\"true\">\n"
                          "\t\t<CurrentMode LED_W=\"1920\"/>\n\t\t<Empty/>\n\t</kyr>\n</jxkyr>\n");
        QTest::newRow("references, blanks, a NUL as U+FFFD")
            << Write([nul](XmlSink &x) {
                   x.BeginElement(L"r");
                   x.Attribute(L"a", L"<&>\"'");
                   x.Attribute(L"blanks", L"   ");
                   x.Attribute(L"one", L" ");
                   x.Attribute(L"inner", L" x ");
                   x.Attribute(L"nul", nul);
                   x.TextElement(L"t", L"  ");
                   x.TextElement(L"u", nul + L"<");
                   x.EndElement();
               })
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r a=\"&lt;&amp;&gt;&quot;&apos;\" "
                          "blanks=\"&#32;  \" one=\"&#32;\" inner=\" x \" nul=\"a\xEF\xBF\xBD" "b\">\n"
                          "\t<t>&#32; </t>\n\t<u>a\xEF\xBF\xBD" "b&lt;</u>\n</r>\n");
        QTest::newRow("characters beyond ASCII")
            << Write([](XmlSink &x) {
                   x.BeginElement(L"r");
                   x.Attribute(L"name", codePoints({0x89C6, 0x9891}));
                   x.TextElement(L"smile", codePoints({0x41, 0x1F600}));
                   x.TextElement(L"lone", codePoints({0xD800, 0x110000}));
                   x.EndElement();
               })
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r name=\"\xE8\xA7\x86\xE9\xA2\x91\">\n"
                          "\t<smile>A\xF0\x9F\x98\x80</smile>\n\t<lone>\xEF\xBF\xBD\xEF\xBF\xBD</lone>\n</r>\n");
        QTest::newRow("hex data")
            << Write([](XmlSink &x) {
                   const uint8_t data[] = {0x0A, 0xFF, 0x10};
                   x.BeginElement(L"UserMode");
                   x.SetHexTextElement(L"UserMode_Data", data, 3);
                   x.SetHexTextElement(L"None", data, 0);
                   x.EndElement();
               })
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UserMode>\n"
                          "\t<UserMode_Data>0A FF 10</UserMode_Data>\n\t<None/>\n</UserMode>\n");
    }
    void xmlSinkBytesAreTheTreeWritten()
    {
        using Write = std::function<void(XmlSink &)>;
        QFETCH(Write, write);
        QFETCH(QByteArray, bytes);
        wptree tree;
        XmlSink treeSink(tree);
        write(treeSink);
        QVERIFY(treeSink.Complete());
        std::string fromTree;
        QVERIFY(XmlFileBytes(tree, fromTree));
        std::string direct;
        XmlSink byteSink(direct);
        write(byteSink);
        QVERIFY(byteSink.Complete());
        QCOMPARE(QByteArray::fromStdString(direct), QByteArray::fromStdString(fromTree));
        QCOMPARE(QByteArray::fromStdString(direct), bytes);
    }

    // Filling a tree the caller made: a name already there takes the new
    // value in its place, the hex text replaces a child of its name, other
    // children are appended. Bytes have no such tree: an attribute after a
    // child, or an end without an element, is refused.
    void xmlSinkOnATreeAndOutOfOrder()
    {
        wptree node;
        node.put(L"<xmlattr>.a", L"old");
        node.put(L"Data", L"old");
        XmlSink tree(node);
        tree.Attribute(L"b", L"new b");
        tree.NumberAttribute(L"a", 7);
        const uint8_t data[] = {0x01};
        tree.SetHexTextElement(L"Data", data, 1);
        tree.TextElement(L"Data", L"second");
        QCOMPARE(node.get_child(L"<xmlattr>").size(), size_t(2));
        QVERIFY(node.get_child(L"<xmlattr>").front().first == L"a");
        QVERIFY(node.get<std::wstring>(L"<xmlattr>.a") == L"7");
        QCOMPARE(node.count(L"Data"), size_t(2));
        QVERIFY(node.get<std::wstring>(L"Data") == L"01");
        QVERIFY_EXCEPTION_THROWN(tree.EndElement(), std::logic_error);

        std::string bytes;
        XmlSink out(bytes);
        QVERIFY_EXCEPTION_THROWN(out.Attribute(L"a", L"no element"), std::logic_error);
        out.BeginElement(L"r");
        out.TextElement(L"child", L"1");
        QVERIFY_EXCEPTION_THROWN(out.NumberAttribute(L"late", 1), std::logic_error);
        QVERIFY(!out.Complete());
        out.EndElement();
        QVERIFY(out.Complete());
        QVERIFY_EXCEPTION_THROWN(out.EndElement(), std::logic_error);
    }

    // The reader parses the decoded text in place with the tree library's
    // own parser and node conversion: the tree is the one read_xml gives.
    void xmlReadIsTheTreeReadersTree_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("declaration, comments, attributes")
            << QByteArray("<?xml version=\"1.0\"?><!--top--><r a=\"1\" b='x &amp; y'><c>t</c><!--in--><d/></r>");
        QTest::newRow("references and CDATA") << QByteArray("<r><t>&lt;&#65;&#x4E2D;</t><u><![CDATA[<raw>]]></u></r>");
        QTest::newRow("doctype and instruction") << QByteArray("<!DOCTYPE r><?pi x?><r><e k=\"\"/></r>");
        QTest::newRow("text of a leaf keeps its blanks") << QByteArray("<r><t>  a \t b  </t></r>");
    }
    void xmlReadIsTheTreeReadersTree()
    {
        QFETCH(QByteArray, xml);
        QTemporaryDir dir;
        const QString path = dir.path() + "/r.xml";
        QVERIFY(writeFile(path, xml));
        wptree read;
        QCOMPARE(ReadXmlFile(path.toStdWString(), read), RC_OK);
        std::wistringstream in(QString::fromUtf8(xml).toStdWString());
        wptree expected;
        boost::property_tree::read_xml(in, expected);
        QVERIFY(read == expected);
    }

    void xmlLoadFailuresLeaveTreeUntouched_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("not XML") << QByteArray("hello <");
        QTest::newRow("unclosed element") << QByteArray("<a><b></a>");
        QTest::newRow("unquoted attribute") << QByteArray("<a x=1/>");
        // neither could be saved as a file that reads again
        QTest::newRow("character data outside the root") << QByteArray("<![CDATA[<q>]]><a/>");
        QTest::newRow("a NUL byte") << QByteArray("<a/>\0<b>", 9);
        // the parser recurses per level: a hostile file must not exhaust the stack
        QTest::newRow("nested 200000 deep") << QByteArray("<a>").repeated(200000);
        QTest::newRow("nested 300 deep, closed")
            << QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300);
    }
    void xmlLoadFailuresLeaveTreeUntouched()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.path() + "/bad.xml";
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        wptree tree;
        tree.put(L"keep", L"me");
        const wptree before = tree;
        QVERIFY(!LoadXmlFile(path.toStdWString(), tree));
        QVERIFY(tree == before);
    }

    void xmlLoadOddFiles()
    {
        QTemporaryDir dir;
        wptree tree;
        QVERIFY(!LoadXmlFile(dir.path().toStdWString(), tree)); // a folder
        QVERIFY(!LoadXmlFile(L"", tree));

        // invalid UTF-8 in a value reads as U+FFFD; a BOM is skipped;
        // comments are kept as children
        const QString path = dir.path() + "/odd.xml";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF<a>\n\t<!--note-->\n\t<b>x\xFFy</b>\n\t<c> \t</c>\n\t<d k=\"v\"> 1 </d>\n</a>\n");
        f.close();
        QVERIFY(LoadXmlFile(path.toStdWString(), tree));
        QVERIFY(tree.get<std::wstring>(L"a.b") == codePoints({'x', 0xFFFD, 'y'}));
        QCOMPARE(int(tree.get_child(L"a").count(L"<xmlcomment>")), 1);
        // text keeps its whitespace; only the layout between child elements goes
        QVERIFY(tree.get<std::wstring>(L"a.c") == L" \t");
        QVERIFY(tree.get<std::wstring>(L"a.d") == L" 1 ");
        QVERIFY(tree.get<std::wstring>(L"a") == L"");

        // ordinary nesting with self-closing elements, quotes holding "/>" and
        // ">", comments and CDATA still loads at the depth limit
        QByteArray deep = "<?xml version=\"1.0\"?><!-- <x><x><x> -->";
        for (int i = 0; i < 255; ++i)
            deep += "<e k=\"a/>b>\"><s/><![CDATA[<q><q>]]>";
        deep += QByteArray("</e>").repeated(255);
        QFile g(dir.path() + "/deep.xml");
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(deep);
        g.close();
        QVERIFY(LoadXmlFile((dir.path() + "/deep.xml").toStdWString(), tree));
    }

    void xmlSaveFailuresAndModes()
    {
        QTemporaryDir dir;
        wptree tree;
        tree.put(L"a.b", L"1");
        QVERIFY(!SaveXmlFile(tree, (dir.path() + "/no/such/folder/x.xml").toStdWString()));
        QVERIFY(!SaveXmlFile(tree, L""));
        QVERIFY(!SaveXmlFile(tree, dir.path().toStdWString())); // a folder is not replaced
        QVERIFY(QFileInfo(dir.path()).isDir());

        const QString path = dir.path() + "/secret.xml";
        QVERIFY(SaveXmlFile(tree, path.toStdWString(), true));
        struct stat st{};
        QCOMPARE(::stat(path.toLocal8Bit().constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);

        // replacing keeps the old content until the new one is complete
        tree.put(L"a.b", L"2");
        QVERIFY(SaveXmlFile(tree, path.toStdWString()));
        wptree loaded;
        QVERIFY(LoadXmlFile(path.toStdWString(), loaded));
        QCOMPARE(loaded.get<int>(L"a.b"), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void writeBuffer()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/buf.bin";
        const uint8_t data[] = {0x00, 0x5A, 0xFF};
        QVERIFY(WriteBufferToFile(data, 3, path.toStdString()));
        QCOMPARE(readFile(path), QByteArray("\x00\x5A\xFF", 3));
        QVERIFY(WriteBufferToFile(data, 0, path.toStdString()));
        QCOMPARE(readFile(path).size(), 0);
        QVERIFY(!WriteBufferToFile(data, 3, (dir.path() + "/missing/buf.bin").toStdString()));
        QVERIFY(!WriteBufferToFile(data, 3, dir.path().toStdString())); // a folder is not replaced
        QVERIFY(QFileInfo(dir.path()).isDir());
    }

    // Both writers replace a file through one helper: an existing file's
    // permissions never widen, a new one gets the usual mode (or owner-only),
    // and a save that fails midway leaves the old file and no temporary file.
    void replaceKeepsModeAndCleansUp_data()
    {
        QTest::addColumn<bool>("xml");
        QTest::newRow("SaveXmlFile") << true;
        QTest::newRow("WriteBufferToFile") << false;
    }
    void replaceKeepsModeAndCleansUp()
    {
        QFETCH(bool, xml);
        QTemporaryDir dir;
        const QString path = dir.path() + "/file";
        const auto save = [&](const std::string &content, bool ownerOnly = false) {
            return replaceWith(xml, path, content, ownerOnly);
        };
        const auto mode = [&] { return modeOf(path); };
        const auto entries = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(); };

        const mode_t umaskNow = ::umask(022);
        ::umask(umaskNow);
        QVERIFY(save("one"));
        QCOMPARE(mode(), int(0666 & ~umaskNow));
        for (int m : {0600, 0640, 0604, 0700}) {
            QCOMPARE(::chmod(path.toLocal8Bit().constData(), mode_t(m)), 0);
            QVERIFY(save("two"));
            QCOMPARE(mode(), m);
        }
        if (xml) {
            // files holding a password are narrowed to the owner, new or not
            QCOMPARE(::chmod(path.toLocal8Bit().constData(), 0664), 0);
            QVERIFY(save("three", true));
            QCOMPARE(mode(), 0600);
            QVERIFY(QFile::remove(path));
            QVERIFY(save("four", true));
            QCOMPARE(mode(), 0600);
        }
        const QByteArray before = readFile(path);

        // A write that fails after the temporary file was made: the file size
        // limit stops it after 16 bytes.
        struct rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const struct rlimit normal = limit;
        limit.rlim_cur = 16;
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool saved = save(std::string(1000, 'x'));
        ::setrlimit(RLIMIT_FSIZE, &normal);
        std::signal(SIGXFSZ, handler);
        QVERIFY(!saved);
        QCOMPARE(readFile(path), before);
        QCOMPARE(entries(), 1);
    }

    // A file the operator reaches through a symbolic link (a project kept
    // elsewhere, say) is saved where the link points: the link stays, the
    // file behind it gets the content, and neither folder keeps a
    // temporary file. A link that leads nowhere gives way to the file.
    void replaceThroughASymbolicLink_data() { replaceKeepsModeAndCleansUp_data(); }
    void replaceThroughASymbolicLink()
    {
        QFETCH(bool, xml);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("kept"));
        const QString target = dir.path() + "/kept/file";
        const QString link = dir.path() + "/link";
        const auto save = [&](const std::string &content) { return replaceWith(xml, link, content, true); };
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0600), 0);
        QVERIFY(QFile::link("kept/file", link));

        QVERIFY(save("new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(readFile(target).contains("new"));
        QCOMPARE(readFile(link), readFile(target));
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
        QCOMPARE(QDir(dir.path() + "/kept").entryList(QDir::Files | QDir::Hidden).size(), 1);

        QVERIFY(QFile::remove(target));
        QVERIFY(save("again"));
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(readFile(link).contains("again"));
    }

    // Why a file does not read, before its bytes are taken for XML: the
    // size first (a huge file is not read at all), then the encoding, then
    // the form. Files the program writes back must hold exactly UTF-8.
    void xmlReadSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("content");   // "-": no file, "/": a folder
        QTest::addColumn<int>("lenient");
        QTest::addColumn<int>("exact");
        QTest::newRow("missing") << QByteArray("-") << RC_FILE_MISSING << RC_FILE_MISSING;
        QTest::newRow("a folder") << QByteArray("/") << RC_FILE_OPEN_FAILED << RC_FILE_OPEN_FAILED;
        QTest::newRow("empty") << QByteArray("") << RC_FILE_EMPTY << RC_FILE_EMPTY;
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE<\0a\0/\0>\0", 10) << RC_FILE_NOT_UTF8 << RC_FILE_NOT_UTF8;
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0<\0a\0/\0>", 10) << RC_FILE_NOT_UTF8 << RC_FILE_NOT_UTF8;
        QTest::newRow("a NUL byte") << QByteArray("<a>\0</a>", 8) << RC_FILE_NOT_UTF8 << RC_FILE_NOT_UTF8;
        QTest::newRow("an ill-formed byte") << QByteArray("<a>x\xFFy</a>") << RC_OK << RC_FILE_NOT_UTF8;
        QTest::newRow("cut short") << QByteArray("<project><kyritems><kyrdev") << RC_FILE_NOT_XML << RC_FILE_NOT_XML;
        QTest::newRow("blanks only") << QByteArray(" \n") << RC_FILE_NOT_XML << RC_FILE_NOT_XML;
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF<a>中</a>") << RC_OK << RC_OK;
    }
    void xmlReadSaysWhy()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, lenient);
        QFETCH(int, exact);
        QTemporaryDir dir;
        QString path = dir.path() + "/f.xml";
        if (content == "/")
            path = dir.path();
        else if (content != "-")
            QVERIFY(writeFile(path, content));
        wptree tree;
        QCOMPARE(ReadXmlFile(path.toStdWString(), tree), lenient);
        QCOMPARE(ReadXmlFile(path.toStdWString(), tree, XmlText::ExactUtf8), exact);
        QCOMPARE(LoadXmlFile(path.toStdWString(), tree), lenient == RC_OK);
    }

    // A file one byte over 16 MiB is refused by its size: not a byte of it
    // is read (here: holes of a file of 100 MB as well). The kernel's count
    // of the bytes this thread reads shows it; the same file at four bytes,
    // read whole, shows that the count sees the reads of ReadXmlFile.
    void xmlTooLargeIsNotRead()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/big.xml";
        QVERIFY(writeFile(path, "<a/>"));
        QVERIFY2(testsupport::threadBytesRead() >= 0, "the kernel counts no bytes read per thread here");
        // The result of ReadXmlFile and the bytes it read.
        auto read = [&] {
            wptree tree;
            const int64_t before = testsupport::threadBytesRead();
            const int result = ReadXmlFile(path.toStdWString(), tree);
            return std::make_pair(result, testsupport::threadBytesRead() - before);
        };
        QCOMPARE(read(), std::make_pair(int(RC_OK), int64_t(4)));
        QFile file(path);
        for (qint64 size : {qint64(kMaxXmlFileBytes) + 1, qint64(100) * 1024 * 1024}) {
            QVERIFY(file.resize(size));
            QCOMPARE(read(), std::make_pair(int(RC_FILE_TOO_LARGE), int64_t(0)));
        }
    }

    // A save killed between writing its temporary file and the rename left
    // <file>.tmp-<pid>-<n>: the next save of that file removes it - for an
    // ended process, and for this process outside its saves in flight - but
    // not one whose process runs and started before it (a live save,
    // whatever program it runs: this program, or another one), not another
    // file's, not a name of another form. (A pid taken again since by a
    // later process: keepingsave_test.)
    void leftoversOfKilledSavesGo()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/c.jxvpct";
        const QString ended = path + ".tmp-" + QString::number(endedPid()) + "-3";
        const QString ours = path + ".tmp-" + QString::number(::getpid()) + "-999999";
        const WriterProcess live(WriterProcess::Runs);
        QVERIFY2(live.pid() > 0, qPrintable(live.why()));
        const QString liveSave = path + ".tmp-" + QString::number(live.pid()) + "-1";
        const WriterProcess other(WriterProcess::RunsProgram);
        QVERIFY2(other.pid() > 0, qPrintable(other.why()));
        const QString otherProgramsSave = path + ".tmp-" + QString::number(other.pid()) + "-1";
        const QString otherFile = dir.path() + "/d.jxvpct.tmp-" + QString::number(endedPid()) + "-1";
        const QString otherForm = path + ".tmp-x1-2";
        for (const QString &leftover : {ended, ours, liveSave, otherProgramsSave, otherFile, otherForm})
            QVERIFY(writeFile(leftover, "<jxkyr><ap password=\"secret\"/></jxkyr>"));

        wptree tree;
        tree.put(L"jxkyr.Address", L"1");
        QVERIFY(SaveXmlFile(tree, path.toStdWString(), true));

        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QStringList expected = {"c.jxvpct", QFileInfo(liveSave).fileName(), QFileInfo(otherProgramsSave).fileName(),
                                QFileInfo(otherForm).fileName(), QFileInfo(otherFile).fileName()};
        expected.sort();
        QCOMPARE(left, expected);
        QCOMPARE(modeOf(path), 0600);
    }

    // Files of the program's own making that hold nothing secret (the file
    // association) take 0666 less the umask, new or not.
    void fileModeFromUmask_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("mode");
        QTest::newRow("027") << 027 << 0640;
        QTest::newRow("002") << 002 << 0664;
    }
    void fileModeFromUmask()
    {
        QFETCH(int, umask);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.path() + "/kyr.desktop";
        const mode_t before = ::umask(mode_t(umask));
        FileReplaceOptions options;
        options.mode = FileModeRule::FromUmask;
        options.durable = false;
        const std::string content = "[Desktop Entry]\n";
        QVERIFY(ReplaceFileContents(path.toStdString(), content.data(), content.size(), options) ==
                FileReplaceResult::Done);
        const int fresh = modeOf(path);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY(ReplaceFileContents(path.toStdString(), content.data(), content.size(), options) ==
                FileReplaceResult::Done);
        const int rewritten = modeOf(path);
        ::umask(before);
        QCOMPARE(fresh, mode);
        QCOMPARE(rewritten, mode);
        QCOMPARE(readFile(path), QByteArray("[Desktop Entry]\n"));
    }

    // A file that could not be read is kept under <name>.unreadable-<time>,
    // never over another file: a second one in the same second gets "-2".
    void moveFileAside()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/default.jxvppr";
        std::string first, second;
        QVERIFY(writeFile(path, "one"));
        QVERIFY(MoveFileAside(path.toStdString(), first));
        QVERIFY(writeFile(path, "two"));
        QVERIFY(MoveFileAside(path.toStdString(), second));
        QVERIFY(!QFileInfo::exists(path));
        const QRegularExpression form("^" + QRegularExpression::escape(path) + "\\.unreadable-\\d{8}-\\d{6}(-2)?$");
        QVERIFY2(form.match(QString::fromStdString(first)).hasMatch(), first.c_str());
        QVERIFY2(form.match(QString::fromStdString(second)).hasMatch(), second.c_str());
        QVERIFY(first != second);
        QCOMPARE(readFile(QString::fromStdString(first)) + readFile(QString::fromStdString(second)),
                 first < second ? QByteArray("onetwo") : QByteArray("twoone"));
        std::string none;
        QVERIFY(!MoveFileAside(path.toStdString(), none));
        QVERIFY(none.empty());
    }

    void uuid()
    {
        const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        const std::wstring a = NewUuidString();
        const std::wstring b = NewUuidString();
        QVERIFY2(form.match(QString::fromStdWString(a)).hasMatch(), QString::fromStdWString(a).toUtf8());
        QVERIFY(form.match(QString::fromStdWString(b)).hasMatch());
        QVERIFY(a != b);
    }
};

QTEST_GUILESS_MAIN(HelpersTest)
#include "helpers_test.moc"
