// Layout edits in memory on the base controller, against the model files of
// tests/fixtures/checks: window level moves, the LED size, splice type and
// output size setters, and fitting a controller's lists to its capability
// record.

#include "JxCore/JxKYRController.h"
#include "JxCore/Records/JxKYRDeviceList.h"

#include "controller/checks_fixture.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {

using namespace checks;

// Splits a row's space-separated text into integers, skipping repeated spaces; QString::toInt
// gives 0 for any piece that is not a number, so "1 x 2" reads as 1 0 2.
QList<int> numbers(const QString &text)
{
    QList<int> out;
    for (const QString &n : text.split(' ', Qt::SkipEmptyParts))
        out << n.toInt();
    return out;
}

// The inverse of numbers(): it joins the values with single spaces, so the result compares
// directly with a row's expected text.
QString joined(const QList<int> &values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out.join(' ');
}

} // namespace

// Each test builds a fresh controller from the fixture catalogue, edits its current mode in memory
// and reads the fields back, so no test depends on another's edits.
class LayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every makeController call below needs the fixture catalogue, so a failed load stops the
        // whole run here.
        QVERIFY(testsupport::loadCatalogueCopy(testsupport::fixturePath("checks")));
    }

    // ---- window levels -------------------------------------------------------------------

    void levels_data()
    {
        QTest::addColumn<QString>("levels");     // per window
        QTest::addColumn<QString>("open");       // Window_Status per window
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("level");          // SetWinLevel only
        QTest::addColumn<QString>("expected");
        // Level 0 is the front: moving window 0 from level 2 to the top pushes the two windows in
        // front of it back by one.
        QTest::newRow("top from the back") << "2 0 1" << "1 1 1" << "top" << 0 << 0 << "0 1 2";
        QTest::newRow("top at the top") << "0 1 2" << "1 1 1" << "top" << 0 << 0 << "0 1 2";
        // Equal levels are first renumbered in window order to 0 1 2; window 1 then takes level 0
        // and window 0 drops to 1.
        QTest::newRow("top after normalising") << "0 0 0" << "1 1 1" << "top" << 1 << 0 << "1 0 2";
        QTest::newRow("bottom from the front") << "0 1 2" << "1 1 1" << "bottom" << 0 << 0 << "2 0 1";
        QTest::newRow("bottom at the bottom") << "0 1 2" << "1 1 1" << "bottom" << 2 << 0 << "0 1 2";
        // Moving up jumps over closed windows to the level of the next open window in front; here
        // window 3 takes level 0 from window 0, and windows 0 to 2 each move back one.
        QTest::newRow("up passes closed windows") << "0 1 2 3" << "1 0 0 1" << "up" << 3 << 0 << "1 2 3 0";
        QTest::newRow("up past the nearest open") << "0 1 2 3" << "1 1 0 1" << "up" << 3 << 0 << "0 2 3 1";
        QTest::newRow("up one") << "0 1 2 3" << "1 1 1 1" << "up" << 3 << 0 << "0 1 3 2";
        QTest::newRow("up at the top") << "0 1 2 3" << "1 1 1 1" << "up" << 0 << 0 << "0 1 2 3";
        // Moving down mirrors this: window 0 takes level 3 from the next open window behind it,
        // window 3, and the windows between move forward one.
        QTest::newRow("down passes closed windows") << "0 1 2 3" << "1 0 0 1" << "down" << 0 << 0 << "3 0 1 2";
        QTest::newRow("down past the nearest open") << "0 1 2 3" << "1 0 1 1" << "down" << 0 << 0 << "2 0 1 3";
        QTest::newRow("down at the bottom") << "0 1 2 3" << "1 1 1 1" << "down" << 3 << 0 << "0 1 2 3";
        QTest::newRow("level to the front") << "0 1 2 3" << "1 1 1 1" << "set" << 3 << 1 << "0 2 3 1";
        QTest::newRow("level to the back") << "0 1 2 3" << "1 1 1 1" << "set" << 0 << 2 << "2 0 1 3";
        QTest::newRow("level of its own") << "0 1 2 3" << "1 1 1 1" << "set" << 2 << 2 << "0 1 2 3";
        // A level equal to the window count, 4 here, is out of range and changes nothing.
        QTest::newRow("level equal to the count") << "0 1 2 3" << "1 1 1 1" << "set" << 0 << 4 << "0 1 2 3";
        QTest::newRow("one window is left alone") << "5" << "1" << "top" << 0 << 0 << "5";
        // With an index past the last window, nothing moves and the levels are not renumbered
        // either.
        QTest::newRow("index beyond the windows") << "2 0 1" << "1 1 1" << "top" << 3 << 0 << "2 0 1";
    }

    void levels()
    {
        QFETCH(QString, levels);
        QFETCH(QString, open);
        QFETCH(QString, operation);
        QFETCH(int, window);
        QFETCH(int, level);
        QFETCH(QString, expected);
        auto ctl = makeController(kPlain);
        JxKYRModeParas &p = *ctl->CurrentMode;
        const QList<int> start = numbers(levels), status = numbers(open);
        // The fixture's windows are replaced, so the row text alone fixes how many windows there
        // are and their states.
        p.m_vecWindow.clear();
        for (int i = 0; i < start.size(); ++i) {
            p.m_vecWindow.push_back(std::make_unique<JxKYRWindow>());
            p.m_vecWindow.back()->Window_Level = uint16_t(start[i]);
            p.m_vecWindow.back()->Window_Status = uint16_t(status[i]);
        }
        const auto index = uint16_t(window);
        if (operation == "top")
            ctl->MoveWinTop(index);
        else if (operation == "bottom")
            ctl->MoveWinBottom(index);
        else if (operation == "up")
            ctl->MoveWinUp(index);
        else if (operation == "down")
            ctl->MoveWinDown(index);
        else
            ctl->SetWinLevel(index, uint16_t(level));
        // The levels are read back in window order, which is the order of the expected text.
        QList<int> after;
        for (const auto &w : p.m_vecWindow)
            after << w->Window_Level;
        QCOMPARE(joined(after), expected);
    }

    // With no current mode, all five edits must return without touching anything; the test passes
    // simply by not crashing.
    void levelsWithoutParameters()
    {
        auto ctl = makeController(kPlain);
        ctl->CurrentMode.reset();
        ctl->MoveWinTop(0);
        ctl->MoveWinUp(0);
        ctl->MoveWinDown(0);
        ctl->MoveWinBottom(0);
        ctl->SetWinLevel(0, 1);
    }

    // ---- LED size and splice type ----------------------------------------------------------

    void ledSize_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        // The width 20 comes up to 64 while the height stays 1080.
        QTest::newRow("width below the minimum, no clamp") << "width" << 20 << "64x1080";
        // The expected sides match an area of 1920 × 1080 = 2,073,600 pixels divided by the new
        // side and truncated: 2,073,600 / 3000 = 691.2 gives 691, and in the row below, 2,073,600
        // / 2000 = 1036.8 gives 1036.
        QTest::newRow("wider: the area lowers the height") << "width" << 3000 << "3000x691";
        // 1001 is not on the width step and comes down to 1000.
        QTest::newRow("width onto its step") << "width" << 1001 << "1000x1080";
        QTest::newRow("same width") << "width" << 1920 << "1920x1080";
        QTest::newRow("height below the minimum, no clamp") << "height" << 10 << "1920x64";
        QTest::newRow("taller: the area lowers the width") << "height" << 2000 << "1036x2000";
        QTest::newRow("height within the area") << "height" << 1000 << "1920x1000";
    }

    void ledSize()
    {
        QFETCH(QString, edit);
        QFETCH(int, value);
        QFETCH(QString, expected);
        auto ctl = makeController(kPlain);
        JxKYRModeParas *p = ctl->CurrentMode.get();
        p->LED_W = 1920;
        p->LED_H = 1080;
        // The setters take the address of the mode pointer, and the result is read through p
        // afterwards.
        if (edit == "width")
            ctl->SetLEDWidth(&p, uint16_t(value));
        else
            ctl->SetLEDHeight(&p, uint16_t(value));
        QCOMPARE(QString("%1x%2").arg(p->LED_W).arg(p->LED_H), expected);
    }

    void spliceType_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("outputs");
        // The starting layout from columnsOn1920: two 960-pixel columns on a 1920 × 1080 LED, in
        // mode 3.
        const QString columns = "0,0 960x1080; 960,0 960x1080";
        // Type 2 is allowed on the splice model: the mode becomes 2 and the height splits into
        // rows of 544 and 536, which together make 1080.
        QTest::newRow("rows allowed") << int(kSplice) << 2 << 2 << "0,0 1920x544; 0,544 1920x536";
        QTest::newRow("two by two not allowed") << int(kSplice) << 1 << 3 << columns;
        QTest::newRow("copies not allowed") << int(kSplice) << 4 << 3 << columns;
        QTest::newRow("type 0") << int(kSplice) << 0 << 3 << columns;
        QTest::newRow("type 17") << int(kSplice) << 17 << 3 << columns;
        // A model with no splice range keeps mode 3 and both columns, whatever type is asked for.
        QTest::newRow("no splice range") << int(kPlain) << 2 << 3 << columns;
    }

    void spliceType()
    {
        QFETCH(int, model);
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(QString, outputs);
        auto ctl = makeController(uint16_t(model));
        JxKYRModeParas *p = ctl->CurrentMode.get();
        columnsOn1920(*p);
        ctl->SetSplicType(&p, uint16_t(type));
        QCOMPARE(int(p->LED_Mode), mode);
        QCOMPARE(checks::outputs(*p), outputs);
    }

    // ---- output sizes ------------------------------------------------------------------------

    void outputSize_data()
    {
        QTest::addColumn<QString>("axis");     // "width": columns, "height": rows
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("length");       // LED size along the axis
        QTest::addColumn<QString>("sizes");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("positions");
        // Output 0 grows to 1200 and the last output takes the remaining 720; every start position
        // is recomputed from the widths.
        QTest::newRow("grow with room to spare") << "width" << 3 << 1920 << "960 960" << 0 << 1200 << "1200 720"
                                                 << "0 1200";
        QTest::newRow("switched off: the rest goes on") << "width" << 3 << 1920 << "960 960" << 0 << 0 << "0 1920"
                                                        << "0 0";
        // 10 is below the minimum and comes up to 64, leaving 1920 − 64 = 1856 for the other
        // output.
        QTest::newRow("raised to the minimum") << "width" << 3 << 1920 << "960 960" << 0 << 10 << "64 1856"
                                               << "0 64";
        QTest::newRow("limited to the output maximum") << "width" << 3 << 1920 << "960 960" << 0 << 3000
                                                       << "1920 0" << "0 1920";
        // The output maximum is 1920 here, so with both outputs at 1920 on a 3840 LED, neither can
        // shrink, because the other cannot take the difference.
        QTest::newRow("others at their maxima: no smaller") << "width" << 3 << 3840 << "1920 1920" << 0 << 1000
                                                            << "1920 1920" << "0 1920";
        // Output 1 shrinks by 400: output 2 takes the first 80 to reach 1920, and the remaining
        // 320 wraps round to output 0, giving 1320.
        QTest::newRow("surplus forward, then round") << "width" << 3 << 3840 << "1000 1000 1840" << 1 << 600
                                                     << "1320 600 1920" << "0 1320 1920";
        // Output 0 needs 120 more: the last output gives 76 down to the minimum 64, then output 1
        // gives the remaining 44, going from 1900 to 1856.
        QTest::newRow("growth from the last output first") << "width" << 3 << 3840 << "1800 1900 140" << 0
                                                           << 1920 << "1920 1856 64" << "0 1920 3776";
        // With two outputs, editing index 1 leaves both unchanged.
        QTest::newRow("second of two is not editable") << "width" << 3 << 1920 << "960 960" << 1 << 1200
                                                       << "960 960" << "0 960";
        QTest::newRow("widths in two by two: unchanged") << "width" << 1 << 1920 << "960 960 960 960" << 0 << 1200
                                                         << "960 960 960 960" << "0 960 1920 2880";
        QTest::newRow("widths of rows: unchanged") << "width" << 2 << 1920 << "960 960 960" << 0 << 800
                                                   << "960 960 960" << "0 960 1920";
        // Row 2 shrinks by 160; with no row after it, the surplus wraps round to row 0, which goes
        // from 360 to 520.
        QTest::newRow("rows: surplus round to the first") << "height" << 2 << 1080 << "360 360 360" << 2 << 200
                                                          << "520 360 200" << "0 520 880";
        // Row 0 needs 240 more, and the last row alone can give it, going from 360 to 120.
        QTest::newRow("rows: growth from the last") << "height" << 2 << 1080 << "360 360 360" << 0 << 600
                                                    << "600 360 120" << "0 600 960";
        QTest::newRow("heights of columns: unchanged") << "height" << 3 << 1080 << "360 360 360" << 0 << 200
                                                       << "360 360 360" << "0 360 720";
    }

    void outputSize()
    {
        QFETCH(QString, axis);
        QFETCH(int, mode);
        QFETCH(int, length);
        QFETCH(QString, sizes);
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(QString, expected);
        QFETCH(QString, positions);
        const bool widths = axis == "width";
        auto ctl = makeController(kSplice);
        JxKYRModeParas *p = ctl->CurrentMode.get();
        p->LED_Mode = uint16_t(mode);
        // Only the edited axis takes the row's length; the other axis stays at 1920 or 1080.
        p->LED_W = uint16_t(widths ? length : 1920);
        p->LED_H = uint16_t(widths ? 1080 : length);
        p->m_vecOutput.clear();
        // The outputs are laid end to end from 0 along the edited axis, with ids numbered in
        // order.
        uint16_t at = 0;
        for (int size : numbers(sizes)) {
            const auto id = uint16_t(p->m_vecOutput.size());
            if (widths)
                p->m_vecOutput.push_back(std::make_unique<JxKYROutput>(id, at, 0, uint16_t(size), p->LED_H));
            else
                p->m_vecOutput.push_back(std::make_unique<JxKYROutput>(id, 0, at, p->LED_W, uint16_t(size)));
            at = uint16_t(at + size);
        }
        const int rc = widths ? ctl->SetOutputWidth(&p, uint16_t(index), uint16_t(value))
                              : ctl->SetOutputHeight(&p, uint16_t(index), uint16_t(value));
        // The setters return 0 in every row, including the rows where the edit is refused.
        QCOMPARE(rc, 0);
        QList<int> got, starts, across;
        for (const auto &o : p->m_vecOutput) {
            got << (widths ? o->Output_W : o->Output_H);
            starts << (widths ? o->Output_X : o->Output_Y);
            across << (widths ? o->Output_Y : o->Output_X);
        }
        QCOMPARE(joined(got), expected);
        QCOMPARE(joined(starts), positions);
        // Every output keeps 0 on the other axis; no edit moves an output across.
        QCOMPARE(across.count(0), across.size());   // the other axis stays
    }

    void outputMaximumDoesNotWrap()
    {
        // 4 147 200 / 63 = 65828 pixels fit no 16-bit width: the quotient
        // stops at 65535 (kept to 16 bits it would be 292, and the output
        // could not grow past 288).
        auto ctl = makeController(kSplice);
        JxKYRModeParas *p = ctl->CurrentMode.get();
        columnsOn1920(*p);
        p->LED_H = 63;
        ctl->SetOutputWidth(&p, 0, 1200);
        // Even with a 63-pixel height, the width edit splits 1200 and 720, just as it does at full
        // height.
        QCOMPARE(checks::outputs(*p), QString("0,0 1200x1080; 1200,0 720x1080"));
    }

    void outputSizeWithoutSpliceRange()
    {
        auto ctl = makeController(kPlain);
        JxKYRModeParas *p = ctl->CurrentMode.get();
        columnsOn1920(*p);
        // Without a splice range, the width setter still returns 0 but leaves both columns as they
        // were.
        QCOMPARE(ctl->SetOutputWidth(&p, 0, 1200), 0);
        QCOMPARE(checks::outputs(*p), QString("0,0 960x1080; 960,0 960x1080"));
        JxKYRModeParas *none = nullptr;
        // A null mode, whether reached through a pointer to it or passed as a null double pointer,
        // must be accepted by every setter without a crash.
        QCOMPARE(ctl->SetOutputHeight(&none, 0, 100), 0);
        ctl->SetLEDWidth(&none, 100);
        ctl->SetSplicType(nullptr, 2);
    }

    // ---- capability fitting ------------------------------------------------------------------

    void adaptToCaps()
    {
        auto ctl = makeController(kPlain);
        JxKYRDeviceCaps &caps = *ctl->DeviceCaps;
        // The fixture's capability record starts above the limits that AdaptToCaps applies below.
        QCOMPARE(caps.Range_Schedule_Count, uint16_t(100));
        QCOMPARE(caps.Range_Circular_Count, uint16_t(70));

        ctl->UserModes.resize(3);
        for (int i = 0; i < 70; ++i) {
            ctl->Tasks.push_back(std::make_unique<JxKYRTask>());
            ctl->Tasks.back()->Task_ID = uint16_t(i);
            ctl->CycleLists.push_back(std::make_unique<JxKYRCycleList>());
        }
        ctl->CurrentMode->LED_W = 5000;
        ctl->CurrentMode->m_vecWindow.resize(2);

        // Seventy tasks and cycle lists, an LED width of 5000 and two windows all lie outside what
        // the model allows.
        ctl->AdaptToCaps();

        // Three user modes become eight, each renumbered from 0 and in the empty slot form.
        QCOMPARE(ctl->UserModes.size(), std::size_t(8));
        for (std::size_t i = 0; i < ctl->UserModes.size(); ++i) {
            QCOMPARE(ctl->UserModes[i]->UserMode_ID, uint16_t(i));
            QVERIFY(ctl->UserModes[i]->IsEmptySlotForm());
        }
        // Counts over 64 are lowered in the capability record itself, and the lists are then cut
        // to the lowered count.
        QCOMPARE(caps.Range_Schedule_Count, uint16_t(64));
        QCOMPARE(ctl->Tasks.size(), std::size_t(64));
        QCOMPARE(ctl->Tasks.back()->Task_ID, uint16_t(63));   // dropped from the end
        QCOMPARE(caps.Range_Circular_Count, uint16_t(64));
        QCOMPARE(ctl->CycleLists.size(), std::size_t(64));
        // An LED width of 5000 comes down to 3840, and the window list grows from 2 to 5.
        QCOMPARE(ctl->CurrentMode->LED_W, uint16_t(3840));
        QCOMPARE(ctl->CurrentMode->m_vecWindow.size(), std::size_t(5));

        // Fewer slots on the model: surplus modes, tasks and lists go.
        caps.Range_User_Count = 2;
        caps.Range_Schedule_Count = 3;
        caps.Range_Circular_Count = 0;
        // The name shows that the surviving modes are kept as they are, not rebuilt as empty
        // slots.
        ctl->UserModes[1]->UserMode_CustName = L"kept";
        ctl->AdaptToCaps();
        QCOMPARE(ctl->UserModes.size(), std::size_t(2));
        QCOMPARE(ctl->UserModes[1]->UserMode_CustName, std::wstring(L"kept"));
        QCOMPARE(ctl->Tasks.size(), std::size_t(3));
        // A circular count of 0 empties the cycle lists completely.
        QCOMPARE(ctl->CycleLists.size(), std::size_t(0));

        // Never more user modes than a controller keeps.
        caps.Range_User_Count = 80;
        ctl->AdaptToCaps();
        // The requested 80 is capped in the record itself; the last id of 63, numbered from 0,
        // means the lengthened list holds every slot.
        QCOMPARE(caps.Range_User_Count, uint16_t(KYR_MAX_USER_MODES));
        QCOMPARE(ctl->UserModes.size(), KYR_MAX_USER_MODES);
        QCOMPARE(ctl->UserModes.back()->UserMode_ID, uint16_t(63));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(LayoutTest)
#include "layout_test.moc"
