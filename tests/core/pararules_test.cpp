/*
 * Checks the rules of a mode parameter set: how JxKYRModeParas builds default outputs, sources,
 * windows and crops from a JxKYRDeviceCaps record, and how ClampToCaps pulls an existing set back
 * inside those limits. It also covers how SplitOutputs and SplitLength tile the LED area, how
 * window levels are normalized, the source, crop and window lookups, and deep CopyFrom on the set
 * and on sibling record types. Helpers in the anonymous namespace flatten each vector into one
 * string, so a case compares against a single expected text. Several cases check that construction
 * or clamping writes lowered limits back into the caps record, so caps is both input and output.
 */
#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRParaRules.h"
#include "Protocol/Common/ResultCodes.h"

#include <QtTest>

#include <random>

namespace {

// Source types used below: 2 HDMI1.4 (crop), 3 DVI (crop), 4 VGA (no crop),
// 5 CV (no crop).

QString rects(const JxKYRModeParas &p)
{
    // Lists each output as x,y,w,h in vector order, separated by ';', so both position and order
    // are compared.
    QStringList parts;
    for (const auto &o : p.m_vecOutput)
        parts << QString("%1,%2,%3,%4").arg(o->Output_X).arg(o->Output_Y).arg(o->Output_W).arg(o->Output_H);
    return parts.join(";");
}

// Only the levels, in window order, so the normalization cases can compare the whole permutation
// at once.
QString levels(const JxKYRModeParas &p)
{
    QStringList parts;
    for (const auto &w : p.m_vecWindow)
        parts << QString::number(w->Window_Level);
    return parts.join(",");
}

// Each source as id:type, which shows both which slots exist and what type each was given.
QString sources(const JxKYRModeParas &p)
{
    QStringList parts;
    for (const auto &s : p.m_vecSource)
        parts << QString("%1:%2").arg(s->Source_ID).arg(s->Source_Type);
    return parts.join(",");
}

// Only the source each crop points at. Crop geometry is checked separately where it matters.
QString cropSources(const JxKYRModeParas &p)
{
    QStringList parts;
    for (const auto &c : p.m_vecCrop)
        parts << QString::number(c->Source_ID);
    return parts.join(",");
}

// s is the status, src the source, L the level and v the audio volume. The default-window cases
// compare every field through this one string.
QString windows(const JxKYRModeParas &p)
{
    QStringList parts;
    for (const auto &w : p.m_vecWindow)
        parts << QString("%1 s%2 src%3 %4,%5 %6x%7 L%8 v%9")
                     .arg(w->Window_ID)
                     .arg(w->Window_Status)
                     .arg(w->Window_Source)
                     .arg(w->Window_X)
                     .arg(w->Window_Y)
                     .arg(w->Window_W)
                     .arg(w->Window_H)
                     .arg(w->Window_Level)
                     .arg(w->Window_AudioVolume);
    return parts.join("; ");
}

// Gives every output its index as ID and the marker rectangle 1,2,3,4. An expected "1,2,3,4"
// therefore means the code left that output untouched or copied it.
void setOutputs(JxKYRModeParas &p, int count)
{
    p.m_vecOutput.clear();
    for (int i = 0; i < count; ++i)
        p.m_vecOutput.push_back(std::make_unique<JxKYROutput>(i, 1, 2, 3, 4));
}

void addSource(JxKYRModeParas &p, uint16_t id, uint16_t type)
{
    p.m_vecSource.push_back(std::make_unique<JxKYRSource>(id, type));
}

// SkipEmptyParts turns "" into an empty vector, which is what the "none" level row relies on.
std::vector<uint16_t> numbers(const QString &text)
{
    std::vector<uint16_t> out;
    for (const QString &part : text.split(',', Qt::SkipEmptyParts))
        out.push_back(static_cast<uint16_t>(part.toUInt()));
    return out;
}

} // namespace

// Each private slot runs as one test. A slot with a matching _data function runs once per row, and
// QFETCH reads the columns by the names given to addColumn.
class ParaRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- default parameter set ------------------------------------------------

    void defaultsWithoutCaps()
    {
        // The cast gives the null argument the caps pointer type. Without caps the set keeps the
        // 1280 x 1024 LED area, has no grid and has all four lists empty.
        const JxKYRModeParas p(static_cast<JxKYRDeviceCaps *>(nullptr), 4);
        QCOMPARE(p.LED_W, uint16_t(1280));
        QCOMPARE(p.LED_H, uint16_t(1024));
        QCOMPARE(p.Output_Status, uint16_t(1));
        QVERIFY(p.Audio_Status);
        QVERIFY(!p.m_pOCH);
        QVERIFY(p.m_vecOutput.empty() && p.m_vecSource.empty() && p.m_vecWindow.empty() && p.m_vecCrop.empty());
    }

    // A count of one yields no outputs at all. A count above 16 is lowered to 16 both in the set
    // and in the caps record.
    void defaultOutputs_data()
    {
        QTest::addColumn<int>("capsCount");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("capsAfter");
        QTest::newRow("one output gives none") << 1 << 0 << 1;
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("two") << 2 << 2 << 2;
        QTest::newRow("twenty lowered to sixteen") << 20 << 16 << 16;
    }
    void defaultOutputs()
    {
        QFETCH(int, capsCount);
        QFETCH(int, outputs);
        QFETCH(int, capsAfter);
        JxKYRDeviceCaps caps;
        caps.Range_LED_OutCount = static_cast<uint16_t>(capsCount);
        const JxKYRModeParas p(&caps, 4);
        QCOMPARE(int(p.m_vecOutput.size()), outputs);
        // capsAfter shows that the constructor writes the lowered count back into caps.
        QCOMPARE(int(caps.Range_LED_OutCount), capsAfter);
        for (int i = 0; i < outputs; ++i)
            QCOMPARE(int(p.m_vecOutput[i]->Output_ID), i);
        // The first output covers the whole default area, 0,0,1280,1024.
        if (outputs)
            QCOMPARE(rects(p).split(';').first(), QString("0,0,1280,1024"));
    }

    void defaultSourcesAndWindows()
    {
        JxKYRDeviceCaps caps;
        // Each list entry is a slot whose value is the source type, and 0 marks an empty slot.
        // Source IDs are slot indexes, so {4,0,1} yields sources 0 and 2.
        caps.Range_Source_List = {4, 0, 1};
        caps.Range_Win_Count = 3;
        const JxKYRModeParas p(&caps, 4);
        // the empty slot leaves a gap in the numbering
        QCOMPARE(sources(p), QString("0:4,2:1"));
        // A newly made source carries the 1024 x 768 at 60 EDID defaults.
        QCOMPARE(p.m_vecSource[1]->Source_EDIDW, uint16_t(1024));
        QCOMPARE(p.m_vecSource[1]->Source_EDIDH, uint16_t(768));
        QCOMPARE(p.m_vecSource[1]->Source_EDIDFreq, uint16_t(60));
        // half the default 1280 x 1024 area, staggered by 10, only window 0 open
        QCOMPARE(windows(p), QString("0 s1 src0 0,0 640x512 L0 v50; 1 s0 src0 10,10 640x512 L1 v50; "
                                     "2 s0 src0 20,20 640x512 L2 v50"));

        // A window count of 40 is cut to 16, and the lowered limit is stored in caps as well.
        caps.Range_Win_Count = 40;
        const JxKYRModeParas many(&caps, 4);
        QCOMPARE(many.m_vecWindow.size(), size_t(16));
        QCOMPARE(caps.Range_Win_Count, uint16_t(16));
    }

    // Which crops a controller family gets by default depends on the family number and on whether
    // per-window crop is enabled.
    void defaultCrops_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("winCrop");
        QTest::addColumn<int>("winCount");
        QTest::addColumn<int>("cropCount");
        QTest::addColumn<QString>("expected");
        // sources: 0 DVI, 1 VGA, 2 HDMI1.4, 3 CV, 4 DVI -> crop-capable 0, 2, 4
        QTest::newRow("family 2, crop per window") << 2 << true << 2 << 0 << "0,2,4,0,2,4";
        // Without per-window crop, family 2 makes one crop per crop-capable source and ignores the
        // crop count of 9.
        QTest::newRow("family 2, one pass") << 2 << false << 2 << 9 << "0,2,4";
        // Per-window crop with zero windows gives no crops.
        QTest::newRow("family 3, win crop with no windows") << 3 << true << 0 << 5 << "";
        // Family 4, like 65535 below, makes as many crops as the crop count, all on source 0.
        QTest::newRow("family 4 takes the crop count") << 4 << true << 2 << 3 << "0,0,0";
        QTest::newRow("default controller 65535 too") << 65535 << false << 1 << 2 << "0,0";
        // repeated and chopped build 64 zeros joined by commas. A count of 100 is capped at 64.
        QTest::newRow("crop count above 64") << 4 << false << 1 << 100 << QString("0,").repeated(64).chopped(1);
    }
    void defaultCrops()
    {
        QFETCH(int, family);
        QFETCH(bool, winCrop);
        QFETCH(int, winCount);
        QFETCH(int, cropCount);
        QFETCH(QString, expected);
        JxKYRDeviceCaps caps;
        // Types DVI, VGA, HDMI1.4, CV and DVI in slots 0 to 4.
        caps.Range_Source_List = {3, 4, 2, 5, 3};
        caps.Enable_WinCrop = winCrop;
        caps.Range_Win_Count = static_cast<uint16_t>(winCount);
        caps.Range_Crop_Count = static_cast<uint16_t>(cropCount);
        const JxKYRModeParas p(&caps, static_cast<uint16_t>(family));
        QCOMPARE(cropSources(p), expected);
        // The crop count in caps never stays above 64 after construction.
        QVERIFY(caps.Range_Crop_Count <= 64);
        // Every default crop has SourceCrop_ID 0, a size of 1024 x 768 and its status off.
        for (const auto &c : p.m_vecCrop) {
            QCOMPARE(c->SourceCrop_ID, uint16_t(0));
            QCOMPARE(c->Crop_W, uint16_t(1024));
            QCOMPARE(c->Crop_H, uint16_t(768));
            QVERIFY(!c->Crop_Status);
        }
    }

    // Sixteen windows over many crop-capable sources would give more crops
    // than a parameter set holds; the list stops at 64.
    void olderFamilyCropsStayWithinTheLimit()
    {
        // Eight crop-capable sources times 16 windows would ask for 128 crops.
        JxKYRDeviceCaps caps;
        caps.Range_Source_List = std::vector<uint16_t>(8, 2);
        caps.Enable_WinCrop = true;
        caps.Range_Win_Count = 16;
        JxKYRModeParas p(&caps, 2);
        // The list stops at 64, which is eight full passes over the eight sources.
        QCOMPARE(p.m_vecCrop.size(), size_t(64));
        p.ClampToCaps(&caps, 2);
        QCOMPARE(p.m_vecCrop.size(), size_t(64));
        // The last of the 64 crops is on source 7, so the cut falls at the end of a whole pass.
        // Clamping the same set again leaves it unchanged.
        QCOMPARE(p.m_vecCrop[63]->Source_ID, uint16_t(7));
    }

    // ---- clamping --------------------------------------------------------------

    void clampLedAndQuality_data()
    {
        // Each row gives an LED size and a quality index with an allowed-quality bit mask,
        // together with the values expected after clamping.
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("wAfter");
        QTest::addColumn<int>("hAfter");
        QTest::addColumn<int>("qualityAfter");
        // limits: width 100..2000, height 50..1000
        QTest::newRow("inside") << 800 << 600 << 3 << 0x0A << 800 << 600 << 3;
        QTest::newRow("too large") << 4000 << 1200 << 1 << 0x0A << 2000 << 1000 << 1;
        // 10 and 20 are raised to the minimums 100 and 50. Quality 0 is not in mask 0x0A (bits 1
        // and 3), so it moves to the lowest set bit, 1.
        QTest::newRow("too small") << 10 << 20 << 0 << 0x0A << 100 << 50 << 1;
        // Quality indexes stop at bit 15, so 16 falls to 0 even when every mask bit is set.
        QTest::newRow("quality index 16 never allowed") << 800 << 600 << 16 << 0xFFFF << 800 << 600 << 0;
        // 20 is outside the mask 0x0C, so it moves to that mask's lowest set bit, 2.
        QTest::newRow("quality 20 to lowest set bit") << 800 << 600 << 20 << 0x0C << 800 << 600 << 2;
        // With an empty mask the quality falls to 0.
        QTest::newRow("no quality allowed") << 800 << 600 << 5 << 0 << 800 << 600 << 0;
        QTest::newRow("bit 15") << 800 << 600 << 15 << 0x8000 << 800 << 600 << 15;
    }
    void clampLedAndQuality()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, quality);
        QFETCH(int, mask);
        QFETCH(int, wAfter);
        QFETCH(int, hAfter);
        QFETCH(int, qualityAfter);
        JxKYRDeviceCaps caps;
        caps.Max_Width = 2000;
        caps.Max_Height = 1000;
        caps.Range_LED_W_Min = 100;
        caps.Range_LED_H_Min = 50;
        caps.Range_ImageQuality = static_cast<uint16_t>(mask);
        // The set starts without caps, and the fields are then forced out of range before
        // clamping.
        JxKYRModeParas p(nullptr);
        p.LED_W = static_cast<uint16_t>(w);
        p.LED_H = static_cast<uint16_t>(h);
        p.ImageQuality = static_cast<uint16_t>(quality);
        p.ClampToCaps(&caps, 4);
        QCOMPARE(int(p.LED_W), wAfter);
        QCOMPARE(int(p.LED_H), hAfter);
        QCOMPARE(int(p.ImageQuality), qualityAfter);
    }

    // Each row gives the number of outputs before clamping, the output count in caps, and the
    // rectangles expected afterwards.
    void clampOutputs_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("capsCount");
        QTest::addColumn<QString>("expected");
        // A caps count of one removes every output, as it does at construction.
        QTest::newRow("one output empties the list") << 3 << 1 << "";
        // New outputs copy output 0, which here still holds the marker rectangle.
        QTest::newRow("grows with copies of output 0") << 1 << 3 << "1,2,3,4;1,2,3,4;1,2,3,4";
        // With no output to copy, new outputs take the whole LED area.
        QTest::newRow("empty list grows with the whole area") << 0 << 2 << "0,0,1280,1024;0,0,1280,1024";
        QTest::newRow("shrinks from the end") << 4 << 2 << "1,2,3,4;1,2,3,4";
        QTest::newRow("twenty lowered to sixteen") << 0 << 20 << QString("0,0,1280,1024;").repeated(16).chopped(1);
    }
    void clampOutputs()
    {
        QFETCH(int, before);
        QFETCH(int, capsCount);
        QFETCH(QString, expected);
        JxKYRDeviceCaps caps;
        caps.Range_LED_OutCount = static_cast<uint16_t>(capsCount);
        JxKYRModeParas p(nullptr);
        setOutputs(p, before);
        p.ClampToCaps(&caps, 4);
        QCOMPARE(rects(p), expected);
        // After growing or shrinking, output IDs are renumbered to match their positions.
        for (size_t i = 0; i < p.m_vecOutput.size(); ++i)
            QCOMPARE(size_t(p.m_vecOutput[i]->Output_ID), i);
        QVERIFY(caps.Range_LED_OutCount <= 16);
    }

    void clampSources()
    {
        JxKYRDeviceCaps caps;
        // Slots 0, 2 and 3 hold types 5, 4 and 1. Slot 1 is empty.
        caps.Range_Source_List = {5, 0, 4, 1};
        JxKYRModeParas p(nullptr);
        addSource(p, 2, 1);
        addSource(p, 7, 3); // not a slot of the model: stays, behind
        addSource(p, 1, 2); // slot 1 is empty in the model: removed
        addSource(p, 0, 2);
        // Tags the source with ID 2 so the check below can tell whether the same object survived.
        p.m_vecSource[0]->Source_CustName = L"kept";
        p.ClampToCaps(&caps, 4);
        // Slot sources come first in slot order and take their slot's type. Source 3 is created,
        // and source 7 follows at the end.
        QCOMPARE(sources(p), QString("0:5,2:4,3:1,7:3"));
        // The tagged source now sits at index 1, retyped to 4 but still the same object.
        QVERIFY(p.m_vecSource[1]->Source_CustName == L"kept"); // moved, not replaced
        // Source 3 did not exist before clamping, so it carries the EDID defaults.
        QCOMPARE(p.m_vecSource[2]->Source_EDIDW, uint16_t(1024));
    }

    void clampWindows()
    {
        JxKYRDeviceCaps caps;
        // The windows list starts empty, so clamping must create three windows.
        caps.Range_Win_Count = 3;
        JxKYRModeParas p(nullptr);
        p.LED_W = 1920;
        p.LED_H = 1080;
        addSource(p, 4, 2);
        // Source 4 is not a slot of this empty model, so it stays and becomes the source of the
        // new windows.
        caps.Range_Source_List = {};
        p.ClampToCaps(&caps, 4);
        // New windows are half of 1920 x 1080, offset by 10 per index, with the level equal to the
        // index. Only window 0 is open.
        QCOMPARE(windows(p), QString("0 s1 src4 0,0 960x540 L0 v50; 1 s0 src4 10,10 960x540 L1 v50; "
                                     "2 s0 src4 20,20 960x540 L2 v50"));

        // Lowering the count drops windows from the end.
        caps.Range_Win_Count = 2; // cut from the end
        p.ClampToCaps(&caps, 4);
        QCOMPARE(p.m_vecWindow.size(), size_t(2));
    }

    void clampWindowPlacement_data()
    {
        // Window 5 starts at 50,50 with half of the 100 x 100 area. Its size is raised to the
        // minimum and its position pulled back inside the LED area.
        QTest::addColumn<int>("led");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QString>("window5");
        // 50 + 64 overruns 100, so the position becomes 100 - 64 = 36.
        QTest::newRow("pulled back to the edge") << 100 << 64 << "5 s0 src0 36,36 64x64 L5 v50";
        QTest::newRow("minimum fits exactly") << 100 << 100 << "5 s0 src0 0,0 100x100 L5 v50";
        // a minimum above the LED size must not wrap the position
        QTest::newRow("minimum above the LED size") << 100 << 200 << "5 s0 src0 0,0 200x200 L5 v50";
    }
    void clampWindowPlacement()
    {
        QFETCH(int, led);
        QFETCH(int, minimum);
        QFETCH(QString, window5);
        JxKYRDeviceCaps caps;
        // The LED minimum of 64 keeps the 100 x 100 LED size from being raised, so only the window
        // minimum varies between rows.
        caps.Range_LED_W_Min = caps.Range_LED_H_Min = 64;
        caps.Range_Win_W_Min = caps.Range_Win_H_Min = static_cast<uint16_t>(minimum);
        caps.Range_Win_Count = 6;
        JxKYRModeParas p(nullptr);
        p.LED_W = p.LED_H = static_cast<uint16_t>(led);
        p.ClampToCaps(&caps, 4);
        QCOMPARE(windows(p).split("; ").at(5), window5);
    }

    void clampCrops_data()
    {
        // The family is taken as uint so that 0xFFFFFFFF can be passed as the base-controller
        // value.
        QTest::addColumn<uint>("family");
        QTest::addColumn<int>("existing");
        QTest::addColumn<QString>("expected");
        // sources 0 DVI, 1 VGA, 2 HDMI1.4; two windows with crops per window
        QTest::newRow("family 2 renumbers and appends") << 2u << 1 << "0,2,0,2";
        QTest::newRow("family 2 cuts") << 2u << 6 << "0,2,0,2";
        // Family 4 keeps existing crops as they are and appends crops on source 0 up to the count
        // of 3.
        QTest::newRow("family 4 appends to the count") << 4u << 1 << "9,0,0";
        QTest::newRow("family 4 keeps what is there and cuts") << 4u << 5 << "9,9,9";
        // The base controller never appends. It only cuts the list down to the crop count.
        QTest::newRow("base controller only cuts") << 0xFFFFFFFFu << 1 << "9";
        QTest::newRow("base controller cuts to the count") << 0xFFFFFFFFu << 5 << "9,9,9";
    }
    void clampCrops()
    {
        QFETCH(uint, family);
        QFETCH(int, existing);
        QFETCH(QString, expected);
        JxKYRDeviceCaps caps;
        // Types DVI, VGA and HDMI1.4. Sources 0 and 2 are crop-capable.
        caps.Range_Source_List = {3, 4, 2};
        caps.Enable_WinCrop = true;
        caps.Range_Win_Count = 2;
        caps.Range_Crop_Count = 3;
        JxKYRModeParas p(nullptr);
        for (int i = 0; i < existing; ++i)
            p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(9, 5, 1, 1, 10, 10, true, L"c"));
        p.ClampToCaps(&caps, family);
        QCOMPARE(cropSources(p), expected);
        if (existing && family == 2)
            QCOMPARE(p.m_vecCrop[0]->SourceCrop_ID, uint16_t(5)); // only the source changes
    }

    // ---- output splitting ----------------------------------------------------------

    void splitOutputs_data()
    {
        // The mode picks the layout, the count sets how many outputs there are, w and h give the
        // LED area, and uw and uh are the size steps.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("uw");
        QTest::addColumn<int>("uh");
        QTest::addColumn<QString>("expected");
        // Rows split the height. Every part except the last is a multiple of the unit, and the
        // last takes the rest: 1000 - 352 - 320 = 328.
        QTest::newRow("mode 2, three rows, unit 16")
            << 2 << 3 << 1920 << 1000 << 16 << 16 << "0,0,1920,352;0,352,1920,320;0,672,1920,328";
        // The 2 x 2 grid is filled column by column, so the second output is the lower-left
        // quarter.
        QTest::newRow("mode 1, two by two")
            << 1 << 4 << 1000 << 600 << 16 << 8 << "0,0,512,304;0,304,512,296;512,0,488,304;512,304,488,296";
        QTest::newRow("mode 3, two columns, no remainder")
            << 3 << 2 << 1024 << 768 << 16 << 1 << "0,0,512,768;512,0,512,768";
        QTest::newRow("mode 3, four columns")
            << 3 << 4 << 1000 << 500 << 8 << 1 << "0,0,256,500;256,0,248,500;504,0,248,500;752,0,248,500";
        // Mode 1 needs exactly four outputs. With three, the marker rectangles stay as they were.
        QTest::newRow("mode 1 needs exactly four") << 1 << 3 << 1000 << 600 << 16 << 8 << "1,2,3,4;1,2,3,4;1,2,3,4";
        QTest::newRow("mode 0 changes nothing") << 0 << 2 << 1000 << 600 << 16 << 8 << "1,2,3,4;1,2,3,4";
        // A single output covers the whole area whatever the mode.
        QTest::newRow("single output takes the area") << 3 << 1 << 1000 << 600 << 16 << 8 << "0,0,1000,600";
        // Modes 4 and 7 give every output the full area.
        QTest::newRow("mode 4 copies") << 4 << 2 << 1000 << 600 << 16 << 8 << "0,0,1000,600;0,0,1000,600";
        QTest::newRow("mode 7 copies") << 7 << 2 << 1000 << 600 << 16 << 8 << "0,0,1000,600;0,0,1000,600";
        // Units of 0 behave like 1. 100 split three ways gives 34, 33, 33, with the extra pixel
        // going to the first part.
        QTest::newRow("unit 0 acts as 1") << 2 << 3 << 100 << 100 << 0 << 0 << "0,0,100,34;0,34,100,33;0,67,100,33";
        // a unit larger than the area: the first part is cut to the area and
        // the others are empty instead of wrapping past 65535
        QTest::newRow("unit above the LED size")
            << 3 << 2 << 100 << 100 << 128 << 1 << "0,0,100,100;100,0,0,100";
        // The height unit 8192 is larger than 3000, so the first row takes all of it. The other
        // fifteen rows are empty and start at 3000.
        QTest::newRow("units whose product leaves 16 bits")
            << 2 << 16 << 100 << 3000 << 1 << 8192 << "0,0,100,3000;0,3000,100,0;0,3000,100,0;0,3000,100,0;"
                                                     "0,3000,100,0;0,3000,100,0;0,3000,100,0;0,3000,100,0;"
                                                     "0,3000,100,0;0,3000,100,0;0,3000,100,0;0,3000,100,0;"
                                                     "0,3000,100,0;0,3000,100,0;0,3000,100,0;0,3000,100,0";
    }
    void splitOutputs()
    {
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, uw);
        QFETCH(int, uh);
        QFETCH(QString, expected);
        JxKYRModeParas p(nullptr);
        p.LED_Mode = static_cast<uint16_t>(mode);
        p.LED_W = static_cast<uint16_t>(w);
        p.LED_H = static_cast<uint16_t>(h);
        setOutputs(p, count);
        // Only the two increments are set. SplitOutputs reads the LED mode, size and output count
        // from the set itself.
        SplicRange range;
        range.Splic_Out_W_Increment = static_cast<uint16_t>(uw);
        range.Splic_Out_H_Increment = static_cast<uint16_t>(uh);
        p.SplitOutputs(range);
        QCOMPARE(rects(p), expected);
    }

    // Whatever the units, the parts tile the length: contiguous, inside it.
    void splitLengthTiles()
    {
        // A fixed seed makes the 3000 random rounds the same on every run.
        std::mt19937 rng(7);
        for (int round = 0; round < 3000; ++round) {
            // Lengths 0 to 3999 with 1 to 16 parts. In one round of three the unit may be any
            // 16-bit value, which includes units larger than the length.
            const uint16_t length = static_cast<uint16_t>(rng() % 4000);
            const uint16_t parts = static_cast<uint16_t>(1 + rng() % 16);
            const uint16_t unit = static_cast<uint16_t>(rng() % 3 == 0 ? rng() % 65536 : rng() % 64);
            uint32_t next = 0;
            for (uint16_t j = 0; j < parts; ++j) {
                uint16_t start = 0, size = 0;
                SplitLength(length, parts, unit, j, start, size);
                // The sums are done in 32 bits, so the test's own arithmetic cannot wrap. Each
                // part must start where the previous one ended and stay inside the length.
                QCOMPARE(uint32_t(start), next);
                QVERIFY(uint32_t(start) + size <= length);
                next = uint32_t(start) + size;
            }
            // Together the parts cover the length exactly.
            QCOMPARE(next, uint32_t(length));
        }
    }

    void canEdit_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        // The width and height columns list the indexes for which editing is allowed.
        QTest::addColumn<QString>("width");  // editable indexes
        QTest::addColumn<QString>("height");
        // Only outputs 0 and 3 of the grid allow width and height edits.
        QTest::newRow("two by two") << 1 << 4 << "0,3" << "0,3";
        QTest::newRow("two by two needs four") << 1 << 3 << "" << "";
        // With two rows only output 0 allows a height edit. With three rows or four columns every
        // index allows the matching edit.
        QTest::newRow("rows of two") << 2 << 2 << "" << "0";
        QTest::newRow("rows of three") << 2 << 3 << "" << "0,1,2";
        QTest::newRow("columns of two") << 3 << 2 << "0" << "";
        QTest::newRow("columns of four") << 3 << 4 << "0,1,2,3" << "";
        QTest::newRow("copy") << 4 << 2 << "" << "";
        QTest::newRow("one output") << 3 << 1 << "" << "";
    }
    void canEdit()
    {
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(QString, width);
        QFETCH(QString, height);
        JxKYRModeParas p(nullptr);
        p.LED_Mode = static_cast<uint16_t>(mode);
        setOutputs(p, count);
        QStringList w, h;
        // The loop also asks about indexes 4 and 5, beyond every count used here, and none of them
        // is editable. Position edits are refused for every index.
        for (uint16_t i = 0; i < 6; ++i) { // indexes past the count too
            if (p.CanEditOutputWidth(i))
                w << QString::number(i);
            if (p.CanEditOutputHeight(i))
                h << QString::number(i);
            QVERIFY(!p.CanEditOutputPosition(i));
        }
        QCOMPARE(w.join(","), width);
        QCOMPARE(h.join(","), height);
    }

    // ---- window levels -------------------------------------------------------------

    void normalizeLevels_data()
    {
        // Each row gives the window levels before normalizing and the levels expected after it.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Afterwards the levels form a permutation of 0 to n-1. The rows fix exactly how
        // out-of-range, duplicate and gapped levels get reassigned.
        QTest::newRow("out of range to the top") << "0,4,9,2,7" << "0,2,4,1,3";
        QTest::newRow("all the same") << "0,0,0" << "0,2,1";
        QTest::newRow("first holder moves down") << "1,1,2" << "0,1,2";
        QTest::newRow("two out of range, equal") << "5,5" << "0,1";
        // Levels that already form a permutation are left unchanged.
        QTest::newRow("already a permutation") << "2,0,1" << "2,0,1";
        QTest::newRow("single window") << "7" << "0";
        QTest::newRow("gap reopened at a duplicate's level") << "1,3,3,1" << "0,2,3,1";
        // An empty window list is accepted and stays empty.
        QTest::newRow("none") << "" << "";
    }
    void normalizeLevels()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        JxKYRModeParas p(nullptr);
        uint16_t id = 0;
        for (uint16_t level : numbers(before)) {
            // Each window gets the next ID, source 0 and a fixed 10 x 10 size. Only the level
            // differs between windows.
            p.m_vecWindow.push_back(std::make_unique<JxKYRWindow>(id++, 0, 0, 0, 10, 10));
            p.m_vecWindow.back()->Window_Level = level;
        }
        p.NormalizeWindowLevels();
        QCOMPARE(levels(p), after);
    }

    void normalizeLevelsGivesPermutation()
    {
        // A second seeded random run, covering 1 to 16 windows per round.
        std::mt19937 rng(11);
        for (int round = 0; round < 2000; ++round) {
            JxKYRModeParas p(nullptr);
            const int n = 1 + int(rng() % 16);
            for (int i = 0; i < n; ++i) {
                p.m_vecWindow.push_back(std::make_unique<JxKYRWindow>(i, 0, 0, 0, 10, 10));
                // Half the rounds draw levels below 20, so many duplicates occur. The other half
                // draw any 16-bit level.
                p.m_vecWindow.back()->Window_Level = static_cast<uint16_t>(rng() % (rng() % 2 ? 20 : 65536));
            }
            p.NormalizeWindowLevels();
            std::vector<bool> seen(n, false);
            for (const auto &w : p.m_vecWindow) {
                // Every level is below the window count and none repeats, which makes the levels a
                // permutation.
                QVERIFY(w->Window_Level < n);
                QVERIFY(!seen[w->Window_Level]);
                seen[w->Window_Level] = true;
            }
        }
    }

    // ---- lookups -----------------------------------------------------------------------

    void sourceLookups()
    {
        JxKYRModeParas p(nullptr);
        // With no sources, the first source ID is 0.
        QCOMPARE(p.GetFirstSourceId(), uint16_t(0));
        addSource(p, 3, 4); // VGA: no crop
        addSource(p, 5, 2);
        addSource(p, 6, 5); // CV: no crop
        addSource(p, 9, 3);
        uint16_t index = 99;
        // FindSourceIndex reports the position in the list, not the ID, so ID 9 is found at index
        // 3.
        QVERIFY(p.FindSourceIndex(9, index));
        QCOMPARE(index, uint16_t(3));
        QVERIFY(!p.FindSourceIndex(4, index));
        // On a miss it returns false and sets the index to 0, replacing the 99.
        QCOMPARE(index, uint16_t(0));
        // The first source is the first in list order, even though VGA source 3 is not
        // crop-capable.
        QCOMPARE(p.GetFirstSourceId(), uint16_t(3));
        QCOMPARE(p.CountCropSources(), uint16_t(2));
        // GetCropSourceId(k) gives the ID of the k-th crop-capable source (types 2 and 3 here). An
        // index past the end gives 0.
        QCOMPARE(p.GetCropSourceId(0), uint16_t(5));
        QCOMPARE(p.GetCropSourceId(1), uint16_t(9));
        QCOMPARE(p.GetCropSourceId(2), uint16_t(0));
    }

    void windowsByCrop()
    {
        JxKYRModeParas p(nullptr);
        // Windows 0, 3 and 4 use source 2, and window 1 is also on source 2 but has its crop off.
        const uint16_t status[] = {1, 0, 1, 3, 1};
        const uint16_t source[] = {2, 2, 1, 2, 2};
        for (uint16_t i = 0; i < 5; ++i) {
            p.m_vecWindow.push_back(std::make_unique<JxKYRWindow>(i, source[i], 0, 0, 10, 10));
            p.m_vecWindow.back()->Window_CropStatus = status[i];
        }
        // found starts with 77 to show that the call replaces the vector's contents rather than
        // appending.
        std::vector<uint16_t> found = {77};
        p.FindWindowsByCrop(2, found);
        // crop status must equal 1: status 3 does not count
        QVERIFY(found == (std::vector<uint16_t>{0, 4}));
    }

    void signalLookups()
    {
        JxKYRModeParas p(nullptr);
        addSource(p, 1, 2);
        addSource(p, 2, 3);
        p.m_vecSource[1]->Signal_W = 1920;
        p.m_vecSource[1]->Signal_H = 1080;
        p.m_vecSource[1]->Signal_Freq = 60;
        // A width and rate without a height do not count as a signal.
        p.m_vecSource[0]->Signal_W = 1920; // no height: no signal
        p.m_vecSource[0]->Signal_Freq = 50;
        p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(2, 0, 0, 0, 800, 600, true, L""));
        p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(1, 0, 0, 0, 640, 480, true, L""));
        p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(8, 0, 0, 0, 320, 240, true, L""));

        SignalInfo info;
        QVERIFY(p.m_vecSource[1]->GetSignal(info));
        QCOMPARE(info.Width, uint16_t(1920));
        QCOMPARE(info.Freq, uint16_t(60));
        QVERIFY(!p.m_vecSource[0]->GetSignal(info));
        // On failure GetSignal clears info instead of leaving the values from the previous call.
        QCOMPARE(info.Width, uint16_t(0));
        QCOMPARE(info.Freq, uint16_t(0));

        bool present = false;
        // The argument is a crop index. Crop 0 points at source 2, so the size comes from the crop
        // (800 x 600) and the rate from the source (60).
        QCOMPARE(p.GetCropSignalInfo(0, present, info), RC_OK);
        QVERIFY(present);
        QCOMPARE(info.Width, uint16_t(800));
        QCOMPARE(info.Height, uint16_t(600));
        QCOMPARE(info.Freq, uint16_t(60));
        // Crop 1's source has no signal. The call still returns RC_OK with present false, the crop
        // size and a rate of 0.
        QCOMPARE(p.GetCropSignalInfo(1, present, info), RC_OK);
        QVERIFY(!present);
        QCOMPARE(info.Width, uint16_t(640));
        QCOMPARE(info.Freq, uint16_t(0));
        // Crop 2 points at source 8, which is not in the list. The crop size is still written
        // before the error code is returned.
        QCOMPARE(p.GetCropSignalInfo(2, present, info), RC_SOURCE_NOT_FOUND);
        QCOMPARE(info.Width, uint16_t(320));
        // Index 3 is past the three crops.
        QCOMPARE(p.GetCropSignalInfo(3, present, info), RC_CROP_INDEX);
    }

    void resolveWindowSource_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("sourceId");
        QTest::addColumn<bool>("isCrop");
        QTest::addColumn<int>("cropIndex");
        // windows: 0 plain on source 6; 1 on crop 1 (source 5); 2 on crop 4 (missing)
        QTest::newRow("plain") << 0 << RC_OK << 6 << false << 99;
        QTest::newRow("crop") << 1 << RC_OK << 5 << true << 1;
        // The crop index 4 is beyond the list. src receives the raw value 4 and the crop flag is
        // cleared.
        QTest::newRow("crop index beyond the list") << 2 << RC_CROP_INDEX << 4 << false << 4;
        // The prefilled crop flag and index 99 show which outputs a missing window leaves
        // untouched.
        QTest::newRow("no such window") << 3 << RC_WINDOW_INDEX << 3 << true << 99;
    }
    void resolveWindowSource()
    {
        QFETCH(int, window);
        QFETCH(int, result);
        QFETCH(int, sourceId);
        QFETCH(bool, isCrop);
        QFETCH(int, cropIndex);
        JxKYRModeParas p(nullptr);
        addSource(p, 3, 2);
        addSource(p, 5, 2);
        p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(3, 0, 0, 0, 10, 10, true, L""));
        p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(5, 1, 0, 0, 10, 10, true, L""));
        p.m_vecWindow.push_back(std::make_unique<JxKYRWindow>(0, 6, 0, 0, 10, 10));
        p.m_vecWindow.push_back(std::make_unique<JxKYRWindow>(1, 1, 0, 0, 10, 10));
        p.m_vecWindow.back()->Window_CropStatus = 1;
        p.m_vecWindow.push_back(std::make_unique<JxKYRWindow>(2, 4, 0, 0, 10, 10));
        p.m_vecWindow.back()->Window_CropStatus = 3; // bit 0 counts here
        // The sentinels 0xEEEE, true and 99 make visible whether a call wrote each output.
        uint16_t src = 0xEEEE;
        bool crop = true;
        uint16_t index = 99;
        QCOMPARE(p.ResolveWindowSource(static_cast<uint16_t>(window), src, crop, index), result);
        QCOMPARE(int(src), sourceId);
        QCOMPARE(crop, isCrop);
        QCOMPARE(int(index), cropIndex);
    }

    // ---- deep assignments ----------------------------------------------------------------

    void copyFromKeepsElementsAndFollowsLengths()
    {
        // The source set gives scalars, three outputs with one changed width, one source and one
        // window, but no grid and no crops.
        JxKYRModeParas other(nullptr);
        other.LED_W = 1920;
        other.Audio_Status = false;
        other.PreMointor_Reso = 3;
        setOutputs(other, 3);
        other.m_vecOutput[2]->Output_W = 777;
        addSource(other, 4, 2);
        other.m_vecWindow.push_back(std::make_unique<JxKYRWindow>(0, 4, 1, 2, 30, 40));

        JxKYRModeParas mine(nullptr);
        // The target starts with a grid, one output and four crops, and CopyFrom must bring each
        // of these in line with the source set.
        mine.m_pOCH = std::make_unique<JxKYROCH>();
        setOutputs(mine, 1);
        // The raw pointer is kept to prove the first output object survives the copy.
        JxKYROutput *const firstOutput = mine.m_vecOutput[0].get();
        for (uint16_t i = 0; i < 4; ++i)
            mine.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(0, i, 0, 0, 10, 10, false, L""));

        mine.CopyFrom(&other);
        QCOMPARE(mine.LED_W, uint16_t(1920));
        QVERIFY(!mine.Audio_Status);
        QCOMPARE(mine.PreMointor_Reso, uint16_t(3));
        // A missing grid in the source removes the target's grid.
        QVERIFY(!mine.m_pOCH); // the other has no grid
        QCOMPARE(mine.m_vecOutput.size(), size_t(3));
        // Existing elements are assigned in place. Missing ones are new objects that are distinct
        // from the source's, so the copy is deep.
        QCOMPARE(mine.m_vecOutput[0].get(), firstOutput); // assigned in place
        QCOMPARE(mine.m_vecOutput[2]->Output_W, uint16_t(777));
        QVERIFY(mine.m_vecOutput[2].get() != other.m_vecOutput[2].get()); // deep
        // The four crops go, because the source has none.
        QVERIFY(mine.m_vecCrop.empty());
        QCOMPARE(sources(mine), QString("4:2"));
        QCOMPARE(windows(mine), windows(other));

        other.m_pOCH = std::make_unique<JxKYROCH>();
        other.m_pOCH->OCH_H_Count = 2;
        mine.CopyFrom(&other);
        // When the source has a grid, the target gets its own grid object with the same values.
        QVERIFY(mine.m_pOCH && mine.m_pOCH.get() != other.m_pOCH.get());
        QCOMPARE(mine.m_pOCH->OCH_H_Count, uint16_t(2));

        // A null source changes nothing, and the three outputs stay.
        mine.CopyFrom(nullptr); // nothing happens
        QCOMPARE(mine.m_vecOutput.size(), size_t(3));
    }

    void siblingCopies()
    {
        // The cycle list follows the source length in both directions and ignores a null source,
        // the same way the parameter set does.
        JxKYRCycleList list, other;
        for (uint16_t i = 0; i < 3; ++i) {
            other.m_vecItem.push_back(std::make_unique<JxKYRCycleItem>());
            other.m_vecItem.back()->CycleItem_Index = i;
        }
        list.m_vecItem.push_back(std::make_unique<JxKYRCycleItem>());
        list.CopyFrom(&other);
        QCOMPARE(list.m_vecItem.size(), size_t(3));
        QCOMPARE(list.m_vecItem[2]->CycleItem_Index, uint16_t(2));
        other.m_vecItem.resize(1);
        list.CopyFrom(&other);
        QCOMPARE(list.m_vecItem.size(), size_t(1));
        list.CopyFrom(nullptr);
        QCOMPARE(list.m_vecItem.size(), size_t(1));

        // A task copy takes over the ID, the text field and the repeat fields.
        JxKYRTask task, source;
        source.Task_ID = 4;
        source.Task_DateTime = L"2024-01-02 03:04";
        source.Task_RepeatByte2 = 9;
        task.CopyFrom(&source);
        QCOMPARE(task.Task_ID, uint16_t(4));
        QVERIFY(task.Task_DateTime == source.Task_DateTime);
        QCOMPARE(task.Task_RepeatByte2, uint16_t(9));

        JxKYRUserMode stored(3);
        std::vector<uint8_t> image(1762);
        // The varying byte pattern makes a shifted or truncated data copy show up.
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 1);
        stored.SetData(image.data(), image.size());
        stored.UserMode_Status = true;
        stored.UserMode_CustName = L"Show";
        stored.UserMode_RAMAddr = 0x4000;
        JxKYRUserMode copy(9);
        copy.CopyFrom(&stored);
        // The ID is copied too, so the copy constructed with 9 ends up with 3.
        QCOMPARE(copy.UserMode_ID, uint16_t(3));
        QVERIFY(copy.UserMode_Status);
        QVERIFY(copy.UserMode_CustName == L"Show");
        QCOMPARE(copy.UserMode_DataLen, uint32_t(1762));
        QCOMPARE(copy.UserMode_RAMAddr, uint32_t(0x4000));
        // The data length and every stored byte match the source image.
        QVERIFY(std::equal(image.begin(), image.end(), copy.UserMode_Data.begin()));
    }
};

// Runs the suite without a GUI application. The .moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(ParaRulesTest)
#include "pararules_test.moc"
