// The capability record: filled from a model capability file, corrected by
// the processor's own capability block, and the two list helpers.

#include "JxCore/Records/JxKYRDeviceCaps.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRSourceType.h"
#include "Protocol/Common/JxHelpers.h"

#include <cwctype>
#include <limits>

using boost::property_tree::wptree;

namespace {

constexpr uint32_t kDefaultMaxArea = 1310720;
constexpr uint16_t kDefaultMaxWidth = 3840;
constexpr uint16_t kDefaultMaxHeight = 1920;

// The attribute's text, or null when the element has no such attribute.
const std::wstring *attrText(const wptree &element, const wchar_t *name)
{
    auto attrs = element.find(L"<xmlattr>");
    if (attrs == element.not_found())
        return nullptr;
    auto it = attrs->second.find(name);
    if (it == attrs->second.not_found())
        return nullptr;
    return &it->second.data();
}

std::wstring trimmed(const std::wstring &text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && std::iswspace(static_cast<wint_t>(text[b])))
        ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

// Decimal digits only, at most max; blanks around the number allowed.
bool parseUnsigned(const std::wstring &raw, uint64_t max, uint64_t &value)
{
    const std::wstring text = trimmed(raw);
    if (text.empty())
        return false;
    uint64_t v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        v = v * 10 + uint64_t(c - L'0');
        if (v > max)
            return false;
    }
    value = v;
    return true;
}

// An optional sign, then decimal digits within [min, max].
bool parseSigned(const std::wstring &raw, int64_t min, int64_t max, int64_t &value)
{
    std::wstring text = trimmed(raw);
    bool negative = false;
    if (!text.empty() && (text[0] == L'-' || text[0] == L'+')) {
        negative = text[0] == L'-';
        text.erase(0, 1);
    }
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t(-(min + 1)) + 1 : uint64_t(max);
    if (!parseUnsigned(text, limit, magnitude))
        return false;
    value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
}

// Minima and units are divisors and step sizes elsewhere: a file saying 0
// would divide by zero or never advance, so they are at least 1.
template <typename T>
T atLeastOne(T v)
{
    return v == 0 ? T(1) : v;
}

} // namespace

// ---- attribute readers --------------------------------------------------------------

uint16_t CapAttrU16(const wptree &element, const wchar_t *name, uint16_t def)
{
    const std::wstring *text = attrText(element, name);
    uint64_t v = 0;
    return text && parseUnsigned(*text, 0xFFFF, v) ? uint16_t(v) : def;
}

uint32_t CapAttrU32(const wptree &element, const wchar_t *name, uint32_t def)
{
    const std::wstring *text = attrText(element, name);
    uint64_t v = 0;
    return text && parseUnsigned(*text, 0xFFFFFFFFu, v) ? uint32_t(v) : def;
}

int16_t CapAttrS16(const wptree &element, const wchar_t *name, int16_t def)
{
    const std::wstring *text = attrText(element, name);
    int64_t v = 0;
    return text && parseSigned(*text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), v)
               ? int16_t(v)
               : def;
}

bool CapAttrBool(const wptree &element, const wchar_t *name, bool def)
{
    const std::wstring *text = attrText(element, name);
    if (!text)
        return def;
    const std::wstring t = trimmed(*text);
    if (t == L"1" || t == L"true")
        return true;
    if (t == L"0" || t == L"false")
        return false;
    return def;
}

bool CapAttrInt(const wptree &element, const wchar_t *name, int32_t &value)
{
    const std::wstring *text = attrText(element, name);
    int64_t v = 0;
    if (!text ||
        !parseSigned(*text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
        return false;
    value = int32_t(v);
    return true;
}

// ---- feature codes ----------------------------------------------------------------------

bool CheckEnableCode(uint16_t code, uint16_t variant)
{
    if ((code & 0x80) == 0)
        return false;
    if ((code & 0x40) == 0)
        return true;
    return ((variant >> (code & 7)) & 1) != 0;
}

// ---- filling from a file ------------------------------------------------------------------

JxKYRDeviceCaps::JxKYRDeviceCaps(const std::wstring &modelName, int protocol)
{
    if (modelName.empty() || modelName == L"Unknown")
        return;
    try {
        wptree common, kyr;
        const bool hasCommon = GetControllerConfigSection(modelName, L"Common", common);
        const bool hasKyr = GetControllerConfigSection(modelName, L"KYR", kyr);
        Fill(hasCommon ? &common : nullptr, hasKyr ? &kyr : nullptr, protocol == 0, CodeRule::Unconditional, 0);
    } catch (...) {
        // Only an exhausted allocation gets here; the record keeps what it has.
    }
}

bool JxKYRDeviceCaps::Load(wptree controller, uint16_t variant)
{
    try {
        auto common = controller.find(L"Common");
        auto kyr = controller.find(L"KYR");
        const wptree *pCommon = common == controller.not_found() ? nullptr : &common->second;
        const wptree *pKyr = kyr == controller.not_found() ? nullptr : &kyr->second;
        bool protocolIsZero = false;
        int32_t protocol = 0;
        if (pKyr && CapAttrInt(*pKyr, L"KYR_Protocol", protocol))
            protocolIsZero = protocol == 0;
        return Fill(pCommon, pKyr, protocolIsZero, CodeRule::Variant, variant);
    } catch (...) {
        return false;
    }
}

bool JxKYRDeviceCaps::Fill(const wptree *common, const wptree *kyr, bool protocolIsZero, CodeRule rule,
                           uint16_t variant)
{
    // 1. The screen maxima come first: the window maxima default to them.
    //    0 in the file counts as absent.
    if (common) {
        Max_Area = CapAttrU32(*common, L"Max_Area", kDefaultMaxArea);
        Max_Width = CapAttrU16(*common, L"Max_Width", kDefaultMaxWidth);
        Max_Height = CapAttrU16(*common, L"Max_Height", kDefaultMaxHeight);
        if (Max_Area == 0)
            Max_Area = kDefaultMaxArea;
        if (Max_Width == 0)
            Max_Width = kDefaultMaxWidth;
        if (Max_Height == 0)
            Max_Height = kDefaultMaxHeight;
    } else {
        Max_Area = kDefaultMaxArea;
        Max_Width = kDefaultMaxWidth;
        Max_Height = kDefaultMaxHeight;
    }

    bool listParsed = true;
    if (kyr) {
        const wptree &k = *kyr;
        auto code = [&](const wchar_t *name) {
            const uint16_t c = CapAttrU16(k, name, 0);
            if (rule == CodeRule::Variant)
                return CheckEnableCode(c, variant);
            // Without a device to ask, a variant-dependent feature is off.
            return (c & 0x80) != 0 && (c & 0x40) == 0;
        };

        Enable_LCD = CapAttrBool(k, L"Enable_LCD", false);
        Enable_WinCrop = code(L"Enable_WinCrop");
        Enable_USBList = code(L"Enable_USBList");
        Enable_WiFiScreen = code(L"Enable_WiFiScreen");
        Enable_Point = code(L"Enable_Point");
        Enable_DVIOutput = code(L"Enable_DVIOutput");
        Enable_FunRAM = code(L"Enable_FunRAM");
        Enable_DSPRAM = code(L"Enable_DSPRAM");
        Enable_CustName = code(L"Enable_CustName");
        Enable_UserData = code(L"Enable_UserData");
        Enable_MCURAM = code(L"Enable_MCURAM");
        Enable_InputSign = code(L"Enable_InputSign");

        Range_LCD_LanType = CapAttrU16(k, L"Range_LCD_LanType", 3);
        if (!Enable_LCD)
            Range_LCD_LanType = 0;
        Range_User_Count = CapAttrU16(k, L"Range_User_Count", 8);
        Range_LED_W_Min = atLeastOne(CapAttrU16(k, L"Range_LED_W_Min", 64));
        Range_LED_H_Min = atLeastOne(CapAttrU16(k, L"Range_LED_H_Min", 64));
        Range_Win_W_Max = CapAttrU16(k, L"Range_Win_W_Max", Max_Width);
        Range_Win_H_Max = CapAttrU16(k, L"Range_Win_H_Max", Max_Height);
        Range_Win_W_Min = atLeastOne(CapAttrU16(k, L"Range_Win_W_Min", 64));
        Range_Win_H_Min = atLeastOne(CapAttrU16(k, L"Range_Win_H_Min", 64));
        Range_ImageQuality = CapAttrU16(k, L"Range_ImageQuality", 0);
        Range_Schedule_Count = CapAttrU16(k, L"Range_Schedule_Count", 8);
        Range_Schedule_Cycle = CapAttrU16(k, L"Range_Schedule_Cycle", 15);
        Range_Schedule_Mode = CapAttrU16(k, L"Range_Schedule_Mode", 3);
        Range_Circular_Count = CapAttrU16(k, L"Range_Circular_Count", 0);
        Range_Circular_Type = CapAttrU16(k, L"Range_Circular_Type", 0);
        Range_USB_FileType = CapAttrU16(k, L"Range_USB_FileType", 0);
        Range_LED_OutCount = CapAttrU16(k, L"Range_LED_OutCount", 1);
        Range_Win_Count = CapAttrU16(k, L"Range_Win_Count", 1);
        Range_Crop_Count = CapAttrU16(k, L"Range_Crop_Count", 0);
        Range_Source_WinCount = CapAttrU16(k, L"Range_Source_WinCount", 0);
        Range_OCH_Count = CapAttrU16(k, L"Range_OCH_Count", 0);
        Range_Splic_Type = CapAttrU16(k, L"Range_Splic_Type", 0);
        Range_Channel_Count = CapAttrU16(k, L"Range_Channel_Count", 0);
        Range_WinMode_Type = CapAttrU16(k, L"Range_WinMode_Type", 0);
        Package_Data_Len = atLeastOne(CapAttrU32(k, L"Package_Data_Len", 512));
        SendUnit_Len = atLeastOne(CapAttrU16(k, L"SendUnit_Len", 256));

        if (protocolIsZero) {
            Range_User_Count = 0;
            Range_Schedule_Count = 0;
            Range_Schedule_Cycle = 0;
            Range_Schedule_Mode = 0;
        }

        // A list that does not parse leaves the old list and fails the load,
        // so a connect reports an unreadable model file.
        std::wstring listText;
        auto list = k.find(L"Range_Source_List");
        if (list != k.not_found())
            listText = list->second.data();
        std::vector<uint16_t> parsed;
        if (TryParseIntList(listText, parsed))
            Range_Source_List.swap(parsed);
        else
            listParsed = false;
    } else {
        Enable_LCD = false;
        if (rule == CodeRule::Unconditional) {
            Enable_WinCrop = Enable_USBList = Enable_WiFiScreen = Enable_Point = Enable_DVIOutput = false;
            Enable_FunRAM = Enable_DSPRAM = Enable_CustName = Enable_UserData = Enable_MCURAM = false;
            Enable_InputSign = false;
        }
        Range_LCD_LanType = 0;
        Range_User_Count = 8;
        Range_LED_W_Min = 64;
        Range_LED_H_Min = 64;
        Range_Win_W_Max = Max_Width;
        Range_Win_H_Max = Max_Height;
        Range_Win_W_Min = 64;
        Range_Win_H_Min = 64;
        Range_ImageQuality = 0;
        Range_Schedule_Count = 8;
        Range_Schedule_Cycle = 15;
        Range_Schedule_Mode = 3;
        Range_Circular_Count = 0;
        Range_Circular_Type = 0;
        Range_USB_FileType = 0;
        Range_LED_OutCount = 1;
        Range_Win_Count = 1;
        Range_Crop_Count = 0;
        Range_Source_WinCount = 0;
        Range_OCH_Count = 0;
        Range_Splic_Type = 0;
        Range_Channel_Count = 0;
        Range_WinMode_Type = 0;
        Package_Data_Len = 512;
        SendUnit_Len = 256;
    }
    return common != nullptr && kyr != nullptr && listParsed;
}

// ---- copies and the device's own limits ---------------------------------------------------

void JxKYRDeviceCaps::CopyFrom(const JxKYRDeviceCaps *other)
{
    if (!other || other == this)
        return;
    std::vector<uint16_t> keep;
    if (other->Range_Source_List.empty())
        keep.swap(Range_Source_List);
    *this = *other;
    if (other->Range_Source_List.empty())
        Range_Source_List.swap(keep);
}

void JxKYRDeviceCaps::UpdateFromDevice(std::array<uint16_t, KYR_DEVICE_CAPS_WORDS> w, int family, bool *changed)
{
    bool sizeChanged = false;
    auto take = [](uint16_t &field, uint16_t word) {
        if (word != 0 && word != field) {
            field = word;
            return true;
        }
        return false;
    };

    take(Range_LCD_LanType, w[0]);
    take(Range_User_Count, w[1]);
    sizeChanged |= take(Max_Width, w[2]);
    sizeChanged |= take(Max_Height, w[3]);
    take(Range_LED_W_Min, w[4]);
    take(Range_LED_H_Min, w[5]);
    const uint32_t area = uint32_t(w[6]) | (uint32_t(w[7]) << 16);
    if (area != 0 && area != Max_Area) {
        Max_Area = area;
        sizeChanged = true;
    }
    take(Range_ImageQuality, w[8]);
    take(Range_Schedule_Mode, w[9]);
    take(Range_Circular_Type, w[10]);
    take(Range_USB_FileType, w[11]);
    take(Range_Schedule_Count, w[12]);
    take(Range_Circular_Count, w[13]);

    if (family >= 4) {
        take(Range_Win_Count, w[14]);
        take(Range_Crop_Count, w[15]);
        // A per-source window limit that is not below the window count is
        // no limit at all (compared with word 14 as reported).
        if (w[16] != 0)
            Range_Source_WinCount = w[16] < w[14] ? w[16] : 0;
        take(Range_OCH_Count, w[17]);
        // Bit 0 means "no splicing"; bits 1 to 4 are splice modes 1 to 4.
        if (w[18] != 0)
            Range_Splic_Type = (w[18] & 1) ? 0 : uint16_t((w[18] >> 1) & 0x0F);
        take(Range_Channel_Count, w[19]);
        take(Range_WinMode_Type, w[20]);
    }

    if (changed)
        *changed = sizeChanged;
}

void JxKYRDeviceCaps::GetBackupSourceIndexes(std::vector<uint16_t> &indexes) const
{
    indexes.clear();
    for (std::size_t i = 0; i < Range_Source_List.size() && i <= 0xFFFF; ++i) {
        const uint16_t type = Range_Source_List[i];
        if (type != 0 && SourceTypeCanBackup(type))
            indexes.push_back(uint16_t(i));
    }
}

void JxKYRDeviceCaps::GetLcdLanguages(std::vector<uint16_t> &languages) const
{
    languages.clear();
    if (Range_LCD_LanType == 0)
        return;
    for (uint16_t i = 0; i < 4; ++i) {
        if (Range_LCD_LanType & (1u << i))
            languages.push_back(i);
    }
}
