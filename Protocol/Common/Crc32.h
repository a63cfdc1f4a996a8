#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 over the reflected polynomial 0xEDB88320 starting from 0 and without
// the final inversion (not the common zlib CRC): firmware files and stored
// user-mode images depend on this variant. Null or empty gives 0.
uint32_t CalcCrc32(const uint8_t *buffer, uint32_t length);

// The same CRC continued over more bytes, so data of any size can be checked
// piece by piece: start with crc 0 and pass each result on.
// UpdateCrc32(UpdateCrc32(0, a, n), b, m) equals CalcCrc32 of a and b joined.
// Null or empty leaves crc as it is.
uint32_t UpdateCrc32(uint32_t crc, const uint8_t *buffer, size_t length);

// The CRC continued over count zero bytes, computed without touching them
// (the state times x^(8 * count) modulo the polynomial), so the holes of a
// sparse file cost nothing. Equals UpdateCrc32 over count zero bytes.
uint32_t UpdateCrc32Zeros(uint32_t crc, uint64_t count);
