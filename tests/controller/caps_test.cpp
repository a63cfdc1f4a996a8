// Capability readers against model files made for them: every limit record,
// the splice list and its lookups, the FPGA area check, crop, EDID, picture,
// logo and firmware limits, and a damaged model file.

#include "JxCore/JxKYRController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxFirmware.h"

#include "support/TestSupport.h"

#include <QtTest>

namespace {

// Device types of the test catalogue (tests/fixtures/controller).
constexpr uint16_t kFull = 30001;     // every worked case
constexpr uint16_t kNoTxc = 30002;    // no transmitter cards, splice list not in force
constexpr uint16_t kBad = 30003;      // zero steps, inverted limits
constexpr uint16_t kOdd = 30004;      // no Common, odd texts, second lists
constexpr uint16_t kEscape = 30010;   // a model name that leaves the folder

QString text(const LEDRange_Info &r)
{
    return QString("area %1 w %2..%3/%4 h %5..%6/%7 freq %8 %9..%10 out %11 txc %12")
        .arg(r.Max_Area)
        .arg(r.Range_LED_W_Min)
        .arg(r.Max_Width)
        .arg(r.Range_LED_W_Increment)
        .arg(r.Range_LED_H_Min)
        .arg(r.Max_Height)
        .arg(r.Range_LED_H_Increment)
        .arg(r.Range_LED_Freq)
        .arg(r.Range_LED_Freq_Min)
        .arg(r.Range_LED_Freq_Max)
        .arg(r.Enable_OutFreq)
        .arg(r.Enable_TXC);
}

template <class Range>
QString rect(const Range &r)
{
    return QString("w %1..%2 h %3..%4 x %5..%6 y %7..%8")
        .arg(r.W_Min)
        .arg(r.W_Max)
        .arg(r.H_Min)
        .arg(r.H_Max)
        .arg(r.X_Min)
        .arg(r.X_Max)
        .arg(r.Y_Min)
        .arg(r.Y_Max);
}

QString text(const SplicRange &r)
{
    return QString("type %1 area %2 out %3 win %4 w %5..%6/%7 h %8..%9/%10 ow %11..%12/%13 oh %14..%15/%16 list %17")
        .arg(r.Splic_Type)
        .arg(r.Splic_LED_Area_Max)
        .arg(r.Splic_LED_OutCount)
        .arg(r.Splic_WinCount)
        .arg(r.Splic_LED_W_Min)
        .arg(r.Splic_LED_W_Max)
        .arg(r.Splic_LED_W_Increment)
        .arg(r.Splic_LED_H_Min)
        .arg(r.Splic_LED_H_Max)
        .arg(r.Splic_LED_H_Increment)
        .arg(r.Splic_Out_W_Min)
        .arg(r.Splic_Out_W_Max)
        .arg(r.Splic_Out_W_Increment)
        .arg(r.Splic_Out_H_Min)
        .arg(r.Splic_Out_H_Max)
        .arg(r.Splic_Out_H_Increment)
        .arg(r.Splic_List_Type);
}

QString text(const EDIDRange_Info &r)
{
    return QString("w %1..%2 h %3..%4 f %5..%6/%7 clock %8 blank %9 %10")
        .arg(r.EDID_W_Min)
        .arg(r.EDID_W_Max)
        .arg(r.EDID_H_Min)
        .arg(r.EDID_H_Max)
        .arg(r.EDID_Freq_Min)
        .arg(r.EDID_Freq_Max)
        .arg(r.EDID_Freq_Increment)
        .arg(r.EDID_ResoFull)
        .arg(r.EDID_HTotal)
        .arg(r.EDID_VTotal);
}

QStringList text(const std::vector<EDIDLevel_Info> &levels)
{
    QStringList out;
    for (const EDIDLevel_Info &l : levels)
        out << QString("w %1..%2 h %3..%4 f %5")
                   .arg(l.EDID_Level_W_Min)
                   .arg(l.EDID_Level_W_Max)
                   .arg(l.EDID_Level_H_Min)
                   .arg(l.EDID_Level_H_Max)
                   .arg(l.EDID_Level_Freq);
    return out;
}

template <class T>
QList<qint64> list(const std::vector<T> &v)
{
    QList<qint64> out;
    for (T x : v)
        out << qint64(x);
    return out;
}

QStringList strings(const std::vector<std::wstring> &v)
{
    QStringList out;
    for (const std::wstring &s : v)
        out << QString::fromStdWString(s);
    return out;
}

} // namespace

class CapsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<JxKYRController> m_full;

    static std::unique_ptr<JxKYRController> make(uint16_t type)
    {
        return std::make_unique<JxKYRController>(type, 0, 4, true);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::loadCatalogueCopy(testsupport::fixturePath("controller")));
        m_full = make(kFull);
        QVERIFY(m_full->Connected);   // the model file loaded
    }

    void ledRange()
    {
        LEDRange_Info r;
        QCOMPARE(m_full->GetLEDRange(r), RC_OK);
        QCOMPARE(text(r), QString("area 1310720 w 64..3840/16 h 64..1920/1 freq 50 24..75 out 1 txc 1"));

        // Without a model file: the fixed defaults and the record's sizes.
        JxKYRController unknown;
        unknown.DeviceCaps->Max_Width = 1000;
        unknown.GetLEDRange(r);
        QCOMPARE(text(r), QString("area 1310720 w 64..1000/2 h 64..1920/1 freq 60 60..60 out 0 txc 0"));
    }

    void winRange()
    {
        WinRange_Info r;
        m_full->GetWinRange(1024, 768, r);
        QCOMPARE(rect(r), QString("w 128..1024 h 96..768 x 0..896 y 0..672"));
        QCOMPARE(int(r.Range_Win_Rotation_Type), 5);
        QCOMPARE(int(r.Range_Win_Transparent_Max), 100);
        QVERIFY(r.Range_Win_Level);

        // The one-argument form reads the LED size of the current parameters.
        m_full->CurrentMode->LED_W = 1024;
        m_full->CurrentMode->LED_H = 768;
        WinRange_Info current;
        QCOMPARE(m_full->GetWinRange(current), RC_OK);
        QCOMPARE(rect(current), rect(r));
    }

    void splicList()
    {
        uint16_t listType = 99;
        std::vector<SplicRange> ranges(1);   // the caller's entries stay
        m_full->GetSplicList(listType, ranges);
        QCOMPARE(int(listType), 1);
        QCOMPARE(int(ranges.size()), 4);
        // The range at width 3840 (= Max_Width) and the one sharing no splice
        // bit with the model are left out.
        QCOMPARE(text(ranges[1]), QString("type 11 area 1310720 out 4 win 8 w 64..1920/16 h 64..1080/1 "
                                          "ow 64..1920/8 oh 64..1080/1 list 1"));
        QCOMPARE(text(ranges[2]), QString("type 15 area 1310720 out 4 win 8 w 1921..3840/16 h 64..540/1 "
                                          "ow 1921..3840/16 oh 64..540/1 list 1"));
        // 1310720 / 1920 = 682, down to the height step 8: 680.
        QCOMPARE(int(ranges[3].Splic_LED_H_Max), 680);

        JxKYRController notInForce(kNoTxc, 0, 2, true);
        std::vector<SplicRange> none;
        notInForce.GetSplicList(listType, none);
        QCOMPARE(int(listType), 2);
        QVERIFY(none.empty());
        SplicRange untouched;
        untouched.Splic_Type = 77;
        QVERIFY(!notInForce.GetSplicRange(1000, 500, untouched, 0));
        QCOMPARE(int(untouched.Splic_Type), 77);
    }

    // Lookup by width, by height in mode 2, then the FPGA area check on the
    // copied-output bit.
    void splicRange_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("wMin");
        QTest::addColumn<int>("type");
        QTest::newRow("width 2000 in mode 0: the second range") << 2000 << 1000 << 0 << true << 1921 << 7;
        QTest::newRow("width 2000, height 1000 in mode 2: the first range") << 2000 << 1000 << 2 << true << 64 << 3;
        QTest::newRow("mode 2 with a height the width's range holds") << 2000 << 500 << 2 << true << 1921 << 7;
        QTest::newRow("1024 x 640 = the FPGA area: bit 3 stays") << 1024 << 640 << 0 << true << 64 << 11;
        QTest::newRow("1920 x 1080 above the FPGA area: bit 3 cleared") << 1920 << 1080 << 0 << true << 64 << 3;
        QTest::newRow("no range holds the width") << 5000 << 100 << 0 << false << 0 << 0;
    }
    void splicRange()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, mode);
        QFETCH(bool, found);
        SplicRange r;
        QCOMPARE(m_full->GetSplicRange(uint16_t(w), uint16_t(h), r, uint16_t(mode)), found);
        QTEST(int(r.Splic_LED_W_Min), "wMin");
        QTEST(int(r.Splic_Type), "type");
    }

    void splicTypesAndFpgas()
    {
        QCOMPARE(list(m_full->GetSplicTypeList(800, 600)), (QList<qint64>{1, 2, 4}));   // mask 0x0B
        QCOMPARE(list(m_full->GetSplicTypeList(1920, 1080)), (QList<qint64>{1, 2}));
        QVERIFY(m_full->GetSplicTypeList(5000, 100).empty());

        // One port: 655360; four ports: the record's 1310720; a stated area.
        std::vector<uint32_t> fpgas{123};
        m_full->GetFPGAList(fpgas);
        QCOMPARE(list(fpgas), (QList<qint64>{655360, 1310720, 700000}));

        uint16_t mask = 0x0F;
        m_full->CheckSplicArea(1025, 640, mask);
        QCOMPARE(int(mask), 0x07);
        mask = 0x07;
        m_full->CheckSplicArea(3840, 1920, mask);   // without bit 3 nothing changes
        QCOMPARE(int(mask), 0x07);
    }

    void txConfigFollowsTheCatalogue()
    {
        boost::property_tree::wptree backend;
        QVERIFY(m_full->GetTxConfig(backend));   // catalogue FPGA_Type 2: the second Backend
        QCOMPARE(backend.get<std::wstring>(L"<xmlattr>.APP0_Addr"), std::wstring(L"65536"));
        QVERIFY(!SelectBackendConfig(L"CAP-FULL", 7, backend));
        boost::property_tree::wptree common;
        QVERIFY(m_full->GetCommonConfig(common));
        QCOMPARE(common.get<std::wstring>(L"<xmlattr>.Max_Width"), std::wstring(L"3840"));
    }

    void cropRange_data()
    {
        QTest::addColumn<int>("sourceId");
        QTest::addColumn<QList<int>>("signal");   // live width, height, rate
        QTest::addColumn<int>("edidW");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("range");
        QTest::newRow("live 1920 x 1080") << 0 << QList<int>{1920, 1080, 60} << 1024 << RC_OK
                                          << "w 64..1920 h 64..1080 x 0..1856 y 0..1016";
        QTest::newRow("no signal: the EDID size") << 1 << QList<int>{0, 0, 0} << 1024 << RC_OK
                                                  << "w 64..1024 h 64..768 x 0..960 y 0..704";
        QTest::newRow("a signal without rate is none") << 1 << QList<int>{1920, 1080, 0} << 1024 << RC_OK
                                                       << "w 64..1024 h 64..768 x 0..960 y 0..704";
        QTest::newRow("no signal and EDID width 0: not croppable")
            << 1 << QList<int>{0, 0, 0} << 0 << RC_CROP_NOT_SUPPORTED << "w 64..0 h 64..768 x 0..0 y 0..704";
        QTest::newRow("a CV input cannot be cropped") << 3 << QList<int>{0, 0, 0} << 1024 << RC_CROP_NOT_SUPPORTED
                                                      << "w 64..4096 h 64..2160 x 9..9 y 9..9";
        QTest::newRow("no such source") << 9 << QList<int>{0, 0, 0} << 1024 << RC_SOURCE_NOT_FOUND
                                        << "w 64..4096 h 64..2160 x 9..9 y 9..9";
    }
    void cropRange()
    {
        QFETCH(int, sourceId);
        QFETCH(QList<int>, signal);
        QFETCH(int, edidW);
        JxKYRModeParas paras(m_full->DeviceCaps.get(), 4);   // sources 0..3: HDMI, HDMI, DVI, CV
        for (const auto &s : paras.m_vecSource) {
            if (s->Source_ID != sourceId)
                continue;
            s->Signal_W = uint16_t(signal[0]);
            s->Signal_H = uint16_t(signal[1]);
            s->Signal_Freq = uint16_t(signal[2]);
            s->Source_EDIDW = uint16_t(edidW);
        }
        CropRange_Info r;
        r.X_Min = r.X_Max = r.Y_Min = r.Y_Max = 9;   // left alone on the early failures
        QTEST(m_full->GetCropRange(&paras, uint16_t(sourceId), r), "result");
        QTEST(rect(r), "range");
    }

    void edidRange_data()
    {
        QTest::addColumn<uint16_t>("type");
        QTest::addColumn<bool>("hasEdid");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QStringList>("levels");
        QTest::newRow("VGA: the first range with bit 3, clock 600 when the file lacks it")
            << uint16_t(4) << true << "w 800..2048 h 480..1536 f 30..75/30 clock 600 blank 160 45"
            << QStringList{"w 1921..2048 h 1201..1536 f 30", "w 1024..2048 h 480..1536 f 75"};
        QTest::newRow("HDMI1.4: the first range") << uint16_t(2) << true
                                                  << "w 640..1920 h 480..2160 f 30..60/30 clock 165 blank 0 0"
                                                  << QStringList{};
        QTest::newRow("DP1.2: no range names it, the initial values")
            << uint16_t(1) << true << "w 640..3840 h 480..2160 f 30..60/30 clock 300 blank 0 0" << QStringList{};
        QTest::newRow("CV has no EDID") << uint16_t(5) << false
                                        << "w 640..3840 h 480..2160 f 30..60/30 clock 300 blank 0 0" << QStringList{};
    }
    void edidRange()
    {
        QFETCH(uint16_t, type);
        EDIDRange_Info r;
        r.EDID_W_Max = 1;
        std::vector<EDIDLevel_Info> levels(3);   // emptied first
        QTEST(m_full->GetEDIDRange(type, r, levels), "hasEdid");
        QTEST(text(r), "range");
        QTEST(text(levels), "levels");
    }

    void pictureLogoAndFirmware()
    {
        PictureRange_Info p;
        m_full->GetPicQualityRange(p);
        QCOMPARE(int(p.Range_Bright_Max), 200);
        QCOMPARE(int(p.Range_Sharpness_Max), 10);
        QCOMPARE(int(p.Range_Contrast_Max), 150);
        QCOMPARE(int(p.Range_VGA_X_Min), -200);
        QCOMPARE(int(p.Range_VGA_X_Max), 300);
        QCOMPARE(int(p.Range_VGA_Y_Max), 120);
        QCOMPARE(int(p.Range_Testpattern), 12);

        LogoLimits logo;
        std::vector<std::wstring> types{L"old"};
        m_full->GetLogoLimits(logo, types);
        QCOMPARE(strings(types), (QStringList{"bmp", "jpg"}));
        QCOMPARE(QString::fromStdWString(logo.FileTypes), QString("bmp, jpg"));
        QCOMPARE(QList<int>({logo.Width, logo.Height, logo.GrayType}), QList<int>({640, 480, 2}));

        JxFirmwareCaps fw;
        m_full->GetFirmwareConfig(fw);
        QCOMPARE(int(fw.FirmwareFound), 1);
        QCOMPARE(QList<int>({fw.Enable_MCUFile, fw.Enable_DSP, fw.Enable_TXC, fw.Enable_FPGA, fw.Enable_TXCCheck,
                             fw.Enable_LCD}),
                 QList<int>({1, 1, 5, 4, 1, 0}));
        // Package_Data_Len 70000 does not fit 16 bits: clamped, not cut to 4464.
        QCOMPARE(int(fw.BigPackage_Data_Len), 65535);
        QCOMPARE(int(fw.SendUnit_Len), 2048);
        QCOMPARE(int(fw.Firmware_CommMode), 3);
        QCOMPARE(qint64(fw.Firmware_MCUSignal), qint64(43690));
        QCOMPARE(int(fw.Firmware_DSPSector), 64);
        QCOMPARE(qint64(fw.Firmware_FontAddr), qint64(20480));
        QCOMPARE(int(fw.TxcFound), 1);
        QCOMPARE(qint64(fw.APP0_Addr), qint64(65536));
        QCOMPARE(int(fw.APP0_Sector), 64);
        QCOMPARE(qint64(fw.PARA1_Addr), qint64(4096));
        QCOMPARE(int(fw.PARA1_Sector), 2);
        QCOMPARE(int(fw.FcgHeaderEnabled), 0);

        // Without transmitter cards the Backend is not read.
        JxKYRController noTxc(kNoTxc, 0, 2, true);
        noTxc.GetFirmwareConfig(fw);
        QCOMPARE(int(fw.FirmwareFound), 1);
        QCOMPARE(int(fw.TxcFound), 0);
        QCOMPARE(int(fw.APP0_Sector), 0);
    }

    // A model without file: every reader gives its defaults, the logo type is
    // the family's, no firmware settings.
    void modelWithoutFile()
    {
        JxKYRController unknown;
        LogoLimits logo;
        std::vector<std::wstring> types;
        unknown.GetLogoLimits(logo, types);
        QCOMPARE(strings(types), QStringList{"bmp"});
        QCOMPARE(QString::fromStdWString(logo.FileTypes), QString("bmp"));
        JxFirmwareCaps fw;
        unknown.GetFirmwareConfig(fw);
        QCOMPARE(int(fw.FirmwareFound), 0);
        QCOMPARE(int(fw.BigPackage_Data_Len), 1024);
        PictureRange_Info p;
        unknown.GetPicQualityRange(p);
        QCOMPARE(int(p.Range_VGA_X_Max), 300);
        uint16_t listType = 9;
        std::vector<SplicRange> ranges;
        unknown.GetSplicList(listType, ranges);
        QCOMPARE(int(listType), 0);

        // A model name that would leave the folder names no file at all.
        auto escape = make(kEscape);
        QVERIFY(!escape->Connected);
        boost::property_tree::wptree kyr;
        QVERIFY(!escape->GetKYRConfig(kyr));
    }

    // Zero steps, minima above maxima, a splice range of width minimum 0 and
    // height step 0, an FPGA of 6554 ports: nothing divides by zero (the
    // sanitizers would stop the test) and no limit wraps.
    void damagedModelFile()
    {
        auto bad = make(kBad);
        LEDRange_Info led;
        bad->GetLEDRange(led);
        QCOMPARE(int(led.Range_LED_W_Increment), 1);
        QCOMPARE(int(led.Range_LED_H_Increment), 1);

        WinRange_Info win;
        bad->GetWinRange(1920, 1080, win);
        QCOMPARE(rect(win), QString("w 4000..100 h 3000..50 x 0..0 y 0..0"));

        uint16_t listType = 0;
        std::vector<SplicRange> ranges;
        bad->GetSplicList(listType, ranges);
        QCOMPARE(int(ranges.size()), 1);
        QCOMPARE(text(ranges[0]), QString("type 15 area 1310720 out 1 win 1 w 1..3000/1 h 2000..100/1 "
                                          "ow 1..3000/1 oh 2000..100/1 list 1"));
        SplicRange r;
        QVERIFY(bad->GetSplicRange(1000, 1000, r, 2));   // inverted heights: the width's range stays

        // 6554 ports x 655360 wraps 32 bits to 262144; the area stays the record's.
        std::vector<uint32_t> fpgas;
        bad->GetFPGAList(fpgas);
        QCOMPARE(list(fpgas), QList<qint64>{1310720});

        JxKYRModeParas paras(bad->DeviceCaps.get(), 4);
        CropRange_Info crop;
        QCOMPARE(bad->GetCropRange(&paras, paras.GetSource(0)->Source_ID, crop), RC_CROP_NOT_SUPPORTED);
        QCOMPARE(rect(crop), QString("w 1..1024 h 5000..768 x 0..1023 y 0..0"));

        EDIDRange_Info edid;
        std::vector<EDIDLevel_Info> levels;
        QVERIFY(bad->GetEDIDRange(1, edid, levels));
        QCOMPARE(text(edid), QString("w 1..100 h 480..2160 f 1..60/1 clock 600 blank 0 0"));

        JxFirmwareCaps fw;
        bad->GetFirmwareConfig(fw);
        QCOMPARE(int(fw.BigPackage_Data_Len), 1);
        QCOMPARE(int(fw.SendUnit_Len), 1);
    }

    // The model file is read once into typed records, but wherever the file
    // is silent a limit still comes from the controller's record, which the
    // processor corrects at connect: the splice ranges, FPGA areas and the
    // firmware packet length follow the record's new values.
    void limitsFollowTheProcessorsRecord()
    {
        auto c = make(kFull);
        JxKYRDeviceCaps &caps = *c->DeviceCaps;
        caps.Max_Width = 2000;
        caps.Max_Height = 1000;
        caps.Max_Area = 1000000;
        caps.Range_LED_H_Min = 70;
        caps.Range_LED_OutCount = 2;
        caps.Range_Win_Count = 3;
        caps.Package_Data_Len = 300;

        uint16_t listType = 0;
        std::vector<SplicRange> ranges;
        c->GetSplicList(listType, ranges);
        QCOMPARE(int(ranges.size()), 3);   // now width minimum 3840 is above Max_Width too
        QCOMPARE(text(ranges[0]), QString("type 11 area 1000000 out 2 win 3 w 64..1920/16 h 70..1000/1 "
                                          "ow 64..1920/8 oh 70..1000/1 list 1"));
        QCOMPARE(text(ranges[1]), QString("type 15 area 1000000 out 2 win 3 w 1921..2000/16 h 70..520/1 "
                                          "ow 1921..2000/16 oh 70..520/1 list 1"));
        QCOMPARE(text(ranges[2]), QString("type 6 area 1000000 out 2 win 3 w 1920..2000/16 h 70..520/8 "
                                          "ow 1920..2000/16 oh 70..520/8 list 1"));
        SplicRange r;
        QVERIFY(c->GetSplicRange(2000, 500, r, 0));
        QCOMPARE(int(r.Splic_LED_W_Min), 1921);

        std::vector<uint32_t> fpgas;
        c->GetFPGAList(fpgas);
        QCOMPARE(list(fpgas), (QList<qint64>{655360, 1000000, 700000}));
        LEDRange_Info led;
        c->GetLEDRange(led);
        QCOMPARE(text(led), QString("area 1000000 w 64..2000/16 h 70..1000/1 freq 50 24..75 out 1 txc 1"));
        JxFirmwareCaps fw;
        c->GetFirmwareConfig(fw);
        QCOMPARE(int(fw.BigPackage_Data_Len), 300);
    }

    // Texts the typed records must read as the tree lookups did: blanks
    // around a number and between a sign and its digits, texts that are no
    // number of their type (the default), zero steps and minima (1), only
    // the first splice and EDID lists, only elements of the right name, EDID
    // types of bit 15 (no input type has it) before the one that counts.
    void oddModelFile()
    {
        auto odd = make(kOdd);
        QVERIFY(!odd->Connected);   // no Common: the record does not load
        QCOMPARE(int(odd->DeviceCaps->Max_Width), 3840);
        LEDRange_Info led;
        odd->GetLEDRange(led);
        QCOMPARE(text(led), QString("area 1310720 w 64..3840/2 h 64..1920/4 freq 60 60..60 out 0 txc 0"));

        uint16_t listType = 0;
        std::vector<SplicRange> ranges;
        odd->GetSplicList(listType, ranges);
        QCOMPARE(int(listType), 1);
        QCOMPARE(int(ranges.size()), 1);
        QCOMPARE(text(ranges[0]), QString("type 7 area 1310720 out 1 win 1 w 64..2000/2 h 64..1920/1 "
                                          "ow 64..2000/1 oh 64..1920/1 list 1"));

        EDIDRange_Info edid;
        std::vector<EDIDLevel_Info> levels{EDIDLevel_Info()};
        QVERIFY(odd->GetEDIDRange(4, edid, levels));
        QCOMPARE(text(edid), QString("w 640..3840 h 1..2160 f 30..60/1 clock 600 blank 0 0"));
        QVERIFY(levels.empty());
        QVERIFY(odd->GetEDIDRange(1, edid, levels));   // only the second list names DP1.2
        QCOMPARE(text(edid), QString("w 640..3840 h 480..2160 f 30..60/30 clock 300 blank 0 0"));

        JxKYRModeParas paras(odd->DeviceCaps.get(), 4);
        const JxKYRSource &hdmi = *paras.GetSource(0);
        CropRange_Info crop;
        QCOMPARE(odd->GetCropRange(&paras, hdmi.Source_ID, crop), RC_OK);
        QCOMPARE(int(crop.W_Min), 1);
        QCOMPARE(int(crop.H_Min), 64);

        PictureRange_Info p;
        odd->GetPicQualityRange(p);
        QCOMPARE(QList<int>({p.Range_VGA_X_Min, p.Range_VGA_X_Max, p.Range_Bright_Max}), QList<int>({-40, 40, 100}));
        WinRange_Info win;
        odd->GetWinRange(1920, 1080, win);
        QCOMPARE(int(win.Range_Win_Rotation_Type), 65535);
        LogoLimits logo;
        std::vector<std::wstring> types;
        odd->GetLogoLimits(logo, types);
        QCOMPARE(int(logo.Width), 0);
        QCOMPARE(strings(types), QStringList{"bmp"});
        JxFirmwareCaps fw;
        odd->GetFirmwareConfig(fw);
        QCOMPARE(QList<int>({fw.FirmwareFound, fw.BigPackage_Data_Len, fw.SendUnit_Len, fw.TxcFound}),
                 QList<int>({1, 1, 1024, 0}));
        std::vector<uint32_t> fpgas{1};
        odd->GetFPGAList(fpgas);
        QVERIFY(fpgas.empty());
    }

    // The typed records of a model are read once and shared; a new start-up
    // of the catalogue forgets them, so a controller's readers then read the
    // new folder's file (as the tree lookups did), while whoever holds the
    // old record keeps it whole.
    void heldRecordOutlivesAReload()
    {
        auto c = make(kFull);
        const std::shared_ptr<const JxKYRModelCaps> held = c->ModelCaps();
        QVERIFY(held);
        QCOMPARE(GetModelCaps(L"CAP-FULL").get(), held.get());

        QTemporaryDir other;
        const QString source = QString::fromStdString(testsupport::fixturePath("controller")) + "/Configuration/";
        QVERIFY(QDir(other.path()).mkpath("Configuration"));
        QVERIFY(QFile::copy(source + "DeviceList.xml", other.path() + "/Configuration/DeviceList.xml"));
        QFile model(source + "CAP-FULL.xml");
        QVERIFY(model.open(QIODevice::ReadOnly));
        QByteArray bytes = model.readAll();
        bytes.replace("Range_Bright_Max=\"200\"", "Range_Bright_Max=\"90\"");
        QFile changed(other.path() + "/Configuration/CAP-FULL.xml");
        QVERIFY(changed.open(QIODevice::WriteOnly) && changed.write(bytes) == bytes.size());
        changed.close();

        QVERIFY(InitDeviceCatalog((other.path() + "/").toStdWString()));
        PictureRange_Info p;
        c->GetPicQualityRange(p);
        QCOMPARE(int(p.Range_Bright_Max), 90);
        QVERIFY(c->ModelCaps() != held);
        QVERIFY(QFile::remove(other.path() + "/Configuration/CAP-FULL.xml"));
        QVERIFY(InitDeviceCatalog((other.path() + "/").toStdWString()));
        c->GetPicQualityRange(p);
        QCOMPARE(int(p.Range_Bright_Max), 100);
        QVERIFY(!c->ModelCaps());

        QCOMPARE(int(held->Picture.Range_Bright_Max), 200);
        QCOMPARE(int(held->Splices.size()), 5);

        QVERIFY(testsupport::loadCatalogueCopy(testsupport::fixturePath("controller")));
    }
};

QTEST_GUILESS_MAIN(CapsTest)
#include "caps_test.moc"
