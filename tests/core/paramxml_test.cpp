/*
 * Checks the XML form of the controller's parameter records with Qt Test: a mode's parameter set
 * with its grid, outputs, windows, sources and crops, the user-mode slots with their hex data text
 * and checksum, and the task and cycle-list records. Each case writes a record into a Boost wide
 * property tree, reads it back through the tree-taking constructor, or merges a tree into an
 * existing record through Load. It then compares the result field by field, through the describe
 * text or direct checks. The tests show that construction and Load treat missing, unconvertible
 * and unmatched input differently, so each path is covered on its own.
 */
#include "JxCore/Records/JxKYRParameterXml.h"
#include "Protocol/JxBackendPacket.h"
#include "Protocol/Common/XmlFile.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <boost/property_tree/xml_parser.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

namespace pt = boost::property_tree;

namespace {

// An element tree from XML text, the way the file loader reads it.
pt::wptree parse(const QString &xml)
{
    // Wide characters end to end, so non-ASCII names in the text reach the tree unchanged.
    std::wistringstream in(xml.toStdWString());
    pt::wptree tree;
    // read_xml throws on malformed text, so every case here passes well-formed XML.
    pt::read_xml(in, tree);
    // read_xml returns a root whose single child is the document's top element. Handing back that
    // element's subtree lets constructors find their attributes under "<xmlattr>" as they would in
    // a loaded file. The text must hold an element.
    return tree.begin()->second; // the one top element
}

QString attr(const pt::wptree &node, const char *name)
{
    // Boost maps attributes to children of "<xmlattr>". The "<missing>" fallback makes an absent
    // attribute show up as a distinct text in a comparison instead of throwing.
    return QString::fromStdWString(node.get<std::wstring>(L"<xmlattr>." + QString(name).toStdWString(), L"<missing>"));
}

// Lists element children in document order, e.g. "OCH,Output,Output", so the order a Save produced
// can be compared as one string.
QString childNames(const pt::wptree &node)
{
    QStringList names;
    // The attribute node is skipped so that only real child elements are counted.
    for (const auto &child : node)
        if (child.first != L"<xmlattr>")
            names << QString::fromStdWString(child.first);
    return names.join(",");
}

// Every field of a parameter set, written out independently of the XML code,
// so a field lost or swapped on the way shows as a text difference.
QString describe(const JxKYRModeParas &p)
{
    // One line per group: the flat mode fields first, then one line per grid, output, window,
    // source and crop, in list order. Comparing two texts therefore pinpoints the field and
    // element that differ.
    QStringList s;
    s << QString("LED %1 %2 %3 %4 f%5 m%6 win%7").arg(p.LED_X).arg(p.LED_Y).arg(p.LED_W).arg(p.LED_H).arg(p.LED_Freq).arg(p.LED_Mode).arg(p.Window_Mode);
    s << QString("pic %1 %2 %3 %4 %5 ct%6 %7 %8 %9").arg(p.Birghtness).arg(p.Sharpness).arg(p.Contrast).arg(p.Saturation).arg(p.Dycontrast).arg(p.ColorTemp_Type).arg(p.ColorTemp_R).arg(p.ColorTemp_G).arg(p.ColorTemp_B);
    s << QString("out%1 audio%2 %3 %4 iq%5 sw%6 pm%7").arg(p.Output_Status).arg(p.Audio_Status).arg(p.Audio_Volume).arg(p.Audio_Output).arg(p.ImageQuality).arg(p.SwitchEffect).arg(p.PreMointor_Reso);
    // The grid line appears only when a grid exists, so a record whose grid was reset differs by a
    // whole line.
    if (p.m_pOCH)
        s << QString("OCH %1 %2 %3 %4").arg(p.m_pOCH->OCH_H_Count).arg(p.m_pOCH->OCH_V_Count).arg(p.m_pOCH->OCH_W).arg(p.m_pOCH->OCH_H);
    for (const auto &o : p.m_vecOutput)
        s << QString("Output %1 %2 %3 %4 %5").arg(o->Output_ID).arg(o->Output_X).arg(o->Output_Y).arg(o->Output_W).arg(o->Output_H);
    // The window line nests its size, rotation, level and volume in an inner string and appends
    // the three flags after it, so every window field appears exactly once.
    for (const auto &w : p.m_vecWindow)
        s << QString("Window %1 %2 %3 %4 %5 %6 %7 [%8] %9")
                 .arg(w->Window_ID).arg(w->Window_Status).arg(w->Window_Source).arg(w->Window_X).arg(w->Window_Y)
                 .arg(w->Window_W).arg(w->Window_H).arg(QString::fromStdWString(w->Window_CustName))
                 .arg(QString("%1 %2 %3 r%4 t%5 L%6 hs%7 cs%8 v%9")
                          .arg(w->Window_SourceW).arg(w->Window_SourceH).arg(w->Window_SourceFreq).arg(w->Window_Rotation)
                          .arg(w->Window_Transparent).arg(w->Window_Level).arg(w->Window_HotSpare).arg(w->Window_CropStatus)
                          .arg(w->Window_AudioVolume))
             + QString(" %1%2%3").arg(w->Window_AudioStatus).arg(w->Window_StaticFrame).arg(w->Window_BlackScreen);
    // The live Signal values are included too; in a round trip they read as zero on both sides,
    // because they are never stored.
    for (const auto &src : p.m_vecSource)
        s << QString("Source %1 %2 [%3] %4 %5 %6 live %7 %8 %9").arg(src->Source_ID).arg(src->Source_Type)
                 .arg(QString::fromStdWString(src->Source_CustName)).arg(src->Source_EDIDW).arg(src->Source_EDIDH)
                 .arg(src->Source_EDIDFreq).arg(src->Signal_W).arg(src->Signal_H).arg(src->Signal_Freq);
    for (const auto &c : p.m_vecCrop)
        s << QString("Crop %1 %2 %3 %4 %5 %6 %7 [%8]").arg(c->SourceCrop_ID).arg(c->Crop_Status).arg(c->Source_ID)
                 .arg(c->Crop_X).arg(c->Crop_Y).arg(c->Crop_W).arg(c->Crop_H).arg(QString::fromStdWString(c->Crop_CustName));
    return s.join("\n");
}

// The parameter set of the golden file.
std::unique_ptr<JxKYRModeParas> goldenSet()
{
    // Built from a null pointer. Every field not set below keeps that record's values, which the
    // golden text shows, such as LED_Freq 60, Sharpness 5 and Window_AudioVolume 50.
    auto p = std::make_unique<JxKYRModeParas>(nullptr);
    p->LED_W = 1920;
    p->LED_H = 1080;
    p->LED_Mode = 3;
    p->Birghtness = 80;
    p->Audio_Status = false;
    p->Audio_Volume = 30;
    p->ImageQuality = 2;
    p->SwitchEffect = 1;
    p->m_pOCH = std::make_unique<JxKYROCH>();
    p->m_pOCH->OCH_H_Count = 2;
    p->m_pOCH->OCH_V_Count = 1;
    p->m_pOCH->OCH_W = 960;
    p->m_pOCH->OCH_H = 1080;
    // Per the golden text, the arguments are id, x, y, width and height: output 1 sits at 960,0
    // with size 960x1080.
    p->m_vecOutput.push_back(std::make_unique<JxKYROutput>(0, 0, 0, 960, 1080));
    p->m_vecOutput.push_back(std::make_unique<JxKYROutput>(1, 960, 0, 960, 1080));
    // Per the golden text, the arguments are id, source, x, y, width and height, and the window
    // comes out with Window_Status 1.
    auto w = std::make_unique<JxKYRWindow>(0, 3, 10, 20, 640, 360);
    w->Window_SourceW = 1920;
    w->Window_SourceH = 1080;
    w->Window_SourceFreq = 60;
    w->Window_Rotation = 2;
    w->Window_AudioStatus = true;
    // A non-ASCII name with an ampersand checks both UTF-8 output and escaping to "&amp;" in the
    // golden text.
    w->Window_CustName = L"\u4E3B\u753B\u9762 & 1"; // 主画面 & 1
    p->m_vecWindow.push_back(std::move(w));
    // Id 3 and type 3. Its unset EDID frequency is written as 60 in the golden text.
    auto dvi = std::make_unique<JxKYRSource>(3, 3);
    dvi->Source_CustName = L"PC";
    dvi->Source_EDIDW = 1920;
    dvi->Source_EDIDH = 1080;
    p->m_vecSource.push_back(std::move(dvi));
    // Type 5 gets only id, type and name in the golden text; its EDID fields are neither written
    // nor read.
    auto cv = std::make_unique<JxKYRSource>(5, 5);
    cv->Source_EDIDFreq = 0; // what a source without EDID reads back as
    p->m_vecSource.push_back(std::move(cv));
    // The second argument is SourceCrop_ID and the first is Source_ID, followed by x, y, width,
    // height, status and name. Crop_ID is not an argument: Save writes each crop's list position
    // there.
    p->m_vecCrop.push_back(std::make_unique<JxKYRCrop>(3, 0, 0, 0, 960, 540, true, L"\u5DE6\u4E0A")); // 左上
    p->m_vecCrop.push_back(std::make_unique<JxKYRCrop>(0, 1, 0, 0, 1024, 768, false, L""));
    return p;
}

// The exact bytes SaveXmlFile must produce for goldenSet: the UTF-8 declaration, tab indentation,
// a fixed attribute order per element, booleans as true/false, and child order grid, outputs,
// windows, sources, crops.
const char *const kGoldenCurrentMode =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<CurrentMode LED_W=\"1920\" LED_H=\"1080\" LED_X=\"0\" LED_Y=\"0\" LED_Freq=\"60\" LED_Mode=\"3\" "
    "Window_Mode=\"0\" Birghtness=\"80\" Sharpness=\"5\" Contrast=\"50\" Saturation=\"50\" Dycontrast=\"1\" "
    "ColorTemp_Type=\"1\" ColorTemp_R=\"50\" ColorTemp_G=\"50\" ColorTemp_B=\"50\" Output_Status=\"1\" "
    "Audio_Status=\"false\" Audio_Volume=\"30\" Audio_Output=\"0\" ImageQuality=\"2\" SwitchEffect=\"1\" "
    "PreMointor_Reso=\"0\">\n"
    "\t<OCH OCH_H_Count=\"2\" OCH_V_Count=\"1\" OCH_W=\"960\" OCH_H=\"1080\"/>\n"
    "\t<Output Output_ID=\"0\" Output_X=\"0\" Output_Y=\"0\" Output_W=\"960\" Output_H=\"1080\"/>\n"
    "\t<Output Output_ID=\"1\" Output_X=\"960\" Output_Y=\"0\" Output_W=\"960\" Output_H=\"1080\"/>\n"
    "\t<Window Window_ID=\"0\" Window_Status=\"1\" Window_Source=\"3\" Window_X=\"10\" Window_Y=\"20\" "
    "Window_W=\"640\" Window_H=\"360\" Window_SourceW=\"1920\" Window_SourceH=\"1080\" Window_SourceFreq=\"60\" "
    "Window_Rotation=\"2\" Window_Transparent=\"0\" Window_Level=\"0\" Window_HotSpare=\"0\" "
    "Window_CropStatus=\"0\" Window_AudioVolume=\"50\" Window_AudioStatus=\"true\" Window_StaticFrame=\"false\" "
    "Window_BlackScreen=\"false\" Window_CustName=\"主画面 &amp; 1\"/>\n"
    "\t<Source Source_ID=\"3\" Source_Type=\"3\" Source_CustName=\"PC\" Source_EDIDW=\"1920\" "
    "Source_EDIDH=\"1080\" Source_EDIDFreq=\"60\"/>\n"
    "\t<Source Source_ID=\"5\" Source_Type=\"5\" Source_CustName=\"\"/>\n"
    "\t<Crop Crop_ID=\"0\" Crop_Status=\"true\" Source_ID=\"3\" SourceCrop_ID=\"0\" Crop_X=\"0\" Crop_Y=\"0\" "
    "Crop_W=\"960\" Crop_H=\"540\" Crop_CustName=\"左上\"/>\n"
    "\t<Crop Crop_ID=\"1\" Crop_Status=\"false\" Source_ID=\"0\" SourceCrop_ID=\"1\" Crop_X=\"0\" Crop_Y=\"0\" "
    "Crop_W=\"1024\" Crop_H=\"768\" Crop_CustName=\"\"/>\n"
    "</CurrentMode>\n";

using testsupport::readFile;

// A repeatable byte sequence that varies from index to index, so that a dropped, swapped or
// flipped byte changes both the checksum and the hex text.
std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>((i * 37 + 11) ^ (i >> 8));
    return bytes;
}

// Two uppercase hex digits per byte, separated by single blanks, e.g. {0x0A, 0xFF} gives "0A FF".
// This is the same form the data text takes in a saved user mode.
QString hexText(const std::vector<uint8_t> &bytes)
{
    QStringList parts;
    for (uint8_t b : bytes)
        parts << QString("%1").arg(b, 2, 16, QChar('0')).toUpper();
    return parts.join(' ');
}

// Collects what goes to std::clog while it lives.
class ClogCapture
{
public:
    // Points std::clog at m_text's buffer and remembers the old buffer. This relies on m_text
    // being declared before m_old, so it is constructed before the initializer of m_old runs.
    ClogCapture() : m_old(std::clog.rdbuf(m_text.rdbuf())) {}
    // The destructor body runs before m_text is destroyed, so clog gets its old buffer back while
    // the captured buffer still exists.
    ~ClogCapture() { std::clog.rdbuf(m_old); }
    QString text() const { return QString::fromStdString(m_text.str()); }

private:
    std::ostringstream m_text;
    std::streambuf *m_old;
};

// Builds a UserMode element from raw attribute text and raw child text, so cases can leave out or
// corrupt any attribute or the data child.
QString userModeXml(const QString &attrs, const QString &data)
{
    return "<UserMode " + attrs + ">" + data + "</UserMode>";
}

} // namespace

// Each private slot is one Qt Test case; a slot named X_data supplies the rows that QFETCH reads
// in the slot X.
class ParamXmlTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- parameter set ----------------------------------------------------------

    // The whole file as the controller file holds it: attribute order,
    // children in the order grid, outputs, windows, sources, crops, the crop
    // position first in each crop, EDID only for a type with an EDID. Read
    // back, every field is the same.
    void goldenCurrentMode()
    {
        QTemporaryDir dir;
        const auto original = goldenSet();
        pt::wptree root;
        // add_child returns the new empty element, and Save fills its attributes and children in
        // place.
        original->Save(root.add_child(L"CurrentMode", pt::wptree()));
        const QString path = dir.filePath("mode.xml");
        // The comparison is on decoded text of the whole file, so any change in attribute order,
        // indentation or escaping fails here.
        QVERIFY(SaveXmlFile(root, path.toStdWString()));
        QCOMPARE(QString::fromUtf8(readFile(path)), QString::fromUtf8(kGoldenCurrentMode));

        pt::wptree loaded;
        QVERIFY(LoadXmlFile(path.toStdWString(), loaded));
        // The construction path must restore every field describe shows, including both names with
        // non-ASCII text.
        const JxKYRModeParas back(loaded.get_child(L"CurrentMode"));
        QCOMPARE(describe(back), describe(*original));

        // The update path takes every field back too.
        JxKYRModeParas changed(original.get());
        changed.LED_W = 1;
        changed.Audio_Status = true;
        changed.PreMointor_Reso = 9;
        changed.m_pOCH.reset();
        changed.m_vecOutput[1]->Output_X = 5;
        changed.m_vecWindow[0]->Window_CustName = L"x";
        changed.m_vecWindow[0]->Window_BlackScreen = true;
        changed.m_vecSource[0]->Source_EDIDFreq = 30;
        changed.m_vecCrop[1]->Crop_Status = true;
        changed.m_vecCrop[1]->SourceCrop_ID = 7;
        changed.Load(loaded.get_child(L"CurrentMode"));
        QCOMPARE(describe(changed), describe(*original));
    }

    void childOrder()
    {
        // Elements are added in the reverse of the saved order, so the expected child order proves
        // that Save orders by kind, not by insertion.
        JxKYRModeParas p(nullptr);
        p.m_pOCH = std::make_unique<JxKYROCH>();
        for (uint16_t i = 0; i < 4; ++i)
            p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(0, 0, 0, 0, 10, 10, false, L""));
        p.m_vecSource.push_back(std::make_unique<JxKYRSource>(0, 1));
        p.m_vecSource.push_back(std::make_unique<JxKYRSource>(1, 2));
        for (uint16_t i = 0; i < 3; ++i)
            p.m_vecWindow.push_back(std::make_unique<JxKYRWindow>(i, 0, 0, 0, 10, 10));
        for (uint16_t i = 0; i < 2; ++i)
            p.m_vecOutput.push_back(std::make_unique<JxKYROutput>(i, 0, 0, 10, 10));
        pt::wptree node;
        p.Save(node);
        QCOMPARE(childNames(node), QString("OCH,Output,Output,Window,Window,Window,Source,Source,Crop,Crop,Crop,Crop"));
        // All four crops were built alike, yet Save writes Crop_ID as 0, 1, 2, 3 from each crop's
        // position in the list.
        int i = 0;
        for (const auto &child : node)
            if (child.first == L"Crop")
                QCOMPARE(attr(child.second, "Crop_ID"), QString::number(i++));

        // children are appended, never merged into what the element holds
        p.Save(node);
        QCOMPARE(node.count(L"Crop"), size_t(8));
    }

    void constructionDefaults_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("outputStatus");
        QTest::addColumn<bool>("audio");
        // without attributes the empty record stands; with any attribute the
        // element's own defaults apply
        QTest::newRow("no attributes") << "<CurrentMode/>" << 1280 << 1024 << 0 << 1 << true;
        QTest::newRow("comment only") << "<CurrentMode><!-- x --></CurrentMode>" << 1280 << 1024 << 0 << 1 << true;
        QTest::newRow("only LED_X") << "<CurrentMode LED_X=\"5\"/>" << 1024 << 768 << 5 << 0 << true;
        // A blank-padded " 2160 " still converts, and "0" reads as false.
        QTest::newRow("values") << "<CurrentMode LED_W=\"3840\" LED_H=\" 2160 \" Output_Status=\"1\" Audio_Status=\"0\"/>"
                                << 3840 << 2160 << 0 << 1 << false;
        // 70000 exceeds 16 bits, "-1" is negative, "0x10" has a prefix, an empty value is empty,
        // and "yes" is not a boolean. Each falls back to its default instead of a partial value.
        QTest::newRow("unconvertible numbers take defaults")
            << "<CurrentMode LED_W=\"70000\" LED_H=\"-1\" LED_X=\"0x10\" Output_Status=\"\" Audio_Status=\"yes\"/>"
            << 1024 << 768 << 0 << 0 << true;
    }
    void constructionDefaults()
    {
        QFETCH(QString, xml);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, x);
        QFETCH(int, outputStatus);
        QFETCH(bool, audio);
        const JxKYRModeParas p(parse(xml));
        QCOMPARE(int(p.LED_W), w);
        QCOMPARE(int(p.LED_H), h);
        QCOMPARE(int(p.LED_X), x);
        QCOMPARE(int(p.Output_Status), outputStatus);
        QCOMPARE(p.Audio_Status, audio);
        // Brightness 50 and LED_Freq 60 hold in every row, so these two agree between both default
        // sets.
        QCOMPARE(p.Birghtness, uint16_t(50));
        QCOMPARE(p.LED_Freq, uint16_t(60));
    }

    void updateValueForms_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("freq");
        QTest::addColumn<bool>("audio");
        // the record starts with LED_Freq 75 and Audio_Status false
        QTest::newRow("bool true") << "<M Audio_Status=\"true\"/>" << 75 << true;
        QTest::newRow("bool 1") << "<M Audio_Status=\"1\"/>" << 75 << true;
        QTest::newRow("bool other keeps") << "<M Audio_Status=\"yes\"/>" << 75 << false;
        QTest::newRow("number") << "<M LED_Freq=\"50\"/>" << 50 << false;
        // 65536 is one past the 16-bit range, so the old 75 stays.
        QTest::newRow("number too large keeps") << "<M LED_Freq=\"65536\"/>" << 75 << false;
        QTest::newRow("number empty keeps") << "<M LED_Freq=\"\"/>" << 75 << false;
        QTest::newRow("missing keeps") << "<M LED_X=\"1\"/>" << 75 << false;
    }
    void updateValueForms()
    {
        QFETCH(QString, xml);
        QFETCH(int, freq);
        QFETCH(bool, audio);
        JxKYRModeParas p(nullptr);
        p.LED_Freq = 75;
        p.Audio_Status = false;
        p.Load(parse(xml));
        QCOMPARE(int(p.LED_Freq), freq);
        QCOMPARE(p.Audio_Status, audio);
    }

    void listLimits()
    {
        QString xml = "<CurrentMode LED_W=\"100\">";
        // Twenty outputs and windows, seventy crops all claiming Crop_ID 99, forty sources, and an
        // unknown element that must be skipped.
        for (int i = 0; i < 20; ++i)
            xml += QString("<Output Output_ID=\"%1\"/><Window Window_ID=\"%1\"/>").arg(i);
        for (int i = 0; i < 70; ++i)
            xml += QString("<Crop Crop_ID=\"99\" SourceCrop_ID=\"%1\"/>").arg(i);
        for (int i = 0; i < 40; ++i)
            xml += QString("<Source Source_ID=\"%1\" Source_Type=\"2\"/>").arg(i);
        xml += "<Unknown/></CurrentMode>";
        const JxKYRModeParas p(parse(xml));
        // Outputs and windows are capped at 16 and crops at 64, while all 40 sources are kept.
        // Elements beyond a cap are dropped from the end.
        QCOMPARE(p.m_vecOutput.size(), size_t(16));
        QCOMPARE(p.m_vecWindow.size(), size_t(16));
        QCOMPARE(p.m_vecCrop.size(), size_t(64));
        QCOMPARE(p.m_vecSource.size(), size_t(40));
        QCOMPARE(p.m_vecOutput[15]->Output_ID, uint16_t(15)); // the first sixteen
        QCOMPARE(p.m_vecWindow[15]->Window_ID, uint16_t(15));
        // The crops keep file order, and Crop_ID plays no part on construction, since all seventy
        // carry 99.
        QCOMPARE(p.m_vecCrop[63]->SourceCrop_ID, uint16_t(63)); // order, not Crop_ID
    }

    void elementDefaults()
    {
        // Each child element is bare except for the source type, so every field shows the default
        // used when an element is built from the tree.
        const JxKYRModeParas p(parse("<CurrentMode LED_W=\"1\"><Output/><Window/><Source Source_Type=\"2\"/><Crop/></CurrentMode>"));
        const JxKYROutput &o = *p.m_vecOutput[0];
        QCOMPARE(o.Output_W, uint16_t(1024));
        QCOMPARE(o.Output_H, uint16_t(768));
        const JxKYRWindow &w = *p.m_vecWindow[0];
        QCOMPARE(w.Window_W, uint16_t(128));
        QCOMPARE(w.Window_H, uint16_t(128));
        QCOMPARE(w.Window_AudioVolume, uint16_t(50));
        QCOMPARE(w.Window_Status, uint16_t(0));
        const JxKYRSource &s = *p.m_vecSource[0];
        QCOMPARE(s.Source_EDIDW, uint16_t(1024));
        QCOMPARE(s.Source_EDIDH, uint16_t(768));
        QCOMPARE(s.Source_EDIDFreq, uint16_t(0));
        const JxKYRCrop &c = *p.m_vecCrop[0];
        QCOMPARE(c.Crop_W, uint16_t(1024));
        QCOMPARE(c.Crop_H, uint16_t(768));
        QVERIFY(!c.Crop_Status);
    }

    void gridChildren()
    {
        // With two grid elements the last one wins, and the values come from its own attributes
        // only.
        const JxKYRModeParas two(parse("<M><OCH OCH_H_Count=\"1\"/><OCH OCH_H_Count=\"2\" OCH_V_Count=\"3\"/></M>"));
        QVERIFY(two.m_pOCH);
        QCOMPARE(two.m_pOCH->OCH_H_Count, uint16_t(2));
        QCOMPARE(two.m_pOCH->OCH_V_Count, uint16_t(3));

        JxKYRModeParas p(&two);
        // Load with no grid child removes the grid.
        p.Load(parse("<M LED_W=\"100\"/>"));
        QVERIFY(!p.m_pOCH);
        // A new grid is built from the child alone, so the counts are 0 instead of the values two
        // held.
        p.Load(parse("<M><OCH OCH_W=\"7\"/></M>"));
        QVERIFY(p.m_pOCH);
        QCOMPARE(p.m_pOCH->OCH_W, uint16_t(7));
        QCOMPARE(p.m_pOCH->OCH_H_Count, uint16_t(0));
    }

    void updateSelectsElements()
    {
        JxKYRModeParas p(nullptr);
        for (uint16_t i = 0; i < 4; ++i) {
            p.m_vecOutput.push_back(std::make_unique<JxKYROutput>(i, 0, 0, 10, 10));
            p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(0, static_cast<uint16_t>(20 + i), 0, 0, 10, 10, false, L""));
        }
        // 65535 stands in for the id that an Output element without Output_ID is matched against.
        p.m_vecOutput[3]->Output_ID = 65535;
        const QString before = describe(p);

        // No output has id 9, so nothing anywhere in the record changes.
        p.Load(parse("<M><Output Output_ID=\"9\" Output_W=\"1\"/></M>"));
        QCOMPARE(describe(p), before);

        // no Output_ID: only an output whose id is 65535 matches
        p.Load(parse("<M><Output Output_W=\"1\"/></M>"));
        QCOMPARE(p.m_vecOutput[3]->Output_W, uint16_t(1));
        QCOMPARE(p.m_vecOutput[0]->Output_W, uint16_t(10));

        // the first output with the id; the id itself never changes
        p.m_vecOutput[2]->Output_ID = 1;
        // Both elements match the first output with id 1, at index 1; the later output with id 1,
        // at index 2, is never reached.
        p.Load(parse("<M><Output Output_ID=\"1\" Output_X=\"5\"/><Output Output_ID=\"1\" Output_Y=\"6\"/></M>"));
        QCOMPARE(p.m_vecOutput[1]->Output_X, uint16_t(5));
        QCOMPARE(p.m_vecOutput[1]->Output_Y, uint16_t(6));
        QCOMPARE(p.m_vecOutput[2]->Output_X, uint16_t(0));

        // a crop is selected by position, whatever its own numbers
        p.Load(parse("<M><Crop Crop_ID=\"2\" Crop_W=\"33\" Crop_CustName=\"\"/><Crop Crop_ID=\"4\" Crop_W=\"44\"/>"
                     "<Crop Crop_W=\"55\"/></M>"));
        QCOMPARE(p.m_vecCrop[2]->Crop_W, uint16_t(33));
        QCOMPARE(p.m_vecCrop[2]->SourceCrop_ID, uint16_t(22));
        for (int i : {0, 1, 3})
            QCOMPARE(p.m_vecCrop[i]->Crop_W, uint16_t(10));

        // lists never change length on update
        p.Load(parse("<M><Window Window_ID=\"0\"/><Source Source_ID=\"0\"/><Output Output_ID=\"70\"/></M>"));
        QCOMPARE(p.m_vecOutput.size(), size_t(4));
        QVERIFY(p.m_vecWindow.empty());
        QVERIFY(p.m_vecSource.empty());
        QCOMPARE(p.m_vecCrop.size(), size_t(4));
    }

    void cropPositionAtTheLimit()
    {
        JxKYRModeParas p(nullptr);
        for (uint16_t i = 0; i < 64; ++i)
            p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(0, 0, 0, 0, 10, 10, false, L""));
        const QString before = describe(p);
        // With 64 crops the valid positions are 0 to 63, so position 64 is ignored.
        p.Load(parse("<M><Crop Crop_ID=\"64\" Crop_W=\"1\"/></M>"));
        QCOMPARE(describe(p), before);
        p.Load(parse("<M><Crop Crop_ID=\"63\" Crop_W=\"1\" Crop_CustName=\"last\"/></M>"));
        QCOMPARE(p.m_vecCrop[63]->Crop_W, uint16_t(1));
        QVERIFY(p.m_vecCrop[63]->Crop_CustName == L"last");
    }

    void sourceEdid()
    {
        // CV has no EDID: not written, and fixed on construction
        JxKYRSource cv(4, 5);
        cv.Source_EDIDW = 800;
        pt::wptree node;
        cv.Save(node);
        // Only id, type and name are written for this type.
        QCOMPARE(node.get_child(L"<xmlattr>").size(), size_t(3));
        // Construction ignores the EDID attributes of a type-5 source and gives it 1024x768 at
        // frequency 0.
        const JxKYRSource cvBack(parse("<Source Source_ID=\"4\" Source_Type=\"5\" Source_EDIDW=\"1920\" "
                                       "Source_EDIDH=\"1080\" Source_EDIDFreq=\"60\"/>"));
        QCOMPARE(cvBack.Source_EDIDW, uint16_t(1024));
        QCOMPARE(cvBack.Source_EDIDH, uint16_t(768));
        QCOMPARE(cvBack.Source_EDIDFreq, uint16_t(0));

        // DVI keeps its EDID both ways
        JxKYRSource dvi(2, 3);
        dvi.Source_EDIDW = 1600;
        dvi.Source_EDIDH = 900;
        dvi.Source_EDIDFreq = 50;
        dvi.Signal_W = 1920; // live values are never stored
        pt::wptree dviNode;
        dvi.Save(dviNode);
        QCOMPARE(attr(dviNode, "Source_EDIDW"), QString("1600"));
        // Built back from its own saved node, the DVI source keeps its EDID, while the live signal
        // width returns to 0.
        const JxKYRSource dviBack(dviNode);
        QCOMPARE(dviBack.Source_EDIDW, uint16_t(1600));
        QCOMPARE(dviBack.Source_EDIDH, uint16_t(900));
        QCOMPARE(dviBack.Source_EDIDFreq, uint16_t(50));
        QCOMPARE(dviBack.Signal_W, uint16_t(0));

        // update: type first, then the EDID only when the new type has one
        JxKYRSource s(2, 3);
        s.Signal_W = 1280;
        // Type 5 is taken first, so the 640 in the same element is ignored and the EDID width
        // reads 1024. The live Signal_W 1280 is never touched by Load.
        s.Load(parse("<Source Source_ID=\"2\" Source_Type=\"5\" Source_CustName=\"cam\" Source_EDIDW=\"640\"/>"));
        QCOMPARE(s.Source_Type, uint16_t(5));
        QVERIFY(s.Source_CustName == L"cam");
        QCOMPARE(s.Source_EDIDW, uint16_t(1024));
        QCOMPARE(s.Signal_W, uint16_t(1280));
        // Type 8 carries an EDID, so its 3840 is taken. The name attribute is absent, so the old
        // name stays.
        s.Load(parse("<Source Source_ID=\"2\" Source_Type=\"8\" Source_EDIDW=\"3840\"/>"));
        QCOMPARE(s.Source_EDIDW, uint16_t(3840));
        QVERIFY(s.Source_CustName == L"cam"); // missing text keeps
        // Id 3 does not match this source's id 2, so nothing changes, not even the type.
        s.Load(parse("<Source Source_ID=\"3\" Source_Type=\"1\" Source_EDIDW=\"1\"/>"));
        QCOMPARE(s.Source_Type, uint16_t(8));
        s.Load(parse("<Source Source_ID=\"2\" Source_CustName=\"\"/>"));
        QVERIFY(s.Source_CustName.empty()); // a present empty text replaces
    }

    void windowUpdateByIdentifier()
    {
        JxKYRWindow w(3, 1, 0, 0, 100, 100);
        // The id matches. The unconvertible "x" keeps the width 100, and "1" sets the static-frame
        // flag.
        w.Load(parse("<Window Window_ID=\"3\" Window_Level=\"7\" Window_StaticFrame=\"1\" Window_W=\"x\"/>"));
        QCOMPARE(w.Window_Level, uint16_t(7));
        QVERIFY(w.Window_StaticFrame);
        QCOMPARE(w.Window_W, uint16_t(100));
        // A different id, and then no id at all: neither updates this window.
        w.Load(parse("<Window Window_ID=\"4\" Window_Level=\"1\"/>"));
        QCOMPARE(w.Window_Level, uint16_t(7));
        w.Load(parse("<Window Window_Level=\"1\"/>"));
        QCOMPARE(w.Window_Level, uint16_t(7));
    }

    // ---- user modes ---------------------------------------------------------------

    void emptySlotForm()
    {
        // A record made from an id alone is an empty slot. The expected form spells out the two FF
        // bytes it writes and the checksum over them.
        const JxKYRUserMode empty(7);
        pt::wptree root;
        empty.Save(root.add_child(L"UserMode", pt::wptree()));
        std::wostringstream out;
        // A tab indent with one tab per level reproduces the file form in memory.
        pt::write_xml(out, root, pt::xml_writer_make_settings<std::wstring>(L'\t', 1));
        QCOMPARE(QString::fromStdWString(out.str()),
                 QString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<UserMode UserMode_ID=\"7\" UserMode_CustName=\"\" UserMode_Status=\"false\" "
                         "UserMode_DataCRC32=\"3190166271\" UserMode_RAMAddr=\"0\">\n"
                         "\t<UserMode_Data>FF FF</UserMode_Data>\n"
                         "</UserMode>\n"));

        const JxKYRUserMode back(root.get_child(L"UserMode"));
        QCOMPARE(back.UserMode_ID, uint16_t(7));
        // Read back, the form is recognised as an empty slot. Every byte after the two written
        // ones is zero.
        QVERIFY(back.IsEmptySlotForm());
        QVERIFY(std::all_of(back.UserMode_Data.begin() + 2, back.UserMode_Data.end(), [](uint8_t b) { return b == 0; }));
    }

    void storedImageRoundTrip()
    {
        QTemporaryDir dir;
        JxKYRUserMode mode(3);
        // A full-length image; the length read back below, 1762, is what the test expects for
        // KYR_USERMODE_Z_DATA_LEN.
        const std::vector<uint8_t> image = pattern(KYR_USERMODE_Z_DATA_LEN);
        mode.SetData(image.data(), image.size());
        mode.UserMode_Status = true;
        mode.UserMode_CustName = L"\u4F1A\u8BAE"; // 会议
        mode.UserMode_RAMAddr = 0x4000;
        pt::wptree root;
        mode.Save(root.add_child(L"UserMode", pt::wptree()));
        const QString path = dir.filePath("um.xml");
        QVERIFY(SaveXmlFile(root, path.toStdWString()));

        pt::wptree loaded;
        QVERIFY(LoadXmlFile(path.toStdWString(), loaded));
        const pt::wptree &element = loaded.get_child(L"UserMode");
        // The saved checksum is CalcCrc32 over the image bytes, written as a decimal number.
        QCOMPARE(attr(element, "UserMode_DataCRC32"), QString::number(CalcCrc32(image.data(), uint32_t(image.size()))));
        QCOMPARE(QString::fromStdWString(element.get<std::wstring>(L"UserMode_Data")), hexText(image));

        const JxKYRUserMode back(element);
        QCOMPARE(back.UserMode_ID, uint16_t(3));
        QVERIFY(back.UserMode_Status);
        QVERIFY(back.UserMode_CustName == mode.UserMode_CustName);
        QCOMPARE(back.UserMode_RAMAddr, uint32_t(0x4000));
        QCOMPARE(back.UserMode_DataLen, uint32_t(1762));
        QVERIFY(std::equal(image.begin(), image.end(), back.UserMode_Data.begin()));

        // the update path takes it all over together
        JxKYRUserMode other(3);
        other.UserMode_CustName = L"old";
        other.Load(element);
        QVERIFY(other.UserMode_Status);
        QVERIFY(other.UserMode_CustName == mode.UserMode_CustName);
        QCOMPARE(other.UserMode_RAMAddr, uint32_t(0x4000));
        QCOMPARE(other.UserMode_DataLen, uint32_t(1762));
        QVERIFY(std::equal(image.begin(), image.end(), other.UserMode_Data.begin()));
    }

    // One flipped hex digit: the data no longer matches its checksum. A new
    // record becomes the empty slot (keeping id, name and address), an
    // existing one stays exactly as it was; a debug line names the slot.
    void flippedDigit()
    {
        const std::vector<uint8_t> image = pattern(KYR_USERMODE_Z_DATA_LEN);
        const QString crc = QString::number(CalcCrc32(image.data(), uint32_t(image.size())));
        QString text = hexText(image);
        // Each byte takes three characters, "XX ", so index 900 is the first digit of byte 300.
        // Swapping between A and B keeps the text valid hex while changing that byte.
        text[900] = text[900] == 'A' ? QChar('B') : QChar('A');
        const pt::wptree element = parse(userModeXml(
            "UserMode_ID=\"5\" UserMode_CustName=\"Show\" UserMode_Status=\"true\" UserMode_DataCRC32=\"" + crc +
                "\" UserMode_RAMAddr=\"24576\"",
            "<UserMode_Data>" + text + "</UserMode_Data>"));

        {
            // Each capture lives in its own block, so clog is restored before the next block
            // starts capturing.
            ClogCapture clog;
            const JxKYRUserMode built(element);
            QVERIFY(built.IsEmptySlotForm());
            QCOMPARE(built.UserMode_ID, uint16_t(5));
            QVERIFY(built.UserMode_CustName == L"Show");
            QCOMPARE(built.UserMode_RAMAddr, uint32_t(24576));
            QVERIFY(std::all_of(built.UserMode_Data.begin() + 2, built.UserMode_Data.end(), [](uint8_t b) { return b == 0; }));
            QVERIFY2(clog.text().contains("user mode 5"), qPrintable(clog.text()));
        }
        {
            JxKYRUserMode existing(5);
            const std::vector<uint8_t> kept = pattern(100);
            existing.SetData(kept.data(), kept.size());
            existing.UserMode_Status = true;
            existing.UserMode_CustName = L"kept";
            existing.UserMode_RAMAddr = 8;
            ClogCapture clog;
            // The checksum fails, so Load changes nothing on the existing record: not its status,
            // name, address, length or bytes.
            existing.Load(element);
            QVERIFY(existing.UserMode_Status);
            QVERIFY(existing.UserMode_CustName == L"kept");
            QCOMPARE(existing.UserMode_RAMAddr, uint32_t(8));
            QCOMPARE(existing.UserMode_DataLen, uint32_t(100));
            QVERIFY(std::equal(kept.begin(), kept.end(), existing.UserMode_Data.begin()));
            QVERIFY2(clog.text().contains("user mode 5"), qPrintable(clog.text()));
        }
    }

    void userModeConstruction_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("status");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("emptySlot");
        // The decimal checksum of the two bytes AB CD, shared by the rows that are meant to
        // validate.
        const QString ab = QString::number(CalcCrc32(reinterpret_cast<const uint8_t *>("\xAB\xCD"), 2));
        const QString head = "UserMode_ID=\"2\" UserMode_CustName=\"n\" UserMode_Status=\"true\" UserMode_RAMAddr=\"16\" ";
        QTest::newRow("valid") << userModeXml(head + "UserMode_DataCRC32=\"" + ab + "\"", "<UserMode_Data>AB CD</UserMode_Data>")
                               << true << 2 << false;
        // Lower-case digits with a comma separator still decode to AB CD. An absent status reads
        // as false even though the data is valid.
        QTest::newRow("status false kept with valid data")
            << userModeXml("UserMode_ID=\"2\" UserMode_DataCRC32=\"" + ab + "\"", "<UserMode_Data>ab,cd</UserMode_Data>")
            << false << 2 << false;
        // Without a data child the record falls back to the empty slot, whose two bytes give the
        // length 2.
        QTest::newRow("no data child") << userModeXml(head + "UserMode_DataCRC32=\"" + ab + "\"", "") << false << 2 << true;
        // No bytes with checksum "0" are accepted as valid data of length 0, not as an empty slot.
        QTest::newRow("empty data text") << userModeXml(head + "UserMode_DataCRC32=\"0\"", "<UserMode_Data/>")
                                         << false << 0 << false;
        QTest::newRow("missing checksum") << userModeXml(head, "<UserMode_Data>AB CD</UserMode_Data>") << false << 2 << true;
        QTest::newRow("wrong checksum") << userModeXml(head + "UserMode_DataCRC32=\"12345\"", "<UserMode_Data>AB CD</UserMode_Data>")
                                        << false << 2 << true;
        // Only the last UserMode_Data child is used; the "01" before it and the comment are
        // ignored.
        QTest::newRow("last data child counts")
            << userModeXml(head + "UserMode_DataCRC32=\"" + ab + "\"",
                           "<UserMode_Data>01</UserMode_Data><!-- c --><UserMode_Data>AB CD</UserMode_Data>")
            << true << 2 << false;
    }
    void userModeConstruction()
    {
        QFETCH(QString, xml);
        QFETCH(bool, status);
        QFETCH(int, length);
        QFETCH(bool, emptySlot);
        // Swallows the debug lines that the failing rows emit.
        ClogCapture quiet;
        const JxKYRUserMode m(parse(xml));
        QCOMPARE(m.UserMode_ID, uint16_t(2));
        QCOMPARE(m.UserMode_Status, status);
        QCOMPARE(int(m.UserMode_DataLen), length);
        QCOMPARE(m.IsEmptySlotForm(), emptySlot);
        // The byte check runs only for rows whose data stays AB CD.
        if (!emptySlot && length == 2) {
            QCOMPARE(m.UserMode_Data[0], uint8_t(0xAB));
            QCOMPARE(m.UserMode_Data[1], uint8_t(0xCD));
        }
    }

    void userModeUpdateAllOrNothing_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("changes");
        const QString ab = QString::number(CalcCrc32(reinterpret_cast<const uint8_t *>("\xAB\xCD"), 2));
        const QString head = "UserMode_CustName=\"new\" UserMode_Status=\"false\" UserMode_RAMAddr=\"99\" ";
        QTest::newRow("valid") << userModeXml("UserMode_ID=\"4\" " + head + "UserMode_DataCRC32=\"" + ab + "\"",
                                              "<UserMode_Data>AB CD</UserMode_Data>")
                               << true;
        QTest::newRow("other id") << userModeXml("UserMode_ID=\"3\" " + head + "UserMode_DataCRC32=\"" + ab + "\"",
                                                 "<UserMode_Data>AB CD</UserMode_Data>")
                                  << false;
        QTest::newRow("no id") << userModeXml(head + "UserMode_DataCRC32=\"" + ab + "\"", "<UserMode_Data>AB CD</UserMode_Data>")
                               << false;
        QTest::newRow("no data") << userModeXml("UserMode_ID=\"4\" " + head + "UserMode_DataCRC32=\"" + ab + "\"", "")
                                 << false;
        QTest::newRow("empty data") << userModeXml("UserMode_ID=\"4\" " + head + "UserMode_DataCRC32=\"0\"", "<UserMode_Data></UserMode_Data>")
                                    << false;
        QTest::newRow("bad checksum") << userModeXml("UserMode_ID=\"4\" " + head + "UserMode_DataCRC32=\"1\"",
                                                     "<UserMode_Data>AB CD</UserMode_Data>")
                                      << false;
    }
    void userModeUpdateAllOrNothing()
    {
        QFETCH(QString, xml);
        QFETCH(bool, changes);
        // A record with id 4 holding ten bytes. Any row that fails the id, data or checksum test
        // must leave all of it untouched.
        JxKYRUserMode m(4);
        const std::vector<uint8_t> kept = pattern(10);
        m.SetData(kept.data(), kept.size());
        m.UserMode_Status = true;
        m.UserMode_CustName = L"old";
        m.UserMode_RAMAddr = 1;
        ClogCapture quiet;
        m.Load(parse(xml));
        if (changes) {
            QVERIFY(m.UserMode_CustName == L"new");
            QVERIFY(!m.UserMode_Status);
            QCOMPARE(m.UserMode_RAMAddr, uint32_t(99));
            QCOMPARE(m.UserMode_DataLen, uint32_t(2));
            QCOMPARE(m.UserMode_Data[0], uint8_t(0xAB));
            // The image is zero-filled after the new bytes, so nothing of the old ten bytes
            // remains past the new length.
            QCOMPARE(m.UserMode_Data[2], uint8_t(0)); // followed by zeros
        } else {
            QVERIFY(m.UserMode_CustName == L"old");
            QVERIFY(m.UserMode_Status);
            QCOMPARE(m.UserMode_RAMAddr, uint32_t(1));
            QCOMPARE(m.UserMode_DataLen, uint32_t(10));
            QVERIFY(std::equal(kept.begin(), kept.end(), m.UserMode_Data.begin()));
        }
    }

    void dataText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("comma and blank") << "0a,ff 10" << "0A FF 10";
        // A separator right after another yields an empty piece, which reads as 00.
        QTest::newRow("two blanks give an empty piece") << "0a,ff  10" << "0A FF 00 10";
        QTest::newRow("full-width comma") << QString::fromUtf8("12，34") << "12 34";
        // A line break neither separates pieces nor adds digits: only 0A comes out.
        QTest::newRow("line break does not separate") << "0a\nff" << "0A";
        QTest::newRow("own 0x prefix reads as 0") << "0x12" << "00";
        QTest::newRow("empty") << "" << "";
        // A trailing separator adds a final empty piece, read as 00.
        QTest::newRow("trailing separator") << "01 " << "01 00";
    }
    void dataText()
    {
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        QCOMPARE(hexText(ParseUserModeDataText(text.toStdWString())), bytes);
    }

    // More pieces than an image holds: the first 4096 are taken, the
    // checksum is over them, and nothing overruns.
    void overlongData()
    {
        // 5000 full pieces, 100000 empty pieces, and exactly 4096 pieces all give 4096 bytes, so
        // the cap counts pieces, empty ones included.
        QCOMPARE(ParseUserModeDataText(QString("AB ").repeated(5000).toStdWString()).size(), size_t(4096));
        QCOMPARE(ParseUserModeDataText(QString(",").repeated(100000).toStdWString()).size(), size_t(4096));
        QCOMPARE(ParseUserModeDataText(QString("AB ").repeated(4095).append("AB").toStdWString()).size(), size_t(4096));

        // The checksum in the file covers only the first 4096 bytes, so the element below is valid
        // although its text holds 5000 pieces.
        const std::vector<uint8_t> taken(4096, 0xAB);
        const QString crc = QString::number(CalcCrc32(taken.data(), 4096));
        const pt::wptree element = parse(userModeXml("UserMode_ID=\"1\" UserMode_Status=\"true\" UserMode_DataCRC32=\"" + crc + "\"",
                                                     "<UserMode_Data>" + QString("AB ").repeated(4999) + "AB</UserMode_Data>"));
        const JxKYRUserMode m(element);
        QVERIFY(m.UserMode_Status);
        QCOMPARE(m.UserMode_DataLen, uint32_t(4096));
        QCOMPARE(m.UserMode_Data[4095], uint8_t(0xAB));

        JxKYRUserMode existing(1);
        // The update path applies the same cap and the same checksum.
        existing.Load(element);
        QCOMPARE(existing.UserMode_DataLen, uint32_t(4096));
        QVERIFY(existing.UserMode_Status);
    }

    // ---- tasks and timed-switch lists --------------------------------------------------

    void taskForm()
    {
        JxKYRTask task;
        task.Task_ID = 2;
        task.Task_State = 1;
        task.Task_RepeatCycle = 3;
        task.Task_DateTime = L"2024-05-06 07:08:09";
        task.Task_Week = 0x7F;
        task.Task_Mode = 4;
        task.Task_Content = 5;
        task.Task_RepeatByte1 = 6;
        task.Task_RepeatByte2 = 7;
        pt::wptree node;
        task.Save(node);
        QStringList names;
        // Attribute names in saved order, which must match the fixed sequence below.
        for (const auto &a : node.get_child(L"<xmlattr>"))
            names << QString::fromStdWString(a.first);
        QCOMPARE(names.join(","), QString("Task_ID,Task_State,Task_RepeatCycle,Task_DateTime,Task_Week,Task_Mode,"
                                          "Task_Content,Task_RepeatByte1,Task_RepeatByte2"));
        const JxKYRTask back(node);
        QCOMPARE(back.Task_ID, uint16_t(2));
        QVERIFY(back.Task_DateTime == task.Task_DateTime);
        QCOMPARE(back.Task_Week, uint16_t(0x7F));
        QCOMPARE(back.Task_RepeatByte2, uint16_t(7));

        JxKYRTask other;
        other.Task_ID = 2;
        // On update an unconvertible week reads as 0 instead of keeping the old value, unlike the
        // mode records.
        other.Load(parse("<Task Task_ID=\"2\" Task_Mode=\"9\" Task_Week=\"bad\"/>"));
        QCOMPARE(other.Task_Mode, uint16_t(9));
        QCOMPARE(other.Task_Week, uint16_t(0));
        // Id 3 does not match this task's id 2, so Task_Mode stays 9.
        other.Load(parse("<Task Task_ID=\"3\" Task_Mode=\"1\"/>"));
        QCOMPARE(other.Task_Mode, uint16_t(9));

        // A bare element gives a zero id and an empty date text.
        const JxKYRTask empty(parse("<Task/>"));
        QCOMPARE(empty.Task_ID, uint16_t(0));
        QVERIFY(empty.Task_DateTime.empty());
    }

    void cycleListForm()
    {
        JxKYRCycleList list;
        for (uint16_t i = 0; i < 3; ++i) {
            list.m_vecItem.push_back(std::make_unique<JxKYRCycleItem>());
            list.m_vecItem.back()->CycleItem_Type = static_cast<uint16_t>(i + 1);
            list.m_vecItem.back()->CycleItem_Index = static_cast<uint16_t>(10 * i);
            list.m_vecItem.back()->CycleItem_Blank = static_cast<uint16_t>(100 + i);
        }
        pt::wptree node;
        // Save appends one CycleList child per item, in list order.
        list.Save(node);
        QCOMPARE(childNames(node), QString("CycleList,CycleList,CycleList"));
        QCOMPARE(attr(node.begin()->second, "CycleItem_Blank"), QString("100"));

        // A comment and an unknown element are added around the items; reading must skip both and
        // keep the three items in order.
        node.push_front(std::make_pair(std::wstring(L"<xmlcomment>"), pt::wptree(L" note ")));
        node.push_back(std::make_pair(std::wstring(L"Other"), pt::wptree()));
        const JxKYRCycleList back(node);
        QCOMPARE(back.m_vecItem.size(), size_t(3));
        for (uint16_t i = 0; i < 3; ++i) {
            QCOMPARE(back.m_vecItem[i]->CycleItem_Type, uint16_t(i + 1));
            QCOMPARE(back.m_vecItem[i]->CycleItem_Index, uint16_t(10 * i));
            QCOMPARE(back.m_vecItem[i]->CycleItem_Blank, uint16_t(100 + i));
        }

        pt::wptree emptyNode;
        // An empty list writes no children at all.
        JxKYRCycleList().Save(emptyNode);
        QVERIFY(emptyNode.empty());
    }
};

// Runs the slots under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(ParamXmlTest)
#include "paramxml_test.moc"
