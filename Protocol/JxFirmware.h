#pragma once
// Firmware files (".kyr") and the firmware upgrade.
//
// A firmware file carries the images of several parts of one device type,
// with a version record per part and a CRC-32 over the whole file. All
// multi-byte values are little-endian:
//
//   offset     width    content
//   0          49       FirmwareFileHeader
//   49         21 * N   N FirmwareSegment records, in processing order
//   anywhere            segment data, at the offsets the records give
//   E          4        CalcCrc32 of bytes 0 .. E-1, where E is the largest
//                       offset + length of all segments; checked only when
//                       the file is exactly E + 4 bytes long
//
// The upgrade (JxKYRFunc::UpgradeFirmware, declared in JxKYRFunc.h) sends
// the main controller's files FMCU, FKRN and FBOT (parts 10 to 12) through
// the device file transfer (slot 7, WriteFile) and applies them with one
// control-bits request at the end; it programs the transmitter cards
// (parts 7 and 8) directly through their flash: select, erase, program,
// read back, mark, reset, deselect. Other parts are checked but not sent.
//
// Results of the upgrade:
//   1004  the file cannot be opened, or is shorter than its 49-byte header
//   7200  header byte 0 is not 2             7201  header byte 1 is not 0x10
//   1005  the header's device type is not the processor's
//   7202  a segment (or the record table, or a transmitter image header's
//         length) reaches beyond the file or its segment
//   7203  CRC-32 mismatch
//   6000  a transmitter part, but the model has no transmitter settings
//   7204  a transmitter image read back differs from the image, or could
//         not be read back
//   5008  the protocol family has no device file transfer
//   other the first failing request's result
//
// Progress: stage STEP_QUERY_VERSION (0x8001) while the versions are read,
// STEP_UPGRADE_PART (0x8002) with the part number as step argument while a
// part is sent; percent and speed follow the transfers when the function
// object's progress flag is on.

#include "Protocol/DeviceInfo.h"

#include <array>
#include <cstdint>
#include <string>

// Byte 0 of a segment record.
enum FirmwarePart : uint8_t {
    FIRMWARE_PART_MCU = 0,
    FIRMWARE_PART_LCD = 1,
    FIRMWARE_PART_DSP1 = 2,
    FIRMWARE_PART_DSP2 = 3,
    FIRMWARE_PART_FPGA1 = 4,
    FIRMWARE_PART_FPGA2 = 5,
    FIRMWARE_PART_FPGA3 = 6,
    FIRMWARE_PART_TXC1 = 7,
    FIRMWARE_PART_TXC2 = 8,
    FIRMWARE_PART_FONT = 9,
    FIRMWARE_PART_MCU_FILE = 10,     // device file "FMCU"
    FIRMWARE_PART_KERNEL_FILE = 11,  // device file "FKRN"
    FIRMWARE_PART_BOOT_FILE = 12,    // device file "FBOT"
};

constexpr size_t kFirmwareHeaderSize = 49;
constexpr size_t kFirmwareSegmentSize = 21;
constexpr uint8_t kFirmwareFileKind = 2;
constexpr uint8_t kFirmwareFormatVersion = 0x10;
constexpr uint8_t kFirmwareFlagCompareVersions = 0x80;

// Device files of the main controller's parts, written with type 4 and flag 1.
constexpr uint8_t kFirmwareFileType = 4;
// Control bits that apply the sent files: sub-command 14, one mask bit per
// file (FMCU bit 0, FKRN bit 1, FBOT bit 2).
constexpr uint8_t kFirmwareApplySubCommand = 14;

// Transmitter card images: without FcgHeaderEnabled a segment starts with a
// 64-byte header whose bytes 31..34 hold the image length.
constexpr uint32_t kTxImageHeaderSize = 64;
constexpr uint32_t kTxImageLengthOffset = 31;
// The card reboots after its reset; the host waits this long before it
// switches the card's link off again.
constexpr uint32_t kTxCardRebootWaitMs = 8000;

using FirmwareHeaderBytes = std::array<uint8_t, kFirmwareHeaderSize>;

struct FirmwareFileHeader
{
    uint8_t kind = 0;                  // 0: must be 2
    uint8_t formatVersion = 0;         // 1: must be 0x10
    uint8_t flags = 0;                 // 2: bit 7 = send only parts whose version differs
    std::array<uint8_t, 15> reserved{};
    uint16_t deviceType = 0;           // 18
    std::array<char, 8> version{};     // 20: version text, 8-bit characters
    std::array<char, 19> created{};    // 28: creation time text
    uint16_t segmentCount = 0;         // 47

    static FirmwareFileHeader FromBytes(const uint8_t *bytes);
    bool CompareVersions() const { return (flags & kFirmwareFlagCompareVersions) != 0; }
    // The two texts at full length, as bytes (the firmware dialog decodes them).
    std::string VersionText() const { return std::string(version.data(), version.size()); }
    std::string CreatedText() const { return std::string(created.data(), created.size()); }
};

struct FirmwareSegment
{
    uint8_t part = 0;                  // 0: FirmwarePart
    uint32_t length = 0;               // 1: data length
    uint32_t offset = 0;               // 5: data offset in the file
    // 9..14: the part's version, compared with a DeviceInfo record.
    uint8_t buildYear = 0;             // 9: against BCD byte 8
    uint8_t buildMonth = 0;            // 10: against BCD byte 7
    uint8_t buildDay = 0;              // 11: against BCD byte 6
    uint8_t hardwareKind = 0;          // 12: against byte 4
    uint8_t version = 0;               // 13: against byte 9
    uint8_t variant = 0;               // 14: against byte 5
    std::array<uint8_t, 6> reserved{}; // 15..20

    static FirmwareSegment FromBytes(const uint8_t *bytes);
    // offset + length without wrapping.
    uint64_t End() const { return uint64_t(offset) + uint64_t(length); }
};

// The model's firmware settings, filled by the controller from the model's
// capability file (field names are the file's attribute names) and handed to
// the upgrade by value. The defaults are the values before the file is read.
struct JxFirmwareCaps
{
    uint8_t FirmwareFound = 0;         // the capability file has firmware settings
    uint16_t Enable_LCD = 0;
    uint16_t Enable_DSP = 0;
    uint16_t Enable_FPGA = 0;
    uint16_t Enable_TXC = 0;
    uint16_t Enable_Font = 0;
    uint16_t Enable_MCUFile = 0;
    uint16_t Enable_KernelFile = 0;
    uint16_t Enable_BootFile = 0;
    uint8_t Enable_TXCCheck = 0;       // 1: read back and compare transmitter images
    uint16_t BigPackage_Data_Len = 1024;
    uint16_t SendUnit_Len = 1024;      // chunk of the read-back
    uint16_t Firmware_CommMode = 7;    // communication modes that allow an upgrade
    uint32_t Firmware_MCUSignal = 0;
    uint32_t Firmware_MCUAddr = 0;
    uint32_t Firmware_DSPAddr = 0;
    uint16_t Firmware_DSPSector = 0;
    uint32_t Firmware_FPGA1Addr = 0;
    uint32_t Firmware_FPGA2Addr = 0;
    uint32_t Firmware_LCDSignal = 0;
    uint32_t Firmware_LCDAddr = 0;
    uint32_t Firmware_FontSignal = 0;
    uint32_t Firmware_FontAddr = 0;
    uint8_t TxcFound = 0;              // the transmitter card settings below are present
    uint32_t PARA1_Addr = 0;           // transmitter parameter area
    uint16_t PARA1_Sector = 0;         // its size in 4 KB sectors
    uint32_t APP0_Addr = 0;            // transmitter application area
    uint16_t APP0_Sector = 0;          // fewest 4 KB sectors erased before programming
    uint8_t FcgHeaderEnabled = 1;      // 1: images are programmed with their 64-byte header
};

// Reads the first 49 bytes of the file at path into header. 0 when the
// header's device type (bytes 18..19) is deviceType; 1005 when it differs;
// 7200 or 7201 when the header is not one of a firmware file (kind byte,
// format version), whatever its device type; 1004 when the file cannot be
// opened or is shorter than 49 bytes (header then untouched).
int CheckFirmwareFile(const std::wstring &path, uint16_t deviceType, FirmwareHeaderBytes &header);

// True when the segment is for the unit's hardware (segment byte 12 equals
// record byte 4) and at least one version byte differs: segment bytes 9,
// 10, 11 against the BCD record bytes 8, 7, 6, byte 13 against byte 9 and
// byte 14 against byte 5. False for other hardware or equal versions.
bool FirmwareVersionDiffers(FirmwareSegment segment, DeviceInfo info);

// The device file name of parts 10 to 12 ("FMCU", "FKRN", "FBOT"), empty
// for other parts.
std::string FirmwareFileName(uint8_t part);
