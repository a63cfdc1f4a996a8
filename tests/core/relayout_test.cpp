// Automatic window arrangement: the split and float rules over typical grids,
// and a seeded random walk over many layouts checking what must always hold.
#include "winlayout_fixture.h"

#include <QtTest>

#include <algorithm>
#include <chrono>
#include <random>
#include <tuple>

// Tests the automatic arrangement of windows over an LED area cut into a grid of cells, in split
// mode (1) and float mode (2), with free mode (0) only renumbering. Table rows give exact
// rectangles, channel totals and the over-budget flag, and are then replayed with both axes
// swapped. A few small cases cover a single window, free mode and areas with no usable grid. A
// seeded random walk builds thousands of random areas, capabilities and windows. It applies mode,
// count, reset and per-window edits, and after each step recounts covered cells to check the
// layout's own bookkeeping. The two metatype declarations let QFETCH carry LayoutArea and
// LayoutCaps as data columns.
Q_DECLARE_METATYPE(LayoutCaps)
Q_DECLARE_METATYPE(LayoutArea)

namespace {

// Builds an area of cols x rows cells of cellW x cellH, leaving ledX/ledY at LayoutArea's
// defaults; the LED size defaults to 1920x1080, so grid(2, 1, 960, 1080) is two columns that
// exactly span the default width.
LayoutArea grid(int cols, int rows, int cellW, int cellH, int ledW = 1920, int ledH = 1080)
{
    LayoutArea a;
    a.ledW = ledW;
    a.ledH = ledH;
    a.cols = cols;
    a.rows = rows;
    a.cellW = cellW;
    a.cellH = cellH;
    return a;
}

// Capabilities with only the channel count set; this is the budget that IsChannelLimitExceeded
// compares the channel total against in the arrangement rows.
LayoutCaps budget(int channels)
{
    LayoutCaps c;
    c.channelCount = static_cast<uint16_t>(channels);
    return c;
}

// Cells covered by a window, counted cell by cell: the window covers cells
// only when both of its corners lie on cells that start inside the LED area's
// extent; then every cell it overlaps counts.
int cellsCovered(const JxKYRWinLayout &layout, const JxKYRWinLayoutItem &it)
{
    // Window coordinates are relative to the LED area, while the grid starts at the origin, so the
    // LED offset is added before the cells are matched.
    const JxKYROCH *g = layout.GetGrid();
    // A disabled window, a missing grid, a zero-sized cell or a zero-sized window covers no cells
    // at all.
    if (!it.IsEnabled() || !g || g->OCH_W == 0 || g->OCH_H == 0 || it.m_nW == 0 || it.m_nH == 0)
        return 0;
    // One axis at a time: a corner counts as found only on a cell reached by the loop, so a window
    // running past the last scanned cell yields 0 for the whole axis.
    auto lines = [](long start, long end, long cell, long count, long areaEnd) {
        bool firstFound = false, lastFound = false;
        int overlapping = 0;
        // Cells are scanned while their start is within the LED area's far edge, so cells wholly
        // past the area are never counted.
        for (long j = 0; j < count && j * cell <= areaEnd; ++j) {
            const long a = j * cell, b = (j + 1) * cell;
            // The start corner sits in the half-open cell [a, b), so a window starting exactly on
            // a boundary belongs to the later cell.
            if (a <= start && start < b)
                firstFound = true;
            // The end corner sits in (a, b], so an end exactly on a boundary belongs to the
            // earlier cell and does not touch the next one.
            if (a < end && end <= b)
                lastFound = true;
            // Example with 960-wide cells: start 100, end 1200 finds the start in cell 0 and the
            // end in cell 1, and both cells overlap, giving 2.
            if (a < end && start < b)
                ++overlapping;
        }
        return firstFound && lastFound ? overlapping : 0;
    };
    const long x0 = layout.GetLedX() + long(it.m_nX), y0 = layout.GetLedY() + long(it.m_nY);
    // The two axis counts multiply into a rectangle of cells, e.g. 2 columns by 1 row gives 2
    // channels; either axis returning 0 makes the window cover nothing.
    return lines(x0, x0 + it.m_nW, g->OCH_W, g->OCH_H_Count, layout.GetLedX() + long(layout.GetLedW())) *
           lines(y0, y0 + it.m_nH, g->OCH_H, g->OCH_V_Count, layout.GetLedY() + long(layout.GetLedH()));
}

// Half-open overlap: windows that only share an edge, such as one ending at 960 and one starting
// at 960, do not overlap.
bool overlaps(const JxKYRWinLayoutItem &a, const JxKYRWinLayoutItem &b)
{
    return a.m_nX < b.m_nRight && b.m_nX < a.m_nRight && a.m_nY < b.m_nBottom && b.m_nY < a.m_nBottom;
}

} // namespace

// Qt test object; each private slot is one test, and a slot named with _data supplies the rows for
// the slot of the same name.
class RelayoutTest : public QObject
{
    Q_OBJECT

    // A layout of the area's default windows in the given mode and count.
    static std::unique_ptr<JxKYRWinLayout> arranged(const JxKYRDeviceCaps &caps, const LayoutArea &area, uint16_t mode,
                                                    uint16_t count)
    {
        // The parameters carry no windows, so every window comes from the arrangement itself.
        auto paras = makeParas(area, {}, mode);
        auto layout = std::make_unique<JxKYRWinLayout>(&caps, paras.get());
        // SetWindowCount is given a modifiable copy, because the call may adjust the count it
        // receives, as the random walk checks.
        uint16_t c = count;
        layout->SetWindowCount(c);
        // Reset rearranges the enabled windows under the current mode and count.
        layout->Reset();
        return layout;
    }

private slots:
    // Each row gives the area, the capabilities, the mode, the window count, the expected
    // rectangles of the first items, and the expected channel total.
    void arrangement_data()
    {
        QTest::addColumn<LayoutArea>("area");
        QTest::addColumn<LayoutCaps>("caps");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<RectList>("expected");
        QTest::addColumn<int>("channels");

        // Two 960x1080 columns exactly spanning 1920x1080: each column is one block.
        const LayoutArea twoCols = grid(2, 1, 960, 1080);
        // Split mode, one row of column blocks: an even split first, blocks
        // only when the even split needs more channels than the budget.
        QTest::newRow("split 3 over 2x1, budget 3: stacked in the blocks")
            << twoCols << budget(3) << 1 << 3
            << RectList{{0, 0, 960, 540}, {0, 540, 960, 540}, {960, 0, 960, 1080}} << 3;
        // With budget 4 the even split fits: windows at 0, 640 and 1280 cover 1, 2 and 1 columns,
        // which is 4 channels. With budget 3 (the row above) that total is over, so two windows
        // are stacked in the first block instead, for 3.
        QTest::newRow("split 3 over 2x1, budget 4: even split")
            << twoCols << budget(4) << 1 << 3
            << RectList{{0, 0, 640, 1080}, {640, 0, 640, 1080}, {1280, 0, 640, 1080}} << 4;
        // The block is 960x540, wider than high, so the two windows sharing it are placed side by
        // side at 480 wide rather than stacked.
        QTest::newRow("split 3 over 2x1 lower than a cell is wide: side by side in the blocks")
            << grid(2, 1, 960, 540, 1920, 540) << budget(3) << 1 << 3
            << RectList{{0, 0, 480, 540}, {480, 0, 480, 540}, {960, 0, 960, 540}} << 3;
        // The third column is cut by the area's edge: 1400 + 700 passes 1920, so the last window
        // is 520 wide.
        QTest::newRow("split 3 over 3 uneven columns: one per block")
            << grid(3, 1, 700, 1080) << budget(3) << 1 << 3
            << RectList{{0, 0, 700, 1080}, {700, 0, 700, 1080}, {1400, 0, 520, 1080}} << 3;
        // Even in blocks the first window spans two 480 columns, so the total is 2 + 1 + 1 = 4,
        // still above the budget of 3; the flag is expected to be set.
        QTest::newRow("split 3 over 4 columns: spanning blocks, still over")
            << grid(4, 1, 480, 1080) << budget(3) << 1 << 3
            << RectList{{0, 0, 960, 1080}, {960, 0, 480, 1080}, {1440, 0, 480, 1080}} << 4;
        // Two row blocks of 1920x540: the first holds two windows side by side, the second holds
        // one.
        QTest::newRow("split 3 over 1x2: side by side in the row blocks")
            << grid(1, 2, 1920, 540) << budget(3) << 1 << 3
            << RectList{{0, 0, 960, 540}, {960, 0, 960, 540}, {0, 540, 1920, 540}} << 3;
        // Blocks in both directions.
        const LayoutArea quad = grid(2, 2, 960, 540);
        // Four blocks and four windows: one per block, filling the left column before the right.
        QTest::newRow("split 4 over 2x2: one per block, column by column")
            << quad << budget(16) << 1 << 4
            << RectList{{0, 0, 960, 540}, {0, 540, 960, 540}, {960, 0, 960, 540}, {960, 540, 960, 540}} << 4;
        // Six windows over four blocks: the first two blocks each take two, side by side since the
        // blocks are 960x540; the other blocks take one each.
        QTest::newRow("split 6 over 2x2: two in the first blocks, side by side")
            << quad << budget(16) << 1 << 6
            << RectList{{0, 0, 480, 540}, {480, 0, 480, 540}, {0, 540, 480, 540}, {480, 540, 480, 540},
                        {960, 0, 960, 540}, {960, 540, 960, 540}}
            << 6;
        // Each row spans three 640 cells: three windows over one cell each, then one window over
        // three cells, for 3 + 3 = 6 channels.
        QTest::newRow("split 4 over 3x2: a row of three, then one full width")
            << grid(3, 2, 640, 540) << budget(16) << 1 << 4
            << RectList{{0, 0, 640, 540}, {640, 0, 640, 540}, {1280, 0, 640, 540}, {0, 540, 1920, 540}} << 6;
        // Two 960 columns by three 360 rows.
        const LayoutArea tallGrid = grid(2, 3, 960, 360);
        // Each full-width row covers two cells, so three rows give 6 channels.
        QTest::newRow("split 3 over 2x3: full-width rows")
            << tallGrid << budget(16) << 1 << 3
            << RectList{{0, 0, 1920, 360}, {0, 360, 1920, 360}, {0, 720, 1920, 360}} << 6;
        // The left column holds three windows of one cell each. On the right, the window 720 high
        // covers two cells and the last one covers one, so the total is 3 + 2 + 1 = 6.
        QTest::newRow("split 5 over 2x3: two window columns")
            << tallGrid << budget(16) << 1 << 5
            << RectList{{0, 0, 960, 360}, {0, 360, 960, 360}, {0, 720, 960, 360}, {960, 0, 960, 720},
                        {960, 720, 960, 360}}
            << 6;
        // A single block.
        QTest::newRow("split 3 in one wide block: rows")
            << grid(1, 1, 1920, 1080) << budget(16) << 1 << 3
            << RectList{{0, 0, 1920, 540}, {0, 540, 960, 540}, {960, 540, 960, 540}} << 3;
        // The block height of 128 is twice the minimum height named in the row, so no row count is
        // chosen and the three windows share the width at 1920 / 3 = 640.
        QTest::newRow("split 3 in a block exactly 2 min H high: no row count fits, side by side")
            << grid(1, 1, 1920, 128, 1920, 128) << budget(16) << 1 << 3
            << RectList{{0, 0, 640, 128}, {640, 0, 640, 128}, {1280, 0, 640, 128}} << 3;
        // A tall block holds two columns: two windows of 1920 / 2 = 960 and three of 1920 / 3 =
        // 640.
        QTest::newRow("split 5 in one tall block: two columns")
            << grid(1, 1, 1080, 1920, 1080, 1920) << budget(16) << 1 << 5
            << RectList{{0, 0, 540, 960}, {0, 960, 540, 960}, {540, 0, 540, 640}, {540, 640, 540, 640},
                        {540, 1280, 540, 640}}
            << 5;
        // The width of 200 splits into three columns of 66, 66 and 68, with the remainder in the
        // last. The 250 height splits into 125 for two windows or 83, 83 and 84 for three. Seven
        // windows fill columns of 2, 3 and 2, so the last column has an unused third slot below
        // 166.
        QTest::newRow("split 7 in a 200x250 block: the last column keeps an empty slot")
            << grid(1, 1, 200, 250, 200, 250) << budget(16) << 1 << 7
            << RectList{{0, 0, 66, 125}, {0, 125, 66, 125}, {66, 0, 66, 83}, {66, 83, 66, 83}, {66, 166, 66, 84},
                        {132, 0, 68, 83}, {132, 83, 68, 83}}
            << 7;
        // The area starts at x 900 and ends at 1920, so only 60 pixels of the first 960 column lie
        // inside it.
        LayoutArea narrowLead = twoCols;   // area from x 900: a 60-pixel first column
        narrowLead.ledX = 900;
        narrowLead.ledW = 1020;
        // The narrow lead merges into a single block 1020 wide; each stacked window crosses both
        // columns, so the total is 2 + 2 = 4.
        QTest::newRow("split 2 with a narrow leading column: one block")
            << narrowLead << budget(8) << 1 << 2 << RectList{{0, 0, 1020, 540}, {0, 540, 1020, 540}} << 4;

        // Float mode: the background covers the area, the others float over
        // the first block.
        QTest::newRow("float 2: half the first block")
            << twoCols << budget(8) << 2 << 2 << RectList{{0, 0, 1920, 1080}, {0, 0, 480, 540}} << 3;
        // The background covers two cells; three 480x540 quarters take one cell each, for 2 + 3 =
        // 5. They are handed out top-left of each block first, then top-right of the first block.
        QTest::newRow("float 4: top-left quarters of both blocks, then top-right")
            << twoCols << budget(8) << 2 << 4
            << RectList{{0, 0, 1920, 1080}, {0, 0, 480, 540}, {960, 0, 480, 540}, {480, 0, 480, 540}} << 5;
        // Relative x 60 is absolute x 960, the start of the second column, so the floating window
        // covers one cell and the total is 2 + 1 = 3.
        QTest::newRow("float 2 with a narrow leading column: starts right of it")
            << narrowLead << budget(8) << 2 << 2 << RectList{{0, 0, 1020, 1080}, {60, 0, 480, 540}} << 3;
        // Five floating windows share the width of the single cell at 1920 / 5 = 384, and each is
        // half the cell high.
        QTest::newRow("float 6 over one cell: side by side")
            << grid(1, 1, 1920, 1080) << budget(16) << 2 << 6
            << RectList{{0, 0, 1920, 1080}, {0, 0, 384, 540}, {384, 0, 384, 540}, {768, 0, 384, 540},
                        {1152, 0, 384, 540}, {1536, 0, 384, 540}}
            << 6;
        // In the tall cell the five floating windows stack at 1080 / 5 = 216 high, each half the
        // cell wide.
        QTest::newRow("float 6 over one tall cell: stacked")
            << grid(1, 1, 320, 1080, 320, 1080) << budget(16) << 2 << 6
            << RectList{{0, 0, 320, 1080}, {0, 0, 160, 216}, {0, 216, 160, 216}, {0, 432, 160, 216},
                        {0, 648, 160, 216}, {0, 864, 160, 216}}
            << 6;
        // Twelve floating windows: a first row of ten at 640 / 10 = 64 wide, then two more on a
        // second row 128 down.
        RectList rows{{0, 0, 640, 256}};
        for (int c = 0; c < 10; ++c)
            rows.push_back({c * 64, 0, 64, 128});
        rows.push_back({0, 128, 64, 128});
        rows.push_back({64, 128, 64, 128});
        QTest::newRow("float 13 over one 640x256 cell: rows of minimum-width windows")
            << grid(1, 1, 640, 256, 640, 256) << budget(16) << 2 << 13 << rows << 13;
        // The transposed case: ten windows of 64 high down the first column, then two in a second
        // column 128 to the right.
        RectList columns{{0, 0, 256, 640}};
        for (int r = 0; r < 10; ++r)
            columns.push_back({0, r * 64, 128, 64});
        columns.push_back({128, 0, 128, 64});
        columns.push_back({128, 64, 128, 64});
        QTest::newRow("float 13 over one 256x640 cell: columns of minimum-height windows")
            << grid(1, 1, 256, 640, 256, 640) << budget(16) << 2 << 13 << columns << 13;
    }
    // Checks each row's exact rectangles, totals, the limit flag and, over every item, which are
    // enabled and their levels.
    void arrangement()
    {
        QFETCH(LayoutArea, area);
        QFETCH(LayoutCaps, caps);
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(RectList, expected);
        QFETCH(int, channels);
        // Every row's mode is expected to stay as given, and so is the count.
        const JxKYRDeviceCaps record = caps.make();
        auto layout = arranged(record, area, uint16_t(mode), uint16_t(count));
        QCOMPARE(int(layout->GetMode()), mode);
        QCOMPARE(int(layout->GetWindowCount()), count);
        // Only the first expected.size() items are compared, so disabled items beyond them may
        // hold any rectangle.
        QCOMPARE(toText(firstRects(*layout, expected.size())), toText(expected));
        QCOMPARE(int(layout->GetChannelTotal()), channels);
        // The limit flag must agree with the row's expected total against the budget, so the
        // over-budget rows expect it set.
        QCOMPARE(layout->IsChannelLimitExceeded(), channels > caps.channelCount);
        for (std::size_t k = 0; k < layout->GetItemCount(); ++k) {
            const JxKYRWinLayoutItem &it = *layout->GetItem(k);
            QCOMPARE(it.IsEnabled(), int(k) < count);
            // Item 0 is the back, the last item the front.
            QCOMPARE(int(it.m_nLevel), int(layout->GetItemCount() - 1 - k));
        }
    }

    // Every arrangement above, as given and with the axes swapped: the rules
    // for rows are those for columns, so the transposed area gives the
    // transposed windows. Where blocks are visited in a fixed order (one
    // window per block column by column, the float quarters row by row) the
    // transposed windows come in another order, so that side is compared as
    // a set. The float quarters are handed out top-left, top-right,
    // bottom-left, bottom-right: swapped, the second pass trades places with
    // the third, so a row that reaches the second pass holds as given only.
    void arrangementOnBothAxes_data()
    {
        // Reuses every arrangement row, then adds one that only this test runs.
        arrangement_data();
        // Stacking in the blocks still exceeds the budget (the first block
        // holds a narrow leading column): side by side in them instead.
        LayoutArea lead = grid(3, 1, 960, 1080, 1980, 1080);
        // With the area from x 900 and 1980 wide, it holds 60 pixels of column 0 and all of
        // columns 1 and 2.
        lead.ledX = 900;
        // Stacking two full-width windows in the first block would cost 2 + 2 + 1 = 5. Side by
        // side, the window at absolute 900 to 1410 crosses columns 0 and 1 (2) and the one at 1410
        // to 1920 covers column 1 only (1), so with the third the total is 2 + 1 + 1 = 4, within
        // the budget.
        QTest::newRow("split 3 over a narrow lead and two columns, budget 4: side by side after stacking")
            << lead << budget(4) << 1 << 3
            << RectList{{0, 0, 510, 1080}, {510, 0, 510, 1080}, {1020, 0, 960, 1080}} << 4;
    }
    // Runs each row as given, then again on transposed capabilities and area, and compares against
    // the transposed expected rectangles.
    void arrangementOnBothAxes()
    {
        QFETCH(LayoutArea, area);
        QFETCH(LayoutCaps, caps);
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(RectList, expected);
        QFETCH(int, channels);
        // Orders rectangles by x, y, w, h, so two lists holding the same set compare equal
        // regardless of the order the windows were handed out.
        auto sorted = [](RectList rects) {
            std::sort(rects.begin(), rects.end(), [](const Rect &a, const Rect &b) {
                return std::tie(a.x, a.y, a.w, a.h) < std::tie(b.x, b.y, b.w, b.h);
            });
            return rects;
        };
        // Rows whose tag names the top-right pass rely on the quarter order, which swapping the
        // axes changes, so they run untransposed only.
        const bool secondQuarters = QByteArray(QTest::currentDataTag()).contains("then top-right");
        for (const bool turn : {false, true}) {
            if (turn && secondQuarters)
                break;
            // The capabilities are transposed together with the area, so any per-axis limits swap
            // along with the grid.
            const JxKYRDeviceCaps record = (turn ? transposed(caps) : caps).make();
            auto layout = arranged(record, turn ? transposed(area) : area, uint16_t(mode), uint16_t(count));
            QCOMPARE(int(layout->GetMode()), mode);
            QCOMPARE(int(layout->GetWindowCount()), count);
            const RectList rects = firstRects(*layout, expected.size());
            // After the swap, only the set of rectangles is compared, because blocks visited in a
            // fixed order produce windows in another order.
            if (turn)
                QCOMPARE(toText(sorted(rects)), toText(sorted(transposed(expected))));
            else
                QCOMPARE(toText(rects), toText(expected));
            // The channel total does not depend on axis or order, so it must match in both passes.
            QCOMPARE(int(layout->GetChannelTotal()), channels);
        }
    }

    void oneWindowCoversTheArea_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("free") << 0;
        QTest::newRow("split") << 1;
        QTest::newRow("float") << 2;
    }
    // For every mode, a count of one makes item 0 the whole area, regardless of where the given
    // windows were.
    void oneWindowCoversTheArea()
    {
        QFETCH(int, mode);
        const JxKYRDeviceCaps caps = budget(8).make();
        auto paras = makeParas(grid(2, 1, 960, 1080), {{10, 20, 300, 200}, {40, 50, 300, 200}}, uint16_t(mode));
        JxKYRWinLayout layout(&caps, paras.get());
        // The layout is not reset here: SetWindowCount alone is expected to place the single
        // window.
        uint16_t count = 1;
        layout.SetWindowCount(count);
        QCOMPARE(layout.GetWindowCount(), uint16_t(1));
        QCOMPARE(rectOf(*layout.GetItem(0)), (Rect{0, 0, 1920, 1080}));
        QVERIFY(!layout.GetItem(1)->IsEnabled());
        // The full-area window covers both 960 columns, so the total is 2.
        QCOMPARE(layout.GetChannelTotal(), uint32_t(2));
    }

    void freeModeOnlyRenumbers()
    {
        // Free mode: the first J items are enabled and the levels renumbered;
        // positions stay.
        const JxKYRDeviceCaps caps = budget(8).make();
        const RectList start{{10, 20, 300, 200}, {40, 50, 300, 200}, {70, 80, 300, 200}, {100, 110, 300, 200}};
        auto paras = makeParas(grid(2, 1, 960, 1080), start, 0);
        // The fourth window starts disabled in the parameters; free mode enables items purely by
        // index.
        paras->m_vecWindow[3]->Window_Status = 0;
        JxKYRWinLayout layout(&caps, paras.get());
        uint16_t count = 2;
        layout.SetWindowCount(count);
        // All four positions, including those of disabled items, are left as given.
        QCOMPARE(toText(firstRects(layout, 4)), toText(start));
        QVERIFY(layout.GetItem(1)->IsEnabled());
        QVERIFY(!layout.GetItem(2)->IsEnabled());
        // Levels run down from the item count minus one: 15 for item 0 and 0 for item 15, so the
        // layout holds 16 items here.
        QCOMPARE(layout.GetItem(0)->m_nLevel, uint16_t(15));
        QCOMPARE(layout.GetItem(1)->m_nLevel, uint16_t(14));
        QCOMPARE(layout.GetItem(15)->m_nLevel, uint16_t(0));
    }

    void withoutUsableGrid()
    {
        // No grid: item 0 becomes the area when it is the only window, the
        // others stay. An area outside the grid: the windows stay.
        const JxKYRDeviceCaps caps = budget(8).make();
        LayoutArea noGrid;
        // Zero columns means there is no usable grid.
        noGrid.cols = 0;
        auto paras = makeParas(noGrid, {{10, 20, 300, 200}, {40, 50, 300, 200}}, 0);
        JxKYRWinLayout layout(&caps, paras.get());
        // Reset with two windows and no grid leaves both where they were.
        layout.Reset();
        QCOMPARE(toText(firstRects(layout, 2)), toText({{10, 20, 300, 200}, {40, 50, 300, 200}}));
        uint16_t count = 1;
        layout.SetWindowCount(count);
        QCOMPARE(rectOf(*layout.GetItem(0)), (Rect{0, 0, 1920, 1080}));
        // With no grid no cell is covered, so even the full-area window adds nothing to the total.
        QCOMPARE(layout.GetChannelTotal(), uint32_t(0));

        LayoutArea outside = grid(2, 1, 960, 1080);
        // The area lies beyond the grid's 1920-pixel extent, so no cell starts inside it.
        outside.ledX = 5000;   // the grid ends at 1920
        auto far = makeParas(outside, {{10, 20, 300, 200}, {40, 50, 300, 200}}, 1);
        JxKYRWinLayout away(&caps, far.get());
        QCOMPARE(away.GetMode(), uint16_t(1));
        away.Reset();
        QCOMPARE(toText(firstRects(away, 2)), toText({{10, 20, 300, 200}, {40, 50, 300, 200}}));
        // Split mode over that area keeps the given windows, and the total stays 0.
        QCOMPARE(away.GetChannelTotal(), uint32_t(0));
    }

    // Many random layouts and edits. Whatever the capabilities, area, grid and
    // windows: every call returns, no window leaves the LED area, the edges
    // and covers follow the geometry, the channel total matches a count cell
    // by cell, and the arrangement keeps its promises.
    void randomLayouts()
    {
        // A fixed seed makes every run walk the same cases, so a failing case number reproduces.
        std::mt19937 rng(20240611u);
        // Both bounds are inclusive.
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto chance = [&](int percent) { return pick(0, 99) < percent; };

        const int cases = 3000;
        const auto started = std::chrono::steady_clock::now();
        int arranged = 0, splitChecked = 0, floatChecked = 0, edits = 0, tidyEdits = 0;
        for (int n = 0; n < cases; ++n) {
            // ---- a random model ----
            LayoutArea a;
            // Most areas start at the origin, and roughly one in ten is smaller than 200 pixels
            // along an axis.
            a.ledX = chance(60) ? 0 : pick(0, 1200);
            a.ledY = chance(60) ? 0 : pick(0, 800);
            a.ledW = chance(10) ? pick(1, 200) : pick(64, 3840);
            a.ledH = chance(10) ? pick(1, 200) : pick(64, 2160);
            // Kind 0 removes the grid, kind 1 uses random small cells that may not reach across
            // the area, and kinds 2 to 9 size cells to cover it.
            const int gridKind = pick(0, 9);   // 0: none, 1: too small, else covering
            a.cols = pick(1, 8);
            a.rows = pick(1, 8);
            if (gridKind == 0) {
                a.cols = 0;
            } else if (gridKind == 1) {
                a.cellW = pick(1, 400);
                a.cellH = pick(1, 400);
            } else {
                // A rounded-up share of the area's far edge plus slack, so that cols * cellW
                // reaches ledX + ledW. For example, ledX 0, ledW 1921 and 2 columns give at least
                // 961.
                a.cellW = (a.ledX + a.ledW + a.cols - 1) / a.cols + pick(0, 300);
                a.cellH = (a.ledY + a.ledH + a.rows - 1) / a.rows + pick(0, 300);
            }
            LayoutCaps c;
            // About one in twenty capability sets allows zero windows.
            c.winCount = uint16_t(chance(5) ? 0 : pick(1, 16));
            c.ochCount = uint16_t(pick(0, 160));
            c.channelCount = uint16_t(pick(0, 40));
            c.modeType = uint16_t(pick(0, 7));
            // 64 appears three times in seven, so common minimum sizes dominate; the other 20
            // percent of draws are arbitrary sizes up to 5000.
            const int minKinds[] = {0, 1, 16, 64, 64, 64, 200};
            c.minW = uint16_t(chance(80) ? minKinds[pick(0, 6)] : pick(0, 5000));
            c.minH = uint16_t(chance(80) ? minKinds[pick(0, 6)] : pick(0, 5000));
            c.maxW = uint16_t(chance(70) ? 3840 : pick(1, 4000));
            c.maxH = uint16_t(chance(70) ? 1920 : pick(1, 2400));
            const JxKYRDeviceCaps caps = c.make();

            RectList windows;
            const int winCount = pick(0, 16);
            for (int k = 0; k < winCount; ++k) {
                const int x = pick(0, a.ledW), y = pick(0, a.ledH);
                // Each window starts within the area and its width and height stop at the area's
                // edge, though either may be zero.
                windows.push_back({x, y, pick(0, a.ledW - x), pick(0, a.ledH - y)});
            }
            // Mode draws include 3, which lies outside the modes 0 to 2 used elsewhere in this
            // file.
            auto paras = makeParas(a, windows, uint16_t(pick(0, 3)));
            for (auto &w : paras->m_vecWindow) {
                w->Window_Status = uint16_t(chance(50) ? 1 : 0);
                w->Window_Level = uint16_t(pick(0, 20));
            }
            // In about one case in twenty the layout gets no capabilities at all.
            JxKYRWinLayout layout(chance(5) ? nullptr : &caps, paras.get());
            const std::size_t N = layout.GetItemCount();

            // Invariants after any call: each window lies inside the area, its edges agree with
            // its size, and its cover equals the recounted cells. The total matches the enabled
            // windows and the flag matches the limit.
            auto check = [&](const char *after) {
                const QByteArray where = QByteArray("case ") + QByteArray::number(n) + " after " + after;
                uint32_t total = 0;
                for (std::size_t k = 0; k < N; ++k) {
                    const JxKYRWinLayoutItem &it = *layout.GetItem(k);
                    QVERIFY2(it.m_nX + it.m_nW <= a.ledW && it.m_nY + it.m_nH <= a.ledH, where);
                    QVERIFY2(it.m_nRight == it.m_nX + it.m_nW && it.m_nBottom == it.m_nY + it.m_nH, where);
                    const int cells = cellsCovered(layout, it);
                    QVERIFY2(it.m_Cover.ChannelCount == cells, where);
                    QVERIFY2(it.m_Cover.Covered == (cells > 0 ? 1 : 0), where);
                    // Disabled windows keep their cover but are left out of the total.
                    if (it.IsEnabled())
                        total += uint32_t(cells);
                }
                QVERIFY2(layout.GetChannelTotal() == total, where);
                QVERIFY2(layout.IsChannelLimitExceeded() == (total > layout.GetChannelLimit()), where);
                // A maximum of zero still allows one window, hence the floor of 1.
                QVERIFY2(layout.GetWindowCount() <= std::max<uint16_t>(layout.GetMaxWindowCount(), 1), where);
                QVERIFY2(layout.GetMaxX() <= layout.GetMaxWindowWidth(), where);
            };
            // Extra checks after an arrangement: J enabled items first, levels reversed, item 0
            // filling the area for a single window or in float mode, and no overlaps in split mode
            // over a covering grid.
            auto checkArranged = [&](const char *after) {
                const QByteArray where = QByteArray("case ") + QByteArray::number(n) + " after " + after;
                ++arranged;
                const std::size_t J = layout.GetWindowCount();
                // An empty layout has no windows; otherwise at least one is enabled and no more
                // than there are items.
                QVERIFY2(N == 0 ? J == 0 : (J >= 1 && J <= N), where);
                for (std::size_t k = 0; k < N; ++k) {
                    const JxKYRWinLayoutItem &it = *layout.GetItem(k);
                    QVERIFY2(it.IsEnabled() == (k < J), where);
                    QVERIFY2(it.m_nLevel == N - 1 - k, where);
                }
                if (N > 0 && (J == 1 || layout.GetMode() == 2)) {
                    QVERIFY2(rectOf(*layout.GetItem(0)) == (Rect{0, 0, a.ledW, a.ledH}), where);
                }
                // Split mode over a grid that covers the area tiles without
                // overlap: every window has a place of its own.
                if (layout.GetMode() == 1 && J >= 2 && layout.GetAreaCover().Covered) {
                    ++splitChecked;
                    for (std::size_t i = 0; i < J; ++i)
                        for (std::size_t k = i + 1; k < J; ++k)
                            QVERIFY2(!overlaps(*layout.GetItem(i), *layout.GetItem(k)),
                                     where + " windows " + QByteArray::number(int(i)) + "/" +
                                         QByteArray::number(int(k)) + " " +
                                         toText(firstRects(layout, J)).toUtf8());
                }
                if (layout.GetMode() == 2 && J >= 2 && layout.GetAreaCover().Covered)
                    ++floatChecked;
            };

            // After an arrangement in split or float mode that left the
            // windows that push each other (all in split mode, the floating
            // ones in float mode) apart and at least min W x min H, within
            // window limits as large as the area: every edit keeps them
            // apart and at least that large.
            bool tidy = false;
            // In float mode item 0 is the background under the others, so only the floating
            // windows from item 1 on must stay apart.
            auto pushing = [&]() {
                std::vector<const JxKYRWinLayoutItem *> out;
                const std::size_t from = layout.GetMode() == 2 ? 1 : 0;
                for (std::size_t k = from; k < N; ++k)
                    if (layout.GetItem(k)->IsEnabled())
                        out.push_back(layout.GetItem(k));
                return out;
            };
            auto apartAndLarge = [&]() {
                const auto items = pushing();
                for (std::size_t i = 0; i < items.size(); ++i) {
                    if (items[i]->m_nW < layout.GetMinWindowWidth() || items[i]->m_nH < layout.GetMinWindowHeight())
                        return false;
                    for (std::size_t k = i + 1; k < items.size(); ++k)
                        if (overlaps(*items[i], *items[k]))
                            return false;
                }
                return true;
            };
            auto updateTidy = [&]() {
                // Tidy only after an arrangement in split or float mode with two or more windows,
                // with window maxima equal to the area, and when the result is apart and large
                // enough.
                tidy = (layout.GetMode() == 1 || layout.GetMode() == 2) && layout.GetWindowCount() >= 2 &&
                       layout.GetMaxWindowWidth() == a.ledW && layout.GetMaxWindowHeight() == a.ledH &&
                       apartAndLarge();
            };

            // The checks run in lambdas: stop the walk at the first failure.
            check("construction");
            // QVERIFY2 inside a lambda returns only from the lambda, so the failure is checked
            // here to stop the walk.
            if (QTest::currentTestFailed())
                return;
            // Each layout receives 25 random operations: op 0 sets the mode, op 1 the count, op 2
            // resets, and ops 3 to 9 edit a window.
            for (int step = 0; step < 25; ++step) {
                const int op = pick(0, 9);
                if (op == 0) {
                    uint16_t mode = uint16_t(pick(0, 3));
                    const uint16_t asked = mode;
                    layout.SetMode(mode);
                    // A mode change is not followed by an arrangement check, so the tidy promise
                    // no longer applies.
                    tidy = false;
                    const auto allowed = layout.GetAllowedModes();
                    // Whatever mode was asked, the one kept must be among the allowed modes.
                    QVERIFY(std::find(allowed.begin(), allowed.end(), layout.GetMode()) != allowed.end());
                    QVERIFY(mode == layout.GetMode() || mode == asked);
                    check("SetMode");
                    if (QTest::currentTestFailed())
                        return;
                } else if (op == 1) {
                    const uint16_t before = layout.GetWindowCount();
                    uint16_t count = uint16_t(pick(0, 20));
                    layout.SetWindowCount(count);
                    // The count the call leaves in its argument must not exceed the maximum.
                    QVERIFY(count <= layout.GetMaxWindowCount());
                    check("SetWindowCount");
                    if (QTest::currentTestFailed())
                        return;
                    // An unchanged count is not held to the arrangement checks.
                    if (count != before)
                        checkArranged("SetWindowCount");
                    updateTidy();
                    if (QTest::currentTestFailed())
                        return;
                } else if (op == 2) {
                    layout.Reset();
                    check("Reset");
                    if (QTest::currentTestFailed())
                        return;
                    checkArranged("Reset");
                    if (QTest::currentTestFailed())
                        return;
                    updateTidy();
                } else {
                    // An edit, mostly of an enabled window.
                    const auto index = uint16_t(chance(90) ? pick(0, std::max<int>(int(N) - 1, 0)) : pick(0, 20));
                    const int r = pick(0, 9);
                    // Values include the extremes 65535 and 0 as well as ordinary sizes up to
                    // 4000.
                    const auto value = uint16_t(r == 0 ? 65535 : r == 1 ? 0 : pick(0, 4000));
                    const JxKYRWinLayoutItem *target = layout.GetItem(index);
                    // Not live when GetItem yields no item or a disabled one.
                    const bool live = target && target->IsEnabled();
                    const RectList before = firstRects(layout, N);
                    // what runs from 0 to 6; modulo 4 it selects X, Y, width or height, so X and Y
                    // are drawn twice as often.
                    const int what = op - 3;
                    switch (what % 4) {
                    case 0: layout.SetWindowX(index, value); break;
                    case 1: layout.SetWindowY(index, value); break;
                    case 2: layout.SetWindowWidth(index, value); break;
                    default: layout.SetWindowHeight(index, value); break;
                    }
                    check("an edit");
                    if (QTest::currentTestFailed())
                        return;
                    ++edits;
                    if (!live) {
                        // An edit to a missing or disabled window must leave every rectangle
                        // unchanged.
                        QVERIFY(firstRects(layout, N) == before);
                    } else if (what % 2 == 0) {
                        QVERIFY(target->m_nX <= layout.GetMaxX() && target->m_nRight <= layout.GetMaxWindowWidth());
                    } else {
                        QVERIFY(target->m_nY <= layout.GetMaxY() && target->m_nBottom <= layout.GetMaxWindowHeight());
                    }
                    if (tidy) {
                        ++tidyEdits;
                        // On failure the message shows the edit and the rectangles before and
                        // after it.
                        QVERIFY2(apartAndLarge(), QByteArray("case ") + QByteArray::number(n) + " edit " +
                                                      QByteArray::number(what) + " of window " +
                                                      QByteArray::number(index) + " to " + QByteArray::number(value) +
                                                      "\n  before " + toText(before).toUtf8() + "\n  after  " +
                                                      toText(firstRects(layout, N)).toUtf8());
                    }
                }
            }
        }
        // Elapsed time is only reported, not checked.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        qInfo("%d layouts, %d arrangements (%d split over a grid, %d float), %d edits (%d from a tidy arrangement) "
              "in %lld ms",
              cases, arranged, splitChecked, floatChecked, edits, tidyEdits, static_cast<long long>(ms));
        // Make sure the walk actually reaches the interesting paths.
        QVERIFY(splitChecked > 200);
        // Thresholds that the random walk must reach, so that split tiling, float layouts and
        // edits from tidy arrangements are actually exercised.
        QVERIFY(floatChecked > 200);
        QVERIFY(tidyEdits > 2000);
    }
};

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(RelayoutTest)
#include "relayout_test.moc"
