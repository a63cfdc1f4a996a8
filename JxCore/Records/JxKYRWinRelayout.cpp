// Automatic arrangement of the window layout model: whenever the window mode
// or count changes, split mode tiles the LED area along the output-channel
// grid so that the windows occupy few grid cells, and float mode keeps window
// 0 as a background over the whole area and spreads the others over the first
// grid block.
//
// The grid is first cut into blocks along each axis: grid columns (rows)
// inside the LED area, a leading one narrower than a window merged into the
// next, a short last one merged into the one before. The rules below are
// written once over an axis; where they say "along" and "across", the caller
// picks which axis is which.

#include "JxCore/Records/JxKYRWinLayout.h"

#include "JxCore/Records/JxKYRWinLayoutAxis.h"

#include <algorithm>

using namespace winlayout;

namespace {

// The blocks along one axis (columns along x, rows along y).
struct BlockLine
{
    Num first = 0;   // length of the first block (v, O)
    Num count = 0;   // number of blocks, at least 1 (H, C)
    Num last = 0;    // length of a special last block, 0 when none (d, e)
    Num lead = 0;    // narrow leading grid line merged into the first block (F, Q)
    Num cell = 0;    // OCH_W, OCH_H
    Num led = 0;     // LED_W, LED_H

    // Split-mode block geometry: block 0 is `first` long, the last block
    // (when there are several) takes the rest of the area, the others one
    // cell.
    Num Pos(Num k) const { return k == 0 ? 0 : first + (k - 1) * cell; }
    Num Len(Num k) const { return k == 0 ? first : (k == count - 1 ? led - Pos(k) : cell); }

    // Float mode: the first block starts right of a merged leading line; a
    // special last block shorter than a cell keeps its own length.
    Num Inner() const { return satSub(first, lead); }   // diff, diff2
    Num FloatPos(Num k) const { return k == 0 ? lead : first + (k - 1) * cell; }
    Num FloatLen(Num k) const
    {
        if (k == 0)
            return Inner();
        if (count > 1 && k == count - 1 && last != 0 && last < cell)
            return last;
        return cell;
    }
};

// One axis of the block analysis: firstSpan and lastSpan are the lengths of
// the area's first and last covered grid lines inside it, covered their
// number, minS the window minimum along the axis.
BlockLine analyseLine(Num firstSpan, Num lastSpan, Num covered, Num cell, Num minS, Num led, bool wholeOnlyWhenLonger)
{
    BlockLine a;
    a.cell = cell;
    a.led = led;
    Num w = firstSpan;
    Num G = covered;
    // A leading cell narrower than a window is merged into the next one; an
    // area with a single covered cell has nothing to merge with.
    if (firstSpan < minS && covered >= 2) {
        w = cell + firstSpan;
        a.lead = firstSpan;
        G = covered - 1;
    }
    if (wholeOnlyWhenLonger ? w > led : w >= led) {
        a.first = led;
        a.count = G;
        a.last = 0;
        return a;
    }
    a.first = w;
    a.count = G;
    if (G >= 2) {
        const Num s = lastSpan;
        const Num q = G == 2 ? w : cell;
        if (s >= minS && s >= q / 4) {
            a.last = s;
        } else {
            a.count = G - 1;
            if (G == 2) {
                a.first = w + s;
                a.last = 0;
            } else {
                a.last = cell + s;
            }
        }
    }
    return a;
}

// n windows one after another along the blocks of `line`: window k spans
// line.count / n of them (one more for the first line.count % n); the first
// window starts with the first block, the last takes the rest of the area.
// place(k, pos, size) each.
template <class PlaceFn>
void spreadOverBlocks(Num n, const BlockLine &line, PlaceFn place)
{
    Num pos = 0;
    for (Num k = 0; k < n; ++k) {
        const Num s = line.count / n + (k < line.count % n ? 1 : 0);
        const Num size = k == n - 1 ? line.led - pos : (k == 0 ? line.first + (s - 1) * line.cell : s * line.cell);
        place(k, pos, size);
        pos += size;
    }
}

} // namespace

struct JxKYRWinLayout::Blocks
{
    BlockLine lines[2];   // by Axis::index: columns, rows
    Num R = 0;            // number of blocks

    const BlockLine &Along(const Axis &axis) const { return lines[axis.index]; }
    const BlockLine &Cols() const { return lines[kHorizontal.index]; }
    const BlockLine &Rows() const { return lines[kVertical.index]; }
};

bool JxKYRWinLayout::AnalyseBlocks(Blocks &b) const
{
    const JxKYRGridCover &area = m_AreaCover;
    if (!m_pGrid || !area.Covered || area.ColumnCount == 0 || area.RowCount == 0)
        return false;
    for (const Axis *axis : {&kHorizontal, &kVertical}) {
        BlockLine &line = b.lines[axis->index];
        line = analyseLine(GridSpan(*axis, area.*axis->firstLine), GridSpan(*axis, area.*axis->lastLine),
                           area.*axis->lineCount, m_pGrid.get()->*axis->cell, MinSize(*axis), LedSize(*axis),
                           axis->wholeOnlyWhenLonger);
        line.count = std::max<Num>(line.count, 1);
    }
    b.R = b.Cols().count * b.Rows().count;
    return true;
}

void JxKYRWinLayout::Place(std::size_t index, int64_t x, int64_t y, int64_t w, int64_t h)
{
    PlaceAlong(kHorizontal, index, x, w, y, h);
}

void JxKYRWinLayout::PlaceAlong(const Axis &axis, std::size_t index, int64_t pos, int64_t size, int64_t crossPos,
                                int64_t crossSize)
{
    if (index >= m_vecItems.size())
        return;
    JxKYRWinLayoutItem &item = *m_vecItems[index];
    StoreSpan(axis, item, pos, size);
    StoreSpan(*axis.cross, item, crossPos, crossSize);
    item.UpdateChannels();
}

void JxKYRWinLayout::Relayout()
{
    const std::size_t N = m_vecItems.size();
    if (N == 0) {
        m_nCount = 0;
        UpdateChannelTotal();
        return;
    }
    Num J = std::min<Num>(m_nCount, Num(N));
    if (J == 0)
        J = 1;
    m_nCount = static_cast<uint16_t>(J);

    // Item 0 is the back, the last item the front.
    for (std::size_t k = 0; k < N; ++k) {
        JxKYRWinLayoutItem &it = *m_vecItems[k];
        it.m_nEnabled = Num(k) < J ? 1 : 0;
        it.m_nLevel = static_cast<uint16_t>(N - 1 - k);
        it.UpdateChannels();
    }
    if (J == 1 || m_nMode == 2)
        Place(0, 0, 0, m_nLedW, m_nLedH);

    if (m_pGrid && J >= 2 && (m_nMode == 1 || m_nMode == 2)) {
        Blocks b;
        // An area outside the grid covers no cell: the windows stay as they are.
        if (AnalyseBlocks(b)) {
            if (m_nMode == 2)
                RelayoutFloat(b, static_cast<int>(J));
            else
                RelayoutSplit(b, static_cast<int>(J));
        }
    }
    UpdateChannelTotal();
}

// ---------------------------------------------------------------------------
// Float mode: items 1 to J - 1 inside the first block

void JxKYRWinLayout::RelayoutFloat(const Blocks &b, int J)
{
    const Num n = J - 1;   // floating windows: items 1 to n
    const BlockLine &cols = b.Cols(), &rows = b.Rows();
    if (n == 1) {
        Place(1, cols.lead, rows.lead, std::max(cols.Inner() / 2, MinSize(kHorizontal)),
              std::max(rows.Inner() / 2, MinSize(kVertical)));
        return;
    }
    if (n > 4 * b.R) {
        FloatAlongLongerSide(b, J);
        return;
    }

    // Up to four windows per block: top-left quarters of all blocks first,
    // then top-right, bottom-left, bottom-right.
    Num item = 1;
    for (int pass = 0; pass < 4 && item <= n; ++pass) {
        const bool right = (pass & 1) != 0;
        const bool bottom = (pass & 2) != 0;
        for (Num r = 0; r < rows.count && item <= n; ++r) {
            for (Num c = 0; c < cols.count && item <= n; ++c) {
                const Num bx = cols.FloatPos(c), bw = cols.FloatLen(c), by = rows.FloatPos(r), bh = rows.FloatLen(r);
                const Num qx = right ? bx + bw / 2 : bx;
                const Num qw = right ? bw - bw / 2 : bw / 2;
                const Num qy = bottom ? by + bh / 2 : by;
                const Num qh = bottom ? bh - bh / 2 : bh / 2;
                Place(item++, qx, qy, qw, qh);
            }
        }
    }
}

void JxKYRWinLayout::FloatAlongLongerSide(const Blocks &b, int J)
{
    // More windows than quarters: one run along the first block's longer
    // side (along y when it is taller than wide), or, when the windows would
    // get too short that way, lanes of windows of the minimum length.
    const Num n = J - 1;
    const Axis &along = b.Cols().Inner() < b.Rows().Inner() ? kVertical : kHorizontal;
    const Axis &across = *along.cross;
    const BlockLine &la = b.Along(along), &lx = b.Along(across);
    const Num len = la.Inner(), width = lx.Inner();
    const Num minAlong = MinSize(along), minAcross = MinSize(across);

    const Num S = len / n;
    if (S > minAlong) {
        const Num half = std::max(width / 2, minAcross);
        for (Num k = 1; k <= n; ++k)
            PlaceAlong(along, k, la.lead + (k - 1) * S, k == n ? len - (n - 1) * S : S, lx.lead, half);
        return;
    }
    const Num U = std::max<Num>(len / minAlong, 1);   // windows per lane
    Num V = ceilDiv(n, U);                             // lanes
    Num laneWidth = width / V;
    if (laneWidth < minAcross) {
        V = std::max<Num>(width / minAcross, 1);
        laneWidth = minAcross;
    }
    Num item = 1;
    for (Num l = 0; l < V && item <= n; ++l) {
        const Num lp = lx.lead + l * laneWidth;
        const Num lw = l == V - 1 ? width - l * laneWidth : laneWidth;
        for (Num r = 0; r < U && item <= n; ++r)
            PlaceAlong(along, item++, la.lead + r * minAlong, r == U - 1 ? len - (U - 1) * minAlong : minAlong, lp, lw);
    }
}

// ---------------------------------------------------------------------------
// Split mode: items 0 to J - 1 tile the area

void JxKYRWinLayout::RelayoutSplit(const Blocks &b, int J)
{
    if (b.R == 1)
        SplitSingleBlock(b, J);
    else if (b.Rows().count == 1)
        SplitOneLine(kHorizontal, b, J);
    else if (b.Cols().count == 1)
        SplitOneLine(kVertical, b, J);
    else if (J == b.R)
        SplitOnePerBlock(b, J);
    else if (b.R < J)
        SplitSharedBlocks(b, J);
    else
        SplitSpanningBlocks(b, J);
}

void JxKYRWinLayout::SplitSingleBlock(const Blocks &b, int J)
{
    // Lanes across the block's shorter side (columns of a block taller than
    // wide), the windows of a lane one after another along its longer side.
    const Axis &along = b.Cols().first < b.Rows().first ? kVertical : kHorizontal;
    const Axis &across = *along.cross;
    const Num len = b.Along(along).first, width = b.Along(across).first;
    const Num minAlong = MinSize(along), minAcross = MinSize(across);

    auto oneLane = [&]() {
        const Num S = std::max<Num>(len / J, minAlong);
        for (Num k = 0; k < J; ++k)
            PlaceAlong(along, k, k * S, k == J - 1 ? len - k * S : S, 0, width);
    };
    if (J == 2 || width < 2 * minAcross) {
        oneLane();
        return;
    }
    // No count above J can be the first to fit (beyond J every lane holds
    // one window and the test across only gets harder), so the search stops
    // there and falls back to one lane.
    Num lanes = 0;
    for (Num t = 2; t <= J; ++t) {
        if (minAcross * t < width && minAlong * ceilDiv(J, t) < len) {
            lanes = t;
            break;
        }
    }
    if (lanes == 0) {
        oneLane();
        return;
    }
    const Num laneWidth = width / lanes;
    Num placed = 0;
    for (Num lane = 0; lane < lanes && placed < J; ++lane) {
        const Num k = (lane == 0 && J % lanes != 0) ? J / lanes : ceilDiv(J, lanes);
        const Num lp = lane * laneWidth;
        const Num lw = lane == lanes - 1 ? width - lp : laneWidth;
        const Num S = len / k;
        for (Num i = 0; i < k && placed < J; ++i)
            PlaceAlong(along, placed++, i * S, i == k - 1 ? len - i * S : S, lp, lw);
    }
}

void JxKYRWinLayout::SplitOneLine(const Axis &along, const Blocks &b, int J)
{
    // The blocks stand in one line along `along` (one row of column blocks
    // along x); each window spans the whole area across.
    const Axis &across = *along.cross;
    const BlockLine &line = b.Along(along);
    const Num led = line.led, ledAcross = LedSize(across), H = line.count;
    // First try an even split of the area.
    const Num each = led / J;
    for (Num k = 0; k < J; ++k)
        PlaceAlong(along, k, k * each, k == J - 1 ? led - k * each : each, 0, ledAcross);
    UpdateChannelTotal();
    if (m_nChannelTotal <= m_nRangeChannelCount)
        return;

    if (H == J) {
        for (Num k = 0; k < J; ++k)
            PlaceAlong(along, k, line.Pos(k), line.Len(k), 0, ledAcross);
    } else if (H < J) {
        auto inBlock = [&](Num m) { return J / H + (m < J % H ? 1 : 0); };
        bool done = false;
        // The windows of a block one after another across first (stacked in
        // a column block), then, still over the budget, side by side in it.
        if (ledAcross >= line.cell && ceilDiv(J, H) * MinSize(across) < ledAcross) {
            Num item = 0;
            for (Num m = 0; m < H; ++m) {
                const Num k = inBlock(m);
                const Num S = ledAcross / k;
                for (Num i = 0; i < k; ++i)
                    PlaceAlong(along, item++, line.Pos(m), line.Len(m), i * S, i == k - 1 ? ledAcross - i * S : S);
            }
            UpdateChannelTotal();
            done = m_nChannelTotal <= m_nRangeChannelCount;
        }
        if (!done) {
            Num item = 0;
            for (Num m = 0; m < H; ++m) {
                const Num k = inBlock(m);
                const Num bl = line.Len(m), bp = line.Pos(m), S = bl / k;
                for (Num i = 0; i < k; ++i)
                    PlaceAlong(along, item++, bp + i * S, i == k - 1 ? bl - i * S : S, 0, ledAcross);
            }
        }
    } else {
        // Fewer windows than blocks: each window spans several blocks.
        spreadOverBlocks(J, line, [&](Num k, Num pos, Num size) { PlaceAlong(along, k, pos, size, 0, ledAcross); });
    }
}

void JxKYRWinLayout::SplitOnePerBlock(const Blocks &b, int J)
{
    // Column by column, all row blocks of column block 0 first.
    const BlockLine &cols = b.Cols(), &rows = b.Rows();
    Num item = 0;
    for (Num c = 0; c < cols.count && item < J; ++c)
        for (Num r = 0; r < rows.count && item < J; ++r)
            Place(item++, cols.Pos(c), rows.Pos(r), cols.Len(c), rows.Len(r));
}

void JxKYRWinLayout::SplitSharedBlocks(const Blocks &b, int J)
{
    // Stacked in the blocks (visited row by row) where the grid runs more
    // along y, side by side (visited column by column) otherwise.
    const Num H = b.Cols().count, C = b.Rows().count;
    bool byRows = C > H;
    if (C == H) {
        const JxKYROCH &g = *m_pGrid;
        byRows = g.OCH_V_Count > g.OCH_H_Count || (g.OCH_V_Count == g.OCH_H_Count && g.OCH_W < g.OCH_H);
    }
    const Axis &along = byRows ? kVertical : kHorizontal;   // the windows of a block follow each other along it
    const BlockLine &outer = b.Along(along), &inner = b.Along(*along.cross);
    Num item = 0;
    Num visited = 0;
    for (Num o = 0; o < outer.count; ++o) {
        for (Num i = 0; i < inner.count; ++i) {
            ++visited;
            const Num k = J / b.R + (visited <= J % b.R ? 1 : 0);
            const Num bp = outer.Pos(o), bl = outer.Len(o);
            const Num S = bl / std::max<Num>(k, 1);
            for (Num w = 0; w < k && item < J; ++w)
                PlaceAlong(along, item++, bp + w * S, w == k - 1 ? bl - w * S : S, inner.Pos(i), inner.Len(i));
        }
    }
}

void JxKYRWinLayout::SplitSpanningBlocks(const Blocks &b, int J)
{
    // Fewer windows than blocks: lanes one block wide (window columns when
    // there are more row blocks than column blocks), each window of a lane
    // spanning several blocks along it.
    const Axis &along = b.Rows().count > b.Cols().count ? kVertical : kHorizontal;
    const Axis &across = *along.cross;
    const BlockLine &la = b.Along(along), &lx = b.Along(across);
    const Num n = la.count;
    Num item = 0;
    auto lane = [&](Num pos, Num len, Num count) {
        spreadOverBlocks(count, la, [&](Num, Num p, Num s) {
            if (item < J)
                PlaceAlong(along, item++, p, s, pos, len);
        });
    };
    if (J > n) {
        const Num lanes = ceilDiv(J, n);
        for (Num l = 0; l < lanes; ++l) {
            const Num count = l == lanes - 1 ? (J % n == 0 ? n : J % n) : n;
            const Num pos = lx.Pos(l);
            const Num len = l == lanes - 1 ? lx.led - pos : (l == 0 ? lx.first : lx.cell);
            lane(pos, len, count);
        }
    } else {
        lane(0, lx.led, J);
    }
}
