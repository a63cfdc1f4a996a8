// Register images of the fourth family: a parameter record converted into
// and out of a byte buffer that mirrors a range of the processor's register
// space, and the bytes of the single records the family's operations send.
//
// Both directions visit the same regions in the same order. A region (one
// record, or one element of a list) is converted only when it lies wholly
// inside the image: a region below the image's start is skipped, and a list
// stops at its first element that reaches past the image's end. Words the
// record has no say in are left as the device returned them.

#include "JxCore/JxZController.h"

#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>
#include <memory>

namespace {

uint16_t getLe16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void putLe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The image [start, start + length) as the two conversions see it. All
// arithmetic is 32-bit, so no register address wraps.
class ImageView
{
public:
    ImageView(uint16_t start, uint16_t length) : m_start(start), m_end(uint32_t(start) + length) {}

    // The region [address, address + size) lies wholly inside the image.
    bool Fits(uint32_t address, uint32_t size) const
    {
        return address >= m_start && uint64_t(address) + size <= m_end;
    }
    // The region ends beyond the image: no later element of a list fits.
    bool PastEnd(uint32_t address, uint32_t size) const { return uint64_t(address) + size > m_end; }
    uint32_t Start() const { return m_start; }
    // Offset of a register inside the image; only for registers that fit.
    uint32_t Offset(uint32_t address) const { return address - m_start; }

private:
    uint32_t m_start;
    uint32_t m_end;
};

// Visits the elements of a list whose element i lies at address(i), for
// i < count, by the region rule: elements below the image's start are
// skipped, the first element past its end ends the list. visit(i, offset)
// converts element i; address(i) may answer false to refuse an element that
// has no register (it is skipped).
template <class AddressOf, class Visit>
bool forEachFitting(const ImageView &image, std::size_t count, uint32_t size, AddressOf address, Visit visit)
{
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        if (!address(i, at))
            continue;
        if (image.PastEnd(at, size))
            break;
        if (!image.Fits(at, size))
            continue;
        visit(i, image.Offset(at));
        any = true;
    }
    return any;
}

// Address of the 6-byte record of a Source_ID in an area that has `count`
// of them. An id beyond the area names no register: the record there
// belongs to the next area.
bool sourceRecordAddress(uint32_t base, uint32_t count, uint16_t sourceId, uint32_t &at)
{
    if (sourceId >= count)
        return false;
    at = base + kZSourceRecordSize * sourceId;
    return true;
}

// The three words of a source's live signal or EDID record.
struct Triple
{
    uint16_t a, b, c;
};

Triple getTriple(const uint8_t *p)
{
    return {getLe16(p), getLe16(p + 2), getLe16(p + 4)};
}

void putTriple(uint8_t *p, uint16_t a, uint16_t b, uint16_t c)
{
    putLe16(p, a);
    putLe16(p + 2, b);
    putLe16(p + 4, c);
}

void putRect(uint8_t *p, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
    putLe16(p, x);
    putLe16(p + 2, y);
    putLe16(p + 4, w);
    putLe16(p + 6, h);
}

void getRect(const uint8_t *p, uint16_t &x, uint16_t &y, uint16_t &w, uint16_t &h)
{
    x = getLe16(p);
    y = getLe16(p + 2);
    w = getLe16(p + 4);
    h = getLe16(p + 6);
}

std::size_t outputCount(const JxKYRModeParas &p) { return std::min<std::size_t>(p.m_vecOutput.size(), kZOutputCount); }
std::size_t cropCount(const JxKYRModeParas &p) { return std::min<std::size_t>(p.m_vecCrop.size(), kZCropCount); }
std::size_t windowCount(const JxKYRModeParas &p) { return std::min<std::size_t>(p.m_vecWindow.size(), kZWindowCount); }

// Where element i of a list lies: at its position in an area of records...
auto positional(uint32_t base, uint32_t recordSize)
{
    return [base, recordSize](std::size_t i, uint32_t &at) { return at = base + recordSize * uint32_t(i), true; };
}

// ... or, for sources, at its Source_ID in an area of `count` 6-byte records.
auto bySourceId(const JxKYRModeParas &p, uint32_t base, uint32_t count)
{
    return [&p, base, count](std::size_t i, uint32_t &at) {
        return sourceRecordAddress(base, count, p.m_vecSource[i]->Source_ID, at);
    };
}

// Writes the first `used` bytes of record(i) for each fitting element.
template <class AddressOf, class Record>
void encodeList(const ImageView &image, uint8_t *data, std::size_t count, uint32_t size, AddressOf address,
                Record record, std::size_t used)
{
    forEachFitting(image, count, size, address, [&](std::size_t i, uint32_t off) {
        const auto bytes = record(i);
        std::copy_n(bytes.begin(), std::min(used, bytes.size()), data + off);
    });
}

// The window's source after decoding: a crop window on a crop that does not
// exist falls back to the first source, one on an inactive crop to that
// crop's source; then the window takes the live signal of its source. A
// signal is all three values or none: the re-clamp after the decode clears
// a source's partial one, and the window must not keep what its source no
// longer shows (decoding the same registers again would give another window).
void resolveWindowSource(JxKYRModeParas &p, JxKYRWindow &w)
{
    uint16_t signalSource = w.Window_Source;
    if (w.ShowsCrop()) {
        if (const JxKYRCrop *crop = p.GetCrop(w.Window_Source)) {
            signalSource = crop->Source_ID;
            if (!crop->Crop_Status) {
                w.Window_Source = crop->Source_ID;
                w.Window_CropStatus = 0;
            }
        } else {
            w.Window_CropStatus = 0;
            w.Window_Source = p.GetFirstSourceId();
            signalSource = w.Window_Source;
        }
    }
    uint16_t index = 0;
    SignalInfo signal;
    if (p.FindSourceIndex(signalSource, index))
        p.m_vecSource[index]->GetSignal(signal);
    w.Window_SourceW = signal.Width;
    w.Window_SourceH = signal.Height;
    w.Window_SourceFreq = signal.Freq;
}

// Levels are due when the image starts at or below the level words and
// there are windows; they are converted only when all of them fit.
bool levelsDue(const ImageView &image, std::size_t windows)
{
    return image.Start() <= kZLevelsAddress && windows > 0;
}

} // namespace

// ---- record layouts -------------------------------------------------------------------

uint16_t JxZController::WindowSourceWord(const JxKYRWindow &window)
{
    const uint16_t source = static_cast<uint16_t>(window.Window_Source & ~kZWindowShowsCropBit);
    return window.ShowsCrop() ? static_cast<uint16_t>(source | kZWindowShowsCropBit) : source;
}

uint16_t JxZController::WindowFlagsWord(const JxKYRWindow &window)
{
    return static_cast<uint16_t>((window.Window_BlackScreen ? kZWindowBlackBit : 0) |
                                 (window.Window_StaticFrame ? kZWindowFrozenBit : 0));
}

uint16_t JxZController::WindowAudioWord(const JxKYRWindow &window)
{
    return static_cast<uint16_t>((window.Window_AudioVolume & 0xFF) |
                                 (window.Window_AudioStatus ? kZWindowAudioOnBit : 0));
}

std::array<uint8_t, 26> JxZController::WindowRecord(const JxKYRWindow &window)
{
    std::array<uint8_t, 26> r{};
    putLe16(&r[kZWindowStatusOffset], window.Window_Status);
    putLe16(&r[kZWindowTransparentOffset], window.Window_Transparent);
    putLe16(&r[kZWindowRotationOffset], window.Window_Rotation);
    putLe16(&r[kZWindowHotSpareOffset], window.Window_HotSpare);
    putLe16(&r[kZWindowSourceOffset], WindowSourceWord(window));
    putRect(&r[kZWindowRectOffset], window.Window_X, window.Window_Y, window.Window_W, window.Window_H);
    putLe16(&r[kZWindowFlagsOffset], WindowFlagsWord(window));
    putLe16(&r[kZWindowAudioOffset], WindowAudioWord(window));
    return r;
}

std::array<uint8_t, 8> JxZController::WindowRect(const JxKYRWindow &window)
{
    std::array<uint8_t, 8> r{};
    putRect(r.data(), window.Window_X, window.Window_Y, window.Window_W, window.Window_H);
    return r;
}

uint16_t JxZController::CropWord(const JxKYRCrop &crop)
{
    return static_cast<uint16_t>(((crop.SourceCrop_ID & kZCropIdMask) << kZCropIdShift) |
                                 (crop.Source_ID & kZCropSourceMask) | (crop.Crop_Status ? kZCropActiveBit : 0));
}

std::array<uint8_t, 10> JxZController::CropRecord(const JxKYRCrop &crop)
{
    std::array<uint8_t, 10> r{};
    putLe16(r.data(), CropWord(crop));
    putRect(&r[kZCropRectOffset], crop.Crop_X, crop.Crop_Y, crop.Crop_W, crop.Crop_H);
    return r;
}

std::array<uint8_t, 8> JxZController::CropRect(const JxKYRCrop &crop)
{
    std::array<uint8_t, 8> r{};
    putRect(r.data(), crop.Crop_X, crop.Crop_Y, crop.Crop_W, crop.Crop_H);
    return r;
}

std::array<uint8_t, 6> JxZController::SourceEdidRecord(const JxKYRSource &source)
{
    std::array<uint8_t, 6> r{};
    putTriple(r.data(), source.Source_EDIDW, source.Source_EDIDH, source.Source_EDIDFreq);
    return r;
}

std::array<uint8_t, 8> JxZController::OutputRect(const JxKYROutput &output)
{
    std::array<uint8_t, 8> r{};
    putRect(r.data(), output.Output_X, output.Output_Y, output.Output_W, output.Output_H);
    return r;
}

// ---- encoding ----------------------------------------------------------------------------

int JxZController::EncodeRegisterImage(uint16_t address, JxKYRModeParas *paras, uint16_t length, uint8_t *data)
{
    if (!paras || !data)
        return RC_REGISTER_IMAGE;
    const JxKYRModeParas &p = *paras;
    const ImageView image(address, length);

    // 1. EDID of every source that has a register (Source_ID up to 79).
    encodeList(
        image, data, p.m_vecSource.size(), kZSourceRecordSize, bySourceId(p, kZSourcesAddress, kZSourceCount),
        [&](std::size_t i) { return SourceEdidRecord(*p.m_vecSource[i]); }, kZSourceRecordSize);

    // 2. Screen: splice mode and LED size; position and grid stay as read.
    if (image.Fits(kZScreenAddress, kZScreenRecordSize)) {
        uint8_t *s = data + image.Offset(kZScreenAddress);
        putLe16(s + kZScreenModeOffset, p.LED_Mode);
        putLe16(s + kZScreenWidthOffset, p.LED_W);
        putLe16(s + kZScreenHeightOffset, p.LED_H);
    }

    // 3. Outputs 0 to 7; later outputs have no registers.
    encodeList(
        image, data, outputCount(p), kZOutputRecordSize, positional(kZOutputsAddress, kZOutputRecordSize),
        [&](std::size_t i) { return OutputRect(*p.m_vecOutput[i]); }, kZOutputRecordSize);

    // 4. Crops.
    encodeList(
        image, data, cropCount(p), kZCropRecordSize, positional(kZCropsAddress, kZCropRecordSize),
        [&](std::size_t i) { return CropRecord(*p.m_vecCrop[i]); }, kZCropRecordSize);

    // 5. Audio window, output switch, switching effect; 0x842 and the VGA
    //    offsets (their own operations) stay as read.
    if (image.Fits(kZSwitchWordsAddress, kZSwitchWordsSize)) {
        uint8_t *s = data + image.Offset(kZSwitchWordsAddress);
        putLe16(s + kZAudioWindowOffset, p.Audio_Output);
        putLe16(s + kZOutputSwitchOffset, p.Output_Status);
        putLe16(s + kZSwitchEffectOffset, p.SwitchEffect);
    }

    // 6. Picture words in register order.
    if (image.Fits(kZPictureWordsAddress, kZPictureWordsSize)) {
        uint8_t *s = data + image.Offset(kZPictureWordsAddress);
        putLe16(s + kZBrightnessOffset, p.Birghtness);
        putLe16(s + kZContrastOffset, p.Contrast);
        putLe16(s + kZSharpnessOffset, p.Sharpness);
        putLe16(s + kZSaturationOffset, p.Saturation);
        putLe16(s + kZColorTempTypeOffset, p.ColorTemp_Type);
        putLe16(s + kZColorTempROffset, p.ColorTemp_R);
        putLe16(s + kZColorTempGOffset, p.ColorTemp_G);
        putLe16(s + kZColorTempBOffset, p.ColorTemp_B);
    }

    // 7. Window mode, the whole word.
    if (image.Fits(kZWindowModeAddress, 2))
        putLe16(data + image.Offset(kZWindowModeAddress), p.Window_Mode);

    // 8. Window records; their last two words stay as read.
    encodeList(
        image, data, windowCount(p), kZWindowRecordSize, positional(kZWindowsAddress, kZWindowRecordSize),
        [&](std::size_t i) { return WindowRecord(*p.m_vecWindow[i]); }, kZWindowUsedSize);

    // 9. Levels, all or none, as their low byte.
    const std::size_t windows = windowCount(p);
    if (levelsDue(image, windows) && image.Fits(kZLevelsAddress, uint32_t(2 * windows))) {
        uint8_t *s = data + image.Offset(kZLevelsAddress);
        for (std::size_t w = 0; w < windows; ++w)
            putLe16(s + 2 * w, static_cast<uint16_t>(p.m_vecWindow[w]->Window_Level & 0xFF));
    }
    return RC_OK;
}

// ---- decoding ----------------------------------------------------------------------------

int JxZController::DecodeRegisterImage(uint16_t address, const uint8_t *data, uint16_t length,
                                       JxKYRModeParas **paras)
{
    if (length == 0 || !data || !paras || !*paras)
        return RC_REGISTER_IMAGE;
    JxKYRModeParas &p = **paras;
    const ImageView image(address, length);
    bool changed = false;

    // 1. Live signals (Source_ID up to 84).
    changed |= forEachFitting(
        image, p.m_vecSource.size(), kZLiveSignalRecordSize, bySourceId(p, kZLiveSignalsAddress, kZLiveSignalCount),
        [&](std::size_t i, uint32_t off) {
            JxKYRSource &s = *p.m_vecSource[i];
            const Triple t = getTriple(data + off);
            s.Signal_W = t.a;
            s.Signal_H = t.b;
            s.Signal_Freq = t.c;
        });

    // 2. EDID (Source_ID up to 79).
    changed |= forEachFitting(
        image, p.m_vecSource.size(), kZSourceRecordSize, bySourceId(p, kZSourcesAddress, kZSourceCount),
        [&](std::size_t i, uint32_t off) {
            JxKYRSource &s = *p.m_vecSource[i];
            const Triple t = getTriple(data + off);
            s.Source_EDIDW = t.a;
            s.Source_EDIDH = t.b;
            s.Source_EDIDFreq = t.c;
        });

    // 3. Screen. A grid with any zero word is no grid.
    if (image.Fits(kZScreenAddress, kZScreenRecordSize)) {
        const uint8_t *s = data + image.Offset(kZScreenAddress);
        p.LED_Mode = getLe16(s + kZScreenModeOffset);
        p.LED_W = getLe16(s + kZScreenWidthOffset);
        p.LED_H = getLe16(s + kZScreenHeightOffset);
        p.LED_X = getLe16(s + kZScreenXOffset);
        p.LED_Y = getLe16(s + kZScreenYOffset);
        JxKYROCH grid;
        grid.OCH_H_Count = getLe16(s + kZGridColumnsOffset);
        grid.OCH_V_Count = getLe16(s + kZGridRowsOffset);
        grid.OCH_W = getLe16(s + kZGridCellWidthOffset);
        grid.OCH_H = getLe16(s + kZGridCellHeightOffset);
        if (grid.OCH_H_Count == 0 || grid.OCH_V_Count == 0 || grid.OCH_W == 0 || grid.OCH_H == 0)
            p.m_pOCH.reset();
        else if (p.m_pOCH)
            *p.m_pOCH = grid;
        else
            p.m_pOCH = std::make_unique<JxKYROCH>(grid);
        changed = true;
    }

    // 4. Outputs 0 to 7.
    changed |= forEachFitting(
        image, outputCount(p), kZOutputRecordSize, positional(kZOutputsAddress, kZOutputRecordSize),
        [&](std::size_t i, uint32_t off) {
            JxKYROutput &o = *p.m_vecOutput[i];
            getRect(data + off, o.Output_X, o.Output_Y, o.Output_W, o.Output_H);
        });

    // 5. Crops.
    changed |= forEachFitting(
        image, cropCount(p), kZCropRecordSize, positional(kZCropsAddress, kZCropRecordSize),
        [&](std::size_t i, uint32_t off) {
            JxKYRCrop &c = *p.m_vecCrop[i];
            const uint16_t word = getLe16(data + off);
            c.Crop_Status = (word & kZCropActiveBit) != 0;
            c.SourceCrop_ID = static_cast<uint16_t>((word >> kZCropIdShift) & kZCropIdMask);
            c.Source_ID = static_cast<uint16_t>(word & kZCropSourceMask);
            getRect(data + off + kZCropRectOffset, c.Crop_X, c.Crop_Y, c.Crop_W, c.Crop_H);
        });

    // 6. Audio window, output switch, switching effect.
    if (image.Fits(kZSwitchWordsAddress, kZSwitchWordsSize)) {
        const uint8_t *s = data + image.Offset(kZSwitchWordsAddress);
        p.Audio_Output = getLe16(s + kZAudioWindowOffset);
        p.Output_Status = getLe16(s + kZOutputSwitchOffset);
        p.SwitchEffect = getLe16(s + kZSwitchEffectOffset);
        changed = true;
    }

    // 7. Picture.
    if (image.Fits(kZPictureWordsAddress, kZPictureWordsSize)) {
        const uint8_t *s = data + image.Offset(kZPictureWordsAddress);
        p.Birghtness = getLe16(s + kZBrightnessOffset);
        p.Contrast = getLe16(s + kZContrastOffset);
        p.Sharpness = getLe16(s + kZSharpnessOffset);
        p.Saturation = getLe16(s + kZSaturationOffset);
        p.ColorTemp_Type = getLe16(s + kZColorTempTypeOffset);
        p.ColorTemp_R = getLe16(s + kZColorTempROffset);
        p.ColorTemp_G = getLe16(s + kZColorTempGOffset);
        p.ColorTemp_B = getLe16(s + kZColorTempBOffset);
        changed = true;
    }

    // 8. Window mode, its low byte.
    if (image.Fits(kZWindowModeAddress, 2)) {
        p.Window_Mode = static_cast<uint16_t>(getLe16(data + image.Offset(kZWindowModeAddress)) & 0xFF);
        changed = true;
    }

    // 9. Window records, then each window's source resolved against the
    //    crops as they are now.
    changed |= forEachFitting(
        image, windowCount(p), kZWindowRecordSize, positional(kZWindowsAddress, kZWindowRecordSize),
        [&](std::size_t i, uint32_t off) {
            JxKYRWindow &w = *p.m_vecWindow[i];
            const uint8_t *r = data + off;
            w.Window_Status = getLe16(r + kZWindowStatusOffset);
            w.Window_Transparent = getLe16(r + kZWindowTransparentOffset);
            w.Window_Rotation = getLe16(r + kZWindowRotationOffset);
            w.Window_HotSpare = getLe16(r + kZWindowHotSpareOffset);
            const uint16_t source = getLe16(r + kZWindowSourceOffset);
            w.Window_Source = static_cast<uint16_t>(source & 0xFF);
            w.Window_CropStatus = (source & kZWindowShowsCropBit) ? 1 : 0;
            getRect(r + kZWindowRectOffset, w.Window_X, w.Window_Y, w.Window_W, w.Window_H);
            const uint16_t flags = getLe16(r + kZWindowFlagsOffset);
            w.Window_BlackScreen = (flags & kZWindowBlackBit) != 0;
            w.Window_StaticFrame = (flags & kZWindowFrozenBit) != 0;
            const uint16_t audio = getLe16(r + kZWindowAudioOffset);
            w.Window_AudioVolume = static_cast<uint16_t>(audio & 0xFF);
            w.Window_AudioStatus = (audio & kZWindowAudioOnBit) != 0;
            resolveWindowSource(p, w);
        });

    // 10. Levels, all or none, the whole word.
    const std::size_t windows = windowCount(p);
    const bool due = levelsDue(image, windows);
    if (due && image.Fits(kZLevelsAddress, uint32_t(2 * windows))) {
        const uint8_t *s = data + image.Offset(kZLevelsAddress);
        for (std::size_t w = 0; w < windows; ++w)
            p.m_vecWindow[w]->Window_Level = getLe16(s + 2 * w);
        changed = true;
    } else if (due) {
        // The levels were due but cut off: the record still gets its re-clamp,
        // which puts the levels back in order.
        changed = true;
    }

    // 11. A record that came from the device is brought into the model's limits.
    if (changed)
        ClampToCapabilities(&p);
    return RC_OK;
}
