// Layout edits in memory: window levels of the current parameters, the LED
// size, splice type and output sizes of a parameter set the caller passes
// (the LED editors work on a copy), and the fitting of a controller's lists
// to its capability record. Nothing here talks to a processor; the caller
// sends the result with a device operation afterwards.

#include "JxCore/JxKYRController.h"

#include "JxCore/JxKYRClamp.h"
#include "JxCore/JxKYROutputAxis.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>

namespace {

// The most scheduled tasks and timed-switch lists a controller keeps.
constexpr uint16_t kMaxScheduleLists = 64;

// ---- window levels ---------------------------------------------------------------------

// The window list a level operation on index may change, with its levels
// normalised to a permutation; null when there are fewer than two windows or
// index is not one of them.
JxKYRModeParas *levelsFor(JxKYRModeParas *paras, uint16_t index)
{
    if (!paras || paras->m_vecWindow.size() < 2 || index >= paras->m_vecWindow.size())
        return nullptr;
    paras->NormalizeWindowLevels();
    return paras;
}

uint16_t lastLevel(const JxKYRModeParas &p)
{
    return static_cast<uint16_t>(p.m_vecWindow.size() - 1);
}

// Window index takes level `to`; the other windows between its old level and
// `to` close the gap, each moving by one towards the old level.
void moveToLevel(JxKYRModeParas &p, uint16_t index, uint16_t to)
{
    const uint16_t from = p.m_vecWindow[index]->Window_Level;
    for (std::size_t i = 0; i < p.m_vecWindow.size(); ++i) {
        if (i == index)
            continue;
        uint16_t &level = p.m_vecWindow[i]->Window_Level;
        if (to < from && level >= to && level < from)
            ++level;
        else if (to > from && level > from && level <= to)
            --level;
    }
    p.m_vecWindow[index]->Window_Level = to;
}

// ---- LED size and output sizes ------------------------------------------------------------

uint32_t roundDown(uint32_t value, uint32_t unit)
{
    return value - value % unit;
}

uint32_t roundUp(uint32_t value, uint32_t unit)
{
    return value % unit == 0 ? value : value - value % unit + unit;
}

// The LED dimension an edit sets, and the other one, which the area may
// lower with it.
struct LEDAxis
{
    uint16_t JxKYRModeParas::*edited;
    uint16_t JxKYRModeParas::*other;
    uint16_t LEDRange_Info::*minimum;
    uint16_t LEDRange_Info::*editedStep;
    uint16_t LEDRange_Info::*otherStep;
    void (*clamp)(LEDRange_Info, uint16_t &edited, uint16_t &other);
};

const LEDAxis kLEDWidth{&JxKYRModeParas::LED_W, &JxKYRModeParas::LED_H, &LEDRange_Info::Range_LED_W_Min,
                        &LEDRange_Info::Range_LED_W_Increment, &LEDRange_Info::Range_LED_H_Increment,
                        [](LEDRange_Info r, uint16_t &w, uint16_t &h) { ClampLEDWidth(r, w, h); }};
const LEDAxis kLEDHeight{&JxKYRModeParas::LED_H, &JxKYRModeParas::LED_W, &LEDRange_Info::Range_LED_H_Min,
                         &LEDRange_Info::Range_LED_H_Increment, &LEDRange_Info::Range_LED_W_Increment,
                         [](LEDRange_Info r, uint16_t &h, uint16_t &w) { ClampLEDHeight(r, w, h); }};

// A value below the minimum becomes the minimum as it is; any other goes
// through the model's clamp, which may lower it and the other dimension.
// Both land on their steps.
void setLEDSize(const JxKYRController &controller, JxKYRModeParas **paras, uint16_t value, const LEDAxis &axis)
{
    if (!paras || !*paras || value == (*paras)->*axis.edited)
        return;
    JxKYRModeParas &p = **paras;
    LEDRange_Info led;
    controller.GetLEDRange(led);
    uint16_t other = p.*axis.other;
    if (value < led.*axis.minimum)
        value = led.*axis.minimum;
    else
        axis.clamp(led, value, other);
    p.*axis.edited = static_cast<uint16_t>(roundDown(value, led.*axis.editedStep));
    if (other != p.*axis.other)
        p.*axis.other = static_cast<uint16_t>(roundDown(other, led.*axis.otherStep));
}

// Sets the size of output index along the axis within what its port and the
// splice range allow, then lets the other outputs give up or take the
// difference, and lines the outputs up again.
void resizeOutput(const JxKYRController &controller, JxKYRModeParas **paras, uint16_t index, uint16_t value,
                  const OutputAxis &axis)
{
    if (!paras || !*paras)
        return;
    JxKYRModeParas &p = **paras;
    auto field = [&p](std::size_t i, uint16_t JxKYROutput::*member) -> uint16_t & {
        return (*p.m_vecOutput[i]).*member;
    };
    if (!(p.*axis.canEdit)(index) || field(index, axis.size) == value)
        return;
    // Without a splice range for the size there are no output limits to keep.
    SplicRange range;
    if (!controller.GetSplicRange(p.LED_W, p.LED_H, range, 0) || p.LED_Mode != axis.mode)
        return;
    const uint32_t across = p.*axis.across;
    if (across == 0)
        return;
    const uint32_t minSize = range.*axis.outMin;
    const uint32_t maxSize = range.*axis.outMax;
    const uint32_t step = std::max<uint16_t>(range.*axis.outStep, 1);

    // The largest size each output may take, from its port's area.
    const std::size_t n = p.m_vecOutput.size();
    const std::vector<uint32_t> largest = LongestOutputSizes(controller, p, axis, maxSize, step);
    uint32_t others = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (i != index)
            others += largest[i];

    // The size must leave the others no more than they can cover.
    const uint32_t length = p.*axis.length;
    const uint32_t need = std::max(length <= others ? 0 : roundUp(length - others, step), minSize);
    const uint32_t low = std::min(need, largest[index]);
    uint32_t target = value;
    if (target != 0 && target < low)   // 0 switches the output off
        target = low;
    target = std::min(target, largest[index]);

    auto sizeOf = [&field, &axis](std::size_t i) -> uint16_t & { return field(i, axis.size); };
    const int64_t old = sizeOf(index);
    sizeOf(index) = static_cast<uint16_t>(target);
    if (target > old) {
        // Growing: the outputs from the last towards the first give up what
        // they have above the minimum, then the rest.
        int64_t d = target - old;
        for (std::size_t j = n; j-- > 0;) {
            if (j == index)
                continue;
            const int64_t a = sizeOf(j);
            if (d < a - int64_t(minSize)) {
                sizeOf(j) = static_cast<uint16_t>(a - d);
                break;
            }
            if (d < a) {
                sizeOf(j) = static_cast<uint16_t>(minSize);
                d -= a - minSize;
            } else {
                sizeOf(j) = 0;
                d -= a;
                if (d == 0)
                    break;
            }
        }
    } else if (target < old) {
        // Shrinking: the surplus goes forward, the next output first and
        // round to the ones before, each up to its largest size.
        int64_t surplus = old - target;
        for (std::size_t k = 1; k < n; ++k) {
            const std::size_t j = (index + k) % n;
            const int64_t room = int64_t(largest[j]) - sizeOf(j);
            if (surplus <= room) {
                sizeOf(j) = static_cast<uint16_t>(sizeOf(j) + surplus);
                break;
            }
            sizeOf(j) = static_cast<uint16_t>(largest[j]);
            surplus -= room;
        }
    }

    for (std::size_t i = 1; i < n; ++i) {
        const uint32_t end = uint32_t(field(i - 1, axis.position)) + sizeOf(i - 1);
        field(i, axis.position) = static_cast<uint16_t>(std::min<uint32_t>(end, 0xFFFF));
    }
}

} // namespace

// ---- window levels ----------------------------------------------------------------------

void JxKYRController::MoveWinTop(uint16_t winIndex)
{
    if (JxKYRModeParas *p = levelsFor(CurrentMode.get(), winIndex))
        moveToLevel(*p, winIndex, 0);
}

void JxKYRController::MoveWinBottom(uint16_t winIndex)
{
    if (JxKYRModeParas *p = levelsFor(CurrentMode.get(), winIndex))
        moveToLevel(*p, winIndex, lastLevel(*p));
}

void JxKYRController::MoveWinUp(uint16_t winIndex)
{
    JxKYRModeParas *p = levelsFor(CurrentMode.get(), winIndex);
    if (!p)
        return;
    const uint16_t current = p->m_vecWindow[winIndex]->Window_Level;
    if (current == 0)
        return;
    // The window passes the nearest open window in front of it; closed
    // windows in between are passed with it.
    uint16_t target = 0;
    for (std::size_t i = 0; i < p->m_vecWindow.size(); ++i) {
        const JxKYRWindow &w = *p->m_vecWindow[i];
        if (i != winIndex && w.Window_Status == 1 && w.Window_Level > 0 && w.Window_Level < current)
            target = std::max(target, w.Window_Level);
    }
    moveToLevel(*p, winIndex, target);
}

void JxKYRController::MoveWinDown(uint16_t winIndex)
{
    JxKYRModeParas *p = levelsFor(CurrentMode.get(), winIndex);
    if (!p)
        return;
    const uint16_t current = p->m_vecWindow[winIndex]->Window_Level;
    const uint16_t last = lastLevel(*p);
    if (current >= last)
        return;
    uint16_t target = last;
    for (std::size_t i = 0; i < p->m_vecWindow.size(); ++i) {
        const JxKYRWindow &w = *p->m_vecWindow[i];
        if (i != winIndex && w.Window_Status == 1 && w.Window_Level > current && w.Window_Level < last)
            target = std::min(target, w.Window_Level);
    }
    moveToLevel(*p, winIndex, target);
}

void JxKYRController::SetWinLevel(uint16_t winIndex, uint16_t level)
{
    JxKYRModeParas *p = levelsFor(CurrentMode.get(), winIndex);
    if (p && level <= lastLevel(*p))
        moveToLevel(*p, winIndex, level);
}

// ---- LED size, splice type, output sizes ------------------------------------------------

void JxKYRController::SetLEDWidth(JxKYRModeParas **paras, uint16_t width)
{
    setLEDSize(*this, paras, width, kLEDWidth);
}

void JxKYRController::SetLEDHeight(JxKYRModeParas **paras, uint16_t height)
{
    setLEDSize(*this, paras, height, kLEDHeight);
}

void JxKYRController::SetSplicType(JxKYRModeParas **paras, uint16_t type)
{
    if (!paras || !*paras || type == (*paras)->LED_Mode)
        return;
    JxKYRModeParas &p = **paras;
    SplicRange range;
    // Type 0 wraps to bit 65535, which like every bit of 16 or more is never set.
    if (GetSplicRange(p.LED_W, p.LED_H, range, 0) && TestBit16(range.Splic_Type, static_cast<uint16_t>(type - 1)))
        UpdateLEDSplic(&range, &p, type, p.LED_W, p.LED_H, false);
}

int JxKYRController::SetOutputWidth(JxKYRModeParas **paras, uint16_t index, uint16_t width)
{
    resizeOutput(*this, paras, index, width, kOutputWidths);
    return RC_OK;
}

int JxKYRController::SetOutputHeight(JxKYRModeParas **paras, uint16_t index, uint16_t height)
{
    resizeOutput(*this, paras, index, height, kOutputHeights);
    return RC_OK;
}

// ---- capability fitting ----------------------------------------------------------------

void JxKYRController::AdaptToCaps()
{
    if (!DeviceCaps)
        return;
    JxKYRDeviceCaps &caps = *DeviceCaps;
    if (CurrentMode)
        CurrentMode->ClampToCaps(&caps, static_cast<uint32_t>(GetProtocol()));

    // The list holds one slot per user mode of the model, each at the
    // position of its id; never more than a controller keeps.
    if (caps.Range_User_Count > KYR_MAX_USER_MODES)
        caps.Range_User_Count = KYR_MAX_USER_MODES;
    while (UserModes.size() < caps.Range_User_Count)
        UserModes.push_back(std::make_unique<JxKYRUserMode>(static_cast<uint16_t>(UserModes.size())));
    UserModes.resize(caps.Range_User_Count);

    if (caps.Range_Schedule_Count > kMaxScheduleLists)
        caps.Range_Schedule_Count = kMaxScheduleLists;
    if (Tasks.size() > caps.Range_Schedule_Count)
        Tasks.resize(caps.Range_Schedule_Count);

    if (caps.Range_Circular_Count > kMaxScheduleLists)
        caps.Range_Circular_Count = kMaxScheduleLists;
    if (CycleLists.size() > caps.Range_Circular_Count)
        CycleLists.resize(caps.Range_Circular_Count);
}

void JxKYRController::FitToCapabilities()
{
    AdaptToCaps();
    ClampCurrentParas();
}
