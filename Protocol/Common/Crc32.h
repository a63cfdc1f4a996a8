#pragma once

#include <cstdint>

// CRC-32 over the reflected polynomial 0xEDB88320 starting from 0 and without
// the final inversion (not the common zlib CRC): firmware files and stored
// user-mode images depend on this variant. Null or empty gives 0.
uint32_t CalcCrc32(const uint8_t *buffer, uint32_t length);
