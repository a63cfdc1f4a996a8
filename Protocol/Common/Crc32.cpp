#include "Protocol/Common/Crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

} // namespace

uint32_t CalcCrc32(const uint8_t *buffer, uint32_t length)
{
    if (buffer == nullptr || length == 0)
        return 0;
    uint32_t crc = 0;
    for (uint32_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ kCrcTable[(crc ^ buffer[i]) & 0xFF];
    return crc;
}
