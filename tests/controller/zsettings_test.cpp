// Single values of a fourth-family processor against the emulator: every
// setter's one-word write (payload worked out by hand from the register map)
// followed by the apply and nothing else; the LCD language the model does not
// offer, the audio window, the actions with their read-back, the boot logo as
// the device file "LOGO" and the stored picture with its length checked
// before it is read. Then the audio choices made in the records alone.

#include "zcontroller_fixture.h"

#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using zfixture::apply;
using zfixture::reread;

namespace {

// Each value is one case of runSetter. Besides the plain setters, some cases are edge cases: a
// volume wider than a byte, an Audio_Output beyond the window count, and a closed audio window.
enum Setter {
    LcdLanguage, LcdBrightness, KeyLockOn, KeyLockOff, WifiHide, WifiShow, Brightness, Contrast, Sharpness,
    Saturation, ColorType, ColorR, ColorG, ColorB, Volume, VolumeAboveByte, VolumeOutputBeyond, AudioWindow,
    AudioWindowBeyond, AudioWindowClosed, OutputSwitch, Effect, Pattern
};

// Each value is one case of runAction. In actions_data every action is paired with the bytes it
// sends and with whether the whole record is read back afterwards.
enum Action { FactoryReset, CastSwitch, EdidReset, PictureDefaults, VgaDdc, VgaAdc };

// Puts the value into the records and calls the setter.
int runSetter(Setter s, JxZController &c)
{
    // p refers to the controller's own current mode, so the values set here are the ones the
    // setter then reads and encodes.
    JxKYRModeParas &p = *c.CurrentMode;
    switch (s) {
    case LcdLanguage: c.LCDLanguage = 3; return c.SetLCDLanguage();
    case LcdBrightness: c.LCDBrightness = 80; return c.SetLCDBrightness();
    case KeyLockOn: c.Keyboard_Lock = true; return c.SetKeyboardLock();
    case KeyLockOff: c.Keyboard_Lock = false; return c.SetKeyboardLock();
    case WifiHide: c.WIFI_Hide = true; return c.SetWIFIHide();
    case WifiShow: c.WIFI_Hide = false; return c.SetWIFIHide();
    case Brightness: p.Birghtness = 75; return c.SetBrightness();
    case Contrast: p.Contrast = 66; return c.SetContrast();
    case Sharpness: p.Sharpness = 9; return c.SetSharpness();
    case Saturation: p.Saturation = 33; return c.SetSaturation();
    case ColorType: p.ColorTemp_Type = 3; return c.SetColorTempType();
    case ColorR: p.ColorTemp_R = 100; return c.SetColorTempR();
    case ColorG: p.ColorTemp_G = 90; return c.SetColorTempG();
    case ColorB: p.ColorTemp_B = 45; return c.SetColorTempB();
    // Audio_Output 1 selects window 1. Its word 20 lies at 0x8E0 + 26 + 20 = 0x90E. Volume 30 is
    // 0x1E, and the sound flag puts bit 15 in the high byte, giving "1E 80".
    case Volume:
        p.Audio_Output = 1;
        p.m_vecWindow[1]->Window_AudioVolume = 30, p.m_vecWindow[1]->Window_AudioStatus = true;
        return c.SetAudioVolume();
    // Window 2's word 20 is at 0x8E0 + 52 + 20 = 0x928. 300 is 0x12C, so only 0x2C is sent, and
    // with the sound off the high byte is 00.
    case VolumeAboveByte:
        p.Audio_Output = 2;
        p.m_vecWindow[2]->Window_AudioVolume = 300, p.m_vecWindow[2]->Window_AudioStatus = false;
        return c.SetAudioVolume();
    case VolumeOutputBeyond:
        // With three windows left, Audio_Output 7 names no window. The volume is taken from window
        // 0 (word 20 at 0x8F4): 50 is 0x32, plus bit 15, giving "32 80".
        p.m_vecWindow.resize(3);
        p.Audio_Output = 7;
        p.m_vecWindow[0]->Window_AudioVolume = 50, p.m_vecWindow[0]->Window_AudioStatus = true;
        return c.SetAudioVolume();
    case AudioWindow: p.Audio_Output = 2, p.m_vecWindow[2]->Window_Status = 1; return c.SetAudioWindow();
    // The comma operator first shrinks the list to three windows and then sets the out-of-range
    // output. The expected write is 0, and Audio_Output becomes 0.
    case AudioWindowBeyond: p.m_vecWindow.resize(3), p.Audio_Output = 7; return c.SetAudioWindow();
    // Window 3 exists but its status is 0, so the audio window sent is 0, the same as for a
    // missing window.
    case AudioWindowClosed: p.Audio_Output = 3, p.m_vecWindow[3]->Window_Status = 0; return c.SetAudioWindow();
    case OutputSwitch: p.Output_Status = 0; return c.SetOutputStatus();
    case Effect: p.SwitchEffect = 5; return c.SetSwitchEffect();
    case Pattern: c.TestPattern = 4; return c.SetTestPattern();
    }
    // This is reached only for a value outside the enum, and -1 then fails the test's RC_OK
    // comparison.
    return -1;
}

int runAction(Action a, JxZController &c)
{
    switch (a) {
    case FactoryReset: return c.FactoryResetDSP();
    case CastSwitch: return c.SwitchCastDevice();
    case EdidReset: return c.ResetEDID();
    case PictureDefaults: return c.ResetPicQuality();
    case VgaDdc: return c.WriteVGADDC();
    case VgaAdc: return c.CorrectVGAADC();
    }
    // As in runSetter, an unknown action gives -1, which matches no status the tests expect.
    return -1;
}

// A 24-bit BMP of w x h pixels: the picture check reads it whatever the
// file's name says.
QByteArray bmp(int w, int h)
{
    // Each pixel row is padded to a multiple of four bytes. For example, w = 3 gives 9 bytes,
    // rounded up to 12; w = 320 gives 960, which is already aligned.
    const int row = (w * 3 + 3) / 4 * 4;
    // The 54 bytes are the 14-byte file header plus the 40-byte info header. For 320 x 240 this
    // gives 54 + 960 * 240 = 230 454 bytes, the size writeLogo splits into 15 pieces.
    const int size = 54 + row * h;
    QByteArray b(size, '\0');
    // This writes v little-endian at offset at, which is the byte order of BMP header fields.
    auto put32 = [&b](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(size));
    // The pixel data starts right after both headers, at offset 54. The value 40 at offset 14 is
    // the size of the info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    // Byte 26 sets one colour plane and byte 28 sets 24 bits per pixel. Width and height are at
    // offsets 18 and 22.
    b[26] = 1;
    b[28] = 24;
    put32(34, uint32_t(row * h));
    // Filling the pixels with a varying pattern lets the test compare the stored file byte for
    // byte, so a reordered or dropped piece shows up.
    for (int i = 54; i < size; ++i)
        b[i] = char(i * 7);
    return b;
}

// This copies the bytes into the element type used by the emulator's stored file, so the two can
// be compared with ==.
std::vector<uint8_t> bytesOf(const QByteArray &a)
{
    return std::vector<uint8_t>(a.begin(), a.end());
}

} // namespace

// Registering the enums with Qt's meta-type system is what allows QTest::addColumn<Setter> and
// QFETCH(Setter, …) to carry them.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Action)

class ZControllerSettingsTest : public QObject, public zfixture::Bench
{
    Q_OBJECT

public:
    ZControllerSettingsTest() : Bench(Lines::Payload) {}

private:
    // Windows 0 .. count-1 with volumes 10, 11, ..; window 1 silent, window
    // 3 closed; the mode's own sound on at 5.
    JxKYRModeParas &audioWindows(int count, int audioOutput)
    {
        // count must not exceed the number of windows the mode already has. A larger resize adds
        // empty pointers, which the loop below would dereference.
        JxKYRModeParas &p = mode();
        p.m_vecWindow.resize(size_t(count));
        for (int w = 0; w < count; ++w) {
            // Every window is open except window 3; window 1 is open but has its sound off.
            // Volumes start at 10 + w, so any changed volume identifies its window.
            p.m_vecWindow[w]->Window_Status = w == 3 ? 0 : 1;
            p.m_vecWindow[w]->Window_AudioVolume = uint16_t(10 + w);
            p.m_vecWindow[w]->Window_AudioStatus = w != 1;
        }
        p.Audio_Output = uint16_t(audioOutput);
        // The mode's own sound is on at volume 5. This is the baseline setCurAudio checks to see
        // whether the mode's sound, rather than a window's, was chosen.
        p.Audio_Status = true, p.Audio_Volume = 5;
        return p;
    }

private slots:
    void init()
    {
        QString error;
        // The bench is started before every test function; if it fails to start, the test fails
        // with the error text the bench returns.
        QVERIFY2(start(false, &error), qPrintable(error));
    }
    void cleanup() { stop(); }

    // ---- one word each -----------------------------------------------------------------

    void setters_data()
    {
        QTest::addColumn<Setter>("setter");
        QTest::addColumn<QString>("write");       // the one block write
        QTest::addColumn<int>("audioOutput");     // Audio_Output afterwards (-1: not looked at)
        // Each expected write begins with 0x60, the command that settersFailing faults. The
        // register address follows, low byte first, and the last two bytes are the word, low byte
        // first (0x0003 here).
        QTest::newRow("LCD language 3 at 0x300") << LcdLanguage << "60 00 03 00 00 02 00 00 00 03 00" << -1;
        QTest::newRow("LCD brightness 80 at 0x302") << LcdBrightness << "60 02 03 00 00 02 00 00 00 50 00" << -1;
        QTest::newRow("key lock: exactly 1") << KeyLockOn << "60 04 03 00 00 02 00 00 00 01 00" << -1;
        QTest::newRow("key lock off: exactly 0") << KeyLockOff << "60 04 03 00 00 02 00 00 00 00 00" << -1;
        QTest::newRow("WiFi hidden") << WifiHide << "60 06 03 00 00 02 00 00 00 01 00" << -1;
        QTest::newRow("WiFi shown") << WifiShow << "60 06 03 00 00 02 00 00 00 00 00" << -1;
        QTest::newRow("brightness 75 at 0x880") << Brightness << "60 80 08 00 00 02 00 00 00 4B 00" << -1;
        QTest::newRow("contrast 66 at 0x882") << Contrast << "60 82 08 00 00 02 00 00 00 42 00" << -1;
        QTest::newRow("sharpness 9 at 0x884") << Sharpness << "60 84 08 00 00 02 00 00 00 09 00" << -1;
        QTest::newRow("saturation 33 at 0x886") << Saturation << "60 86 08 00 00 02 00 00 00 21 00" << -1;
        QTest::newRow("colour temperature type 3") << ColorType << "60 88 08 00 00 02 00 00 00 03 00" << -1;
        QTest::newRow("red 100") << ColorR << "60 8A 08 00 00 02 00 00 00 64 00" << -1;
        QTest::newRow("green 90") << ColorG << "60 8C 08 00 00 02 00 00 00 5A 00" << -1;
        QTest::newRow("blue 45") << ColorB << "60 8E 08 00 00 02 00 00 00 2D 00" << -1;
        // Word 20 of window 1 (0x8E0 + 26 + 20): volume 30, bit 15 sound on.
        QTest::newRow("volume of window 1") << Volume << "60 0E 09 00 00 02 00 00 00 1E 80" << 1;
        // Window 2 (0x928): only the volume's low byte travels; sound off.
        QTest::newRow("volume 300 of window 2") << VolumeAboveByte << "60 28 09 00 00 02 00 00 00 2C 00" << 2;
        // Audio_Output 7 with three windows: window 0's word 20 at 0x8F4;
        // Audio_Output itself stays.
        QTest::newRow("volume: Audio_Output 7 of 3 windows") << VolumeOutputBeyond << "60 F4 08 00 00 02 00 00 00 32 80"
                                                             << 7;
        // runSetter opens window 2 first, so 2 is sent and Audio_Output stays 2.
        QTest::newRow("audio window 2 at 0x840") << AudioWindow << "60 40 08 00 00 02 00 00 00 02 00" << 2;
        // Besides sending 0, the setter also resets Audio_Output in the record to 0, which the
        // third column checks.
        QTest::newRow("audio window 7 of 3 sends 0") << AudioWindowBeyond << "60 40 08 00 00 02 00 00 00 00 00" << 0;
        QTest::newRow("closed audio window sends 0") << AudioWindowClosed << "60 40 08 00 00 02 00 00 00 00 00" << 0;
        QTest::newRow("output switch off at 0x844") << OutputSwitch << "60 44 08 00 00 02 00 00 00 00 00" << -1;
        QTest::newRow("switch effect 5 at 0x846") << Effect << "60 46 08 00 00 02 00 00 00 05 00" << -1;
        QTest::newRow("test pattern 4 at 0x360") << Pattern << "60 60 03 00 00 02 00 00 00 04 00" << -1;
    }
    void setters()
    {
        QFETCH(Setter, setter);
        QFETCH(QString, write);
        QFETCH(int, audioOutput);
        QCOMPARE(runSetter(setter, ctrl()), RC_OK);
        // The device-type check, the word, the apply; no read-back.
        QCOMPARE(wire(), (QStringList{"info", write, apply()}));
        // Rows with -1 do not involve audio, so Audio_Output is not checked for them.
        if (audioOutput >= 0)
            QCOMPARE(int(ctrl().CurrentMode->Audio_Output), audioOutput);
    }

    // Not connected: nothing is sent; a refused write passes the device's
    // status on and is not applied.
    void settersFailing_data()
    {
        QTest::addColumn<Setter>("setter");
        // Each row is named after its enum's integer value. The subset covers system words,
        // picture words, the audio setters, the switch effect and the test pattern.
        for (Setter s : {LcdBrightness, KeyLockOn, Brightness, ColorB, Volume, AudioWindow, Effect, Pattern})
            QTest::newRow(QByteArray::number(int(s))) << s;
    }
    void settersFailing()
    {
        QFETCH(Setter, setter);
        // This runs while disconnected; requestCount then proves that not even the device-type
        // check went out.
        ctrl().Connected = false;
        QCOMPARE(runSetter(setter, ctrl()), RC_NOT_CONNECTED);
        QCOMPARE(dev().requestCount(), size_t(0));

        ctrl().Connected = true;
        // Faulting command 0x60 with status 4 makes the device refuse the write. The setter
        // returns that status unchanged.
        dev().addFault(emu::Fault::status(4).forCommand(0x60));
        QCOMPARE(runSetter(setter, ctrl()), 4);
        // Only two requests are logged, so no apply follows a refused write.
        QCOMPARE(wire().size(), 2);   // the type check and the refused write
    }

    void dynamicContrastIsNotOffered()
    {
        // RC_NOT_SUPPORTED is returned both connected and disconnected, so the refusal comes
        // before any connection check, and nothing is sent.
        QCOMPARE(ctrl().SetDyContrast(), RC_NOT_SUPPORTED);
        ctrl().Connected = false;
        QCOMPARE(ctrl().SetDyContrast(), RC_NOT_SUPPORTED);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // Without windows there is no sound register to write.
    void audioWithoutWindows()
    {
        // Audio_Output 3 is set with an empty window list. Both setters return RC_OK without
        // sending anything, not even the type check.
        ctrl().CurrentMode->m_vecWindow.clear();
        ctrl().CurrentMode->Audio_Output = 3;
        QCOMPARE(ctrl().SetAudioVolume(), RC_OK);
        QCOMPARE(ctrl().SetAudioWindow(), RC_OK);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // A language outside the model's mask is not sent: the record takes the
    // processor's language (the four system words read back) and the answer
    // is 7117.
    void lcdLanguageNotOffered_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<int>("after");
        QTest::newRow("bit 2 of mask 0x0003") << 2 << false << 1;
        QTest::newRow("language 16") << 16 << false << 1;
        QTest::newRow("read-back refused: unchanged") << 2 << true << 2;
    }
    void lcdLanguageNotOffered()
    {
        QFETCH(int, language);
        QFETCH(bool, readFails);
        QFETCH(int, after);
        // Mask 0x0003 allows only languages 0 and 1. Register 0x300 is preset to 1, so the
        // read-back gives the record 1.
        ctrl().DeviceCaps->Range_LCD_LanType = 0x0003;
        dev().writeRegisters(0x300, {0x01, 0x00});
        if (readFails)
            dev().addFault(emu::Fault::status(5).forCommand(0x61));
        ctrl().LCDLanguage = uint16_t(language);
        QCOMPARE(ctrl().SetLCDLanguage(), RC_LCD_LANGUAGE);
        // The read covers the four system words, 8 bytes from 0x300. No write and no apply follow.
        QCOMPARE(wire(), (QStringList{"info", "read 300 8"}));
        QCOMPARE(int(ctrl().LCDLanguage), after);
        // The emulator's register still holds 01 00, so the rejected language never reached the
        // device.
        QCOMPARE(registers(0x300, 2), QString("01 00"));
    }

    // ---- actions -----------------------------------------------------------------------

    void actions_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("status");    // the processor's answer to the action
        QTest::addColumn<QString>("bits");
        QTest::addColumn<bool>("rereads");
        QTest::newRow("factory reset") << FactoryReset << 0 << "A0 10 01 00 01" << true;
        // Even when the processor refuses the factory reset, the controller still reads the whole
        // record back.
        QTest::newRow("factory reset refused: read back all the same") << FactoryReset << 3 << "A0 10 01 00 01" << true;
        QTest::newRow("cast device") << CastSwitch << 0 << "A0 11 01 00 01" << true;
        QTest::newRow("cast device refused") << CastSwitch << 3 << "A0 11 01 00 01" << true;
        QTest::newRow("EDID reset") << EdidReset << 0 << "A0 10 02 00 02" << true;
        QTest::newRow("EDID reset refused: read back all the same") << EdidReset << 3 << "A0 10 02 00 02" << true;
        QTest::newRow("picture defaults") << PictureDefaults << 0 << "A0 10 10 00 10" << true;
        // Unlike the resets above, a refused picture-defaults action skips the read-back.
        QTest::newRow("picture defaults refused: no read") << PictureDefaults << 3 << "A0 10 10 00 10" << false;
        QTest::newRow("VGA DDC") << VgaDdc << 0 << "A0 10 08 00 08" << false;
        QTest::newRow("VGA ADC") << VgaAdc << 0 << "A0 10 04 00 04" << false;
        QTest::newRow("VGA ADC refused") << VgaAdc << 6 << "A0 10 04 00 04" << false;
    }
    void actions()
    {
        QFETCH(Action, action);
        QFETCH(int, status);
        QFETCH(QString, bits);
        QFETCH(bool, rereads);
        // A non-zero status faults command 0xA0, the command all of these actions send, so the
        // action is refused with that status.
        if (status)
            dev().addFault(emu::Fault::status(uint8_t(status)).forCommand(0xA0));
        // The record is set to 1 while the emulated processor holds 60. Brightness afterwards
        // therefore shows whether a read-back happened.
        ctrl().CurrentMode->Birghtness = 1;   // the fixture processor holds 60
        QCOMPARE(runAction(action, ctrl()), status);
        QStringList expected{"info", bits};
        if (rereads)
            expected << reread();
        QCOMPARE(wire(), expected);
        QCOMPARE(int(ctrl().CurrentMode->Birghtness), rereads ? 60 : 1);

        ctrl().Connected = false;
        // The log is cleared so that the following requestCount counts only what the disconnected
        // call sends.
        dev().clearLog();
        QCOMPARE(runAction(action, ctrl()), RC_NOT_CONNECTED);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // The pauses after the resets go through the shortenable sleep: at a
    // tenth of the real time the EDID reset still waits 80 ms before reading.
    void actionPauses()
    {
        // Pauses are scaled to 10 percent. The thresholds of 75 and 45 ms leave a little margin
        // under the scaled waits of the EDID reset and the factory reset.
        SetSleepScalePercent(10);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ctrl().ResetEDID(), RC_OK);
        QVERIFY2(timer.elapsed() >= 75, qPrintable(QString::number(timer.elapsed())));
        timer.restart();
        QCOMPARE(ctrl().FactoryResetDSP(), RC_OK);
        QVERIFY2(timer.elapsed() >= 45, qPrintable(QString::number(timer.elapsed())));
    }

    // ---- boot logo ----------------------------------------------------------------------

    void logoFileType() { QCOMPARE(ctrl().GetLOGOFileType(), std::wstring(L"png")); }

    // The picture at LogoPath is checked, then sent whole as device file
    // "LOGO" of type 3 in 16384-byte pieces; the stage shows the upload.
    void writeLogo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("boot.bmp");
        const QByteArray picture = bmp(320, 240);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(picture);
        }
        ctrl().LogoPath = path.toStdWString();
        // The limits match the picture written above, so the size and type checks pass and the
        // transfer takes place.
        LogoLimits limits;
        limits.Width = 320, limits.Height = 240, limits.FileTypes = L"bmp";

        std::vector<int> stages;
        float percent = 0;
        // The observer runs on each emulator request. Stages are sampled only on command 0xC0
        // requests; the progress percent is tracked as its maximum over all requests.
        dev().setObserver([&](const emu::RequestRecord &r) {
            if (r.command == 0xC0)
                stages.push_back(LoadProgress(ctrl().Progress.stage));
            percent = std::max(percent, LoadProgress(ctrl().Progress.percent));
        });
        QCOMPARE(ctrl().WriteLOGO(limits), RC_OK);
        dev().setObserver({});
        // The emulator's file store must now hold "LOGO" with type 3 and exactly the bytes of the
        // BMP.
        const auto stored = emu::getFile(dev(), "LOGO");
        QVERIFY(stored);
        QCOMPARE(int(stored->type), 3);
        QVERIFY(stored->bytes == bytesOf(picture));
        const QStringList sent = wire();
        QCOMPARE(sent.first(), QString("info"));
        // The upload opens with "file 01", sends each piece as "file 02" and finishes with "file
        // 03". The type check comes first of all.
        QCOMPARE(sent.at(1), QString("file 01 LOGO"));
        QCOMPARE(sent.last(), QString("file 03 LOGO"));
        // 230 454 bytes in pieces of 16 384: 15 chunks.
        QCOMPARE(sent.count("file 02 LOGO"), 15);
        // Every sampled request reported the logo-writing stage.
        QVERIFY(std::all_of(stages.begin(), stages.end(), [](int s) { return s == STEP_WRITE_LOGO; }));
        QVERIFY(percent > 50);   // the transfer reports its progress
    }

    // Every refusal before the transfer sends nothing; a refused close is 5105.
    void writeLogoRefused_data()
    {
        QTest::addColumn<QString>("file");      // written into the folder; empty: none
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("closeRefused");
        QTest::addColumn<int>("result");
        QTest::newRow("not connected") << "320x240" << false << false << RC_NOT_CONNECTED;
        // With an empty string no file is written, so the picture check cannot open the path and
        // returns its own code.
        QTest::newRow("missing file: the check's 1004") << "" << true << false << RC_FILE_OPEN_FAILED;
        QTest::newRow("wrong size") << "100x100" << true << false << RC_LOGO_SIZE;
        QTest::newRow("close refused") << "320x240" << true << true << RC_FILE_CLOSE_FAILED;
    }
    void writeLogoRefused()
    {
        QFETCH(QString, file);
        QFETCH(bool, connected);
        QFETCH(bool, closeRefused);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString path = dir.filePath("boot.bmp");
        if (!file.isEmpty()) {
            const QStringList size = file.split('x');
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bmp(size[0].toInt(), size[1].toInt()));
        }
        ctrl().LogoPath = path.toStdWString();
        ctrl().Connected = connected;
        emu::FileStoreFaults faults;
        // A non-zero close answer makes the device refuse "file 03". WriteLOGO returns
        // RC_FILE_CLOSE_FAILED and no LOGO file remains.
        faults.closeAnswer = closeRefused ? 1 : 0;
        emu::setFileStoreFaults(dev(), faults);
        LogoLimits limits;
        limits.Width = 320, limits.Height = 240, limits.FileTypes = L"bmp";
        QCOMPARE(ctrl().WriteLOGO(limits), result);
        QVERIFY(!emu::getFile(dev(), "LOGO"));
        // Only the refused-close case gets as far as sending requests. Every other refusal happens
        // before anything goes out.
        if (!closeRefused)
            QCOMPARE(dev().requestCount(), size_t(0));
    }

    // ---- stored picture ---------------------------------------------------------------------

    void deviceImage()
    {
        // The picture is 40 000 bytes with a repeating pattern, which is longer than one
        // 16384-byte packet.
        std::vector<uint8_t> picture(40000);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = uint8_t(i * 13);
        emu::LcdPicture stored;
        stored.bytes = picture;
        // These header fields come back through first, second and type. The expected string shows
        // them in hex as 1234, 5678 and 7.
        stored.word2 = 0x1234, stored.word4 = 0x5678, stored.byte11 = 7;
        emu::setLcdPicture(dev(), stored);

        float percent = 0;
        dev().setObserver([&](const emu::RequestRecord &) {
            percent = std::max(percent, LoadProgress(ctrl().Progress.percent));
        });
        std::vector<uint8_t> buffer(65536, 0xEE);
        uint16_t first = 0, second = 0;
        uint8_t type = 0;
        // length goes in as the buffer's capacity and comes out as the picture's length.
        int length = int(buffer.size());
        QCOMPARE(ctrl().ReadDeviceImage(first, second, type, buffer.data(), length), RC_OK);
        QCOMPARE(QString("%1 %2 %3 %4").arg(first, 0, 16).arg(second, 0, 16).arg(type).arg(length),
                 QString("1234 5678 7 40000"));
        QVERIFY(std::equal(picture.begin(), picture.end(), buffer.begin()));
        // The byte just past the picture keeps its fill value, so nothing is written beyond the
        // reported length.
        QCOMPARE(buffer[40000], uint8_t(0xEE));
        // Header, then mark and picture in pieces the 16384-byte packets allow.
        const QStringList sent = wire();
        // The 16-byte header is read at 0x800000, then the mark and picture from 0x800080. Five
        // requests in all means the picture takes three reads.
        QCOMPARE(sent.mid(0, 3), (QStringList{"info", "read 800000 16", "read 800080 16367"}));
        QCOMPARE(sent.size(), 5);
        dev().setObserver({});
        QVERIFY(percent > 30);   // the read reports its progress

        // A picture longer than the caller's buffer is not read: the length
        // the processor reports is checked before any of it is fetched.
        dev().clearLog();
        // The buffer is now one byte short. Only the header is read, and length and first keep the
        // caller's values.
        length = 39999;
        first = second = 9;
        QCOMPARE(ctrl().ReadDeviceImage(first, second, type, buffer.data(), length), RC_REPLY_DATA_SHORT);
        QCOMPARE(wire(), (QStringList{"info", "read 800000 16"}));
        QCOMPARE(length, 39999);
        QCOMPARE(first, uint16_t(9));

        // Changing the header mark makes the read fail with RC_BLOCK_BAD_MARK. A null buffer gives
        // the same answer.
        stored.headerMark = 0xAAAB;
        emu::setLcdPicture(dev(), stored);
        length = int(buffer.size());
        QCOMPARE(ctrl().ReadDeviceImage(first, second, type, buffer.data(), length), RC_BLOCK_BAD_MARK);
        QCOMPARE(ctrl().ReadDeviceImage(first, second, type, nullptr, length), RC_BLOCK_BAD_MARK);

        ctrl().Connected = false;
        dev().clearLog();
        // When disconnected, the call returns RC_NOT_CONNECTED and sends nothing.
        QCOMPARE(ctrl().ReadDeviceImage(first, second, type, buffer.data(), length), RC_NOT_CONNECTED);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // ---- audio in the records -------------------------------------------------------------

    // Windows 0..3 with volumes 10, 11, 12, 13; window 3 closed.
    void setCurAudio_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("audioOutput");
        QTest::addColumn<QString>("changed");   // which sound took "on 77"
        QTest::addColumn<int>("audioAfter");
        QTest::newRow("open window 1") << 4 << 1 << "w1" << 1;
        // Audio_Output 7 names no window. Window 0 takes the sound and Audio_Output is left at 7.
        QTest::newRow("Audio_Output 7 of 4: window 0, unchanged") << 4 << 7 << "w0" << 7;
        // For the closed window 3, window 0 takes the sound and Audio_Output is reset to 0.
        QTest::newRow("closed window 3: window 0, reset") << 4 << 3 << "w0" << 0;
        QTest::newRow("no windows: the mode's own") << 0 << 2 << "mode" << 2;
    }
    void setCurAudio()
    {
        QFETCH(int, windows);
        QFETCH(int, audioOutput);
        QFETCH(QString, changed);
        QFETCH(int, audioAfter);
        JxKYRModeParas &p = audioWindows(windows, audioOutput);
        // SetCurAudio writes only the records. The checks below find which volume moved away from
        // its baseline (5 for the mode, 10 + w for windows) and confirm that no request was sent.
        ctrl().SetCurAudio(true, 77);
        QStringList on;
        if (p.Audio_Volume != 5)
            on << "mode";
        for (int w = 0; w < windows; ++w)
            if (p.m_vecWindow[w]->Window_AudioVolume != 10 + w)
                on << QString("w%1").arg(w);
        QCOMPARE(on.join(' '), changed);
        QCOMPARE(int(p.Audio_Output), audioAfter);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    void setCurAudioWindow_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("answer");   // index, Audio_Output, sound
        // For an open window the answer is its own index and settings: window 1 is silent at
        // volume 11.
        QTest::newRow("open window 1") << 4 << 1 << true << "1 1 off 11";
        // For a closed or out-of-range index, the answer falls back to window 0 (on, 10) and
        // Audio_Output becomes 0.
        QTest::newRow("closed window 3") << 4 << 3 << true << "0 0 on 10";
        QTest::newRow("index 9 of 4") << 4 << 9 << true << "0 0 on 10";
        // With no windows the call returns false and gives index 0, Audio_Output 0, and the mode's
        // own sound (on, 5).
        QTest::newRow("no windows") << 0 << 1 << false << "0 0 on 5";
    }
    void setCurAudioWindow()
    {
        QFETCH(int, windows);
        QFETCH(int, index);
        QFETCH(bool, result);
        QFETCH(QString, answer);
        JxKYRModeParas &p = audioWindows(windows, 2);

        // These starting values differ from every expected answer, so the comparison shows that
        // each output was written.
        uint16_t winIndex = uint16_t(index), volume = 99;
        bool on = false;
        QCOMPARE(ctrl().SetCurAudioWindow(winIndex, on, volume), result);
        QCOMPARE(QString("%1 %2 %3 %4").arg(winIndex).arg(p.Audio_Output).arg(on ? "on" : "off").arg(volume), answer);
    }
};

// The test class is declared in this .cpp, so its moc output is included below. The runner needs
// no GUI application.
QTEST_GUILESS_MAIN(ZControllerSettingsTest)
#include "zsettings_test.moc"
