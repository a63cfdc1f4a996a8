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

#include "JxCore/JxKYROutputAxis.h"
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

namespace {

// The LED side an edit sets and the other one, which follows the limits of
// the splice entry (or the model) with it.
struct ScreenSide
{
    uint16_t lookup;   // splice lookup: 1 width-driven, 2 height-driven
    bool widthEdited;
    uint16_t JxKYRModeParas::*edited;
    uint16_t JxKYRModeParas::*other;
    uint16_t LEDRange_Info::*min;
    uint16_t LEDRange_Info::*max;
    uint16_t LEDRange_Info::*step;
    uint16_t LEDRange_Info::*otherMin;
    uint16_t LEDRange_Info::*otherMax;
    uint16_t LEDRange_Info::*otherStep;
    uint16_t SplicRange::*splicMin;
    uint16_t SplicRange::*splicMax;
    uint16_t SplicRange::*splicStep;
    uint16_t SplicRange::*splicOtherMin;
    uint16_t SplicRange::*splicOtherMax;
    uint16_t SplicRange::*splicOtherStep;
    // An edited height is first pulled into its entry's range; with
    // transmitter cards an edited width never pushes the height below it.
    bool pullEdited;
    bool keepOtherAboveEdited;
};

constexpr ScreenSide kWidthSide{1,
                                true,
                                &JxKYRModeParas::LED_W,
                                &JxKYRModeParas::LED_H,
                                &LEDRange_Info::Range_LED_W_Min,
                                &LEDRange_Info::Max_Width,
                                &LEDRange_Info::Range_LED_W_Increment,
                                &LEDRange_Info::Range_LED_H_Min,
                                &LEDRange_Info::Max_Height,
                                &LEDRange_Info::Range_LED_H_Increment,
                                &SplicRange::Splic_LED_W_Min,
                                &SplicRange::Splic_LED_W_Max,
                                &SplicRange::Splic_LED_W_Increment,
                                &SplicRange::Splic_LED_H_Min,
                                &SplicRange::Splic_LED_H_Max,
                                &SplicRange::Splic_LED_H_Increment,
                                false,
                                true};

constexpr ScreenSide kHeightSide{2,
                                 false,
                                 &JxKYRModeParas::LED_H,
                                 &JxKYRModeParas::LED_W,
                                 &LEDRange_Info::Range_LED_H_Min,
                                 &LEDRange_Info::Max_Height,
                                 &LEDRange_Info::Range_LED_H_Increment,
                                 &LEDRange_Info::Range_LED_W_Min,
                                 &LEDRange_Info::Max_Width,
                                 &LEDRange_Info::Range_LED_W_Increment,
                                 &SplicRange::Splic_LED_H_Min,
                                 &SplicRange::Splic_LED_H_Max,
                                 &SplicRange::Splic_LED_H_Increment,
                                 &SplicRange::Splic_LED_W_Min,
                                 &SplicRange::Splic_LED_W_Max,
                                 &SplicRange::Splic_LED_W_Increment,
                                 true,
                                 false};

// The edited side onto its step within the model's limits; the splice entry
// of the result (when the model has one for it) then bounds the other side
// and gives the splice types; UpdateLEDSplic stores all three and gives the
// windows the default layout when anything changed.
void setScreenSide(JxZController &c, const ScreenSide &side, JxKYRModeParas &p, uint16_t value)
{
    if (value == p.*side.edited)
        return;
    uint16_t other = p.*side.other;
    LEDRange_Info led;
    c.GetLEDRange(led);
    const auto lookup = [&c, &side, &other](uint16_t edited, SplicRange &entry) {
        return side.widthEdited ? c.GetSplicRange(edited, other, entry, side.lookup)
                                : c.GetSplicRange(other, edited, entry, side.lookup);
    };

    SplicRange entry;
    const uint16_t inc = lookup(value, entry) ? entry.*side.splicStep : led.*side.step;
    uint16_t edited = floorTo(value, inc);
    if (edited < led.*side.min) {
        edited = led.*side.min;
    } else {
        uint32_t cap = led.Max_Area / std::max<uint16_t>(led.*side.otherMin, 1);
        if (cap > led.*side.max || cap < led.*side.min)
            cap = led.*side.max;
        edited = static_cast<uint16_t>(std::min<uint32_t>(edited, floorTo(cap, inc)));
    }

    const bool found = lookup(edited, entry);
    const uint32_t area = found ? entry.Splic_LED_Area_Max : led.Max_Area;
    const uint16_t otherInc = found ? entry.*side.splicOtherStep : led.*side.otherStep;
    if (found && side.pullEdited)
        edited = std::max(entry.*side.splicMin, std::min(edited, entry.*side.splicMax));
    if (found && other < entry.*side.splicOtherMin) {
        other = entry.*side.splicOtherMin;
    } else {
        uint32_t cap = found ? entry.*side.splicOtherMax : led.*side.otherMax;
        if (edited != 0)
            cap = std::min<uint32_t>(cap, area / edited);
        other = floorTo(static_cast<uint16_t>(std::min<uint32_t>(other, cap)), otherInc);
        const uint16_t w = side.widthEdited ? edited : other;
        const uint16_t h = side.widthEdited ? other : edited;
        if (beyondTransmitterShare(led.Enable_TXC, area, w, h)) {
            uint32_t limit = transmitterSide(area, edited, otherInc);
            if (side.keepOtherAboveEdited)
                limit = std::max<uint32_t>(limit, edited);
            other = static_cast<uint16_t>(std::min<uint32_t>(other, limit));
        }
    }

    const uint16_t w = side.widthEdited ? edited : other;
    const uint16_t h = side.widthEdited ? other : edited;
    uint16_t mode = 0;
    if (found) {
        uint16_t mask = entry.Splic_Type;
        c.CheckSplicArea(w, h, mask);
        mode = chooseSpliceMode(mask, p.LED_Mode);
    }
    c.UpdateLEDSplic(found ? &entry : nullptr, &p, mode, w, h, true);
}

} // namespace

void JxZController::SetLEDWidth(JxKYRModeParas **paras, uint16_t width)
{
    if (paras && *paras)
        setScreenSide(*this, kWidthSide, **paras, width);
}

void JxZController::SetLEDHeight(JxKYRModeParas **paras, uint16_t height)
{
    if (paras && *paras)
        setScreenSide(*this, kHeightSide, **paras, height);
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

// Output 0 of two takes `size` along the axis within what the FPGAs feeding
// the two outputs can drive; output 1 takes the rest and starts where output
// 0 ends. When output 1 cannot take the rest the screen shrinks to the sum.
void setSplicedOutputSize(const JxZController &c, const OutputAxis &axis, JxKYRModeParas *p, uint16_t index,
                          uint16_t size)
{
    if (!p || p->m_vecOutput.size() != 2 || index != 0 || p->LED_Mode != axis.mode || !(p->*axis.canEdit)(index) ||
        size == (*p->m_vecOutput[0]).*axis.size)
        return;
    SplicRange entry;
    if (p->*axis.across == 0 || !c.GetSplicRange(p->LED_W, p->LED_H, entry, 0))
        return;
    const uint16_t length = p->*axis.length;
    const uint16_t step = std::max<uint16_t>(entry.*axis.outStep, 1);
    const uint16_t outMin = entry.*axis.outMin;

    // Neither output so long that the other would be shorter than the minimum.
    const std::vector<uint32_t> fit = LongestOutputSizes(c, *p, axis, entry.*axis.outMax, step);
    const uint16_t spare = length > outMin ? static_cast<uint16_t>(length - outMin) : 0;
    uint16_t longest[2];
    for (size_t k = 0; k < 2; ++k)
        longest[k] = fit[k] > spare ? floorTo(spare, step) : static_cast<uint16_t>(fit[k]);

    // Shortest output 0: half the screen, at least the minimum, and enough
    // that output 1 can take the rest.
    uint16_t shortest = std::max(ceilTo((uint32_t(length) + 1) / 2, step), outMin);
    if (longest[1] < length && shortest < length - longest[1])
        shortest = ceilTo(length - longest[1], step);

    const uint16_t first = std::min(std::max(size, std::min(shortest, longest[0])), longest[0]);
    JxKYROutput &out0 = *p->m_vecOutput[0];
    JxKYROutput &out1 = *p->m_vecOutput[1];
    out0.*axis.size = first;
    out1.*axis.position = to16(uint32_t(out0.*axis.position) + first);
    out1.*axis.size = length > first ? static_cast<uint16_t>(length - first) : 0;
    if (out1.*axis.size > longest[1]) {
        out1.*axis.size = longest[1];
        p->*axis.length = to16(uint32_t(out0.*axis.size) + out1.*axis.size);
    }
}

} // namespace

int JxZController::SetOutputWidth(JxKYRModeParas **paras, uint16_t index, uint16_t width)
{
    setSplicedOutputSize(*this, kOutputWidths, paras ? *paras : nullptr, index, width);
    return RC_OK;
}

int JxZController::SetOutputHeight(JxKYRModeParas **paras, uint16_t index, uint16_t height)
{
    setSplicedOutputSize(*this, kOutputHeights, paras ? *paras : nullptr, index, height);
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
    if (rc == RC_OK) {
        // The triggers went out cleared: the records say what the processor
        // holds now - no test pattern shown, no user mode recalled.
        TestPattern = 0;
        UserMode_Ord = 0;
    }
    return rc;
}
