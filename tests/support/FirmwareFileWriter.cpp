/*
 * Builds firmware test files byte by byte. buildFirmwareFile sizes one zeroed buffer for the
 * header, records and data, fills the fields with little-endian helpers, then appends a CRC over
 * everything so far, followed by any trailing bytes. writeFile saves the result, and
 * txImageWithHeader prepares transmitter segment data.
 */
#include "support/FirmwareFileWriter.h"

#include <algorithm>
#include <fstream>

namespace testsupport {

namespace {

// Little-endian, low byte first, so 0x1234 at offset 18 becomes 0x34 then 0x12.
void put16(std::vector<uint8_t> &out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// Copies at most width characters: shorter text leaves the rest zero from the initial fill, and
// longer text is cut off.
void putText(std::vector<uint8_t> &out, size_t at, size_t width, const std::string &text)
{
    for (size_t i = 0; i < width && i < text.size(); ++i)
        out[at + i] = uint8_t(text[i]);
}

} // namespace

uint32_t firmwareCrc(const uint8_t *data, size_t size)
{
    uint32_t crc = 0;
    // Table-free reflected CRC: each byte is XORed into the low bits, then eight shift steps apply
    // the polynomial whenever the dropped bit was 1.
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

std::vector<uint8_t> buildFirmwareFile(const FirmwareFileLayout &layout)
{
    const size_t count = layout.segments.size();
    // The header is 49 bytes and each record 21, so two segments put the data at 49 + 42 = 91.
    const size_t dataStart = 49 + 21 * count;
    size_t total = dataStart;
    for (const auto &s : layout.segments)
        total += s.data.size();
    std::vector<uint8_t> out(total, 0);

    out[0] = layout.kind;
    out[1] = layout.formatVersion;
    out[2] = layout.flags;
    put16(out, 18, layout.deviceType);
    putText(out, 20, 8, layout.versionText);
    putText(out, 28, 19, layout.createdText);
    // The override lets a test declare a count that differs from the records actually written.
    put16(out, 47, layout.segmentCountOverride.value_or(uint16_t(count)));

    size_t at = dataStart;
    for (size_t i = 0; i < count; ++i) {
        const FirmwareSegmentLayout &s = layout.segments[i];
        const size_t record = 49 + 21 * i;
        out[record] = s.part;
        put32(out, record + 1, s.lengthOverride.value_or(uint32_t(s.data.size())));
        // Offsets are absolute file positions, accumulated in record order.
        put32(out, record + 5, s.offsetOverride.value_or(uint32_t(at)));
        std::copy(s.version.begin(), s.version.end(), out.begin() + long(record + 9));
        std::copy(s.data.begin(), s.data.end(), out.begin() + long(at));
        at += s.data.size();
    }
    if (layout.withCrc) {
        // The CRC covers the header, records and data, but not the trailing bytes appended below.
        const uint32_t crc = firmwareCrc(out.data(), out.size());
        out.resize(out.size() + 4);
        put32(out, out.size() - 4, crc);
    }
    out.insert(out.end(), layout.trailing.begin(), layout.trailing.end());
    return out;
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    // Closing flushes, so write errors show up in the stream state checked here.
    return bool(file);
}

std::vector<uint8_t> txImageWithHeader(const std::vector<uint8_t> &image, std::optional<uint32_t> declaredLength)
{
    std::vector<uint8_t> out(64, 0xEE);
    // All header bytes except 31..34 stay 0xEE.
    put32(out, 31, declaredLength.value_or(uint32_t(image.size())));
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace testsupport
