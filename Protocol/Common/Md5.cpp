/*
 * Computes MD5 incrementally. Update gathers bytes into the 64-byte m_buffer and runs Transform on
 * each full block, taken from the buffer or straight from the caller's data, while m_bitCount
 * counts every byte added. Digest feeds the padding and the 8-byte length through Update itself,
 * so the last blocks take the same path, then writes the four state words out low byte first.
 */
#include "Protocol/Common/Md5.h"

#include <cstring>

namespace {

// n must lie in 1..31, since a shift by 32 is undefined for a 32-bit value; the steps only use 4
// to 23.
inline uint32_t rotl(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

// Reads four bytes as a little-endian word whatever the host's byte order, as MD5 requires for the
// message words.
inline uint32_t load32le(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Round functions 1, 3 and 4 in the forms with the shortest dependency on
// the newest state word (b): F as a select, H as plain XOR, I as RFC 1321.
inline uint32_t f1(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
inline uint32_t f3(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
inline uint32_t f4(uint32_t b, uint32_t c, uint32_t d) { return c ^ (b | ~d); }

} // namespace

// One step: a = b + ((a + f(b, c, d) + x[k] + T[i]) <<< s), with the
// sine-derived constants T[i] = floor(2^32 * |sin(i + 1)|) written in. The
// sum that does not wait for b (the word just computed) is formed first.
#define KYR_MD5_STEP(f, a, b, c, d, xk, t, s)                                                                 \
    a += (xk) + (t);                                                                                           \
    a += f(b, c, d);                                                                                           \
    a = rotl(a, s) + (b)
// Round 2's select has no bit in both halves, so its half without b is added
// ahead as well.
#define KYR_MD5_STEP2(a, b, c, d, xk, t, s)                                                                   \
    a += (xk) + (t) + (c & ~d);                                                                                \
    a += (b & d);                                                                                              \
    a = rotl(a, s) + (b)

Md5::Md5() { Reset(); }

// Digest leaves the state and count padded, so Reset is what makes the object usable again;
// clearing m_buffer and m_digest also drops the last message's bytes.
void Md5::Reset()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_bitCount = 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_digest.fill(0);
}

void Md5::Transform(const uint8_t block[64])
{
    // Decodes the block into sixteen words first, since rounds 2 to 4 read them out of order.
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = load32le(block + 4 * i);

    // Works on copies; the state changes only at the end, where each copy is added back to the
    // word it came from.
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

    KYR_MD5_STEP(f1, a, b, c, d, x[0], 0xd76aa478, 7);
    KYR_MD5_STEP(f1, d, a, b, c, x[1], 0xe8c7b756, 12);
    KYR_MD5_STEP(f1, c, d, a, b, x[2], 0x242070db, 17);
    KYR_MD5_STEP(f1, b, c, d, a, x[3], 0xc1bdceee, 22);
    KYR_MD5_STEP(f1, a, b, c, d, x[4], 0xf57c0faf, 7);
    KYR_MD5_STEP(f1, d, a, b, c, x[5], 0x4787c62a, 12);
    KYR_MD5_STEP(f1, c, d, a, b, x[6], 0xa8304613, 17);
    KYR_MD5_STEP(f1, b, c, d, a, x[7], 0xfd469501, 22);
    KYR_MD5_STEP(f1, a, b, c, d, x[8], 0x698098d8, 7);
    KYR_MD5_STEP(f1, d, a, b, c, x[9], 0x8b44f7af, 12);
    KYR_MD5_STEP(f1, c, d, a, b, x[10], 0xffff5bb1, 17);
    KYR_MD5_STEP(f1, b, c, d, a, x[11], 0x895cd7be, 22);
    KYR_MD5_STEP(f1, a, b, c, d, x[12], 0x6b901122, 7);
    KYR_MD5_STEP(f1, d, a, b, c, x[13], 0xfd987193, 12);
    KYR_MD5_STEP(f1, c, d, a, b, x[14], 0xa679438e, 17);
    KYR_MD5_STEP(f1, b, c, d, a, x[15], 0x49b40821, 22);

    // Round 2 takes the words at (1 + 5i) mod 16: 1, 6, 11, 0, 5, and so on.
    KYR_MD5_STEP2(a, b, c, d, x[1], 0xf61e2562, 5);
    KYR_MD5_STEP2(d, a, b, c, x[6], 0xc040b340, 9);
    KYR_MD5_STEP2(c, d, a, b, x[11], 0x265e5a51, 14);
    KYR_MD5_STEP2(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    KYR_MD5_STEP2(a, b, c, d, x[5], 0xd62f105d, 5);
    KYR_MD5_STEP2(d, a, b, c, x[10], 0x02441453, 9);
    KYR_MD5_STEP2(c, d, a, b, x[15], 0xd8a1e681, 14);
    KYR_MD5_STEP2(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    KYR_MD5_STEP2(a, b, c, d, x[9], 0x21e1cde6, 5);
    KYR_MD5_STEP2(d, a, b, c, x[14], 0xc33707d6, 9);
    KYR_MD5_STEP2(c, d, a, b, x[3], 0xf4d50d87, 14);
    KYR_MD5_STEP2(b, c, d, a, x[8], 0x455a14ed, 20);
    KYR_MD5_STEP2(a, b, c, d, x[13], 0xa9e3e905, 5);
    KYR_MD5_STEP2(d, a, b, c, x[2], 0xfcefa3f8, 9);
    KYR_MD5_STEP2(c, d, a, b, x[7], 0x676f02d9, 14);
    KYR_MD5_STEP2(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Round 3 takes the words at (5 + 3i) mod 16: 5, 8, 11, 14, 1, and so on.
    KYR_MD5_STEP(f3, a, b, c, d, x[5], 0xfffa3942, 4);
    KYR_MD5_STEP(f3, d, a, b, c, x[8], 0x8771f681, 11);
    KYR_MD5_STEP(f3, c, d, a, b, x[11], 0x6d9d6122, 16);
    KYR_MD5_STEP(f3, b, c, d, a, x[14], 0xfde5380c, 23);
    KYR_MD5_STEP(f3, a, b, c, d, x[1], 0xa4beea44, 4);
    KYR_MD5_STEP(f3, d, a, b, c, x[4], 0x4bdecfa9, 11);
    KYR_MD5_STEP(f3, c, d, a, b, x[7], 0xf6bb4b60, 16);
    KYR_MD5_STEP(f3, b, c, d, a, x[10], 0xbebfbc70, 23);
    KYR_MD5_STEP(f3, a, b, c, d, x[13], 0x289b7ec6, 4);
    KYR_MD5_STEP(f3, d, a, b, c, x[0], 0xeaa127fa, 11);
    KYR_MD5_STEP(f3, c, d, a, b, x[3], 0xd4ef3085, 16);
    KYR_MD5_STEP(f3, b, c, d, a, x[6], 0x04881d05, 23);
    KYR_MD5_STEP(f3, a, b, c, d, x[9], 0xd9d4d039, 4);
    KYR_MD5_STEP(f3, d, a, b, c, x[12], 0xe6db99e5, 11);
    KYR_MD5_STEP(f3, c, d, a, b, x[15], 0x1fa27cf8, 16);
    KYR_MD5_STEP(f3, b, c, d, a, x[2], 0xc4ac5665, 23);

    // Round 4 takes the words at 7i mod 16: 0, 7, 14, 5, 12, and so on.
    KYR_MD5_STEP(f4, a, b, c, d, x[0], 0xf4292244, 6);
    KYR_MD5_STEP(f4, d, a, b, c, x[7], 0x432aff97, 10);
    KYR_MD5_STEP(f4, c, d, a, b, x[14], 0xab9423a7, 15);
    KYR_MD5_STEP(f4, b, c, d, a, x[5], 0xfc93a039, 21);
    KYR_MD5_STEP(f4, a, b, c, d, x[12], 0x655b59c3, 6);
    KYR_MD5_STEP(f4, d, a, b, c, x[3], 0x8f0ccc92, 10);
    KYR_MD5_STEP(f4, c, d, a, b, x[10], 0xffeff47d, 15);
    KYR_MD5_STEP(f4, b, c, d, a, x[1], 0x85845dd1, 21);
    KYR_MD5_STEP(f4, a, b, c, d, x[8], 0x6fa87e4f, 6);
    KYR_MD5_STEP(f4, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    KYR_MD5_STEP(f4, c, d, a, b, x[6], 0xa3014314, 15);
    KYR_MD5_STEP(f4, b, c, d, a, x[13], 0x4e0811a1, 21);
    KYR_MD5_STEP(f4, a, b, c, d, x[4], 0xf7537e82, 6);
    KYR_MD5_STEP(f4, d, a, b, c, x[11], 0xbd3af235, 10);
    KYR_MD5_STEP(f4, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    KYR_MD5_STEP(f4, b, c, d, a, x[9], 0xeb86d391, 21);

    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

#undef KYR_MD5_STEP
#undef KYR_MD5_STEP2

void Md5::Update(const uint8_t *data, size_t length)
{
    // A null pointer or zero length adds nothing and leaves the count as it was.
    if (!data || length == 0)
        return;
    // Bytes already waiting in m_buffer: the byte count modulo 64, read before the count grows.
    size_t used = size_t((m_bitCount >> 3) & 63);
    m_bitCount += uint64_t(length) << 3;

    size_t free = 64 - used;
    // Example: with 60 bytes waiting and 10 added, free is 4. Those 4 complete the buffer, which
    // is transformed; no whole block follows, so the remaining 6 bytes go to the start of the
    // buffer.
    if (length >= free) {
        std::memcpy(m_buffer + used, data, free);
        Transform(m_buffer);
        size_t i = free;
        // Whole blocks are transformed in place from the caller's data, with no copy into
        // m_buffer.
        for (; i + 64 <= length; i += 64)
            Transform(data + i);
        used = 0;
        data += i;
        length -= i;
    }
    std::memcpy(m_buffer + used, data, length);
}

Md5::DigestBytes Md5::Digest()
{
    // The length is taken before padding, because the Update calls below add the padding to
    // m_bitCount too.
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = uint8_t(m_bitCount >> (8 * i));

    // One 0x80 byte, zeros up to 56 mod 64, then the bit length of the message.
    static const uint8_t padding[64] = {0x80};
    size_t used = size_t((m_bitCount >> 3) & 63);
    // Brings the byte count to 56 modulo 64 with at least one byte, the 0x80. With 3 bytes waiting
    // it pads with 53, with 60 waiting it pads with 60, so the 8 length bytes then end a block
    // exactly and Update transforms it.
    size_t padLength = used < 56 ? 56 - used : 120 - used;
    Update(padding, padLength);
    Update(lengthBytes, 8);

    // State word i gives digest bytes 4i to 4i + 3, low byte first.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m_digest[4 * i + j] = uint8_t(m_state[i] >> (8 * j));
    // Returns a copy; m_digest keeps the value until the next Reset.
    return m_digest;
}

Md5::DigestBytes Md5::Of(const uint8_t *data, size_t length)
{
    Md5 md5;
    md5.Update(data, length);
    return md5.Digest();
}

// Each byte gives its high nibble first, so 0x0a becomes "0a"; 16 bytes always give 32 characters.
std::string Md5::ToHex(const DigestBytes &digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (uint8_t b : digest) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}
