#include "Protocol/JxBackendPacket.h"

#include "Protocol/Common/ResultCodes.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Processors with AVX-512 (VBMI2) or AVX2 stuff and unstuff whole vectors
// without a branch per escape; the path is chosen once, at run time, so the
// program still runs on processors that have neither.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KYR_FRAMING_AVX2 1
#define KYR_FRAMING_AVX512 1
#include <immintrin.h>
#define KYR_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#define KYR_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi2,bmi2,popcnt")))
#endif

std::atomic<uint8_t> g_ucPacketSeq{0};

namespace {

constexpr uint8_t kEscapeEnd = 0x5B;    // escapes 0x5A (02) and itself (01)
constexpr uint8_t kEscapeStart = 0xA6;  // escapes 0xA5 (02) and itself (01)

uint16_t readLe16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// ---- byte stuffing by table ---------------------------------------------------------
//
// Frames carry arbitrary data, so the escapes are decided per byte without a
// branch the data could defeat: a table gives each byte value its bytes on
// the link. Blocks of bytes (16 with SSE2, else 8 in a machine word) are
// first tested for the bytes that matter; the bytes before the first one go
// out with the block, and the scan goes on right behind it.

inline uint64_t load64(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

#if defined(__SSE2__)

struct Block
{
    static constexpr uint32_t kSize = 16;
    __m128i v;

    explicit Block(const uint8_t *p) : v(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) {}
    void store(uint8_t *p) const { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
    static uint64_t equal(__m128i x, uint8_t b) { return uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(char(b))))); }
    // One bit per byte that is 0x5A, 0x5B, 0xA5 or 0xA6.
    uint64_t framingMarks() const
    {
        return equal(_mm_and_si128(v, _mm_set1_epi8(char(0xFE))), 0x5A) | equal(v, 0xA5) | equal(v, 0xA6);
    }
    // One bit per escape lead (0x5B, 0xA6).
    uint64_t leadMarks() const { return equal(v, kEscapeEnd) | equal(v, kEscapeStart); }
    static uint32_t first(uint64_t marks) { return uint32_t(__builtin_ctzll(marks)); }
};

#else

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// 0x80 in every byte of v that is 0 (the lowest one marked is exact; above
// it a byte may be marked falsely, which only ever shows after a true one).
inline uint64_t zeroBytes(uint64_t v)
{
    return (v - kOnes) & ~v & kHighs;
}

struct Block
{
    static constexpr uint32_t kSize = 8;
    uint64_t v;

    explicit Block(const uint8_t *p) : v(load64(p)) {}
    void store(uint8_t *p) const { std::memcpy(p, &v, sizeof v); }
    uint64_t framingMarks() const
    {
        return zeroBytes((v & ~kOnes) ^ (kOnes * 0x5A)) | zeroBytes(v ^ (kOnes * 0xA5)) |
               zeroBytes(v ^ (kOnes * 0xA6));
    }
    uint64_t leadMarks() const { return zeroBytes(v ^ (kOnes * kEscapeEnd)) | zeroBytes(v ^ (kOnes * kEscapeStart)); }
    static uint32_t first(uint64_t marks) { return uint32_t(__builtin_ctzll(marks)) >> 3; }
};

#endif

struct StuffTable
{
    uint8_t first[256];    // the byte on the link, or the escape's lead
    uint8_t second[256];   // the escape's second byte (only read when extra is 1)
    uint8_t extra[256];    // 1 when the byte travels as two

    constexpr StuffTable() : first(), second(), extra()
    {
        for (int b = 0; b < 256; ++b) {
            first[b] = uint8_t(b);
            second[b] = 0;
            extra[b] = 0;
        }
        const uint8_t escaped[4][3] = {
            {g_ucFrameEnd, kEscapeEnd, 0x02},
            {kEscapeEnd, kEscapeEnd, 0x01},
            {g_ucFrameStart, kEscapeStart, 0x02},
            {kEscapeStart, kEscapeStart, 0x01},
        };
        for (const auto &e : escaped) {
            first[e[0]] = e[1];
            second[e[0]] = e[2];
            extra[e[0]] = 1;
        }
    }
};

struct UnstuffTable
{
    uint8_t lead[256];     // 1 for 0x5B and 0xA6
    uint8_t code[256];     // 1 for the escape codes 0x01 and 0x02

    constexpr UnstuffTable() : lead(), code()
    {
        for (int b = 0; b < 256; ++b) {
            lead[b] = 0;
            code[b] = 0;
        }
        lead[kEscapeEnd] = 1;
        lead[kEscapeStart] = 1;
        code[0x01] = 1;
        code[0x02] = 1;
    }
};

constexpr StuffTable kStuff;
constexpr UnstuffTable kUnstuff;

// Copies whole blocks from in + i to out + n, the bytes before the first
// marked one included, and moves i and n up to that byte: true when one was
// found, false when fewer than a block of bytes are left. out must have room
// for a whole block at n: it has when stuffing (n <= 2 x i, out holds
// 2 x length) and when unstuffing (n <= i, out holds length).
template <class Marks>
bool copyToMark(const uint8_t *in, uint32_t length, uint8_t *out, uint32_t &i, uint32_t &n, Marks marksOf)
{
    while (i + Block::kSize <= length) {
        const Block block(in + i);
        const uint64_t marks = marksOf(block);
        block.store(out + n);
        if (marks != 0) {
            const uint32_t k = Block::first(marks);
            i += k;
            n += k;
            return true;
        }
        i += Block::kSize;
        n += Block::kSize;
    }
    return false;
}

// Stuffs length bytes to out (which holds 2 x length bytes); returns the
// bytes written.
uint32_t stuffPortable(const uint8_t *in, uint32_t length, uint8_t *out)
{
    uint32_t i = 0;
    uint32_t n = 0;
    const auto framing = [](const Block &b) { return b.framingMarks(); };
    while (copyToMark(in, length, out, i, n, framing)) {
        const uint8_t b = in[i++];
        out[n] = kStuff.first[b];
        out[n + 1] = kStuff.second[b];
        n += 2;
    }
    for (; i < length; ++i) {
        const uint8_t b = in[i];
        out[n] = kStuff.first[b];
        out[n + 1] = kStuff.second[b];
        n += 1u + kStuff.extra[b];
    }
    return n;
}

// Undoes the escapes of length bytes to out (which holds length bytes);
// returns the bytes written.
uint32_t unstuffPortable(const uint8_t *in, uint32_t length, uint8_t *out)
{
    uint32_t i = 0;
    uint32_t n = 0;
    const auto leads = [](const Block &b) { return b.leadMarks(); };
    // A lead followed by 01 or 02 is one byte (02 gives the framing byte one
    // below the lead); followed by anything else it is copied and the next
    // byte read on its own. Blocks without a lead are copied whole.
    for (bool block = true; i < length;) {
        if (block && !copyToMark(in, length, out, i, n, leads)) {
            block = false;
            continue;
        }
        const uint8_t b = in[i];
        const uint8_t next = i + 1 < length ? in[i + 1] : 0;
        const uint8_t escape = kUnstuff.lead[b] & kUnstuff.code[next];
        out[n++] = uint8_t(b - (escape & (next >> 1)));
        i += 1u + escape;
    }
    return n;
}

#if defined(KYR_FRAMING_AVX2)

// 48 zero bytes, then 32 of 0xFF: the 32 bytes at kFrom + 48 - k select the
// positions from k on (none for k = 32 .. 48).
alignas(16) constexpr uint8_t kFrom[80] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

KYR_TARGET_AVX2 inline __m256i load256(const uint8_t *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

KYR_TARGET_AVX2 inline __m256i fromPosition(uint32_t k)
{
    return load256(kFrom + 48 - k);
}

KYR_TARGET_AVX2 inline __m256i bytesEqual(__m256i v, uint8_t b)
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(b)));
}

// Index of the lowest set bit, `none` when there is none; no branch.
inline uint32_t lowestOr(uint32_t bits, uint32_t none)
{
    return uint32_t(__builtin_ctzll(uint64_t(bits) | (uint64_t(1) << none)));
}

// The 32 bytes at p with each escape lead followed by 02 lowered by one (the
// byte it stands for); the 01 and 02 themselves are dropped elsewhere.
KYR_TARGET_AVX2 inline __m256i leadsResolved(const uint8_t *p)
{
    const __m256i v = load256(p);
    const __m256i leads = _mm256_or_si256(bytesEqual(v, kEscapeEnd), bytesEqual(v, kEscapeStart));
    return _mm256_add_epi8(v, _mm256_and_si256(leads, bytesEqual(load256(p + 1), 0x02)));
}

// Unstuffing 32 bytes at a time. A byte is dropped when it is 01 or 02 and
// follows a lead (a lead is never 01 or 02, so no chain of escapes depends
// on another). The output is leadsResolved shifted one place further behind
// each dropped byte: the m-th drop (at k) moves everything from output
// position k - m + 1 on to the input m places ahead. A lead at the end of a
// block whose code opens the next one carries that drop over.
KYR_TARGET_AVX2 uint32_t unstuffAvx2(const uint8_t *in, uint32_t length, uint8_t *out)
{
    constexpr uint32_t kStep = 32;
    uint32_t i = 0;
    uint32_t n = 0;
    uint32_t carry = 0;
    // At most 16 drops in a block (they are never next to each other), so
    // the reads reach i + 48; the store of 32 bytes at n <= i stays inside
    // out, which holds length bytes.
    while (i + kStep + 17 <= length) {
        const __m256i v = load256(in + i);
        const __m256i next = load256(in + i + 1);
        const __m256i leads = _mm256_or_si256(bytesEqual(v, kEscapeEnd), bytesEqual(v, kEscapeStart));
        const __m256i two = bytesEqual(next, 0x02);
        const __m256i code = _mm256_or_si256(bytesEqual(next, 0x01), two);
        const uint32_t escapes = uint32_t(_mm256_movemask_epi8(_mm256_and_si256(leads, code)));
        const uint32_t drops = (escapes << 1) | carry;
        carry = escapes >> 31;
        // The first drop without a branch (none: nothing blended in).
        __m256i outv = _mm256_blendv_epi8(_mm256_add_epi8(v, _mm256_and_si256(leads, two)),
                                          leadsResolved(in + i + 1), fromPosition(lowestOr(drops, kStep)));
        uint32_t rest = drops & (drops - 1);
        for (uint32_t m = 2; rest != 0; ++m, rest &= rest - 1)
            outv = _mm256_blendv_epi8(outv, leadsResolved(in + i + m),
                                      fromPosition(uint32_t(__builtin_ctz(rest)) - m + 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + n), outv);
        n += kStep - uint32_t(__builtin_popcount(drops));
        i += kStep;
    }
    i += carry; // the code byte of an escape whose lead ended the last block
    return n + unstuffPortable(in + i, length - i, out + n);
}

#endif

#if defined(KYR_FRAMING_AVX512)

// Unstuffing 64 bytes at a time: the escape leads resolved as in
// leadsResolved, the dropped bytes squeezed out by one compress. The last
// piece is loaded and stored under masks (bytes past the end read as 0,
// which is neither a lead nor a code), so there is no separate tail.
// With kToEnd the input ends before its first 0x5A, found in the same pass;
// bodyLength is set to where it ended.
template <bool kToEnd>
KYR_TARGET_AVX512 uint32_t unstuffAvx512(const uint8_t *in, uint32_t length, uint8_t *out, uint32_t &bodyLength)
{
    const __m512i leadEnd = _mm512_set1_epi8(char(kEscapeEnd));
    const __m512i leadStart = _mm512_set1_epi8(char(kEscapeStart));
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i two = _mm512_set1_epi8(2);
    uint32_t i = 0;
    uint32_t n = 0;
    uint64_t carry = 0;
    while (i < length) {
        const uint32_t left = length - i;
        __m512i v;
        __m512i next;
        if (left > 64) {
            v = _mm512_loadu_si512(in + i);
            next = _mm512_loadu_si512(in + i + 1);
        } else {
            v = _mm512_maskz_loadu_epi8(~uint64_t(0) >> (64 - left), in + i);
            next = _mm512_maskz_loadu_epi8(left > 1 ? ~uint64_t(0) >> (65 - left) : 0, in + i + 1);
        }
        if (kToEnd) {
            const uint64_t ends = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(char(g_ucFrameEnd)));
            if (ends != 0) {
                // Cut the input there and take this piece again (an end
                // byte is never a code, so no escape reaches over it).
                length = i + uint32_t(__builtin_ctzll(ends));
                continue;
            }
        }
        const __mmask64 leads = _mm512_cmpeq_epi8_mask(v, leadEnd) | _mm512_cmpeq_epi8_mask(v, leadStart);
        const __mmask64 twos = _mm512_cmpeq_epi8_mask(next, two);
        const uint64_t escapes = leads & (_mm512_cmpeq_epi8_mask(next, one) | twos);
        const uint64_t drops = (escapes << 1) | carry;
        carry = escapes >> 63;
        const __m512i kept = _mm512_maskz_compress_epi8(~drops, _mm512_mask_sub_epi8(v, leads & twos, v, one));
        const uint32_t taken = left > 64 ? 64 : left;
        const uint32_t count = taken - uint32_t(__builtin_popcountll(drops & (~uint64_t(0) >> (64 - taken))));
        if (left > 64)
            _mm512_storeu_si512(out + n, kept); // n <= i, so 64 bytes fit
        else
            _mm512_mask_storeu_epi8(out + n, count != 0 ? ~uint64_t(0) >> (64 - count) : 0, kept);
        n += count;
        i += taken;
    }
    bodyLength = length;
    return n;
}

// Stuffing 32 bytes at a time into up to 64: each byte is expanded to where
// it lands (one place further per escape before it), the escapes' second
// bytes to the places behind their leads. The last piece is loaded and
// stored under masks.
KYR_TARGET_AVX512 uint32_t stuffAvx512(const uint8_t *in, uint32_t length, uint8_t *out)
{
    const uint64_t evens = 0x5555555555555555ull;
    uint32_t i = 0;
    uint32_t n = 0;
    while (i < length) {
        const uint32_t left = length - i;
        const uint32_t taken = left > 32 ? 32 : left;
        const __m256i v = left >= 32 ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i))
                                     : _mm256_maskz_loadu_epi8(~uint32_t(0) >> (32 - left), in + i);
        // 5A and A5 travel as lead + 02, 5B and A6 as lead + 01.
        const __mmask32 twos = _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8(char(g_ucFrameEnd))) |
                               _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8(char(g_ucFrameStart)));
        const __mmask32 marks = twos |
                                _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8(char(kEscapeEnd))) |
                                _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8(char(kEscapeStart)));
        const __m256i firsts = _mm256_mask_add_epi8(v, twos, v, _mm256_set1_epi8(1));
        const __m256i codes = _mm256_maskz_mov_epi8(marks, _mm256_mask_mov_epi8(_mm256_set1_epi8(1), twos,
                                                                                 _mm256_set1_epi8(2)));
        // Two bits per input byte, "1" for where it lands and "0" for an
        // escape's second byte, the 0s kept only behind marked bytes.
        const uint64_t landing = _pext_u64(evens, evens | (_pdep_u64(marks, evens) << 1));
        const __m512i stuffed = _mm512_or_si512(_mm512_maskz_expand_epi8(landing, _mm512_castsi256_si512(firsts)),
                                                _mm512_maskz_expand_epi8(landing << 1, _mm512_castsi256_si512(codes)));
        const uint32_t count = taken + uint32_t(__builtin_popcount(marks));
        // A frame is built piece by piece, and nothing behind its end may
        // change: a whole store only where the next whole piece (at least 32
        // bytes out) writes over its spare end.
        if (left >= 64)
            _mm512_storeu_si512(out + n, stuffed);
        else
            _mm512_mask_storeu_epi8(out + n, ~uint64_t(0) >> (64 - count), stuffed);
        n += count;
        i += taken;
    }
    return n;
}

#endif

bool pathAvailable(FramingPath path)
{
    switch (path) {
    case FramingPath::Portable:
        return true;
    case FramingPath::Avx2:
#if defined(KYR_FRAMING_AVX2)
        {
            static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
            return has;
        }
#else
        return false;
#endif
    case FramingPath::Avx512:
#if defined(KYR_FRAMING_AVX512)
        {
            static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                    __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
                                    __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
            return has;
        }
#else
        return false;
#endif
    }
    return false;
}

uint32_t stuffWith(FramingPath path, const uint8_t *in, uint32_t length, uint8_t *out)
{
#if defined(KYR_FRAMING_AVX512)
    if (path == FramingPath::Avx512)
        return stuffAvx512(in, length, out);
#endif
    (void)path; // AVX2 has no stuffing of its own: it was no faster than the portable loop
    return stuffPortable(in, length, out);
}

uint32_t unstuffWith(FramingPath path, const uint8_t *in, uint32_t length, uint8_t *out)
{
#if defined(KYR_FRAMING_AVX512)
    if (path == FramingPath::Avx512) {
        uint32_t unused = 0;
        return unstuffAvx512<false>(in, length, out, unused);
    }
#endif
#if defined(KYR_FRAMING_AVX2)
    if (path == FramingPath::Avx2)
        return unstuffAvx2(in, length, out);
#endif
    return unstuffPortable(in, length, out);
}

uint32_t unstuffToEndWith(FramingPath path, const uint8_t *in, uint32_t available, uint8_t *out,
                          uint32_t &bodyLength)
{
#if defined(KYR_FRAMING_AVX512)
    if (path == FramingPath::Avx512)
        return unstuffAvx512<true>(in, available, out, bodyLength);
#endif
    const void *end = available == 0 ? nullptr : std::memchr(in, g_ucFrameEnd, available);
    bodyLength = end == nullptr ? available : uint32_t(static_cast<const uint8_t *>(end) - in);
    return unstuffWith(path, in, bodyLength, out);
}

// The fastest path this processor has, decided once.
FramingPath bestPath()
{
    static const FramingPath best = pathAvailable(FramingPath::Avx512) ? FramingPath::Avx512
                                    : pathAvailable(FramingPath::Avx2) ? FramingPath::Avx2
                                                                       : FramingPath::Portable;
    return best;
}

uint32_t stuffInto(const uint8_t *in, uint32_t length, uint8_t *out)
{
    // A request's header and block header are shorter than one vector; the
    // table does them faster than masked vector steps.
    return stuffWith(length < 32 ? FramingPath::Portable : bestPath(), in, length, out);
}

uint32_t unstuffInto(const uint8_t *in, uint32_t length, uint8_t *out)
{
    return unstuffWith(bestPath(), in, length, out);
}

// Skips leading start bytes and trailing end bytes, then undoes the escapes;
// returns the number of bytes written.
uint32_t unstuff(const uint8_t *frame, uint32_t length, uint8_t *packet)
{
    if (frame == nullptr || length == 0)
        return 0;

    uint32_t start = 0;
    while (start < length && frame[start] == g_ucFrameStart)
        ++start;

    // The body ends at the last byte (from index 1 on) that is not an end
    // byte; when there is none the whole rest of the frame is taken.
    uint32_t bodyLength = length - start;
    for (uint32_t j = length - 1; j >= 1; --j) {
        if (frame[j] != g_ucFrameEnd) {
            bodyLength = j + 1 >= start ? j + 1 - start : 0;
            break;
        }
    }
    return UnstuffBody(frame + start, bodyLength, packet);
}

} // namespace

JxBackendPacket::JxBackendPacket(uint16_t destination, uint16_t expectedSource, uint8_t addressingType,
                                 uint8_t port, uint16_t mode)
    : m_usDestination(destination)
    , m_usExpectedSource(expectedSource)
    , m_ucType(addressingType)
    , m_ucPort(port)
    , m_usMode(mode)
    // The packet keeps the number it took, so its build and its reply check
    // agree even if another packet is made meanwhile; in the one-exchange-at-
    // a-time use this is the counter's current value either way.
    , m_ucSeq(static_cast<uint8_t>(g_ucPacketSeq.fetch_add(1, std::memory_order_relaxed) + 1))
{
}

void JxBackendPacket::Build(uint8_t command, const uint8_t *payload, uint32_t payloadLength, uint8_t *out,
                            uint32_t &outLength) const
{
    out[0] = static_cast<uint8_t>(m_usDestination & 0xFF);
    out[1] = static_cast<uint8_t>(m_usDestination >> 8);
    out[2] = static_cast<uint8_t>(kHostAddress & 0xFF);
    out[3] = static_cast<uint8_t>(kHostAddress >> 8);
    out[4] = 0x10;
    out[5] = m_ucSeq;
    out[6] = m_ucType;
    out[7] = m_ucPort;
    out[8] = 0;
    out[9] = command;
    if (payloadLength != 0 && payload != nullptr)
        std::memcpy(out + kPacketHeaderSize, payload, payloadLength);
    else
        payloadLength = 0;
    out[kPacketHeaderSize + payloadLength] = XorChecksum(out, kPacketHeaderSize + payloadLength);
    outLength = payloadLength + kPacketOverhead;
}

uint32_t JxBackendPacket::BuildFrame(uint8_t command, const uint8_t *head, uint32_t headLength, const uint8_t *data,
                                     uint32_t dataLength, uint8_t *frame) const
{
    uint8_t header[kPacketOverhead];
    uint32_t unused = 0;
    Build(command, nullptr, 0, header, unused); // the XOR byte written here is not used
    std::memset(frame, g_ucFrameStart, kFrameStartCount);
    uint8_t check = XorChecksum(header, kPacketHeaderSize);
    uint32_t n = kFrameStartCount;
    n += stuffInto(header, kPacketHeaderSize, frame + n);
    if (headLength != 0 && head != nullptr) {
        check ^= XorChecksum(head, headLength);
        n += stuffInto(head, headLength, frame + n);
    }
    if (dataLength != 0 && data != nullptr) {
        check ^= XorChecksum(data, dataLength);
        n += stuffInto(data, dataLength, frame + n);
    }
    n += stuffInto(&check, 1, frame + n);
    frame[n++] = g_ucFrameEnd;
    return n;
}

int JxBackendPacket::Check(const uint8_t *reply, uint32_t replyLength, uint8_t expectedCommand, uint8_t *body,
                           uint32_t &bodyLength, uint8_t &status, uint8_t checkSource) const
{
    const int result = CheckHeader(reply, replyLength, expectedCommand, checkSource);
    if (result != RC_OK)
        return result;
    status = reply[10];
    bodyLength = replyLength - kPacketOverhead;
    if (bodyLength != 0 && body != nullptr)
        std::memmove(body, reply + kPacketHeaderSize, bodyLength);
    return RC_OK;
}

int JxBackendPacket::CheckHeader(const uint8_t *reply, uint32_t replyLength, uint8_t expectedCommand,
                                 uint8_t checkSource) const
{
    if (reply == nullptr || replyLength <= kPacketHeaderSize)
        return RC_REPLY_TOO_SHORT;
    if (reply[5] != m_ucSeq)
        return RC_REPLY_SEQUENCE_MISMATCH;
    if (readLe16(reply) != kHostAddress)
        return RC_REPLY_NOT_FOR_HOST;

    const uint16_t source = readLe16(reply + 2);
    const uint8_t type = reply[6];
    const uint8_t port = reply[7];
    if (type == 1 || type == 3) {
        // Bits 12 and 13 of the source carry the unit's port; only the low
        // 12 bits are the address.
        const bool sourceOk = (source & 0x0FFF) == (m_usExpectedSource & 0x0FFF);
        if (m_usMode == 0) {
            if (checkSource && !sourceOk)
                return RC_REPLY_SOURCE_MISMATCH;
        } else if (m_usMode == 1) {
            if (port != m_ucPort)
                return RC_REPLY_SOURCE_MISMATCH;
            if (checkSource && !sourceOk)
                return RC_REPLY_SOURCE_MISMATCH;
        }
    } else {
        if (checkSource && source != m_usExpectedSource)
            return RC_REPLY_SOURCE_MISMATCH;
        if ((type == 0 || type == 8) && port != m_ucPort)
            return RC_REPLY_SOURCE_MISMATCH;
    }

    if (reply[9] != expectedCommand)
        return RC_REPLY_COMMAND_MISMATCH;
    return RC_OK;
}

void StuffBytes(const uint8_t *in, uint32_t length, uint8_t *out, uint32_t &outLength)
{
    outLength = length == 0 ? 0 : stuffInto(in, length, out);
}

void BuildFrame(const uint8_t *packet, uint32_t packetLength, uint8_t *frame, uint32_t &frameLength)
{
    std::memset(frame, g_ucFrameStart, kFrameStartCount);
    uint32_t stuffed = 0;
    StuffBytes(packet, packetLength, frame + kFrameStartCount, stuffed);
    frame[kFrameStartCount + stuffed] = g_ucFrameEnd;
    frameLength = stuffed + kFrameOverhead;
}

uint32_t UnstuffBody(const uint8_t *in, uint32_t length, uint8_t *out)
{
    return unstuffInto(in, length, out);
}

uint32_t UnstuffToFrameEnd(const uint8_t *body, uint32_t available, uint8_t *out, uint32_t &bodyLength)
{
    return unstuffToEndWith(bestPath(), body, available, out, bodyLength);
}

bool FramingPathAvailable(FramingPath path)
{
    return pathAvailable(path);
}

uint32_t StuffWith(FramingPath path, const uint8_t *in, uint32_t length, uint8_t *out)
{
    return pathAvailable(path) ? stuffWith(path, in, length, out) : 0;
}

uint32_t UnstuffWith(FramingPath path, const uint8_t *body, uint32_t length, uint8_t *out)
{
    return pathAvailable(path) ? unstuffWith(path, body, length, out) : 0;
}

uint32_t UnstuffToFrameEndWith(FramingPath path, const uint8_t *body, uint32_t available, uint8_t *out,
                               uint32_t &bodyLength)
{
    bodyLength = 0;
    return pathAvailable(path) ? unstuffToEndWith(path, body, available, out, bodyLength) : 0;
}

void UnstuffFrame(const uint8_t *frame, int16_t length, uint8_t *packet, int16_t &packetLength)
{
    // A negative length (a reply longer than this variant can count) gives
    // nothing rather than a huge unsigned count.
    packetLength = length <= 0 ? 0 : static_cast<int16_t>(unstuff(frame, static_cast<uint32_t>(length), packet));
}

void UnstuffFrame(const uint8_t *frame, uint32_t length, uint8_t *packet, uint32_t &packetLength)
{
    packetLength = unstuff(frame, length, packet);
}

uint8_t XorChecksum(const uint8_t *buffer, uint32_t length)
{
    if (buffer == nullptr)
        return 0;
    uint64_t wide = 0;
    uint32_t i = 0;
    for (; i + 8 <= length; i += 8)
        wide ^= load64(buffer + i);
    uint8_t x = 0;
    for (; i < length; ++i)
        x ^= buffer[i];
    for (int shift = 0; shift < 64; shift += 8)
        x ^= uint8_t(wide >> shift);
    return x;
}
