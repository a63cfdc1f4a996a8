#pragma once
// Builders shared by the window layout tests: a capability record and a
// parameter set with an LED area, an output-channel grid and windows.

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRParameter.h"
#include "JxCore/Records/JxKYRWinLayout.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <memory>
#include <utility>
#include <vector>

struct Rect
{
    int x, y, w, h;
    bool operator==(const Rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
Q_DECLARE_METATYPE(Rect)

// Shown by QCOMPARE when two rectangles differ.
inline char *toString(const Rect &r)
{
    return QTest::toString(QString("(%1,%2,%3,%4)").arg(r.x).arg(r.y).arg(r.w).arg(r.h));
}

using RectList = std::vector<Rect>;
Q_DECLARE_METATYPE(RectList)

inline QString toText(const RectList &rects)
{
    QStringList parts;
    for (const Rect &r : rects)
        parts << QString("(%1,%2,%3,%4)").arg(r.x).arg(r.y).arg(r.w).arg(r.h);
    return parts.join(' ');
}

struct LayoutCaps
{
    uint16_t winCount = 16;
    uint16_t ochCount = 64;
    uint16_t channelCount = 16;
    uint16_t modeType = 7;
    uint16_t minW = 64, minH = 64;
    uint16_t maxW = 3840, maxH = 1920;

    JxKYRDeviceCaps make() const
    {
        JxKYRDeviceCaps caps;
        caps.Range_Win_Count = winCount;
        caps.Range_OCH_Count = ochCount;
        caps.Range_Channel_Count = channelCount;
        caps.Range_WinMode_Type = modeType;
        caps.Range_Win_W_Min = minW;
        caps.Range_Win_H_Min = minH;
        caps.Range_Win_W_Max = maxW;
        caps.Range_Win_H_Max = maxH;
        return caps;
    }
};

struct LayoutArea
{
    int ledX = 0, ledY = 0, ledW = 1920, ledH = 1080;
    int cols = 2, rows = 1, cellW = 960, cellH = 1080;   // cols 0: no grid
};

// A parameter set over the area with the given windows (all open) and mode.
inline std::unique_ptr<JxKYRModeParas> makeParas(const LayoutArea &a, const RectList &windows = {},
                                                 uint16_t mode = 0)
{
    auto paras = std::make_unique<JxKYRModeParas>(nullptr);
    paras->LED_X = static_cast<uint16_t>(a.ledX);
    paras->LED_Y = static_cast<uint16_t>(a.ledY);
    paras->LED_W = static_cast<uint16_t>(a.ledW);
    paras->LED_H = static_cast<uint16_t>(a.ledH);
    if (a.cols > 0) {
        paras->m_pOCH = std::make_unique<JxKYROCH>();
        paras->m_pOCH->OCH_H_Count = static_cast<uint16_t>(a.cols);
        paras->m_pOCH->OCH_V_Count = static_cast<uint16_t>(a.rows);
        paras->m_pOCH->OCH_W = static_cast<uint16_t>(a.cellW);
        paras->m_pOCH->OCH_H = static_cast<uint16_t>(a.cellH);
    }
    paras->Window_Mode = mode;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Rect &r = windows[i];
        auto win = std::make_unique<JxKYRWindow>(static_cast<uint16_t>(i), 0, static_cast<uint16_t>(r.x),
                                                 static_cast<uint16_t>(r.y), static_cast<uint16_t>(r.w),
                                                 static_cast<uint16_t>(r.h));
        win->Window_Status = 1;
        paras->m_vecWindow.push_back(std::move(win));
    }
    return paras;
}

inline Rect rectOf(const JxKYRWinLayoutItem &it)
{
    return Rect{it.m_nX, it.m_nY, it.m_nW, it.m_nH};
}

// The same rectangles, areas and limits with the axes swapped: x and y,
// widths and heights, columns and rows. The layout rules are the same along
// both axes, so a case worked out on one axis holds transposed on the other.
inline Rect transposed(const Rect &r)
{
    return Rect{r.y, r.x, r.h, r.w};
}

inline RectList transposed(const RectList &rects)
{
    RectList out;
    for (const Rect &r : rects)
        out.push_back(transposed(r));
    return out;
}

inline LayoutArea transposed(const LayoutArea &a)
{
    LayoutArea t{a.ledY, a.ledX, a.ledH, a.ledW, a.rows, a.cols, a.cellH, a.cellW};
    if (a.cols == 0)
        t.cols = 0;   // still no grid
    return t;
}

inline LayoutCaps transposed(const LayoutCaps &c)
{
    LayoutCaps t = c;
    std::swap(t.minW, t.minH);
    std::swap(t.maxW, t.maxH);
    return t;
}

// One edit of a window: what 0 x, 1 y, 2 width, 3 height. Transposed, an
// edit of x is one of y (what ^ 1).
inline void editWindow(JxKYRWinLayout &layout, int what, uint16_t index, uint16_t value)
{
    switch (what) {
    case 0: layout.SetWindowX(index, value); break;
    case 1: layout.SetWindowY(index, value); break;
    case 2: layout.SetWindowWidth(index, value); break;
    default: layout.SetWindowHeight(index, value); break;
    }
}

// The rectangles of the first n items.
inline RectList firstRects(const JxKYRWinLayout &layout, std::size_t n)
{
    RectList out;
    for (std::size_t k = 0; k < n && k < layout.GetItemCount(); ++k)
        out.push_back(rectOf(*layout.GetItem(k)));
    return out;
}
