// Register images of the fourth family: the bytes the encoder writes for a
// record, worked out by hand from the register map, with every other register
// of the image left as the device returned it (0xEE here); the region rule in
// both directions; the decoder's fallbacks for windows on missing or inactive
// crops and for a grid with a zero word; the user-mode image's 14 windows;
// and the register bounds of EDID and live-signal records.

#include "zcontroller_fixture.h"

#include "Protocol/Common/ResultCodes.h"

#include <QtTest>

using zfixture::Row;

namespace {

constexpr uint8_t kAsRead = 0xEE;

// A record with two sources (ids 0 and 3), two outputs, two crops and two
// windows, every field the encoder writes set to a value of its own.
std::unique_ptr<JxKYRModeParas> handRecord()
{
    auto p = std::make_unique<JxKYRModeParas>();
    auto s0 = std::make_unique<JxKYRSource>(0, 2);
    s0->Source_EDIDW = 1920, s0->Source_EDIDH = 1080, s0->Source_EDIDFreq = 60;
    auto s1 = std::make_unique<JxKYRSource>(3, 3);
    s1->Source_EDIDW = 1280, s1->Source_EDIDH = 720, s1->Source_EDIDFreq = 50;
    s1->Signal_W = 1, s1->Signal_H = 2, s1->Signal_Freq = 3;   // never written
    p->m_vecSource.push_back(std::move(s0));
    p->m_vecSource.push_back(std::move(s1));

    p->LED_Mode = 2, p->LED_W = 1920, p->LED_H = 1080;
    p->LED_X = 7, p->LED_Y = 9;   // read only
    p->m_pOCH = std::make_unique<JxKYROCH>();
    p->m_pOCH->OCH_H_Count = 4, p->m_pOCH->OCH_V_Count = 2, p->m_pOCH->OCH_W = 480, p->m_pOCH->OCH_H = 540;
    p->m_vecOutput.push_back(std::make_unique<JxKYROutput>(0, 0, 0, 1920, 540));
    p->m_vecOutput.push_back(std::make_unique<JxKYROutput>(1, 0, 540, 1920, 540));

    // Crop 1: id and source wider than their 7 and 8 bits.
    p->m_vecCrop.push_back(std::make_unique<JxKYRCrop>(3, 1, 16, 32, 640, 360, true, L""));
    p->m_vecCrop.push_back(std::make_unique<JxKYRCrop>(0x1FF, 0x85, 0, 0, 64, 64, false, L""));

    p->Audio_Output = 1, p->Output_Status = 1, p->SwitchEffect = 3;
    p->Birghtness = 60, p->Contrast = 55, p->Sharpness = 7, p->Saturation = 45;
    p->ColorTemp_Type = 2, p->ColorTemp_R = 90, p->ColorTemp_G = 80, p->ColorTemp_B = 70;
    p->Window_Mode = 0x0102;   // written whole

    auto w0 = std::make_unique<JxKYRWindow>();
    w0->Window_Status = 1, w0->Window_Transparent = 10, w0->Window_Rotation = 2, w0->Window_HotSpare = 5;
    w0->Window_Source = 3;
    w0->Window_X = 100, w0->Window_Y = 200, w0->Window_W = 800, w0->Window_H = 600;
    w0->Window_BlackScreen = true;
    w0->Window_AudioVolume = 0x1A5, w0->Window_AudioStatus = true;   // low byte only
    w0->Window_Level = 1;
    auto w1 = std::make_unique<JxKYRWindow>();
    w1->Window_Status = 3;   // written whole
    w1->Window_Source = 1, w1->Window_CropStatus = 1;
    w1->Window_W = 64, w1->Window_H = 64;
    w1->Window_StaticFrame = true;
    w1->Window_AudioVolume = 30;
    w1->Window_Level = 300;   // low byte only
    p->m_vecWindow.push_back(std::move(w0));
    p->m_vecWindow.push_back(std::move(w1));
    return p;
}

// What the encoder writes for handRecord(), register by register.
const std::vector<Row> kHandRecordRows = {
    {0x380, "80 07 38 04 3C 00"},                  // EDID of Source_ID 0: 1920 x 1080 at 60
    {0x392, "00 05 D0 02 32 00"},                  // EDID of Source_ID 3: 1280 x 720 at 50
    {0x560, "02 00 80 07 38 04"},                  // splice mode 2, LED 1920 x 1080
    {0x580, "00 00 00 00 80 07 1C 02"},            // output 0: 0, 0, 1920, 540
    {0x588, "00 00 1C 02 80 07 1C 02"},            // output 1: 0, 540, 1920, 540
    {0x5C0, "03 81 10 00 20 00 80 02 68 01"},      // crop 0: active, id 1, source 3; 16, 32, 640, 360
    {0x5CA, "FF 05 00 00 00 00 40 00 40 00"},      // crop 1: inactive, id 0x85 & 7F, source 0x1FF & FF
    {0x840, "01 00"},                              // audio window 1
    {0x844, "01 00 03 00"},                        // output switch 1, switching effect 3
    {0x880, "3C 00 37 00 07 00 2D 00 02 00 5A 00 50 00 46 00"},   // brightness, contrast, sharpness ...
    {0x8A0, "01 00 2C 00"},                        // levels 1 and 300 & FF
    {0x8DE, "02 01"},                              // window mode
    {0x8E0, "01 00 0A 00 02 00 05 00 03 00 64 00 C8 00 20 03 58 02 01 00 A5 80"},   // window 0
    {0x8FA, "03 00 00 00 00 00 00 00 01 80 00 00 00 00 40 00 40 00 02 00 1E 00"},   // window 1
};

} // namespace

class ZRegisterImageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<JxZController> m_ctrl;

    // A decoder's target: the model's default parameter set with known
    // sources (live signals on 0, 2 and 5) and crops 0 to 2.
    std::unique_ptr<JxKYRModeParas> modelRecord()
    {
        auto p = std::make_unique<JxKYRModeParas>(m_ctrl->CurrentMode.get());
        auto live = [&](size_t s, uint16_t w, uint16_t h, uint16_t f) {
            p->m_vecSource[s]->Signal_W = w, p->m_vecSource[s]->Signal_H = h, p->m_vecSource[s]->Signal_Freq = f;
        };
        live(0, 1920, 1080, 60);
        live(2, 1280, 720, 50);
        live(5, 3840, 2160, 30);
        *p->m_vecCrop[0] = JxKYRCrop(0, 0, 0, 0, 960, 540, true, L"");
        *p->m_vecCrop[1] = JxKYRCrop(2, 1, 0, 0, 640, 360, true, L"");
        *p->m_vecCrop[2] = JxKYRCrop(5, 0, 0, 0, 640, 360, false, L"");
        return p;
    }

    int decode(uint32_t start, const std::vector<uint8_t> &bytes, JxKYRModeParas *p)
    {
        return m_ctrl->DecodeRegisterImage(uint16_t(start), bytes.data(), uint16_t(bytes.size()), &p);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(zfixture::loadShippedCatalogue());
        m_ctrl = zfixture::t32Controller();
        QCOMPARE(m_ctrl->CurrentMode->m_vecSource.size(), size_t(8));
        QCOMPARE(m_ctrl->CurrentMode->m_vecWindow.size(), size_t(16));
        QCOMPARE(m_ctrl->CurrentMode->m_vecCrop.size(), size_t(32));
    }

    // ---- encoding ----------------------------------------------------------------------

    // The whole readable block, the writable block and a user-mode image: the
    // same registers are written, and every other byte (live signals, system
    // words, LED position and grid, 0x842, VGA offsets, 0x890.., the level
    // words of absent windows, words 22 and 24 of each window record, absent
    // windows) keeps what the device returned.
    void encodeWritesOnlyTheRecordsRegisters_data()
    {
        QTest::addColumn<uint32_t>("start");
        QTest::addColumn<uint32_t>("length");
        QTest::newRow("parameter block 0x100") << 0x100u << 2432u;
        QTest::newRow("writable block 0x300") << 0x300u << 1920u;
        QTest::newRow("user-mode image 0x380") << 0x380u << 1760u;
    }
    void encodeWritesOnlyTheRecordsRegisters()
    {
        QFETCH(uint32_t, start);
        QFETCH(uint32_t, length);
        auto record = handRecord();
        std::vector<uint8_t> got(length, kAsRead);
        QCOMPARE(m_ctrl->EncodeRegisterImage(uint16_t(start), record.get(), uint16_t(length), got.data()), RC_OK);
        const auto expected = zfixture::image(start, length, kAsRead, kHandRecordRows);
        const QString diff = zfixture::firstDifference(start, expected, got);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Images that cover part of the map: a region is written only when it lies
    // wholly inside; regions below the start are skipped, a list ends at its
    // first element past the end; levels are all or none.
    void encodeRegionRule_data()
    {
        QTest::addColumn<uint32_t>("start");
        QTest::addColumn<uint32_t>("length");
        QTest::addColumn<QString>("expected");   // hex of the whole image
        QTest::newRow("window 0 and most of window 1")
            << 0x8E0u << 26u + 25u
            << "01 00 0A 00 02 00 05 00 03 00 64 00 C8 00 20 03 58 02 01 00 A5 80 EE EE EE EE"
               " EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE";
        QTest::newRow("levels cut off") << 0x8A0u << 3u << "EE EE EE";
        QTest::newRow("starts inside crop 0")
            << 0x5C2u << 18u << "EE EE EE EE EE EE EE EE FF 05 00 00 00 00 40 00 40 00";
        QTest::newRow("screen record cut off") << 0x560u << 17u
                                                << "EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE";
        QTest::newRow("switch words cut off") << 0x840u << 11u << "EE EE EE EE EE EE EE EE EE EE EE";
    }
    void encodeRegionRule()
    {
        QFETCH(uint32_t, start);
        QFETCH(uint32_t, length);
        QFETCH(QString, expected);
        auto record = handRecord();
        std::vector<uint8_t> got(length, kAsRead);
        QCOMPARE(m_ctrl->EncodeRegisterImage(uint16_t(start), record.get(), uint16_t(length), got.data()), RC_OK);
        QCOMPARE(QString::fromStdString(testsupport::toHex(got)),
                 QString::fromStdString(testsupport::toHex(testsupport::hex(expected.toStdString()))));
    }

    // Records without a register are never written over a neighbour: outputs
    // beyond the eighth (the crop table follows), the EDID of a Source_ID
    // beyond 79 (the screen record follows).
    void encodeKeepsNeighbouringAreas()
    {
        auto record = handRecord();
        record->m_vecCrop.clear();
        for (uint16_t i = 2; i < 10; ++i)
            record->m_vecOutput.push_back(std::make_unique<JxKYROutput>(i, 0x1111, 0x2222, 0x3333, 0x4444));
        std::vector<uint8_t> outputs(8 * 8 + 10, kAsRead);
        QCOMPARE(m_ctrl->EncodeRegisterImage(0x580, record.get(), uint16_t(outputs.size()), outputs.data()), RC_OK);
        QCOMPARE(QString::fromStdString(testsupport::toHex(&outputs[64], 10)),
                 QString("EE EE EE EE EE EE EE EE EE EE"));
        QCOMPARE(QString::fromStdString(testsupport::toHex(&outputs[56], 8)),
                 QString("11 11 22 22 33 33 44 44"));   // output 7 has its registers

        auto beyond = std::make_unique<JxKYRSource>(81, 2);   // its record would be 0x566 .. 0x56B
        record->m_vecSource.push_back(std::move(beyond));
        std::vector<uint8_t> grid(6, kAsRead);
        QCOMPARE(m_ctrl->EncodeRegisterImage(0x566, record.get(), 6, grid.data()), RC_OK);
        QCOMPARE(QString::fromStdString(testsupport::toHex(grid)), QString("EE EE EE EE EE EE"));
    }

    void encodeWithoutRecord()
    {
        std::vector<uint8_t> bytes(26, kAsRead);
        QCOMPARE(m_ctrl->EncodeRegisterImage(0x8E0, nullptr, 26, bytes.data()), RC_REGISTER_IMAGE);
        QCOMPARE(bytes, std::vector<uint8_t>(26, kAsRead));
    }

    // The single records the family's operations send are the encoder's bytes,
    // built from scratch (words 22 and 24 of a window are 0).
    void singleRecords()
    {
        auto record = handRecord();
        using testsupport::toHex;
        const auto w0 = JxZController::WindowRecord(*record->m_vecWindow[0]);
        QCOMPARE(QString::fromStdString(toHex(w0.data(), w0.size())),
                 QString("01 00 0A 00 02 00 05 00 03 00 64 00 C8 00 20 03 58 02 01 00 A5 80 00 00 00 00"));
        const auto c1 = JxZController::CropRecord(*record->m_vecCrop[1]);
        QCOMPARE(QString::fromStdString(toHex(c1.data(), c1.size())), QString("FF 05 00 00 00 00 40 00 40 00"));
        const auto e = JxZController::SourceEdidRecord(*record->m_vecSource[1]);
        QCOMPARE(QString::fromStdString(toHex(e.data(), e.size())), QString("00 05 D0 02 32 00"));
        // A source word never carries a stray bit 15 into the crop flag.
        JxKYRWindow w;
        w.Window_Source = 0x8004;
        QCOMPARE(JxZController::WindowSourceWord(w), uint16_t(0x0004));
    }

    // ---- decoding ----------------------------------------------------------------------

    // A stored user mode mirrors 0x380 .. 0xA5F: EDID, screen, outputs, crops,
    // audio, picture, levels, window mode and windows 0 to 13 (window 14 would
    // end at 0xA66). Windows 14 and 15 and the live signals keep their values.
    void userModeImageConvertsFourteenWindows()
    {
        std::vector<Row> rows = {
            {0x380, "00 05 D0 02 3C 00"},   // EDID of source 0: 1280 x 720 at 60
            {0x560, "03 00 80 07 38 04"},   // splice mode 3
            {0x8DE, "02 00"},               // window mode 2
        };
        std::vector<std::string> records;
        std::string levels;
        for (int w = 0; w < 16; ++w) {
            char level[8];
            std::snprintf(level, sizeof level, "%02X 00 ", 15 - w);
            levels += level;
            // open on source 2, at (10w, 5w), 200 x 100
            char rec[128];
            std::snprintf(rec, sizeof rec, "01 00 00 00 00 00 00 00 02 00 %02X 00 %02X 00 C8 00 64 00 00 00 00 00 00 00 00 00",
                          10 * w, 5 * w);
            records.push_back(rec);
        }
        rows.push_back({0x8A0, levels.c_str()});
        for (int w = 0; w < 14; ++w)
            rows.push_back({0x8E0 + 26u * w, records[w].c_str()});
        const auto bytes = zfixture::image(0x380, 1760, 0, rows);

        auto p = modelRecord();
        // Everything of a window but its level (the levels lie in the image).
        const auto withoutLevel = [&](size_t w) {
            const QString all = zfixture::window(*p, w);
            return all.left(all.lastIndexOf(" L"));
        };
        const QString before14 = withoutLevel(14), before15 = withoutLevel(15);
        QCOMPARE(decode(0x380, bytes, p.get()), RC_OK);
        for (int w = 0; w < 14; ++w)
            QCOMPARE(zfixture::window(*p, w),
                     QString("s1 2 %1,%2 200x100 sig 1280x720@50 t0 r0 h0 -- v0 L%3").arg(10 * w).arg(5 * w).arg(15 - w));
        QCOMPARE(withoutLevel(14), before14);
        QCOMPARE(withoutLevel(15), before15);
        QCOMPARE(p->m_vecWindow[14]->Window_Level, uint16_t(1));   // levels are in the image
        QCOMPARE(p->m_vecWindow[15]->Window_Level, uint16_t(0));
        QCOMPARE(p->Window_Mode, uint16_t(2));
        QCOMPARE(p->LED_Mode, uint16_t(3));
        QCOMPARE(zfixture::source(*p, 0), QString("id0 edid 1280x720@60 live 1920x1080@60"));
    }

    // An image of n window records from 0x8E0 converts those windows only:
    // neither the levels nor the window mode lie in it.
    void windowsOnlyImage()
    {
        auto p = modelRecord();
        p->Window_Mode = 1;
        p->LED_W = 1920;   // the screen window 0 fills, or the re-clamp narrows it
        p->LED_H = 1080;
        const auto bytes = zfixture::image(
            0x8E0, 2 * 26, 0,
            {{0x8E0, "01 00 00 00 00 00 00 00 05 00 00 00 00 00 80 07 38 04"},
             {0x8FA, "00 00 00 00 00 00 00 00 00 00 10 00 10 00 00 01 00 01"}});
        const QString before2 = zfixture::window(*p, 2);
        QCOMPARE(decode(0x8E0, bytes, p.get()), RC_OK);
        QCOMPARE(zfixture::window(*p, 0), QString("s1 5 0,0 1920x1080 sig 3840x2160@30 t0 r0 h0 -- v0 L0"));
        QCOMPARE(zfixture::window(*p, 1), QString("s0 0 16,16 256x256 sig 1920x1080@60 t0 r0 h0 -- v0 L1"));
        QCOMPARE(zfixture::window(*p, 2), before2);
        QCOMPARE(p->Window_Mode, uint16_t(1));
    }

    // Word 8 of a window names a crop by position (bit 15). Crop 1 is active
    // (source 2), crop 2 inactive (source 5); 32 crops exist.
    void windowSourceFallbacks_data()
    {
        QTest::addColumn<QString>("word8");
        QTest::addColumn<int>("crops");
        QTest::addColumn<QString>("window");
        QTest::newRow("active crop kept, signal of its source")
            << "01 80" << 32 << "s1 c1 0,0 640x360 sig 1280x720@50 t0 r0 h0 -- v0 L0";
        QTest::newRow("inactive crop: its whole source")
            << "02 80" << 32 << "s1 5 0,0 640x360 sig 3840x2160@30 t0 r0 h0 -- v0 L0";
        QTest::newRow("crop 5 of 3: the first source")
            << "05 80" << 3 << "s1 0 0,0 640x360 sig 1920x1080@60 t0 r0 h0 -- v0 L0";
        QTest::newRow("source without live signal")
            << "01 00" << 32 << "s1 1 0,0 640x360 sig 0x0@0 t0 r0 h0 -- v0 L0";
        QTest::newRow("no source with that id")
            << "63 00" << 32 << "s1 99 0,0 640x360 sig 0x0@0 t0 r0 h0 -- v0 L0";
    }
    void windowSourceFallbacks()
    {
        QFETCH(QString, word8);
        QFETCH(int, crops);
        QFETCH(QString, window);
        auto p = modelRecord();
        p->m_vecCrop.resize(size_t(crops));
        const std::string rec = "01 00 00 00 00 00 00 00 " + word8.toStdString() + " 00 00 00 00 80 02 68 01";
        QCOMPARE(decode(0x8E0, zfixture::image(0x8E0, 26, 0, {{0x8E0, rec.c_str()}}), p.get()), RC_OK);
        QCOMPARE(zfixture::window(*p, 0), window);
    }

    // A live signal is all three values or none, and the re-clamp after a
    // decode clears a partial one: a window shows no signal for a source
    // whose signal lacks its frame rate, whether it names the source or an
    // active crop of it, so decoding the same registers again gives the same
    // window.
    void partialLiveSignalIsNone_data()
    {
        QTest::addColumn<QString>("word8");
        QTest::addColumn<QString>("window");
        QTest::newRow("source 1") << "01 00" << "s1 1 0,0 640x360 sig 0x0@0 t0 r0 h0 -- v0 L0";
        QTest::newRow("crop 1 of source 2") << "01 80" << "s1 c1 0,0 640x360 sig 0x0@0 t0 r0 h0 -- v0 L0";
    }
    void partialLiveSignalIsNone()
    {
        QFETCH(QString, word8);
        auto p = modelRecord();
        p->m_vecSource[1]->Signal_W = 17775, p->m_vecSource[1]->Signal_H = 102, p->m_vecSource[1]->Signal_Freq = 0;
        p->m_vecSource[2]->Signal_Freq = 0;
        const std::string rec = "01 00 00 00 00 00 00 00 " + word8.toStdString() + " 00 00 00 00 80 02 68 01";
        const auto bytes = zfixture::image(0x8E0, 26, 0, {{0x8E0, rec.c_str()}});
        QCOMPARE(decode(0x8E0, bytes, p.get()), RC_OK);
        QTEST(zfixture::window(*p, 0), "window");
        QCOMPARE(p->m_vecSource[1]->Signal_W, uint16_t(0));
        QCOMPARE(decode(0x8E0, bytes, p.get()), RC_OK);
        QTEST(zfixture::window(*p, 0), "window");
    }

    // Any zero word of the grid means the record has no output-channel grid,
    // even when the other three are set; four non-zero words make one.
    void gridWords_data()
    {
        QTest::addColumn<QString>("grid");   // columns, rows, cell width, cell height
        QTest::addColumn<bool>("present");
        QTest::newRow("all set") << "04 00 02 00 E0 01 1C 02" << true;
        QTest::newRow("columns 0") << "00 00 02 00 E0 01 1C 02" << false;
        QTest::newRow("rows 0") << "04 00 00 00 E0 01 1C 02" << false;
        QTest::newRow("cell width 0") << "04 00 02 00 00 00 1C 02" << false;
        QTest::newRow("cell height 0") << "04 00 02 00 E0 01 00 00" << false;
    }
    void gridWords()
    {
        QFETCH(QString, grid);
        QFETCH(bool, present);
        for (bool hadGrid : {false, true}) {
            auto p = modelRecord();
            if (hadGrid)
                p->m_pOCH = std::make_unique<JxKYROCH>();
            else
                p->m_pOCH.reset();
            const std::string rec = "02 00 80 07 38 04 05 00 06 00 " + grid.toStdString();
            QCOMPARE(decode(0x560, zfixture::image(0x560, 18, 0, {{0x560, rec.c_str()}}), p.get()), RC_OK);
            QCOMPARE(bool(p->m_pOCH), present);
            QCOMPARE(p->LED_X, uint16_t(5));
            QCOMPARE(p->LED_Y, uint16_t(6));
            if (present) {
                QCOMPARE(p->m_pOCH->OCH_H_Count, uint16_t(4));
                QCOMPARE(p->m_pOCH->OCH_V_Count, uint16_t(2));
                QCOMPARE(p->m_pOCH->OCH_W, uint16_t(480));
                QCOMPARE(p->m_pOCH->OCH_H, uint16_t(540));
            }
        }
    }

    // The writable block at 0x300 holds everything but the live signals.
    void writableBlockKeepsLiveSignals()
    {
        auto p = modelRecord();
        const auto bytes = zfixture::image(0x300, 1920, 0, {{0x380, "00 04 00 03 3C 00"}, {0x880, "21 00"}});
        QCOMPARE(decode(0x300, bytes, p.get()), RC_OK);
        QCOMPARE(zfixture::source(*p, 0), QString("id0 edid 1024x768@60 live 1920x1080@60"));
        QCOMPARE(p->Birghtness, uint16_t(0x21));
    }

    // Records beyond the register map's areas are refused: an EDID entry for
    // Source_ID 80 would read the screen record, a live signal for 85 the
    // system words.
    void recordsBeyondTheMapAreRefused()
    {
        auto p = modelRecord();
        p->m_vecSource[6]->Source_ID = 80;
        p->m_vecSource[7]->Source_ID = 85;
        p->m_vecSource[6]->Signal_W = 11;   // 80 still has a live signal record (0x2E0)
        auto s79 = std::make_unique<JxKYRSource>(79, 2);
        p->m_vecSource.push_back(std::move(s79));
        const auto bytes = zfixture::image(
            0x100, 2432, 0,
            {{0x2E0, "40 00 30 00 3C 00"},               // live signal of 80
             {0x2FE, "AA AA BB BB CC CC"},               // where 85's would be: 0x2FE .. 0x303
             {0x55A, "80 02 E0 01 1E 00"},               // EDID of 79: 640 x 480 at 30
             {0x560, "02 00 80 07 38 04 00 00 00 00"}}); // screen record, where 80's EDID would be
        const QString before85 = zfixture::source(*p, 7);
        QCOMPARE(decode(0x100, bytes, p.get()), RC_OK);
        QCOMPARE(zfixture::source(*p, 8), QString("id79 edid 640x480@30 live 0x0@0"));
        QCOMPARE(zfixture::source(*p, 6), QString("id80 edid 1024x768@60 live 64x48@60"));
        QCOMPARE(zfixture::source(*p, 7), before85);
    }

    void decodeRefusesEmptyImageAndNoRecord()
    {
        auto p = modelRecord();
        const uint8_t byte = 1;
        JxKYRModeParas *raw = p.get();
        QCOMPARE(m_ctrl->DecodeRegisterImage(0x880, &byte, 0, &raw), RC_REGISTER_IMAGE);
        QCOMPARE(p->Birghtness, m_ctrl->CurrentMode->Birghtness);
        JxKYRModeParas *none = nullptr;
        QCOMPARE(m_ctrl->DecodeRegisterImage(0x880, &byte, 1, &none), RC_REGISTER_IMAGE);
        QCOMPARE(m_ctrl->DecodeRegisterImage(0x880, &byte, 1, nullptr), RC_REGISTER_IMAGE);
    }

    void familyIdentity()
    {
        QCOMPARE(m_ctrl->GetProtocol(), KYR_PROTOCOL_Z);
        JxKYRController *base = m_ctrl.get();
        QCOMPARE(base->GetProtocol(), 4);

        // From a controller file that stores no parameter set: the model's
        // defaults for this family.
        boost::property_tree::wptree element;
        element.put(L"Controller_Type", zfixture::kT32Type);
        JxZController fromFile(element);
        QCOMPARE(fromFile.GetProtocol(), KYR_PROTOCOL_Z);
        QCOMPARE(fromFile.Controller_Name, std::wstring(L"KYR-T32"));
        QCOMPARE(fromFile.CurrentMode->m_vecWindow.size(), size_t(16));
        QCOMPARE(fromFile.CurrentMode->m_vecCrop.size(), size_t(32));
        QVERIFY(!fromFile.Connected);
    }
};

QTEST_GUILESS_MAIN(ZRegisterImageTest)
#include "zregisterimage_test.moc"
