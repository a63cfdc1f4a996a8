#include "JxCore/JxKYRClamp.h"

#include <algorithm>

namespace {

// a - b, 0 when b is larger.
uint16_t minus(uint16_t a, uint16_t b)
{
    return a > b ? static_cast<uint16_t>(a - b) : 0;
}

// value rounded down to a multiple of step (a step of 0 acts as 1).
template <class T>
T floorTo(T value, uint16_t step)
{
    const T unit = step == 0 ? 1 : step;
    return static_cast<T>(value - value % unit);
}

// One axis of a rectangle range: size and position limits.
struct Axis
{
    uint16_t sizeMax;
    uint16_t sizeMin;
    uint16_t posMax;
    uint16_t posMin;
};

template <class Range>
Axis horizontal(const Range &r)
{
    return {r.W_Max, r.W_Min, r.X_Max, r.X_Min};
}

template <class Range>
Axis vertical(const Range &r)
{
    return {r.H_Max, r.H_Min, r.Y_Max, r.Y_Min};
}

void positionFirst(const Axis &a, uint16_t &pos, uint16_t &size)
{
    pos = std::min(pos, a.posMax);
    // Room to the right of the position; a position beyond the maximum size
    // leaves the whole size.
    const uint16_t room = pos <= a.sizeMax ? static_cast<uint16_t>(a.sizeMax - pos) : a.sizeMax;
    size = std::min(size, std::max(room, a.sizeMin));
    pos = std::min(pos, minus(a.sizeMax, size));
}

void sizeFirst(const Axis &a, uint16_t &pos, uint16_t &size)
{
    size = std::min(size, a.sizeMax);
    pos = std::min(pos, std::max(a.posMin, std::min(minus(a.sizeMax, size), a.posMax)));
    size = std::min(size, minus(a.sizeMax, pos));
}

// The largest multiple of step not above the smaller of cap and area / divisor.
uint32_t areaBound(uint32_t area, uint32_t divisor, uint16_t cap, uint16_t step)
{
    const uint32_t byArea = area / (divisor == 0 ? 1 : divisor);
    return floorTo<uint32_t>(std::min<uint32_t>(cap, byArea), step);
}

// 0.996 of the area: the share a screen with transmitter cards may use.
double transmitterArea(uint32_t area)
{
    return 0.996 * double(area);
}

} // namespace

void ClampCropX(CropRange_Info range, uint16_t &x, uint16_t &w) { positionFirst(horizontal(range), x, w); }
void ClampCropW(CropRange_Info range, uint16_t &x, uint16_t &w) { sizeFirst(horizontal(range), x, w); }
void ClampCropY(CropRange_Info range, uint16_t &y, uint16_t &h) { positionFirst(vertical(range), y, h); }
void ClampCropH(CropRange_Info range, uint16_t &y, uint16_t &h) { sizeFirst(vertical(range), y, h); }

void ClampWinX(WinRange_Info range, uint16_t &x, uint16_t &w) { positionFirst(horizontal(range), x, w); }
void ClampWinW(WinRange_Info range, uint16_t &x, uint16_t &w) { sizeFirst(horizontal(range), x, w); }
void ClampWinY(WinRange_Info range, uint16_t &y, uint16_t &h) { positionFirst(vertical(range), y, h); }
void ClampWinH(WinRange_Info range, uint16_t &y, uint16_t &h) { sizeFirst(vertical(range), y, h); }

void ClampLEDWidth(LEDRange_Info range, uint16_t &width, uint16_t &height)
{
    const uint16_t wStep = range.Range_LED_W_Increment;
    const uint16_t hStep = range.Range_LED_H_Increment;
    width = static_cast<uint16_t>(
        std::min<uint32_t>(width, areaBound(range.Max_Area, range.Range_LED_H_Min, range.Max_Width, wStep)));
    const uint16_t m = floorTo(width, wStep);
    if (m == 0)
        return;
    height = static_cast<uint16_t>(std::min<uint32_t>(height, areaBound(range.Max_Area, m, range.Max_Height, hStep)));
    if (!range.Enable_TXC)
        return;
    // With transmitter cards a screen taller than wide keeps within 0.996 of
    // the area, but never below its own width.
    const uint16_t r = floorTo(height, hStep);
    const double share = transmitterArea(range.Max_Area);
    if (m < r && double(uint64_t(m) * r) > share) {
        const uint32_t t = floorTo<uint32_t>(static_cast<uint32_t>(share / m), hStep);
        height = static_cast<uint16_t>(std::min<uint32_t>(height, std::max<uint32_t>(t, m)));
    }
}

void ClampLEDHeight(LEDRange_Info range, uint16_t &width, uint16_t &height)
{
    const uint16_t wStep = range.Range_LED_W_Increment;
    const uint16_t hStep = range.Range_LED_H_Increment;
    height = static_cast<uint16_t>(
        std::min<uint32_t>(height, areaBound(range.Max_Area, range.Range_LED_W_Min, range.Max_Height, hStep)));
    const uint16_t l = floorTo(height, hStep);
    if (l == 0)
        return;
    width = static_cast<uint16_t>(std::min<uint32_t>(width, areaBound(range.Max_Area, l, range.Max_Width, wStep)));
    if (!range.Enable_TXC)
        return;
    const uint16_t r = floorTo(width, wStep);
    const double share = transmitterArea(range.Max_Area);
    if (r < l && double(uint64_t(l) * r) > share) {
        const uint32_t t = floorTo<uint32_t>(static_cast<uint32_t>(share / l), wStep);
        width = static_cast<uint16_t>(std::min<uint32_t>(width, t));
    }
}

bool FindEdidFreqLimit(const std::vector<EDIDLevel_Info> &levels, uint16_t width, uint16_t height, uint16_t &limit)
{
    for (const EDIDLevel_Info &level : levels) {
        const bool widthInside = level.EDID_Level_W_Min <= width && width <= level.EDID_Level_W_Max;
        const bool heightInside = level.EDID_Level_H_Min <= height && height <= level.EDID_Level_H_Max;
        if (widthInside || heightInside) {
            limit = level.EDID_Level_Freq;
            return true;
        }
    }
    return false;
}

namespace {

// One pass of the EDID clamp (see ClampEDIDTiming).
void clampEdidOnce(const EDIDRange_Info &range, const std::vector<EDIDLevel_Info> &levels, uint16_t &width,
                   uint16_t &height, uint16_t &freq, uint16_t &limit)
{
    width = std::min(width, range.EDID_W_Max);
    const uint16_t effectiveWidth = std::max(width, range.EDID_W_Min);
    if (height > range.EDID_H_Max)
        height = range.EDID_H_Max;
    else if (height < range.EDID_H_Min)
        height = range.EDID_H_Min;

    if (!FindEdidFreqLimit(levels, effectiveWidth, height, limit))
        limit = range.EDID_Freq_Max;
    freq = std::min(freq, limit);
    if (freq < range.EDID_Freq_Min)
        freq = range.EDID_Freq_Min;

    // The tallest picture the pixel clock carries at this width and rate. In
    // 64 bits: a clock limit above 2147 MHz overflows 32.
    uint16_t bound = range.EDID_H_Max;
    if (effectiveWidth != 0 && freq != 0) {
        const int64_t lines =
            int64_t(range.EDID_ResoFull) * 1000000 / (int64_t(effectiveWidth) + range.EDID_HTotal) / freq -
            range.EDID_VTotal;
        if (lines >= 0 && lines <= range.EDID_H_Max)
            bound = static_cast<uint16_t>(lines);
    }
    height = std::min(height, std::max(bound, range.EDID_H_Min));
}

// Passes a timing may need before it holds still (see ClampEDIDTiming).
constexpr int kEdidClampPasses = 8;

} // namespace

void ClampEDIDTiming(EDIDRange_Info range, std::vector<EDIDLevel_Info> levels, uint16_t &width, uint16_t &height,
                     uint16_t &freq, uint16_t &limit)
{
    // A maximum height below the minimum (a damaged model file): the minimum
    // wins, as it already did at the pixel-clock bound. Brought to the
    // maximum first and raised to the minimum at the end, the height would
    // flip between the two at every fitting, and every save would write
    // another file.
    range.EDID_H_Max = std::max(range.EDID_H_Max, range.EDID_H_Min);
    // The frame-rate limit is looked up for the height before the pixel
    // clock lowers it, and the lowered height may fall in a level row of a
    // lower rate, which in turn lets the clock carry other heights. Passes
    // repeat until nothing changes, so a clamped timing stays as it is when
    // clamped again (a fitting at every start writes the same file). After
    // the first pass the width holds, and the rate and the height only go
    // down; the height drops at most once more (where a lower rate turns a
    // negative bound into one), so a few passes settle any table.
    for (int pass = 0; pass < kEdidClampPasses; ++pass) {
        const uint16_t w = width, h = height, f = freq;
        clampEdidOnce(range, levels, width, height, freq, limit);
        if (w == width && h == height && f == freq)
            break;
    }
}

bool ComparePairLess(std::pair<uint16_t, uint16_t> a, std::pair<uint16_t, uint16_t> b)
{
    return a.first < b.first || (a.first == b.first && a.second < b.second);
}
