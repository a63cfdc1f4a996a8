// Reading a model capability file's Controller element into typed records,
// once per model: every default and every guard of the readers is applied
// here, so that what they return is what they returned when they looked the
// tree up themselves.

#include "JxCore/Records/JxKYRModelCaps.h"

#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/XmlFile.h"

#include <algorithm>
#include <limits>

using boost::property_tree::wptree;

namespace {

// Common's limits when the file leaves them out or writes 0; the constructor checks both cases.
// The header's field initializers repeat the same three numbers for a model without Common, so a
// change belongs in both places.
constexpr uint32_t kDefaultMaxArea = 1310720;
constexpr uint16_t kDefaultMaxWidth = 3840;
constexpr uint16_t kDefaultMaxHeight = 1920;
// Largest area one FPGA output port drives.
constexpr uint64_t kPortArea = 655360;

// A divisor, step or minimum read from the file: 0 acts as 1.
template <typename T>
T atLeastOne(T value)
{
    // Only a 0 is replaced: atLeastOne(0) gives 1 and atLeastOne(5) gives 5. It is used for
    // minima, steps and lengths that readers take as at least 1. Maxima never pass through it, so
    // a maximum written as 0 stays 0.
    return value == 0 ? T(1) : value;
}

// The record fields KYR gives the capability record (see JxKYRDeviceCaps),
// with the file's defaults; Range_Win_W_Max and Range_Win_H_Max default to
// the screen maxima of the same file.
void readRecord(const wptree &k, uint16_t maxWidth, uint16_t maxHeight, JxKYRDeviceCaps &r)
{
    // Enable_LCD is read first because it gates Range_LCD_LanType. With the LCD off the lan type
    // is 0 whatever the file says; with it on, the type is the file's value or 3.
    r.Enable_LCD = CapAttrBool(k, L"Enable_LCD", false);
    r.Range_LCD_LanType = r.Enable_LCD ? CapAttrU16(k, L"Range_LCD_LanType", 3) : 0;
    r.Range_User_Count = CapAttrU16(k, L"Range_User_Count", 8);
    // Each minimum goes through atLeastOne, so Range_LED_W_Min="0" gives 1, while an absent one
    // gives 64.
    r.Range_LED_W_Min = atLeastOne(CapAttrU16(k, L"Range_LED_W_Min", 64));
    r.Range_LED_H_Min = atLeastOne(CapAttrU16(k, L"Range_LED_H_Min", 64));
    // The window maxima default to the Common maxima handed in, so the constructor must read
    // Common before calling this. Without Common they are the built-in 3840 and 1920.
    r.Range_Win_W_Max = CapAttrU16(k, L"Range_Win_W_Max", maxWidth);
    r.Range_Win_H_Max = CapAttrU16(k, L"Range_Win_H_Max", maxHeight);
    r.Range_Win_W_Min = atLeastOne(CapAttrU16(k, L"Range_Win_W_Min", 64));
    r.Range_Win_H_Min = atLeastOne(CapAttrU16(k, L"Range_Win_H_Min", 64));
    // Read here as a plain number; ClampToCaps treats the capability record's Range_ImageQuality
    // as a mask of allowed quality indexes.
    r.Range_ImageQuality = CapAttrU16(k, L"Range_ImageQuality", 0);
    r.Range_Schedule_Count = CapAttrU16(k, L"Range_Schedule_Count", 8);
    r.Range_Schedule_Cycle = CapAttrU16(k, L"Range_Schedule_Cycle", 15);
    r.Range_Schedule_Mode = CapAttrU16(k, L"Range_Schedule_Mode", 3);
    r.Range_Circular_Count = CapAttrU16(k, L"Range_Circular_Count", 0);
    r.Range_Circular_Type = CapAttrU16(k, L"Range_Circular_Type", 0);
    r.Range_USB_FileType = CapAttrU16(k, L"Range_USB_FileType", 0);
    r.Range_LED_OutCount = CapAttrU16(k, L"Range_LED_OutCount", 1);
    r.Range_Win_Count = CapAttrU16(k, L"Range_Win_Count", 1);
    r.Range_Crop_Count = CapAttrU16(k, L"Range_Crop_Count", 0);
    r.Range_Source_WinCount = CapAttrU16(k, L"Range_Source_WinCount", 0);
    r.Range_OCH_Count = CapAttrU16(k, L"Range_OCH_Count", 0);
    r.Range_Splic_Type = CapAttrU16(k, L"Range_Splic_Type", 0);
    r.Range_Channel_Count = CapAttrU16(k, L"Range_Channel_Count", 0);
    r.Range_WinMode_Type = CapAttrU16(k, L"Range_WinMode_Type", 0);
    // Package_Data_Len is read as 32 bits and SendUnit_Len as 16; both are forced to at least 1.
    // This SendUnit_Len defaults to 256, unlike the firmware one, which defaults to 1024.
    r.Package_Data_Len = atLeastOne(CapAttrU32(k, L"Package_Data_Len", 512));
    r.SendUnit_Len = atLeastOne(CapAttrU16(k, L"SendUnit_Len", 256));
}

// Reads one KYR_Splic element. The size, area and count limits stay empty when absent, so the
// reader can fill them from the capability record. The steps are resolved here in a chain: the LED
// steps default to the model's steps passed in, and the output steps default to this splice's
// resolved LED steps. Example: model width step 2, Splic_LED_W_Increment="4" and no output step
// give LED step 4 and output step 4; with neither attribute both are 2.
JxKYRModelSplice readSplice(const wptree &e, uint16_t widthStep, uint16_t heightStep)
{
    JxKYRModelSplice s;
    s.Splic_Type = CapAttrU16(e, L"Splic_Type", 0);
    s.Splic_LED_W_Min = CapAttrOptU16(e, L"Splic_LED_W_Min");
    s.Splic_LED_W_Max = CapAttrOptU16(e, L"Splic_LED_W_Max");
    s.Splic_LED_Area_Max = CapAttrOptU32(e, L"Splic_LED_Area_Max");
    s.Splic_LED_OutCount = CapAttrOptU16(e, L"Splic_LED_OutCount");
    s.Splic_WinCount = CapAttrOptU16(e, L"Splic_WinCount");
    s.Splic_LED_H_Min = CapAttrOptU16(e, L"Splic_LED_H_Min");
    s.Splic_LED_H_Max = CapAttrOptU16(e, L"Splic_LED_H_Max");
    s.Splic_Out_W_Min = CapAttrOptU16(e, L"Splic_Out_W_Min");
    s.Splic_Out_W_Max = CapAttrOptU16(e, L"Splic_Out_W_Max");
    s.Splic_Out_H_Min = CapAttrOptU16(e, L"Splic_Out_H_Min");
    s.Splic_Out_H_Max = CapAttrOptU16(e, L"Splic_Out_H_Max");
    s.Splic_LED_W_Increment = atLeastOne(CapAttrU16(e, L"Splic_LED_W_Increment", widthStep));
    s.Splic_LED_H_Increment = atLeastOne(CapAttrU16(e, L"Splic_LED_H_Increment", heightStep));
    // These two lines must follow the LED steps above, whose results are their defaults.
    s.Splic_Out_W_Increment = atLeastOne(CapAttrU16(e, L"Splic_Out_W_Increment", s.Splic_LED_W_Increment));
    s.Splic_Out_H_Increment = atLeastOne(CapAttrU16(e, L"Splic_Out_H_Increment", s.Splic_LED_H_Increment));
    return s;
}

// Reads the element's own limits first and then its levels, whose defaults are those limits after
// the guards. A level without EDID_Level_W_Min therefore inherits a value of at least 1.
JxKYRModelEdid readEdid(const wptree &e)
{
    JxKYRModelEdid edid;
    edid.EDID_Type = CapAttrU16(e, L"EDID_Type", 0);
    EDIDRange_Info &r = edid.Range;
    r.EDID_W_Max = CapAttrU16(e, L"EDID_W_Max", 3840);
    // Minima and the frame-rate step are at least 1; the maxima, EDID_ResoFull and the totals are
    // taken as written.
    r.EDID_W_Min = atLeastOne(CapAttrU16(e, L"EDID_W_Min", 640));
    r.EDID_H_Max = CapAttrU16(e, L"EDID_H_Max", 2160);
    r.EDID_H_Min = atLeastOne(CapAttrU16(e, L"EDID_H_Min", 480));
    r.EDID_ResoFull = CapAttrU16(e, L"EDID_ResoFull", 600);
    r.EDID_Freq_Max = CapAttrU16(e, L"EDID_Freq_Max", 60);
    r.EDID_Freq_Min = atLeastOne(CapAttrU16(e, L"EDID_Freq_Min", 30));
    r.EDID_Freq_Increment = atLeastOne(CapAttrU16(e, L"EDID_Freq_Increment", 30));
    r.EDID_HTotal = CapAttrU16(e, L"EDID_HTotal", 0);
    r.EDID_VTotal = CapAttrU16(e, L"EDID_VTotal", 0);
    // A level's limits default to the element's.
    if (const wptree *rows = XmlChild(e, L"KYR_EDID_Level_List")) {
        for (const auto &row : *rows) {
            // Only KYR_EDID_Level children count. Any other child of the list is skipped, and the
            // levels keep document order.
            if (row.first != L"KYR_EDID_Level")
                continue;
            EDIDLevel_Info level;
            level.EDID_Level_W_Max = CapAttrU16(row.second, L"EDID_Level_W_Max", r.EDID_W_Max);
            level.EDID_Level_W_Min = CapAttrU16(row.second, L"EDID_Level_W_Min", r.EDID_W_Min);
            level.EDID_Level_H_Max = CapAttrU16(row.second, L"EDID_Level_H_Max", r.EDID_H_Max);
            level.EDID_Level_H_Min = CapAttrU16(row.second, L"EDID_Level_H_Min", r.EDID_H_Min);
            // A level without its own frame rate takes the element's maximum frame rate, which is
            // 60 by default.
            level.EDID_Level_Freq = CapAttrU16(row.second, L"EDID_Level_Freq", r.EDID_Freq_Max);
            edid.Levels.push_back(level);
        }
    }
    return edid;
}

// Each default is the field's current value, that is, whatever PictureRange_Info starts with, so
// the file overrides only the attributes it names. The VGA offsets are read as signed 16-bit
// values.
void readPicture(const wptree &k, PictureRange_Info &p)
{
    p.Range_Bright_Max = CapAttrU16(k, L"Range_Bright_Max", p.Range_Bright_Max);
    p.Range_Sharpness_Max = CapAttrU16(k, L"Range_Sharpness_Max", p.Range_Sharpness_Max);
    p.Range_Contrast_Max = CapAttrU16(k, L"Range_Contrast_Max", p.Range_Contrast_Max);
    p.Range_Saturation_Max = CapAttrU16(k, L"Range_Saturation_Max", p.Range_Saturation_Max);
    p.Range_DyContrast_Max = CapAttrU16(k, L"Range_DyContrast_Max", p.Range_DyContrast_Max);
    p.Range_ColorTemp_R_Max = CapAttrU16(k, L"Range_ColorTemp_R_Max", p.Range_ColorTemp_R_Max);
    p.Range_ColorTemp_G_Max = CapAttrU16(k, L"Range_ColorTemp_G_Max", p.Range_ColorTemp_G_Max);
    p.Range_ColorTemp_B_Max = CapAttrU16(k, L"Range_ColorTemp_B_Max", p.Range_ColorTemp_B_Max);
    p.Range_Audio_Volume_Max = CapAttrU16(k, L"Range_Audio_Volume_Max", p.Range_Audio_Volume_Max);
    p.Range_VGA_X_Max = CapAttrS16(k, L"Range_VGA_X_Max", p.Range_VGA_X_Max);
    p.Range_VGA_X_Min = CapAttrS16(k, L"Range_VGA_X_Min", p.Range_VGA_X_Min);
    p.Range_VGA_Y_Max = CapAttrS16(k, L"Range_VGA_Y_Max", p.Range_VGA_Y_Max);
    p.Range_VGA_Y_Min = CapAttrS16(k, L"Range_VGA_Y_Min", p.Range_VGA_Y_Min);
    p.Range_Testpattern = CapAttrU16(k, L"Range_Testpattern", p.Range_Testpattern);
}

void readFirmware(const wptree &k, JxKYRModelFirmware &f)
{
    // The Enable_* switches are kept as numbers, except Enable_TXCCheck, which is a bool. The
    // constructor derives Led.Enable_TXC from Enable_TXC after this call.
    f.Enable_MCUFile = CapAttrU16(k, L"Enable_MCUFile", 0);
    f.Enable_LCD = CapAttrU16(k, L"Enable_LCD", 0);
    f.Enable_DSP = CapAttrU16(k, L"Enable_DSP", 0);
    f.Enable_TXC = CapAttrU16(k, L"Enable_TXC", 0);
    f.Enable_FPGA = CapAttrU16(k, L"Enable_FPGA", 0);
    f.Enable_TXCCheck = CapAttrBool(k, L"Enable_TXCCheck", false);
    f.Enable_Font = CapAttrU16(k, L"Enable_Font", 0);
    f.Enable_KernelFile = CapAttrU16(k, L"Enable_KernelFile", 0);
    f.Enable_BootFile = CapAttrU16(k, L"Enable_BootFile", 0);
    // Set only when the attribute is present; an absent one leaves the optional empty for the
    // reader to default. A present 0 becomes 1.
    if (const auto length = CapAttrOptU16(k, L"BigPackage_Data_Len"))
        f.BigPackage_Data_Len = atLeastOne(*length);
    f.SendUnit_Len = atLeastOne(CapAttrU16(k, L"SendUnit_Len", 1024));
    f.Firmware_CommMode = CapAttrU16(k, L"Firmware_CommMode", 7);
    f.Firmware_MCUSignal = CapAttrU16(k, L"Firmware_MCUSignal", 0);
    f.Firmware_MCUAddr = CapAttrU16(k, L"Firmware_MCUAddr", 0);
    f.Firmware_DSPAddr = CapAttrU16(k, L"Firmware_DSPAddr", 0);
    f.Firmware_DSPSector = CapAttrU16(k, L"Firmware_DSPSector", 0);
    f.Firmware_FPGA1Addr = CapAttrU16(k, L"Firmware_FPGA1Addr", 0);
    f.Firmware_FPGA2Addr = CapAttrU16(k, L"Firmware_FPGA2Addr", 0);
    f.Firmware_LCDSignal = CapAttrU16(k, L"Firmware_LCDSignal", 0);
    f.Firmware_LCDAddr = CapAttrU16(k, L"Firmware_LCDAddr", 0);
    f.Firmware_FontSignal = CapAttrU16(k, L"Firmware_FontSignal", 0);
    f.Firmware_FontAddr = CapAttrU16(k, L"Firmware_FontAddr", 0);
}

// Reads the Backend's flash settings with their defaults, and one area limit per FPGA child of its
// FPGA_List, in document order.
JxKYRModelBackend readBackend(const wptree &e)
{
    JxKYRModelBackend b;
    b.FPGA_Type = CapAttrU16(e, L"FPGA_Type", 0);
    b.APP0_Addr = CapAttrU32(e, L"APP0_Addr", 0);
    b.APP0_Sector = CapAttrU16(e, L"APP0_Sector", 64);
    b.PARA1_Addr = CapAttrU32(e, L"PARA1_Addr", 0);
    b.PARA1_Sector = CapAttrU16(e, L"PARA1_Sector", 0);
    b.FcgHeaderEnabled = CapAttrBool(e, L"FcgHeaderEnabled", true);
    if (const wptree *fpgas = XmlChild(e, L"FPGA_List")) {
        for (const auto &child : *fpgas) {
            if (child.first != L"FPGA")
                continue;
            // The port count bounds the area. With 4 ports the cap is 4 x 655360 = 2621440, so
            // Max_Area="3000000" is cut to 2621440 and an absent Max_Area takes 2621440.
            // Port_Count="0" gives a cap of 0 and thus an area of 0. At 65535 ports the product,
            // 42949017600, is clamped to 4294967295.
            const uint16_t ports = CapAttrU16(child.second, L"Port_Count", 1);
            // 64 bits: 65535 ports of 655360 pixels do not fit 32.
            const uint32_t cap = static_cast<uint32_t>(
                std::min<uint64_t>(uint64_t(ports) * kPortArea, std::numeric_limits<uint32_t>::max()));
            // Children other than FPGA are skipped, so FpgaAreas holds exactly one entry per FPGA
            // child.
            b.FpgaAreas.push_back(std::min(CapAttrU32(child.second, L"Max_Area", cap), cap));
        }
    }
    return b;
}

} // namespace

// Common is read first because readRecord takes its maxima as defaults. Without Common, HasCommon
// stays false and the field initializers' values remain.
JxKYRModelCaps::JxKYRModelCaps(const wptree &controller)
{
    if (const wptree *common = XmlChild(controller, L"Common")) {
        HasCommon = true;
        Max_Area = CapAttrU32(*common, L"Max_Area", kDefaultMaxArea);
        Max_Width = CapAttrU16(*common, L"Max_Width", kDefaultMaxWidth);
        Max_Height = CapAttrU16(*common, L"Max_Height", kDefaultMaxHeight);
        // CapAttrU32's default only covers a missing attribute. An explicit 0 is replaced here, so
        // Max_Area="0" gives 1310720.
        if (Max_Area == 0)
            Max_Area = kDefaultMaxArea;
        if (Max_Width == 0)
            Max_Width = kDefaultMaxWidth;
        if (Max_Height == 0)
            Max_Height = kDefaultMaxHeight;
    }

    // Without KYR, HasKyr stays false and every KYR record keeps its initial values, as in the
    // record None() hands out.
    if (const wptree *kyr = XmlChild(controller, L"KYR")) {
        const wptree &k = *kyr;
        HasKyr = true;
        readRecord(k, Max_Width, Max_Height, Record);
        // The names follow the order of the record's feature codes. The array is sized by
        // KYR_MODEL_FEATURE_CODES, so adding a name means raising that constant. FeatureCodes[i]
        // keeps the code as written, or 0 when it is absent.
        static const wchar_t *const kCodes[KYR_MODEL_FEATURE_CODES] = {
            L"Enable_WinCrop", L"Enable_USBList",  L"Enable_WiFiScreen", L"Enable_Point",
            L"Enable_DVIOutput", L"Enable_FunRAM", L"Enable_DSPRAM",     L"Enable_CustName",
            L"Enable_UserData", L"Enable_MCURAM",  L"Enable_InputSign"};
        for (std::size_t i = 0; i < KYR_MODEL_FEATURE_CODES; ++i)
            FeatureCodes[i] = CapAttrU16(k, kCodes[i], 0);
        int32_t protocol = 0;
        // True only when CapAttrInt returns true and the value it stored is 0; an absent
        // KYR_Protocol leaves it false.
        KyrProtocolIsZero = CapAttrInt(k, L"KYR_Protocol", protocol) && protocol == 0;
        const wptree *list = XmlChild(k, L"Range_Source_List");
        // Without a Range_Source_List element an empty text is parsed, so SourceListParsed then
        // reflects what TryParseIntList makes of empty text.
        SourceListParsed = TryParseIntList(list ? list->data() : std::wstring(), SourceList);
        Enable_BarCode = CapAttrU16(k, L"Enable_BarCode", 0);

        // The LED steps are read before the splice list because readSplice takes them as its step
        // defaults.
        Led.Range_LED_W_Increment = atLeastOne(CapAttrU16(k, L"Range_LED_W_Increment", 2));
        Led.Range_LED_H_Increment = atLeastOne(CapAttrU16(k, L"Range_LED_H_Increment", 1));
        Led.Range_LED_Freq = CapAttrU16(k, L"Range_LED_Freq", 60);
        Led.Range_LED_Freq_Max = CapAttrU16(k, L"Range_LED_Freq_Max", 60);
        Led.Range_LED_Freq_Min = CapAttrU16(k, L"Range_LED_Freq_Min", 60);
        Led.Enable_OutFreq = CapAttrBool(k, L"Enable_OutFreq", false);

        // Rotation defaults to 15; transparency and levels default to off.
        Range_Win_Rotation_Type = CapAttrU16(k, L"Range_Win_Rotation_Type", 15);
        Range_Win_Transparent_Max = CapAttrU16(k, L"Range_Win_Transparent_Max", 0);
        Range_Win_Level = CapAttrBool(k, L"Range_Win_Level", false);

        Range_Splic_List_Type = CapAttrU16(k, L"Range_Splic_List_Type", 0);
        // Only KYR_Splic children of the list become splices, in document order.
        if (const wptree *splices = XmlChild(k, L"KYR_Splic_List")) {
            for (const auto &child : *splices)
                if (child.first == L"KYR_Splic")
                    Splices.push_back(readSplice(child.second, Led.Range_LED_W_Increment, Led.Range_LED_H_Increment));
        }

        Range_Crop_W_Min = atLeastOne(CapAttrU16(k, L"Range_Crop_W_Min", 64));
        Range_Crop_H_Min = atLeastOne(CapAttrU16(k, L"Range_Crop_H_Min", 64));

        // The EDIDs keep document order, which decides what FindEdid returns when two elements
        // cover the same input type.
        if (const wptree *edids = XmlChild(k, L"KYR_EDID_List")) {
            for (const auto &child : *edids)
                if (child.first == L"KYR_EDID")
                    Edids.push_back(readEdid(child.second));
        }

        readPicture(k, Picture);

        Logo.Width = CapAttrU16(k, L"Range_LOGO_Image_W", 320);
        Logo.Height = CapAttrU16(k, L"Range_LOGO_Image_H", 240);
        Logo.GrayType = CapAttrU16(k, L"Range_LOGO_GrayType", 0);
        // FileTypes is the element's text exactly as written; it stays empty without the element.
        if (const wptree *types = XmlChild(k, L"LOGO_FileType_List"))
            Logo.FileTypes = types->data();

        readFirmware(k, Firmware);
        // Set after readFirmware, from its result: any nonzero Enable_TXC, for example 2, gives
        // true.
        Led.Enable_TXC = Firmware.Enable_TXC != 0;
    }

    // Backends come from every direct Backend child of Controller and are read whether or not
    // Common or KYR exist.
    for (const auto &child : controller)
        if (child.first == L"Backend")
            Backends.push_back(readBackend(child.second));
}

const JxKYRModelCaps &JxKYRModelCaps::None()
{
    // A function-local static, built once on the first call and shared by all callers. It is
    // default-constructed, so HasCommon and HasKyr are false.
    static const JxKYRModelCaps none;
    return none;
}

const JxKYRModelBackend *JxKYRModelCaps::FindBackend(uint16_t fpgaType) const
{
    // Linear search in document order. The returned pointer points into Backends and stays valid
    // as long as this record lives.
    for (const JxKYRModelBackend &backend : Backends)
        if (backend.FPGA_Type == fpgaType)
            return &backend;
    return nullptr;
}

const JxKYRModelEdid *JxKYRModelCaps::FindEdid(uint16_t type) const
{
    // Types outside 1..16 return null before the shift, which would otherwise go past the 16-bit
    // mask.
    if (type < 1 || type > 16)
        return nullptr;
    // Type n tests bit n-1, so type 3 tests 0x4. An element with EDID_Type 5 (0x5) covers types 1
    // and 3, and the first matching element in document order wins.
    const uint16_t bit = static_cast<uint16_t>(1u << (type - 1));
    for (const JxKYRModelEdid &edid : Edids)
        if (edid.EDID_Type & bit)
            return &edid;
    return nullptr;
}
