#include "JxCore/Records/JxKYRCustName.h"

#include <QtTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pt = boost::property_tree;

Q_DECLARE_METATYPE(CustNameList)

namespace {

// "会议室😀": three BMP characters and one beyond U+FFFF.
const std::wstring kMeetingRoom = L"\u4F1A\u8BAE\u5BA4\U0001F600";

QString dump(const CustNameList &list)
{
    QStringList parts;
    for (const auto &e : list)
        parts << QString("%1:%2").arg(e.key, 4, 16, QChar('0')).arg(QString::fromStdWString(e.name));
    return parts.join(", ");
}

} // namespace

class CustNameTest : public QObject
{
    Q_OBJECT

private slots:
    // The device file's exact text for a small list: category arrays in
    // document order whatever the list order, every value a string, "/"
    // escaped, characters above U+00FF as \u escapes and the emoji as a
    // surrogate pair; unknown categories are left out.
    void goldenDocument()
    {
        const CustNameList list = {
            {MakeCustNameKey(CUSTNAME_CROP, 1), L"a/b"},
            {0x0003, L"PC"},
            {0x0401, L"dropped"},
            {MakeCustNameKey(CUSTNAME_WINDOW, 0), kMeetingRoom},
            {MakeCustNameKey(CUSTNAME_USERMODE, 5), L""},
        };
        const std::string golden =
            "{\"filename\":\"alias.json\",\"namelist\":{"
            "\"source\":[{\"id\":\"3\",\"valid\":\"on\",\"name\":\"PC\"}],"
            "\"usermode\":[{\"id\":\"5\",\"valid\":\"off\",\"name\":\"\"}],"
            "\"win\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"\\u4F1A\\u8BAE\\u5BA4\\uD83D\\uDE00\"}],"
            "\"crop\":[{\"id\":\"1\",\"valid\":\"on\",\"name\":\"a\\/b\"}]}}\n";

        std::string utf8;
        QVERIFY(CustNamesToJsonUtf8(list, utf8));
        QCOMPARE(QString::fromStdString(utf8), QString::fromStdString(golden));

        // An independent JSON parser accepts it and sees the real characters.
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(utf8), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject win = doc.object()["namelist"].toObject()["win"].toArray().at(0).toObject();
        QCOMPARE(win["name"].toString(), QString::fromStdWString(kMeetingRoom));
        QCOMPARE(win["name"].toString(), QString::fromUtf8("会议室😀"));
    }

    void treeShape()
    {
        pt::wptree tree;
        QVERIFY(CustNamesToJson({{0x0003, L"PC"}}, tree));
        QCOMPARE(tree.size(), size_t(2));
        QVERIFY(tree.begin()->first == L"filename");
        QVERIFY(tree.get<std::wstring>(L"filename") == L"alias.json");
        const pt::wptree &namelist = tree.get_child(L"namelist");
        QCOMPARE(namelist.size(), size_t(1)); // only "source"
        const pt::wptree &element = namelist.get_child(L"source").begin()->second;
        QVERIFY(element.get<std::wstring>(L"id") == L"3");
        QVERIFY(element.get<std::wstring>(L"valid") == L"on");
        QVERIFY(element.get<std::wstring>(L"name") == L"PC");
    }

    void nothingToWrite_data()
    {
        QTest::addColumn<CustNameList>("list");
        QTest::newRow("empty list") << CustNameList{};
        QTest::newRow("only unknown categories") << CustNameList{{0x0400, L"a"}, {0xFF01, L"b"}};
    }
    void nothingToWrite()
    {
        QFETCH(CustNameList, list);
        pt::wptree tree;
        tree.put(L"keep", std::wstring(L"me"));
        QVERIFY(!CustNamesToJson(list, tree));
        QVERIFY(tree.get<std::wstring>(L"keep") == L"me");
        std::string utf8 = "untouched";
        QVERIFY(!CustNamesToJsonUtf8(list, utf8));
        QCOMPARE(utf8, std::string("untouched"));
    }

    // Every kind of name comes back as it went out, through the bytes the
    // device stores - but for the characters no XML file can hold (C0
    // controls other than tab, line feed and carriage return), which come
    // back as U+FFFD: the controller file keeps what is read here.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("read");
        const QString replaced(QChar(0xFFFD));
        QTest::newRow("ascii") << "PC" << "PC";
        QTest::newRow("chinese") << QString::fromUtf8("会议室") << QString::fromUtf8("会议室");
        QTest::newRow("chinese and emoji") << QString::fromUtf8("会议室😀") << QString::fromUtf8("会议室😀");
        QTest::newRow("two astral in a row") << QString::fromUtf8("𝄞😀") << QString::fromUtf8("𝄞😀");
        QTest::newRow("latin-1 kept raw") << QString::fromUtf8("Café ÿ") << QString::fromUtf8("Café ÿ");
        QTest::newRow("escapes") << QString("tab\there \"q\" back\\slash /x\n\r\b\f")
                                 << QString("tab\there \"q\" back\\slash /x\n\r") + replaced + replaced;
        QTest::newRow("control chars") << QString(QChar(0x01)) + "x" + QString(QChar(0x7F)) + QChar(0x07) + QChar(0x1B)
                                       << replaced + "x" + QString(QChar(0x7F)) + replaced + replaced;
        QTest::newRow("empty") << "" << "";
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, read);
        const CustNameList list = {{0x0207, name.toStdWString()}, {0x0000, L"src"}};
        std::string utf8;
        QVERIFY(CustNamesToJsonUtf8(list, utf8));
        QJsonParseError error{};
        QJsonDocument::fromJson(QByteArray::fromStdString(utf8), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);

        CustNameList back;
        QVERIFY(JsonUtf8ToCustNames(utf8, back));
        // read in document order: source first, then windows
        const CustNameList expected = {{0x0000, L"src"}, {0x0207, read.toStdWString()}};
        QCOMPARE(dump(back), dump(expected));
        QVERIFY(back == expected);
    }

    // A character that is not one (a lone surrogate in a wide string) is
    // written as U+FFFD instead of making the whole document unreadable.
    void loneSurrogateStaysReadable()
    {
        std::wstring name = L"a";
        name += static_cast<wchar_t>(0xD800);
        std::string utf8;
        QVERIFY(CustNamesToJsonUtf8({{0x0001, name}}, utf8));
        CustNameList back;
        QVERIFY(JsonUtf8ToCustNames(utf8, back));
        QCOMPARE(back.size(), size_t(1));
        QVERIFY(back[0].name == L"a\uFFFD");
    }

    void readRules_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<CustNameList>("expected");
        QTest::newRow("id 300 keeps its low byte")
            << R"({"filename":"alias.json","namelist":{"win":[{"id":"300","valid":"on","name":"W"}]}})"
            << CustNameList{{0x022C, L"W"}};
        QTest::newRow("missing id is skipped")
            << R"({"filename":"alias.json","namelist":{"source":[{"valid":"on","name":"x"},{"id":"2","valid":"on","name":"y"}]}})"
            << CustNameList{{0x0002, L"y"}};
        QTest::newRow("id not a number or 65535 is skipped")
            << R"({"filename":"alias.json","namelist":{"source":[{"id":"1a","valid":"on","name":"x"},{"id":"65535","valid":"on","name":"z"},{"id":"70000","valid":"on","name":"w"}]}})"
            << CustNameList{};
        QTest::newRow("missing valid reads as off")
            << R"({"filename":"alias.json","namelist":{"crop":[{"id":"4","name":"ignored"}]}})"
            << CustNameList{{0x0304, L""}};
        QTest::newRow("what no XML file holds reads as U+FFFD")
            << R"({"filename":"alias.json","namelist":{"win":[{"id":"1","valid":"on","name":"a\u0001b\u001b\u0007c\uffff"}]}})"
            << CustNameList{{0x0201, L"a\uFFFDb\uFFFD\uFFFDc\uFFFD"}};
        QTest::newRow("off drops the name")
            << R"({"filename":"alias.json","namelist":{"usermode":[{"id":"1","valid":"off","name":"old"}]}})"
            << CustNameList{{0x0101, L""}};
        QTest::newRow("other valid text is skipped")
            << R"({"filename":"alias.json","namelist":{"source":[{"id":"1","valid":"yes","name":"a"}]}})"
            << CustNameList{};
        QTest::newRow("on without name")
            << R"({"filename":"alias.json","namelist":{"source":[{"id":"1","valid":"on"}]}})"
            << CustNameList{{0x0001, L""}};
        QTest::newRow("categories in fixed order, unknown arrays ignored")
            << R"({"filename":"alias.json","namelist":{"crop":[{"id":"0","valid":"on","name":"c"}],"other":[{"id":"1","valid":"on","name":"o"}],"source":[{"id":"9","valid":"on","name":"s"}]}})"
            << CustNameList{{0x0009, L"s"}, {0x0300, L"c"}};
        QTest::newRow("filename written with an escape")
            << R"({"filename":"alias\u002Ejson","namelist":{"source":[{"id":"1","valid":"on","name":"a"}]}})"
            << CustNameList{{0x0001, L"a"}};
        QTest::newRow("no namelist")
            << R"({"filename":"alias.json"})"
            << CustNameList{};
        QTest::newRow("numbers as JSON numbers")
            << R"({"filename":"alias.json","namelist":{"source":[{"id":5,"valid":"on","name":"n"}]}})"
            << CustNameList{{0x0005, L"n"}};
    }
    void readRules()
    {
        QFETCH(QString, json);
        QFETCH(CustNameList, expected);
        // reading appends to what the caller holds
        CustNameList list = {{0x0100, L"kept"}};
        QVERIFY(JsonUtf8ToCustNames(json.toStdString(), list));
        expected.insert(expected.begin(), CustNameEntry{0x0100, L"kept"});
        QCOMPARE(dump(list), dump(expected));
    }

    // A document that is not JSON, has no "filename" or another one than
    // the program writes is refused, says which, and leaves the list exactly
    // as it was.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("syntaxError");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("not json") << QByteArray("hello") << true;
        QTest::newRow("cut short") << QByteArray(R"({"filename":"alias.json","namelist":{"source":[{"id":"1")") << true;
        QTest::newRow("raw control character in a string") << QByteArray("{\"filename\":\"alias.json\",\"x\":\"a\x01\"}") << true;
        QTest::newRow("unknown escape") << QByteArray(R"({"filename":"alias.json","x":"\q"})") << true;
        QTest::newRow("short unicode escape") << QByteArray(R"({"filename":"alias.json","x":"\u12"})") << true;
        QTest::newRow("trailing comma") << QByteArray(R"({"filename":"alias.json",})") << true;
        QTest::newRow("number with a leading zero") << QByteArray(R"({"filename":"alias.json","n":01})") << true;
        QTest::newRow("bare word") << QByteArray(R"({"filename":alias})") << true;
        QTest::newRow("single quotes") << QByteArray(R"({'filename':'alias.json'})") << true;
        QTest::newRow("trailing garbage") << QByteArray(R"({"filename":"alias.json"} x)") << true;
        QTest::newRow("no filename") << QByteArray(R"({"namelist":{"source":[{"id":"1","valid":"on","name":"a"}]}})") << false;
        QTest::newRow("top-level array") << QByteArray(R"([{"filename":"alias.json"}])") << false;
        QTest::newRow("another document")
            << QByteArray(R"({"filename":"names.json","namelist":{"source":[{"id":"1","valid":"on","name":"a"}]}})")
            << false;
        QTest::newRow("filename in another case") << QByteArray(R"({"filename":"Alias.json","namelist":{}})") << false;
        QTest::newRow("filename with a blank") << QByteArray(R"({"filename":"alias.json ","namelist":{}})") << false;
        QTest::newRow("filename not a text") << QByteArray(R"({"filename":["alias.json"],"namelist":{}})") << false;
        QTest::newRow("filename empty") << QByteArray(R"({"filename":"","namelist":{}})") << false;
    }
    void malformed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, syntaxError);
        CustNameList list = {{0x0001, L"a"}, {0x0202, L"b"}};
        const CustNameList before = list;
        QVERIFY(!JsonUtf8ToCustNames(bytes.toStdString(), list));
        QVERIFY(list == before);
        NameFileReport why;
        why.why = NameFileReport::Why::TooLarge;
        QVERIFY(!JsonUtf8ToCustNames(bytes.toStdString(), list, why));
        QVERIFY(list == before);
        const bool otherDocument = bytes.contains("\"filename\":") && !bytes.startsWith('[') && !syntaxError;
        QCOMPARE(int(why.why), int(otherDocument ? NameFileReport::Why::OtherDocument : NameFileReport::Why::NoList));

        pt::wptree tree;
        tree.put(L"keep", std::wstring(L"me"));
        QCOMPARE(ReadJsonText(QString::fromUtf8(bytes).toStdWString(), tree), !syntaxError);
        if (syntaxError)
            QVERIFY(tree.get<std::wstring>(L"keep") == L"me");
    }

    // The device file may hold 64 KiB. Nesting that deep must be refused like
    // any other malformed document, not exhaust the stack of the reader.
    void deeplyNestedDocumentIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("64 KiB of open brackets") << QByteArray(65536, '[');
        QTest::newRow("balanced arrays inside alias.json")
            << QByteArray("{\"filename\":\"alias.json\",\"namelist\":") + QByteArray(32000, '[')
                   + QByteArray(32000, ']') + "}";
        QTest::newRow("objects") << QByteArray(65000, '{');
    }
    void deeplyNestedDocumentIsRefused()
    {
        QFETCH(QByteArray, bytes);
        CustNameList list = {{0x0001, L"a"}};
        QVERIFY(!JsonUtf8ToCustNames(bytes.toStdString(), list));
        QCOMPARE(list.size(), size_t(1));

        // Brackets inside names are text, not nesting.
        const std::string brackets =
            "{\"filename\":\"alias.json\",\"namelist\":{\"source\":[{\"id\":\"2\",\"valid\":\"on\",\"name\":\""
            + std::string(200, '[') + "\"}]}}";
        QVERIFY(JsonUtf8ToCustNames(brackets, list));
        QCOMPARE(list.size(), size_t(2));
        QVERIFY(list[1].name == std::wstring(200, L'['));
    }

    // The tree level takes the same documents as the text level.
    void missingFilenameInTree()
    {
        pt::wptree tree;
        tree.put(L"namelist.source", std::wstring());
        CustNameList list = {{0x0001, L"a"}};
        QVERIFY(!JsonToCustNames(tree, list));
        QCOMPARE(list.size(), size_t(1));
        tree.put(L"filename", std::wstring(L"other.json"));
        QVERIFY(!JsonToCustNames(tree, list));
        QCOMPARE(list.size(), size_t(1));
        tree.put(L"filename", std::wstring(L"alias.json"));
        QVERIFY(JsonToCustNames(tree, list));
    }

    // Bytes that are not UTF-8 do not stop the read: they become U+FFFD.
    // Trailing NULs of a zero-filled transfer buffer are ignored.
    void deviceBytes()
    {
        std::string bytes = "{\"filename\":\"alias.json\",\"namelist\":{\"source\":[{\"id\":\"1\",\"valid\":\"on\",\"name\":\"A\xFF\"}]}}\n";
        bytes.append(16, '\0');
        CustNameList list;
        QVERIFY(JsonUtf8ToCustNames(bytes, list));
        QCOMPARE(list.size(), size_t(1));
        QVERIFY(list[0].name == L"A\uFFFD");
        QCOMPARE(list[0].token, std::string("A\xFF"));
    }

    // A name the processor wrote in another encoding, or with half a
    // surrogate pair, reads name by name: it shows U+FFFD where it cannot
    // be decoded and keeps its bytes, the names beside it read as they are,
    // and the document written from what was read is the one read, byte for
    // byte (it was in the writer's own form).
    void undecodableNamesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("token");   // the name's string, between its quotes
        QTest::addColumn<QString>("shown");
        const QString bad(QChar(0xFFFD));
        QTest::newRow("GBK for 电脑") << QByteArray("\xB5\xE7\xC4\xD4") << bad + bad + bad + bad;
        QTest::newRow("GBK among ASCII") << QByteArray("PC \xB5\xE7") << "PC " + bad + bad;
        QTest::newRow("overlong UTF-8") << QByteArray("\xC0\xAF") << bad + bad;
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << bad + bad + bad;
        QTest::newRow("lone high surrogate") << QByteArray(R"(\uD800)") << bad;
        QTest::newRow("lone low surrogate") << QByteArray(R"(a\uDC00b)") << "a" + bad + "b";
        QTest::newRow("high surrogate before a letter") << QByteArray(R"(\uD83D\u0041)") << bad + "A";
        QTest::newRow("escaped control") << QByteArray(R"(Cam\u0001)") << "Cam" + bad;
    }
    void undecodableNamesKeepTheirBytes()
    {
        QFETCH(QByteArray, token);
        QFETCH(QString, shown);
        const std::string document = "{\"filename\":\"alias.json\",\"namelist\":{"
                                     "\"source\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"PC\"},"
                                     "{\"id\":\"1\",\"valid\":\"on\",\"name\":\"" + token.toStdString() + "\"}],"
                                     "\"win\":[{\"id\":\"1\",\"valid\":\"on\",\"name\":\"\\u4F1A\\u8BAE\\u5BA4\"}]}}\n";
        CustNameList list;
        QVERIFY(JsonUtf8ToCustNames(document, list));
        QCOMPARE(dump(list), dump({{0x0000, L"PC"}, {0x0001, shown.toStdWString()}, {0x0201, L"会议室"}}));
        QCOMPARE(QByteArray::fromStdString(list[1].token), token);
        QVERIFY(list[0].token.empty() && list[2].token.empty());

        std::string written;
        QVERIFY(CustNamesToJsonUtf8(list, written));
        QCOMPARE(QByteArray::fromStdString(written), QByteArray::fromStdString(document));

        // Renamed, the name is written as the new one and the token goes.
        list[1].name = L"电脑";
        list[1].token.clear();
        QVERIFY(CustNamesToJsonUtf8(list, written));
        QVERIFY(written.find(token.toStdString()) == std::string::npos);
        QVERIFY(written.find(R"("name":"\u7535\u8111")") != std::string::npos);
    }

    void writerRefusesValueWithChildren()
    {
        pt::wptree tree;
        tree.put(L"a", std::wstring(L"value"));
        tree.put(L"a.b", std::wstring(L"child"));
        std::wstring text = L"untouched";
        QVERIFY(!WriteJsonText(tree, text));
        QVERIFY(text == L"untouched");
    }
};

QTEST_GUILESS_MAIN(CustNameTest)
#include "custname_test.moc"
