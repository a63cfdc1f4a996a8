#include "emulator/Wire.h"

#include <algorithm>

namespace emu {
namespace wire {

namespace {

// Per byte value: how it goes on the wire (one byte, or an escape pair).
struct Escapes
{
    uint8_t lead[256];
    uint8_t code[256];     // 0: the byte goes as it is
    constexpr Escapes() : lead(), code()
    {
        for (int b = 0; b < 256; ++b) {
            lead[b] = uint8_t(b);
            code[b] = 0;
        }
        lead[0x5A] = 0x5B; code[0x5A] = 0x02;
        lead[0x5B] = 0x5B; code[0x5B] = 0x01;
        lead[0xA5] = 0xA6; code[0xA5] = 0x02;
        lead[0xA6] = 0xA6; code[0xA6] = 0x01;
    }
};

// Per pair (escape byte, next byte): the decoded byte, or 0 with `pair` 0
// when the two are no escape pair.
struct Pairs
{
    uint8_t isEscape[256];   // 0x5B and 0xA6
    uint8_t isCode[256];     // 0x01 and 0x02
    constexpr Pairs() : isEscape(), isCode()
    {
        for (int b = 0; b < 256; ++b) {
            isEscape[b] = 0;
            isCode[b] = 0;
        }
        isEscape[0x5B] = 1;
        isEscape[0xA6] = 1;
        isCode[0x01] = 1;
        isCode[0x02] = 1;
    }
};

constexpr Escapes kEscapes;
constexpr Pairs kPairs;

} // namespace

std::vector<uint8_t> stuff(const uint8_t *data, size_t size)
{
    // Worst case first, cut to size after: the loop writes both bytes of
    // every entry and moves on by one or two.
    std::vector<uint8_t> out(2 * size + 1);
    size_t n = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        out[n] = kEscapes.lead[b];
        out[n + 1] = kEscapes.code[b];
        n += kEscapes.code[b] ? 2 : 1;
    }
    out.resize(n);
    return out;
}

bool unstuff(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    out.resize(size);
    size_t n = 0;
    size_t loose = 0;   // escape bytes not followed by 01 or 02
    size_t i = 0;
    for (; i + 1 < size; ++i) {
        const uint8_t b = data[i];
        const uint8_t next = data[i + 1];
        const uint8_t pair = kPairs.isEscape[b] & kPairs.isCode[next];
        // 5B 02 -> 5A, A6 02 -> A5; with 01 the escape byte itself.
        out[n++] = uint8_t(b - (pair & (next >> 1)));
        loose += kPairs.isEscape[b] & (pair ^ 1);
        i += pair;
    }
    if (i < size) {
        loose += kPairs.isEscape[data[i]];
        out[n++] = data[i];
    }
    out.resize(n);
    return loose == 0;
}

uint8_t xorOf(const uint8_t *data, size_t size)
{
    uint8_t x = 0;
    for (size_t i = 0; i < size; ++i)
        x ^= data[i];
    return x;
}

std::vector<uint8_t> frame(const std::vector<uint8_t> &packet, bool withStart)
{
    std::vector<uint8_t> out;
    const std::vector<uint8_t> body = stuff(packet.data(), packet.size());
    out.reserve(body.size() + kStartRun + 1);
    if (withStart)
        out.insert(out.end(), kStartRun, kFrameStart);
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(kFrameEnd);
    return out;
}

std::vector<std::vector<uint8_t>> FrameSplitter::feed(const uint8_t *data, size_t size)
{
    std::vector<std::vector<uint8_t>> frames;
    m_buffer.insert(m_buffer.end(), data, data + size);
    auto begin = m_buffer.begin();
    for (;;) {
        auto end = std::find(begin, m_buffer.end(), kFrameEnd);
        if (end == m_buffer.end())
            break;
        frames.emplace_back(begin, end + 1);
        begin = end + 1;
    }
    m_buffer.erase(m_buffer.begin(), begin);
    if (m_buffer.size() > kMaxPending)
        m_buffer.clear();
    return frames;
}

} // namespace wire
} // namespace emu
