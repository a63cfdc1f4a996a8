// LED screen of a fourth-family processor: its size, how the outputs splice
// it, and the output sizes (records only, for the LED editors), sending the
// screen (worker operation 2) and writing all parameters at once.
//
// The size setters follow the model's splice list: the splice entry that
// holds a width gives the steps, the height range, the area limit and the
// splice types allowed. With transmitter cards a screen taller than wide may
// use only 0.996 of the area limit. Only the first eight outputs have
// registers; the crop table begins where their area ends, so later outputs
// are never written.

#include "JxCore/JxZController.h"

#include "JxCore/JxZOperation.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The processor rebuilds its outputs before it answers with the new screen.
constexpr uint32_t kScreenSettleMs = 1000;

// Share of the area limit a screen with transmitter cards may use when it is
// taller than wide.
constexpr double kTransmitterAreaFactor = 0.996;

template <class T>
T floorTo(T value, uint32_t step)
{
    const T unit = static_cast<T>(step == 0 ? 1 : step);
    return static_cast<T>(value - value % unit);
}

// value rounded up to a multiple of step, at most 65535.
uint16_t ceilTo(uint32_t value, uint32_t step)
{
    const uint32_t unit = step == 0 ? 1 : step;
    const uint64_t up = (uint64_t(value) + unit - 1) / unit * unit;
    return static_cast<uint16_t>(std::min<uint64_t>(up, std::numeric_limits<uint16_t>::max()));
}

uint16_t to16(uint64_t value)
{
    return static_cast<uint16_t>(std::min<uint64_t>(value, std::numeric_limits<uint16_t>::max()));
}

// The transmitter-card rule: true when the screen is taller than wide and
// uses more than the cards' share of the area limit.
bool beyondTransmitterShare(bool cards, uint32_t area, uint16_t width, uint16_t height)
{
    return cards && width != 0 && width < height && double(uint64_t(width) * height) > kTransmitterAreaFactor * area;
}

// The longest other side the cards' share allows beside `side`, on a step.
uint32_t transmitterSide(uint32_t area, uint16_t side, uint16_t step)
{
    return floorTo<uint32_t>(static_cast<uint32_t>(kTransmitterAreaFactor * area / side), step);
}

// The splice type a size keeps: none when the entry allows none; the current
// one when it is still allowed; else the lowest allowed.
uint16_t chooseSpliceMode(uint16_t mask, uint16_t mode)
{
    if (mask == 0)
        return 0;
    if (mode != 0 && mode <= 16 && (mask >> (mode - 1)) & 1)
        return mode;
    uint16_t bit = 0;
    while (!((mask >> bit) & 1))
        ++bit;
    return static_cast<uint16_t>(bit + 1);
}

} // namespace

// ---- LED size and splice type (records only) ---------------------------------------------

void JxZController::SetLEDWidth(JxKYRModeParas **paras, uint16_t width)
{
    if (!paras || !*paras || width == (*paras)->LED_W)
        return;
    JxKYRModeParas &p = **paras;
    uint16_t h = p.LED_H;
    uint16_t mode = p.LED_Mode;
    LEDRange_Info led;
    GetLEDRange(led);

    SplicRange entry;
    const uint16_t inc = GetSplicRange(width, h, entry, 1) ? entry.Splic_LED_W_Increment : led.Range_LED_W_Increment;
    uint16_t w = floorTo(width, inc);
    if (w < led.Range_LED_W_Min) {
        w = led.Range_LED_W_Min;
    } else {
        uint32_t cap = led.Max_Area / std::max<uint16_t>(led.Range_LED_H_Min, 1);
        if (cap > led.Max_Width || cap < led.Range_LED_W_Min)
            cap = led.Max_Width;
        w = static_cast<uint16_t>(std::min<uint32_t>(w, floorTo(cap, inc)));
    }

    const bool found = GetSplicRange(w, h, entry, 1);
    const uint32_t area = found ? entry.Splic_LED_Area_Max : led.Max_Area;
    const uint16_t hinc = found ? entry.Splic_LED_H_Increment : led.Range_LED_H_Increment;
    if (found && h < entry.Splic_LED_H_Min) {
        h = entry.Splic_LED_H_Min;
    } else {
        uint32_t cap = found ? entry.Splic_LED_H_Max : led.Max_Height;
        if (w != 0)
            cap = std::min<uint32_t>(cap, area / w);
        h = floorTo(static_cast<uint16_t>(std::min<uint32_t>(h, cap)), hinc);
        if (beyondTransmitterShare(led.Enable_TXC, area, w, h))
            h = static_cast<uint16_t>(std::min<uint32_t>(h, std::max<uint32_t>(transmitterSide(area, w, hinc), w)));
    }
    if (found) {
        uint16_t mask = entry.Splic_Type;
        CheckSplicArea(w, h, mask);
        mode = chooseSpliceMode(mask, mode);
    } else {
        mode = 0;
    }
    UpdateLEDSplic(found ? &entry : nullptr, &p, mode, w, h, true);
}

void JxZController::SetLEDHeight(JxKYRModeParas **paras, uint16_t height)
{
    if (!paras || !*paras || height == (*paras)->LED_H)
        return;
    JxKYRModeParas &p = **paras;
    uint16_t w = p.LED_W;
    uint16_t mode = p.LED_Mode;
    LEDRange_Info led;
    GetLEDRange(led);

    SplicRange entry;
    const uint16_t inc = GetSplicRange(w, height, entry, 2) ? entry.Splic_LED_H_Increment : led.Range_LED_H_Increment;
    uint16_t h = floorTo(height, inc);
    if (h < led.Range_LED_H_Min) {
        h = led.Range_LED_H_Min;
    } else {
        uint32_t cap = led.Max_Area / std::max<uint16_t>(led.Range_LED_W_Min, 1);
        if (cap > led.Max_Height || cap < led.Range_LED_H_Min)
            cap = led.Max_Height;
        h = static_cast<uint16_t>(std::min<uint32_t>(h, floorTo(cap, inc)));
    }

    const bool found = GetSplicRange(w, h, entry, 2);
    const uint32_t area = found ? entry.Splic_LED_Area_Max : led.Max_Area;
    const uint16_t winc = found ? entry.Splic_LED_W_Increment : led.Range_LED_W_Increment;
    if (found) {
        if (h < entry.Splic_LED_H_Min)
            h = entry.Splic_LED_H_Min;
        else if (h > entry.Splic_LED_H_Max)
            h = entry.Splic_LED_H_Max;
    }
    if (found && w < entry.Splic_LED_W_Min) {
        w = entry.Splic_LED_W_Min;
    } else {
        uint32_t cap = found ? entry.Splic_LED_W_Max : led.Max_Width;
        if (h != 0)
            cap = std::min<uint32_t>(cap, area / h);
        w = floorTo(static_cast<uint16_t>(std::min<uint32_t>(w, cap)), winc);
        // Here the width gives way to the height, down to the cards' share
        // with no lower bound.
        if (beyondTransmitterShare(led.Enable_TXC, area, w, h))
            w = static_cast<uint16_t>(std::min<uint32_t>(w, transmitterSide(area, h, winc)));
    }
    if (found) {
        uint16_t mask = entry.Splic_Type;
        CheckSplicArea(w, h, mask);
        mode = chooseSpliceMode(mask, mode);
    } else {
        mode = 0;
    }
    UpdateLEDSplic(found ? &entry : nullptr, &p, mode, w, h, true);
}

void JxZController::SetSplicType(JxKYRModeParas **paras, uint16_t type)
{
    if (!paras || !*paras || type == (*paras)->LED_Mode)
        return;
    JxKYRModeParas &p = **paras;
    SplicRange entry;
    if (type == 0 || type > 16 || !GetSplicRange(p.LED_W, p.LED_H, entry, 0))
        return;
    uint16_t mask = entry.Splic_Type;
    CheckSplicArea(p.LED_W, p.LED_H, mask);
    if ((mask >> (type - 1)) & 1)
        UpdateLEDSplic(&entry, &p, type, p.LED_W, p.LED_H, false);
}

// ---- output sizes (records only) ---------------------------------------------------------

namespace {

// One direction of the two-output splice: rows (heights, splice mode 2) or
// columns (widths, splice mode 3).
struct OutputAxis
{
    uint16_t spliceMode;
    bool (JxKYRModeParas::*canEdit)(uint16_t) const;
    uint16_t JxKYROutput::*pos;
    uint16_t JxKYROutput::*size;
    uint16_t JxKYRModeParas::*length;   // the screen along the axis
    uint16_t JxKYRModeParas::*across;   // the screen across it
    uint16_t SplicRange::*outMin;
    uint16_t SplicRange::*outMax;
    uint16_t SplicRange::*outStep;
};

constexpr OutputAxis kRows{2,
                           &JxKYRModeParas::CanEditOutputHeight,
                           &JxKYROutput::Output_Y,
                           &JxKYROutput::Output_H,
                           &JxKYRModeParas::LED_H,
                           &JxKYRModeParas::LED_W,
                           &SplicRange::Splic_Out_H_Min,
                           &SplicRange::Splic_Out_H_Max,
                           &SplicRange::Splic_Out_H_Increment};

constexpr OutputAxis kColumns{3,
                              &JxKYRModeParas::CanEditOutputWidth,
                              &JxKYROutput::Output_X,
                              &JxKYROutput::Output_W,
                              &JxKYRModeParas::LED_W,
                              &JxKYRModeParas::LED_H,
                              &SplicRange::Splic_Out_W_Min,
                              &SplicRange::Splic_Out_W_Max,
                              &SplicRange::Splic_Out_W_Increment};

// Output 0 of two takes `size` along the axis within what the FPGAs feeding
// the two outputs can drive; output 1 takes the rest and starts where output
// 0 ends. When output 1 cannot take the rest the screen shrinks to the sum.
void setSplicedOutputSize(const JxZController &c, const OutputAxis &axis, JxKYRModeParas *p, uint16_t index,
                                 uint16_t size)
{
    if (!p || p->m_vecOutput.size() != 2 || index != 0 || p->LED_Mode != axis.spliceMode ||
        !(p->*axis.canEdit)(index) || size == (*p->m_vecOutput[0]).*axis.size)
        return;
    const uint16_t length = p->*axis.length;
    const uint16_t across = p->*axis.across;
    SplicRange entry;
    if (across == 0 || !c.GetSplicRange(p->LED_W, p->LED_H, entry, 0))
        return;
    const uint16_t step = std::max<uint16_t>(entry.*axis.outStep, 1);
    const uint16_t outMin = entry.*axis.outMin;
    const uint16_t outMax = entry.*axis.outMax;

    // Longest output k along the axis: its FPGA's area over the screen's
    // other side, rounded up for output 0 and down for output 1 (the
    // capability record's area when the model lists no FPGA for it); never so
    // long that the other output would be shorter than the minimum.
    std::vector<uint32_t> fpga;
    c.GetFPGAList(fpga);
    const uint16_t spare = length > outMin ? static_cast<uint16_t>(length - outMin) : 0;
    uint16_t longest[2];
    for (size_t k = 0; k < 2; ++k) {
        uint16_t g;
        if (k < fpga.size()) {
            const uint16_t q = to16(fpga[k] / across);
            g = k == 0 ? ceilTo(q, step) : floorTo(q, step);
        } else {
            const uint32_t capsArea = c.DeviceCaps ? c.DeviceCaps->Max_Area : 0;
            g = floorTo(to16(capsArea / across), step);
        }
        longest[k] = std::min(g, outMax);
        if (longest[k] > spare)
            longest[k] = floorTo(spare, step);
    }

    // Shortest output 0: half the screen, at least the minimum, and enough
    // that output 1 can take the rest.
    uint16_t shortest = std::max(ceilTo((uint32_t(length) + 1) / 2, step), outMin);
    if (longest[1] < length && shortest < length - longest[1])
        shortest = ceilTo(length - longest[1], step);

    const uint16_t first = std::min(std::max(size, std::min(shortest, longest[0])), longest[0]);
    JxKYROutput &out0 = *p->m_vecOutput[0];
    JxKYROutput &out1 = *p->m_vecOutput[1];
    out0.*axis.size = first;
    out1.*axis.pos = to16(uint32_t(out0.*axis.pos) + first);
    out1.*axis.size = length > first ? static_cast<uint16_t>(length - first) : 0;
    if (out1.*axis.size > longest[1]) {
        out1.*axis.size = longest[1];
        p->*axis.length = to16(uint32_t(out0.*axis.size) + out1.*axis.size);
    }
}

} // namespace

int JxZController::SetOutputWidth(JxKYRModeParas **paras, uint16_t index, uint16_t width)
{
    setSplicedOutputSize(*this, kColumns, paras ? *paras : nullptr, index, width);
    return RC_OK;
}

int JxZController::SetOutputHeight(JxKYRModeParas **paras, uint16_t index, uint16_t height)
{
    setSplicedOutputSize(*this, kRows, paras ? *paras : nullptr, index, height);
    return RC_OK;
}

// ---- device operations -------------------------------------------------------------------

bool JxZController::LEDParasChanged(JxZFunc *func, uint16_t mode, uint16_t width, uint16_t height,
                                    const std::vector<std::array<uint8_t, 8>> &outputs)
{
    if (!func)
        return true;
    std::array<uint8_t, 18> screen{};
    std::vector<std::array<uint8_t, 8>> device;
    const uint16_t count = static_cast<uint16_t>(std::min<size_t>(outputs.size(), kZOutputCount));
    if (func->ReadOutputLayout(screen, count, device) != RC_OK)
        return true;
    const auto word = [&screen](uint32_t offset) { return uint16_t(screen[offset] | (screen[offset + 1] << 8)); };
    if (word(kZScreenModeOffset) != mode || word(kZScreenWidthOffset) != width || word(kZScreenHeightOffset) != height)
        return true;
    const size_t n = std::min(outputs.size(), device.size());
    return !std::equal(outputs.begin(), outputs.begin() + n, device.begin());
}

int JxZController::SetLEDParas()
{
    return WithZFunc(*this, [this](JxZFunc &func) {
        const JxKYRModeParas &p = *CurrentMode;
        std::vector<std::array<uint8_t, 8>> rects;
        for (size_t i = 0; i < p.m_vecOutput.size() && i < kZOutputCount; ++i)
            rects.push_back(OutputRect(*p.m_vecOutput[i]));
        if (!LEDParasChanged(&func, p.LED_Mode, p.LED_W, p.LED_H, rects))
            return RC_OK;   // the processor already shows this screen

        StoreProgress(&Progress.stage, STEP_SET_LED_SCREEN);
        StoreProgress(&Progress.stepArg, 0);
        const int rc = func.WriteOutputLayout(p.LED_Mode, p.LED_W, p.LED_H, rects);
        SleepMs(kScreenSettleMs);
        // The processor may have corrected the screen, and its user modes
        // change with it.
        ReadKYRParas(&func);
        StoreProgress(&Progress.stage, STEP_READ_USER_MODE);
        StoreProgress(&Progress.stepArg, 0);
        ReadUserModes(&func);
        return rc;
    });
}

int JxZController::WriteKYRParas(JxKYRFunc *func)
{
    JxZFunc *zfunc = AsZFunc(func);
    if (!zfunc)
        return RC_NO_INTERFACE;
    StoreProgress(&Progress.stage, STEP_READ_MODE_PARAMS);
    // Read first: every register the records have no say in goes back as the
    // processor holds it. A failed read sends nothing.
    std::vector<uint8_t> block(kZWritableBlockSize, 0);
    int rc = zfunc->ReadBlock(kZWritableBlockAddress, kZWritableBlockSize, block.data());
    if (rc != RC_OK)
        return rc;
    EncodeRegisterImage(static_cast<uint16_t>(kZWritableBlockAddress), CurrentMode.get(),
                        static_cast<uint16_t>(block.size()), block.data());

    const auto put = [&block](uint32_t address, uint16_t value) {
        block[address - kZWritableBlockAddress] = static_cast<uint8_t>(value);
        block[address - kZWritableBlockAddress + 1] = static_cast<uint8_t>(value >> 8);
    };
    put(kZSystemWordsAddress + kZLcdLanguageOffset, LCDLanguage);
    put(kZSystemWordsAddress + kZLcdBrightnessOffset, LCDBrightness);
    put(kZSystemWordsAddress + kZKeyLockOffset, Keyboard_Lock ? 1 : 0);
    put(kZSystemWordsAddress + kZWifiHideOffset, WIFI_Hide ? 1 : 0);
    put(kZSwitchWordsAddress + kZVgaXOffset, static_cast<uint16_t>(VGA_X));
    put(kZSwitchWordsAddress + kZVgaYOffset, static_cast<uint16_t>(VGA_Y));
    // The triggers act when written: writing everything back must neither
    // start a test pattern nor recall or store a user mode.
    put(kZCommandWordsAddress + kZTestPatternOffset, 0);
    put(kZCommandWordsAddress + kZRecallOffset, 0);
    put(kZCommandWordsAddress + kZSaveOffset, 0);

    rc = zfunc->WriteBlock(kZWritableBlockAddress, kZWritableBlockSize, block.data());
    return rc;
}
