// Parameter checks: a parameter set read from a controller file, a processor
// or an imported file is brought into the model's limits, and the
// processor-wide settings with it; the splice mode, LED size and outputs are
// kept consistent in one step, windows get their default layout, and a boot
// logo picture is tested before it is sent.
//
// All limits come from the capability readers (JxKYRControllerCaps.cpp), so
// steps and minima read from a damaged model file are already at least 1.

#include "JxCore/JxKYRController.h"

#include "JxCore/JxKYRClamp.h"
#include "JxCore/JxPicture.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>

namespace {

// The record of a controller that has none.
const JxKYRDeviceCaps kNoCaps;

// The crop limits of a crop whose source is missing or cannot be cropped:
// the reader's size defaults, and positions that keep such a rectangle
// within them the way a croppable source's limits would. The crop keeps as
// much of its rectangle as these allow, in case its source comes back.
constexpr CropRange_Info kUnreadableCropLimits{4096, 64, 2160, 64, 4096 - 64, 0, 2160 - 64, 0};

uint16_t roundDown(uint16_t value, uint16_t unit)
{
    return unit == 0 ? value : static_cast<uint16_t>(value - value % unit);
}

// value above maximum becomes the maximum, otherwise below minimum the
// minimum (the maximum is tested first). Limits that contradict each other
// (a processor may report a largest size below the smallest) give the
// maximum either way, so a value clamped once stays as it is when clamped
// again.
template <class T>
void pullInto(T &value, T minimum, T maximum)
{
    if (value > maximum)
        value = maximum;
    else if (value < minimum)
        value = std::min(minimum, maximum);
}

// The highest (lowest) bit index 0..15 set in mask; -1 when none is.
int highestBit(uint16_t mask)
{
    for (int bit = 15; bit >= 0; --bit)
        if (TestBit16(mask, static_cast<uint16_t>(bit)))
            return bit;
    return -1;
}

int lowestBit(uint16_t mask)
{
    for (int bit = 0; bit < 16; ++bit)
        if (TestBit16(mask, static_cast<uint16_t>(bit)))
            return bit;
    return -1;
}

// One axis of a rectangle: the size is pulled into [sizeMin, sizeMax]
// (maximum first), then the position into [posMin, the smaller of posMax and
// what the size leaves of sizeMax]. The room never wraps below 0.
void clampAxis(uint16_t sizeMax, uint16_t sizeMin, uint16_t posMax, uint16_t posMin, uint16_t &pos, uint16_t &size)
{
    pullInto(size, sizeMin, sizeMax);
    const uint16_t room = sizeMax > size ? static_cast<uint16_t>(sizeMax - size) : 0;
    const uint16_t limit = std::min(room, posMax);
    pullInto(pos, posMin, limit);
}

// Crop and window limits share the eight rectangle fields.
template <class Range>
void clampRect(const Range &r, uint16_t &x, uint16_t &y, uint16_t &w, uint16_t &h)
{
    clampAxis(r.W_Max, r.W_Min, r.X_Max, r.X_Min, x, w);
    clampAxis(r.H_Max, r.H_Min, r.Y_Max, r.Y_Min, y, h);
}

template <class T>
void lowerTo(T &value, T maximum)
{
    if (value > maximum)
        value = maximum;
}

// The limits a crop of a parameter set is held to: 7100 without its source,
// 7105 when the source's input type cannot be cropped. The crop lies within
// the largest picture the input type carries (the model's EDID range for
// it) and, while a picture of at least a crop's size arrives, within that
// picture. Not within the EDID the processor offers: a processor keeps crops
// of the picture that arrives, which may be larger, and where none arrives
// (a start, a file) the picture is unknown - a crop held to the EDID then
// would be cut by every start after a connect. The crop dialog's own limits
// (GetCropRange) do take the EDID when there is no picture.
int recordCropLimits(const JxKYRController &c, const JxKYRModeParas &p, uint16_t sourceId, CropRange_Info &range)
{
    uint16_t index = 0;
    if (!p.FindSourceIndex(sourceId, index))
        return RC_SOURCE_NOT_FOUND;
    const JxKYRSource *source = p.GetSource(index);
    if (!source || !source->IsCropEnabled())
        return RC_CROP_NOT_SUPPORTED;
    c.GetCropRange(&p, sourceId, range);   // the minima
    EDIDRange_Info edid;
    std::vector<EDIDLevel_Info> levels;
    c.GetEDIDRange(source->Source_Type, edid, levels);   // the reader's defaults for a type without
    range.W_Max = edid.EDID_W_Max;
    range.H_Max = edid.EDID_H_Max;
    SignalInfo signal;
    if (source->GetSignal(signal) && signal.Width >= range.W_Min && signal.Height >= range.H_Min) {
        range.W_Max = std::min(range.W_Max, signal.Width);
        range.H_Max = std::min(range.H_Max, signal.Height);
    }
    range.X_Max = range.W_Max > range.W_Min ? uint16_t(range.W_Max - range.W_Min) : 0;
    range.Y_Max = range.H_Max > range.H_Min ? uint16_t(range.H_Max - range.H_Min) : 0;
    range.X_Min = 0;
    range.Y_Min = 0;
    return range.W_Max < range.W_Min || range.H_Max < range.H_Min ? RC_CROP_NOT_SUPPORTED : RC_OK;
}

// Logo types compare without regard to the case of ASCII letters: a model
// listing "BMP" accepts "logo.bmp" and every model accepts "LOGO.BMP".
std::wstring asciiLower(std::wstring text)
{
    for (wchar_t &c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

} // namespace

void JxKYRController::ClampToCapabilities(JxKYRModeParas *paras)
{
    if (!paras)
        return;
    JxKYRModeParas &p = *paras;
    LEDRange_Info led;
    GetLEDRange(led);

    // 1. LED width, on the splice range's step when the width has a range.
    // The ranges are looked up with height 0 so that only the final size
    // decides whether the copied-output mode fits (step 4).
    SplicRange entry;
    uint16_t widthUnit = led.Range_LED_W_Increment;
    if (GetSplicRange(p.LED_W, 0, entry, 0))
        widthUnit = entry.Splic_LED_W_Increment;
    uint16_t w = p.LED_W;
    pullInto(w, led.Range_LED_W_Min, led.Max_Width);
    w = roundDown(w, widthUnit);

    // 2. LED height within the range for that width, and within its area.
    const bool hasEntry = GetSplicRange(w, 0, entry, 0);
    const uint16_t heightMin = hasEntry ? entry.Splic_LED_H_Min : led.Range_LED_H_Min;
    uint32_t heightMax = hasEntry ? entry.Splic_LED_H_Max : led.Max_Height;
    const uint32_t area = hasEntry ? entry.Splic_LED_Area_Max : led.Max_Area;
    const uint16_t heightUnit = hasEntry ? entry.Splic_LED_H_Increment : led.Range_LED_H_Increment;
    if (w != 0)
        heightMax = std::min(heightMax, area / w);
    uint16_t h = p.LED_H;
    pullInto(h, heightMin, static_cast<uint16_t>(heightMax));
    h = roundDown(h, heightUnit);

    // 3. With transmitter cards a screen taller than wide keeps within 0.996
    // of the area, but never below its own width.
    const double cardShare = 0.996 * double(area);
    if (led.Enable_TXC && w != 0 && w < h && double(uint64_t(w) * h) > cardShare) {
        uint32_t v = static_cast<uint32_t>(cardShare / w);
        v -= v % heightUnit;
        h = static_cast<uint16_t>(std::min<uint32_t>(h, std::max<uint32_t>(v, w)));
    }

    // 4. Splice mode: the present one while the range allows it, else the
    // range's first.
    uint16_t mode = 0;
    if (hasEntry) {
        uint16_t mask = entry.Splic_Type;
        CheckSplicArea(w, h, mask);
        if (mask != 0) {
            if (p.LED_Mode != 0 && TestBit16(mask, static_cast<uint16_t>(p.LED_Mode - 1)))
                mode = p.LED_Mode;
            else
                mode = static_cast<uint16_t>(lowestBit(mask) + 1);
        }
    }

    // 5. Store mode and size; the outputs follow.
    UpdateLEDSplic(hasEntry ? &entry : nullptr, &p, mode, w, h, false);

    // 5b. A processor's grid within the model's channels (or none).
    p.BoundGrid(DeviceCaps ? DeviceCaps.get() : &kNoCaps);

    // 6. Frame rate.
    if (led.Enable_OutFreq)
        pullInto(p.LED_Freq, led.Range_LED_Freq_Min, led.Range_LED_Freq_Max);
    else
        p.LED_Freq = led.Range_LED_Freq;

    // 7. Sources: a live signal is all three values or none; the EDID within
    // its input type's limits and what the pixel clock carries, through the
    // EDID dialog's own clamp, so the height never drops below the type's
    // minimum (an input type without EDID has the reader's initial limits).
    for (const auto &source : p.m_vecSource) {
        JxKYRSource &s = *source;
        if (s.Signal_W == 0 || s.Signal_H == 0 || s.Signal_Freq == 0)
            s.Signal_W = s.Signal_H = s.Signal_Freq = 0;
        EDIDRange_Info edid;
        std::vector<EDIDLevel_Info> levels;
        GetEDIDRange(s.Source_Type, edid, levels);
        pullInto(s.Source_EDIDW, edid.EDID_W_Min, edid.EDID_W_Max);
        uint16_t limit = 0;
        ClampEDIDTiming(edid, levels, s.Source_EDIDW, s.Source_EDIDH, s.Source_EDIDFreq, limit);
    }

    // 8. Crops: one whose source is gone or cannot be cropped is disabled
    // and loses its name; it never becomes enabled here.
    bool cropDisabled = false;
    for (const auto &item : p.m_vecCrop) {
        JxKYRCrop &crop = *item;
        CropRange_Info limits;
        if (recordCropLimits(*this, p, crop.Source_ID, limits) != RC_OK) {
            limits = kUnreadableCropLimits;
            if (crop.Crop_Status) {
                crop.Crop_Status = false;
                crop.Crop_CustName.clear();
                cropDisabled = true;
            }
        }
        clampRect(limits, crop.Crop_X, crop.Crop_Y, crop.Crop_W, crop.Crop_H);
    }

    // 9. Window limits for the LED size as it is now, picture limits.
    WinRange_Info win;
    GetWinRange(p.LED_W, p.LED_H, win);
    PictureRange_Info pic;
    GetPicQualityRange(pic);

    // 10. Windows.
    for (std::size_t i = 0; i < p.m_vecWindow.size(); ++i) {
        JxKYRWindow &window = *p.m_vecWindow[i];
        clampRect(win, window.Window_X, window.Window_Y, window.Window_W, window.Window_H);
        if (i == 0)
            window.Window_Status = 1;
        if (cropDisabled && window.ShowsCrop()) {
            const JxKYRCrop *crop = p.GetCrop(window.Window_Source);
            if (!crop || !crop->Crop_Status) {
                // The window falls back to the crop's source (or the first
                // source for a crop that does not exist) and shows that
                // source's live signal.
                window.Window_CropStatus = 0;
                window.Window_Source = crop ? crop->Source_ID : p.GetFirstSourceId();
                uint16_t index = 0;
                const JxKYRSource *source =
                    p.FindSourceIndex(window.Window_Source, index) ? p.GetSource(index) : nullptr;
                window.Window_SourceW = source ? source->Signal_W : 0;
                window.Window_SourceH = source ? source->Signal_H : 0;
                window.Window_SourceFreq = source ? source->Signal_Freq : 0;
            }
        }
        if (!TestBit16(win.Range_Win_Rotation_Type, window.Window_Rotation))
            window.Window_Rotation = 0;
        lowerTo(window.Window_Transparent, win.Range_Win_Transparent_Max);
        lowerTo(window.Window_AudioVolume, pic.Range_Audio_Volume_Max);
    }

    // 11. Levels become a permutation again.
    p.NormalizeWindowLevels();

    // 12. Picture and audio values.
    lowerTo(p.Audio_Volume, pic.Range_Audio_Volume_Max);
    lowerTo(p.Birghtness, pic.Range_Bright_Max);
    lowerTo(p.Contrast, pic.Range_Contrast_Max);
    lowerTo(p.Dycontrast, pic.Range_DyContrast_Max);
    lowerTo(p.Saturation, pic.Range_Saturation_Max);
    lowerTo(p.Sharpness, pic.Range_Sharpness_Max);
    lowerTo(p.ColorTemp_B, pic.Range_ColorTemp_B_Max);
    lowerTo(p.ColorTemp_G, pic.Range_ColorTemp_G_Max);
    lowerTo(p.ColorTemp_R, pic.Range_ColorTemp_R_Max);
    if (p.ColorTemp_Type > 3)
        p.ColorTemp_Type = 0;
}

void JxKYRController::CheckKYRSettings()
{
    const JxKYRDeviceCaps &caps = DeviceCaps ? *DeviceCaps : kNoCaps;
    if (!TestBit16(caps.Range_LCD_LanType, LCDLanguage)) {
        const int language = highestBit(caps.Range_LCD_LanType);
        if (language >= 0)
            LCDLanguage = static_cast<uint16_t>(language);
    }
    PictureRange_Info pic;
    GetPicQualityRange(pic);
    pullInto(VGA_X, pic.Range_VGA_X_Min, pic.Range_VGA_X_Max);
    pullInto(VGA_Y, pic.Range_VGA_Y_Min, pic.Range_VGA_Y_Max);
    if (UserMode_Ord > caps.Range_User_Count)
        UserMode_Ord = 0;
    if (TestPattern > pic.Range_Testpattern)
        TestPattern = 0;
}

void JxKYRController::UpdateLEDSplic(const SplicRange *entry, JxKYRModeParas *paras, uint16_t mode, uint16_t width,
                                     uint16_t height, bool resetLayout)
{
    if (!paras)
        return;
    JxKYRModeParas &p = *paras;
    bool split = false, widthOnly = false, heightOnly = false, changed = false;
    if (mode != p.LED_Mode) {
        p.LED_Mode = mode;
        split = changed = true;
    }
    // Which outputs a size change moves depends on how they are spliced:
    // columns (1, 3) are split anew along the width, rows (1, 2) along the
    // height; the outputs that span the whole width (2, 4) or height (3, 4)
    // only take the new size. Other modes only store it.
    if (width != p.LED_W) {
        if (p.LED_Mode == 1 || p.LED_Mode == 3)
            split = true;
        else if (p.LED_Mode == 2 || p.LED_Mode == 4)
            widthOnly = true;
        p.LED_W = width;
        changed = true;
    }
    if (height != p.LED_H) {
        if (p.LED_Mode == 1 || p.LED_Mode == 2)
            split = true;
        else if (p.LED_Mode == 3 || p.LED_Mode == 4)
            heightOnly = true;
        p.LED_H = height;
        changed = true;
    }
    if (!p.m_vecOutput.empty()) {
        if (split) {
            p.SplitOutputs(entry ? *entry : SplicRange());
        } else if (widthOnly) {   // a height-only change as well waits for the next split
            for (const auto &out : p.m_vecOutput) {
                out->Output_X = 0;
                out->Output_W = p.LED_W;
            }
        } else if (heightOnly) {
            for (const auto &out : p.m_vecOutput) {
                out->Output_Y = 0;
                out->Output_H = p.LED_H;
            }
        }
    }
    if (resetLayout && changed) {
        JxKYRModeParas *target = &p;
        ResetWindowLayout(&target);
    }
}

void JxKYRController::ResetWindowLayout(JxKYRModeParas **paras)
{
    if (!paras || !*paras)
        return;
    JxKYRModeParas &p = **paras;
    const JxKYRDeviceCaps &caps = DeviceCaps ? *DeviceCaps : kNoCaps;
    const int windowMode = highestBit(caps.Range_WinMode_Type);
    p.Window_Mode = windowMode < 0 ? 0 : static_cast<uint16_t>(windowMode);

    const std::size_t n = p.m_vecWindow.size();
    if (n == 0)
        return;
    JxKYRWindow &first = *p.m_vecWindow[0];
    first.Window_Status = 1;
    first.Window_X = first.Window_Y = 0;
    first.Window_W = p.LED_W;
    first.Window_H = p.LED_H;

    // The further windows are closed and lie on a diagonal: n-1 steps for
    // more than three windows, else halves.
    const uint16_t steps = n > 3 ? static_cast<uint16_t>(n - 1) : 2;
    const uint16_t w = static_cast<uint16_t>(p.LED_W / steps);
    const uint16_t h = static_cast<uint16_t>(p.LED_H / steps);
    for (std::size_t i = 1; i < n; ++i) {
        JxKYRWindow &window = *p.m_vecWindow[i];
        const auto offset = static_cast<uint16_t>(i - 1);
        window.Window_Status = 0;
        if (w < caps.Range_Win_W_Min) {
            window.Window_X = 0;
            window.Window_W = caps.Range_Win_W_Min;
        } else {
            window.Window_X = static_cast<uint16_t>(offset * w);
            window.Window_W = w;
        }
        if (h < caps.Range_Win_H_Min) {
            window.Window_Y = 0;
            window.Window_H = caps.Range_Win_H_Min;
        } else {
            window.Window_Y = static_cast<uint16_t>(offset * h);
            window.Window_H = h;
        }
    }
}

void JxKYRController::ClampCurrentParas()
{
    ClampToCapabilities(CurrentMode.get());
    CheckKYRSettings();
}

int JxKYRController::CheckLOGOFile(const std::wstring &path, LogoLimits limits)
{
    JxPicture picture;
    return CheckLOGOPicture(path, limits, picture);
}

int JxKYRController::CheckLOGOPicture(const std::wstring &path, const LogoLimits &limits, JxPicture &picture)
{
    const std::wstring extension = asciiLower(GetFileExtension(path));
    std::vector<std::wstring> types = SplitLogoFileTypes(limits.FileTypes);
    if (types.empty())
        types.push_back(GetLOGOFileType());
    const bool allowed = std::any_of(types.begin(), types.end(),
                                     [&extension](const std::wstring &type) { return asciiLower(type) == extension; });
    if (!allowed)
        return RC_LOGO_TYPE;

    // The size is compared with the header's before the picture is decoded.
    if (picture.Load(path, limits.Width, limits.Height))
        return RC_OK;
    return picture.SizeDiffers() ? RC_LOGO_SIZE : RC_FILE_OPEN_FAILED;
}
