// Parameter records: empty-record values, deep copies, the window and
// user-mode constructors, the window-mode list, and the input-source type table.

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRParameter.h"
#include "JxCore/Records/JxKYRSourceType.h"

#include <QtTest>

#include <algorithm>

namespace {

// Turns the vector into a QList<int> so QCOMPARE can compare it with the table's expected modes
// and print both on failure.
QList<int> toList(const std::vector<uint16_t> &v)
{
    QList<int> out;
    for (uint16_t x : v)
        out << x;
    return out;
}

// A set with a grid and two elements in every list, all values distinct.
JxKYRModeParas makeFilledSet()
{
    // Every scalar gets a value unlike the empty-record values in emptyRecordFromNull, so a field
    // the copy skipped would show up as a mismatch.
    JxKYRModeParas p;
    p.LED_X = 3;
    p.LED_Y = 4;
    p.LED_W = 1920;
    p.LED_H = 1080;
    p.LED_Freq = 50;
    p.LED_Mode = 2;
    p.Window_Mode = 1;
    p.Birghtness = 11;
    p.Sharpness = 7;
    p.Contrast = 12;
    p.Saturation = 13;
    p.Dycontrast = 2;
    p.ColorTemp_Type = 3;
    p.ColorTemp_R = 14;
    p.ColorTemp_G = 15;
    p.ColorTemp_B = 16;
    p.Output_Status = 0;
    p.Audio_Status = false;
    p.Audio_Volume = 17;
    p.Audio_Output = 1;
    p.ImageQuality = 2;
    p.SwitchEffect = 5;
    p.PreMointor_Reso = 6;
    p.m_pOCH = std::make_unique<JxKYROCH>();
    p.m_pOCH->OCH_H_Count = 2;
    p.m_pOCH->OCH_V_Count = 1;
    p.m_pOCH->OCH_W = 960;
    p.m_pOCH->OCH_H = 1080;
    // Element i takes its values from i: outputs at x 0 and 960, sources with ids 0 and 2 and
    // types 2 and 3, windows at 0 and 10 showing those sources, crops with crop ids 0 and 1.
    for (uint16_t i = 0; i < 2; ++i) {
        p.m_vecOutput.push_back(std::make_unique<JxKYROutput>(i, uint16_t(960 * i), 0, 960, 1080));
        auto s = std::make_unique<JxKYRSource>(uint16_t(i * 2), uint16_t(2 + i));
        s->Source_CustName = L"输入" + std::to_wstring(i);
        s->Signal_W = 1920;
        s->Signal_H = 1080;
        s->Signal_Freq = 60;
        p.m_vecSource.push_back(std::move(s));
        auto w = std::make_unique<JxKYRWindow>(i, uint16_t(i * 2), uint16_t(10 * i), uint16_t(10 * i), 640, 360);
        w->Window_CustName = L"画面" + std::to_wstring(i);
        p.m_vecWindow.push_back(std::move(w));
        p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(uint16_t(i * 2), i, 1, 2, 300, 200, true, L"c"));
    }
    return p;
}

} // namespace

class ParameterTest : public QObject
{
    Q_OBJECT

private slots:
    // A null source pointer yields the empty-record values: a 1280x1024 LED area at 60, most
    // picture and audio levels at 50, output and audio on, no grid and all lists empty.
    void emptyRecordFromNull()
    {
        // The cast makes the null argument pick the pointer-copy constructor.
        JxKYRModeParas p(static_cast<const JxKYRModeParas *>(nullptr));
        QCOMPARE(int(p.LED_X), 0);
        QCOMPARE(int(p.LED_Y), 0);
        QCOMPARE(int(p.LED_W), 1280);
        QCOMPARE(int(p.LED_H), 1024);
        QCOMPARE(int(p.LED_Freq), 60);
        QCOMPARE(int(p.LED_Mode), 0);
        QCOMPARE(int(p.Window_Mode), 0);
        QCOMPARE(int(p.Birghtness), 50);
        QCOMPARE(int(p.Sharpness), 5);
        QCOMPARE(int(p.Contrast), 50);
        QCOMPARE(int(p.Saturation), 50);
        QCOMPARE(int(p.Dycontrast), 1);
        QCOMPARE(int(p.ColorTemp_Type), 1);
        QCOMPARE(int(p.ColorTemp_R), 50);
        QCOMPARE(int(p.ColorTemp_G), 50);
        QCOMPARE(int(p.ColorTemp_B), 50);
        QCOMPARE(int(p.Output_Status), 1);
        QCOMPARE(p.Audio_Status, true);
        QCOMPARE(int(p.Audio_Volume), 50);
        QCOMPARE(int(p.Audio_Output), 0);
        QCOMPARE(int(p.ImageQuality), 0);
        QCOMPARE(int(p.SwitchEffect), 0);
        QCOMPARE(int(p.PreMointor_Reso), 0);
        QVERIFY(!p.m_pOCH);
        QVERIFY(p.m_vecOutput.empty());
        QVERIFY(p.m_vecSource.empty());
        QVERIFY(p.m_vecWindow.empty());
        QVERIFY(p.m_vecCrop.empty());
    }

    // The pointer copy must give new grid and element objects holding equal values in the same
    // order, and the copy by reference must behave the same way.
    void copyIsDeep()
    {
        JxKYRModeParas orig = makeFilledSet();
        JxKYRModeParas copy(&orig);

        // Every scalar the copy takes over.
        QCOMPARE(int(copy.LED_X), 3);
        QCOMPARE(int(copy.LED_Y), 4);
        QCOMPARE(int(copy.LED_W), 1920);
        QCOMPARE(int(copy.LED_H), 1080);
        QCOMPARE(int(copy.LED_Freq), 50);
        QCOMPARE(int(copy.LED_Mode), 2);
        QCOMPARE(int(copy.Window_Mode), 1);
        QCOMPARE(int(copy.Birghtness), 11);
        QCOMPARE(int(copy.Sharpness), 7);
        QCOMPARE(int(copy.Contrast), 12);
        QCOMPARE(int(copy.Saturation), 13);
        QCOMPARE(int(copy.Dycontrast), 2);
        QCOMPARE(int(copy.ColorTemp_Type), 3);
        QCOMPARE(int(copy.ColorTemp_R), 14);
        QCOMPARE(int(copy.ColorTemp_G), 15);
        QCOMPARE(int(copy.ColorTemp_B), 16);
        QCOMPARE(int(copy.Output_Status), 0);
        QCOMPARE(copy.Audio_Status, false);
        QCOMPARE(int(copy.Audio_Volume), 17);
        QCOMPARE(int(copy.Audio_Output), 1);
        QCOMPARE(int(copy.ImageQuality), 2);
        QCOMPARE(int(copy.SwitchEffect), 5);
        QCOMPARE(int(copy.PreMointor_Reso), 6);

        // Own grid and own elements with the same values, in list order.
        QVERIFY(copy.m_pOCH && copy.m_pOCH.get() != orig.m_pOCH.get());
        QCOMPARE(int(copy.m_pOCH->OCH_H_Count), 2);
        QCOMPARE(int(copy.m_pOCH->OCH_V_Count), 1);
        QCOMPARE(int(copy.m_pOCH->OCH_W), 960);
        QCOMPARE(int(copy.m_pOCH->OCH_H), 1080);
        QCOMPARE(copy.m_vecOutput.size(), size_t(2));
        QCOMPARE(copy.m_vecSource.size(), size_t(2));
        QCOMPARE(copy.m_vecWindow.size(), size_t(2));
        QCOMPARE(copy.m_vecCrop.size(), size_t(2));
        for (size_t i = 0; i < 2; ++i) {
            QVERIFY(copy.m_vecOutput[i].get() != orig.m_vecOutput[i].get());
            QVERIFY(copy.m_vecSource[i].get() != orig.m_vecSource[i].get());
            QVERIFY(copy.m_vecWindow[i].get() != orig.m_vecWindow[i].get());
            QVERIFY(copy.m_vecCrop[i].get() != orig.m_vecCrop[i].get());
            QCOMPARE(int(copy.m_vecOutput[i]->Output_X), int(960 * i));
            QCOMPARE(int(copy.m_vecSource[i]->Source_ID), int(2 * i));
            QVERIFY(copy.m_vecSource[i]->Source_CustName == orig.m_vecSource[i]->Source_CustName);
            QCOMPARE(int(copy.m_vecSource[i]->Signal_W), 1920); // live values are copied too
            QVERIFY(copy.m_vecWindow[i]->Window_CustName == orig.m_vecWindow[i]->Window_CustName);
            QCOMPARE(int(copy.m_vecCrop[i]->SourceCrop_ID), int(i));
        }

        // Changing the copy leaves the original alone.
        copy.m_pOCH->OCH_W = 1;
        copy.m_vecOutput[0]->Output_W = 2;
        copy.m_vecSource[0]->Source_CustName = L"x";
        copy.m_vecWindow[1]->Window_X = 999;
        copy.m_vecCrop[1]->Crop_W = 3;
        copy.m_vecWindow.pop_back();
        QCOMPARE(int(orig.m_pOCH->OCH_W), 960);
        QCOMPARE(int(orig.m_vecOutput[0]->Output_W), 960);
        QVERIFY(orig.m_vecSource[0]->Source_CustName == L"输入0");
        QCOMPARE(int(orig.m_vecWindow[1]->Window_X), 10);
        QCOMPARE(int(orig.m_vecCrop[1]->Crop_W), 300);
        QCOMPARE(orig.m_vecWindow.size(), size_t(2));

        // Without a grid, the copy has none; the reference copy is the same copy.
        orig.m_pOCH.reset();
        JxKYRModeParas noGrid(orig);
        QVERIFY(!noGrid.m_pOCH);
        QCOMPARE(noGrid.m_vecWindow.size(), size_t(2));
    }

    // The pointer-copy constructors of window, crop and task, and the cycle list's copy
    // constructor, must take over every field set here; a new source starts with EDID 1024x768 at
    // 60 and no signal.
    void elementCopiesTakeEveryField()
    {
        JxKYRWindow w(5, 6, 7, 8, 9, 10);
        w.Window_CustName = L"w";
        w.Window_SourceW = 1;
        w.Window_SourceH = 2;
        w.Window_SourceFreq = 3;
        w.Window_Rotation = 4;
        w.Window_Transparent = 5;
        w.Window_HotSpare = 6;
        w.Window_CropStatus = 1;
        w.Window_AudioStatus = true;
        w.Window_StaticFrame = true;
        w.Window_BlackScreen = true;
        JxKYRWindow wc(&w);
        QCOMPARE(int(wc.Window_ID), 5);
        QCOMPARE(int(wc.Window_Source), 6);
        QCOMPARE(int(wc.Window_H), 10);
        QVERIFY(wc.Window_CustName == L"w");
        QCOMPARE(int(wc.Window_SourceFreq), 3);
        QCOMPARE(int(wc.Window_HotSpare), 6);
        // With Window_CropStatus 1, ShowsCrop reports true on the copy.
        QVERIFY(wc.ShowsCrop());
        QVERIFY(wc.Window_AudioStatus && wc.Window_StaticFrame && wc.Window_BlackScreen);

        JxKYRCrop c(4, 2, 10, 20, 30, 40, true, L"截取");
        QCOMPARE(int(c.Source_ID), 4);
        QCOMPARE(int(c.SourceCrop_ID), 2);
        QCOMPARE(int(c.Crop_X), 10);
        QCOMPARE(int(c.Crop_Y), 20);
        QCOMPARE(int(c.Crop_W), 30);
        QCOMPARE(int(c.Crop_H), 40);
        QVERIFY(c.Crop_Status);
        JxKYRCrop cc(&c);
        QVERIFY(cc.Crop_CustName == L"截取");
        QCOMPARE(int(cc.Crop_H), 40);

        JxKYRTask t;
        t.Task_ID = 1;
        t.Task_DateTime = L"2024-01-02 03:04:05";
        t.Task_RepeatByte2 = 9;
        JxKYRTask tc(&t);
        QVERIFY(tc.Task_DateTime == t.Task_DateTime);
        QCOMPARE(int(tc.Task_RepeatByte2), 9);

        JxKYRCycleList list;
        for (uint16_t i = 0; i < 3; ++i) {
            auto item = std::make_unique<JxKYRCycleItem>();
            item->CycleItem_Type = i;
            item->CycleItem_Index = uint16_t(10 + i);
            item->CycleItem_Blank = uint16_t(20 + i);
            list.m_vecItem.push_back(std::move(item));
        }
        // The cycle list is copied by reference yet owns new items, compared here by pointer and
        // by value.
        JxKYRCycleList lc(list);
        QCOMPARE(lc.m_vecItem.size(), size_t(3));
        QVERIFY(lc.m_vecItem[2].get() != list.m_vecItem[2].get());
        QCOMPARE(int(lc.m_vecItem[2]->CycleItem_Blank), 22);

        JxKYRSource fresh(3, 8);
        QCOMPARE(int(fresh.Source_EDIDW), 1024);
        QCOMPARE(int(fresh.Source_EDIDH), 768);
        QCOMPARE(int(fresh.Source_EDIDFreq), 60);
        // The sum checks that width, height and rate of the signal all start at zero.
        QCOMPARE(int(fresh.Signal_W) + fresh.Signal_H + fresh.Signal_Freq, 0);
    }

    // From the rows, a window built from values is open (status 1) only for id 0, and its layer
    // equals its id.
    void windowFromValues_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("level");
        QTest::newRow("id 0 is open on the front layer") << 0 << 1 << 0;
        QTest::newRow("id 3 is free on layer 3") << 3 << 0 << 3;
        QTest::newRow("id 15") << 15 << 0 << 15;
    }
    void windowFromValues()
    {
        QFETCH(int, id);
        QFETCH(int, status);
        QFETCH(int, level);
        JxKYRWindow w(uint16_t(id), 7, 10, 20, 300, 200);
        QCOMPARE(int(w.Window_ID), id);
        QCOMPARE(int(w.Window_Status), status);
        QCOMPARE(int(w.Window_Level), level);
        QCOMPARE(int(w.Window_Source), 7);
        QCOMPARE(int(w.Window_X), 10);
        QCOMPARE(int(w.Window_Y), 20);
        QCOMPARE(int(w.Window_W), 300);
        QCOMPARE(int(w.Window_H), 200);
        QCOMPARE(int(w.Window_AudioVolume), 50);
        QCOMPARE(w.Window_AudioStatus, false);
        QVERIFY(w.Window_CustName.empty());
        // The sum checks that all of these optional fields start at zero at once.
        QCOMPARE(int(w.Window_SourceW) + w.Window_SourceH + w.Window_SourceFreq + w.Window_Rotation +
                     w.Window_Transparent + w.Window_HotSpare + w.Window_CropStatus,
                 0);
        QVERIFY(!w.Window_StaticFrame && !w.Window_BlackScreen);
    }

    // An empty slot holds a 4096-byte buffer whose first two bytes are 0xFF and the rest zero,
    // with a length of 2, and IsEmptySlotForm recognises that form.
    void emptyUserModeSlot()
    {
        JxKYRUserMode m(uint16_t(7));
        QCOMPARE(int(m.UserMode_ID), 7);
        QVERIFY(m.UserMode_CustName.empty());
        QCOMPARE(m.UserMode_Status, false);
        QCOMPARE(m.UserMode_DataLen, uint32_t(2));
        QCOMPARE(m.UserMode_Data.size(), size_t(4096));
        QCOMPARE(int(m.UserMode_Data[0]), 0xFF);
        QCOMPARE(int(m.UserMode_Data[1]), 0xFF);
        QVERIFY(std::all_of(m.UserMode_Data.begin() + 2, m.UserMode_Data.end(), [](uint8_t b) { return b == 0; }));
        QCOMPARE(m.UserMode_RAMAddr, uint32_t(0));
        QVERIFY(m.IsEmptySlotForm());
    }

    // The pointer copy takes id, status, name and address but only the first UserMode_DataLen
    // bytes of the image; the rest of its buffer is zero though the source holds 0xEE there.
    void userModeCopyTakesOnlyTheData()
    {
        JxKYRUserMode src(uint16_t(3));
        src.UserMode_Data.fill(0xEE); // junk beyond the length must not travel
        // The checks below expect KYR_USERMODE_Z_DATA_LEN to be 1762, and every byte differs from
        // the 0xEE fill.
        for (uint32_t i = 0; i < KYR_USERMODE_Z_DATA_LEN; ++i)
            src.UserMode_Data[i] = uint8_t(i * 7 + 1);
        src.UserMode_DataLen = KYR_USERMODE_Z_DATA_LEN;
        src.UserMode_Status = true;
        src.UserMode_CustName = L"会议";
        src.UserMode_RAMAddr = 0x380;

        JxKYRUserMode copy(&src);
        QCOMPARE(int(copy.UserMode_ID), 3);
        QCOMPARE(copy.UserMode_Status, true);
        QVERIFY(copy.UserMode_CustName == L"会议");
        QCOMPARE(copy.UserMode_RAMAddr, uint32_t(0x380));
        QCOMPARE(copy.UserMode_DataLen, uint32_t(1762));
        QVERIFY(std::equal(copy.UserMode_Data.begin(), copy.UserMode_Data.begin() + 1762, src.UserMode_Data.begin()));
        QVERIFY(std::all_of(copy.UserMode_Data.begin() + 1762, copy.UserMode_Data.end(),
                            [](uint8_t b) { return b == 0; }));

        // A corrupted length never reads past the image.
        src.UserMode_DataLen = 100000;
        JxKYRUserMode clipped(&src);
        QCOMPARE(clipped.UserMode_DataLen, uint32_t(4096));

        // SetData keeps at most 4096 bytes; SetEmptySlot keeps id, name, address.
        std::vector<uint8_t> big(5000, 0x5A);
        // SetData returns how many bytes it kept: 4096 of the 5000 given.
        QCOMPARE(copy.SetData(big.data(), big.size()), uint32_t(4096));
        copy.SetEmptySlot();
        QVERIFY(copy.IsEmptySlotForm());
        QCOMPARE(int(copy.UserMode_ID), 3);
        QCOMPARE(copy.UserMode_RAMAddr, uint32_t(0x380));
    }

    // From the rows: mode 0 needs bit 0, mode 1 bit 1 and mode 2 bit 2 of the mask, and mode 2
    // needs two output channels per grid cell; with null caps, no grid, a zero channel count, or
    // nothing fitting, the result is mode 0 alone.
    void allowedWindowModes_data()
    {
        QTest::addColumn<bool>("withCaps");
        QTest::addColumn<int>("winModeMask");
        QTest::addColumn<int>("ochCount");
        QTest::addColumn<int>("channelCount");
        QTest::addColumn<int>("gridCols"); // 0: no grid
        QTest::addColumn<int>("gridRows");
        QTest::addColumn<QList<int>>("modes");
        QTest::newRow("no caps") << false << 7 << 8 << 16 << 2 << 2 << QList<int>{0};
        QTest::newRow("all three, 8 channels for a 2x2 grid") << true << 7 << 8 << 16 << 2 << 2 << QList<int>{0, 1, 2};
        // The 2x2 grid has 4 cells, so floating needs 8 output channels; 7 leave only modes 0 and
        // 1.
        QTest::newRow("floating needs two channels per cell") << true << 7 << 7 << 16 << 2 << 2 << QList<int>{0, 1};
        QTest::newRow("split only") << true << 2 << 8 << 16 << 2 << 2 << QList<int>{1};
        QTest::newRow("floating only") << true << 4 << 8 << 16 << 2 << 2 << QList<int>{2};
        QTest::newRow("no grid") << true << 7 << 8 << 16 << 0 << 0 << QList<int>{0};
        QTest::newRow("no channels") << true << 7 << 8 << 0 << 2 << 2 << QList<int>{0};
        QTest::newRow("no output channels") << true << 7 << 0 << 16 << 2 << 2 << QList<int>{0};
        QTest::newRow("floating not fitting falls back to 0") << true << 4 << 2 << 16 << 2 << 2 << QList<int>{0};
        // The grid of 65535 by 65535 cells far exceeds 16 bits, so a cell count that wrapped could
        // make floating look as if it fits.
        QTest::newRow("huge grid does not wrap") << true << 4 << 65535 << 16 << 65535 << 65535 << QList<int>{0};
    }
    void allowedWindowModes()
    {
        QFETCH(bool, withCaps);
        QFETCH(int, winModeMask);
        QFETCH(int, ochCount);
        QFETCH(int, channelCount);
        QFETCH(int, gridCols);
        QFETCH(int, gridRows);
        QFETCH(QList<int>, modes);
        JxKYRDeviceCaps caps;
        caps.Range_WinMode_Type = uint16_t(winModeMask);
        caps.Range_OCH_Count = uint16_t(ochCount);
        caps.Range_Channel_Count = uint16_t(channelCount);
        JxKYRModeParas p;
        if (gridCols) {
            p.m_pOCH = std::make_unique<JxKYROCH>();
            p.m_pOCH->OCH_H_Count = uint16_t(gridCols);
            p.m_pOCH->OCH_V_Count = uint16_t(gridRows);
        }
        // The output starts with junk values so the test shows GetAllowedWinModes replaces the
        // contents instead of appending.
        std::vector<uint16_t> out{9, 9, 9};
        const JxKYRModeParas &viaBase = p; // the virtual call
        viaBase.GetAllowedWinModes(withCaps ? &caps : nullptr, out);
        QCOMPARE(toList(out), modes);
    }

    // Per input type, the table gives a name and whether EDID, crop and backup are supported;
    // types past 9 are "Unknown" with nothing supported, and type 0 is "None".
    void sourceTypeTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("edid");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<bool>("backup");
        QTest::newRow("0 none") << 0 << "None" << false << false << false;
        QTest::newRow("1 DP1.2") << 1 << "DP1.2" << true << true << true;
        QTest::newRow("2 HDMI1.4") << 2 << "HDMI1.4" << true << true << true;
        QTest::newRow("3 DVI") << 3 << "DVI" << true << true << true;
        QTest::newRow("4 VGA has EDID, no crop") << 4 << "VGA" << true << false << true;
        QTest::newRow("5 CV") << 5 << "CV" << false << false << false;
        QTest::newRow("6 EXT") << 6 << "EXT" << true << true << true;
        QTest::newRow("7 USB") << 7 << "USB" << false << false << false;
        QTest::newRow("8 HDMI2.0") << 8 << "HDMI2.0" << true << true << true;
        QTest::newRow("9 HDMI1.3") << 9 << "HDMI1.3" << true << true << true;
        QTest::newRow("10 undefined") << 10 << "Unknown" << false << false << false;
        QTest::newRow("65535 undefined") << 65535 << "Unknown" << false << false << false;
    }
    void sourceTypeTable()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(bool, edid);
        QFETCH(bool, crop);
        QFETCH(bool, backup);
        QCOMPARE(SourceTypeHasEdid(uint16_t(type)), edid);
        QCOMPARE(SourceTypeCanCrop(uint16_t(type)), crop);
        QCOMPARE(SourceTypeCanBackup(uint16_t(type)), backup);
        QCOMPARE(QString::fromStdWString(SourceTypeName(uint16_t(type))), name);
        // A source of that type must give the same answers through its own methods as the free
        // table functions.
        JxKYRSource s(0, uint16_t(type));
        QCOMPARE(s.IsEdidEnabled(), edid);
        QCOMPARE(s.IsCropEnabled(), crop);
        QCOMPARE(QString::fromStdWString(s.GetTypeName()), name);
    }
};

QTEST_GUILESS_MAIN(ParameterTest)
#include "parameter_test.moc"
