#include "Protocol/Common/Crc32.h"

#include <array>

namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 is the byte-wise table of the polynomial; table k advances a byte
// through k further zero bytes, so eight bytes are folded in one step
// ("slicing by 8"). Firmware files are checked whole, and this keeps that
// check well below the time it takes to read them.
constexpr CrcTables makeCrcTables()
{
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        tables[0][i] = c;
    }
    for (size_t t = 1; t < tables.size(); ++t)
        for (uint32_t i = 0; i < 256; ++i)
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
    return tables;
}

constexpr CrcTables kCrcTables = makeCrcTables();

// Polynomial arithmetic modulo the CRC polynomial, in the reflected bit
// order of the register: bit 31 is x^0. a times b:
constexpr uint32_t multiplyModPoly(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m)
            product ^= b;
        b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
    }
    return product;
}

// x^(2^k) for k = 0 .. 66: enough for 2^64 - 1 zero bytes (x^(8 * 2^63)).
constexpr std::array<uint32_t, 67> makePowerTable()
{
    std::array<uint32_t, 67> table{};
    table[0] = 1u << 30; // x^1
    for (size_t k = 1; k < table.size(); ++k)
        table[k] = multiplyModPoly(table[k - 1], table[k - 1]);
    return table;
}

constexpr std::array<uint32_t, 67> kPowers = makePowerTable();

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

uint32_t UpdateCrc32(uint32_t crc, const uint8_t *buffer, size_t length)
{
    if (buffer == nullptr)
        return crc;
    const auto &t = kCrcTables;
    const uint8_t *p = buffer;
    for (; length >= 8; length -= 8, p += 8) {
        const uint32_t lo = crc ^ le32(p);
        const uint32_t hi = le32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24]
              ^ t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; length > 0; --length, ++p)
        crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
    return crc;
}

uint32_t CalcCrc32(const uint8_t *buffer, uint32_t length)
{
    return UpdateCrc32(0, buffer, length);
}

uint32_t UpdateCrc32Zeros(uint32_t crc, uint64_t count)
{
    // A zero byte shifts the register by eight places and adds nothing, so
    // count of them multiply it by x^(8 * count); the power is built from
    // the table by the bits of count (x^8 is table entry 3).
    uint32_t power = 1u << 31; // x^0
    for (size_t k = 3; count != 0 && k < kPowers.size(); ++k, count >>= 1)
        if (count & 1)
            power = multiplyModPoly(kPowers[k], power);
    return multiplyModPoly(power, crc);
}
