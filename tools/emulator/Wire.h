#pragma once
// The emulator's own view of the wire: frame bytes, byte stuffing, the XOR
// check byte and a splitter that cuts a byte stream into frames. Written
// apart from the program's protocol library on purpose, so a misreading of
// the format on one side shows up as a failed exchange instead of passing
// on both.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {
namespace wire {

constexpr uint8_t kFrameStart = 0xA5;    // eight of them open a frame
constexpr uint8_t kFrameEnd = 0x5A;      // one closes it
constexpr size_t kStartRun = 8;
constexpr size_t kHeaderSize = 10;       // destination, source, 0x10, seq, type, port, 0, command
constexpr size_t kMaxPacket = 65536;     // header + payload + check byte

// Replaces 0x5A, 0x5B, 0xA5 and 0xA6 by their two-byte escapes.
std::vector<uint8_t> stuff(const uint8_t *data, size_t size);

// Undoes stuff(). Returns false when an escape byte is followed by anything
// but 0x01 or 0x02 (a sender that stuffs correctly never does that); the
// output then holds the bytes copied as they came.
bool unstuff(const uint8_t *data, size_t size, std::vector<uint8_t> &out);

uint8_t xorOf(const uint8_t *data, size_t size);

// Eight start bytes (or none), the stuffed packet, one end byte.
std::vector<uint8_t> frame(const std::vector<uint8_t> &packet, bool withStart = true);

inline uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void putLe16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void putLe32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Cuts a byte stream (TCP, the pseudo-terminal) into frames: every chunk up
// to and including a 0x5A is one frame. Bytes after the last 0x5A wait for
// the next feed. A stream that runs past kMaxPending bytes without an end
// byte is thrown away, so a confused peer cannot grow the buffer forever.
class FrameSplitter
{
public:
    static constexpr size_t kMaxPending = 4 * kMaxPacket;

    std::vector<std::vector<uint8_t>> feed(const uint8_t *data, size_t size);
    size_t pending() const { return m_buffer.size(); }
    void clear() { m_buffer.clear(); }

private:
    std::vector<uint8_t> m_buffer;
};

} // namespace wire
} // namespace emu
