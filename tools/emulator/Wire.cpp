#include "emulator/Wire.h"

#include <algorithm>

namespace emu {
namespace wire {

std::vector<uint8_t> stuff(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> out;
    out.reserve(size + size / 8 + 4);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        switch (b) {
        case 0x5A: out.push_back(0x5B); out.push_back(0x02); break;
        case 0x5B: out.push_back(0x5B); out.push_back(0x01); break;
        case 0xA5: out.push_back(0xA6); out.push_back(0x02); break;
        case 0xA6: out.push_back(0xA6); out.push_back(0x01); break;
        default: out.push_back(b); break;
        }
    }
    return out;
}

bool unstuff(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    out.clear();
    out.reserve(size);
    bool clean = true;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if ((b == 0x5B || b == 0xA6) && i + 1 < size && (data[i + 1] == 0x01 || data[i + 1] == 0x02)) {
            const bool two = data[i + 1] == 0x02;
            if (b == 0x5B)
                out.push_back(two ? 0x5A : 0x5B);
            else
                out.push_back(two ? 0xA5 : 0xA6);
            ++i;
            continue;
        }
        if (b == 0x5B || b == 0xA6)
            clean = false;
        out.push_back(b);
    }
    return clean;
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
