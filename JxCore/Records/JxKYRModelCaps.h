#pragma once
// A model capability file read once into typed records.
//
// The configuration cache parses each model file's Controller element into
// one JxKYRModelCaps when the file is first loaded, and every later reader
// (the capability record, the controller's limit readers, the parameter
// checks) reads plain fields of it: numbers are converted, documented
// defaults are in place, and minima, steps and units are at least 1. A
// parameter check looks limits up for every source, crop and window, so
// walking the tree and converting its text on each lookup cost more than
// the check itself.
//
// Values whose default is a field of the controller's capability record
// (which the processor may correct at run time) stay optional here; the
// reader applies the record's value when the file is silent.
//
// A record never changes once built. The cache hands it out as a shared
// pointer, so a holder keeps it valid across a new start-up of the catalogue.

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRRanges.h"

#include <boost/property_tree/ptree.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One KYR_Splic element of the splice list.
struct JxKYRModelSplice
{
    uint16_t Splic_Type = 0;
    // Defaults: the capability record's Range_LED_W_Min, Max_Width,
    // Max_Area, Range_LED_OutCount, Range_Win_Count, Range_LED_H_Min and
    // Max_Height.
    std::optional<uint16_t> Splic_LED_W_Min;
    std::optional<uint16_t> Splic_LED_W_Max;
    std::optional<uint32_t> Splic_LED_Area_Max;
    std::optional<uint16_t> Splic_LED_OutCount;
    std::optional<uint16_t> Splic_WinCount;
    std::optional<uint16_t> Splic_LED_H_Min;
    std::optional<uint16_t> Splic_LED_H_Max;
    // Defaults: the range's own LED sizes.
    std::optional<uint16_t> Splic_Out_W_Min;
    std::optional<uint16_t> Splic_Out_W_Max;
    std::optional<uint16_t> Splic_Out_H_Min;
    std::optional<uint16_t> Splic_Out_H_Max;
    // Steps, resolved against the model's LED steps; at least 1.
    uint16_t Splic_LED_W_Increment = 1;
    uint16_t Splic_LED_H_Increment = 1;
    uint16_t Splic_Out_W_Increment = 1;
    uint16_t Splic_Out_H_Increment = 1;
};

// One KYR_EDID element: the input types it covers (bit n: type n+1), its
// limits with the element's defaults, and its frame-rate levels.
struct JxKYRModelEdid
{
    uint16_t EDID_Type = 0;
    EDIDRange_Info Range;
    std::vector<EDIDLevel_Info> Levels;
};

// One Backend element (the transmitter cards of one FPGA type).
struct JxKYRModelBackend
{
    uint16_t FPGA_Type = 0;
    uint32_t APP0_Addr = 0;
    uint16_t APP0_Sector = 64;
    uint32_t PARA1_Addr = 0;
    uint16_t PARA1_Sector = 0;
    bool FcgHeaderEnabled = true;
    // Area limit of each FPGA of its FPGA_List: its Max_Area, at most its
    // ports times 655360 (computed in 64 bits, at most 2^32 - 1).
    std::vector<uint32_t> FpgaAreas;
};

// The firmware settings of the KYR element, as the upgrade takes them.
struct JxKYRModelFirmware
{
    uint16_t Enable_MCUFile = 0;
    uint16_t Enable_LCD = 0;
    uint16_t Enable_DSP = 0;
    uint16_t Enable_TXC = 0;
    uint16_t Enable_FPGA = 0;
    bool Enable_TXCCheck = false;
    uint16_t Enable_Font = 0;
    uint16_t Enable_KernelFile = 0;
    uint16_t Enable_BootFile = 0;
    // Default: the controller's packet length; at least 1.
    std::optional<uint16_t> BigPackage_Data_Len;
    uint16_t SendUnit_Len = 1024;      // at least 1
    uint16_t Firmware_CommMode = 7;
    uint16_t Firmware_MCUSignal = 0;
    uint16_t Firmware_MCUAddr = 0;
    uint16_t Firmware_DSPAddr = 0;
    uint16_t Firmware_DSPSector = 0;
    uint16_t Firmware_FPGA1Addr = 0;
    uint16_t Firmware_FPGA2Addr = 0;
    uint16_t Firmware_LCDSignal = 0;
    uint16_t Firmware_LCDAddr = 0;
    uint16_t Firmware_FontSignal = 0;
    uint16_t Firmware_FontAddr = 0;
};

// Number of feature codes of the capability record after Enable_LCD
// (Enable_WinCrop .. Enable_InputSign, in the record's order).
constexpr std::size_t KYR_MODEL_FEATURE_CODES = 11;

class JxKYRModelCaps
{
public:
    // The model without a file: no Common, no KYR, no Backend.
    JxKYRModelCaps() = default;
    // That model, made once, for readers of a model whose file is missing
    // or unreadable (its KYR records hold the defaults).
    static const JxKYRModelCaps &None();
    // Reads a Controller element. Never throws but for an exhausted
    // allocation.
    explicit JxKYRModelCaps(const boost::property_tree::wptree &controller);

    // ---- Common ----------------------------------------------------------------
    bool HasCommon = false;
    // With their defaults; 0 in the file counts as absent.
    uint32_t Max_Area = 1310720;
    uint16_t Max_Width = 3840;
    uint16_t Max_Height = 1920;

    // ---- KYR -------------------------------------------------------------------
    bool HasKyr = false;

    // What the capability record takes from KYR (JxKYRDeviceCaps): the
    // numbers with their defaults and guards in Record's fields (its feature
    // switches and source list unused), the feature codes unresolved, the
    // source list with whether its text parsed.
    JxKYRDeviceCaps Record;
    std::array<uint16_t, KYR_MODEL_FEATURE_CODES> FeatureCodes{};
    bool KyrProtocolIsZero = false;   // KYR_Protocol present and 0
    bool SourceListParsed = true;
    std::vector<uint16_t> SourceList;
    uint16_t Enable_BarCode = 0;      // feature code of the bar-code read

    // LED screen limits as the LED reader returns them: steps at least 1,
    // frame rates, the frame-rate switch, and transmitter cards where
    // Firmware.Enable_TXC is not 0. The sizes and the area are the
    // capability record's (the processor may correct them): 0 here, the
    // reader fills them in.
    LEDRange_Info Led;

    // Window switches.
    uint16_t Range_Win_Rotation_Type = 15;
    uint16_t Range_Win_Transparent_Max = 0;
    bool Range_Win_Level = false;

    // Splice list: its type, and the KYR_Splic elements of the first
    // KYR_Splic_List in document order (empty when there is no list).
    uint16_t Range_Splic_List_Type = 0;
    std::vector<JxKYRModelSplice> Splices;

    // Smallest crop, at least 1.
    uint16_t Range_Crop_W_Min = 64;
    uint16_t Range_Crop_H_Min = 64;

    // KYR_EDID elements of the first KYR_EDID_List, in document order.
    std::vector<JxKYRModelEdid> Edids;

    PictureRange_Info Picture;

    // Boot logo: size, grey type, and the LOGO_FileType_List text as written
    // (empty when the file has none; the reader then takes the family's type).
    LogoLimits Logo;

    JxKYRModelFirmware Firmware;

    // ---- Backend ---------------------------------------------------------------
    // Every Backend element, in document order.
    std::vector<JxKYRModelBackend> Backends;

    // The first Backend of this FPGA type, or null.
    const JxKYRModelBackend *FindBackend(uint16_t fpgaType) const;
    // The first KYR_EDID element covering input type 1..16, or null (also for
    // any other type: bit indexes of 16 and more are never set).
    const JxKYRModelEdid *FindEdid(uint16_t type) const;
};
