// Parameter checks against model files made for them (tests/fixtures/checks):
// the re-clamp of a parameter set that breaks every limit, the LED size and
// splice mode rules, the processor-wide settings, the shared splice step with
// its default window layout, and the boot-logo picture check on pictures the
// test draws itself.

#include "JxCore/JxKYRController.h"
#include "JxCore/JxPicture.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"

#include "controller/checks_fixture.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QtTest>

#include <chrono>

#include <sys/resource.h>

namespace {

using namespace checks;

QString windows(const JxKYRModeParas &p)
{
    QStringList out;
    for (const auto &w : p.m_vecWindow)
        out << QString("%1:%2").arg(w->Window_Status).arg(rect(w->Window_X, w->Window_Y, w->Window_W, w->Window_H));
    return out.join("; ");
}

// Every field the checks touch, for comparing whole parameter sets.
QString dump(const JxKYRModeParas &p)
{
    QStringList out;
    out << QString("led %1x%2 mode %3 freq %4").arg(p.LED_W).arg(p.LED_H).arg(p.LED_Mode).arg(p.LED_Freq)
        << outputs(p) << windows(p);
    for (const auto &s : p.m_vecSource)
        out << QString("src %1 edid %2x%3@%4 live %5x%6@%7")
                   .arg(s->Source_ID)
                   .arg(s->Source_EDIDW)
                   .arg(s->Source_EDIDH)
                   .arg(s->Source_EDIDFreq)
                   .arg(s->Signal_W)
                   .arg(s->Signal_H)
                   .arg(s->Signal_Freq);
    for (const auto &c : p.m_vecCrop)
        out << QString("crop %1 %2 %3 %4")
                   .arg(c->Source_ID)
                   .arg(c->Crop_Status)
                   .arg(QString::fromStdWString(c->Crop_CustName))
                   .arg(rect(c->Crop_X, c->Crop_Y, c->Crop_W, c->Crop_H));
    for (const auto &w : p.m_vecWindow)
        out << QString("win src %1 crop %2 sig %3x%4@%5 rot %6 tr %7 vol %8 level %9")
                   .arg(w->Window_Source)
                   .arg(w->Window_CropStatus)
                   .arg(w->Window_SourceW)
                   .arg(w->Window_SourceH)
                   .arg(w->Window_SourceFreq)
                   .arg(w->Window_Rotation)
                   .arg(w->Window_Transparent)
                   .arg(w->Window_AudioVolume)
                   .arg(w->Window_Level);
    out << QString("pic %1 %2 %3 %4 %5 %6 %7 %8 %9")
               .arg(p.Audio_Volume)
               .arg(p.Birghtness)
               .arg(p.Contrast)
               .arg(p.Dycontrast)
               .arg(p.Saturation)
               .arg(p.Sharpness)
               .arg(p.ColorTemp_R)
               .arg(p.ColorTemp_G)
               .arg(p.ColorTemp_B)
        << QString("temp type %1").arg(p.ColorTemp_Type);
    return out.join("\n");
}

void setWindow(JxKYRWindow &w, uint16_t status, uint16_t cropStatus, uint16_t source, uint16_t level)
{
    w.Window_Status = status;
    w.Window_CropStatus = cropStatus;
    w.Window_Source = source;
    w.Window_Level = level;
    w.Window_X = 0;
    w.Window_Y = 0;
    w.Window_W = 200;
    w.Window_H = 100;
}

// A model's boot-logo limits: its picture size and its file types.
LogoLimits logoLimits(uint16_t width, uint16_t height, const std::wstring &types = {})
{
    LogoLimits limits;
    limits.Width = width;
    limits.Height = height;
    limits.FileTypes = types;
    return limits;
}

// A base controller whose family sends PNG logos.
class PngLogoController : public JxKYRController
{
public:
    using JxKYRController::JxKYRController;
    std::wstring GetLOGOFileType() override { return L"png"; }
};

} // namespace

class ChecksTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pictures;

    // A picture file in the temporary folder: "bmp", "png" or "jpg" drawn
    // with QImage, "text" for a file that is no picture, "none" for none;
    // cut to half its length when truncate is set.
    std::wstring picture(const QString &name, const QString &kind, int width, int height, bool truncate)
    {
        const QString path = m_pictures.filePath(name);
        QFile::remove(path);
        if (kind == "text") {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("not a picture at all\n");
        } else if (kind != "none") {
            QImage image(width, height, QImage::Format_RGB32);
            image.fill(QColor(30, 90, 200));
            const QByteArray format = kind.toLatin1();
            if (!image.save(path, format.constData()))
                qFatal("cannot write the test picture");
        }
        if (truncate) {
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            file.resize(file.size() / 2);
        }
        return path.toStdWString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_pictures.isValid());
        QVERIFY(testsupport::loadCatalogueCopy(testsupport::fixturePath("checks")));
        for (uint16_t type : {kPlain, kCards, kSplice})
            QVERIFY(makeController(type)->Connected);   // each model file loaded
    }

    // ---- the re-clamp ------------------------------------------------------------------

    void reclampBreaksEveryLimit()
    {
        auto ctl = makeController(kPlain);
        JxKYRModeParas &p = *ctl->CurrentMode;
        QCOMPARE(p.m_vecSource.size(), std::size_t(4));   // HDMI1.4, VGA, HDMI1.4, CV
        QCOMPARE(p.m_vecCrop.size(), std::size_t(4));
        QCOMPARE(p.m_vecWindow.size(), std::size_t(5));

        p.LED_W = 5000;
        p.LED_H = 3000;
        p.LED_Mode = 3;
        p.LED_Freq = 100;

        JxKYRSource &hdmi = *p.m_vecSource[0];
        hdmi.Source_EDIDW = 3840, hdmi.Source_EDIDH = 2160, hdmi.Source_EDIDFreq = 60;
        hdmi.Signal_W = 1920, hdmi.Signal_H = 1080, hdmi.Signal_Freq = 60;
        JxKYRSource &vga = *p.m_vecSource[1];
        vga.Source_EDIDW = 1920, vga.Source_EDIDH = 1200, vga.Source_EDIDFreq = 60;
        vga.Signal_W = 1280, vga.Signal_H = 1024, vga.Signal_Freq = 60;
        JxKYRSource &small = *p.m_vecSource[2];
        small.Source_EDIDW = 100, small.Source_EDIDH = 100, small.Source_EDIDFreq = 10;
        JxKYRSource &cv = *p.m_vecSource[3];
        cv.Source_EDIDW = 5000, cv.Source_EDIDH = 5000, cv.Source_EDIDFreq = 99;
        cv.Signal_W = 720, cv.Signal_H = 576, cv.Signal_Freq = 0;

        auto setCrop = [&p](std::size_t i, uint16_t source, const wchar_t *name, uint16_t x, uint16_t y, uint16_t w,
                            uint16_t h) {
            *p.m_vecCrop[i] = JxKYRCrop(source, 0, x, y, w, h, true, name);
        };
        setCrop(0, 0, L"a", 5000, 0, 5000, 10);     // croppable source with a live signal
        setCrop(1, 9, L"gone", 4000, 100, 10, 3000); // source removed
        setCrop(2, 1, L"vga", 0, 0, 1024, 768);     // VGA cannot be cropped
        setCrop(3, 2, L"keep", 0, 0, 1024, 768);    // croppable, no signal: within what HDMI carries

        JxKYRWindow &w0 = *p.m_vecWindow[0];
        setWindow(w0, 0, 0, 0, 7);
        w0.Window_X = 100, w0.Window_Y = 600, w0.Window_W = 5000, w0.Window_H = 50;
        JxKYRWindow &w1 = *p.m_vecWindow[1];
        setWindow(w1, 1, 1, 1, 7);   // shows crop 1
        w1.Window_Rotation = 20, w1.Window_Transparent = 300, w1.Window_AudioVolume = 500;
        w1.Window_SourceW = w1.Window_SourceH = w1.Window_SourceFreq = 1;
        JxKYRWindow &w2 = *p.m_vecWindow[2];
        setWindow(w2, 1, 1, 2, 0);   // shows crop 2
        w2.Window_Rotation = 1;      // bit 1 is not in the model's mask 0b101
        JxKYRWindow &w3 = *p.m_vecWindow[3];
        setWindow(w3, 1, 1, 3, 1);   // shows crop 3, which stays
        w3.Window_Rotation = 2;
        JxKYRWindow &w4 = *p.m_vecWindow[4];
        setWindow(w4, 1, 1, 40, 9);  // a crop index beyond the list

        p.Audio_Volume = 500, p.Birghtness = 900, p.Contrast = 900, p.Dycontrast = 9;
        p.Saturation = 900, p.Sharpness = 99, p.ColorTemp_R = 999, p.ColorTemp_G = 999, p.ColorTemp_B = 999;
        p.ColorTemp_Type = 4;
        ctl->LCDLanguage = 5;
        ctl->VGA_X = -500;
        ctl->VGA_Y = 500;
        ctl->UserMode_Ord = 9;
        ctl->TestPattern = 13;

        ctl->ClampCurrentParas();

        // 1-5: the widest screen, its height within the area 2 073 600 / 3840;
        // no splice range, so no splice mode. 6: frame rate.
        QCOMPARE(p.LED_W, uint16_t(3840));
        QCOMPARE(p.LED_H, uint16_t(540));
        QCOMPARE(p.LED_Mode, uint16_t(0));
        QCOMPARE(p.LED_Freq, uint16_t(75));

        // 7: 300 000 000 / (3840 + 160) / 60 - 90 = 1160 lines.
        QCOMPARE(QString("%1x%2@%3").arg(hdmi.Source_EDIDW).arg(hdmi.Source_EDIDH).arg(hdmi.Source_EDIDFreq),
                 QString("3840x1160@60"));
        QCOMPARE(QString("%1x%2@%3").arg(vga.Source_EDIDW).arg(vga.Source_EDIDH).arg(vga.Source_EDIDFreq),
                 QString("1920x1200@60"));
        // Raised to the minimum size; the small-picture level caps the rate
        // at 50, the minimum raises 10 to 24.
        QCOMPARE(QString("%1x%2@%3").arg(small.Source_EDIDW).arg(small.Source_EDIDH).arg(small.Source_EDIDFreq),
                 QString("640x480@24"));
        // A type without EDID meets the reader's initial limits (clock 300,
        // no blanking: 300 000 000 / 3840 / 60 = 1302).
        QCOMPARE(QString("%1x%2@%3").arg(cv.Source_EDIDW).arg(cv.Source_EDIDH).arg(cv.Source_EDIDFreq),
                 QString("3840x1302@60"));
        QCOMPARE(QString("%1x%2@%3").arg(cv.Signal_W).arg(cv.Signal_H).arg(cv.Signal_Freq), QString("0x0@0"));
        QCOMPARE(QString("%1x%2@%3").arg(hdmi.Signal_W).arg(hdmi.Signal_H).arg(hdmi.Signal_Freq),
                 QString("1920x1080@60"));

        // 8: crops.
        auto crop = [&p](std::size_t i) {
            const JxKYRCrop &c = *p.m_vecCrop[i];
            return QString("%1 %2 %3")
                .arg(c.Crop_Status)
                .arg(QString::fromStdWString(c.Crop_CustName))
                .arg(rect(c.Crop_X, c.Crop_Y, c.Crop_W, c.Crop_H));
        };
        QCOMPARE(crop(0), QString("1 a 0,0 1920x64"));
        QCOMPARE(crop(1), QString("0  4000,0 64x2160"));   // the fixed limits 64..4096 x 64..2160
        QCOMPARE(crop(2), QString("0  0,0 1024x768"));
        // Without a picture arriving the crop is held to the largest picture
        // its input type carries (3840 x 2160), not to the EDID it is offered:
        // a processor's crop of a larger picture survives a start.
        QCOMPARE(crop(3), QString("1 keep 0,0 1024x768"));
        QCOMPARE(p.m_vecCrop[1]->Source_ID, uint16_t(9));

        // 10: windows against the limits of 3840 x 540.
        QCOMPARE(windows(p).section("; ", 0, 0), QString("1:0,444 3840x96"));
        auto shown = [&p](std::size_t i) {
            const JxKYRWindow &w = *p.m_vecWindow[i];
            return QString("%1 %2 %3x%4@%5")
                .arg(w.Window_CropStatus)
                .arg(w.Window_Source)
                .arg(w.Window_SourceW)
                .arg(w.Window_SourceH)
                .arg(w.Window_SourceFreq);
        };
        QCOMPARE(shown(1), QString("0 9 0x0@0"));          // the crop's missing source
        QCOMPARE(shown(2), QString("0 1 1280x1024@60"));   // the VGA source's live signal
        QCOMPARE(shown(3), QString("1 3 0x0@0"));          // its crop is still enabled
        QCOMPARE(shown(4), QString("0 0 1920x1080@60"));   // no such crop: the first source
        QCOMPARE(w1.Window_Rotation, uint16_t(0));
        QCOMPARE(w2.Window_Rotation, uint16_t(0));
        QCOMPARE(w3.Window_Rotation, uint16_t(2));
        QCOMPARE(w1.Window_Transparent, uint16_t(100));
        QCOMPARE(w1.Window_AudioVolume, uint16_t(100));

        // 11: levels 7, 7, 0, 1, 9 become a permutation, the out-of-range
        // ones on top in the order of their old levels.
        QList<int> levels;
        for (const auto &w : p.m_vecWindow)
            levels << w->Window_Level;
        QCOMPARE(levels, (QList<int>{2, 3, 0, 1, 4}));

        // 12: picture values at their maxima; an unknown colour temperature type is 0.
        QCOMPARE(dump(p).section('\n', -2, -1), QString("pic 100 200 150 3 100 10 255 254 253\ntemp type 0"));

        // The processor-wide settings.
        QCOMPARE(ctl->LCDLanguage, uint16_t(1));
        QCOMPARE(ctl->VGA_X, int16_t(-200));
        QCOMPARE(ctl->VGA_Y, int16_t(120));
        QCOMPARE(ctl->UserMode_Ord, uint16_t(0));
        QCOMPARE(ctl->TestPattern, uint16_t(0));

        // What is within every limit stays as it is.
        const QString once = dump(p);
        ctl->ClampCurrentParas();
        QCOMPARE(dump(p), once);
    }

    // A crop is held to the picture that arrives while one does (within what
    // its input type carries), and to what the input type carries while none
    // does: what a connect leaves, a start (no picture arriving) keeps.
    void cropLimitsOutliveThePicture_data()
    {
        QTest::addColumn<int>("signalW");   // the live picture, 0 for none
        QTest::addColumn<int>("signalH");
        QTest::addColumn<QString>("connected");   // the crop after the connect's re-clamp
        QTest::newRow("picture larger than the EDID") << 1920 << 1080 << "0,0 1920x1080";
        QTest::newRow("picture larger than the type carries") << 5000 << 3000 << "0,0 3840x2160";
        QTest::newRow("picture smaller than the crop") << 800 << 600 << "0,0 800x600";
        QTest::newRow("picture smaller than any crop") << 32 << 32 << "0,0 3840x2160";
        QTest::newRow("no picture") << 0 << 0 << "0,0 3840x2160";
    }
    void cropLimitsOutliveThePicture()
    {
        QFETCH(int, signalW);
        QFETCH(int, signalH);
        QFETCH(QString, connected);
        auto ctl = makeController(kPlain);
        JxKYRModeParas &p = *ctl->CurrentMode;
        JxKYRSource &hdmi = *p.m_vecSource[0];
        hdmi.Source_EDIDW = 640, hdmi.Source_EDIDH = 480, hdmi.Source_EDIDFreq = 60;
        hdmi.Signal_W = uint16_t(signalW), hdmi.Signal_H = uint16_t(signalH), hdmi.Signal_Freq = signalW ? 60 : 0;
        *p.m_vecCrop[0] = JxKYRCrop(0, 0, 100, 20, 6000, 6000, true, L"wide");
        auto crop = [&p] {
            const JxKYRCrop &c = *p.m_vecCrop[0];
            return QString("%1 %2").arg(c.Crop_Status).arg(rect(c.Crop_X, c.Crop_Y, c.Crop_W, c.Crop_H));
        };
        ctl->ClampCurrentParas();
        QCOMPARE(crop(), "1 " + connected);
        // The next start: no picture arrives.
        hdmi.Signal_W = hdmi.Signal_H = hdmi.Signal_Freq = 0;
        ctl->ClampCurrentParas();
        QCOMPARE(crop(), "1 " + connected);
    }

    // Limits that contradict each other (a processor reporting a largest
    // screen below its smallest) give the largest, and a second re-clamp
    // changes nothing.
    void contradictoryLimitsSettle()
    {
        auto ctl = makeController(kPlain);
        ctl->DeviceCaps->Max_Width = 32;
        ctl->DeviceCaps->Range_LED_W_Min = 2160;
        ctl->FitToCapabilities();
        const QString once = dump(*ctl->CurrentMode);
        QCOMPARE(ctl->CurrentMode->LED_W, uint16_t(32));
        ctl->FitToCapabilities();
        QCOMPARE(dump(*ctl->CurrentMode), once);
    }

    void edidHeightKeepsTheMinimum()
    {
        // 50 000 000 / 3840 / 60 = 217 lines, below the minimum of 480.
        auto ctl = makeController(kPlain);
        JxKYRSource &dp = *ctl->CurrentMode->m_vecSource[0];
        dp.Source_Type = 1;
        dp.Source_EDIDW = 3840, dp.Source_EDIDH = 2160, dp.Source_EDIDFreq = 60;
        ctl->ClampToCapabilities(ctl->CurrentMode.get());
        QCOMPARE(QString("%1x%2@%3").arg(dp.Source_EDIDW).arg(dp.Source_EDIDH).arg(dp.Source_EDIDFreq),
                 QString("3840x480@60"));
    }

    void reclampNothingWithoutParameters()
    {
        auto ctl = makeController(kPlain);
        ctl->ClampToCapabilities(nullptr);
        ctl->CurrentMode.reset();
        ctl->LCDLanguage = 7;
        ctl->ClampCurrentParas();
        QCOMPARE(ctl->LCDLanguage, uint16_t(1));   // the settings are still checked
    }

    void ledSize_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("expected");
        QTest::newRow("width above the maximum") << int(kPlain) << 5000 << 500 << "3840x500";
        QTest::newRow("width off the step") << int(kPlain) << 1001 << 1000 << "1000x1000";
        QTest::newRow("width below the minimum") << int(kPlain) << 20 << 1000 << "64x1000";
        QTest::newRow("area caps the height") << int(kPlain) << 1920 << 2000 << "1920x1080";
        QTest::newRow("height below the minimum") << int(kPlain) << 1920 << 10 << "1920x64";
        QTest::newRow("cards: 995 000 stays within 996 000") << int(kCards) << 500 << 1990 << "500x1990";
        QTest::newRow("cards: 1 000 000 becomes 996 000 / 500") << int(kCards) << 500 << 2000 << "500x1992";
        QTest::newRow("cards: wider than tall is left") << int(kCards) << 1000 << 1000 << "1000x1000";
        QTest::newRow("splice range steps of 8 and 4") << int(kSplice) << 1001 << 1083 << "1000x1080";
    }

    void ledSize()
    {
        QFETCH(int, type);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, expected);
        auto ctl = makeController(uint16_t(type));
        JxKYRModeParas &p = *ctl->CurrentMode;
        p.LED_W = uint16_t(width);
        p.LED_H = uint16_t(height);
        ctl->ClampToCapabilities(&p);
        QCOMPARE(QString("%1x%2").arg(p.LED_W).arg(p.LED_H), expected);
    }

    void spliceMode_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("outputs");
        const QString rows = "0,0 1920x544; 0,544 1920x536";
        const QString columns = "0,0 960x1080; 960,0 960x1080";
        QTest::newRow("two by two not allowed: the first allowed") << int(kSplice) << 1 << 2 << rows;
        QTest::newRow("columns allowed: kept") << int(kSplice) << 3 << 3 << columns;
        QTest::newRow("no mode: the first allowed") << int(kSplice) << 0 << 2 << rows;
        QTest::newRow("mode 17: no such bit") << int(kSplice) << 17 << 2 << rows;
        QTest::newRow("no splice range: no mode") << int(kPlain) << 3 << 0 << columns;
    }

    void spliceMode()
    {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(int, expected);
        QFETCH(QString, outputs);
        auto ctl = makeController(uint16_t(type));
        JxKYRModeParas &p = *ctl->CurrentMode;
        columnsOn1920(p);
        p.LED_Mode = uint16_t(mode);
        ctl->ClampToCapabilities(&p);
        QCOMPARE(int(p.LED_Mode), expected);
        QCOMPARE(checks::outputs(p), outputs);
    }

    void settings_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("expected");
        QTest::newRow("bit not set: the highest set") << 0b0011 << 5 << 1;
        QTest::newRow("bit set: kept") << 0b0101 << 2 << 2;
        QTest::newRow("index 16 is never set") << 0b0101 << 16 << 2;
        QTest::newRow("no language: unchanged") << 0 << 5 << 5;
        QTest::newRow("bit 15") << 0x8000 << 0 << 15;
    }

    void settings()
    {
        QFETCH(int, mask);
        QFETCH(int, language);
        QFETCH(int, expected);
        auto ctl = makeController(kPlain);
        ctl->DeviceCaps->Range_LCD_LanType = uint16_t(mask);
        ctl->LCDLanguage = uint16_t(language);
        ctl->UserMode_Ord = 8;   // the last of eight: kept
        ctl->TestPattern = 12;
        ctl->VGA_X = 300;
        ctl->VGA_Y = -1;
        ctl->CheckKYRSettings();
        QCOMPARE(int(ctl->LCDLanguage), expected);
        QCOMPARE(ctl->UserMode_Ord, uint16_t(8));
        QCOMPARE(ctl->TestPattern, uint16_t(12));
        QCOMPARE(ctl->VGA_X, int16_t(300));
        QCOMPARE(ctl->VGA_Y, int16_t(0));
    }

    // ---- splice step and default layout ----------------------------------------------

    void updateLEDSplic_data()
    {
        QTest::addColumn<int>("fromMode");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("after");
        const QString columns = "0,0 960x1080; 960,0 960x1080";
        const QString rows = "0,0 1920x544; 0,544 1920x536";
        const QString whole = "0,0 1920x1080; 0,0 1920x1080";
        QTest::newRow("new mode splits") << 3 << columns << 2 << 1920 << 1080 << rows;
        QTest::newRow("columns: new width splits") << 3 << columns << 3 << 1600 << 1080
                                                   << "0,0 800x1080; 800,0 800x1080";
        QTest::newRow("columns: new height resizes") << 3 << columns << 3 << 1920 << 720
                                                     << "0,0 960x720; 960,0 960x720";
        QTest::newRow("rows: new width resizes") << 2 << rows << 2 << 1600 << 1080
                                                 << "0,0 1600x544; 0,544 1600x536";
        QTest::newRow("rows: new height splits") << 2 << rows << 2 << 1920 << 720
                                                 << "0,0 1920x360; 0,360 1920x360";
        QTest::newRow("copies: both change, the width rule runs") << 4 << whole << 4 << 1600 << 720
                                                                  << "0,0 1600x1080; 0,0 1600x1080";
        QTest::newRow("no mode: only stored") << 0 << columns << 0 << 1600 << 720 << columns;
    }

    void updateLEDSplic()
    {
        QFETCH(int, fromMode);
        QFETCH(QString, before);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, after);
        auto ctl = makeController(kSplice);
        JxKYRModeParas &p = *ctl->CurrentMode;
        columnsOn1920(p);
        p.LED_Mode = uint16_t(fromMode);
        for (int i = 0; i < 2; ++i) {
            const QStringList r = before.split("; ")[i].split(QRegularExpression("[ ,x]"));
            *p.m_vecOutput[i] = JxKYROutput(uint16_t(i), r[0].toUShort(), r[1].toUShort(), r[2].toUShort(),
                                             r[3].toUShort());
        }
        SplicRange range;
        QVERIFY(ctl->GetSplicRange(uint16_t(width), uint16_t(height), range, 0));
        const QString layout = windows(p);
        ctl->UpdateLEDSplic(&range, &p, uint16_t(mode), uint16_t(width), uint16_t(height), false);
        QCOMPARE(QString("%1 %2x%3").arg(p.LED_Mode).arg(p.LED_W).arg(p.LED_H),
                 QString("%1 %2x%3").arg(mode).arg(width).arg(height));
        QCOMPARE(outputs(p), after);
        QCOMPARE(windows(p), layout);   // no reset asked for
    }

    void updateLEDSplicResetsLayoutOnlyOnChange()
    {
        auto ctl = makeController(kSplice);
        JxKYRModeParas &p = *ctl->CurrentMode;
        columnsOn1920(p);
        for (const auto &w : p.m_vecWindow)
            setWindow(*w, 1, 0, 0, 0);
        const QString untouched = windows(p);
        SplicRange range;
        QVERIFY(ctl->GetSplicRange(1920, 1080, range, 0));

        ctl->UpdateLEDSplic(&range, &p, 3, 1920, 1080, true);
        QCOMPARE(windows(p), untouched);

        ctl->UpdateLEDSplic(&range, &p, 3, 1920, 1200, true);
        QCOMPARE(windows(p), QString("1:0,0 1920x1200; 0:0,0 640x400; 0:640,400 640x400; 0:1280,800 640x400"));
        QCOMPARE(p.Window_Mode, uint16_t(1));   // the highest of window modes 0 and 1
    }

    void resetWindowLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("four windows: thirds") << 1920 << 1080 << 4
                                              << "1:0,0 1920x1080; 0:0,0 640x360; 0:640,360 640x360; "
                                                 "0:1280,720 640x360";
        QTest::newRow("five windows: quarters") << 1920 << 1080 << 5
                                                << "1:0,0 1920x1080; 0:0,0 480x270; 0:480,270 480x270; "
                                                   "0:960,540 480x270; 0:1440,810 480x270";
        QTest::newRow("three windows: halves") << 1920 << 1080 << 3
                                               << "1:0,0 1920x1080; 0:0,0 960x540; 0:960,540 960x540";
        QTest::newRow("two windows: halves") << 1920 << 1080 << 2 << "1:0,0 1920x1080; 0:0,0 960x540";
        QTest::newRow("steps below the minimum size") << 200 << 150 << 3
                                                      << "1:0,0 200x150; 0:0,0 128x96; 0:0,0 128x96";
        QTest::newRow("one window") << 1920 << 1080 << 1 << "1:0,0 1920x1080";
    }

    void resetWindowLayout()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, count);
        QFETCH(QString, expected);
        auto ctl = makeController(kSplice);
        JxKYRModeParas *p = ctl->CurrentMode.get();
        p->LED_W = uint16_t(width);
        p->LED_H = uint16_t(height);
        p->m_vecWindow.clear();
        for (int i = 0; i < count; ++i) {
            p->m_vecWindow.push_back(std::make_unique<JxKYRWindow>());
            setWindow(*p->m_vecWindow.back(), 1, 0, 0, uint16_t(i));
        }
        ctl->ResetWindowLayout(&p);
        QCOMPARE(windows(*p), expected);
        QCOMPARE(p->Window_Mode, uint16_t(1));
    }

    // ---- the logo check ------------------------------------------------------------------

    void logo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<QString>("types");
        QTest::addColumn<int>("expected");
        QTest::newRow("size and type right") << "logo.bmp" << "bmp" << 64 << 48 << false << "bmp" << 0;
        QTest::newRow("one pixel too wide") << "logo.bmp" << "bmp" << 65 << 48 << false << "bmp" << RC_LOGO_SIZE;
        QTest::newRow("one pixel too low") << "logo.bmp" << "bmp" << 64 << 47 << false << "bmp" << RC_LOGO_SIZE;
        QTest::newRow("type not listed") << "logo.png" << "png" << 64 << 48 << false << "bmp, jpg" << RC_LOGO_TYPE;
        QTest::newRow("second listed type") << "logo.jpg" << "jpg" << 64 << 48 << false << "bmp, jpg" << 0;
        QTest::newRow("truncated bmp") << "logo.bmp" << "bmp" << 64 << 48 << true << "bmp" << RC_FILE_OPEN_FAILED;
        QTest::newRow("truncated png") << "logo.png" << "png" << 64 << 48 << true << "png" << RC_FILE_OPEN_FAILED;
        QTest::newRow("truncated jpeg") << "logo.jpg" << "jpg" << 64 << 48 << true << "jpg" << RC_FILE_OPEN_FAILED;
        QTest::newRow("not a picture") << "notes.bmp" << "text" << 0 << 0 << false << "bmp" << RC_FILE_OPEN_FAILED;
        QTest::newRow("missing file") << "absent.bmp" << "none" << 0 << 0 << false << "bmp" << RC_FILE_OPEN_FAILED;
        QTest::newRow("no extension") << "logo" << "bmp" << 64 << 48 << false << "bmp" << RC_LOGO_TYPE;
        QTest::newRow("type in capitals") << "logo.bmp" << "bmp" << 64 << 48 << false << "BMP" << 0;
        QTest::newRow("file name in capitals") << "LOGO.BMP" << "bmp" << 64 << 48 << false << "bmp" << 0;
        QTest::newRow("no types: the controller's bmp") << "LOGO.BMP" << "bmp" << 64 << 48 << false << "" << 0;
        QTest::newRow("no types: png refused") << "logo.png" << "png" << 64 << 48 << false << "" << RC_LOGO_TYPE;
        QTest::newRow("content decides the format") << "photo.bmp" << "png" << 64 << 48 << false << "bmp" << 0;
    }

    void logo()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, truncate);
        QFETCH(QString, types);
        QFETCH(int, expected);
        const std::wstring path = picture(file, kind, width, height, truncate);
        LogoLimits limits = logoLimits(64, 48, types.toStdWString());
        limits.GrayType = 2;   // plays no part
        auto ctl = makeController(kPlain);
        QCOMPARE(ctl->CheckLOGOFile(path, limits), expected);
    }

    void logoTypeOfTheFamily()
    {
        PngLogoController ctl(kPlain, 0, kBaseFamily, true);
        const LogoLimits limits = logoLimits(32, 32);
        QCOMPARE(ctl.CheckLOGOFile(picture("logo.png", "png", 32, 32, false), limits), 0);
        QCOMPARE(ctl.CheckLOGOFile(picture("logo.bmp", "bmp", 32, 32, false), limits), RC_LOGO_TYPE);
    }

    void pictureReadsContentWhole()
    {
        JxPicture picture;
        QVERIFY(picture.Load(this->picture("photo.bmp", "png", 33, 17, false)));
        QCOMPARE(QString::fromStdString(picture.GetFormat()), QString("png"));
        QCOMPARE(picture.GetWidth(), 33u);
        QCOMPARE(picture.GetHeight(), 17u);
        QVERIFY(picture.GetLastError().empty());

        QVERIFY(!picture.Load(this->picture("cut.bmp", "bmp", 33, 17, true)));
        QVERIFY(!picture.IsValid());
        QCOMPARE(picture.GetWidth(), 0u);
        QVERIFY(!picture.GetLastError().empty());
        QVERIFY(picture.GetFormat().empty());

        // An OS/2 bitmap: the old 12-byte header with 16-bit sizes, 2 x 2 at
        // 24 bits, rows padded to 8 bytes.
        QByteArray os2 = QByteArray::fromHex("424D2A000000000000001A0000000C0000000200020001001800")
                         + QByteArray(16, '\x7F');
        const QString path = m_pictures.filePath("os2.bmp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(os2);
        file.close();
        QVERIFY2(picture.Load(path.toStdWString()), qPrintable(QString::fromStdWString(picture.GetLastError())));
        QCOMPARE(picture.GetWidth(), 2u);
        QVERIFY(file.resize(os2.size() - 1));
        QVERIFY(!picture.Load(path.toStdWString()));

        // A JPEG whose end-of-image marker is cut off: the image reader
        // still decodes it, the picture is not whole.
        const std::wstring jpeg = this->picture("cut.jpg", "jpg", 320, 240, false);
        QVERIFY(picture.Load(jpeg));
        QFile cut(QString::fromStdWString(jpeg));
        QVERIFY(cut.resize(cut.size() - 2));
        QVERIFY(!picture.Load(jpeg));
    }

    // A 35-byte GIF whose header declares 10799 x 22560 pixels (about 1 GB
    // once decoded): the logo check compares the declared size with the
    // model's before it decodes anything, and refuses it at once. Without
    // a size to match, a declaration beyond the decoding limit is refused
    // the same way.
    void declaredSizeIsCheckedBeforeDecoding()
    {
        const QByteArray gif = QByteArray::fromHex("474946383961" "2f2a2058" "800000" "000000ffffff"
                                                   "2c000000002f2a205800" "02" "024c01" "00" "3b");
        QCOMPARE(gif.size(), 35);
        const QString path = m_pictures.filePath("huge.gif");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gif);
        file.close();
        const LogoLimits limits = logoLimits(320, 240, L"gif png");
        auto ctl = makeController(kPlain);
        // The image readers are found once per process; a dialog has done
        // that long before.
        QCOMPARE(ctl->CheckLOGOFile(picture("warm.png", "png", 320, 240, false), limits), 0);

        struct rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        JxPicture huge;
        const int result = ctl->CheckLOGOPicture(path.toStdWString(), limits, huge);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        struct rusage after{};
        getrusage(RUSAGE_SELF, &after);
        QCOMPARE(result, RC_LOGO_SIZE);
        QVERIFY(huge.SizeDiffers() && !huge.GetImage());
        QVERIFY2(took.count() < 50000, qPrintable(QString("%1 us").arg(took.count())));
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 20 * 1024,
                 qPrintable(QString("peak memory grew by %1 KiB").arg(after.ru_maxrss - before.ru_maxrss)));
        qInfo("35-byte GIF of 10799 x 22560 refused in %lld us, peak memory +%ld KiB", (long long)took.count(),
              after.ru_maxrss - before.ru_maxrss);

        QVERIFY(!huge.Load(path.toStdWString()));
        QCOMPARE(QString::fromStdWString(huge.GetLastError()), QString("the picture is too large"));
        getrusage(RUSAGE_SELF, &after);
        QVERIFY(after.ru_maxrss - before.ru_maxrss < 20 * 1024);
    }

    // A logo file far larger than its picture can be (a PNG of the right
    // size with 4 MiB of junk behind it) is refused by its size, before it is
    // read through.
    void logoFileLargerThanItsPicture()
    {
        const LogoLimits limits = logoLimits(64, 48, L"png");
        auto ctl = makeController(kPlain);
        const std::wstring path = picture("padded.png", "png", 64, 48, false);
        QCOMPARE(ctl->CheckLOGOFile(path, limits), 0);
        QFile file(QString::fromStdWString(path));
        QVERIFY(file.resize(file.size() + 4 * 1024 * 1024));
        QCOMPARE(ctl->CheckLOGOFile(path, limits), RC_FILE_OPEN_FAILED);
        JxPicture picture;
        QVERIFY(!picture.Load(path));
        QCOMPARE(QString::fromStdWString(picture.GetLastError()), QString("the file is larger than its picture can be"));
    }

    // A picture that passes the check is handed out decoded, so whoever
    // shows it does not read the file again.
    void checkedPictureIsHandedOut()
    {
        const LogoLimits limits = logoLimits(64, 48, L"png");
        auto ctl = makeController(kPlain);
        JxPicture logo;
        QCOMPARE(ctl->CheckLOGOPicture(picture("logo.png", "png", 64, 48, false), limits, logo), 0);
        QVERIFY(logo.GetImage());
        QCOMPARE(logo.GetImage()->size(), QSize(64, 48));
        QCOMPARE(ctl->CheckLOGOPicture(picture("logo.png", "png", 65, 48, false), limits, logo), RC_LOGO_SIZE);
        QVERIFY(!logo.GetImage());
    }

    // A 67-byte bitmap whose header declares a top-down picture of 16 x
    // 15916260 at 16 bits (about a gigabyte once decoded). The check refuses
    // it without decoding it (the image reader reads no size from such a
    // header): the reader would allocate and fill the whole declared
    // picture first.
    void pictureCutShortIsNotDecoded()
    {
        const QByteArray bmp = QByteArray::fromHex(
            "424df6000000000000f7000000f028000000100000001c230dff01001000030000005dc0000000007c7c7c7c7c"
            "4e7c7c7c7c7c907c7c7c7c0dff7cffff5f607cb1b6bb");
        const QString path = m_pictures.filePath("tall.bmp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bmp);
        file.close();

        struct rusage before{};
        getrusage(RUSAGE_SELF, &before);
        JxPicture picture;
        QVERIFY(!picture.Load(path.toStdWString()));
        QCOMPARE(QString::fromStdWString(picture.GetLastError()), QString("the picture's size cannot be read"));
        struct rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // ru_maxrss is in KiB; decoding would have added about 1 GiB.
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 256 * 1024,
                 qPrintable(QString("peak memory grew by %1 KiB").arg(after.ru_maxrss - before.ru_maxrss)));
    }
};

QTEST_GUILESS_MAIN(ChecksTest)
#include "checks_test.moc"
