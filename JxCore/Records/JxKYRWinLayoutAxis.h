#pragma once
// Inside the window layout model only: the two axes its rules work along, and
// the arithmetic both halves of the model (editing, automatic arrangement)
// share.
//
// Every rule of the model is the same along x as along y, with widths for
// heights, columns for rows and LED_W for LED_H. It is written once over an
// Axis, which names the fields of its direction.

#include "JxCore/Records/JxKYRWinLayout.h"

#include <algorithm>
#include <cstdint>

namespace winlayout {

// All arithmetic runs on 64-bit signed values and is clamped when it is
// stored: the record fields are unsigned 16-bit, and a difference of limits
// that would wrap around there (min W above max W, an area cell count above
// the channel budget) must saturate at 0 instead of turning into 65535.
using Num = int64_t;

inline uint16_t clampU16(Num v)
{
    return static_cast<uint16_t>(std::clamp<Num>(v, 0, 0xFFFF));
}

inline Num satSub(Num a, Num b)
{
    return a > b ? a - b : 0;
}

inline Num ceilDiv(Num a, Num b)
{
    return (a + b - 1) / b;
}

} // namespace winlayout

struct JxKYRWinLayout::Axis
{
    uint16_t JxKYRWinLayoutItem::*pos;                        // m_nX, m_nY
    uint16_t JxKYRWinLayoutItem::*size;                       // m_nW, m_nH
    uint16_t JxKYRWinLayoutItem::*end;                        // m_nRight, m_nBottom
    uint16_t JxKYRWinLayout::*ledPos;                         // LED_X, LED_Y
    uint16_t JxKYRWinLayout::*ledSize;                        // LED_W, LED_H
    uint32_t JxKYRWinLayout::*ledEnd;                         // right, bottom edge of the area
    uint16_t JxKYRWinLayout::*minSize;                        // min W, min H
    uint16_t JxKYRWinLayout::*maxSize;                        // max W, max H
    uint16_t JxKYROCH::*cell;                                 // OCH_W, OCH_H
    uint16_t JxKYROCH::*cells;                                // OCH_H_Count, OCH_V_Count
    uint16_t JxKYRGridCover::*firstLine;                      // FirstColumn, FirstRow
    uint16_t JxKYRGridCover::*lastLine;                       // LastColumn, LastRow
    uint16_t JxKYRGridCover::*lineCount;                      // ColumnCount, RowCount
    // The block analysis of a relayout takes a first block as long as the
    // area for the whole area along x, but along y only when it is longer.
    bool wholeOnlyWhenLonger;
    int index;                                                // 0 along x, 1 along y
    const Axis *cross;                                        // the other axis

    winlayout::Num Pos(const JxKYRWinLayoutItem &it) const { return it.*pos; }
    winlayout::Num Size(const JxKYRWinLayoutItem &it) const { return it.*size; }
    winlayout::Num End(const JxKYRWinLayoutItem &it) const { return Pos(it) + Size(it); }
    // Whether the [start, end) ranges of a and b along this axis intersect.
    bool Overlap(const JxKYRWinLayoutItem &a, const JxKYRWinLayoutItem &b) const
    {
        return Pos(a) < End(b) && Pos(b) < End(a);
    }
};

inline int64_t JxKYRWinLayout::MinSize(const Axis &axis) const
{
    return this->*axis.minSize;
}

inline int64_t JxKYRWinLayout::MaxSize(const Axis &axis) const
{
    return this->*axis.maxSize;
}

inline int64_t JxKYRWinLayout::LedSize(const Axis &axis) const
{
    return this->*axis.ledSize;
}

inline int64_t JxKYRWinLayout::MaxPos(const Axis &axis) const
{
    return winlayout::satSub(MaxSize(axis), MinSize(axis));
}
