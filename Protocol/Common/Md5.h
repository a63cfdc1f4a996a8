#pragma once
// Incremental MD5 digest (RFC 1321).
//
// Device file transfers prove every file with an MD5 of its bytes. The digest
// is computed chunk by chunk while the file travels, so no second pass over
// the data is needed: Reset once, Update with every chunk in order, Digest once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Md5
{
public:
    static constexpr size_t kDigestSize = 16;
    using DigestBytes = std::array<uint8_t, kDigestSize>;

    Md5();

    // Back to the initial state: the four chaining words of RFC 1321, count 0.
    void Reset();

    // Adds length bytes. A null pointer with length 0 is allowed.
    void Update(const uint8_t *data, size_t length);

    // Pads the message and hands out the 16 digest bytes in RFC 1321 order
    // (state words low byte first). The object must be Reset before reuse.
    DigestBytes Digest();

    // Convenience: digest of one buffer.
    static DigestBytes Of(const uint8_t *data, size_t length);

    // The digest as 32 lower-case hexadecimal digits (the RFC's test-suite form).
    static std::string ToHex(const DigestBytes &digest);

private:
    void Transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_bitCount;
    uint8_t m_buffer[64];
    DigestBytes m_digest;
};
