// Capability readers: limits that depend on the processor model, computed on
// demand from the model capability file (through the configuration cache)
// and the controller's capability record. They never talk to the processor
// and never change the controller.
//
// The limits are read from the cached model sections without copying them:
// a parameter check looks them up for every source and crop.
//
// Model data is never an error: a missing file, element or attribute, or a
// value that does not parse, gives the documented default. Minima, steps and
// units read from the file are at least 1, and differences of limits stop at
// 0, so a damaged file can neither divide by zero nor wrap a limit.

#include "JxCore/JxKYRController.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRSourceType.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxFirmware.h"

#include <algorithm>
#include <limits>

using boost::property_tree::wptree;

namespace {

// Largest area one FPGA output port drives.
constexpr uint32_t kPortArea = 655360;
// The record of a controller that has none.
const JxKYRDeviceCaps kDefaultCaps;

const JxKYRDeviceCaps &capsOf(const std::unique_ptr<JxKYRDeviceCaps> &caps)
{
    return caps ? *caps : kDefaultCaps;
}

// A divisor, step or minimum read from the file: 0 acts as 1.
uint16_t atLeastOne(uint16_t value)
{
    return value == 0 ? 1 : value;
}

// a - b, 0 when b is larger.
uint16_t saturatingDiff(uint16_t a, uint16_t b)
{
    return a > b ? static_cast<uint16_t>(a - b) : 0;
}

// The first child element called name, or null.
const wptree *childNamed(const wptree &element, const wchar_t *name)
{
    const auto it = element.find(name);
    return it == element.not_found() ? nullptr : &it->second;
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
    uint16_t fpgaType = 0;
    wptree entry;
    if (FindDeviceEntry(Controller_Type, g_szDeviceFamily, entry))
        fpgaType = CapAttrU16(entry, L"FPGA_Type", 0);
    return SelectBackendConfig(Controller_Name, fpgaType, out);
}

// ---- LED, window and splice limits -------------------------------------------------------

int JxKYRController::GetLEDRange(LEDRange_Info &range) const
{
    range.Range_LED_W_Increment = 2;
    range.Range_LED_H_Increment = 1;
    range.Range_LED_Freq = range.Range_LED_Freq_Max = range.Range_LED_Freq_Min = 60;
    range.Enable_OutFreq = false;
    range.Enable_TXC = false;
    if (const auto section = SharedControllerConfigSection(Controller_Name, L"KYR")) {
        const wptree &kyr = *section;
        range.Range_LED_W_Increment = atLeastOne(CapAttrU16(kyr, L"Range_LED_W_Increment", 2));
        range.Range_LED_H_Increment = atLeastOne(CapAttrU16(kyr, L"Range_LED_H_Increment", 1));
        range.Range_LED_Freq = CapAttrU16(kyr, L"Range_LED_Freq", 60);
        range.Range_LED_Freq_Max = CapAttrU16(kyr, L"Range_LED_Freq_Max", 60);
        range.Range_LED_Freq_Min = CapAttrU16(kyr, L"Range_LED_Freq_Min", 60);
        range.Enable_OutFreq = CapAttrBool(kyr, L"Enable_OutFreq", false);
        range.Enable_TXC = CapAttrU16(kyr, L"Enable_TXC", 0) != 0;
    }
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
    range.Range_Win_Rotation_Type = 15;
    range.Range_Win_Transparent_Max = 0;
    range.Range_Win_Level = false;
    if (const auto section = SharedControllerConfigSection(Controller_Name, L"KYR")) {
        const wptree &kyr = *section;
        range.Range_Win_Rotation_Type = CapAttrU16(kyr, L"Range_Win_Rotation_Type", 15);
        range.Range_Win_Transparent_Max = CapAttrU16(kyr, L"Range_Win_Transparent_Max", 0);
        range.Range_Win_Level = CapAttrBool(kyr, L"Range_Win_Level", false);
    }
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
    listType = 0;
    const auto section = SharedControllerConfigSection(Controller_Name, L"KYR");
    if (!section)
        return;
    const wptree &kyr = *section;
    const uint16_t widthStep = atLeastOne(CapAttrU16(kyr, L"Range_LED_W_Increment", 2));
    const uint16_t heightStep = atLeastOne(CapAttrU16(kyr, L"Range_LED_H_Increment", 1));
    listType = CapAttrU16(kyr, L"Range_Splic_List_Type", 0);
    const wptree *splices = childNamed(kyr, L"KYR_Splic_List");
    if (!splices || listType != 1)
        return;

    const JxKYRDeviceCaps &caps = capsOf(DeviceCaps);
    for (const auto &child : *splices) {
        if (child.first != L"KYR_Splic")
            continue;
        const wptree &e = child.second;
        SplicRange r;
        // A width minimum of 0 acts as 1: the height maximum below divides by it.
        r.Splic_LED_W_Min = atLeastOne(CapAttrU16(e, L"Splic_LED_W_Min", caps.Range_LED_W_Min));
        if (r.Splic_LED_W_Min >= caps.Max_Width)
            continue;
        r.Splic_Type = static_cast<uint16_t>(CapAttrU16(e, L"Splic_Type", 0) & caps.Range_Splic_Type);
        if (r.Splic_Type == 0)
            continue;
        r.Splic_LED_W_Max = std::min(CapAttrU16(e, L"Splic_LED_W_Max", caps.Max_Width), caps.Max_Width);
        r.Splic_LED_Area_Max = std::min(CapAttrU32(e, L"Splic_LED_Area_Max", caps.Max_Area), caps.Max_Area);
        r.Splic_LED_OutCount =
            std::min(CapAttrU16(e, L"Splic_LED_OutCount", caps.Range_LED_OutCount), caps.Range_LED_OutCount);
        r.Splic_WinCount = std::min(CapAttrU16(e, L"Splic_WinCount", caps.Range_Win_Count), caps.Range_Win_Count);
        r.Splic_LED_W_Increment = atLeastOne(CapAttrU16(e, L"Splic_LED_W_Increment", widthStep));
        r.Splic_LED_H_Increment = atLeastOne(CapAttrU16(e, L"Splic_LED_H_Increment", heightStep));
        r.Splic_LED_H_Min = std::max(CapAttrU16(e, L"Splic_LED_H_Min", caps.Range_LED_H_Min), caps.Range_LED_H_Min);

        // The tallest screen the area allows at the narrowest width, on the
        // height step.
        uint32_t tallest = r.Splic_LED_Area_Max / r.Splic_LED_W_Min;
        tallest = std::min<uint32_t>(tallest, caps.Max_Height);
        tallest -= tallest % r.Splic_LED_H_Increment;
        r.Splic_LED_H_Max =
            static_cast<uint16_t>(std::min<uint32_t>(CapAttrU16(e, L"Splic_LED_H_Max", caps.Max_Height), tallest));

        r.Splic_Out_W_Min = CapAttrU16(e, L"Splic_Out_W_Min", r.Splic_LED_W_Min);
        r.Splic_Out_W_Max = std::min(CapAttrU16(e, L"Splic_Out_W_Max", r.Splic_LED_W_Max), r.Splic_LED_W_Max);
        r.Splic_Out_H_Min = CapAttrU16(e, L"Splic_Out_H_Min", r.Splic_LED_H_Min);
        r.Splic_Out_H_Max = std::min(CapAttrU16(e, L"Splic_Out_H_Max", r.Splic_LED_H_Max), r.Splic_LED_H_Max);
        r.Splic_Out_W_Increment = atLeastOne(CapAttrU16(e, L"Splic_Out_W_Increment", r.Splic_LED_W_Increment));
        r.Splic_Out_H_Increment = atLeastOne(CapAttrU16(e, L"Splic_Out_H_Increment", r.Splic_LED_H_Increment));
        r.Splic_List_Type = listType;
        list.push_back(r);
    }
}

bool JxKYRController::GetSplicRange(uint16_t width, uint16_t height, SplicRange &out, uint16_t mode) const
{
    if (capsOf(DeviceCaps).Range_Splic_Type == 0)
        return false;
    uint16_t listType = 0;
    std::vector<SplicRange> list;
    GetSplicList(listType, list);
    if (listType != 1 || list.empty())
        return false;

    auto holdsWidth = [width](const SplicRange &r) {
        return r.Splic_LED_W_Min <= width && width <= r.Splic_LED_W_Max;
    };
    auto holdsHeight = [height](const SplicRange &r) {
        return r.Splic_LED_H_Min <= height && height <= r.Splic_LED_H_Max;
    };
    const auto found = std::find_if(list.begin(), list.end(), holdsWidth);
    if (found == list.end())
        return false;
    SplicRange range = *found;
    // Height-driven lookup: a range before the width's one whose heights hold
    // the height wins, the nearest first; its widths play no part.
    if (mode == 2 && !holdsHeight(range)) {
        for (auto it = found; it != list.begin();) {
            --it;
            if (holdsHeight(*it)) {
                range = *it;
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
    wptree backend;
    if (!GetTxConfig(backend))
        return;
    const wptree *fpgas = childNamed(backend, L"FPGA_List");
    if (!fpgas)
        return;
    const uint32_t recordArea = capsOf(DeviceCaps).Max_Area;
    for (const auto &child : *fpgas) {
        if (child.first != L"FPGA")
            continue;
        const uint16_t ports = CapAttrU16(child.second, L"Port_Count", 1);
        // 64 bits: 65535 ports of 655360 pixels do not fit 32.
        const uint64_t portsArea = uint64_t(ports) * kPortArea;
        const uint32_t cap = static_cast<uint32_t>(std::min<uint64_t>(portsArea, std::numeric_limits<uint32_t>::max()));
        const uint32_t area = CapAttrU32(child.second, L"Max_Area", cap);
        list.push_back(std::min({area, recordArea, cap}));
    }
}

void JxKYRController::CheckSplicArea(uint16_t width, uint16_t height, uint16_t &mask) const
{
    constexpr uint16_t kCopiedOutput = 1u << 3;
    if (!(mask & kCopiedOutput))
        return;
    uint32_t limit = capsOf(DeviceCaps).Max_Area;
    std::vector<uint32_t> fpgas;
    GetFPGAList(fpgas);
    for (uint32_t area : fpgas)
        limit = std::min(limit, area);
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

    if (const auto section = SharedControllerConfigSection(Controller_Name, L"KYR")) {
        const wptree &kyr = *section;
        range.W_Min = atLeastOne(CapAttrU16(kyr, L"Range_Crop_W_Min", 64));
        range.H_Min = atLeastOne(CapAttrU16(kyr, L"Range_Crop_H_Min", 64));
    }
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
    const auto section = SharedControllerConfigSection(Controller_Name, L"KYR");
    if (!section)
        return true;
    const wptree &kyr = *section;
    const wptree *edids = childNamed(kyr, L"KYR_EDID_List");
    if (!edids)
        return true;
    // Types with an EDID are 1..9, so the bit is always testable.
    const uint16_t bit = static_cast<uint16_t>(1u << (type - 1));
    for (const auto &child : *edids) {
        if (child.first != L"KYR_EDID" || !(CapAttrU16(child.second, L"EDID_Type", 0) & bit))
            continue;
        const wptree &e = child.second;
        range.EDID_W_Max = CapAttrU16(e, L"EDID_W_Max", 3840);
        range.EDID_W_Min = atLeastOne(CapAttrU16(e, L"EDID_W_Min", 640));
        range.EDID_H_Max = CapAttrU16(e, L"EDID_H_Max", 2160);
        range.EDID_H_Min = atLeastOne(CapAttrU16(e, L"EDID_H_Min", 480));
        range.EDID_ResoFull = CapAttrU16(e, L"EDID_ResoFull", 600);
        range.EDID_Freq_Max = CapAttrU16(e, L"EDID_Freq_Max", 60);
        range.EDID_Freq_Min = atLeastOne(CapAttrU16(e, L"EDID_Freq_Min", 30));
        range.EDID_Freq_Increment = atLeastOne(CapAttrU16(e, L"EDID_Freq_Increment", 30));
        range.EDID_HTotal = CapAttrU16(e, L"EDID_HTotal", 0);
        range.EDID_VTotal = CapAttrU16(e, L"EDID_VTotal", 0);
        if (const wptree *rows = childNamed(e, L"KYR_EDID_Level_List")) {
            for (const auto &row : *rows) {
                if (row.first != L"KYR_EDID_Level")
                    continue;
                EDIDLevel_Info level;
                level.EDID_Level_W_Max = CapAttrU16(row.second, L"EDID_Level_W_Max", range.EDID_W_Max);
                level.EDID_Level_W_Min = CapAttrU16(row.second, L"EDID_Level_W_Min", range.EDID_W_Min);
                level.EDID_Level_H_Max = CapAttrU16(row.second, L"EDID_Level_H_Max", range.EDID_H_Max);
                level.EDID_Level_H_Min = CapAttrU16(row.second, L"EDID_Level_H_Min", range.EDID_H_Min);
                level.EDID_Level_Freq = CapAttrU16(row.second, L"EDID_Level_Freq", range.EDID_Freq_Max);
                levels.push_back(level);
            }
        }
        break;   // later matching elements are not consulted
    }
    return true;
}

void JxKYRController::GetPicQualityRange(PictureRange_Info &range) const
{
    range = PictureRange_Info();
    const auto section = SharedControllerConfigSection(Controller_Name, L"KYR");
    if (!section)
        return;
    const wptree &kyr = *section;
    range.Range_Bright_Max = CapAttrU16(kyr, L"Range_Bright_Max", range.Range_Bright_Max);
    range.Range_Sharpness_Max = CapAttrU16(kyr, L"Range_Sharpness_Max", range.Range_Sharpness_Max);
    range.Range_Contrast_Max = CapAttrU16(kyr, L"Range_Contrast_Max", range.Range_Contrast_Max);
    range.Range_Saturation_Max = CapAttrU16(kyr, L"Range_Saturation_Max", range.Range_Saturation_Max);
    range.Range_DyContrast_Max = CapAttrU16(kyr, L"Range_DyContrast_Max", range.Range_DyContrast_Max);
    range.Range_ColorTemp_R_Max = CapAttrU16(kyr, L"Range_ColorTemp_R_Max", range.Range_ColorTemp_R_Max);
    range.Range_ColorTemp_G_Max = CapAttrU16(kyr, L"Range_ColorTemp_G_Max", range.Range_ColorTemp_G_Max);
    range.Range_ColorTemp_B_Max = CapAttrU16(kyr, L"Range_ColorTemp_B_Max", range.Range_ColorTemp_B_Max);
    range.Range_Audio_Volume_Max = CapAttrU16(kyr, L"Range_Audio_Volume_Max", range.Range_Audio_Volume_Max);
    range.Range_VGA_X_Max = CapAttrS16(kyr, L"Range_VGA_X_Max", range.Range_VGA_X_Max);
    range.Range_VGA_X_Min = CapAttrS16(kyr, L"Range_VGA_X_Min", range.Range_VGA_X_Min);
    range.Range_VGA_Y_Max = CapAttrS16(kyr, L"Range_VGA_Y_Max", range.Range_VGA_Y_Max);
    range.Range_VGA_Y_Min = CapAttrS16(kyr, L"Range_VGA_Y_Min", range.Range_VGA_Y_Min);
    range.Range_Testpattern = CapAttrU16(kyr, L"Range_Testpattern", range.Range_Testpattern);
}

void JxKYRController::GetLogoLimits(LogoLimits &limits, std::vector<std::wstring> &types)
{
    limits.Width = 320;
    limits.Height = 240;
    limits.GrayType = 0;
    limits.FileTypes.clear();
    types.clear();
    if (const auto section = SharedControllerConfigSection(Controller_Name, L"KYR")) {
        const wptree &kyr = *section;
        limits.Width = CapAttrU16(kyr, L"Range_LOGO_Image_W", 320);
        limits.Height = CapAttrU16(kyr, L"Range_LOGO_Image_H", 240);
        limits.GrayType = CapAttrU16(kyr, L"Range_LOGO_GrayType", 0);
        if (const wptree *list = childNamed(kyr, L"LOGO_FileType_List"))
            limits.FileTypes = list->data();
    }
    types = SplitLogoFileTypes(limits.FileTypes);
    if (types.empty()) {
        limits.FileTypes = GetLOGOFileType();
        types.push_back(limits.FileTypes);
    }
}

void JxKYRController::GetFirmwareConfig(JxFirmwareCaps &caps) const
{
    caps = JxFirmwareCaps();
    if (const auto section = SharedControllerConfigSection(Controller_Name, L"KYR")) {
        const wptree &kyr = *section;
        caps.FirmwareFound = 1;
        caps.Enable_MCUFile = CapAttrU16(kyr, L"Enable_MCUFile", 0);
        caps.Enable_LCD = CapAttrU16(kyr, L"Enable_LCD", 0);
        caps.Enable_DSP = CapAttrU16(kyr, L"Enable_DSP", 0);
        caps.Enable_TXC = CapAttrU16(kyr, L"Enable_TXC", 0);
        caps.Enable_FPGA = CapAttrU16(kyr, L"Enable_FPGA", 0);
        caps.Enable_TXCCheck = CapAttrBool(kyr, L"Enable_TXCCheck", false) ? 1 : 0;
        caps.Enable_Font = CapAttrU16(kyr, L"Enable_Font", 0);
        caps.Enable_KernelFile = CapAttrU16(kyr, L"Enable_KernelFile", 0);
        caps.Enable_BootFile = CapAttrU16(kyr, L"Enable_BootFile", 0);
        // The record's packet length is 32 bits: clamped, never cut to its
        // low 16 bits (70000 would become 4464).
        const uint16_t packetLength = DeviceCaps ? CapsPacketLength() : 1024;
        caps.BigPackage_Data_Len = atLeastOne(CapAttrU16(kyr, L"BigPackage_Data_Len", packetLength));
        caps.SendUnit_Len = atLeastOne(CapAttrU16(kyr, L"SendUnit_Len", 1024));
        caps.Firmware_CommMode = CapAttrU16(kyr, L"Firmware_CommMode", 7);
        caps.Firmware_MCUSignal = CapAttrU16(kyr, L"Firmware_MCUSignal", 0);
        caps.Firmware_MCUAddr = CapAttrU16(kyr, L"Firmware_MCUAddr", 0);
        caps.Firmware_DSPAddr = CapAttrU16(kyr, L"Firmware_DSPAddr", 0);
        caps.Firmware_DSPSector = CapAttrU16(kyr, L"Firmware_DSPSector", 0);
        caps.Firmware_FPGA1Addr = CapAttrU16(kyr, L"Firmware_FPGA1Addr", 0);
        caps.Firmware_FPGA2Addr = CapAttrU16(kyr, L"Firmware_FPGA2Addr", 0);
        caps.Firmware_LCDSignal = CapAttrU16(kyr, L"Firmware_LCDSignal", 0);
        caps.Firmware_LCDAddr = CapAttrU16(kyr, L"Firmware_LCDAddr", 0);
        caps.Firmware_FontSignal = CapAttrU16(kyr, L"Firmware_FontSignal", 0);
        caps.Firmware_FontAddr = CapAttrU16(kyr, L"Firmware_FontAddr", 0);
    }
    wptree backend;
    if (caps.Enable_TXC != 0 && GetTxConfig(backend)) {
        caps.TxcFound = 1;
        caps.APP0_Addr = CapAttrU32(backend, L"APP0_Addr", 0);
        caps.APP0_Sector = CapAttrU16(backend, L"APP0_Sector", 64);
        caps.PARA1_Addr = CapAttrU32(backend, L"PARA1_Addr", 0);
        caps.PARA1_Sector = CapAttrU16(backend, L"PARA1_Sector", 0);
        caps.FcgHeaderEnabled = CapAttrBool(backend, L"FcgHeaderEnabled", true) ? 1 : 0;
    }
}
