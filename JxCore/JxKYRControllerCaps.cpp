// Capability readers: limits that depend on the processor model, computed on
// demand from the model capability file (through the configuration cache)
// and the controller's capability record. They never talk to the processor
// and never change the controller.
//
// The limits are plain fields of the model's typed records, read once per
// model by the configuration cache (JxKYRModelCaps.h): a parameter check looks
// them up for every source, crop and window.
//
// Model data is never an error: a missing file, element or attribute, or a
// value that does not parse, gives the documented default. Minima, steps and
// units read from the file are at least 1 (applied when the file is read),
// and differences of limits stop at 0, so a damaged file can neither divide
// by zero nor wrap a limit.

#include "JxCore/JxKYRController.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "JxCore/Records/JxKYRSourceType.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxFirmware.h"

#include <algorithm>
#include <limits>

using boost::property_tree::wptree;

namespace {

// The record of a controller that has none.
const JxKYRDeviceCaps kDefaultCaps;

const JxKYRDeviceCaps &capsOf(const std::unique_ptr<JxKYRDeviceCaps> &caps)
{
    return caps ? *caps : kDefaultCaps;
}

// A divisor, step or minimum: 0 acts as 1.
uint16_t atLeastOne(uint16_t value)
{
    return value == 0 ? 1 : value;
}

// a - b, 0 when b is larger.
uint16_t saturatingDiff(uint16_t a, uint16_t b)
{
    return a > b ? static_cast<uint16_t>(a - b) : 0;
}

// The KYR element's typed records; for a model without a file or without a
// KYR element, JxKYRModelCaps::None()'s, which hold the defaults as a KYR
// element without attributes would give them.
const JxKYRModelCaps &kyrOf(const std::shared_ptr<const JxKYRModelCaps> &model)
{
    return model && model->HasKyr ? *model : JxKYRModelCaps::None();
}

// The model's Backend for the catalogue's FPGA type of a device type, or null.
const JxKYRModelBackend *backendOf(const std::shared_ptr<const JxKYRModelCaps> &model, uint16_t deviceType)
{
    return model ? model->FindBackend(GetDeviceFpgaType(deviceType, g_szDeviceFamily)) : nullptr;
}

// One splice range of the model for the controller's record: false when the
// range is left out (its width minimum is not below Max_Width, or it shares
// no splice mode with the record).
bool spliceRange(const JxKYRModelSplice &e, const JxKYRDeviceCaps &caps, uint16_t listType, SplicRange &r)
{
    // A width minimum of 0 acts as 1: the height maximum below divides by it.
    r.Splic_LED_W_Min = atLeastOne(e.Splic_LED_W_Min.value_or(caps.Range_LED_W_Min));
    if (r.Splic_LED_W_Min >= caps.Max_Width)
        return false;
    r.Splic_Type = static_cast<uint16_t>(e.Splic_Type & caps.Range_Splic_Type);
    if (r.Splic_Type == 0)
        return false;
    r.Splic_LED_W_Max = std::min(e.Splic_LED_W_Max.value_or(caps.Max_Width), caps.Max_Width);
    r.Splic_LED_Area_Max = std::min(e.Splic_LED_Area_Max.value_or(caps.Max_Area), caps.Max_Area);
    r.Splic_LED_OutCount = std::min(e.Splic_LED_OutCount.value_or(caps.Range_LED_OutCount), caps.Range_LED_OutCount);
    r.Splic_WinCount = std::min(e.Splic_WinCount.value_or(caps.Range_Win_Count), caps.Range_Win_Count);
    r.Splic_LED_W_Increment = e.Splic_LED_W_Increment;
    r.Splic_LED_H_Increment = e.Splic_LED_H_Increment;
    r.Splic_LED_H_Min = std::max(e.Splic_LED_H_Min.value_or(caps.Range_LED_H_Min), caps.Range_LED_H_Min);

    // The tallest screen the area allows at the narrowest width, on the
    // height step.
    uint32_t tallest = r.Splic_LED_Area_Max / r.Splic_LED_W_Min;
    tallest = std::min<uint32_t>(tallest, caps.Max_Height);
    tallest -= tallest % r.Splic_LED_H_Increment;
    r.Splic_LED_H_Max = static_cast<uint16_t>(std::min<uint32_t>(e.Splic_LED_H_Max.value_or(caps.Max_Height), tallest));

    r.Splic_Out_W_Min = e.Splic_Out_W_Min.value_or(r.Splic_LED_W_Min);
    r.Splic_Out_W_Max = std::min(e.Splic_Out_W_Max.value_or(r.Splic_LED_W_Max), r.Splic_LED_W_Max);
    r.Splic_Out_H_Min = e.Splic_Out_H_Min.value_or(r.Splic_LED_H_Min);
    r.Splic_Out_H_Max = std::min(e.Splic_Out_H_Max.value_or(r.Splic_LED_H_Max), r.Splic_LED_H_Max);
    r.Splic_Out_W_Increment = e.Splic_Out_W_Increment;
    r.Splic_Out_H_Increment = e.Splic_Out_H_Increment;
    r.Splic_List_Type = listType;
    return true;
}

} // namespace

std::vector<std::wstring> SplitLogoFileTypes(const std::wstring &text)
{
    std::vector<std::wstring> types;
    std::wstring current;
    for (wchar_t c : text) {
        if (c == L' ' || c == L',' || c == L'\xFF0C' || c == L'.') {
            if (!current.empty())
                types.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        types.push_back(std::move(current));
    return types;
}

std::shared_ptr<const JxKYRModelCaps> JxKYRController::ModelCaps() const
{
    return GetModelCaps(Controller_Name);
}

bool SelectBackendConfig(const std::wstring &modelName, uint16_t fpgaType, wptree &out)
{
    try {
        const auto shared = SharedControllerConfig(modelName);
        if (!shared)
            return false;
        for (const auto &child : *shared) {
            if (child.first == L"Backend" && CapAttrU16(child.second, L"FPGA_Type", 0) == fpgaType) {
                out = child.second;
                return true;
            }
        }
    } catch (...) {
    }
    return false;
}

// ---- element access ----------------------------------------------------------------------

bool JxKYRController::GetCommonConfig(wptree &out) const
{
    return GetControllerConfigSection(Controller_Name, L"Common", out);
}

bool JxKYRController::GetKYRConfig(wptree &out) const
{
    return GetControllerConfigSection(Controller_Name, L"KYR", out);
}

bool JxKYRController::GetTxConfig(wptree &out) const
{
    return SelectBackendConfig(Controller_Name, GetDeviceFpgaType(Controller_Type, g_szDeviceFamily), out);
}

// ---- LED, window and splice limits -------------------------------------------------------

int JxKYRController::GetLEDRange(LEDRange_Info &range) const
{
    range = kyrOf(ModelCaps()).Led;
    const JxKYRDeviceCaps &caps = capsOf(DeviceCaps);
    range.Max_Area = caps.Max_Area;
    range.Max_Width = caps.Max_Width;
    range.Range_LED_W_Min = caps.Range_LED_W_Min;
    range.Max_Height = caps.Max_Height;
    range.Range_LED_H_Min = caps.Range_LED_H_Min;
    return RC_OK;
}

int JxKYRController::GetWinRange(WinRange_Info &range) const
{
    const uint16_t width = CurrentMode ? CurrentMode->LED_W : 0;
    const uint16_t height = CurrentMode ? CurrentMode->LED_H : 0;
    return GetWinRange(width, height, range);
}

int JxKYRController::GetWinRange(uint16_t ledWidth, uint16_t ledHeight, WinRange_Info &range) const
{
    const JxKYRDeviceCaps &caps = capsOf(DeviceCaps);
    range.W_Max = caps.Range_Win_W_Max;
    range.W_Min = caps.Range_Win_W_Min;
    range.H_Max = caps.Range_Win_H_Max;
    range.H_Min = caps.Range_Win_H_Min;
    const auto model = ModelCaps();
    const JxKYRModelCaps &kyr = kyrOf(model);
    range.Range_Win_Rotation_Type = kyr.Range_Win_Rotation_Type;
    range.Range_Win_Transparent_Max = kyr.Range_Win_Transparent_Max;
    range.Range_Win_Level = kyr.Range_Win_Level;
    range.W_Max = std::min(range.W_Max, ledWidth);
    range.H_Max = std::min(range.H_Max, ledHeight);
    range.X_Max = saturatingDiff(range.W_Max, range.W_Min);
    range.Y_Max = saturatingDiff(range.H_Max, range.H_Min);
    range.X_Min = 0;
    range.Y_Min = 0;
    return RC_OK;
}

void JxKYRController::GetSplicList(uint16_t &listType, std::vector<SplicRange> &list) const
{
    const auto model = ModelCaps();
    const JxKYRModelCaps &kyr = kyrOf(model);
    listType = kyr.Range_Splic_List_Type;
    if (listType != 1)
        return;
    const JxKYRDeviceCaps &caps = capsOf(DeviceCaps);
    for (const JxKYRModelSplice &e : kyr.Splices) {
        SplicRange r;
        if (spliceRange(e, caps, listType, r))
            list.push_back(r);
    }
}

bool JxKYRController::GetSplicRange(uint16_t width, uint16_t height, SplicRange &out, uint16_t mode) const
{
    const JxKYRDeviceCaps &caps = capsOf(DeviceCaps);
    if (caps.Range_Splic_Type == 0)
        return false;
    const auto model = ModelCaps();
    const JxKYRModelCaps &kyr = kyrOf(model);
    if (kyr.Range_Splic_List_Type != 1)
        return false;

    // The ranges of the list (GetSplicList) are worked out as they are met,
    // without building the list.
    const std::vector<JxKYRModelSplice> &splices = kyr.Splices;
    auto rangeAt = [&](std::size_t i, SplicRange &r) { return spliceRange(splices[i], caps, 1, r); };
    auto holdsHeight = [height](const SplicRange &r) {
        return r.Splic_LED_H_Min <= height && height <= r.Splic_LED_H_Max;
    };
    std::size_t found = 0;
    SplicRange range;
    for (; found < splices.size(); ++found)
        if (rangeAt(found, range) && range.Splic_LED_W_Min <= width && width <= range.Splic_LED_W_Max)
            break;
    if (found == splices.size())
        return false;
    // Height-driven lookup: a range before the width's one whose heights hold
    // the height wins, the nearest first; its widths play no part.
    if (mode == 2 && !holdsHeight(range)) {
        for (std::size_t i = found; i-- > 0;) {
            SplicRange earlier;
            if (rangeAt(i, earlier) && holdsHeight(earlier)) {
                range = earlier;
                break;
            }
        }
    }
    CheckSplicArea(width, height, range.Splic_Type);
    out = range;
    return true;
}

std::vector<uint16_t> JxKYRController::GetSplicTypeList(uint16_t width, uint16_t height) const
{
    std::vector<uint16_t> types;
    SplicRange range;
    if (!GetSplicRange(width, height, range, 0))
        return types;
    for (uint16_t n = 0; n < 4; ++n)
        if (range.Splic_Type & (1u << n))
            types.push_back(static_cast<uint16_t>(n + 1));
    return types;
}

void JxKYRController::GetFPGAList(std::vector<uint32_t> &list) const
{
    list.clear();
    const auto model = ModelCaps();
    const JxKYRModelBackend *backend = backendOf(model, Controller_Type);
    if (!backend)
        return;
    const uint32_t recordArea = capsOf(DeviceCaps).Max_Area;
    for (uint32_t area : backend->FpgaAreas)
        list.push_back(std::min(area, recordArea));
}

void JxKYRController::CheckSplicArea(uint16_t width, uint16_t height, uint16_t &mask) const
{
    constexpr uint16_t kCopiedOutput = 1u << 3;
    if (!(mask & kCopiedOutput))
        return;
    uint32_t limit = capsOf(DeviceCaps).Max_Area;
    const auto model = ModelCaps();
    if (const JxKYRModelBackend *backend = backendOf(model, Controller_Type)) {
        for (uint32_t area : backend->FpgaAreas)
            limit = std::min(limit, area);
    }
    if (uint64_t(width) * height > limit)
        mask = static_cast<uint16_t>(mask & ~kCopiedOutput);
}

// ---- crop, EDID, picture and logo limits -------------------------------------------------

int JxKYRController::GetCropRange(const JxKYRModeParas *paras, uint16_t sourceId, CropRange_Info &range) const
{
    range.W_Max = 4096;
    range.W_Min = 64;
    range.H_Max = 2160;
    range.H_Min = 64;
    uint16_t index = 0;
    if (!paras || !paras->FindSourceIndex(sourceId, index))
        return RC_SOURCE_NOT_FOUND;
    const JxKYRSource *source = paras->GetSource(index);
    if (!source || !source->IsCropEnabled())
        return RC_CROP_NOT_SUPPORTED;

    const auto model = ModelCaps();
    range.W_Min = kyrOf(model).Range_Crop_W_Min;
    range.H_Min = kyrOf(model).Range_Crop_H_Min;
    SignalInfo signal;
    if (source->GetSignal(signal)) {
        range.W_Max = signal.Width;
        range.H_Max = signal.Height;
    } else {
        range.W_Max = source->Source_EDIDW;
        range.H_Max = source->Source_EDIDH;
    }
    range.X_Max = saturatingDiff(range.W_Max, range.W_Min);
    range.Y_Max = saturatingDiff(range.H_Max, range.H_Min);
    range.X_Min = 0;
    range.Y_Min = 0;
    // A source smaller than the smallest crop (no signal and an EDID width of
    // 0, say) has no crop that fits: not croppable.
    if (range.W_Max < range.W_Min || range.H_Max < range.H_Min)
        return RC_CROP_NOT_SUPPORTED;
    return RC_OK;
}

bool JxKYRController::GetEDIDRange(uint16_t type, EDIDRange_Info &range, std::vector<EDIDLevel_Info> &levels) const
{
    range = EDIDRange_Info();
    levels.clear();
    if (!SourceTypeHasEdid(type))
        return false;
    // The first element naming the type; later ones are not consulted.
    const auto model = ModelCaps();
    if (const JxKYRModelEdid *edid = kyrOf(model).FindEdid(type)) {
        range = edid->Range;
        levels = edid->Levels;
    }
    return true;
}

void JxKYRController::GetPicQualityRange(PictureRange_Info &range) const
{
    range = kyrOf(ModelCaps()).Picture;
}

void JxKYRController::GetLogoLimits(LogoLimits &limits, std::vector<std::wstring> &types)
{
    limits = kyrOf(ModelCaps()).Logo;
    types = SplitLogoFileTypes(limits.FileTypes);
    if (types.empty()) {
        limits.FileTypes = GetLOGOFileType();
        types.push_back(limits.FileTypes);
    }
}

void JxKYRController::GetFirmwareConfig(JxFirmwareCaps &caps) const
{
    caps = JxFirmwareCaps();
    const auto model = ModelCaps();
    // Firmware settings only where the model's file has a KYR element.
    if (model && model->HasKyr) {
        const JxKYRModelFirmware &f = model->Firmware;
        caps.FirmwareFound = 1;
        caps.Enable_MCUFile = f.Enable_MCUFile;
        caps.Enable_LCD = f.Enable_LCD;
        caps.Enable_DSP = f.Enable_DSP;
        caps.Enable_TXC = f.Enable_TXC;
        caps.Enable_FPGA = f.Enable_FPGA;
        caps.Enable_TXCCheck = f.Enable_TXCCheck ? 1 : 0;
        caps.Enable_Font = f.Enable_Font;
        caps.Enable_KernelFile = f.Enable_KernelFile;
        caps.Enable_BootFile = f.Enable_BootFile;
        // The record's packet length is 32 bits: clamped, never cut to its
        // low 16 bits (70000 would become 4464).
        const uint16_t packetLength = DeviceCaps ? CapsPacketLength() : 1024;
        caps.BigPackage_Data_Len = atLeastOne(f.BigPackage_Data_Len.value_or(packetLength));
        caps.SendUnit_Len = f.SendUnit_Len;
        caps.Firmware_CommMode = f.Firmware_CommMode;
        caps.Firmware_MCUSignal = f.Firmware_MCUSignal;
        caps.Firmware_MCUAddr = f.Firmware_MCUAddr;
        caps.Firmware_DSPAddr = f.Firmware_DSPAddr;
        caps.Firmware_DSPSector = f.Firmware_DSPSector;
        caps.Firmware_FPGA1Addr = f.Firmware_FPGA1Addr;
        caps.Firmware_FPGA2Addr = f.Firmware_FPGA2Addr;
        caps.Firmware_LCDSignal = f.Firmware_LCDSignal;
        caps.Firmware_LCDAddr = f.Firmware_LCDAddr;
        caps.Firmware_FontSignal = f.Firmware_FontSignal;
        caps.Firmware_FontAddr = f.Firmware_FontAddr;
    }
    const JxKYRModelBackend *backend = caps.Enable_TXC != 0 ? backendOf(model, Controller_Type) : nullptr;
    if (backend) {
        caps.TxcFound = 1;
        caps.APP0_Addr = backend->APP0_Addr;
        caps.APP0_Sector = backend->APP0_Sector;
        caps.PARA1_Addr = backend->PARA1_Addr;
        caps.PARA1_Sector = backend->PARA1_Sector;
        caps.FcgHeaderEnabled = backend->FcgHeaderEnabled ? 1 : 0;
    }
}
