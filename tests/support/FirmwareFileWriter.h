#pragma once
// Writes ".kyr" firmware files for tests, laid out by hand from the format
// (not with the program's own reader): a 49-byte header, 21-byte segment
// records, the segment data and a trailing CRC-32 over everything before
// it. Every field can be set to a wrong value, so tests can build broken
// files as easily as good ones.
//
//   header   0 kind, 1 format version, 2 flags, 3..17 zero, 18 u16 device
//            type, 20 version text (8), 28 creation time text (19), 47 u16
//            segment count
//   record   0 part, 1 u32 length, 5 u32 offset, 9..14 version bytes,
//            15..20 zero
//
// Data is placed after the records, segment by segment in record order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct FirmwareSegmentLayout
{
    uint8_t part = 0;
    std::vector<uint8_t> data;
    // Segment record bytes 9..14: build year, month, day (plain numbers),
    // hardware kind, version, variant.
    std::array<uint8_t, 6> version{};
    // Written instead of the real length or offset when set.
    std::optional<uint32_t> lengthOverride;
    std::optional<uint32_t> offsetOverride;
};

struct FirmwareFileLayout
{
    uint8_t kind = 2;
    uint8_t formatVersion = 0x10;
    uint8_t flags = 0;                  // bit 7: compare versions
    uint16_t deviceType = 0;
    std::string versionText = "V1.0.0";
    std::string createdText = "2024-06-15 13:45:30";
    std::optional<uint16_t> segmentCountOverride;
    std::vector<FirmwareSegmentLayout> segments;
    bool withCrc = true;                // append the CRC-32 of bytes 0 .. E-1
    std::vector<uint8_t> trailing;      // bytes after the CRC (or after the data)
};

// The file's bytes.
std::vector<uint8_t> buildFirmwareFile(const FirmwareFileLayout &layout);
// Writes bytes to path; false on any failure.
bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

// The CRC of the firmware files: reflected polynomial 0xEDB88320, starting
// from 0, no final inversion. Written here on its own so the program's
// CRC-32 is checked against something else.
uint32_t firmwareCrc(const uint8_t *data, size_t size);

// A transmitter-card segment with its 64-byte image header: bytes 31..34
// hold declaredLength (the image's size unless a test wants another), the
// rest of the header is 0xEE, then the image.
std::vector<uint8_t> txImageWithHeader(const std::vector<uint8_t> &image, std::optional<uint32_t> declaredLength = {});

} // namespace testsupport
