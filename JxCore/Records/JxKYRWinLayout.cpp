#include "JxCore/Records/JxKYRWinLayout.h"

#include "JxCore/Records/JxKYRDeviceCaps.h"

#include <algorithm>

// All arithmetic below runs on 64-bit signed values and is clamped when it is
// stored: the record fields are unsigned 16-bit, and a difference of limits
// that would wrap around there (min W above max W, an area cell count above
// the channel budget) must saturate at 0 instead of turning into 65535.
using Num = int64_t;

namespace {

// Recursive neighbour moves: a chain of pushed windows is never longer than
// the number of windows, but two windows can hand a move back and forth when
// the geometry is inconsistent (sizes below the minimum, overlaps copied from
// the processor). These bounds end such a run; the window being moved is then
// simply placed where it was asked to go.
constexpr int kMaxMoveDepth = 40;
constexpr int kMaxMoveCalls = 2000;

uint16_t clampU16(Num v)
{
    return static_cast<uint16_t>(std::clamp<Num>(v, 0, 0xFFFF));
}

Num satSub(Num a, Num b)
{
    return a > b ? a - b : 0;
}

Num ceilDiv(Num a, Num b)
{
    return (a + b - 1) / b;
}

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
    return clampU16(satSub(m_nMaxW, m_nMinW));
}

uint16_t JxKYRWinLayout::GetMaxY() const
{
    return clampU16(satSub(m_nMaxH, m_nMinH));
}

// ---------------------------------------------------------------------------
// Grid cover and channel counting

JxKYRGridCover JxKYRWinLayout::CoverOf(uint16_t x, uint16_t y, uint16_t w, uint16_t h) const
{
    JxKYRGridCover cover;
    if (!m_pGrid || m_pGrid->OCH_W == 0 || m_pGrid->OCH_H == 0)
        return cover;
    // An empty rectangle occupies no output channel.
    if (w == 0 || h == 0)
        return cover;

    // Cell k covers [k * size, (k + 1) * size) of the output plane. The first
    // cell holds the start (range closed at the start), the last cell holds
    // the end (range closed at the end). Only cells that start inside the
    // LED area's extent are considered.
    auto span = [](Num start, Num end, Num size, Num count, Num areaEnd, uint16_t &first, uint16_t &last) {
        const Num f = start / size;
        const Num l = (end - 1) / size;
        if (f >= count || f * size > areaEnd || l >= count || l * size > areaEnd || l < f)
            return false;
        first = static_cast<uint16_t>(f);
        last = static_cast<uint16_t>(l);
        return true;
    };

    const Num x0 = Num(m_nLedX) + x;
    const Num y0 = Num(m_nLedY) + y;
    uint16_t fc = 0, lc = 0, fr = 0, lr = 0;
    if (!span(x0, x0 + w, m_pGrid->OCH_W, m_pGrid->OCH_H_Count, m_nLedRight, fc, lc))
        return cover;
    if (!span(y0, y0 + h, m_pGrid->OCH_H, m_pGrid->OCH_V_Count, m_nLedBottom, fr, lr))
        return cover;

    cover.Covered = 1;
    cover.FirstColumn = fc;
    cover.LastColumn = lc;
    cover.ColumnCount = static_cast<uint16_t>(lc - fc + 1);
    cover.FirstRow = fr;
    cover.LastRow = lr;
    cover.RowCount = static_cast<uint16_t>(lr - fr + 1);
    cover.ChannelCount = clampU16(Num(cover.ColumnCount) * cover.RowCount);
    return cover;
}

void JxKYRWinLayout::UpdateAreaGrid()
{
    m_AreaCover = CoverOf(0, 0, m_nLedW, m_nLedH);
}

uint16_t JxKYRWinLayout::GridColumnSpan(uint16_t k) const
{
    if (!m_pGrid)
        return 0;
    const Num cell = m_pGrid->OCH_W;
    const Num end = std::min<Num>(m_nLedRight, std::max<Num>(m_nLedX, (Num(k) + 1) * cell));
    return clampU16(satSub(end, std::max<Num>(m_nLedX, Num(k) * cell)));
}

uint16_t JxKYRWinLayout::GridRowSpan(uint16_t k) const
{
    if (!m_pGrid)
        return 0;
    const Num cell = m_pGrid->OCH_H;
    const Num end = std::min<Num>(m_nLedBottom, std::max<Num>(m_nLedY, (Num(k) + 1) * cell));
    return clampU16(satSub(end, std::max<Num>(m_nLedY, Num(k) * cell)));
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
// Setters and the neighbour rules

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

int64_t JxKYRWinLayout::MinSize(Axis axis) const
{
    return axis == Axis::Horizontal ? m_nMinW : m_nMinH;
}

int64_t JxKYRWinLayout::MaxSize(Axis axis) const
{
    return axis == Axis::Horizontal ? m_nMaxW : m_nMaxH;
}

int64_t JxKYRWinLayout::LedSize(Axis axis) const
{
    return axis == Axis::Horizontal ? m_nLedW : m_nLedH;
}

namespace {

Num posOf(bool horizontal, const JxKYRWinLayoutItem &it)
{
    return horizontal ? it.m_nX : it.m_nY;
}

Num sizeOf(bool horizontal, const JxKYRWinLayoutItem &it)
{
    return horizontal ? it.m_nW : it.m_nH;
}

Num endOf(bool horizontal, const JxKYRWinLayoutItem &it)
{
    return posOf(horizontal, it) + sizeOf(horizontal, it);
}

} // namespace

bool JxKYRWinLayout::IsNeighbour(std::size_t index, std::size_t other) const
{
    if (other == index || !m_vecItems[other]->IsEnabled())
        return false;
    // The float background lies under everything and pushes nothing.
    return !(m_nMode == 2 && other == 0);
}

bool JxKYRWinLayout::SharesCross(Axis axis, const JxKYRWinLayoutItem &a, const JxKYRWinLayoutItem &b) const
{
    // Moving along x, the windows in the way are those sharing rows, and
    // the other way round; ranges are [start, end).
    const bool crossIsHorizontal = axis == Axis::Vertical;
    return posOf(crossIsHorizontal, a) < endOf(crossIsHorizontal, b) &&
           posOf(crossIsHorizontal, b) < endOf(crossIsHorizontal, a);
}

void JxKYRWinLayout::SetSpan(Axis axis, std::size_t index, int64_t pos, int64_t size)
{
    // No window is ever put outside the LED area.
    const Num led = LedSize(axis);
    pos = std::clamp<Num>(pos, 0, led);
    size = std::clamp<Num>(size, 0, led - pos);
    JxKYRWinLayoutItem &it = *m_vecItems[index];
    if (axis == Axis::Horizontal)
        it.SetHorizontal(clampU16(pos), clampU16(size));
    else
        it.SetVertical(clampU16(pos), clampU16(size));
}

void JxKYRWinLayout::MoveLow(Axis axis, std::size_t index, int64_t &x, MoveBudget &budget, int depth)
{
    const bool hz = axis == Axis::Horizontal;
    JxKYRWinLayoutItem &item = *m_vecItems[index];
    if (!budget.Take(depth)) {
        SetSpan(axis, index, x, sizeOf(hz, item));
        return;
    }
    const Num minS = MinSize(axis);
    if (x >= satSub(MaxSize(axis), minS))
        return;

    const Num cur = posOf(hz, item);
    if (x < cur) {
        for (std::size_t n = 0; n < m_vecItems.size(); ++n) {
            if (!IsNeighbour(index, n))
                continue;
            JxKYRWinLayoutItem &nb = *m_vecItems[n];
            if (!SharesCross(axis, item, nb) || endOf(hz, nb) > cur || endOf(hz, nb) <= x)
                continue;
            // Cut the neighbour back to end at x; one that would become too
            // narrow is moved out of the way first.
            if (x - posOf(hz, nb) < minS) {
                Num target = x <= minS ? 0 : x - minS;
                MoveLow(axis, n, target, budget, depth + 1);
                // Stopped short of x - min W (at the area's edge, or held by
                // its own neighbours): x gives way so that it keeps min W.
                // The target clamped at 0 and raised by the recursion says
                // nothing about that, so compare with x itself.
                if (!budget.Spent() && posOf(hz, nb) + minS > x)
                    x = posOf(hz, nb) + minS;
            }
            SetSpan(axis, n, posOf(hz, nb), x - posOf(hz, nb));
        }
    }
    if (x > cur)
        MoveHigh(axis, index, x, budget, depth + 1);
    else
        SetSpan(axis, index, x, sizeOf(hz, item));
}

void JxKYRWinLayout::MoveHigh(Axis axis, std::size_t index, int64_t &x, MoveBudget &budget, int depth)
{
    const bool hz = axis == Axis::Horizontal;
    JxKYRWinLayoutItem &item = *m_vecItems[index];
    if (!budget.Take(depth)) {
        SetSpan(axis, index, x, sizeOf(hz, item));
        return;
    }
    const Num minS = MinSize(axis);
    const Num led = LedSize(axis);
    const Num limit = satSub(MaxSize(axis), minS);
    if (x > limit) {
        x = limit;
        SetSpan(axis, index, posOf(hz, item), minS);
    }
    Num width = sizeOf(hz, item);
    const Num cur = posOf(hz, item);
    if (x > cur) {
        const Num itemEnd = endOf(hz, item);
        Num r = x + width;
        for (std::size_t n = 0; n < m_vecItems.size(); ++n) {
            if (!IsNeighbour(index, n))
                continue;
            JxKYRWinLayoutItem &nb = *m_vecItems[n];
            if (!SharesCross(axis, item, nb) || posOf(hz, nb) < itemEnd || posOf(hz, nb) >= r)
                continue;
            if (endOf(hz, nb) - minS < r) {
                // Too little of the neighbour would remain: push it whole.
                SetSpan(axis, n, posOf(hz, nb), minS);
                Num target = r + minS > led ? satSub(led, minS) : r;
                MoveHigh(axis, n, target, budget, depth + 1);
                if (posOf(hz, nb) < r) {
                    // It stopped at the edge: the item gives way.
                    const Num room = posOf(hz, nb) - x;
                    if (room >= minS) {
                        width = room;
                    } else {
                        width = minS;
                        x = satSub(posOf(hz, nb), minS);
                    }
                    r = x + width;
                }
            } else {
                SetSpan(axis, n, r, endOf(hz, nb) - r);
            }
        }
    }
    SetSpan(axis, index, posOf(hz, item), width);
    if (x < posOf(hz, item))
        MoveLow(axis, index, x, budget, depth + 1);
    else
        SetSpan(axis, index, x, width);
}

void JxKYRWinLayout::ResizeSpan(Axis axis, std::size_t index, int64_t &w, MoveBudget &budget, int depth)
{
    const bool hz = axis == Axis::Horizontal;
    JxKYRWinLayoutItem &item = *m_vecItems[index];
    const Num minS = MinSize(axis);
    const Num maxS = MaxSize(axis);
    const Num led = LedSize(axis);
    w = std::min(std::max(w, minS), maxS);
    Num x = posOf(hz, item);
    if (x + w > maxS)
        x = satSub(maxS, w);
    if (!budget.Take(depth)) {
        SetSpan(axis, index, x, w);
        return;
    }

    if (w > sizeOf(hz, item)) {
        const Num itemEnd = endOf(hz, item);
        Num r = x + w;
        for (std::size_t n = 0; n < m_vecItems.size(); ++n) {
            if (!IsNeighbour(index, n))
                continue;
            JxKYRWinLayoutItem &nb = *m_vecItems[n];
            if (!SharesCross(axis, item, nb) || posOf(hz, nb) < itemEnd || posOf(hz, nb) >= r)
                continue;
            if (endOf(hz, nb) - minS < r) {
                SetSpan(axis, n, posOf(hz, nb), minS);
                Num target = r + minS > led ? satSub(led, minS) : r;
                MoveHigh(axis, n, target, budget, depth + 1);
                const Num e = posOf(hz, nb);
                if (e < r) {
                    // The neighbour is at the edge: the item ends where it begins.
                    if (w > e)
                        w = e;
                    x = e - w;
                    r = x + w;
                }
            } else {
                SetSpan(axis, n, r, endOf(hz, nb) - r);
            }
        }
    }
    const Num start = posOf(hz, item);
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
        const Num pos = posOf(hz, item);
        if (pos <= start && end - pos >= minS)
            SetSpan(axis, index, pos, end - pos);
    } else {
        SetSpan(axis, index, x, w);
    }
}

void JxKYRWinLayout::KeepWithinLimits(Axis axis, std::size_t index)
{
    // The edited window itself always ends within the limits the editor
    // offers (x up to max W - min W, x + w up to max W), also when the
    // neighbour rules gave up or the window started outside them.
    const bool hz = axis == Axis::Horizontal;
    const JxKYRWinLayoutItem &item = *m_vecItems[index];
    const Num maxS = MaxSize(axis);
    const Num limit = satSub(maxS, MinSize(axis));
    if (endOf(hz, item) <= maxS && posOf(hz, item) <= limit)
        return;
    const Num pos = std::min(posOf(hz, item), limit);
    const Num size = std::min<Num>(sizeOf(hz, item), satSub(maxS, pos));
    SetSpan(axis, index, pos, size);
}

void JxKYRWinLayout::SetWindowSize(Axis axis, uint16_t index, uint16_t value)
{
    if (index >= m_vecItems.size() || !m_vecItems[index]->IsEnabled())
        return;
    const bool hz = axis == Axis::Horizontal;
    const JxKYRWinLayoutItem &item = *m_vecItems[index];
    const Num maxS = MaxSize(axis);
    Num w = std::min(std::max<Num>(value, MinSize(axis)), maxS);
    Num x = posOf(hz, item);
    if (x + w > maxS)
        x = satSub(maxS, w);

    if (m_nMode == 1 || (m_nMode == 2 && index != 0)) {
        if (w >= sizeOf(hz, item) || x != posOf(hz, item)) {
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

void JxKYRWinLayout::SetWindowPos(Axis axis, uint16_t index, uint16_t value)
{
    if (index >= m_vecItems.size() || !m_vecItems[index]->IsEnabled())
        return;
    const bool hz = axis == Axis::Horizontal;
    const JxKYRWinLayoutItem &item = *m_vecItems[index];
    const Num maxS = MaxSize(axis);
    const Num limit = satSub(maxS, MinSize(axis));
    Num x = value;
    Num width = sizeOf(hz, item);
    if (x > limit) {
        x = limit;
        width = MinSize(axis);
    }
    if (x + width > maxS)
        width = satSub(maxS, x);

    if (m_nMode == 1 || (m_nMode == 2 && index != 0)) {
        SetSpan(axis, index, posOf(hz, item), width);
        MoveBudget budget;
        if (x < posOf(hz, item))
            MoveLow(axis, index, x, budget, 0);
        else if (x > posOf(hz, item))
            MoveHigh(axis, index, x, budget, 0);
        KeepWithinLimits(axis, index);
    } else {
        SetSpan(axis, index, x, width);
    }
    UpdateChannelTotal();
}

void JxKYRWinLayout::SetWindowX(uint16_t index, uint16_t x)
{
    SetWindowPos(Axis::Horizontal, index, x);
}

void JxKYRWinLayout::SetWindowY(uint16_t index, uint16_t y)
{
    SetWindowPos(Axis::Vertical, index, y);
}

void JxKYRWinLayout::SetWindowWidth(uint16_t index, uint16_t w)
{
    SetWindowSize(Axis::Horizontal, index, w);
}

void JxKYRWinLayout::SetWindowHeight(uint16_t index, uint16_t h)
{
    SetWindowSize(Axis::Vertical, index, h);
}

// ---------------------------------------------------------------------------
// Automatic arrangement

struct JxKYRWinLayout::Blocks
{
    Num v = 0;   // width of the first column block
    Num H = 0;   // number of column blocks
    Num d = 0;   // width of a special last column block, 0 when none
    Num F = 0;   // width of a narrow leading column merged into the first block
    Num O = 0;   // height of the first row block
    Num C = 0;   // number of row blocks
    Num e = 0;   // height of a special last row block, 0 when none
    Num Q = 0;   // height of a narrow leading row merged into the first block
    Num R = 0;   // H * C
    Num diff = 0;   // v - F: width of the first block right of a merged column
    Num diff2 = 0;  // O - Q
    Num cellW = 0;  // OCH_W
    Num cellH = 0;  // OCH_H
    Num ledW = 0;
    Num ledH = 0;

    // Split-mode block geometry: block 0 is v wide, the last block (when
    // there are several) takes the rest of the area, the others one cell.
    Num colX(Num c) const { return c == 0 ? 0 : v + (c - 1) * cellW; }
    Num colW(Num c) const { return c == 0 ? v : (c == H - 1 ? ledW - colX(c) : cellW); }
    Num rowY(Num r) const { return r == 0 ? 0 : O + (r - 1) * cellH; }
    Num rowH(Num r) const { return r == 0 ? O : (r == C - 1 ? ledH - rowY(r) : cellH); }
};

namespace {

// One axis of the block analysis. first/last: the area's first and last
// covered grid lines; count: covered lines; cell: the cell size; minS: the
// window minimum; led: the area size.
struct AxisBlocks
{
    Num first = 0;   // v or O
    Num count = 0;   // H or C
    Num last = 0;    // d or e
    Num lead = 0;    // F or Q
};

AxisBlocks analyseAxis(Num firstSpan, Num lastSpan, Num covered, Num cell, Num minS, Num led, bool strictlyLarger)
{
    AxisBlocks a;
    Num w = firstSpan;
    Num G = covered;
    // A leading cell narrower than a window is merged into the next one; an
    // area with a single covered cell has nothing to merge with.
    if (firstSpan < minS && covered >= 2) {
        w = cell + firstSpan;
        a.lead = firstSpan;
        G = covered - 1;
    }
    if (strictlyLarger ? w > led : w >= led) {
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

// n windows one after another along one axis of `blocks` blocks: window k
// spans blocks / n of them (one more for the first blocks % n); the first
// window starts with the first block (`first` long, the others `cell`), the
// last takes the rest of the `total` length. place(k, pos, size) each.
template <class PlaceFn>
void spreadOverBlocks(Num n, Num blocks, Num first, Num cell, Num total, PlaceFn place)
{
    Num pos = 0;
    for (Num k = 0; k < n; ++k) {
        const Num s = blocks / n + (k < blocks % n ? 1 : 0);
        const Num size = k == n - 1 ? total - pos : (k == 0 ? first + (s - 1) * cell : s * cell);
        place(k, pos, size);
        pos += size;
    }
}

} // namespace

bool JxKYRWinLayout::AnalyseBlocks(Blocks &b) const
{
    const JxKYRGridCover &area = m_AreaCover;
    if (!m_pGrid || !area.Covered || area.ColumnCount == 0 || area.RowCount == 0)
        return false;
    b.cellW = m_pGrid->OCH_W;
    b.cellH = m_pGrid->OCH_H;
    b.ledW = m_nLedW;
    b.ledH = m_nLedH;

    const AxisBlocks cols = analyseAxis(GridColumnSpan(area.FirstColumn), GridColumnSpan(area.LastColumn),
                                        area.ColumnCount, b.cellW, m_nMinW, m_nLedW, false);
    // Rows differ in one point: a first row block exactly as tall as the
    // area still goes on to the last-row test.
    const AxisBlocks rows = analyseAxis(GridRowSpan(area.FirstRow), GridRowSpan(area.LastRow), area.RowCount,
                                        b.cellH, m_nMinH, m_nLedH, true);
    b.v = cols.first;
    b.H = std::max<Num>(cols.count, 1);
    b.d = cols.last;
    b.F = cols.lead;
    b.O = rows.first;
    b.C = std::max<Num>(rows.count, 1);
    b.e = rows.last;
    b.Q = rows.lead;
    b.diff = satSub(b.v, b.F);
    b.diff2 = satSub(b.O, b.Q);
    b.R = b.H * b.C;
    return true;
}

void JxKYRWinLayout::Place(std::size_t index, int64_t x, int64_t y, int64_t w, int64_t h)
{
    if (index >= m_vecItems.size())
        return;
    SetSpan(Axis::Horizontal, index, x, w);
    SetSpan(Axis::Vertical, index, y, h);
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

void JxKYRWinLayout::RelayoutFloat(const Blocks &b, int J)
{
    const Num n = J - 1;   // floating windows: items 1 to n
    const Num minW = m_nMinW, minH = m_nMinH;
    const Num F = b.F, Q = b.Q, diff = b.diff, diff2 = b.diff2;
    const Num hw = std::max(diff / 2, minW);
    const Num hh = std::max(diff2 / 2, minH);

    if (n == 1) {
        Place(1, F, Q, hw, hh);
        return;
    }
    if (n > 4 * b.R) {
        if (diff < diff2) {
            const Num S = diff2 / n;
            if (S > minH) {
                for (Num k = 1; k <= n; ++k) {
                    const Num y = Q + (k - 1) * S;
                    Place(k, F, y, hw, k == n ? diff2 - (n - 1) * S : S);
                }
                return;
            }
            // Columns of windows min H high.
            const Num U = std::max<Num>(diff2 / minH, 1);
            Num V = ceilDiv(n, U);
            Num Wc = diff / V;
            if (Wc < minW) {
                V = std::max<Num>(diff / minW, 1);
                Wc = minW;
            }
            Num item = 1;
            for (Num l = 0; l < V && item <= n; ++l) {
                const Num cx = F + l * Wc;
                const Num cw = l == V - 1 ? diff - l * Wc : Wc;
                for (Num r = 0; r < U && item <= n; ++r)
                    Place(item++, cx, Q + r * minH, cw, r == U - 1 ? diff2 - (U - 1) * minH : minH);
            }
        } else {
            const Num S = diff / n;
            if (S > minW) {
                for (Num k = 1; k <= n; ++k) {
                    const Num x = F + (k - 1) * S;
                    Place(k, x, Q, k == n ? diff - (n - 1) * S : S, hh);
                }
                return;
            }
            // Rows of windows min W wide.
            const Num U = std::max<Num>(diff / minW, 1);
            Num V = ceilDiv(n, U);
            Num Wr = diff2 / V;
            if (Wr < minH) {
                V = std::max<Num>(diff2 / minH, 1);
                Wr = minH;
            }
            Num item = 1;
            for (Num l = 0; l < V && item <= n; ++l) {
                const Num ry = Q + l * Wr;
                const Num rh = l == V - 1 ? diff2 - l * Wr : Wr;
                for (Num c = 0; c < U && item <= n; ++c)
                    Place(item++, F + c * minW, ry, c == U - 1 ? diff - (U - 1) * minW : minW, rh);
            }
        }
        return;
    }

    // Up to four windows per block: top-left quarters of all blocks first,
    // then top-right, bottom-left, bottom-right.
    auto blockX = [&](Num c) { return c == 0 ? F : b.v + (c - 1) * b.cellW; };
    auto blockW = [&](Num c) {
        if (c == 0)
            return diff;
        if (b.H > 1 && c == b.H - 1 && b.d != 0 && b.d < b.cellW)
            return b.d;
        return b.cellW;
    };
    auto blockY = [&](Num r) { return r == 0 ? Q : b.O + (r - 1) * b.cellH; };
    auto blockH = [&](Num r) {
        if (r == 0)
            return diff2;
        if (b.C > 1 && r == b.C - 1 && b.e != 0 && b.e < b.cellH)
            return b.e;
        return b.cellH;
    };
    Num item = 1;
    for (int pass = 0; pass < 4 && item <= n; ++pass) {
        const bool right = (pass & 1) != 0;
        const bool bottom = (pass & 2) != 0;
        for (Num r = 0; r < b.C && item <= n; ++r) {
            for (Num c = 0; c < b.H && item <= n; ++c) {
                const Num bx = blockX(c), bw = blockW(c), by = blockY(r), bh = blockH(r);
                const Num qx = right ? bx + bw / 2 : bx;
                const Num qw = right ? bw - bw / 2 : bw / 2;
                const Num qy = bottom ? by + bh / 2 : by;
                const Num qh = bottom ? bh - bh / 2 : bh / 2;
                Place(item++, qx, qy, qw, qh);
            }
        }
    }
}

void JxKYRWinLayout::RelayoutSplit(const Blocks &b, int J)
{
    if (b.R == 1)
        SplitSingleBlock(b, J);
    else if (b.C == 1)
        SplitOneRow(b, J);
    else if (b.H == 1)
        SplitOneColumn(b, J);
    else if (J == b.R)
        SplitOnePerBlock(b, J);
    else if (b.R < J)
        SplitSharedBlocks(b, J);
    else
        SplitSpanningBlocks(b, J);
}

void JxKYRWinLayout::SplitSingleBlock(const Blocks &b, int J)
{
    const Num minW = m_nMinW, minH = m_nMinH;
    const Num v = b.v, O = b.O;

    auto stacked = [&]() {
        const Num S = std::max<Num>(O / J, minH);
        for (Num k = 0; k < J; ++k)
            Place(k, 0, k * S, v, k == J - 1 ? O - k * S : S);
    };
    auto sideBySide = [&]() {
        const Num S = std::max<Num>(v / J, minW);
        for (Num k = 0; k < J; ++k)
            Place(k, k * S, 0, k == J - 1 ? v - k * S : S, O);
    };

    if (v < O) {
        if (J == 2 || v < 2 * minW) {
            stacked();
            return;
        }
        // No count above J can be the first to fit (beyond J every column
        // holds one window and the width test only gets harder), so the
        // search stops there and falls back to stacking.
        Num c = 0;
        for (Num t = 2; t <= J; ++t) {
            if (minW * t < v && minH * ceilDiv(J, t) < O) {
                c = t;
                break;
            }
        }
        if (c == 0) {
            stacked();
            return;
        }
        const Num colWidth = v / c;
        Num placed = 0;
        for (Num col = 0; col < c && placed < J; ++col) {
            const Num k = (col == 0 && J % c != 0) ? J / c : ceilDiv(J, c);
            const Num cx = col * colWidth;
            const Num cw = col == c - 1 ? v - cx : colWidth;
            const Num hgt = O / k;
            for (Num r = 0; r < k && placed < J; ++r)
                Place(placed++, cx, r * hgt, cw, r == k - 1 ? O - r * hgt : hgt);
        }
    } else {
        if (J == 2 || O < 2 * minH) {
            sideBySide();
            return;
        }
        Num rcount = 0;
        for (Num t = 2; t <= J; ++t) {
            if (minW * ceilDiv(J, t) < v && minH * t < O) {
                rcount = t;
                break;
            }
        }
        if (rcount == 0) {
            sideBySide();
            return;
        }
        const Num rowHeight = O / rcount;
        Num placed = 0;
        for (Num row = 0; row < rcount && placed < J; ++row) {
            const Num k = (row == 0 && J % rcount != 0) ? J / rcount : ceilDiv(J, rcount);
            const Num ry = row * rowHeight;
            const Num rh = row == rcount - 1 ? O - ry : rowHeight;
            const Num wid = v / k;
            for (Num c = 0; c < k && placed < J; ++c)
                Place(placed++, c * wid, ry, c == k - 1 ? v - c * wid : wid, rh);
        }
    }
}

void JxKYRWinLayout::SplitOneRow(const Blocks &b, int J)
{
    const Num ledW = m_nLedW, ledH = m_nLedH, H = b.H;
    // First try an even split of the area.
    const Num each = ledW / J;
    for (Num k = 0; k < J; ++k) {
        const Num x = k * each;
        Place(k, x, 0, k == J - 1 ? ledW - x : each, ledH);
    }
    UpdateChannelTotal();
    if (m_nChannelTotal <= m_nRangeChannelCount)
        return;

    if (H == J) {
        for (Num k = 0; k < J; ++k)
            Place(k, b.colX(k), 0, b.colW(k), ledH);
    } else if (H < J) {
        auto inBlock = [&](Num m) { return J / H + (m < J % H ? 1 : 0); };
        bool done = false;
        if (ledH >= b.cellW && ceilDiv(J, H) * m_nMinH < ledH) {
            Num item = 0;
            for (Num m = 0; m < H; ++m) {
                const Num k = inBlock(m);
                const Num hgt = ledH / k;
                for (Num r = 0; r < k; ++r)
                    Place(item++, b.colX(m), r * hgt, b.colW(m), r == k - 1 ? ledH - r * hgt : hgt);
            }
            UpdateChannelTotal();
            done = m_nChannelTotal <= m_nRangeChannelCount;
        }
        if (!done) {
            Num item = 0;
            for (Num m = 0; m < H; ++m) {
                const Num k = inBlock(m);
                const Num bw = b.colW(m), bx = b.colX(m), wid = bw / k;
                for (Num c = 0; c < k; ++c)
                    Place(item++, bx + c * wid, 0, c == k - 1 ? bw - c * wid : wid, ledH);
            }
        }
    } else {
        // Fewer windows than blocks: each window spans several blocks.
        spreadOverBlocks(J, H, b.v, b.cellW, ledW, [&](Num k, Num x, Num w) { Place(k, x, 0, w, ledH); });
    }
}

void JxKYRWinLayout::SplitOneColumn(const Blocks &b, int J)
{
    const Num ledW = m_nLedW, ledH = m_nLedH, C = b.C;
    const Num each = ledH / J;
    for (Num k = 0; k < J; ++k) {
        const Num y = k * each;
        Place(k, 0, y, ledW, k == J - 1 ? ledH - y : each);
    }
    UpdateChannelTotal();
    if (m_nChannelTotal <= m_nRangeChannelCount)
        return;

    if (C == J) {
        for (Num k = 0; k < J; ++k)
            Place(k, 0, b.rowY(k), ledW, b.rowH(k));
    } else if (C < J) {
        auto inBlock = [&](Num m) { return J / C + (m < J % C ? 1 : 0); };
        bool done = false;
        if (ledW >= b.cellH && ceilDiv(J, C) * m_nMinW < ledW) {
            Num item = 0;
            for (Num m = 0; m < C; ++m) {
                const Num k = inBlock(m);
                const Num wid = ledW / k;
                for (Num c = 0; c < k; ++c)
                    Place(item++, c * wid, b.rowY(m), c == k - 1 ? ledW - c * wid : wid, b.rowH(m));
            }
            UpdateChannelTotal();
            done = m_nChannelTotal <= m_nRangeChannelCount;
        }
        if (!done) {
            Num item = 0;
            for (Num m = 0; m < C; ++m) {
                const Num k = inBlock(m);
                const Num bh = b.rowH(m), by = b.rowY(m), hgt = bh / k;
                for (Num r = 0; r < k; ++r)
                    Place(item++, 0, by + r * hgt, ledW, r == k - 1 ? bh - r * hgt : hgt);
            }
        }
    } else {
        spreadOverBlocks(J, C, b.O, b.cellH, ledH, [&](Num k, Num y, Num h) { Place(k, 0, y, ledW, h); });
    }
}

void JxKYRWinLayout::SplitOnePerBlock(const Blocks &b, int J)
{
    Num item = 0;
    for (Num c = 0; c < b.H && item < J; ++c)
        for (Num r = 0; r < b.C && item < J; ++r)
            Place(item++, b.colX(c), b.rowY(r), b.colW(c), b.rowH(r));
}

void JxKYRWinLayout::SplitSharedBlocks(const Blocks &b, int J)
{
    bool byRows = b.C > b.H;
    if (b.C == b.H) {
        const JxKYROCH &g = *m_pGrid;
        byRows = g.OCH_V_Count > g.OCH_H_Count || (g.OCH_V_Count == g.OCH_H_Count && g.OCH_W < g.OCH_H);
    }
    Num item = 0;
    Num visited = 0;
    auto fill = [&](Num c, Num r) {
        ++visited;
        const Num k = J / b.R + (visited <= J % b.R ? 1 : 0);
        const Num bx = b.colX(c), bw = b.colW(c), by = b.rowY(r), bh = b.rowH(r);
        if (byRows) {
            const Num hgt = bh / std::max<Num>(k, 1);
            for (Num i = 0; i < k && item < J; ++i)
                Place(item++, bx, by + i * hgt, bw, i == k - 1 ? bh - i * hgt : hgt);
        } else {
            const Num wid = bw / std::max<Num>(k, 1);
            for (Num i = 0; i < k && item < J; ++i)
                Place(item++, bx + i * wid, by, i == k - 1 ? bw - i * wid : wid, bh);
        }
    };
    if (byRows) {
        for (Num r = 0; r < b.C; ++r)
            for (Num c = 0; c < b.H; ++c)
                fill(c, r);
    } else {
        for (Num c = 0; c < b.H; ++c)
            for (Num r = 0; r < b.C; ++r)
                fill(c, r);
    }
}

void JxKYRWinLayout::SplitSpanningBlocks(const Blocks &b, int J)
{
    const Num ledW = m_nLedW, ledH = m_nLedH, H = b.H, C = b.C;
    Num item = 0;

    // n windows down one window column [x, x + w), spread over the row
    // blocks; a row [y, y + h) the same way over the column blocks.
    auto column = [&](Num x, Num w, Num n) {
        spreadOverBlocks(n, C, b.O, b.cellH, ledH, [&](Num, Num y, Num h) {
            if (item < J)
                Place(item++, x, y, w, h);
        });
    };
    auto row = [&](Num y, Num h, Num n) {
        spreadOverBlocks(n, H, b.v, b.cellW, ledW, [&](Num, Num x, Num w) {
            if (item < J)
                Place(item++, x, y, w, h);
        });
    };

    if (C > H) {
        if (J > C) {
            const Num columns = ceilDiv(J, C);
            for (Num wc = 0; wc < columns; ++wc) {
                const Num n = wc == columns - 1 ? (J % C == 0 ? C : J % C) : C;
                const Num x = b.colX(wc);
                const Num w = wc == columns - 1 ? ledW - x : (wc == 0 ? b.v : b.cellW);
                column(x, w, n);
            }
        } else {
            column(0, ledW, J);
        }
    } else {
        if (J > H) {
            const Num rows = ceilDiv(J, H);
            for (Num wr = 0; wr < rows; ++wr) {
                const Num n = wr == rows - 1 ? (J % H == 0 ? H : J % H) : H;
                const Num y = b.rowY(wr);
                const Num h = wr == rows - 1 ? ledH - y : (wr == 0 ? b.O : b.cellH);
                row(y, h, n);
            }
        } else {
            row(0, ledH, J);
        }
    }
}
