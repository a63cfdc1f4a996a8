// Range clamping helpers: rectangles on one axis, LED screen sizes, EDID
// timings and the pair order, as tables of worked cases.

#include "JxCore/JxKYRClamp.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

CropRange_Info cropRange(uint16_t wMax, uint16_t wMin, uint16_t hMax, uint16_t hMin)
{
    CropRange_Info r;
    r.W_Max = wMax;
    r.W_Min = wMin;
    r.H_Max = hMax;
    r.H_Min = hMin;
    r.X_Max = wMax > wMin ? uint16_t(wMax - wMin) : 0;
    r.Y_Max = hMax > hMin ? uint16_t(hMax - hMin) : 0;
    return r;
}

LEDRange_Info ledRange(uint32_t area, uint16_t maxW, uint16_t minW, uint16_t wStep, uint16_t maxH, uint16_t minH,
                       uint16_t hStep, bool txc)
{
    LEDRange_Info r;
    r.Max_Area = area;
    r.Max_Width = maxW;
    r.Range_LED_W_Min = minW;
    r.Range_LED_W_Increment = wStep;
    r.Max_Height = maxH;
    r.Range_LED_H_Min = minH;
    r.Range_LED_H_Increment = hStep;
    r.Enable_TXC = txc;
    return r;
}

EDIDRange_Info edidRange(uint16_t resoFull, uint16_t hTotal, uint16_t vTotal, uint16_t freqMin = 30)
{
    EDIDRange_Info r;   // 3840/640 x 2160/480, 60/30 Hz
    r.EDID_ResoFull = resoFull;
    r.EDID_HTotal = hTotal;
    r.EDID_VTotal = vTotal;
    r.EDID_Freq_Min = freqMin;
    return r;
}

EDIDLevel_Info level(uint16_t wMax, uint16_t wMin, uint16_t hMax, uint16_t hMin, uint16_t freq)
{
    return EDIDLevel_Info{wMax, wMin, hMax, hMin, freq};
}

using Levels = std::vector<EDIDLevel_Info>;

} // namespace

Q_DECLARE_METATYPE(CropRange_Info)
Q_DECLARE_METATYPE(LEDRange_Info)
Q_DECLARE_METATYPE(EDIDRange_Info)
Q_DECLARE_METATYPE(Levels)

class ClampTest : public QObject
{
    Q_OBJECT

private slots:
    // One axis of a rectangle: position first (X) and size first (W). The
    // crop and window forms and the vertical forms share this code; one row
    // each below shows they read their own limits.
    void rectangleAxis_data()
    {
        QTest::addColumn<CropRange_Info>("range");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("xOut");
        QTest::addColumn<int>("wOut");
        const CropRange_Info source = cropRange(1920, 64, 1080, 64);   // X_Max 1856
        QTest::newRow("x above its maximum: x 1856, width what is left")
            << source << "X" << 1900 << 500 << 1856 << 64;
        QTest::newRow("x first keeps x and cuts the width") << source << "X" << 100 << 2000 << 100 << 1820;
        QTest::newRow("x first never raises a width to the minimum") << source << "X" << 100 << 10 << 100 << 10;
        QTest::newRow("inside stays") << source << "X" << 300 << 800 << 300 << 800;
        QTest::newRow("w first: width to its maximum, x to 0") << source << "W" << 100 << 2000 << 0 << 1920;
        QTest::newRow("w first keeps w and moves x back") << source << "W" << 1800 << 500 << 1420 << 500;
        // Minimum above maximum (a damaged file): no difference wraps to a
        // huge position or size.
        const CropRange_Info inverted = cropRange(100, 200, 100, 200);
        QTest::newRow("inverted limits, x first") << inverted << "X" << 50 << 150 << 0 << 150;
        QTest::newRow("inverted limits, w first") << inverted << "W" << 50 << 150 << 0 << 100;
    }
    void rectangleAxis()
    {
        QFETCH(CropRange_Info, range);
        QFETCH(QString, order);
        QFETCH(int, x);
        QFETCH(int, w);
        QFETCH(int, xOut);
        QFETCH(int, wOut);

        uint16_t cx = uint16_t(x), cw = uint16_t(w);
        (order == "X" ? ClampCropX : ClampCropW)(range, cx, cw);
        QCOMPARE(int(cx), xOut);
        QCOMPARE(int(cw), wOut);

        // The window forms give the same answer for the same limits.
        WinRange_Info win;
        win.W_Max = range.W_Max;
        win.W_Min = range.W_Min;
        win.X_Max = range.X_Max;
        uint16_t wx = uint16_t(x), ww = uint16_t(w);
        (order == "X" ? ClampWinX : ClampWinW)(win, wx, ww);
        QCOMPARE(int(wx), xOut);
        QCOMPARE(int(ww), wOut);
    }

    void verticalFormsUseHeightLimits()
    {
        const CropRange_Info crop = cropRange(1920, 64, 1080, 64);   // Y_Max 1016
        uint16_t y = 1050, h = 500;
        ClampCropY(crop, y, h);
        QCOMPARE(int(y), 1016);
        QCOMPARE(int(h), 64);
        y = 900;
        h = 500;
        ClampCropH(crop, y, h);
        QCOMPARE(int(y), 580);
        QCOMPARE(int(h), 500);

        WinRange_Info win;
        win.H_Max = 768;
        win.H_Min = 96;
        win.Y_Max = 672;
        y = 700;
        h = 300;
        ClampWinY(win, y, h);
        QCOMPARE(int(y), 672);
        QCOMPARE(int(h), 96);
        y = 100;
        h = 900;
        ClampWinH(win, y, h);
        QCOMPARE(int(y), 0);
        QCOMPARE(int(h), 768);
    }

    void ledSize_data()
    {
        QTest::addColumn<LEDRange_Info>("range");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("wOut");
        QTest::addColumn<int>("hOut");
        const LEDRange_Info plain = ledRange(1310720, 3840, 64, 16, 1920, 64, 1, false);
        QTest::newRow("width: 4000 x 1080 becomes 3840 x 341") << plain << "width" << 4000 << 1080 << 3840 << 341;
        QTest::newRow("width: rounded onto the step only when above the bound")
            << plain << "width" << 1000 << 1000 << 1000 << 1000;
        QTest::newRow("width: area at the minimum height bounds the width")
            << ledRange(1310720, 40000, 64, 16, 1920, 128, 1, false) << "width" << 20000 << 64 << 10240 << 64;
        QTest::newRow("height: 3000 becomes 1920, the width follows the area")
            << plain << "height" << 3840 << 3000 << 672 << 1920;
        // Transmitter cards: a screen taller than wide keeps within 0.996 of
        // the area (1000 x 1310 = 1 310 000 > 1 305 477.12).
        const LEDRange_Info txc = ledRange(1310720, 3840, 64, 8, 1920, 64, 1, true);
        QTest::newRow("width with transmitter cards: 1310 becomes 1305")
            << txc << "width" << 1000 << 1310 << 1000 << 1305;
        QTest::newRow("width without transmitter cards: 1310 stays")
            << ledRange(1310720, 3840, 64, 8, 1920, 64, 1, false) << "width" << 1000 << 1310 << 1000 << 1310;
        QTest::newRow("height with transmitter cards: width 1000 becomes 992")
            << txc << "height" << 1000 << 1310 << 992 << 1310;
        QTest::newRow("width 0: nothing more happens") << plain << "width" << 0 << 5000 << 0 << 5000;
        // Zero steps and minima act as 1: no division by zero.
        QTest::newRow("zero steps and minima") << ledRange(1310720, 3840, 0, 0, 1920, 0, 0, true) << "width" << 3841
                                               << 1920 << 3840 << 341;
    }
    void ledSize()
    {
        QFETCH(LEDRange_Info, range);
        QFETCH(QString, edited);
        QFETCH(int, w);
        QFETCH(int, h);
        uint16_t width = uint16_t(w), height = uint16_t(h);
        (edited == "width" ? ClampLEDWidth : ClampLEDHeight)(range, width, height);
        QTEST(int(width), "wOut");
        QTEST(int(height), "hOut");
    }

    void edidFreqLimit()
    {
        uint16_t limit = 99;
        QVERIFY(!FindEdidFreqLimit({}, 1920, 1080, limit));
        QCOMPARE(int(limit), 99);

        const Levels levels = {level(3840, 2561, 2160, 1441, 30), level(2560, 640, 1440, 480, 60)};
        QVERIFY(FindEdidFreqLimit(levels, 100, 1500, limit));   // the height alone matches row 0
        QCOMPARE(int(limit), 30);
        QVERIFY(FindEdidFreqLimit(levels, 2560, 100, limit));   // bounds are inclusive
        QCOMPARE(int(limit), 60);
        limit = 99;
        QVERIFY(!FindEdidFreqLimit(levels, 5000, 100, limit));
        QCOMPARE(int(limit), 99);
    }

    void edidTiming_data()
    {
        QTest::addColumn<EDIDRange_Info>("range");
        QTest::addColumn<Levels>("levels");
        QTest::addColumn<QList<int>>("in");    // width, height, frame rate
        QTest::addColumn<QList<int>>("out");   // width, height, frame rate, limit
        const Levels none;
        QTest::newRow("pixel clock: 300 MHz at 3840+160 and 60 Hz gives 1160 lines")
            << edidRange(300, 160, 90) << none << QList<int>{3840, 2160, 60} << QList<int>{3840, 1160, 60, 60};
        QTest::newRow("the clock bound stops at the minimum height")
            << edidRange(40, 160, 0) << none << QList<int>{3840, 2160, 60} << QList<int>{3840, 480, 60, 60};
        // 4400 MHz x 1 000 000 does not fit 32 bits; wrapped, it would bound
        // the height at 455.
        QTest::newRow("a clock above 2147 MHz is no overflow")
            << edidRange(4400, 0, 0) << none << QList<int>{3840, 2160, 60} << QList<int>{3840, 2160, 60, 60};
        QTest::newRow("a negative bound leaves the maximum height")
            << edidRange(1, 0, 5000) << none << QList<int>{1920, 1080, 60} << QList<int>{1920, 1080, 60, 60};
        QTest::newRow("frame rate 0 with minimum 0: no clock bound")
            << edidRange(20, 0, 0, 0) << none << QList<int>{1920, 2000, 0} << QList<int>{1920, 2000, 0, 60};
        QTest::newRow("width lowered, height raised, rate raised to the minimum")
            << edidRange(600, 0, 0) << none << QList<int>{5000, 100, 10} << QList<int>{3840, 480, 30, 60};
        QTest::newRow("a small width is not raised; the minimum width counts for the clock")
            << edidRange(600, 0, 0) << none << QList<int>{100, 1080, 60} << QList<int>{100, 1080, 60, 60};
        QTest::newRow("a level lowers the frame rate and reports its limit")
            << edidRange(600, 0, 0) << Levels{level(3840, 2561, 2160, 1441, 30), level(2560, 640, 1440, 480, 60)}
            << QList<int>{3000, 1000, 60} << QList<int>{3000, 1000, 30, 30};
        // A damaged model file: the minimum wins, and stays.
        EDIDRange_Info inverted = edidRange(600, 0, 0);
        inverted.EDID_H_Max = 400;
        QTest::newRow("maximum height below the minimum: the minimum")
            << inverted << none << QList<int>{1920, 1080, 60} << QList<int>{1920, 480, 60, 60};
        QTest::newRow("maximum height below the minimum, from below: the minimum")
            << inverted << none << QList<int>{1920, 100, 60} << QList<int>{1920, 480, 60, 60};
        // The clock lowers 1440 to 1388 at 60 Hz (600 MHz / 7200 / 60); that
        // height is in the first level's rows (30 Hz), which the height before
        // the clock bound was not: the rate follows the lowered height.
        QTest::newRow("a height the clock lowers into a slower level")
            << edidRange(600, 5280, 0) << Levels{level(100, 100, 1400, 1300, 30), level(3840, 640, 2160, 480, 60)}
            << QList<int>{1920, 1440, 60} << QList<int>{1920, 1388, 30, 30};
    }
    void edidTiming()
    {
        QFETCH(EDIDRange_Info, range);
        QFETCH(Levels, levels);
        QFETCH(QList<int>, in);
        uint16_t w = uint16_t(in[0]), h = uint16_t(in[1]), f = uint16_t(in[2]), limit = 0;
        ClampEDIDTiming(range, levels, w, h, f, limit);
        QTEST((QList<int>{w, h, f, limit}), "out");
    }

    // A maximum below its minimum (a damaged model file): the minimum wins,
    // by one or by far, whatever the value was - below both, between them or
    // above both. The height is brought to the minimum height; the width is
    // only ever lowered (to the maximum), but the pixel clock and the level
    // rows take the minimum width. Here the clock (300 MHz, no blanking, 60
    // Hz: 5 000 000 / width lines) and one level row of 30 Hz for widths
    // 1920-3840 (its height range holds none) show which width they took.
    void edidMinimumWins_data()
    {
        QTest::addColumn<QList<int>>("limits");   // width max, width min, height max, height min
        QTest::addColumn<QList<int>>("in");       // width, height
        QTest::addColumn<QList<int>>("out");      // width, height, frame rate, limit
        // Height: width 1000 is under the level row and leaves the clock
        // 5000 lines.
        QTest::newRow("height max 479 below min 480, height below both")
            << QList<int>{3840, 640, 479, 480} << QList<int>{1000, 100} << QList<int>{1000, 480, 60, 60};
        QTest::newRow("height max 479 below min 480, height at the maximum")
            << QList<int>{3840, 640, 479, 480} << QList<int>{1000, 479} << QList<int>{1000, 480, 60, 60};
        QTest::newRow("height max 479 below min 480, height above both")
            << QList<int>{3840, 640, 479, 480} << QList<int>{1000, 1080} << QList<int>{1000, 480, 60, 60};
        QTest::newRow("height max 100 far below min 1080, height below both")
            << QList<int>{3840, 640, 100, 1080} << QList<int>{1000, 50} << QList<int>{1000, 1080, 60, 60};
        QTest::newRow("height max 100 far below min 1080, height between")
            << QList<int>{3840, 640, 100, 1080} << QList<int>{1000, 600} << QList<int>{1000, 1080, 60, 60};
        QTest::newRow("height max 100 far below min 1080, height above both")
            << QList<int>{3840, 640, 100, 1080} << QList<int>{1000, 2160} << QList<int>{1000, 1080, 60, 60};
        // The clock carries 1302 lines at 3840, which is above the maximum
        // and below the minimum: the minimum still.
        QTest::newRow("height max 100 far below min 1400, clock bound between them, no level row: the clock")
            << QList<int>{3840, 640, 100, 1400} << QList<int>{3840, 2160} << QList<int>{3840, 1400, 60, 60};
        // Width: the level row holds 1920 but not 1919, so the rate tells
        // which width the rows were asked with.
        QTest::newRow("width max 1919 below min 1920, width below both")
            << QList<int>{1919, 1920, 2160, 480} << QList<int>{100, 1000} << QList<int>{100, 1000, 30, 30};
        QTest::newRow("width max 1919 below min 1920, width at the maximum")
            << QList<int>{1919, 1920, 2160, 480} << QList<int>{1919, 1000} << QList<int>{1919, 1000, 30, 30};
        QTest::newRow("width max 1919 below min 1920, width above both")
            << QList<int>{1919, 1920, 2160, 480} << QList<int>{5000, 1000} << QList<int>{1919, 1000, 30, 30};
        // At 3840 the clock carries 1302 lines at 60 Hz (2604 at 30 Hz, the
        // level row's): taken at the minimum width, not the maximum's 7812.
        QTest::newRow("width max 640 far below min 3840, width below both")
            << QList<int>{640, 3840, 2160, 480} << QList<int>{100, 2160} << QList<int>{100, 2160, 30, 30};
        QTest::newRow("width max 640 far below min 3840, width between")
            << QList<int>{640, 3840, 2160, 480} << QList<int>{2000, 2160} << QList<int>{640, 2160, 30, 30};
        QTest::newRow("width max 640 far below min 3840, no level row: the clock")
            << QList<int>{640, 3840, 2160, 480} << QList<int>{5000, 2160} << QList<int>{640, 1302, 60, 60};
    }
    void edidMinimumWins()
    {
        QFETCH(QList<int>, limits);
        QFETCH(QList<int>, in);
        EDIDRange_Info range = edidRange(300, 0, 0);
        range.EDID_W_Max = uint16_t(limits[0]);
        range.EDID_W_Min = uint16_t(limits[1]);
        range.EDID_H_Max = uint16_t(limits[2]);
        range.EDID_H_Min = uint16_t(limits[3]);
        const bool clockOnly = QString(QTest::currentDataTag()).endsWith("the clock");
        const Levels levels = clockOnly ? Levels{} : Levels{level(3840, 1920, 0, 1, 30)};
        uint16_t w = uint16_t(in[0]), h = uint16_t(in[1]), f = 60, limit = 0;
        ClampEDIDTiming(range, levels, w, h, f, limit);
        QTEST((QList<int>{w, h, f, limit}), "out");
        // And it stays there.
        uint16_t w2 = w, h2 = h, f2 = f, limit2 = 0;
        ClampEDIDTiming(range, levels, w2, h2, f2, limit2);
        QCOMPARE((QList<int>{w2, h2, f2}), (QList<int>{w, h, f}));
    }

    // Whatever the limits and level rows say, a clamped timing clamped again
    // stays as it is: a fitting at every start writes the same file.
    void edidTimingIsIdempotent()
    {
        QRandomGenerator random(51);
        auto any = [&random](int low, int high) { return uint16_t(random.bounded(low, high + 1)); };
        int changedOnce = 0;
        for (int run = 0; run < 20000; ++run) {
            EDIDRange_Info range;
            range.EDID_W_Max = any(0, 4000);
            range.EDID_W_Min = any(0, 4000);
            range.EDID_H_Max = any(0, 2500);
            range.EDID_H_Min = any(0, 2500);
            range.EDID_Freq_Max = any(0, 120);
            range.EDID_Freq_Min = any(0, 120);
            range.EDID_ResoFull = any(0, 1200);
            range.EDID_HTotal = any(0, 600);
            range.EDID_VTotal = any(0, 3000);
            Levels levels;
            for (int i = any(0, 3); i > 0; --i)
                levels.push_back(level(any(0, 4000), any(0, 4000), any(0, 2500), any(0, 2500), any(0, 120)));
            const uint16_t w0 = any(0, 5000), h0 = any(0, 3000), f0 = any(0, 150);
            uint16_t w = w0, h = h0, f = f0, limit = 0;
            ClampEDIDTiming(range, levels, w, h, f, limit);
            changedOnce += (w != w0 || h != h0 || f != f0);
            uint16_t w2 = w, h2 = h, f2 = f, limit2 = 0;
            ClampEDIDTiming(range, levels, w2, h2, f2, limit2);
            QVERIFY2(w2 == w && h2 == h && f2 == f && limit2 == limit,
                     qPrintable(QStringLiteral("run %1: %2x%3@%4 -> %5x%6@%7 -> %8x%9@%10")
                                    .arg(run).arg(w0).arg(h0).arg(f0).arg(w).arg(h).arg(f).arg(w2).arg(h2).arg(f2)));
        }
        QVERIFY(changedOnce > 1000);   // the cases do clamp
    }

    void pairOrder()
    {
        QVERIFY(ComparePairLess({1, 9}, {2, 0}));
        QVERIFY(!ComparePairLess({2, 0}, {1, 9}));
        QVERIFY(ComparePairLess({2, 0}, {2, 1}));
        QVERIFY(!ComparePairLess({2, 1}, {2, 1}));
    }
};

QTEST_GUILESS_MAIN(ClampTest)
#include "clamp_test.moc"
