#pragma once
// What one processor model supports: feature switches, size and count limits,
// packet lengths and the input type of each source slot. Filled from the
// model's capability file ("Configuration/<model>.xml", elements Common and
// KYR), optionally corrected by the limits the processor reports about itself.
// Every default and clamp of the parameter records comes from here.

#include <boost/property_tree/ptree.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class JxKYRModelCaps;

// Feature code of a capability file: bit 7 = the feature exists; bit 6 = only
// on device variants whose variant code has bit (code & 7) set.
bool CheckEnableCode(uint16_t code, uint16_t variant);

// Number of 16-bit words of the capability block a processor reports.
constexpr std::size_t KYR_DEVICE_CAPS_WORDS = 21;

// What a processor said of itself when a connect identified it: the device
// variant code its record was loaded for and, where they were read, its
// capability block (as read, in block order) and its source list. A
// controller keeps it in its file, so that the next start builds the same
// record the connect did: the model file's, with what the processor
// reported over it. The model file alone decides only where nothing was
// read.
struct JxKYRDeviceReport
{
    uint16_t Variant = 0;
    std::optional<std::array<uint16_t, KYR_DEVICE_CAPS_WORDS>> Limits;
    std::vector<uint16_t> Sources;   // empty: no source list was read

    bool operator==(const JxKYRDeviceReport &o) const
    {
        return Variant == o.Variant && Limits == o.Limits && Sources == o.Sources;
    }
};

class JxKYRDeviceCaps
{
public:
    // Feature switches, resolved for one device variant.
    bool Enable_LCD = false;
    bool Enable_WinCrop = false;
    bool Enable_USBList = false;
    bool Enable_WiFiScreen = false;
    bool Enable_Point = false;
    bool Enable_DVIOutput = false;
    bool Enable_FunRAM = false;      // the processor reports its own limits
    bool Enable_DSPRAM = false;
    bool Enable_CustName = false;
    bool Enable_UserData = false;
    bool Enable_MCURAM = false;
    bool Enable_InputSign = false;

    uint16_t Range_LCD_LanType = 0;  // bit mask of LCD languages 0..3
    uint16_t Range_User_Count = 8;   // user-mode slots
    uint16_t Max_Width = 3840;
    uint16_t Max_Height = 1920;
    uint16_t Range_LED_W_Min = 64;   // at least 1
    uint16_t Range_LED_H_Min = 64;   // at least 1
    uint32_t Max_Area = 1310720;
    uint16_t Range_Win_W_Max = 3840;
    uint16_t Range_Win_W_Min = 64;   // at least 1
    uint16_t Range_Win_H_Max = 1920;
    uint16_t Range_Win_H_Min = 64;   // at least 1
    uint16_t Range_ImageQuality = 0; // bit n: picture-quality preset n allowed
    uint16_t Range_Schedule_Count = 8;
    uint16_t Range_Schedule_Cycle = 15;
    uint16_t Range_Schedule_Mode = 3;
    uint16_t Range_Circular_Count = 0;
    uint16_t Range_Circular_Type = 0;
    uint16_t Range_USB_FileType = 0;
    uint16_t Range_LED_OutCount = 1;
    uint16_t Range_Win_Count = 1;
    uint16_t Range_Crop_Count = 0;
    uint16_t Range_Source_WinCount = 0; // windows one source may feed; 0 = no limit
    uint16_t Range_OCH_Count = 0;       // output channels
    uint16_t Range_Splic_Type = 0;      // bit n: splice mode n+1
    uint16_t Range_Channel_Count = 0;   // channel budget of all windows
    uint16_t Range_WinMode_Type = 0;    // bit n: window mode n (0 free, 1 split, 2 floating)
    uint32_t Package_Data_Len = 512;    // request packet data length, at least 1
    uint16_t SendUnit_Len = 256;        // serial read chunk, at least 1
    std::vector<uint16_t> Range_Source_List; // input type per source slot, 0 = empty slot

    // The record of a model without a file.
    JxKYRDeviceCaps() = default;
    JxKYRDeviceCaps(const JxKYRDeviceCaps &) = default;
    JxKYRDeviceCaps &operator=(const JxKYRDeviceCaps &) = default;

    // Filled from the model's capability file through the configuration
    // cache. "" and "Unknown" consult no file. protocol is the controller's
    // family or -1; 0 clears the user-mode and schedule counts. A variant-
    // dependent feature counts as off here. Never throws: a missing or broken
    // file leaves the defaults (a broken source list leaves the list empty).
    JxKYRDeviceCaps(const std::wstring &modelName, int protocol);

    // Refills the record from a Controller element, resolving feature codes
    // against the device variant code. True when both Common and KYR were
    // present and every list in them parsed; false otherwise (the connect
    // reports 6000). Never throws.
    bool Load(boost::property_tree::wptree controller, uint16_t variant);
    // The same from the model's typed record (JxKYRModelCaps.h), as the
    // configuration cache holds it.
    bool Load(const JxKYRModelCaps &model, uint16_t variant);

    // Copies every field; an empty source list in other leaves ours alone.
    void CopyFrom(const JxKYRDeviceCaps *other);

    // Applies the processor's capability block (21 words in block order).
    // Zero words leave their field alone; words 14 to 20 count only for
    // family 4 and up. *changed (may be null) tells whether Max_Width,
    // Max_Height or Max_Area changed.
    void UpdateFromDevice(std::array<uint16_t, KYR_DEVICE_CAPS_WORDS> words, int family, bool *changed);
    // What a processor reported, over what the record holds: its block by
    // UpdateFromDevice, its source list (when it has one) in place of ours.
    // The variant is not applied here: Load takes it.
    void ApplyReport(const JxKYRDeviceReport &report, int family);

    // Source-slot indexes whose input type may be a hot-backup source.
    void GetBackupSourceIndexes(std::vector<uint16_t> &indexes) const;
    // LCD language indexes 0..3 the model offers.
    void GetLcdLanguages(std::vector<uint16_t> &languages) const;

private:
    // How the feature codes are resolved: against a variant code, or (for a
    // record built from a model name) "on only when unconditionally on".
    enum class CodeRule { Variant, Unconditional };
    bool Fill(const JxKYRModelCaps &model, bool protocolIsZero, CodeRule rule, uint16_t variant);
};

// ---- attribute readers of the capability file ----------------------------------
// A missing attribute, or one whose text (blanks around it allowed) does not
// parse as the type, gives the default. Numbers are decimal. Used by this
// record and by the controller's capability readers.

uint16_t CapAttrU16(const boost::property_tree::wptree &element, const wchar_t *name, uint16_t def);
uint32_t CapAttrU32(const boost::property_tree::wptree &element, const wchar_t *name, uint32_t def);
// The value when the attribute is present and parses; nothing otherwise.
std::optional<uint16_t> CapAttrOptU16(const boost::property_tree::wptree &element, const wchar_t *name);
std::optional<uint32_t> CapAttrOptU32(const boost::property_tree::wptree &element, const wchar_t *name);
int16_t CapAttrS16(const boost::property_tree::wptree &element, const wchar_t *name, int16_t def);
// "1", "0", "true", "false".
bool CapAttrBool(const boost::property_tree::wptree &element, const wchar_t *name, bool def);
// True and the value when the attribute is present and parses as a 32-bit
// signed decimal integer.
bool CapAttrInt(const boost::property_tree::wptree &element, const wchar_t *name, int32_t &value);
