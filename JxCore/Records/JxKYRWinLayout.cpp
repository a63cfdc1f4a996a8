#include "JxCore/Records/JxKYRWinLayout.h"

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRWinLayoutAxis.h"

#include <algorithm>

using namespace winlayout;

// Per line: the item's fields, the LED area, the window limits, the grid,
// the grid cover; then the block analysis's test, the index, the other axis.
const JxKYRWinLayout::Axis JxKYRWinLayout::kHorizontal{
    &JxKYRWinLayoutItem::m_nX, &JxKYRWinLayoutItem::m_nW, &JxKYRWinLayoutItem::m_nRight,
    &JxKYRWinLayout::m_nLedX, &JxKYRWinLayout::m_nLedW, &JxKYRWinLayout::m_nLedRight,
    &JxKYRWinLayout::m_nMinW, &JxKYRWinLayout::m_nMaxW,
    &JxKYROCH::OCH_W, &JxKYROCH::OCH_H_Count,
    &JxKYRGridCover::FirstColumn, &JxKYRGridCover::LastColumn, &JxKYRGridCover::ColumnCount,
    false, 0, &kVertical};
const JxKYRWinLayout::Axis JxKYRWinLayout::kVertical{
    &JxKYRWinLayoutItem::m_nY, &JxKYRWinLayoutItem::m_nH, &JxKYRWinLayoutItem::m_nBottom,
    &JxKYRWinLayout::m_nLedY, &JxKYRWinLayout::m_nLedH, &JxKYRWinLayout::m_nLedBottom,
    &JxKYRWinLayout::m_nMinH, &JxKYRWinLayout::m_nMaxH,
    &JxKYROCH::OCH_H, &JxKYROCH::OCH_V_Count,
    &JxKYRGridCover::FirstRow, &JxKYRGridCover::LastRow, &JxKYRGridCover::RowCount,
    true, 1, &kHorizontal};

namespace {

// Recursive neighbour moves: a chain of pushed windows is never longer than
// the number of windows, but two windows can hand a move back and forth when
// the geometry is inconsistent (sizes below the minimum, overlaps copied from
// the processor). These bounds end such a run; the window being moved is then
// simply placed where it was asked to go.
constexpr int kMaxMoveDepth = 40;
constexpr int kMaxMoveCalls = 2000;

} // namespace

// ---------------------------------------------------------------------------
// Items

JxKYRWinLayoutItem::JxKYRWinLayoutItem(JxKYRWinLayout *owner, uint16_t index, uint16_t x, uint16_t y, uint16_t w,
                                       uint16_t h)
    : m_nID(index), m_nEnabled(index == 0 ? 1 : 0), m_nX(x), m_nY(y), m_nW(w), m_nH(h),
      m_nLevel(clampU16(Num(owner ? owner->m_nRangeWinCount : 1) - 1 - index)), m_pOwner(owner)
{
    m_nRight = clampU16(Num(x) + w);
    m_nBottom = clampU16(Num(y) + h);
    UpdateChannels();
}

JxKYRWinLayoutItem::JxKYRWinLayoutItem(JxKYRWinLayout *owner, const JxKYRWindow &window)
    : m_nID(window.Window_ID), m_nEnabled(window.Window_Status), m_nX(window.Window_X), m_nY(window.Window_Y),
      m_nW(window.Window_W), m_nH(window.Window_H), m_nLevel(window.Window_Level), m_strName(window.Window_CustName),
      m_pOwner(owner)
{
    m_nRight = clampU16(Num(m_nX) + m_nW);
    m_nBottom = clampU16(Num(m_nY) + m_nH);
    UpdateChannels();
}

void JxKYRWinLayoutItem::SetHorizontal(uint16_t x, uint16_t w)
{
    m_nX = x;
    m_nW = w;
    m_nRight = clampU16(Num(x) + w);
    UpdateChannels();
}

void JxKYRWinLayoutItem::SetVertical(uint16_t y, uint16_t h)
{
    m_nY = y;
    m_nH = h;
    m_nBottom = clampU16(Num(y) + h);
    UpdateChannels();
}

void JxKYRWinLayoutItem::UpdateChannels()
{
    m_Cover = JxKYRGridCover();
    if (!m_pOwner || !IsEnabled())
        return;
    m_Cover = m_pOwner->CoverOf(m_nX, m_nY, m_nW, m_nH);
}

// ---------------------------------------------------------------------------
// Construction

JxKYRWinLayout::JxKYRWinLayout(const JxKYRDeviceCaps *caps, const JxKYRModeParas *paras)
{
    std::unique_ptr<JxKYRModeParas> empty;
    if (!paras) {
        empty = std::make_unique<JxKYRModeParas>(nullptr);
        paras = empty.get();
    }

    m_nLedX = paras->LED_X;
    m_nLedY = paras->LED_Y;
    m_nLedW = paras->LED_W;
    m_nLedH = paras->LED_H;
    m_nLedRight = uint32_t(m_nLedX) + m_nLedW;
    m_nLedBottom = uint32_t(m_nLedY) + m_nLedH;
    m_nMode = paras->Window_Mode;
    if (paras->m_pOCH)
        m_pGrid = std::make_unique<JxKYROCH>(*paras->m_pOCH);

    if (caps) {
        m_nRangeOCHCount = caps->Range_OCH_Count;
        m_nRangeChannelCount = caps->Range_Channel_Count;
        m_nRangeWinCount = caps->Range_Win_Count;
        m_nRangeWinModeType = caps->Range_WinMode_Type;
        m_nMaxW = std::min(m_nLedW, caps->Range_Win_W_Max);
        m_nMaxH = std::min(m_nLedH, caps->Range_Win_H_Max);
        m_nMinW = caps->Range_Win_W_Min;
        m_nMinH = caps->Range_Win_H_Min;
    } else {
        m_nRangeWinCount = 1;
        m_nMaxW = m_nLedW;
        m_nMaxH = m_nLedH;
        m_nMinW = 64;
        m_nMinH = 64;
    }
    // The arrangement and the count limits divide by the minima.
    m_nMinW = std::max<uint16_t>(m_nMinW, 1);
    m_nMinH = std::max<uint16_t>(m_nMinH, 1);

    UpdateAreaGrid();

    if (m_nRangeWinModeType != 0 && m_nRangeOCHCount != 0 && m_nRangeChannelCount != 0 && m_pGrid) {
        if (m_nRangeWinModeType & 0x1)
            m_vecAllowedModes.push_back(0);
        if (m_nRangeWinModeType & 0x2)
            m_vecAllowedModes.push_back(1);
        const Num cells = Num(m_pGrid->OCH_H_Count) * m_pGrid->OCH_V_Count;
        if ((m_nRangeWinModeType & 0x4) && Num(m_nRangeOCHCount / 2) >= cells)
            m_vecAllowedModes.push_back(2);
    }
    if (m_vecAllowedModes.empty())
        m_vecAllowedModes.push_back(0);

    uint16_t count = 0;
    for (const auto &window : paras->m_vecWindow) {
        if (!window)
            continue;
        m_vecItems.push_back(std::make_unique<JxKYRWinLayoutItem>(this, *window));
        if (m_vecItems.back()->IsEnabled())
            ++count;
    }
    while (m_vecItems.size() < m_nRangeWinCount) {
        const auto index = static_cast<uint16_t>(m_vecItems.size());
        m_vecItems.push_back(std::make_unique<JxKYRWinLayoutItem>(this, index, 0, 0, m_nLedW, m_nLedH));
        if (m_vecItems.back()->IsEnabled())
            ++count;
    }
    m_nCount = count;

    // An unknown mode keeps this max count (the number of windows).
    m_nMaxCount = m_nRangeWinCount;
    UpdateMaxWindowCount();
    UpdateChannelTotal();
}

JxKYRWinLayout::~JxKYRWinLayout() = default;

uint16_t JxKYRWinLayout::GetMaxX() const
{
    return clampU16(MaxPos(kHorizontal));
}

uint16_t JxKYRWinLayout::GetMaxY() const
{
    return clampU16(MaxPos(kVertical));
}

// ---------------------------------------------------------------------------
// Grid cover and channel counting

inline bool JxKYRWinLayout::CoverLines(const Axis &axis, int64_t pos, int64_t size, JxKYRGridCover &cover) const
{
    // Cell k covers [k * cell, (k + 1) * cell) of the output plane. The first
    // cell holds the start (range closed at the start), the last cell holds
    // the end (range closed at the end). Only cells that start inside the
    // LED area's extent are considered.
    const Num cell = m_pGrid.get()->*axis.cell;
    const Num count = m_pGrid.get()->*axis.cells;
    const Num areaEnd = this->*axis.ledEnd;
    const Num start = Num(this->*axis.ledPos) + pos;
    const Num f = start / cell;
    const Num l = (start + size - 1) / cell;
    if (f >= count || f * cell > areaEnd || l >= count || l * cell > areaEnd || l < f)
        return false;
    cover.*axis.firstLine = static_cast<uint16_t>(f);
    cover.*axis.lastLine = static_cast<uint16_t>(l);
    cover.*axis.lineCount = static_cast<uint16_t>(l - f + 1);
    return true;
}

JxKYRGridCover JxKYRWinLayout::CoverOf(uint16_t x, uint16_t y, uint16_t w, uint16_t h) const
{
    JxKYRGridCover cover;
    if (!m_pGrid || m_pGrid->OCH_W == 0 || m_pGrid->OCH_H == 0)
        return cover;
    // An empty rectangle occupies no output channel.
    if (w == 0 || h == 0)
        return cover;
    if (!CoverLines(kHorizontal, x, w, cover) || !CoverLines(kVertical, y, h, cover))
        return JxKYRGridCover();
    cover.Covered = 1;
    cover.ChannelCount = clampU16(Num(cover.ColumnCount) * cover.RowCount);
    return cover;
}

void JxKYRWinLayout::UpdateAreaGrid()
{
    m_AreaCover = CoverOf(0, 0, m_nLedW, m_nLedH);
}

uint16_t JxKYRWinLayout::GridColumnSpan(uint16_t k) const
{
    return GridSpan(kHorizontal, k);
}

uint16_t JxKYRWinLayout::GridRowSpan(uint16_t k) const
{
    return GridSpan(kVertical, k);
}

uint16_t JxKYRWinLayout::GridSpan(const Axis &axis, uint16_t k) const
{
    if (!m_pGrid)
        return 0;
    const Num cell = m_pGrid.get()->*axis.cell;
    const Num start = this->*axis.ledPos;
    const Num end = std::min<Num>(this->*axis.ledEnd, std::max<Num>(start, (Num(k) + 1) * cell));
    return clampU16(satSub(end, std::max<Num>(start, Num(k) * cell)));
}

void JxKYRWinLayout::UpdateChannelTotal()
{
    uint32_t total = 0;
    for (const auto &item : m_vecItems)
        if (item->IsEnabled())
            total += item->m_Cover.ChannelCount;
    m_nChannelTotal = total;
    m_bOverLimit = m_nRangeChannelCount < total;
}

// ---------------------------------------------------------------------------
// Modes and counts

bool JxKYRWinLayout::IsModeAllowed(uint16_t mode) const
{
    return std::find(m_vecAllowedModes.begin(), m_vecAllowedModes.end(), mode) != m_vecAllowedModes.end();
}

void JxKYRWinLayout::UpdateMaxWindowCount()
{
    const Num fitW = std::max<Num>(m_nLedW / m_nMinW, 1);
    const Num fitH = std::max<Num>(m_nLedH / m_nMinH, 1);
    const Num fit = fitW * fitH;
    const bool gridTest =
        !m_vecAllowedModes.empty() && m_nRangeOCHCount != 0 && m_nRangeChannelCount != 0 && m_pGrid;
    const Num splitMax = std::min<Num>({m_nRangeWinCount, m_nRangeChannelCount, fit});

    switch (m_nMode) {
    case 0:
        m_nMaxCount = m_nRangeWinCount;
        break;
    case 1:
        if (gridTest) {
            m_nMaxCount = clampU16(splitMax);
        } else {
            m_nMode = 0;
            m_nMaxCount = m_nRangeWinCount;
        }
        break;
    case 2:
        if (!gridTest) {
            m_nMode = 0;
            m_nMaxCount = m_nRangeWinCount;
            break;
        }
        UpdateAreaGrid();
        if (Num(m_pGrid->OCH_H_Count) * m_pGrid->OCH_V_Count <= m_nRangeOCHCount / 2) {
            // The background takes the whole area's channels, every further
            // window at least one.
            const Num byChannels = satSub(m_nRangeChannelCount, m_AreaCover.ChannelCount) + 1;
            m_nMaxCount = clampU16(std::min<Num>({m_nRangeWinCount, byChannels, fit + 1}));
        } else if (IsModeAllowed(1)) {
            m_nMode = 1;
            m_nMaxCount = clampU16(splitMax);
        } else if (IsModeAllowed(0)) {
            m_nMode = 0;
            m_nMaxCount = m_nRangeWinCount;
        } else {
            m_nMaxCount = 1;
        }
        break;
    default:
        break;
    }
    if (m_nCount > m_nMaxCount)
        m_nCount = m_nMaxCount;
}

void JxKYRWinLayout::SetMode(uint16_t &mode)
{
    const uint16_t oldMode = m_nMode;
    const uint16_t oldCount = m_nCount;
    bool unchangedRequest = false;
    if (!m_vecAllowedModes.empty()) {
        if (IsModeAllowed(mode)) {
            if (mode != m_nMode)
                m_nMode = mode;
            else
                unchangedRequest = true;
        } else {
            m_nMode = m_vecAllowedModes.front();
        }
    } else {
        m_nMode = 0;
    }
    UpdateMaxWindowCount();
    if ((m_nMode != oldMode && (m_nMode == 1 || m_nMode == 2)) || m_nCount != oldCount)
        Relayout();
    if (!unchangedRequest)
        mode = m_nMode;
}

void JxKYRWinLayout::SetWindowCount(uint16_t &count)
{
    if (count > m_nMaxCount)
        count = m_nMaxCount;
    if (count == m_nCount)
        return;
    const std::size_t n = m_vecItems.size();
    const bool enable = count > m_nCount;
    const std::size_t from = std::min<std::size_t>(std::min(count, m_nCount), n);
    const std::size_t to = std::min<std::size_t>(std::max(count, m_nCount), n);
    for (std::size_t k = from; k < to; ++k) {
        m_vecItems[k]->m_nEnabled = enable ? 1 : 0;
        m_vecItems[k]->UpdateChannels();
    }
    m_nCount = count;
    Relayout();
}

void JxKYRWinLayout::Reset()
{
    Relayout();
}

// ---------------------------------------------------------------------------
// Setters and the neighbour rules. The comments speak of x, widths, left and
// right; along y read y, heights, up and down.

class JxKYRWinLayout::MoveBudget
{
public:
    bool Take(int depth)
    {
        if (depth > kMaxMoveDepth || m_nLeft == 0) {
            m_bSpent = true;
            return false;
        }
        --m_nLeft;
        return true;
    }
    // Once a run has been cut off, where a window ended says nothing about
    // the room it had: nothing gives way because of it.
    bool Spent() const { return m_bSpent; }

private:
    int m_nLeft = kMaxMoveCalls;
    bool m_bSpent = false;
};

bool JxKYRWinLayout::IsNeighbour(std::size_t index, std::size_t other) const
{
    if (other == index || !m_vecItems[other]->IsEnabled())
        return false;
    // The float background lies under everything and pushes nothing.
    return !(m_nMode == 2 && other == 0);
}

void JxKYRWinLayout::StoreSpan(const Axis &axis, JxKYRWinLayoutItem &item, int64_t pos, int64_t size) const
{
    // No window is ever put outside the LED area.
    const Num led = LedSize(axis);
    pos = std::clamp<Num>(pos, 0, led);
    size = std::clamp<Num>(size, 0, led - pos);
    item.*axis.pos = clampU16(pos);
    item.*axis.size = clampU16(size);
    item.*axis.end = clampU16(pos + size);
}

void JxKYRWinLayout::SetSpan(const Axis &axis, std::size_t index, int64_t pos, int64_t size)
{
    JxKYRWinLayoutItem &item = *m_vecItems[index];
    StoreSpan(axis, item, pos, size);
    item.UpdateChannels();
}

void JxKYRWinLayout::MoveLow(const Axis &axis, std::size_t index, int64_t &x, MoveBudget &budget, int depth)
{
    JxKYRWinLayoutItem &item = *m_vecItems[index];
    if (!budget.Take(depth)) {
        SetSpan(axis, index, x, axis.Size(item));
        return;
    }
    const Num minS = MinSize(axis);
    if (x >= MaxPos(axis))
        return;

    const Num cur = axis.Pos(item);
    if (x < cur) {
        for (std::size_t n = 0; n < m_vecItems.size(); ++n) {
            if (!IsNeighbour(index, n))
                continue;
            JxKYRWinLayoutItem &nb = *m_vecItems[n];
            if (!axis.cross->Overlap(item, nb) || axis.End(nb) > cur || axis.End(nb) <= x)
                continue;
            // Cut the neighbour back to end at x; one that would become too
            // narrow is moved out of the way first.
            if (x - axis.Pos(nb) < minS) {
                Num target = x <= minS ? 0 : x - minS;
                MoveLow(axis, n, target, budget, depth + 1);
                // Stopped short of x - min W (at the area's edge, or held by
                // its own neighbours): x gives way so that it keeps min W.
                // The target clamped at 0 and raised by the recursion says
                // nothing about that, so compare with x itself.
                if (!budget.Spent() && axis.Pos(nb) + minS > x)
                    x = axis.Pos(nb) + minS;
            }
            SetSpan(axis, n, axis.Pos(nb), x - axis.Pos(nb));
        }
    }
    if (x > cur)
        MoveHigh(axis, index, x, budget, depth + 1);
    else
        SetSpan(axis, index, x, axis.Size(item));
}

void JxKYRWinLayout::MoveHigh(const Axis &axis, std::size_t index, int64_t &x, MoveBudget &budget, int depth)
{
    JxKYRWinLayoutItem &item = *m_vecItems[index];
    if (!budget.Take(depth)) {
        SetSpan(axis, index, x, axis.Size(item));
        return;
    }
    const Num minS = MinSize(axis);
    const Num led = LedSize(axis);
    const Num limit = MaxPos(axis);
    if (x > limit) {
        x = limit;
        SetSpan(axis, index, axis.Pos(item), minS);
    }
    Num width = axis.Size(item);
    const Num cur = axis.Pos(item);
    if (x > cur) {
        const Num itemEnd = axis.End(item);
        Num r = x + width;
        for (std::size_t n = 0; n < m_vecItems.size(); ++n) {
            if (!IsNeighbour(index, n))
                continue;
            JxKYRWinLayoutItem &nb = *m_vecItems[n];
            if (!axis.cross->Overlap(item, nb) || axis.Pos(nb) < itemEnd || axis.Pos(nb) >= r)
                continue;
            if (axis.End(nb) - minS < r) {
                // Too little of the neighbour would remain: push it whole.
                SetSpan(axis, n, axis.Pos(nb), minS);
                Num target = r + minS > led ? satSub(led, minS) : r;
                MoveHigh(axis, n, target, budget, depth + 1);
                if (axis.Pos(nb) < r) {
                    // It stopped at the edge: the item gives way.
                    const Num room = axis.Pos(nb) - x;
                    if (room >= minS) {
                        width = room;
                    } else {
                        width = minS;
                        x = satSub(axis.Pos(nb), minS);
                    }
                    r = x + width;
                }
            } else {
                SetSpan(axis, n, r, axis.End(nb) - r);
            }
        }
    }
    SetSpan(axis, index, axis.Pos(item), width);
    if (x < axis.Pos(item))
        MoveLow(axis, index, x, budget, depth + 1);
    else
        SetSpan(axis, index, x, width);
}

void JxKYRWinLayout::ResizeSpan(const Axis &axis, std::size_t index, int64_t &w, MoveBudget &budget, int depth)
{
    JxKYRWinLayoutItem &item = *m_vecItems[index];
    const Num minS = MinSize(axis);
    const Num maxS = MaxSize(axis);
    const Num led = LedSize(axis);
    w = std::min(std::max(w, minS), maxS);
    Num x = axis.Pos(item);
    if (x + w > maxS)
        x = satSub(maxS, w);
    if (!budget.Take(depth)) {
        SetSpan(axis, index, x, w);
        return;
    }

    if (w > axis.Size(item)) {
        const Num itemEnd = axis.End(item);
        Num r = x + w;
        for (std::size_t n = 0; n < m_vecItems.size(); ++n) {
            if (!IsNeighbour(index, n))
                continue;
            JxKYRWinLayoutItem &nb = *m_vecItems[n];
            if (!axis.cross->Overlap(item, nb) || axis.Pos(nb) < itemEnd || axis.Pos(nb) >= r)
                continue;
            if (axis.End(nb) - minS < r) {
                SetSpan(axis, n, axis.Pos(nb), minS);
                Num target = r + minS > led ? satSub(led, minS) : r;
                MoveHigh(axis, n, target, budget, depth + 1);
                const Num e = axis.Pos(nb);
                if (e < r) {
                    // The neighbour is at the edge: the item ends where it begins.
                    if (w > e)
                        w = e;
                    x = e - w;
                    r = x + w;
                }
            } else {
                SetSpan(axis, n, r, axis.End(nb) - r);
            }
        }
    }
    const Num start = axis.Pos(item);
    const bool moveBack = x < start;
    SetSpan(axis, index, start, w);
    if (moveBack) {
        const Num end = x + w;
        MoveLow(axis, index, x, budget, depth + 1);
        // The move keeps the width the item had at its old place, where it
        // may have been cut at the area's edge, or is too wide when its left
        // neighbours held it back: it ends where it was given room instead
        // (w when it reached x). Not when the move went astray (the item
        // pushed right, or no room for min W).
        const Num pos = axis.Pos(item);
        if (pos <= start && end - pos >= minS)
            SetSpan(axis, index, pos, end - pos);
    } else {
        SetSpan(axis, index, x, w);
    }
}

void JxKYRWinLayout::KeepWithinLimits(const Axis &axis, std::size_t index)
{
    // The edited window itself always ends within the limits the editor
    // offers (x up to max W - min W, x + w up to max W), also when the
    // neighbour rules gave up or the window started outside them.
    const JxKYRWinLayoutItem &item = *m_vecItems[index];
    const Num maxS = MaxSize(axis);
    const Num limit = MaxPos(axis);
    if (axis.End(item) <= maxS && axis.Pos(item) <= limit)
        return;
    const Num pos = std::min(axis.Pos(item), limit);
    const Num size = std::min<Num>(axis.Size(item), satSub(maxS, pos));
    SetSpan(axis, index, pos, size);
}

void JxKYRWinLayout::SetWindowSize(const Axis &axis, uint16_t index, uint16_t value)
{
    if (index >= m_vecItems.size() || !m_vecItems[index]->IsEnabled())
        return;
    const JxKYRWinLayoutItem &item = *m_vecItems[index];
    const Num maxS = MaxSize(axis);
    Num w = std::min(std::max<Num>(value, MinSize(axis)), maxS);
    Num x = axis.Pos(item);
    if (x + w > maxS)
        x = satSub(maxS, w);

    if (m_nMode == 1 || (m_nMode == 2 && index != 0)) {
        if (w >= axis.Size(item) || x != axis.Pos(item)) {
            MoveBudget budget;
            ResizeSpan(axis, index, w, budget, 0);
        } else {
            SetSpan(axis, index, x, w);
        }
        KeepWithinLimits(axis, index);
    } else {
        SetSpan(axis, index, x, w);
    }
    UpdateChannelTotal();
}

void JxKYRWinLayout::SetWindowPos(const Axis &axis, uint16_t index, uint16_t value)
{
    if (index >= m_vecItems.size() || !m_vecItems[index]->IsEnabled())
        return;
    const JxKYRWinLayoutItem &item = *m_vecItems[index];
    const Num maxS = MaxSize(axis);
    const Num limit = MaxPos(axis);
    Num x = value;
    Num width = axis.Size(item);
    if (x > limit) {
        x = limit;
        width = MinSize(axis);
    }
    if (x + width > maxS)
        width = satSub(maxS, x);

    if (m_nMode == 1 || (m_nMode == 2 && index != 0)) {
        SetSpan(axis, index, axis.Pos(item), width);
        MoveBudget budget;
        if (x < axis.Pos(item))
            MoveLow(axis, index, x, budget, 0);
        else if (x > axis.Pos(item))
            MoveHigh(axis, index, x, budget, 0);
        KeepWithinLimits(axis, index);
    } else {
        SetSpan(axis, index, x, width);
    }
    UpdateChannelTotal();
}

void JxKYRWinLayout::SetWindowX(uint16_t index, uint16_t x)
{
    SetWindowPos(kHorizontal, index, x);
}

void JxKYRWinLayout::SetWindowY(uint16_t index, uint16_t y)
{
    SetWindowPos(kVertical, index, y);
}

void JxKYRWinLayout::SetWindowWidth(uint16_t index, uint16_t w)
{
    SetWindowSize(kHorizontal, index, w);
}

void JxKYRWinLayout::SetWindowHeight(uint16_t index, uint16_t h)
{
    SetWindowSize(kVertical, index, h);
}

