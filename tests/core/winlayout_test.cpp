// The window layout model: construction, allowed modes, window count limits,
// mode and count changes, grid cover, and the setters with their neighbour
// rules.
#include "winlayout_fixture.h"

#include <QtTest>

#include <random>

using Modes = std::vector<uint16_t>;
// Q_DECLARE_METATYPE lets these types serve as QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(Modes)
Q_DECLARE_METATYPE(LayoutCaps)
Q_DECLARE_METATYPE(LayoutArea)

namespace {

// Joins the modes with commas, so a mismatch in QCOMPARE shows readable lists.
QString modesText(const Modes &m)
{
    QStringList parts;
    for (uint16_t v : m)
        parts << QString::number(v);
    return parts.join(',');
}

} // namespace

class WinLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutCapabilities()
    {
        // No capability record: only free mode, one window at a time, but
        // still one item per window of the parameter set.
        LayoutArea area;
        auto paras = makeParas(area, {{0, 0, 100, 100}, {10, 10, 100, 100}, {20, 20, 100, 100}}, 1);
        JxKYRWinLayout layout(nullptr, paras.get());
        QCOMPARE(layout.GetItemCount(), std::size_t(3));
        QCOMPARE(modesText(layout.GetAllowedModes()), QString("0"));
        // Without a record, free mode allows only one window, even though three items exist.
        QCOMPARE(layout.GetMaxWindowCount(), uint16_t(1));
        QCOMPARE(layout.GetMode(), uint16_t(0));   // stored mode 1 falls back
        QCOMPARE(layout.GetWindowCount(), uint16_t(1));
        QCOMPARE(layout.GetMaxWindowWidth(), uint16_t(1920));
        QCOMPARE(layout.GetMaxWindowHeight(), uint16_t(1080));
        // 1920 − 64 = 1856: even without a record, the minimum window width used for max X is 64.
        QCOMPARE(layout.GetMaxX(), uint16_t(1920 - 64));
        QCOMPARE(layout.GetMaxY(), uint16_t(1080 - 64));

        // SetMode takes its argument by reference and writes back the mode it chose. Asking for 1
        // or 2 gives 0.
        for (uint16_t asked : {uint16_t(1), uint16_t(2)}) {
            uint16_t mode = asked;
            layout.SetMode(mode);
            QCOMPARE(mode, uint16_t(0));
            QCOMPARE(layout.GetMode(), uint16_t(0));
        }
        // The model never touches the parameter set.
        QCOMPARE(paras->Window_Mode, uint16_t(1));
    }

    void itemsFromParameterSet()
    {
        LayoutCaps c;
        // Range_Win_Count 4 sets the number of items: two from the parameter set plus two
        // defaults.
        c.winCount = 4;
        const JxKYRDeviceCaps caps = c.make();
        LayoutArea area;
        auto paras = makeParas(area, {{0, 0, 960, 1080}, {960, 0, 960, 1080}});
        paras->m_vecWindow[1]->Window_Status = 0;
        paras->m_vecWindow[0]->Window_Level = 5;
        paras->m_vecWindow[0]->Window_CustName = L"主画面";
        JxKYRWinLayout layout(&caps, paras.get());

        // Two copied items, then defaults up to Range_Win_Count.
        QCOMPARE(layout.GetItemCount(), std::size_t(4));
        const JxKYRWinLayoutItem &a = *layout.GetItem(0);
        QCOMPARE(a.m_nLevel, uint16_t(5));
        QCOMPARE(QString::fromStdWString(a.m_strName), QString("主画面"));
        // m_nRight and m_nBottom are the far edges, x + w and y + h.
        QCOMPARE(a.m_nRight, uint16_t(960));
        QCOMPARE(a.m_nBottom, uint16_t(1080));
        // Window 0 at (0, 0, 960, 1080) covers exactly the left cell of the 2 × 1 grid, so it
        // counts one channel.
        QCOMPARE(a.m_Cover.ChannelCount, uint16_t(1));
        // A disabled item covers nothing.
        QCOMPARE(layout.GetItem(1)->m_Cover.Covered, uint8_t(0));
        // Default items: whole area, disabled (not index 0), level from the count.
        const JxKYRWinLayoutItem &d = *layout.GetItem(3);
        QCOMPARE(rectOf(d), (Rect{0, 0, 1920, 1080}));
        QCOMPARE(d.m_nID, uint16_t(3));
        QCOMPARE(d.m_nEnabled, uint16_t(0));
        QCOMPARE(d.m_nLevel, uint16_t(0));
        // Levels count down from the item count: with 4 items, item 2 gets 4 − 1 − 2 = 1 and item
        // 3 gets 0.
        QCOMPARE(layout.GetItem(2)->m_nLevel, uint16_t(1));
        QCOMPARE(layout.GetWindowCount(), uint16_t(1));
        // Only item 0 is enabled, and its one cell gives a total of 1.
        QCOMPARE(layout.GetChannelTotal(), uint32_t(1));

        // A parameter set without windows gets an enabled default item 0.
        auto bare = makeParas(area);
        JxKYRWinLayout fresh(&caps, bare.get());
        QCOMPARE(fresh.GetWindowCount(), uint16_t(1));
        // The enabled default item 0 is level 4 − 1 − 0 = 3. It spans the whole area, both cells,
        // so the total is 2.
        QCOMPARE(fresh.GetItem(0)->m_nLevel, uint16_t(3));
        QCOMPARE(fresh.GetChannelTotal(), uint32_t(2));
    }

    void allowedModes_data()
    {
        QTest::addColumn<LayoutCaps>("caps");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<Modes>("expected");
        auto caps = [](uint16_t type, uint16_t och, uint16_t channels) {
            LayoutCaps c;
            c.modeType = type;
            c.ochCount = och;
            c.channelCount = channels;
            return c;
        };
        // 2 x 1 grid: float needs Range_OCH_Count / 2 >= 2.
        QTest::newRow("all three") << caps(7, 4, 8) << true << Modes{0, 1, 2};
        QTest::newRow("float refused, half the channels too few") << caps(7, 3, 8) << true << Modes{0, 1};
        QTest::newRow("split only") << caps(2, 4, 8) << true << Modes{1};
        QTest::newRow("float only") << caps(4, 4, 8) << true << Modes{2};
        // When float is the only mode offered and it is refused, free is allowed instead, even
        // without its bit.
        QTest::newRow("float only but refused: free instead") << caps(4, 2, 8) << true << Modes{0};
        QTest::newRow("no mode bits") << caps(0, 4, 8) << true << Modes{0};
        QTest::newRow("no output channels") << caps(7, 0, 8) << true << Modes{0};
        QTest::newRow("no channel budget") << caps(7, 4, 0) << true << Modes{0};
        // Without an output-channel grid, only free mode is left, whatever the record offers.
        QTest::newRow("no grid") << caps(7, 4, 8) << false << Modes{0};
    }
    void allowedModes()
    {
        QFETCH(LayoutCaps, caps);
        QFETCH(bool, grid);
        QFETCH(Modes, expected);
        const JxKYRDeviceCaps record = caps.make();
        LayoutArea area;
        if (!grid)
            area.cols = 0;
        auto paras = makeParas(area);
        JxKYRWinLayout layout(&record, paras.get());
        QCOMPARE(modesText(layout.GetAllowedModes()), modesText(expected));
        // IsModeAllowed must agree with the list for modes 0 to 3. Mode 3 is never allowed.
        for (uint16_t m = 0; m < 4; ++m)
            QCOMPARE(layout.IsModeAllowed(m), std::find(expected.begin(), expected.end(), m) != expected.end());
    }

    void maxWindowCount_data()
    {
        QTest::addColumn<LayoutCaps>("caps");
        QTest::addColumn<LayoutArea>("area");
        QTest::addColumn<uint16_t>("asked");
        QTest::addColumn<uint16_t>("mode");
        QTest::addColumn<uint16_t>("maxCount");

        LayoutArea wide;   // 1920 x 1080 over 2 x 1 cells of 960 x 1080
        LayoutArea quad;   // 2 x 2 cells
        quad.rows = 2;
        quad.cellH = 540;
        LayoutArea small;  // 128 x 64: fitW * fitH = 2
        small.ledW = 128;
        small.ledH = 64;
        small.cols = 1;
        small.cellW = 128;
        small.cellH = 64;
        LayoutArea fourCells;   // the background covers 4 cells
        fourCells.cols = 4;
        fourCells.cellW = 480;

        LayoutCaps c;
        c.winCount = 16;
        c.ochCount = 16;
        c.channelCount = 8;
        // In free mode the maximum is Range_Win_Count, 16; the channel budget plays no part.
        QTest::newRow("free: every window") << c << wide << uint16_t(0) << uint16_t(0) << uint16_t(16);
        // In split mode the maximum is the smaller of the window count 16 and the channel budget
        // 8.
        QTest::newRow("split: channel budget") << c << wide << uint16_t(1) << uint16_t(1) << uint16_t(8);
        // In float mode the background uses as many channels as cells it covers: 8 − 4 = 4 windows
        // plus the background gives 5. On the 2-cell area, 8 − 2 + 1 = 7.
        QTest::newRow("float: background 4 cells, budget 8") << c << fourCells << uint16_t(2) << uint16_t(2) << uint16_t(5);
        QTest::newRow("float: background 2 cells, budget 8") << c << wide << uint16_t(2) << uint16_t(2) << uint16_t(7);
        // A 128 × 64 area under a 64-pixel minimum fits 2 windows, plus the background, giving 3.
        // In split mode the same room gives 2.
        QTest::newRow("float: room for 2 windows plus background") << c << small << uint16_t(2) << uint16_t(2) << uint16_t(3);
        QTest::newRow("split: room for 2 windows") << c << small << uint16_t(1) << uint16_t(1) << uint16_t(2);
        LayoutCaps few = c;
        few.winCount = 4;
        QTest::newRow("float: window count") << few << fourCells << uint16_t(2) << uint16_t(2) << uint16_t(4);
        QTest::newRow("split: window count") << few << wide << uint16_t(1) << uint16_t(1) << uint16_t(4);
        // Budget below the area's own cells: the background alone (no
        // wrap-around to a huge count).
        LayoutCaps tight = c;
        tight.channelCount = 3;
        // 3 − 4 is below zero, and the result is just the background, 1, not an unsigned wrap to a
        // huge count.
        QTest::newRow("float: budget below the area's cells") << tight << fourCells << uint16_t(2) << uint16_t(2) << uint16_t(1);
        // The 2 x 2 grid needs Range_OCH_Count 8 for float.
        LayoutCaps halfGrid = c;
        halfGrid.ochCount = 6;
        halfGrid.modeType = 6;   // split and float offered
        // A 2 × 2 grid has 4 cells and needs Range_OCH_Count / 2 ≥ 4. 6 / 2 = 3 is too few, so
        // split is chosen, with budget 8.
        QTest::newRow("float refused: split instead") << halfGrid << quad << uint16_t(2) << uint16_t(1) << uint16_t(8);
        LayoutCaps freeOnly = halfGrid;
        freeOnly.modeType = 5;   // free and float offered
        // With split not offered, the refused float falls back to free, and the maximum becomes
        // the window count, 16.
        QTest::newRow("float refused: free instead") << freeOnly << quad << uint16_t(2) << uint16_t(0) << uint16_t(16);
    }
    void maxWindowCount()
    {
        QFETCH(LayoutCaps, caps);
        QFETCH(LayoutArea, area);
        QFETCH(uint16_t, asked);
        QFETCH(uint16_t, mode);
        QFETCH(uint16_t, maxCount);
        const JxKYRDeviceCaps record = caps.make();
        auto paras = makeParas(area);
        JxKYRWinLayout layout(&record, paras.get());
        uint16_t m = asked;
        // SetMode comes first, since the maximum depends on the mode. SetWindowCount then clamps
        // the asked 100 and writes the real count back into count.
        layout.SetMode(m);
        QCOMPARE(layout.GetMode(), mode);
        QCOMPARE(layout.GetMaxWindowCount(), maxCount);
        uint16_t count = 100;
        layout.SetWindowCount(count);
        QCOMPARE(count, maxCount);
        QCOMPARE(layout.GetWindowCount(), maxCount);
    }

    void storedModeFallsBack()
    {
        // A parameter set stored in float mode over a grid too large for it:
        // the model starts in split mode (allowed), with the split maximum.
        LayoutCaps c;
        c.ochCount = 6;
        c.channelCount = 3;
        const JxKYRDeviceCaps caps = c.make();
        LayoutArea quad;
        quad.rows = 2;
        quad.cellH = 540;
        // Four enabled windows stored in float mode over the 4-cell grid, which Range_OCH_Count 6
        // cannot float.
        auto paras = makeParas(quad, {{0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}}, 2);
        JxKYRWinLayout layout(&caps, paras.get());
        QCOMPARE(layout.GetMode(), uint16_t(1));
        // Split maximum: the smaller of the window count 16 and the channel budget 3.
        QCOMPARE(layout.GetMaxWindowCount(), uint16_t(3));
        QCOMPARE(layout.GetWindowCount(), uint16_t(3));   // four enabled windows, count lowered
    }

    void setModeRules()
    {
        LayoutCaps c;
        c.modeType = 6;   // split and float
        const JxKYRDeviceCaps caps = c.make();
        LayoutArea area;
        auto paras = makeParas(area, {{5, 5, 100, 100}, {300, 300, 100, 100}}, 0);
        JxKYRWinLayout layout(&caps, paras.get());
        QCOMPARE(layout.GetMode(), uint16_t(0));   // stored, although not offered

        // Not allowed: the first allowed mode, written back, arranged.
        uint16_t mode = 0;
        layout.SetMode(mode);
        QCOMPARE(mode, uint16_t(1));
        QCOMPARE(layout.GetMode(), uint16_t(1));
        // Entering split arranges the windows as equal halves side by side.
        QCOMPARE(firstRects(layout, 2), (RectList{{0, 0, 960, 1080}, {960, 0, 960, 1080}}));

        // The current, allowed mode: nothing changes, the caller's value stays.
        layout.SetWindowX(0, 0);
        uint16_t same = 1;
        layout.SetMode(same);
        QCOMPARE(same, uint16_t(1));
        QCOMPARE(firstRects(layout, 2), (RectList{{0, 0, 960, 1080}, {960, 0, 960, 1080}}));

        // Float: rearranged with the background over the whole area.
        uint16_t fl = 2;
        layout.SetMode(fl);
        QCOMPARE(fl, uint16_t(2));
        QCOMPARE(rectOf(*layout.GetItem(0)), (Rect{0, 0, 1920, 1080}));
        // The background is item 0 over the whole area; the first floating window is placed from
        // the origin.
        QCOMPARE(rectOf(*layout.GetItem(1)), (Rect{0, 0, 480, 540}));
    }

    void freeModeKeepsPositions()
    {
        // Changing into free mode does not rearrange unless the count changes.
        const JxKYRDeviceCaps caps = LayoutCaps().make();
        LayoutArea area;
        auto paras = makeParas(area, {{5, 5, 100, 100}, {300, 300, 100, 100}}, 1);
        JxKYRWinLayout layout(&caps, paras.get());
        uint16_t mode = 0;
        layout.SetMode(mode);
        QCOMPARE(mode, uint16_t(0));
        QCOMPARE(firstRects(layout, 2), (RectList{{5, 5, 100, 100}, {300, 300, 100, 100}}));
    }

    void windowCount()
    {
        LayoutCaps c;
        c.winCount = 6;
        c.channelCount = 4;
        const JxKYRDeviceCaps caps = c.make();
        LayoutArea area;
        auto paras = makeParas(area, {}, 1);
        JxKYRWinLayout layout(&caps, paras.get());
        // Split maximum: the smaller of the window count 6 and the channel budget 4.
        QCOMPARE(layout.GetMaxWindowCount(), uint16_t(4));

        uint16_t count = 9;
        layout.SetWindowCount(count);
        // The asked 9 is clamped to the maximum 4 and written back.
        QCOMPARE(count, uint16_t(4));
        QCOMPARE(layout.GetWindowCount(), uint16_t(4));
        // The first count items are enabled and the rest disabled, in index order.
        for (std::size_t k = 0; k < 6; ++k)
            QCOMPARE(layout.GetItem(k)->IsEnabled(), k < 4);

        // Equal count: nothing is rearranged.
        layout.SetWindowX(0, 100);
        const RectList before = firstRects(layout, 4);
        count = 4;
        layout.SetWindowCount(count);
        QCOMPARE(firstRects(layout, 4), before);

        count = 2;
        layout.SetWindowCount(count);
        QCOMPARE(count, uint16_t(2));
        QCOMPARE(layout.GetWindowCount(), uint16_t(2));
        for (std::size_t k = 0; k < 6; ++k)
            QCOMPARE(layout.GetItem(k)->IsEnabled(), k < 2);
        // A new count rearranges: the two windows become halves of the area.
        QCOMPARE(firstRects(layout, 2), (RectList{{0, 0, 960, 1080}, {960, 0, 960, 1080}}));

        // Zero is stored back as asked, but the arrangement keeps one window.
        count = 0;
        layout.SetWindowCount(count);
        QCOMPARE(count, uint16_t(0));
        QCOMPARE(layout.GetWindowCount(), uint16_t(1));
        // The single window that remains takes the whole area.
        QCOMPARE(rectOf(*layout.GetItem(0)), (Rect{0, 0, 1920, 1080}));
    }

    void gridCover_data()
    {
        QTest::addColumn<LayoutArea>("area");
        QTest::addColumn<Rect>("rect");
        QTest::addColumn<int>("covered");
        QTest::addColumn<int>("firstCol");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("rows");

        LayoutArea g;   // 4 x 2 cells of 480 x 540 under 1920 x 1080
        g.cols = 4;
        g.rows = 2;
        g.cellW = 480;
        g.cellH = 540;
        QTest::newRow("one cell") << g << Rect{0, 0, 480, 540} << 1 << 0 << 1 << 0 << 1;
        // The right edge at 480 lies on the line between columns 0 and 1. Far edges are exclusive,
        // so only column 0 is covered; the 1080 height spans both rows.
        QTest::newRow("end on a cell edge stays in the cell") << g << Rect{0, 0, 480, 1080} << 1 << 0 << 1 << 0 << 2;
        // An edge at 481 reaches one pixel into column 1, so two columns are covered.
        QTest::newRow("one pixel over the edge") << g << Rect{0, 0, 481, 540} << 1 << 0 << 2 << 0 << 1;
        // A start on the line at 480 and 540 belongs to the next column and row, (1, 1).
        QTest::newRow("start on a cell edge") << g << Rect{480, 540, 10, 10} << 1 << 1 << 1 << 1 << 1;
        QTest::newRow("whole area") << g << Rect{0, 0, 1920, 1080} << 1 << 0 << 4 << 0 << 2;
        // An empty rectangle covers nothing, and its counts are zero.
        QTest::newRow("zero width") << g << Rect{100, 100, 0, 100} << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("zero height at the origin") << g << Rect{0, 0, 100, 0} << 0 << 0 << 0 << 0 << 0;
        // 1900 + 100 = 2000 runs past the grid's 4 × 480 = 1920, so the rectangle counts as not
        // covered at all, not cut to the grid.
        QTest::newRow("right corner beyond the grid") << g << Rect{1900, 0, 100, 100} << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("top corner beyond the grid") << g << Rect{0, 1100, 100, 100} << 0 << 0 << 0 << 0 << 0;

        LayoutArea shifted = g;   // area at (900, 500) in the output plane
        shifted.ledX = 900;
        shifted.ledY = 500;
        shifted.ledW = 1000;
        shifted.ledH = 500;
        // Window coordinates are relative to the area: (0, 0) is plane point (900, 500); 900 / 480
        // gives column 1 and 500 / 540 row 0.
        QTest::newRow("area offset: origin in cell (1,0)") << shifted << Rect{0, 0, 60, 40} << 1 << 1 << 1 << 0 << 1;
        // Plane x 900 to 1899 falls in columns 1 to 3, and y 500 to 999 in rows 0 and 1.
        QTest::newRow("area offset: whole area") << shifted << Rect{0, 0, 1000, 500} << 1 << 1 << 3 << 0 << 2;
        // Plane x 959 to 960 crosses the column line at 960, and plane y 539 to 540 crosses the
        // row line at 540.
        QTest::newRow("area offset: crosses a line") << shifted << Rect{59, 39, 2, 2} << 1 << 1 << 2 << 0 << 2;
    }
    void gridCover()
    {
        QFETCH(LayoutArea, area);
        QFETCH(Rect, rect);
        QFETCH(int, covered);
        QFETCH(int, firstCol);
        QFETCH(int, cols);
        QFETCH(int, firstRow);
        QFETCH(int, rows);
        const JxKYRDeviceCaps caps = LayoutCaps().make();
        auto paras = makeParas(area);
        JxKYRWinLayout layout(&caps, paras.get());
        const JxKYRGridCover cv = layout.CoverOf(uint16_t(rect.x), uint16_t(rect.y), uint16_t(rect.w), uint16_t(rect.h));
        QCOMPARE(int(cv.Covered), covered);
        QCOMPARE(int(cv.FirstColumn), firstCol);
        QCOMPARE(int(cv.ColumnCount), cols);
        QCOMPARE(int(cv.FirstRow), firstRow);
        QCOMPARE(int(cv.RowCount), rows);
        // The channel count is columns × rows; it is zero when nothing is covered.
        QCOMPARE(int(cv.ChannelCount), cols * rows);
        if (covered) {
            QCOMPARE(int(cv.LastColumn), firstCol + cols - 1);
            QCOMPARE(int(cv.LastRow), firstRow + rows - 1);
        }
    }

    void gridSpans()
    {
        // Area from x 900 to 1900 over 480-wide columns: spans 60, 480, 460,
        // then nothing.
        LayoutArea a;
        a.ledX = 900;
        a.ledW = 1000;
        a.cols = 5;
        a.cellW = 480;
        a.ledY = 100;
        a.ledH = 600;
        a.rows = 2;
        a.cellH = 540;
        const JxKYRDeviceCaps caps = LayoutCaps().make();
        auto paras = makeParas(a);
        JxKYRWinLayout layout(&caps, paras.get());
        // Column 0 (0..480) lies left of the area (900..1900), giving 0. Column 1 (480..960)
        // overlaps 60, column 2 fully 480, and column 3 (1440..1920) 460, up to 1900.
        QCOMPARE(layout.GridColumnSpan(0), uint16_t(0));
        QCOMPARE(layout.GridColumnSpan(1), uint16_t(60));
        QCOMPARE(layout.GridColumnSpan(2), uint16_t(480));
        QCOMPARE(layout.GridColumnSpan(3), uint16_t(460));
        // Column 4 starts at 1920, past the area; an index far past the grid, 65535, also gives 0.
        QCOMPARE(layout.GridColumnSpan(4), uint16_t(0));
        QCOMPARE(layout.GridColumnSpan(65535), uint16_t(0));
        // The area runs from y 100 to 700: row 0 (0..540) overlaps 440 and row 1 160.
        QCOMPARE(layout.GridRowSpan(0), uint16_t(440));
        QCOMPARE(layout.GridRowSpan(1), uint16_t(160));
        const JxKYRGridCover &area = layout.GetAreaCover();
        // The area's own cover is columns 1 to 3, the ones with a nonzero span.
        QCOMPARE(int(area.FirstColumn), 1);
        QCOMPARE(int(area.ColumnCount), 3);
        QCOMPARE(int(area.RowCount), 2);
    }

    void zeroMinimaActAsOne()
    {
        LayoutCaps c;
        c.minW = 0;
        c.minH = 0;
        const JxKYRDeviceCaps caps = c.make();
        LayoutArea area;
        auto paras = makeParas(area, {{0, 0, 960, 1080}, {960, 0, 960, 1080}}, 1);
        JxKYRWinLayout layout(&caps, paras.get());
        // A zero minimum is raised to 1, so max X is 1920 − 1 = 1919, and the count limits do not
        // divide by zero.
        QCOMPARE(layout.GetMinWindowWidth(), uint16_t(1));
        QCOMPARE(layout.GetMinWindowHeight(), uint16_t(1));
        QCOMPARE(layout.GetMaxX(), uint16_t(1919));
        QCOMPARE(layout.GetMaxY(), uint16_t(1079));
        QCOMPARE(layout.GetMaxWindowCount(), uint16_t(16));   // no division by zero
        // A width of 0 is raised to the minimum of 1.
        layout.SetWindowWidth(0, 0);
        QCOMPARE(rectOf(*layout.GetItem(0)), (Rect{0, 0, 1, 1080}));
        // x 5000 is held at max X 1919, and the width is cut to 1 to stay in the area.
        layout.SetWindowX(1, 5000);
        QCOMPARE(rectOf(*layout.GetItem(1)), (Rect{1919, 0, 1, 1080}));
        uint16_t count = 16;
        layout.SetWindowCount(count);
        QCOMPARE(layout.GetWindowCount(), uint16_t(16));
    }

    void minimumAboveMaximum()
    {
        // A 50-pixel area under a 64-pixel minimum: sizes are held at the
        // area, max X is 0, nothing leaves the area.
        LayoutCaps c;
        const JxKYRDeviceCaps caps = c.make();
        LayoutArea a;
        a.ledW = 50;
        a.ledH = 50;
        a.cols = 1;
        a.cellW = 50;
        a.cellH = 50;
        auto paras = makeParas(a, {{0, 0, 50, 50}}, 0);
        JxKYRWinLayout layout(&caps, paras.get());
        // 50 − 64 would be negative; max X is held at 0.
        QCOMPARE(layout.GetMaxX(), uint16_t(0));
        layout.SetWindowWidth(0, 10);
        QCOMPARE(rectOf(*layout.GetItem(0)), (Rect{0, 0, 50, 50}));
        layout.SetWindowX(0, 30);
        QCOMPARE(rectOf(*layout.GetItem(0)), (Rect{0, 0, 50, 50}));
    }

    void freeSetters_data()
    {
        QTest::addColumn<int>("what");   // 0 x, 1 y, 2 w, 3 h
        QTest::addColumn<int>("value");
        QTest::addColumn<Rect>("expected");
        // The window starts at (100, 100), 400 x 300; limits 64 .. 1920 x 1080.
        QTest::newRow("x inside") << 0 << 500 << Rect{500, 100, 400, 300};
        // 1700 + 400 runs past 1920, so the width is cut to 220, keeping the asked x.
        QTest::newRow("x pushes past the right: width cut") << 0 << 1700 << Rect{1700, 100, 220, 300};
        // Max X is 1920 − 64 = 1856, and the window keeps the minimum width there.
        QTest::newRow("x beyond max X: max X with min width") << 0 << 1900 << Rect{1856, 100, 64, 300};
        // Max Y is 1080 − 64 = 1016; the height is cut to the 64 that remain.
        QTest::newRow("y beyond max Y") << 1 << 60000 << Rect{100, 1016, 400, 64};
        QTest::newRow("width below the minimum") << 2 << 3 << Rect{100, 100, 64, 300};
        // 100 + 1900 runs past 1920, so x moves back to 20 and the asked width is kept.
        QTest::newRow("width past the right edge: x moves back") << 2 << 1900 << Rect{20, 100, 1900, 300};
        // 5000 is held at the maximum 1920, which leaves x only 0.
        QTest::newRow("width above the maximum") << 2 << 5000 << Rect{0, 100, 1920, 300};
        // 100 + 1000 runs past 1080, so y moves up to 80.
        QTest::newRow("height past the bottom") << 3 << 1000 << Rect{100, 80, 400, 1000};
    }
    void freeSetters()
    {
        QFETCH(int, what);
        QFETCH(int, value);
        QFETCH(Rect, expected);
        const JxKYRDeviceCaps caps = LayoutCaps().make();
        LayoutArea area;
        auto paras = makeParas(area, {{100, 100, 400, 300}, {150, 150, 400, 300}}, 0);
        JxKYRWinLayout layout(&caps, paras.get());
        const auto v = uint16_t(value);
        switch (what) {
        case 0: layout.SetWindowX(0, v); break;
        case 1: layout.SetWindowY(0, v); break;
        case 2: layout.SetWindowWidth(0, v); break;
        default: layout.SetWindowHeight(0, v); break;
        }
        QCOMPARE(rectOf(*layout.GetItem(0)), expected);
        // Free windows are independent.
        QCOMPARE(rectOf(*layout.GetItem(1)), (Rect{150, 150, 400, 300}));
        const JxKYRWinLayoutItem &it = *layout.GetItem(0);
        // Every setter keeps the far edges in step with x + w and y + h.
        QCOMPARE(int(it.m_nRight), expected.x + expected.w);
        QCOMPARE(int(it.m_nBottom), expected.y + expected.h);
    }

    void windowMaximumBelowArea()
    {
        // Range_Win_W_Max 1000 under a 1920 area: the window limits, not the area, bound the edits.
        LayoutCaps c;
        c.maxW = 1000;
        const JxKYRDeviceCaps caps = c.make();
        LayoutArea area;
        auto paras = makeParas(area, {{100, 100, 400, 300}}, 0);
        JxKYRWinLayout layout(&caps, paras.get());
        QCOMPARE(layout.GetMaxWindowWidth(), uint16_t(1000));
        // Max X follows the window maximum, not the area: 1000 − 64 = 936.
        QCOMPARE(layout.GetMaxX(), uint16_t(936));
        layout.SetWindowX(0, 900);
        // 900 + 400 passes the 1000 limit, so the width is cut to 100.
        QCOMPARE(rectOf(*layout.GetItem(0)), (Rect{900, 100, 100, 300}));
        layout.SetWindowWidth(0, 1500);
        // 1500 is held at 1000, and x moves to 0 so the window stays within that limit.
        QCOMPARE(rectOf(*layout.GetItem(0)), (Rect{0, 100, 1000, 300}));
    }

    void ignoredSetters()
    {
        const JxKYRDeviceCaps caps = LayoutCaps().make();
        LayoutArea area;
        auto paras = makeParas(area, {{100, 100, 400, 300}, {150, 150, 400, 300}}, 0);
        paras->m_vecWindow[1]->Window_Status = 0;
        JxKYRWinLayout layout(&caps, paras.get());
        // Edits to a disabled item, and to indexes 16 and 65535 past the items, are all ignored.
        layout.SetWindowX(1, 0);
        layout.SetWindowWidth(1, 64);
        layout.SetWindowX(16, 0);
        layout.SetWindowHeight(65535, 64);
        QCOMPARE(rectOf(*layout.GetItem(1)), (Rect{150, 150, 400, 300}));
        QCOMPARE(rectOf(*layout.GetItem(0)), (Rect{100, 100, 400, 300}));
    }

    // Split mode: two or three windows side by side over 1920 x 1080; the
    // neighbour rules push and cut.
    void splitNeighbours_data()
    {
        QTest::addColumn<RectList>("start");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("what");   // 0 x, 1 y, 2 w, 3 h
        QTest::addColumn<int>("value");
        QTest::addColumn<RectList>("expected");

        const RectList two{{0, 0, 960, 1080}, {960, 0, 960, 1080}};
        const RectList three{{0, 0, 640, 1080}, {640, 0, 640, 1080}, {1280, 0, 640, 1080}};
        const RectList stacked{{0, 0, 1920, 540}, {0, 540, 1920, 540}};
        // Window 0's right edge moves to 1200. The neighbour's left edge follows, and its right
        // edge stays at 1920, leaving 720.
        QTest::newRow("widen: the neighbour gives room")
            << two << 0 << 2 << 1200 << RectList{{0, 0, 1200, 1080}, {1200, 0, 720, 1080}};
        // The neighbour cannot go below 64, so window 0 stops at 1920 − 64 = 1856.
        QTest::newRow("widen to the edge: neighbour keeps min width, widening stops")
            << two << 0 << 2 << 1900 << RectList{{0, 0, 1856, 1080}, {1856, 0, 64, 1080}};
        // Both right neighbours are held at 64, so window 0 reaches 1920 − 2 × 64 = 1792.
        QTest::newRow("widen across two neighbours")
            << three << 0 << 2 << 1800 << RectList{{0, 0, 1792, 1080}, {1792, 0, 64, 1080}, {1856, 0, 64, 1080}};
        QTest::newRow("pure shrink only sets the width")
            << two << 0 << 2 << 500 << RectList{{0, 0, 500, 1080}, {960, 0, 960, 1080}};
        // Window 1 keeps its 960 width from x 500; its left neighbour is cut to end at 500.
        QTest::newRow("move left cuts the left neighbour")
            << two << 1 << 0 << 500 << RectList{{0, 0, 500, 1080}, {500, 0, 960, 1080}};
        // Window 0 now ends at 1260, so the neighbour starts there and keeps its right edge at
        // 1920, leaving 660.
        QTest::newRow("move right pushes the right neighbour")
            << two << 0 << 0 << 300 << RectList{{300, 0, 960, 1080}, {1260, 0, 660, 1080}};
        // At 1000 the window would end at 1960. The neighbour is held at 64 from 1856, and the
        // moved window shrinks to 856.
        QTest::newRow("move right to the edge: the window gives way")
            << two << 0 << 0 << 1000 << RectList{{1000, 0, 856, 1080}, {1856, 0, 64, 1080}};
        QTest::newRow("move left: a too narrow neighbour is moved first")
            << three << 2 << 0 << 660
            << RectList{{0, 0, 596, 1080}, {596, 0, 64, 1080}, {660, 0, 640, 1080}};
        // The window below keeps 64, so the edited bottom stops at 1080 − 64 = 1016.
        QTest::newRow("taller to the bottom edge")
            << stacked << 0 << 3 << 1070 << RectList{{0, 0, 1920, 1016}, {0, 1016, 1920, 64}};
        // The window below keeps its bottom at 1080, leaving 1080 − 640 = 440.
        QTest::newRow("move down pushes the window below")
            << stacked << 0 << 1 << 100 << RectList{{0, 100, 1920, 540}, {0, 640, 1920, 440}};
        // Left neighbours that reach the area's edge stop short: the window
        // moves only as far as leaves each of them min width (here not at all).
        const RectList tightLeft{{0, 0, 64, 1080}, {64, 0, 64, 1080}, {128, 0, 1792, 1080}};
        QTest::newRow("move left with no room on the left: nothing moves")
            << tightLeft << 2 << 0 << 100 << tightLeft;
        const RectList tightTop{{0, 0, 1920, 64}, {0, 64, 1920, 64}, {0, 128, 1920, 952}};
        QTest::newRow("move up with no room above: nothing moves") << tightTop << 2 << 1 << 100 << tightTop;
        QTest::newRow("move left into a neighbour at the edge: it keeps min width")
            << tightLeft << 1 << 0 << 30 << tightLeft;
        // Widening past the right edge moves the window left; it keeps the
        // width asked for, and the left neighbour keeps at least min width.
        QTest::newRow("widen past the right edge: moves left with the full width")
            << two << 1 << 2 << 1500 << RectList{{0, 0, 420, 1080}, {420, 0, 1500, 1080}};
        QTest::newRow("widen to the whole area: the left neighbour keeps min width")
            << two << 1 << 2 << 1920 << RectList{{0, 0, 64, 1080}, {64, 0, 1856, 1080}};
        QTest::newRow("taller to the whole area: the window above keeps min height")
            << stacked << 1 << 3 << 1080 << RectList{{0, 0, 1920, 64}, {0, 64, 1920, 1016}};
        // Window 1 lies in other rows (540..1080 against 0..540), so widening window 0 to 1500
        // overlaps it freely.
        QTest::newRow("windows in other rows are not neighbours")
            << RectList{{0, 0, 960, 540}, {960, 540, 960, 540}} << 0 << 2 << 1500
            << RectList{{0, 0, 1500, 540}, {960, 540, 960, 540}};
    }
    void splitNeighbours()
    {
        QFETCH(RectList, start);
        QFETCH(int, window);
        QFETCH(int, what);
        QFETCH(int, value);
        QFETCH(RectList, expected);
        LayoutCaps c;
        // A budget of 64 keeps every row's start in split mode without lowering the count.
        c.channelCount = 64;
        const JxKYRDeviceCaps caps = c.make();
        LayoutArea area;
        auto paras = makeParas(area, start, 1);
        JxKYRWinLayout layout(&caps, paras.get());
        QCOMPARE(layout.GetMode(), uint16_t(1));
        const auto i = uint16_t(window);
        const auto v = uint16_t(value);
        switch (what) {
        case 0: layout.SetWindowX(i, v); break;
        case 1: layout.SetWindowY(i, v); break;
        case 2: layout.SetWindowWidth(i, v); break;
        default: layout.SetWindowHeight(i, v); break;
        }
        // Compared as text, so a failure prints both rectangle lists.
        QCOMPARE(toText(firstRects(layout, expected.size())), toText(expected));
    }

    // The same pushes and cuts with the axes swapped: a column of windows
    // over a 1080 x 1920 area, edited in y and height where the rows above
    // edit x and width.
    void splitNeighboursTransposed_data()
    {
        // The same rows are reused; the transposed test swaps each row's rectangles and edit
        // itself.
        splitNeighbours_data();
    }
    void splitNeighboursTransposed()
    {
        QFETCH(RectList, start);
        QFETCH(int, window);
        QFETCH(int, what);
        QFETCH(int, value);
        QFETCH(RectList, expected);
        LayoutCaps c;
        c.channelCount = 64;
        // The transposed record swaps minimum and maximum width with height.
        const JxKYRDeviceCaps caps = transposed(c).make();
        auto paras = makeParas(transposed(LayoutArea()), transposed(start), 1);
        JxKYRWinLayout layout(&caps, paras.get());
        QCOMPARE(layout.GetMode(), uint16_t(1));
        // what ^ 1 turns an x edit into a y edit and a width edit into a height edit, and back.
        editWindow(layout, what ^ 1, uint16_t(window), uint16_t(value));
        QCOMPARE(toText(firstRects(layout, expected.size())), toText(transposed(expected)));
    }

    // Random models, each edited as given and with the axes swapped, edit
    // for edit: every window of the one is always the transposed window of
    // the other, in every mode, also where the neighbour rules give up.
    void editsAlikeOnBothAxes()
    {
        // A fixed seed, so a failing case number repeats on each run.
        std::mt19937 rng(53u);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int n = 0; n < 400; ++n) {
            LayoutArea a;
            // Half the time the area has no offset in that axis.
            a.ledX = pick(0, 1) * pick(0, 900);
            a.ledY = pick(0, 1) * pick(0, 900);
            a.ledW = pick(64, 3840);
            a.ledH = pick(64, 2160);
            a.cols = pick(1, 6);
            a.rows = pick(1, 6);
            // Each cell is at least ceil((ledX + ledW) / cols), so the grid reaches the area's far
            // edge, plus up to 200 pixels more.
            a.cellW = (a.ledX + a.ledW + a.cols - 1) / a.cols + pick(0, 200);
            a.cellH = (a.ledY + a.ledH + a.rows - 1) / a.rows + pick(0, 200);
            LayoutCaps c;
            c.winCount = uint16_t(pick(2, 16));
            c.channelCount = uint16_t(pick(1, 40));
            const int mins[] = {1, 16, 64, 200};
            c.minW = uint16_t(mins[pick(0, 3)]);
            c.minH = uint16_t(mins[pick(0, 3)]);
            // One time in four the maximum is random and may lie below the area; otherwise it is
            // 3840.
            c.maxW = uint16_t(pick(0, 3) == 0 ? pick(64, 4000) : 3840);
            c.maxH = uint16_t(pick(0, 3) == 0 ? pick(64, 4000) : 3840);
            // Windows side by side in one row, or anywhere (overlapping,
            // empty, sharing a spot).
            RectList windows;
            const int count = pick(1, c.winCount);
            const bool row = pick(0, 1) == 0;
            for (int k = 0; k < count; ++k) {
                if (row) {
                    // Equal widths, with the last window taking the remainder, so the row fills
                    // ledW exactly.
                    const int w = a.ledW / count;
                    windows.push_back({k * w, 0, k == count - 1 ? a.ledW - k * w : w, a.ledH});
                } else {
                    const int x = pick(0, a.ledW), y = pick(0, a.ledH);
                    // Windows placed anywhere: they may be empty, overlap or share a spot.
                    windows.push_back({x, y, pick(0, a.ledW - x), pick(0, a.ledH - y)});
                }
            }
            const auto mode = uint16_t(pick(0, 2));
            const JxKYRDeviceCaps caps = c.make();
            const JxKYRDeviceCaps turnedCaps = transposed(c).make();
            auto paras = makeParas(a, windows, mode);
            auto turnedParas = makeParas(transposed(a), transposed(windows), mode);
            JxKYRWinLayout layout(&caps, paras.get());
            JxKYRWinLayout turned(&turnedCaps, turnedParas.get());
            QCOMPARE(turned.GetMode(), layout.GetMode());
            const std::size_t items = layout.GetItemCount();
            for (int step = 0; step < 20; ++step) {
                const int what = pick(0, 3);
                // The index may equal items, one past the last, to check that both models ignore
                // it alike.
                const auto index = uint16_t(pick(0, int(items)));
                // One value in ten is 65535, to drive the clamping paths.
                const auto value = uint16_t(pick(0, 9) == 0 ? 65535 : pick(0, 4000));
                editWindow(layout, what, index, value);
                editWindow(turned, what ^ 1, index, value);
                const QString where = QString("case %1 step %2: %3").arg(n).arg(step).arg(toText(firstRects(layout, items)));
                // The message shows the first model's rectangles, to locate a failing case.
                QVERIFY2(transposed(firstRects(turned, items)) == firstRects(layout, items), qPrintable(where));
                QCOMPARE(turned.GetChannelTotal(), layout.GetChannelTotal());
            }
        }
    }

    void floatBackgroundIsNoNeighbour()
    {
        // Float mode: the background is set directly and never pushed.
        const JxKYRDeviceCaps caps = LayoutCaps().make();
        LayoutArea area;
        auto paras = makeParas(area, {{0, 0, 1920, 1080}, {0, 0, 480, 540}, {480, 0, 480, 540}}, 2);
        JxKYRWinLayout layout(&caps, paras.get());
        QCOMPARE(layout.GetMode(), uint16_t(2));
        // Window 2's left edge follows to 800, and its right stays at 960, leaving 160. The
        // background is not a neighbour and is not touched.
        layout.SetWindowWidth(1, 800);
        QCOMPARE(toText(firstRects(layout, 3)),
                 toText({{0, 0, 1920, 1080}, {0, 0, 800, 540}, {800, 0, 160, 540}}));
        // The background's width is set directly, and the floating windows do not move.
        layout.SetWindowWidth(0, 1000);
        QCOMPARE(toText(firstRects(layout, 3)),
                 toText({{0, 0, 1000, 1080}, {0, 0, 800, 540}, {800, 0, 160, 540}}));
    }

    void channelTotalFollowsEdits()
    {
        LayoutCaps c;
        c.channelCount = 2;
        const JxKYRDeviceCaps caps = c.make();
        LayoutArea area;
        auto paras = makeParas(area, {{0, 0, 960, 1080}, {960, 0, 960, 1080}}, 1);
        JxKYRWinLayout layout(&caps, paras.get());
        QCOMPARE(layout.GetChannelTotal(), uint32_t(2));
        QVERIFY(!layout.IsChannelLimitExceeded());
        // Window 0 now covers both cells, so the total is 2 + 1 = 3, above the budget of 2.
        layout.SetWindowWidth(0, 1200);   // window 0 now spans both cells
        QCOMPARE(layout.GetChannelTotal(), uint32_t(3));
        QVERIFY(layout.IsChannelLimitExceeded());
        layout.SetWindowWidth(0, 960);
        QCOMPARE(layout.GetChannelTotal(), uint32_t(2));
        QVERIFY(!layout.IsChannelLimitExceeded());
    }

    void tangledWindowsEnd()
    {
        // Windows copied from a processor may be empty and share a spot: two
        // zero-width windows at the same x each lie left of the other, so
        // moving one would move the other, which moves the first again, for
        // ever. Every edit returns, the edited window ends within the
        // editor's limits, and nothing leaves the area.
        const JxKYRDeviceCaps caps = LayoutCaps().make();
        // A 200 × 100 area over a single cell.
        LayoutArea a = {0, 0, 200, 100, 1, 1, 200, 100};
        const RectList start{{0, 0, 50, 100}, {50, 0, 0, 100}, {50, 0, 0, 100}, {50, 0, 50, 100},
                             {100, 0, 0, 100}, {100, 0, 0, 100}, {100, 0, 100, 100}};
        for (int what = 0; what < 4; ++what) {
            for (int value = 0; value <= 220; value += 5) {
                for (uint16_t win = 0; win < start.size(); ++win) {
                    auto paras = makeParas(a, start, 1);
                    JxKYRWinLayout layout(&caps, paras.get());
                    const auto v = uint16_t(value);
                    switch (what) {
                    case 0: layout.SetWindowX(win, v); break;
                    case 1: layout.SetWindowY(win, v); break;
                    case 2: layout.SetWindowWidth(win, v); break;
                    default: layout.SetWindowHeight(win, v); break;
                    }
                    const JxKYRWinLayoutItem &it = *layout.GetItem(win);
                    // The edited window stays within max X or max Y and the window limits.
                    if (what == 0 || what == 2)
                        QVERIFY(it.m_nX <= layout.GetMaxX() && it.m_nRight <= layout.GetMaxWindowWidth());
                    else
                        QVERIFY(it.m_nY <= layout.GetMaxY() && it.m_nBottom <= layout.GetMaxWindowHeight());
                    // No item of any kind ends up past the area.
                    for (const auto &item : layout.GetItems())
                        QVERIFY(item->m_nRight <= 200 && item->m_nBottom <= 100);
                }
            }
        }
        // The same two windows in a wide area, moved left directly.
        auto paras = makeParas(LayoutArea(), {{0, 0, 960, 1080}, {1000, 0, 0, 1080}, {1000, 0, 0, 1080}}, 1);
        JxKYRWinLayout layout(&caps, paras.get());
        // Window 1 takes the asked x 500; the edit returns even though its zero-width twin shares
        // its spot.
        layout.SetWindowX(1, 500);
        QCOMPARE(int(layout.GetItem(1)->m_nX), 500);
    }
};

// The same guiless test main as in the other test files, with the .moc include for the Q_OBJECT
// class.
QTEST_GUILESS_MAIN(WinLayoutTest)
#include "winlayout_test.moc"
