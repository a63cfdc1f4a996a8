// The capability record: filled from a model capability file, corrected by
// the processor's own capability block, and the two list helpers.

#include "JxCore/Records/JxKYRDeviceCaps.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "JxCore/Records/JxKYRSourceType.h"
#include "Protocol/Common/JxHelpers.h"

#include <cwctype>
#include <limits>

using boost::property_tree::wptree;

namespace {

// The attribute's text, or null when the element has no such attribute.
const std::wstring *attrText(const wptree &element, const wchar_t *name)
{
    // Attributes sit under the property tree's "<xmlattr>" child, so an element without that child
    // has no attributes at all.
    auto attrs = element.find(L"<xmlattr>");
    if (attrs == element.not_found())
        return nullptr;
    auto it = attrs->second.find(name);
    if (it == attrs->second.not_found())
        return nullptr;
    // The pointer refers into the tree and stays valid only while the element lives and is not
    // changed.
    return &it->second.data();
}

// The text between the blanks around it, without copying it.
struct Span
{
    // First character of the text.
    const wchar_t *begin;
    // One past the last character; begin == end is an empty span.
    const wchar_t *end;
};

// Both ends move inward past whitespace, so an all-blank span comes back empty with begin == end.
Span trimmed(Span text)
{
    while (text.begin < text.end && std::iswspace(static_cast<wint_t>(*text.begin)))
        ++text.begin;
    while (text.end > text.begin && std::iswspace(static_cast<wint_t>(text.end[-1])))
        --text.end;
    return text;
}

// The span points into the string's own buffer and dangles once the string is changed or
// destroyed.
Span trimmed(const std::wstring &text)
{
    return trimmed(Span{text.data(), text.data() + text.size()});
}

// Decimal digits only, at most max; blanks around the number allowed (also
// between a sign and the digits, see parseSigned).
bool parseUnsigned(Span raw, uint64_t max, uint64_t &value)
{
    // Trimming here as well lets parseSigned pass the text after its sign, so "- 12" parses as
    // -12.
    const Span text = trimmed(raw);
    // Empty or all-blank text is not a number.
    if (text.begin == text.end)
        return false;
    uint64_t v = 0;
    for (const wchar_t *p = text.begin; p != text.end; ++p) {
        if (*p < L'0' || *p > L'9')
            return false;
        // The check follows each digit, so v never exceeds max before the next multiply; with the
        // 32-bit limits used here, v * 10 + 9 stays within 64 bits. Example: "65536" with max
        // 0xFFFF fails at its last digit.
        v = v * 10 + uint64_t(*p - L'0');
        if (v > max)
            return false;
    }
    // value is written only on success, so callers keep their own initial value on failure.
    value = v;
    return true;
}

// An optional sign, then decimal digits within [min, max].
bool parseSigned(Span text, int64_t min, int64_t max, int64_t &value)
{
    bool negative = false;
    // Only one sign is taken; "+-5" fails because parseUnsigned rejects the second sign as a
    // non-digit.
    if (text.begin != text.end && (*text.begin == L'-' || *text.begin == L'+')) {
        negative = *text.begin == L'-';
        ++text.begin;
    }
    uint64_t magnitude = 0;
    // The negative limit is |min|, computed without overflowing int64. For int16: -(-32768 + 1) =
    // 32767, plus 1 is 32768. So "-32768" parses, while "32768" fails against the positive limit
    // of 32767.
    const uint64_t limit = negative ? uint64_t(-(min + 1)) + 1 : uint64_t(max);
    if (!parseUnsigned(text, limit, magnitude))
        return false;
    // "-0" gives 0.
    value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
}

// Whole-span, case-sensitive match against a NUL-terminated word, so "True" or "10" match neither
// "true" nor "1".
bool equals(Span text, const wchar_t *word)
{
    const wchar_t *p = text.begin;
    for (; *word; ++word, ++p)
        if (p == text.end || *p != *word)
            return false;
    // Rejects a span that goes on past the word, such as "truex".
    return p == text.end;
}

} // namespace

// ---- attribute readers --------------------------------------------------------------

std::optional<uint16_t> CapAttrOptU16(const wptree &element, const wchar_t *name)
{
    const std::wstring *text = attrText(element, name);
    uint64_t v = 0;
    // A value above the bound, such as "70000", gives nothing rather than a wrapped number.
    if (text && parseUnsigned(trimmed(*text), 0xFFFF, v))
        return uint16_t(v);
    return std::nullopt;
}

std::optional<uint32_t> CapAttrOptU32(const wptree &element, const wchar_t *name)
{
    const std::wstring *text = attrText(element, name);
    uint64_t v = 0;
    if (text && parseUnsigned(trimmed(*text), 0xFFFFFFFFu, v))
        return uint32_t(v);
    return std::nullopt;
}

uint16_t CapAttrU16(const wptree &element, const wchar_t *name, uint16_t def)
{
    // A missing attribute and an unparsable one both give def.
    return CapAttrOptU16(element, name).value_or(def);
}

uint32_t CapAttrU32(const wptree &element, const wchar_t *name, uint32_t def)
{
    return CapAttrOptU32(element, name).value_or(def);
}

int16_t CapAttrS16(const wptree &element, const wchar_t *name, int16_t def)
{
    const std::wstring *text = attrText(element, name);
    int64_t v = 0;
    // Out-of-range text such as "40000" gives def, not a truncated value.
    return text && parseSigned(trimmed(*text), std::numeric_limits<int16_t>::min(),
                               std::numeric_limits<int16_t>::max(), v)
               ? int16_t(v)
               : def;
}

bool CapAttrBool(const wptree &element, const wchar_t *name, bool def)
{
    const std::wstring *text = attrText(element, name);
    if (!text)
        return def;
    const Span t = trimmed(*text);
    // Any other text, such as "yes" or "True", falls through to def.
    if (equals(t, L"1") || equals(t, L"true"))
        return true;
    if (equals(t, L"0") || equals(t, L"false"))
        return false;
    return def;
}

bool CapAttrInt(const wptree &element, const wchar_t *name, int32_t &value)
{
    const std::wstring *text = attrText(element, name);
    int64_t v = 0;
    if (!text || !parseSigned(trimmed(*text), std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max(), v))
        return false;
    // On failure value is left as the caller had it.
    value = int32_t(v);
    return true;
}

// ---- feature codes ----------------------------------------------------------------------

bool CheckEnableCode(uint16_t code, uint16_t variant)
{
    // Worked example: code 0xC3 has bit 7 and bit 6 set and selects bit 3. It is true for variant
    // 0x0008 and false for 0x0004. Code 0x80 is true for any variant. Bits 3 to 5 of the code are
    // never read.
    if ((code & 0x80) == 0)
        return false;
    if ((code & 0x40) == 0)
        return true;
    return ((variant >> (code & 7)) & 1) != 0;
}

// ---- filling from a file ------------------------------------------------------------------

JxKYRDeviceCaps::JxKYRDeviceCaps(const std::wstring &modelName, int protocol)
{
    // These names leave the member defaults as they are and read no file.
    if (modelName.empty() || modelName == L"Unknown")
        return;
    try {
        // A missing or unreadable file is a model without Common and KYR.
        const std::shared_ptr<const JxKYRModelCaps> model = GetModelCaps(modelName);
        // A null result falls back to JxKYRModelCaps::None(), which has no Common and no KYR.
        // Fill's result is not used here.
        Fill(model ? *model : JxKYRModelCaps::None(), protocol == 0, CodeRule::Unconditional, 0);
    } catch (...) {
        // Only an exhausted allocation gets here; the record keeps what it has.
    }
}

bool JxKYRDeviceCaps::Load(wptree controller, uint16_t variant)
{
    try {
        // The tree is parsed into a temporary model; anything that throws while parsing becomes
        // false.
        return Load(JxKYRModelCaps(controller), variant);
    } catch (...) {
        return false;
    }
}

bool JxKYRDeviceCaps::Load(const JxKYRModelCaps &model, uint16_t variant)
{
    try {
        // Here protocolIsZero comes from the model's own record, not from a caller-supplied
        // protocol.
        return Fill(model, model.KyrProtocolIsZero, CodeRule::Variant, variant);
    } catch (...) {
        return false;
    }
}

// Fill overwrites the record field by field. It keeps the previous values only for the Enable
// switches (when there is no KYR and the rule is Variant) and for Range_Source_List (when there is
// no KYR or the list did not parse).
bool JxKYRDeviceCaps::Fill(const JxKYRModelCaps &model, bool protocolIsZero, CodeRule rule, uint16_t variant)
{
    // 1. The screen maxima (the model's defaults when it has no Common).
    Max_Area = model.Max_Area;
    Max_Width = model.Max_Width;
    Max_Height = model.Max_Height;

    if (model.HasKyr) {
        const JxKYRDeviceCaps &k = model.Record;
        // Resolves entry i of the model's feature codes under the chosen rule.
        auto code = [&](std::size_t i) {
            const uint16_t c = model.FeatureCodes[i];
            if (rule == CodeRule::Variant)
                return CheckEnableCode(c, variant);
            // Without a device to ask, a variant-dependent feature is off.
            return (c & 0x80) != 0 && (c & 0x40) == 0;
        };

        // Enable_LCD comes straight from the model's record, not from a feature code.
        Enable_LCD = k.Enable_LCD;
        // Entry i of FeatureCodes sets the i-th switch listed here, so this order must match the
        // order in which the model stores its codes.
        bool *const switches[KYR_MODEL_FEATURE_CODES] = {
            &Enable_WinCrop, &Enable_USBList, &Enable_WiFiScreen, &Enable_Point,  &Enable_DVIOutput, &Enable_FunRAM,
            &Enable_DSPRAM,  &Enable_CustName, &Enable_UserData,  &Enable_MCURAM, &Enable_InputSign};
        for (std::size_t i = 0; i < KYR_MODEL_FEATURE_CODES; ++i)
            *switches[i] = code(i);

        Range_LCD_LanType = k.Range_LCD_LanType;
        Range_User_Count = k.Range_User_Count;
        Range_LED_W_Min = k.Range_LED_W_Min;
        Range_LED_H_Min = k.Range_LED_H_Min;
        Range_Win_W_Max = k.Range_Win_W_Max;
        Range_Win_H_Max = k.Range_Win_H_Max;
        Range_Win_W_Min = k.Range_Win_W_Min;
        Range_Win_H_Min = k.Range_Win_H_Min;
        Range_ImageQuality = k.Range_ImageQuality;
        Range_Schedule_Count = k.Range_Schedule_Count;
        Range_Schedule_Cycle = k.Range_Schedule_Cycle;
        Range_Schedule_Mode = k.Range_Schedule_Mode;
        Range_Circular_Count = k.Range_Circular_Count;
        Range_Circular_Type = k.Range_Circular_Type;
        Range_USB_FileType = k.Range_USB_FileType;
        Range_LED_OutCount = k.Range_LED_OutCount;
        Range_Win_Count = k.Range_Win_Count;
        Range_Crop_Count = k.Range_Crop_Count;
        Range_Source_WinCount = k.Range_Source_WinCount;
        Range_OCH_Count = k.Range_OCH_Count;
        Range_Splic_Type = k.Range_Splic_Type;
        Range_Channel_Count = k.Range_Channel_Count;
        Range_WinMode_Type = k.Range_WinMode_Type;
        Package_Data_Len = k.Package_Data_Len;
        SendUnit_Len = k.SendUnit_Len;

        // Protocol 0 clears the user-mode and schedule counts even when the file gives them.
        if (protocolIsZero) {
            Range_User_Count = 0;
            Range_Schedule_Count = 0;
            Range_Schedule_Cycle = 0;
            Range_Schedule_Mode = 0;
        }

        // A list that does not parse leaves the old list and fails the load,
        // so a connect reports an unreadable model file.
        if (model.SourceListParsed)
            Range_Source_List = model.SourceList;
    } else {
        Enable_LCD = false;
        // Under the Variant rule, a model without KYR keeps whatever the switches held before.
        if (rule == CodeRule::Unconditional) {
            Enable_WinCrop = Enable_USBList = Enable_WiFiScreen = Enable_Point = Enable_DVIOutput = false;
            Enable_FunRAM = Enable_DSPRAM = Enable_CustName = Enable_UserData = Enable_MCURAM = false;
            Enable_InputSign = false;
        }
        Range_LCD_LanType = 0;
        Range_User_Count = 8;
        Range_LED_W_Min = 64;
        Range_LED_H_Min = 64;
        // The window maxima follow the screen maxima set in step 1.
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
    // A false result still leaves the record filled as above.
    return model.HasCommon && model.HasKyr && model.SourceListParsed;
}

// ---- copies and the device's own limits ---------------------------------------------------

void JxKYRDeviceCaps::CopyFrom(const JxKYRDeviceCaps *other)
{
    // A null source and a copy onto itself both do nothing.
    if (!other || other == this)
        return;
    // When other's list is empty, ours is set aside before the whole-record assignment and
    // restored after. Example: ours holds 8 slots and other holds none, so ours still has 8
    // afterwards.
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
    // Zero means "not reported" and keeps the field. take returns true only on an actual change,
    // which sizeChanged collects for the size words.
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
    // Words 6 and 7 are the low and high halves. Example: w6 = 0, w7 = 0x14 gives 0x140000 =
    // 1310720.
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

    // When a pointer is given it is always written, false when no size field changed.
    if (changed)
        *changed = sizeChanged;
}

void JxKYRDeviceCaps::ApplyReport(const JxKYRDeviceReport &report, int family)
{
    // Without a block, only the source list can change.
    if (report.Limits)
        UpdateFromDevice(*report.Limits, family, nullptr);
    // An empty reported list keeps ours, the same rule CopyFrom follows.
    if (!report.Sources.empty())
        Range_Source_List = report.Sources;
}

void JxKYRDeviceCaps::GetBackupSourceIndexes(std::vector<uint16_t> &indexes) const
{
    indexes.clear();
    // Indexes stop at 0xFFFF so the uint16_t cast cannot wrap; empty slots (type 0) are skipped.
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
    // Only bits 0 to 3 count. Example: 0x13 gives languages {0, 1}.
    for (uint16_t i = 0; i < 4; ++i) {
        if (Range_LCD_LanType & (1u << i))
            languages.push_back(i);
    }
}
