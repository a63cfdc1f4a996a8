// LED screen of a fourth-family processor. The size, splice-type and output
// editors against model files made for each case (splice entries, area
// limits, transmitter cards, FPGA areas): every example worked out by hand.
// Then against the emulator: the screen is sent only when the processor
// shows another one, never over the crop table, and writing all parameters
// reads first, clears the triggers, keeps what the records have no say in
// and applies once.

#include "zcontroller_fixture.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

using zfixture::apply;
using zfixture::reread;

namespace {

constexpr uint16_t kModelType = 31000;

// Model files, by name: the Common attributes, the LED attributes of KYR,
// the splice entries and the Backend element.
struct Model
{
    const char *common;
    const char *kyr;
    const char *splices;
    const char *backend;
};

const QMap<QString, Model> &models()
{
    static const QMap<QString, Model> m{
        // Transmitter cards; entry A up to 1920 wide with an area limit of
        // 1 000 000, entry B beyond it.
        {"txc",
         {R"(Max_Area="2621440" Max_Width="3840" Max_Height="1920")",
          R"(Range_LED_W_Min="64" Range_LED_H_Min="64" Range_LED_W_Increment="2" Range_LED_H_Increment="1" Enable_TXC="1" Range_Splic_List_Type="1")",
          R"(<KYR_Splic Splic_Type="14" Splic_LED_W_Min="64" Splic_LED_W_Max="1920" Splic_LED_H_Max="1300" Splic_LED_Area_Max="1000000"/>
             <KYR_Splic Splic_Type="6" Splic_LED_W_Min="1922" Splic_LED_W_Max="3840" Splic_LED_H_Max="1080"/>)",
          ""}},
        // No splice list in force; width step 16 above a minimum of 70.
        {"steps",
         {R"(Max_Area="2621440" Max_Width="3840" Max_Height="1920")",
          R"(Range_LED_W_Min="70" Range_LED_H_Min="64" Range_LED_W_Increment="16" Range_LED_H_Increment="1" Range_Splic_List_Type="0")",
          "", ""}},
        {"plain",
         {R"(Max_Area="1000000" Max_Width="3840" Max_Height="1920")",
          R"(Range_LED_W_Min="64" Range_LED_H_Min="64" Range_LED_W_Increment="2" Range_LED_H_Increment="1" Range_Splic_List_Type="0")",
          "", ""}},
        {"plaintxc",
         {R"(Max_Area="1000000" Max_Width="3840" Max_Height="1920")",
          R"(Range_LED_W_Min="64" Range_LED_H_Min="64" Range_LED_W_Increment="2" Range_LED_H_Increment="1" Enable_TXC="1" Range_Splic_List_Type="0")",
          "", ""}},
        // One entry for every width, splice types 2, 3 and 4; output steps 16
        // across and 8 down; FPGAs of 655 360 and 1 310 720 pixels.
        {"fpga",
         {R"(Max_Area="2621440" Max_Width="3840" Max_Height="1920")",
          R"(Range_LED_W_Min="64" Range_LED_H_Min="64" Range_LED_W_Increment="2" Range_LED_H_Increment="1" Range_Splic_List_Type="1")",
          R"(<KYR_Splic Splic_Type="14" Splic_LED_W_Min="64" Splic_LED_W_Max="3840" Splic_Out_W_Increment="16" Splic_Out_H_Increment="8"/>)",
          R"(<Backend FPGA_Type="1"><FPGA_List><FPGA Port_Count="1" Max_Area="655360"/><FPGA Port_Count="2"/></FPGA_List></Backend>)"}},
        {"outputs",
         {R"(Max_Area="2621440" Max_Width="3840" Max_Height="1920")",
          R"(Range_LED_W_Min="64" Range_LED_H_Min="64" Range_LED_W_Increment="2" Range_LED_H_Increment="1" Range_Splic_List_Type="1")",
          R"(<KYR_Splic Splic_Type="15" Splic_LED_W_Min="64" Splic_LED_W_Max="3840" Splic_Out_W_Increment="16" Splic_Out_H_Increment="8"/>)",
          ""}},
        {"outputsfpga",
         {R"(Max_Area="2621440" Max_Width="3840" Max_Height="1920")",
          R"(Range_LED_W_Min="64" Range_LED_H_Min="64" Range_LED_W_Increment="2" Range_LED_H_Increment="1" Range_Splic_List_Type="1")",
          R"(<KYR_Splic Splic_Type="15" Splic_LED_W_Min="64" Splic_LED_W_Max="3840" Splic_Out_W_Increment="16" Splic_Out_H_Increment="8"/>)",
          R"(<Backend FPGA_Type="1"><FPGA_List><FPGA Port_Count="1"/><FPGA Port_Count="1"/></FPGA_List></Backend>)"}},
    };
    return m;
}

bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(text.toUtf8()) > 0;
}

// The catalogue of dir holds one model of family 4 (device type 31000).
bool installModel(const QTemporaryDir &dir, const Model &model)
{
    const QString config = dir.filePath("Configuration");
    QDir().mkpath(config);
    const QString list = R"(<?xml version="1.0" encoding="utf-8"?>
<Device_List><jxkyr><Device Controller_Type="31000" Controller_Name="LED-TEST" KYR_Protocol="4" FPGA_Type="1"/></jxkyr></Device_List>
)";
    const QString file = QString(R"(<?xml version="1.0" encoding="utf-8"?>
<Controller>
	<Common %1/>
	<KYR KYR_Protocol="4" %2 Range_LED_OutCount="2" Range_Win_Count="4" Range_Crop_Count="4" Range_Splic_Type="15"
		Range_Win_W_Min="64" Range_Win_H_Min="64" Range_WinMode_Type="1" Range_User_Count="2">
		<Range_Source_List>2 2</Range_Source_List>
		<KYR_Splic_List>%3</KYR_Splic_List>
	</KYR>
	%4
</Controller>
)")
                             .arg(model.common, model.kyr, model.splices, model.backend);
    return writeText(config + "/DeviceList.xml", list) && writeText(config + "/LED-TEST.xml", file) &&
           InitDeviceCatalog((dir.path() + "/").toStdWString());
}

QString screen(const JxKYRModeParas &p)
{
    return QString("%1x%2 m%3").arg(p.LED_W).arg(p.LED_H).arg(p.LED_Mode);
}

QString outputs(const JxKYRModeParas &p)
{
    QStringList out;
    for (const auto &o : p.m_vecOutput)
        out << QString("%1,%2 %3x%4").arg(o->Output_X).arg(o->Output_Y).arg(o->Output_W).arg(o->Output_H);
    return out.join(" | ");
}

enum Edit { Width, Height, Type };
enum Axis { Rows, Columns };

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Axis)

class ZControllerLedTest : public QObject, public zfixture::Bench
{
    Q_OBJECT

public:
    ZControllerLedTest() : Bench(Lines::Payload) {}

private:
    // The emulator's processor and a connected controller of the shipped model.
    bool startDevice()
    {
        QString error;
        const bool ok = start(true, &error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

private slots:
    void initTestCase() { SetSleepScalePercent(0); }
    void cleanup() { stop(); }

    // ---- LED size and splice type (records only) -------------------------------------------

    void ledSize_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("start");   // LED_W x LED_H m LED_Mode
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("result");
        // 800 lies in entry A: height min(1300, 1300, 1 000 000 / 800 = 1250)
        // = 1250; 800 x 1250 exceeds 996 000, so 996 000 / 800 = 1245.
        QTest::newRow("transmitter cards: 1300 -> 1250 -> 1245") << "txc" << "1000x1300 m2" << Width << 800
                                                                << "800x1245 m2";
        QTest::newRow("transmitter cards: wider than tall, no share") << "txc" << "1000x600 m2" << Width << 1600
                                                                     << "1600x600 m2";
        // Height 1250 in entry A: width min(800, 1920, 800) = 800, then the
        // cards' share 996 000 / 1250 = 796.8 -> 796, with no lower bound.
        QTest::newRow("transmitter cards, height edited") << "txc" << "800x1000 m2" << Height << 1250 << "796x1250 m2";
        // Width 2000 lies in entry B, but B tops out at 1080: the nearest
        // earlier entry holding 1200 (A) rules: 1 000 000 / 1200 = 833 -> 832,
        // then 996 000 / 1200 = 830.
        QTest::newRow("height edited: an earlier entry holds the height") << "txc" << "2000x600 m2" << Height << 1200
                                                                         << "830x1200 m2";
        QTest::newRow("splice type 4 not in entry B: the lowest allowed") << "txc" << "1000x600 m4" << Width << 2000
                                                                          << "2000x600 m2";
        QTest::newRow("splice type 3 still allowed: kept") << "txc" << "1000x600 m3" << Width << 2000 << "2000x600 m3";
        QTest::newRow("width step 16: 1000 -> 992") << "steps" << "1920x1080 m0" << Width << 1000 << "992x1080 m0";
        QTest::newRow("below the minimum: exactly 70") << "steps" << "1920x1080 m0" << Width << 40 << "70x1080 m0";
        QTest::newRow("no splice entry: mode 0, height within the area") << "plain" << "500x1500 m2" << Width << 1000
                                                                        << "1000x1000 m0";
        QTest::newRow("no splice entry, cards: 1250 -> 1245") << "plaintxc" << "500x1300 m2" << Width << 800
                                                              << "800x1245 m0";
        QTest::newRow("no splice entry, height edited") << "plain" << "1000x500 m0" << Height << 1200 << "832x1200 m0";
        // 1200 x 600 = 720 000 exceeds the smaller FPGA (655 360): no type 4.
        QTest::newRow("beyond the smallest FPGA: type 4 drops out") << "fpga" << "800x600 m4" << Width << 1200
                                                                   << "1200x600 m2";
        QTest::newRow("within the smallest FPGA: type 4 stays") << "fpga" << "800x600 m4" << Width << 1000
                                                               << "1000x600 m4";
        QTest::newRow("same width: nothing") << "fpga" << "800x600 m4" << Width << 800 << "800x600 m4";
        QTest::newRow("splice type 3") << "fpga" << "1200x600 m2" << Type << 3 << "1200x600 m3";
        QTest::newRow("splice type 4 beyond the FPGA area: unchanged") << "fpga" << "1200x600 m2" << Type << 4
                                                                       << "1200x600 m2";
        QTest::newRow("splice type 1 not in the entry: unchanged") << "fpga" << "1200x600 m2" << Type << 1
                                                                   << "1200x600 m2";
    }
    void ledSize()
    {
        QFETCH(QString, model);
        QFETCH(QString, start);
        QFETCH(Edit, edit);
        QFETCH(int, value);
        QFETCH(QString, result);
        QTemporaryDir dir;
        QVERIFY(installModel(dir, models().value(model)));
        JxZController c(kModelType, 0, false);
        const QStringList s = start.split(QRegularExpression("[x m]"), Qt::SkipEmptyParts);
        JxKYRModeParas paras(c.CurrentMode.get());
        paras.LED_W = uint16_t(s[0].toUInt()), paras.LED_H = uint16_t(s[1].toUInt()), paras.LED_Mode = uint16_t(s[2].toUInt());
        const QString controllerScreen = screen(*c.CurrentMode);
        JxKYRWindow &w0 = *paras.m_vecWindow.at(0);
        w0.Window_X = 5, w0.Window_Y = 5, w0.Window_W = 100, w0.Window_H = 100;

        JxKYRModeParas *p = &paras;
        switch (edit) {
        case Width: c.SetLEDWidth(&p, uint16_t(value)); break;
        case Height: c.SetLEDHeight(&p, uint16_t(value)); break;
        case Type: c.SetSplicType(&p, uint16_t(value)); break;
        }
        QCOMPARE(screen(paras), result);
        // A size edit that changed something gives the windows the default
        // layout (window 0 over the whole screen); a splice type does not.
        const bool reset = edit != Type && result != start;
        QCOMPARE(QString("%1,%2 %3x%4").arg(w0.Window_X).arg(w0.Window_Y).arg(w0.Window_W).arg(w0.Window_H),
                 reset ? QString("0,0 %1x%2").arg(paras.LED_W).arg(paras.LED_H) : QString("5,5 100x100"));
        // Only the record handed over changes.
        QCOMPARE(screen(*c.CurrentMode), controllerScreen);
        JxKYRModeParas *none = nullptr;
        c.SetLEDWidth(&none, 100);
        c.SetLEDWidth(nullptr, 100);
    }

    // ---- output sizes (records only) --------------------------------------------------------

    void outputSize_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<Axis>("axis");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("result");   // outputs, then the screen
        // LED 1920 x 1080, rows of 540. Without FPGAs output k is at most
        // 2 621 440 / 1920 = 1365 -> 1360, and at most 1080 - 64 = 1016;
        // output 0 at least ceil(540 / 8) x 8 = 544.
        QTest::newRow("rows: up to half") << "outputs" << Rows << 2 << 2 << 0 << 300
                                          << "0,0 1920x544 | 0,544 1920x536 ; 1920x1080";
        QTest::newRow("rows: 900") << "outputs" << Rows << 2 << 2 << 0 << 900 << "0,0 1920x900 | 0,900 1920x180 ; 1920x1080";
        QTest::newRow("rows: up to the second's minimum") << "outputs" << Rows << 2 << 2 << 0 << 1050
                                                          << "0,0 1920x1016 | 0,1016 1920x64 ; 1920x1080";
        // FPGAs of 655 360: 655 360 / 1920 = 341, up to 344 for output 0 and
        // down to 336 for output 1; output 1 cannot take the rest, so the
        // screen shrinks to 344 + 336.
        QTest::newRow("rows over FPGAs: output 0 rounds up, output 1 down")
            << "outputsfpga" << Rows << 2 << 2 << 0 << 500 << "0,0 1920x344 | 0,344 1920x336 ; 1920x680";
        QTest::newRow("columns: 1500") << "outputs" << Columns << 3 << 2 << 0 << 1500
                                       << "0,0 1500x1080 | 1500,0 420x1080 ; 1920x1080";
        // 655 360 / 1080 = 606: 608 and 592 at step 16.
        QTest::newRow("columns over FPGAs") << "outputsfpga" << Columns << 3 << 2 << 0 << 1500
                                            << "0,0 608x1080 | 608,0 592x1080 ; 1200x1080";
        QTest::newRow("rows in splice mode 1: nothing") << "outputs" << Rows << 1 << 4 << 0 << 300 << "";
        QTest::newRow("rows with three outputs: nothing") << "outputs" << Rows << 2 << 3 << 0 << 300 << "";
        QTest::newRow("rows, output 1: nothing") << "outputs" << Rows << 2 << 2 << 1 << 300 << "";
        QTest::newRow("columns in splice mode 2: nothing") << "outputs" << Columns << 2 << 2 << 0 << 300 << "";
    }
    void outputSize()
    {
        QFETCH(QString, model);
        QFETCH(Axis, axis);
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(QString, result);
        QTemporaryDir dir;
        QVERIFY(installModel(dir, models().value(model)));
        JxZController c(kModelType, 0, false);
        JxKYRModeParas paras(c.CurrentMode.get());
        paras.LED_W = 1920, paras.LED_H = 1080, paras.LED_Mode = uint16_t(mode);
        paras.m_vecOutput.clear();
        for (int i = 0; i < count; ++i) {
            const uint16_t size = uint16_t((axis == Rows ? 1080 : 1920) / count);
            paras.m_vecOutput.push_back(axis == Rows ? std::make_unique<JxKYROutput>(i, 0, i * size, 1920, size)
                                                     : std::make_unique<JxKYROutput>(i, i * size, 0, size, 1080));
        }
        const QString before = outputs(paras) + " ; " + QString("%1x%2").arg(paras.LED_W).arg(paras.LED_H);
        JxKYRModeParas *p = &paras;
        const int rc = axis == Rows ? c.SetOutputHeight(&p, uint16_t(index), uint16_t(value))
                                    : c.SetOutputWidth(&p, uint16_t(index), uint16_t(value));
        QCOMPARE(rc, RC_OK);
        QCOMPARE(outputs(paras) + " ; " + QString("%1x%2").arg(paras.LED_W).arg(paras.LED_H),
                 result.isEmpty() ? before : result);
    }

    // ---- sending the screen -----------------------------------------------------------------

    // The processor already shows the screen and rectangles: one read of the
    // screen record and the two outputs (32 + 8 x 2 bytes), nothing written,
    // nothing read back.
    void screenUnchanged()
    {
        QVERIFY(startDevice());
        QCOMPARE(ctrl().SetLEDParas(), RC_OK);
        QCOMPARE(wire(), (QStringList{"info", "read 560 48"}));
    }

    // Another height (or only another rectangle): the screen words, the
    // rectangles, one apply; then the parameters and every user mode are
    // read back.
    void screenChanged_data()
    {
        QTest::addColumn<bool>("onlyRectangle");
        QTest::newRow("screen and rectangles") << false;
        QTest::newRow("one rectangle") << true;
    }
    void screenChanged()
    {
        QFETCH(bool, onlyRectangle);
        QVERIFY(startDevice());
        JxKYRModeParas &p = mode();
        QStringList writes;
        if (onlyRectangle) {
            p.m_vecOutput[1]->Output_X = 16;
            writes << "60 60 05 00 00 06 00 00 00 02 00 80 07 38 04"
                   << "60 80 05 00 00 10 00 00 00 00 00 00 00 80 07 1C 02 10 00 1C 02 80 07 1C 02";
        } else {
            p.LED_H = 1000;
            p.m_vecOutput[0]->Output_H = 500;
            p.m_vecOutput[1]->Output_Y = 500, p.m_vecOutput[1]->Output_H = 500;
            writes << "60 60 05 00 00 06 00 00 00 02 00 80 07 E8 03"
                   << "60 80 05 00 00 10 00 00 00 00 00 00 00 80 07 F4 01 00 00 F4 01 80 07 F4 01";
        }
        std::vector<int> stages;
        dev().setObserver([&](const emu::RequestRecord &r) {
            if (r.command == 0x60)
                stages.push_back(LoadProgress(ctrl().Progress.stage));
        });
        QCOMPARE(ctrl().SetLEDParas(), RC_OK);
        dev().setObserver({});
        const QStringList sent = wire();
        QCOMPARE(sent.mid(0, 5), QStringList({"info", "read 560 48"}) + writes + QStringList{apply()});
        QCOMPARE(sent.mid(5, 3), reread());
        // Every user mode's mark (32 slots), two of them stored.
        QCOMPARE(sent.mid(8).filter(QRegularExpression("^read [0-9a-f]+000 2$")).size(), 32);
        QCOMPARE(sent.size(), 8 + 32 + 4);
        QCOMPARE(stages, (std::vector<int>{STEP_SET_LED_SCREEN, STEP_SET_LED_SCREEN}));
        QCOMPARE(LoadProgress(ctrl().Progress.stage), STEP_READ_USER_MODE);
        QCOMPARE(ctrl().UserModes[0]->UserMode_DataLen, uint32_t(1762));
        // The records are what the processor now holds.
        QCOMPARE(p.m_vecOutput[1]->Output_X, uint16_t(onlyRectangle ? 16 : 0));
        QCOMPARE(p.LED_H, uint16_t(onlyRectangle ? 1080 : 1000));
    }

    // A model with ten outputs: only eight have registers; nothing is read or
    // written at or above the crop table at 0x5C0.
    void tenOutputs()
    {
        QVERIFY(startDevice());
        const QString cropTable = registers(0x5C0, 640);
        JxKYRModeParas &p = mode();
        p.LED_W = 1920, p.LED_H = 1000, p.LED_Mode = 0;
        p.m_vecOutput.clear();
        for (uint16_t i = 0; i < 10; ++i)
            p.m_vecOutput.push_back(std::make_unique<JxKYROutput>(i, 0, 0, 1920, 1000));
        QCOMPARE(ctrl().SetLEDParas(), RC_OK);
        const QStringList sent = wire();
        QCOMPARE(sent.mid(0, 5), (QStringList{"info", "read 560 96", "60 60 05 00 00 06 00 00 00 00 00 80 07 E8 03",
                                             "write 580 64", apply()}));
        for (const emu::RequestRecord &r : dev().requests())
            if (r.command == 0x60)
                QVERIFY(emu::wire::le32(r.payload.data()) + emu::wire::le16(r.payload.data() + 4) <= 0x5C0);
        QCOMPARE(registers(0x5C0, 640), cropTable);
        QCOMPARE(registers(0x5B8, 8), QString("00 00 00 00 80 07 E8 03"));
    }

    void screenRefused()
    {
        QVERIFY(startDevice());
        mode().LED_H = 1000;
        refuseNextWrite(8);
        QCOMPARE(ctrl().SetLEDParas(), 8);
        const QStringList sent = wire();
        // No rectangles and no apply after the refused screen words; the
        // parameters are read back all the same.
        QCOMPARE(sent.mid(0, 3), (QStringList{"info", "read 560 48", "60 60 05 00 00 06 00 00 00 02 00 80 07 E8 03"}));
        QCOMPARE(sent.mid(3, 3), reread());
        QVERIFY(!sent.contains(apply()));
        QCOMPARE(mode().LED_H, uint16_t(1080));

        // A comparison that cannot be read counts as changed.
        dev().clearLog();
        mode().LED_H = 1080;
        dev().addFault(emu::Fault::status(4).forCommand(0x61));
        QCOMPARE(ctrl().SetLEDParas(), RC_OK);
        QCOMPARE(wire().mid(0, 3),
                 (QStringList{"info", "read 560 48", "60 60 05 00 00 06 00 00 00 02 00 80 07 38 04"}));

        ctrl().Connected = false;
        dev().clearLog();
        QCOMPARE(ctrl().SetLEDParas(), RC_NOT_CONNECTED);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // The processor gets a second (through the shortenable sleep: a tenth of
    // it here) before the screen is read back.
    void screenPause()
    {
        QVERIFY(startDevice());
        mode().LED_H = 1000;
        SetSleepScalePercent(10);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ctrl().SetLEDParas(), RC_OK);
        QVERIFY2(timer.elapsed() >= 95, qPrintable(QString::number(timer.elapsed())));
    }

    // ---- writing all parameters -------------------------------------------------------------

    void writeAll()
    {
        QVERIFY(startDevice());
        // Test pattern 3, recall 2 and save 5 wait in their triggers; words
        // the records have no say in hold 0x1234, 0x5678 and 0xCDAB.
        dev().writeRegisters(0x360, {0x03, 0x00, 0x02, 0x00, 0x05, 0x00});
        dev().writeRegisters(0x308, {0x34, 0x12});
        dev().writeRegisters(0x842, {0x78, 0x56});
        dev().writeRegisters(0x890, {0xAB, 0xCD});
        emu::setStrictApply(dev(), true);
        ctrl().LCDLanguage = 1, ctrl().LCDBrightness = 90, ctrl().Keyboard_Lock = false, ctrl().WIFI_Hide = true;
        ctrl().VGA_X = -7, ctrl().VGA_Y = 9, ctrl().TestPattern = 3, ctrl().UserMode_Ord = 2;
        mode().Birghtness = 77;
        mode().m_vecCrop[2]->Crop_Status = true;

        std::unique_ptr<JxZFunc> func;
        QCOMPARE(ctrl().OpenZFunc(func), RC_OK);
        dev().clearLog();
        std::vector<int> stages;
        dev().setObserver([&](const emu::RequestRecord &r) {
            if (r.command == 0x61)
                stages.push_back(LoadProgress(ctrl().Progress.stage));
        });
        QCOMPARE(ctrl().WriteKYRParas(func.get()), RC_OK);
        dev().setObserver({});
        // Read, write back in the model's 1024-byte pieces, one apply.
        QCOMPARE(wire(), (QStringList{"read 300 1024", "read 700 896", "write 300 1024", "write 700 896", apply()}));
        QCOMPARE(stages, (std::vector<int>{STEP_READ_MODE_PARAMS, STEP_READ_MODE_PARAMS}));
        QCOMPARE(emu::pendingRegisterBytes(dev()), size_t(0));

        QCOMPARE(registers(0x300, 10), QString("01 00 5A 00 00 00 01 00 34 12"));
        QCOMPARE(registers(0x360, 6), QString("00 00 00 00 00 00"));
        QCOMPARE(registers(0x840, 12), QString("01 00 78 56 01 00 02 00 F9 FF 09 00"));
        QCOMPARE(registers(0x880, 2), QString("4D 00"));
        QCOMPARE(registers(0x890, 2), QString("AB CD"));
        QCOMPARE(registers(0x5D4, 2), QString("02 80"));
        // The records follow the cleared triggers: no test pattern, no
        // recalled user mode, as a read would now report.
        QCOMPARE(int(ctrl().TestPattern), 0);
        QCOMPARE(int(ctrl().UserMode_Ord), 0);
    }

    // A block read that comes back short sends nothing.
    void writeAllShortRead()
    {
        QVERIFY(startDevice());
        const QString before = registers(0x300, 1920);
        std::unique_ptr<JxZFunc> func;
        QCOMPARE(ctrl().OpenZFunc(func), RC_OK);
        dev().clearLog();
        dev().addFault(emu::Fault::shortBody().forCommand(0x61).after(1));
        mode().Birghtness = 77;
        ctrl().TestPattern = 3, ctrl().UserMode_Ord = 2;
        QCOMPARE(ctrl().WriteKYRParas(func.get()), RC_REPLY_DATA_SHORT);
        QCOMPARE(wire(), (QStringList{"read 300 1024", "read 700 896"}));
        QCOMPARE(registers(0x300, 1920), before);
        QCOMPARE(QString("%1 %2").arg(ctrl().TestPattern).arg(ctrl().UserMode_Ord), QString("3 2"));
        QCOMPARE(ctrl().WriteKYRParas(nullptr), RC_NO_INTERFACE);
    }
};

QTEST_GUILESS_MAIN(ZControllerLedTest)
#include "zled_test.moc"
