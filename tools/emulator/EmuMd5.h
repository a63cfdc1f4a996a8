#pragma once
// The emulator's own MD5 (RFC 1321), kept apart from the program's so that a
// mistake in one cannot be confirmed by the other. The file store feeds it
// chunk by chunk as a file arrives, and keeps the digest of every stored file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

using Md5Digest = std::array<uint8_t, 16>;

class Md5Stream
{
public:
    Md5Stream();
    void update(const uint8_t *data, size_t length);
    // Pads and hands out the digest; the stream starts over afterwards.
    Md5Digest finish();

private:
    void reset();

    uint32_t m_h[4];
    uint64_t m_length = 0;
    uint8_t m_block[64];
};

Md5Digest md5Digest(const uint8_t *data, size_t length);
inline Md5Digest md5Digest(const std::vector<uint8_t> &bytes)
{
    return md5Digest(bytes.data(), bytes.size());
}

} // namespace emu
