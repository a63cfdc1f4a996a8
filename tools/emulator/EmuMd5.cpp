/*
 * Computes MD5 digests incrementally. Md5Stream buffers input into 64-byte blocks and hands each
 * full block to block(), which mixes it into the four 32-bit state words. finish() pads the
 * remainder and writes the state out as 16 bytes. md5Digest runs one stream over a whole buffer.
 * The stream keeps the running byte count and a partial block between calls, so update may be fed
 * chunks of any size before finish.
 */
#include "emulator/EmuMd5.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace emu {
namespace {

// Callers pass shifts of 4 to 23 only, so neither shift reaches 32.
uint32_t rol(uint32_t v, int s) { return (v << s) | (v >> (32 - s)); }

// T[i] from its definition in RFC 1321, computed once.
struct SineTable
{
    uint32_t t[64];
    SineTable()
    {
        for (int i = 0; i < 64; ++i)
            t[i] = uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
    }
};

void block(uint32_t h[4], const uint8_t *p)
{
    // Built on first use; a function-local static is initialized only once, even when several
    // threads get here.
    static const SineTable sine;
    static const int r[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    uint32_t m[16];
    // Message words are read little-endian: bytes 01 02 03 04 give 0x04030201.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(p[i * 4]) | uint32_t(p[i * 4 + 1]) << 8 | uint32_t(p[i * 4 + 2]) << 16 |
               uint32_t(p[i * 4 + 3]) << 24;
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int round = 0; round < 4; ++round) {
        for (int j = 0; j < 16; ++j) {
            const int i = round * 16 + j;
            uint32_t f;
            int g;
            switch (round) {
            case 0: f = (b & c) | (~b & d); g = j; break;
            // g picks the message word for this step; for example, round 1 with j = 1 takes word
            // (5 + 1) % 16 = 6.
            case 1: f = (d & b) | (~d & c); g = (5 * j + 1) % 16; break;
            case 2: f = b ^ c ^ d; g = (3 * j + 5) % 16; break;
            default: f = c ^ (b | ~d); g = (7 * j) % 16; break;
            }
            // The four registers rotate each step, and b is the only freshly computed value.
            const uint32_t tmp = d;
            d = c;
            c = b;
            b = b + rol(a + f + sine.t[i] + m[g], r[round][j % 4]);
            a = tmp;
        }
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
}

} // namespace

Md5Stream::Md5Stream()
{
    reset();
}

void Md5Stream::reset()
{
    m_h[0] = 0x67452301;
    m_h[1] = 0xefcdab89;
    m_h[2] = 0x98badcfe;
    m_h[3] = 0x10325476;
    m_length = 0;
}

void Md5Stream::update(const uint8_t *data, size_t length)
{
    if (length == 0)
        return;
    // Counts the bytes already buffered, taken before m_length grows. With 60 buffered and 10 new,
    // 4 bytes complete the block and the remaining 6 go to the start of m_block.
    size_t used = size_t(m_length % 64);
    m_length += length;
    if (used != 0) {
        const size_t take = std::min(length, 64 - used);
        std::memcpy(m_block + used, data, take);
        data += take;
        length -= take;
        used += take;
        if (used < 64)
            return;
        block(m_h, m_block);
    }
    for (; length >= 64; data += 64, length -= 64)
        block(m_h, data);
    std::memcpy(m_block, data, length);
}

Md5Digest Md5Stream::finish()
{
    // Tail, the 0x80 byte, zeros and the 64-bit bit length: one or two blocks.
    uint8_t tail[128] = {};
    const size_t rest = size_t(m_length % 64);
    std::memcpy(tail, m_block, rest);
    tail[rest] = 0x80;
    // Below 56, the 0x80 byte and the 8 length bytes fit in one block: with rest 55, 0x80 goes at
    // 55 and the length at 56..63. From 56 on they spill into a second block, with the length at
    // 120..127.
    const size_t tailBlocks = rest < 56 ? 1 : 2;
    // The bit count is stored little-endian in the last 8 bytes of the padding.
    const uint64_t bits = m_length * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailBlocks * 64 - 8 + i] = uint8_t(bits >> (8 * i));
    for (size_t i = 0; i < tailBlocks; ++i)
        block(m_h, tail + 64 * i);

    Md5Digest out{};
    for (int i = 0; i < 16; ++i)
        out[i] = uint8_t(m_h[i / 4] >> (8 * (i % 4)));
    // Resets the state, so the same stream can hash new data.
    reset();
    return out;
}

Md5Digest md5Digest(const uint8_t *data, size_t length)
{
    Md5Stream stream;
    stream.update(data, length);
    return stream.finish();
}

} // namespace emu
