// Reading a fourth-family processor: the parameter block, the crop and
// window lists, the user-mode slots and the custom names against the emulator
// over TCP (the processor's registers written out by hand in
// fixtures/emulator/zprocessor.txt); a short or failed read leaves every
// record as it was. Then the questions the user interface asks of the
// records: a user mode's parameters, a window's source and live signal, the
// crops of a source with their renumbering, and the audio window.

#include "zcontroller_fixture.h"

#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/Wire.h"
#include "emulator/ZFamily.h"

#include <boost/property_tree/xml_parser.hpp>

#include <QtTest>

#include <memory>
#include <sstream>

using zfixture::Row;

namespace {

// Everything a read may change, as text: the current mode (its file form and
// the live signals, which files do not hold), the processor-wide settings and
// the user modes.
QString state(const JxZController &c)
{
    boost::property_tree::wptree tree;
    c.CurrentMode->Save(tree);
    std::wostringstream xml;
    boost::property_tree::write_xml(xml, tree);
    QStringList out{QString::fromStdWString(xml.str())};
    for (size_t s = 0; s < c.CurrentMode->m_vecSource.size(); ++s)
        out << zfixture::source(*c.CurrentMode, s);
    out << zfixture::settings(c);
    for (const auto &u : c.UserModes)
        out << zfixture::userMode(*u);
    return out.join("\n");
}

// A stored user-mode image (mark and 1760 bytes of 0x380 ..) from rows.
void storeImage(JxKYRUserMode &u, const std::vector<Row> &rows)
{
    std::vector<uint8_t> data{0xAA, 0xAA};
    const auto image = zfixture::image(0x380, 1760, 0, rows);
    data.insert(data.end(), image.begin(), image.end());
    u.SetData(data.data(), data.size());
    u.UserMode_Status = true;
    u.UserMode_RAMAddr = 0x380;
}

enum ReadOp { Params, Crops, Windows, OneUserMode, AllUserModes };

} // namespace

Q_DECLARE_METATYPE(ReadOp)

class ZControllerReadTest : public QObject
{
    Q_OBJECT

    zfixture::Bench m_bench;
    JxZController *m_ctrl = nullptr;

    emu::Device &dev() { return m_bench.dev(); }

    std::unique_ptr<JxZFunc> open() { return m_bench.open(); }

    // Block reads since the last clearLog: "read 100 1024".
    QStringList reads()
    {
        QStringList out;
        for (const emu::RequestRecord &r : dev().requests())
            if (r.command == 0x61 && r.payload.size() >= 8)
                out << QString("read %1 %2").arg(emu::wire::le32(r.payload.data()), 0, 16).arg(emu::wire::le16(r.payload.data() + 4));
        return out;
    }

    int run(ReadOp op, JxKYRFunc *func)
    {
        switch (op) {
        case Params: return m_ctrl->ReadKYRParas(func);
        case Crops: return m_ctrl->ReadCropList(func);
        case Windows: return m_ctrl->ReadWinList(func);
        case OneUserMode: return m_ctrl->ReadUserMode(func, 0);
        case AllUserModes: return m_ctrl->ReadUserModes(func);
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        SetSleepScalePercent(0);
        QVERIFY(zfixture::loadShippedCatalogue());
    }

    void init()
    {
        QVERIFY(m_bench.start());
        m_ctrl = &m_bench.ctrl();
    }

    void cleanup() { m_bench.stop(); }

    // The family's function set comes with the model's packet length and the
    // controller's address, reporting into the controller's progress record.
    void functionFactory()
    {
        StoreProgress(&m_ctrl->Progress.percent, 50.0f);
        StoreProgress(&m_ctrl->Progress.stepArg, 7);
        m_ctrl->Address = 1;
        std::unique_ptr<JxZFunc> func = open();
        QVERIFY(func);
        QCOMPARE(func->GetPacketLength(), uint16_t(1024));
        QCOMPARE(func->GetDeviceAddress(), uint16_t(1));
        QCOMPARE(LoadProgress(m_ctrl->Progress.percent), 0.0f);
        QCOMPARE(LoadProgress(m_ctrl->Progress.stepArg), uint16_t(0));
        QVERIFY(JxZController::AsZFunc(func.get()) == func.get());
        QVERIFY(!m_ctrl->GetCurKYRFunc(nullptr));

        m_ctrl->Connected = false;
        QCOMPARE(m_ctrl->OpenZFunc(func), RC_NOT_CONNECTED);
        QVERIFY(!func);
        m_ctrl->Connected = true;
        m_ctrl->Controller_Type = 27714;   // the processor reports 27730
        QCOMPARE(m_ctrl->OpenZFunc(func), RC_TYPE_MISMATCH);
        QVERIFY(!func);
        QVERIFY(!m_ctrl->Connected);
    }

    // The readers need a function object; the user-mode index is checked first.
    void readersWithoutFunctionObject()
    {
        const QString before = state(*m_ctrl);
        QCOMPARE(m_ctrl->ReadKYRParas(nullptr), RC_NO_INTERFACE);
        QCOMPARE(m_ctrl->ReadCropList(nullptr), RC_NO_INTERFACE);
        QCOMPARE(m_ctrl->ReadWinList(nullptr), RC_NO_INTERFACE);
        QCOMPARE(m_ctrl->ReadUserMode(nullptr, 32), RC_USERMODE_INDEX);
        QCOMPARE(m_ctrl->ReadUserModes(nullptr), RC_NO_INTERFACE);
        QCOMPARE(m_ctrl->ReadKYRCustNames(nullptr), RC_NO_INTERFACE);
        QCOMPARE(state(*m_ctrl), before);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // ---- reading the processor -----------------------------------------------------------

    // One read of the parameter block, the user modes and the names fills
    // every record the fixture describes.
    void readFillsEveryRecord()
    {
        auto func = open();
        QVERIFY(func);
        QCOMPARE(m_ctrl->ReadKYRParas(func.get()), RC_OK);
        QCOMPARE(LoadProgress(m_ctrl->Progress.stage), STEP_READ_MODE_PARAMS);
        // 2432 bytes at 0x100 in pieces of the model's packet length.
        QCOMPARE(reads(), (QStringList{"read 100 1024", "read 500 1024", "read 900 384"}));

        const JxKYRModeParas &p = *m_ctrl->CurrentMode;
        QCOMPARE(m_ctrl->LCDLanguage, uint16_t(2));
        QCOMPARE(m_ctrl->LCDBrightness, uint16_t(70));
        QCOMPARE(m_ctrl->Keyboard_Lock, true);
        QCOMPARE(m_ctrl->WIFI_Hide, false);
        QCOMPARE(m_ctrl->TestPattern, uint16_t(3));
        QCOMPARE(m_ctrl->UserMode_Ord, uint16_t(2));
        QCOMPARE(m_ctrl->VGA_X, int16_t(-5));
        QCOMPARE(m_ctrl->VGA_Y, int16_t(7));

        const QStringList sources{
            "id0 edid 1920x1080@60 live 1920x1080@60", "id1 edid 1280x1024@60 live 0x0@0",
            "id2 edid 1280x720@60 live 1280x720@50",   "id3 edid 1024x768@60 live 0x0@0",
            "id4 edid 1280x1024@60 live 0x0@0",        "id5 edid 3840x2160@30 live 3840x2160@30",
            "id6 edid 1920x1200@60 live 0x0@0",        "id7 edid 720x576@50 live 0x0@0"};
        for (int s = 0; s < sources.size(); ++s)
            QCOMPARE(zfixture::source(p, size_t(s)), sources[s]);

        QCOMPARE(p.LED_Mode, uint16_t(2));
        QCOMPARE(p.LED_W, uint16_t(1920));
        QCOMPARE(p.LED_H, uint16_t(1080));
        QVERIFY(p.m_pOCH);
        QCOMPARE(QString("%1 %2 %3 %4").arg(p.m_pOCH->OCH_H_Count).arg(p.m_pOCH->OCH_V_Count).arg(p.m_pOCH->OCH_W).arg(p.m_pOCH->OCH_H),
                 QString("4 2 480 540"));
        QCOMPARE(p.m_vecOutput.size(), size_t(2));
        QCOMPARE(QString("%1,%2 %3x%4").arg(p.m_vecOutput[1]->Output_X).arg(p.m_vecOutput[1]->Output_Y)
                     .arg(p.m_vecOutput[1]->Output_W).arg(p.m_vecOutput[1]->Output_H),
                 QString("0,540 1920x540"));

        QCOMPARE(zfixture::crop(p, 0), QString("on id0 src0 0,0 960x540"));
        QCOMPARE(zfixture::crop(p, 1), QString("on id1 src0 960,0 960x540"));
        QCOMPARE(zfixture::crop(p, 2), QString("off id0 src2 0,0 640x360"));

        QCOMPARE(p.Audio_Output, uint16_t(1));
        QCOMPARE(p.Output_Status, uint16_t(1));
        QCOMPARE(p.SwitchEffect, uint16_t(2));
        QCOMPARE(QString("%1 %2 %3 %4 %5 %6 %7 %8").arg(p.Birghtness).arg(p.Contrast).arg(p.Sharpness).arg(p.Saturation)
                     .arg(p.ColorTemp_Type).arg(p.ColorTemp_R).arg(p.ColorTemp_G).arg(p.ColorTemp_B),
                 QString("60 55 7 45 2 90 80 70"));
        QCOMPARE(p.Window_Mode, uint16_t(1));

        QCOMPARE(zfixture::window(p, 0), QString("s1 0 0,0 1920x1080 sig 1920x1080@60 t0 r0 h0 -- v50+ L1"));
        QCOMPARE(zfixture::window(p, 1), QString("s1 c1 100,100 960x540 sig 1920x1080@60 t20 r1 h3 B- v30 L0"));
        QCOMPARE(zfixture::window(p, 2), QString("s1 2 200,200 640x360 sig 1280x720@50 t0 r0 h0 -F v0 L2"));
        QCOMPARE(zfixture::window(p, 3), QString("s0 5 0,0 64x64 sig 3840x2160@30 t0 r0 h0 -- v40+ L3"));
        QCOMPARE(zfixture::window(p, 15), QString("s1 1 0,0 64x64 sig 0x0@0 t0 r0 h0 -- v0 L15"));

        QCOMPARE(m_ctrl->ReadUserModes(func.get()), RC_OK);
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[0]), QString("stored len 1762 ram 380 AA AA 00 05 D0 02 3C 00"));
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[1]), QString("empty len 2 ram 380 FF FF 00 00 00 00 00 00"));
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[2]), QString("stored len 1762 ram 380 AA AA 00 04 00 03 3C 00"));
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[31]), QString("empty len 2 ram 380 FF FF 00 00 00 00 00 00"));

        QCOMPARE(m_ctrl->ReadKYRCustNames(func.get()), RC_OK);
        QCOMPARE(zfixture::names(*m_ctrl), QString("s0=PC u0=Morning w1=会议室 c2=Left"));
    }

    // A block whose pieces come back short, or a refusal by the device,
    // decodes nothing: every record stays as it was.
    void failedReadChangesNothing_data()
    {
        QTest::addColumn<ReadOp>("op");
        QTest::addColumn<int>("status");   // 0: a short reply
        QTest::addColumn<int>("skip");     // block reads that pass first
        QTest::addColumn<int>("result");
        QTest::newRow("parameter block, second piece short") << Params << 0 << 1 << RC_REPLY_DATA_SHORT;
        QTest::newRow("parameter block, last piece refused") << Params << 3 << 2 << 3;
        QTest::newRow("crop list short") << Crops << 0 << 0 << RC_REPLY_DATA_SHORT;
        QTest::newRow("window list short") << Windows << 0 << 0 << RC_REPLY_DATA_SHORT;
        QTest::newRow("user-mode data short") << OneUserMode << 0 << 2 << RC_REPLY_DATA_SHORT;
        QTest::newRow("user-mode mark refused") << OneUserMode << 4 << 0 << 4;
    }
    void failedReadChangesNothing()
    {
        QFETCH(ReadOp, op);
        QFETCH(int, status);
        QFETCH(int, skip);
        QFETCH(int, result);
        auto func = open();
        QVERIFY(func);
        const QString before = state(*m_ctrl);
        const emu::Fault fault = status ? emu::Fault::status(uint8_t(status)) : emu::Fault::shortBody();
        dev().addFault(fault.forCommand(0x61).after(skip));
        QCOMPARE(run(op, func.get()), result);
        QCOMPARE(dev().pendingFaults(), size_t(0));
        QCOMPARE(state(*m_ctrl), before);
    }

    // The list reads refresh only their list, from registers the map has:
    // crop and window counts are bounded to 64 and 16 before the length of
    // the read is computed.
    void listReads_data()
    {
        QTest::addColumn<ReadOp>("op");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("read");
        QTest::newRow("32 crops") << Crops << 32 << "read 5c0 320";
        QTest::newRow("70 crops") << Crops << 70 << "read 5c0 640";
        QTest::newRow("16 windows") << Windows << 16 << "read 8e0 416";
        QTest::newRow("20 windows") << Windows << 20 << "read 8e0 416";
    }
    void listReads()
    {
        QFETCH(ReadOp, op);
        QFETCH(int, count);
        QFETCH(QString, read);
        JxKYRModeParas &p = *m_ctrl->CurrentMode;
        // For the crops the record knows source 0's live signal, so the
        // re-clamp after the read keeps them within it; added crops and
        // windows are within every limit and on levels of their own, so it
        // leaves them alone.
        if (op == Crops)
            p.m_vecSource[0]->Signal_W = 1920, p.m_vecSource[0]->Signal_H = 1080, p.m_vecSource[0]->Signal_Freq = 60;
        while (op == Crops && p.m_vecCrop.size() < size_t(count))
            p.m_vecCrop.push_back(std::make_unique<JxKYRCrop>(0, 0, 1, 1, 64, 64, false, L""));
        while (op == Windows && p.m_vecWindow.size() < size_t(count)) {
            p.m_vecWindow.push_back(std::make_unique<JxKYRWindow>());
            p.m_vecWindow.back()->Window_Level = uint16_t(p.m_vecWindow.size() - 1);
        }
        const QString crop64 = op == Crops && count > 64 ? zfixture::crop(p, 64) : QString();
        const QString window0 = zfixture::window(p, 0), crop0 = zfixture::crop(p, 0);
        const uint16_t mode = p.Window_Mode, led = p.LED_W;

        auto func = open();
        QVERIFY(func);
        QCOMPARE(run(op, func.get()), RC_OK);
        QCOMPARE(reads(), QStringList{read});
        QCOMPARE(LoadProgress(m_ctrl->Progress.stage), op == Crops ? STEP_READ_CROP_PARAMS : STEP_READ_WINDOW_PARAMS);
        QCOMPARE(p.m_vecCrop.size(), op == Crops ? size_t(count) : size_t(32));
        QCOMPARE(p.m_vecWindow.size(), op == Windows ? size_t(count) : size_t(16));
        QCOMPARE(p.LED_W, led);
        QCOMPARE(p.Window_Mode, mode);
        if (op == Crops) {
            QCOMPARE(zfixture::crop(p, 1), QString("on id1 src0 960,0 960x540"));
            QCOMPARE(zfixture::window(p, 0), window0);
            if (count > 64)
                QCOMPARE(zfixture::crop(p, 64), crop64);
        } else {
            // Window 1 shows crop 1, which this record does not have active:
            // it falls back to the crop's source. Its level (1) stays: the
            // level words are not read, nor are the live signals.
            QCOMPARE(zfixture::window(p, 1), QString("s1 0 100,100 960x540 sig 0x0@0 t20 r1 h3 B- v30 L1"));
            QCOMPARE(zfixture::crop(p, 0), crop0);
        }
    }

    void userModeSlots()
    {
        auto func = open();
        QVERIFY(func);
        // 0xAAAB is not the stored mark: an empty slot, read without its data.
        m_ctrl->UserModes[1]->SetData(testsupport::hex("AA AA 01 02").data(), 4);
        m_ctrl->UserModes[1]->UserMode_Status = true;
        QCOMPARE(m_ctrl->ReadUserMode(func.get(), 1), RC_OK);
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[1]), QString("empty len 2 ram 380 FF FF 00 00 00 00 00 00"));
        QCOMPARE(reads(), QStringList{"read 2000 2"});

        dev().clearLog();
        QCOMPARE(m_ctrl->ReadUserMode(func.get(), 32), RC_USERMODE_INDEX);
        QCOMPARE(m_ctrl->ReadUserMode(nullptr, 0), RC_NO_INTERFACE);
        QCOMPARE(dev().requestCount(), size_t(0));

        // All slots in order; the first failure ends the loop: slot 0 (3
        // reads) and slot 1 (1) are read, slot 2's mark is refused.
        for (auto &u : m_ctrl->UserModes)
            u->SetData(testsupport::hex("01 02 03").data(), 3);
        dev().addFault(emu::Fault::status(6).forCommand(0x61).after(4));
        QCOMPARE(m_ctrl->ReadUserModes(func.get()), 6);
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[0]), QString("stored len 1762 ram 380 AA AA 00 05 D0 02 3C 00"));
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[1]), QString("empty len 2 ram 380 FF FF 00 00 00 00 00 00"));
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[2]), QString("empty len 3 ram 0 01 02 03 00 00 00 00 00"));

        m_ctrl->UserModes.clear();
        QCOMPARE(m_ctrl->ReadUserModes(func.get()), RC_USERMODE_INDEX);
    }

    // The device's name list names items by category and number; items it
    // does not name keep their names.
    void customNames_data()
    {
        QTest::addColumn<QString>("document");   // the namelist object; empty: no file
        QTest::addColumn<int>("crops");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("names");
        const QString before = "s0=S0 s1=S1 u0=U0 w0=W0 c0=C0";
        QTest::newRow("window 3 only") << R"({"win":[{"id":"3","valid":"on","name":"W3"}]})" << 32 << 0
                                       << "s0=S0 s1=S1 u0=U0 w0=W0 w3=W3 c0=C0";
        QTest::newRow("crop 5 of 4") << R"({"crop":[{"id":"5","valid":"on","name":"C5"}]})" << 4 << 0 << before;
        QTest::newRow("source by id, not position")
            << R"({"source":[{"id":"9","valid":"on","name":"Nine"},{"id":"3","valid":"on","name":"None"}]})" << 32
            << 0 << "s0=S0 s1=Nine u0=U0 w0=W0 c0=C0";
        QTest::newRow("user mode beyond the list") << R"({"usermode":[{"id":"40","valid":"on","name":"U40"}]})" << 32
                                                   << 0 << before;
        QTest::newRow("an entry switched off") << R"({"win":[{"id":"0","valid":"off","name":"x"}]})" << 32 << 0
                                               << "s0=S0 s1=S1 u0=U0 c0=C0";
        QTest::newRow("empty list clears every name") << "{}" << 32 << 0 << "";
        QTest::newRow("no file") << "" << 32 << RC_FILE_MISSING << before;
        QTest::newRow("no name list: every name at its default") << "[" << 32 << RC_NAME_FILE_UNREADABLE << "";
    }
    void customNames()
    {
        QFETCH(QString, document);
        QFETCH(int, crops);
        QFETCH(int, result);
        QFETCH(QString, names);
        emu::removeFile(dev(), "ALIS");
        if (!document.isEmpty()) {
            const std::string text = R"({"filename":"alias.json","namelist":)" + document.toStdString() + "}";
            emu::putFile(dev(), "ALIS", 5, std::vector<uint8_t>(text.begin(), text.end()));
        }
        JxKYRModeParas &p = *m_ctrl->CurrentMode;
        p.m_vecCrop.resize(size_t(crops));
        p.m_vecSource[1]->Source_ID = 9;   // source 3 is absent from now on
        p.m_vecSource[3]->Source_ID = 10;
        p.m_vecSource[0]->Source_CustName = L"S0";
        p.m_vecSource[1]->Source_CustName = L"S1";
        m_ctrl->UserModes[0]->UserMode_CustName = L"U0";
        p.m_vecWindow[0]->Window_CustName = L"W0";
        p.m_vecCrop[0]->Crop_CustName = L"C0";

        auto func = open();
        QVERIFY(func);
        QCOMPARE(m_ctrl->ReadKYRCustNames(func.get()), result);
        QCOMPARE(zfixture::names(*m_ctrl), names);
    }

    // ---- record-only queries ---------------------------------------------------------------

    // A user mode's parameters: a copy of the current mode with the stored
    // image decoded into it at the mode's RAM address.
    void userModeParameters()
    {
        JxKYRModeParas &cur = *m_ctrl->CurrentMode;
        cur.m_vecSource[0]->Signal_W = 800, cur.m_vecSource[0]->Signal_H = 600, cur.m_vecSource[0]->Signal_Freq = 60;
        cur.m_vecWindow[14]->Window_X = 14;
        cur.m_vecWindow[15]->Window_X = 15;
        // The stored screen is 1920 x 1080 (the image's other words are 0).
        storeImage(*m_ctrl->UserModes[0], {{0x380, "00 05 D0 02 3C 00"},
                                           {0x560, "02 00 80 07 38 04"},
                                           {0x8E0, "01 00 00 00 00 00 00 00 00 00 20 00"}});

        bool valid = false;
        JxKYRModeParas *paras = nullptr;
        QCOMPARE(m_ctrl->GetKYRUserModeParas(0, valid, paras), RC_OK);
        QVERIFY(valid);
        QVERIFY(paras && paras != &cur);
        std::unique_ptr<JxKYRModeParas> owned(paras);
        QCOMPARE(zfixture::source(*paras, 0), QString("id0 edid 1280x720@60 live 800x600@60"));
        QCOMPARE(paras->m_vecWindow[0]->Window_X, uint16_t(32));
        QCOMPARE(paras->m_vecWindow[14]->Window_X, uint16_t(14));
        QCOMPARE(paras->m_vecWindow[15]->Window_X, uint16_t(15));
        QCOMPARE(cur.m_vecSource[0]->Source_EDIDW, uint16_t(1024));   // the current mode is untouched

        // No stored image (an empty slot, or a status without the mark): valid
        // false and nothing handed out.
        for (int variant = 0; variant < 3; ++variant) {
            JxKYRUserMode &u = *m_ctrl->UserModes[1];
            if (variant == 0)
                u.SetEmptySlot();
            else if (variant == 1) {
                storeImage(u, {});
                u.UserMode_Data[1] = 0xAB;
            } else {
                storeImage(u, {});
                u.UserMode_RAMAddr = 0x10380;   // not a register address of an image
            }
            valid = true;
            JxKYRModeParas stale;
            paras = &stale;
            QCOMPARE(m_ctrl->GetKYRUserModeParas(1, valid, paras), RC_OK);
            QVERIFY(!valid);
            QVERIFY(!paras);
        }
        valid = true;
        QCOMPARE(m_ctrl->GetKYRUserModeParas(32, valid, paras), RC_USERMODE_INDEX);
        QVERIFY(!valid);
        QVERIFY(!paras);

        std::vector<UserMode_Info> list;
        QCOMPARE(m_ctrl->GetKYRUserModeParasList(list), RC_OK);
        QCOMPARE(list.size(), size_t(32));
        QVERIFY(list[0].valid && list[0].paras);
        QVERIFY(!list[1].valid && !list[1].paras);
        for (auto &entry : list)
            delete entry.paras;
    }

    // Window 0 on source 5, window 1 on crop 1 (source 2), window 2 on crop 40
    // of 32, window 3 on crop 2 whose source does not exist; crop 1 is 640 x 360.
    void windowSourceAndSignal_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("sourceResult");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("signalResult");
        QTest::addColumn<QString>("signal");
        QTest::newRow("source with a signal") << 0 << 0 << 5 << 0 << "yes 3840x2160@30";
        QTest::newRow("crop: its size at its source's rate") << 1 << 0 << 2 << 0 << "yes 640x360@50";
        QTest::newRow("crop beyond the list") << 2 << RC_CROP_INDEX << 40 << RC_CROP_INDEX << "no 0x0@0";
        QTest::newRow("crop of a missing source") << 3 << 0 << 77 << RC_SOURCE_NOT_FOUND << "no 640x360@0";
        QTest::newRow("source without signal") << 4 << 0 << 1 << 0 << "no 0x0@0";
        QTest::newRow("missing source") << 5 << 0 << 66 << RC_SOURCE_NOT_FOUND << "no 0x0@0";
        QTest::newRow("no such window") << 16 << RC_WINDOW_INDEX << 1234 << RC_WINDOW_INDEX << "no 0x0@0";
    }
    void windowSourceAndSignal()
    {
        QFETCH(int, window);
        QFETCH(int, sourceResult);
        QFETCH(int, source);
        QFETCH(int, signalResult);
        QFETCH(QString, signal);
        JxKYRModeParas &p = *m_ctrl->CurrentMode;
        p.m_vecSource[2]->Signal_W = 1280, p.m_vecSource[2]->Signal_H = 720, p.m_vecSource[2]->Signal_Freq = 50;
        p.m_vecSource[5]->Signal_W = 3840, p.m_vecSource[5]->Signal_H = 2160, p.m_vecSource[5]->Signal_Freq = 30;
        *p.m_vecCrop[1] = JxKYRCrop(2, 0, 0, 0, 640, 360, true, L"");
        *p.m_vecCrop[2] = JxKYRCrop(77, 0, 0, 0, 640, 360, true, L"");
        const struct { uint16_t source, crop; } bindings[] = {{5, 0}, {1, 1}, {40, 1}, {2, 1}, {1, 0}, {66, 0}};
        for (size_t w = 0; w < 6; ++w)
            p.m_vecWindow[w]->Window_Source = bindings[w].source, p.m_vecWindow[w]->Window_CropStatus = bindings[w].crop;

        uint16_t id = 1234;
        JxKYRModeParas *mode = &p;
        QCOMPARE(m_ctrl->GetWindowSource(&mode, uint16_t(window), id), sourceResult);
        QCOMPARE(int(id), source);

        bool present = true;
        SignalInfo info{9, 9, 9};
        QCOMPARE(m_ctrl->GetWinSignal(uint16_t(window), present, info), signalResult);
        QCOMPARE(QString("%1 %2x%3@%4").arg(present ? "yes" : "no").arg(info.Width).arg(info.Height).arg(info.Freq), signal);

        // The form the user interface calls: the same answer in four values.
        uint16_t width = 9, height = 9, rate = 9;
        present = true;
        QCOMPARE(m_ctrl->GetWinSignal(uint16_t(window), present, width, height, rate), signalResult);
        QCOMPARE(QString("%1 %2x%3@%4").arg(present ? "yes" : "no").arg(width).arg(height).arg(rate), signal);
    }

    void windowSourceWithoutRecord()
    {
        uint16_t id = 7;
        QCOMPARE(m_ctrl->GetWindowSource(nullptr, 0, id), RC_WINDOW_INDEX);
        JxKYRModeParas *none = nullptr;
        QCOMPARE(m_ctrl->GetWindowSource(&none, 0, id), RC_WINDOW_INDEX);
        QCOMPARE(id, uint16_t(7));
    }

    // The crops of a source in the order of their numbers; duplicate numbers
    // are renumbered into the current mode first. Crops are "position:source:id",
    // inactive ones marked "-".
    void sourceCropList_data()
    {
        QTest::addColumn<QString>("crops");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("ids");   // SourceCrop_ID of every crop afterwards
        QTest::newRow("0, 0, 1 become 0, 2, 1") << "0:2:0 1:2:0 2:2:1" << 2 << "0 2 1" << "0 2 1";
        QTest::newRow("positions 4 and 9 both 0") << "4:2:0 9:2:0" << 2 << "4 9" << "0 0 0 0 0 0 0 0 0 1";
        QTest::newRow("0, 1, 3 stay") << "0:1:3 1:1:0 2:1:1" << 1 << "1 2 0" << "3 0 1";
        QTest::newRow("other sources and inactive crops untouched")
            << "0:2:0 1:3:0 2:-2:0 3:2:0" << 2 << "0 3" << "0 0 0 1";
        QTest::newRow("one crop") << "5:2:4" << 2 << "5" << "0 0 0 0 0 4";
        QTest::newRow("none") << "0:3:0" << 2 << "" << "0";
    }
    void sourceCropList()
    {
        QFETCH(QString, crops);
        QFETCH(int, source);
        QFETCH(QString, order);
        QFETCH(QString, ids);
        auto &list = m_ctrl->CurrentMode->m_vecCrop;
        list.clear();
        for (const QString &c : crops.split(' ')) {
            const QStringList f = c.split(':');
            const size_t pos = f[0].toUInt();
            while (list.size() <= pos)
                list.push_back(std::make_unique<JxKYRCrop>());
            const bool active = !f[1].startsWith('-');
            *list[pos] = JxKYRCrop(uint16_t(f[1].mid(active ? 0 : 1).toUInt()), uint16_t(f[2].toUInt()), 0, 0, 64, 64,
                                   active, L"");
        }
        QStringList got;
        for (uint16_t i : m_ctrl->GetSourceCropList(uint16_t(source)))
            got << QString::number(i);
        QCOMPARE(got.join(' '), order);
        QStringList after;
        for (const auto &c : list)
            after << QString::number(c->SourceCrop_ID);
        QCOMPARE(after.join(' '), ids);
    }

    // The audio window is Audio_Output; asking for it repairs a value that
    // names no window or a closed one, asking for its sound does not.
    void audioWindow_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("audioOutput");
        QTest::addColumn<QString>("sound");     // GetCurAudio first
        QTest::addColumn<bool>("hasWindow");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("audioAfter");
        QTest::newRow("closed window 3") << 4 << 3 << "on 33" << true << 0 << 0;
        QTest::newRow("open window 1") << 4 << 1 << "off 11" << true << 1 << 1;
        QTest::newRow("7 of 3 windows") << 3 << 7 << "on 0" << true << 0 << 0;
        QTest::newRow("no windows") << 0 << 2 << "on 44" << false << 0 << 2;
    }
    void audioWindow()
    {
        QFETCH(int, windows);
        QFETCH(int, audioOutput);
        QFETCH(QString, sound);
        QFETCH(bool, hasWindow);
        QFETCH(int, index);
        QFETCH(int, audioAfter);
        JxKYRModeParas &p = *m_ctrl->CurrentMode;
        p.m_vecWindow.resize(size_t(windows));
        for (int w = 0; w < windows; ++w) {
            p.m_vecWindow[w]->Window_Status = w == 3 ? 0 : 1;
            p.m_vecWindow[w]->Window_AudioVolume = uint16_t(11 * w);
            p.m_vecWindow[w]->Window_AudioStatus = w != 1;
        }
        p.Audio_Output = uint16_t(audioOutput);
        p.Audio_Status = true;
        p.Audio_Volume = 44;

        bool on = false;
        uint16_t volume = 99;
        m_ctrl->GetCurAudio(on, volume);
        QCOMPARE(QString("%1 %2").arg(on ? "on" : "off").arg(volume), sound);
        QCOMPARE(int(p.Audio_Output), audioOutput);

        uint16_t got = 99;
        QCOMPARE(m_ctrl->GetCurAudioWindow(got), hasWindow);
        QCOMPARE(int(got), index);
        QCOMPARE(int(p.Audio_Output), audioAfter);
    }
};

QTEST_GUILESS_MAIN(ZControllerReadTest)
#include "zread_test.moc"
