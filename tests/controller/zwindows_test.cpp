// Window operations of a fourth-family controller: binding a window to a
// source or a crop under the model's per-source limit, the single-window
// writes (which word, which bytes, whether the parameters are read back),
// the layer words, the whole layout block, and the layout editor's model.
// Device traffic against the emulator (fixtures/emulator/zprocessor.txt).

#include "zcontroller_fixture.h"

#include "JxCore/Records/JxKYRWinLayout.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// Status, source (crop marked c) of a window.
QString bound(const JxKYRModeParas &p, size_t w)
{
    const JxKYRWindow &x = *p.m_vecWindow.at(w);
    return QString("s%1 %2%3").arg(x.Window_Status).arg(x.ShowsCrop() ? "c" : "").arg(x.Window_Source);
}

const QStringList kReRead = zfixture::reread();
const QStringList kNameRead{"file open-read", "file read-chunk", "file md5"};

} // namespace

class ZWindowsTest : public QObject
{
    Q_OBJECT

    zfixture::Bench m_bench;
    JxZController *m_ctrl = nullptr;

    emu::Device &dev() { return m_bench.dev(); }
    QStringList wire() { return m_bench.wire(); }
    JxKYRModeParas &mode() { return *m_ctrl->CurrentMode; }

    // The records as the processor holds them.
    void readParameters()
    {
        auto func = m_bench.open();
        QCOMPARE(m_ctrl->ReadKYRParas(func.get()), RC_OK);
        dev().clearLog();
    }

    // Windows 0 and 1 open on source 5 (window 1 through the active crop 4),
    // window 2 closed on source 5, window 3 open on source 1, the rest
    // closed; crop 6 of source 2 inactive.
    void bindingSetup(uint16_t limit)
    {
        m_ctrl->DeviceCaps->Range_Source_WinCount = limit;
        JxKYRModeParas &p = mode();
        for (auto &w : p.m_vecWindow)
            w->Window_Status = 0, w->Window_CropStatus = 0, w->Window_Source = 1;
        auto set = [&](size_t w, uint16_t status, uint16_t source, bool crop) {
            p.m_vecWindow[w]->Window_Status = status;
            p.m_vecWindow[w]->Window_Source = source;
            p.m_vecWindow[w]->Window_CropStatus = crop ? 1 : 0;
        };
        set(0, 1, 5, false);
        set(1, 1, 4, true);
        set(2, 0, 5, false);
        set(3, 1, 1, false);
        *p.m_vecCrop[4] = JxKYRCrop(5, 0, 0, 0, 640, 360, true, L"");
        *p.m_vecCrop[6] = JxKYRCrop(2, 0, 0, 0, 640, 360, false, L"");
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

    // ---- binding a window to a source ----------------------------------------------------------

    void bindWindowSource_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("closeWindow1");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("after");
        QTest::newRow("source at its limit") << 2 << false << 3 << 5 << false << RC_SOURCE_IN_USE << "s1 1";
        QTest::newRow("crop of a source at its limit") << 2 << false << 3 << 4 << true << RC_SOURCE_IN_USE << "s1 1";
        QTest::newRow("a window does not count against itself") << 2 << false << 0 << 5 << false << 0 << "s1 5";
        QTest::newRow("nor does a crop window") << 2 << false << 1 << 5 << false << 0 << "s1 5";
        QTest::newRow("one of them closed first") << 2 << true << 3 << 5 << false << 0 << "s1 5";
        QTest::newRow("no limit") << 0 << false << 3 << 5 << false << 0 << "s1 5";
        QTest::newRow("bound to a crop") << 0 << false << 3 << 4 << true << 0 << "s1 c4";
        QTest::newRow("inactive crop") << 2 << false << 3 << 6 << true << RC_CROP_NOT_ACTIVE << "s1 1";
        QTest::newRow("crop beyond the list") << 2 << false << 3 << 32 << true << RC_CROP_INDEX << "s1 1";
        QTest::newRow("no source with that id") << 2 << false << 3 << 9 << false << RC_SOURCE_NOT_FOUND << "s1 1";
        QTest::newRow("window beyond the list") << 2 << false << 16 << 1 << false << RC_WINDOW_INDEX << "";
    }
    void bindWindowSource()
    {
        QFETCH(int, limit);
        QFETCH(bool, closeWindow1);
        QFETCH(int, window);
        QFETCH(int, id);
        QFETCH(bool, crop);
        QFETCH(int, result);
        QFETCH(QString, after);
        bindingSetup(uint16_t(limit));
        if (closeWindow1)
            mode().m_vecWindow[1]->Window_Status = 0;
        JxKYRModeParas *p = &mode();
        QCOMPARE(m_ctrl->BindWindowSource(&p, uint16_t(window), uint16_t(id), crop), result);
        if (!after.isEmpty())
            QCOMPARE(bound(mode(), size_t(window)), after);
        QCOMPARE(m_ctrl->BindWindowSource(nullptr, 0, 1, false), RC_WINDOW_INDEX);
    }

    // Offline the binding is the whole operation: its result, no 7002, no traffic.
    void setWinSourceOffline()
    {
        bindingSetup(2);
        m_ctrl->Connected = false;
        QCOMPARE(m_ctrl->SetWinSource(3, 4, true), RC_SOURCE_IN_USE);
        QCOMPARE(m_ctrl->SetWinSource(3, 6, true), RC_CROP_NOT_ACTIVE);
        QCOMPARE(m_ctrl->SetWinSource(2, 4, true), RC_SOURCE_IN_USE);
        m_ctrl->DeviceCaps->Range_Source_WinCount = 0;
        QCOMPARE(m_ctrl->SetWinSource(3, 4, true), RC_OK);
        QCOMPARE(bound(mode(), 3), QString("s1 c4"));
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // Online the crops and windows are refreshed from the processor before
    // the binding is checked; then word 8 goes out and the parameters are
    // read back.
    void setWinSource()
    {
        readParameters();
        // Window 3 onto crop 1 (of source 0, shown by windows 0 and 1: 2 of 4).
        QCOMPARE(m_ctrl->SetWinSource(3, 1, true), RC_OK);
        QCOMPARE(wire(), QStringList({"info", "read 5c0 320", "read 8e0 416", "write 936 2 = 01 80", "apply"}) + kReRead);
        QCOMPARE(bound(mode(), 3), QString("s0 c1"));
        QCOMPARE(QString::fromStdString(testsupport::toHex(dev().readRegisters(0x936, 2))), QString("01 80"));

        // The processor has crop 2 inactive, whatever the record says.
        mode().m_vecCrop[2]->Crop_Status = true;
        dev().clearLog();
        QCOMPARE(m_ctrl->SetWinSource(3, 2, true), RC_CROP_NOT_ACTIVE);
        QCOMPARE(wire(), (QStringList{"info", "read 5c0 320", "read 8e0 416"}));

        // And windows 0 and 1 open on source 0, though the record shows them closed.
        m_ctrl->DeviceCaps->Range_Source_WinCount = 2;
        mode().m_vecWindow[0]->Window_Status = 0;
        mode().m_vecWindow[1]->Window_Status = 0;
        dev().clearLog();
        QCOMPARE(m_ctrl->SetWinSource(4, 0, false), RC_SOURCE_IN_USE);
        QCOMPARE(wire(), (QStringList{"info", "read 8e0 416"}));
        QCOMPARE(bound(mode(), 4), QString("s1 1"));

        // Without a per-source limit the windows are not refreshed; a failed
        // write is still followed by the re-read.
        m_ctrl->DeviceCaps->Range_Source_WinCount = 0;
        m_bench.refuseWritesAt(0x950, 6);
        dev().clearLog();
        QCOMPARE(m_ctrl->SetWinSource(4, 7, false), 6);
        QCOMPARE(wire(), QStringList({"info", "write 950 2 = 07 00"}) + kReRead);
        QCOMPARE(bound(mode(), 4), QString("s1 1"));
    }

    // ---- one window ----------------------------------------------------------------------------

    // Window 1 (record at 0x8FA) with every field set; each operation sends
    // its word, and those that change what or where the window shows read
    // the parameters back.
    void singleWindow_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("status: only bit 0") << "status" << (QStringList{"write 8fa 2 = 01 00", "apply"} + kReRead);
        QTest::newRow("transparency") << "transparent" << QStringList{"write 8fc 2 = 14 00", "apply"};
        QTest::newRow("rotation") << "rotation" << QStringList{"write 8fe 2 = 02 00", "apply"};
        QTest::newRow("hot backup") << "hotspare" << QStringList{"write 900 2 = 03 00", "apply"};
        QTest::newRow("black screen: both flags") << "black" << QStringList{"write 90c 2 = 03 00", "apply"};
        QTest::newRow("frozen frame: both flags") << "frozen" << QStringList{"write 90c 2 = 03 00", "apply"};
        QTest::newRow("whole record") << "record" << (QStringList{"write 8fa 26", "apply"} + kReRead);
        QTest::newRow("rectangle after the name") << "rect"
                                                  << (kNameRead + QStringList{"write 904 8 = 64 00 C8 00 C0 03 1C 02",
                                                                              "apply"} + kReRead);
    }
    void singleWindow()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, sent);
        JxKYRWindow &w = *mode().m_vecWindow[1];
        w.Window_Status = 3;
        w.Window_Transparent = 20;
        w.Window_Rotation = 2;
        w.Window_HotSpare = 3;
        w.Window_Source = 1;
        w.Window_CropStatus = 1;
        w.Window_X = 100, w.Window_Y = 200, w.Window_W = 960, w.Window_H = 540;
        w.Window_BlackScreen = true;
        w.Window_StaticFrame = true;
        w.Window_AudioVolume = 30;
        w.Window_AudioStatus = true;
        w.Window_CustName = L"会议室";   // as the processor's list has it: no name write
        dev().writeRegisters(0x910, testsupport::hex("AA BB CC DD"));

        const std::map<QString, std::function<int(uint16_t)>> ops{
            {"status", [this](uint16_t i) { return m_ctrl->SetWinStatus(i); }},
            {"transparent", [this](uint16_t i) { return m_ctrl->SetWinTransparent(i); }},
            {"rotation", [this](uint16_t i) { return m_ctrl->SetWinRotation(i); }},
            {"hotspare", [this](uint16_t i) { return m_ctrl->SetWinHotSpare(i); }},
            {"black", [this](uint16_t i) { return m_ctrl->SetWinBlackScreen(i); }},
            {"frozen", [this](uint16_t i) { return m_ctrl->SetWinStaticFrame(i); }},
            {"record", [this](uint16_t i) { return m_ctrl->SetWinRecord(i); }},
            {"rect", [this](uint16_t i) { return m_ctrl->SetWinRect(i); }},
        };
        const auto run = ops.at(op);
        QCOMPARE(run(1), RC_OK);
        QCOMPARE(wire(), QStringList{"info"} + sent);
        if (op == "record") {
            // Built from scratch: the two words the program does not use go out as 0.
            QCOMPARE(QString::fromStdString(testsupport::toHex(m_bench.writesAt(0x8FA).at(0))),
                     QString("03 00 14 00 02 00 03 00 01 80 64 00 C8 00 C0 03 1C 02 03 00 1E 80 00 00 00 00"));
            QCOMPARE(QString::fromStdString(testsupport::toHex(dev().readRegisters(0x910, 4))), QString("00 00 00 00"));
        }

        // 7002 first, then 7107, both before any transport.
        dev().clearLog();
        m_ctrl->Connected = false;
        QCOMPARE(run(1), RC_NOT_CONNECTED);
        m_ctrl->Connected = true;
        QCOMPARE(run(16), RC_WINDOW_INDEX);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // The name goes first; the edit's result is the rectangle's, the name
    // list's is kept apart; the parameters are read back in every case.
    void setWinRectResult_data()
    {
        QTest::addColumn<bool>("nameFails");
        QTest::addColumn<bool>("rectFails");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("nameResult");
        QTest::newRow("both written") << false << false << 0 << 0;
        QTest::newRow("name refused") << true << false << 0 << RC_FILE_WRITE_REFUSED;
        QTest::newRow("rectangle refused") << false << true << 9 << 0;
        QTest::newRow("both refused") << true << true << 9 << RC_FILE_WRITE_REFUSED;
    }
    void setWinRectResult()
    {
        QFETCH(bool, nameFails);
        QFETCH(bool, rectFails);
        QFETCH(int, result);
        QFETCH(int, nameResult);
        m_ctrl->NameListResult = -99;
        emu::FileStoreFaults faults;
        faults.openWriteAnswer = nameFails ? 1 : 0;
        emu::setFileStoreFaults(dev(), faults);
        if (rectFails)
            m_bench.refuseWritesAt(0x904, 9);
        JxKYRWindow &w = *mode().m_vecWindow[1];
        w.Window_CustName = L"大厅";
        w.Window_X = 32;
        dev().clearLog();
        QCOMPARE(m_ctrl->SetWinRect(1), result);
        QCOMPARE(m_ctrl->NameListResult, nameResult);
        const QStringList sent = wire();
        QCOMPARE(sent.indexOf("file open-write"), 4);
        QVERIFY(sent.indexOf("file open-write") < sent.indexOf(QRegularExpression("write 904 8 = .*")));
        QCOMPARE(sent.mid(sent.size() - 3), kReRead);
    }

    // ---- every window ---------------------------------------------------------------------------

    // The layer words as the record holds them, one per window; no re-read.
    void setWinLevels()
    {
        mode().m_vecWindow.resize(3);
        mode().m_vecWindow[0]->Window_Level = 2;
        mode().m_vecWindow[1]->Window_Level = 0;
        mode().m_vecWindow[2]->Window_Level = 1;
        QCOMPARE(m_ctrl->SetWinLevels(), RC_OK);
        QCOMPARE(wire(), (QStringList{"info", "write 8a0 6 = 02 00 00 00 01 00", "apply"}));

        m_ctrl->Connected = false;
        QCOMPARE(m_ctrl->SetWinLevels(), RC_NOT_CONNECTED);
        QCOMPARE(m_ctrl->SetWindowLayout(), RC_NOT_CONNECTED);
        m_ctrl->Connected = true;
        mode().m_vecWindow.clear();
        dev().clearLog();
        QCOMPARE(m_ctrl->SetWinLevels(), RC_WINDOW_INDEX);
        QCOMPARE(m_ctrl->SetWindowLayout(), RC_WINDOW_INDEX);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // Three windows with levels 2, 0, 1 in mode 1: 142 bytes at 0x8A0 (the
    // level words, 3 .. 15 for the absent windows, 15 zero words, the mode at
    // 0x8DE, three records with their last two words 0), the apply, and the
    // parameters read back with the processor's own correction.
    void setWindowLayout()
    {
        m_ctrl->DeviceCaps->Range_Win_Count = 3;
        JxKYRModeParas &p = mode();
        p.m_vecWindow.resize(3);
        p.Window_Mode = 1;
        *p.m_vecWindow[0] = JxKYRWindow(0, 0, 0, 0, 960, 540);
        p.m_vecWindow[0]->Window_Level = 2;
        p.m_vecWindow[0]->Window_AudioVolume = 50;
        p.m_vecWindow[0]->Window_AudioStatus = true;
        *p.m_vecWindow[1] = JxKYRWindow(1, 1, 960, 0, 960, 540);
        JxKYRWindow &w1 = *p.m_vecWindow[1];
        w1.Window_Status = 1, w1.Window_Level = 0, w1.Window_Transparent = 20, w1.Window_Rotation = 1;
        w1.Window_HotSpare = 3, w1.Window_CropStatus = 1, w1.Window_BlackScreen = true, w1.Window_AudioVolume = 30;
        *p.m_vecWindow[2] = JxKYRWindow(2, 5, 0, 540, 1920, 540);
        JxKYRWindow &w2 = *p.m_vecWindow[2];
        w2.Window_Level = 1, w2.Window_Rotation = 2, w2.Window_StaticFrame = true, w2.Window_AudioVolume = 0;
        dev().writeRegisters(0x8F6, testsupport::hex("AA BB CC DD"));
        // The processor keeps window 1 off the screen's middle line.
        emu::setApplyCorrection(dev(), [](emu::Device &d) { d.writeRegisters(0x904, {0x00, 0x01}); });

        QCOMPARE(m_ctrl->SetWindowLayout(), RC_OK);
        QCOMPARE(wire(), QStringList({"info", "write 8a0 142", "apply"}) + kReRead);
        const std::vector<uint8_t> expected = testsupport::hex(
            // 0x8A0: level words of windows 0 .. 2, then 3 .. 15
            "02 00 00 00 01 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C 00 0D 00 0E 00 0F 00"
            // 0x8C0 .. 0x8DD: 15 zero words
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
            // 0x8DE: window mode 1
            "01 00"
            // 0x8E0 window 0: open, source 0, 0,0 960x540, sound on at 50
            "01 00 00 00 00 00 00 00 00 00 00 00 00 00 C0 03 1C 02 00 00 32 80 00 00 00 00"
            // 0x8FA window 1: open, transparency 20, rotation 1, backup 3, crop 1,
            // 960,0 960x540, black screen, sound off at 30
            "01 00 14 00 01 00 03 00 01 80 C0 03 00 00 C0 03 1C 02 01 00 1E 00 00 00 00 00"
            // 0x914 window 2: closed, rotation 2, source 5, 0,540 1920x540, frozen
            "00 00 00 00 02 00 00 00 05 00 00 00 1C 02 80 07 1C 02 02 00 00 00 00 00 00 00");
        QCOMPARE(expected.size(), size_t(142));
        QCOMPARE(zfixture::firstDifference(0x8A0, expected, m_bench.writesAt(0x8A0).at(0)), QString());
        QCOMPARE(QString::fromStdString(testsupport::toHex(dev().readRegisters(0x8F6, 4))), QString("00 00 00 00"));

        QCOMPARE(p.Window_Mode, uint16_t(1));
        QCOMPARE(zfixture::window(p, 1), QString("s1 c1 256,0 960x540 sig 1920x1080@60 t20 r1 h3 B- v30 L0"));
        QCOMPARE(zfixture::window(p, 2), QString("s0 5 0,540 1920x540 sig 3840x2160@30 t0 r2 h0 -F v0 L1"));
        QCOMPARE(LoadProgress(m_ctrl->Progress.stage), STEP_READ_MODE_PARAMS);
    }

    // ---- the layout editor's model --------------------------------------------------------------

    // The model comes from the capability record and the given windows; the
    // copy back takes open state, rectangle, level and name of as many
    // windows as both have, and the mode.
    void layoutModel()
    {
        readParameters();
        JxKYRWinLayout *out = nullptr;
        std::unique_ptr<JxKYRWinLayout> layout(m_ctrl->CreateLayout(&mode(), out));
        QVERIFY(layout && layout.get() == out);
        QCOMPARE(layout->GetItemCount(), size_t(16));
        QCOMPARE(layout->GetMaxWindowWidth(), uint16_t(1920));
        const JxKYRWinLayoutItem &item = *layout->GetItem(1);
        QCOMPARE(QString("%1 %2,%3 %4x%5 L%6").arg(item.m_nEnabled).arg(item.m_nX).arg(item.m_nY).arg(item.m_nW)
                     .arg(item.m_nH).arg(item.m_nLevel),
                 QString("1 100,100 960x540 L0"));
        uint16_t free = 0;
        layout->SetMode(free);
        layout->SetWindowX(1, 300);

        JxKYRModeParas target(&mode());
        target.m_vecWindow.resize(3);
        for (auto &w : target.m_vecWindow)
            *w = JxKYRWindow(7, 7, 7, 7, 70, 70);
        target.m_vecWindow[2]->Window_Transparent = 9;
        target.Window_Mode = 2;
        JxKYRModeParas *t = &target;
        m_ctrl->CopyLayoutToParas(&t, layout.get());
        QCOMPARE(target.m_vecWindow.size(), size_t(3));
        QCOMPARE(zfixture::window(target, 0), QString("s1 7 0,0 1920x1080 sig 0x0@0 t0 r0 h0 -- v50 L1"));
        QCOMPARE(zfixture::window(target, 1), QString("s1 7 300,100 960x540 sig 0x0@0 t0 r0 h0 -- v50 L0"));
        QCOMPARE(zfixture::window(target, 2), QString("s1 7 200,200 640x360 sig 0x0@0 t9 r0 h0 -- v50 L2"));
        QCOMPARE(target.m_vecWindow[1]->Window_CustName, std::wstring());
        QCOMPARE(target.Window_Mode, uint16_t(0));

        // A name from the model; a null model or record changes nothing.
        mode().m_vecWindow[0]->Window_CustName = L"主画面";
        std::unique_ptr<JxKYRWinLayout> named(m_ctrl->CreateLayout(&mode(), out));
        m_ctrl->CopyLayoutToParas(&t, named.get());
        QCOMPARE(target.m_vecWindow[0]->Window_CustName, std::wstring(L"主画面"));
        QCOMPARE(target.Window_Mode, uint16_t(1));
        m_ctrl->CopyLayoutToParas(&t, nullptr);
        m_ctrl->CopyLayoutToParas(nullptr, named.get());
        QCOMPARE(target.Window_Mode, uint16_t(1));
    }
};

QTEST_GUILESS_MAIN(ZWindowsTest)
#include "zwindows_test.moc"
