#pragma once
// The emulator's own MD5 (RFC 1321), kept apart from the program's so that a
// mistake in one cannot be confirmed by the other. One-shot only: the file
// store hashes whole files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

std::array<uint8_t, 16> md5Digest(const uint8_t *data, size_t length);
inline std::array<uint8_t, 16> md5Digest(const std::vector<uint8_t> &bytes)
{
    return md5Digest(bytes.data(), bytes.size());
}

} // namespace emu
