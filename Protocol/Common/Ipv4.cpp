/*
 * Parses strict dotted IPv4 text for both narrow and wide strings through one template. It walks
 * four fields and writes the output only after the whole text passes.
 */
#include "Protocol/Common/Ipv4.h"

namespace {

template <typename Char>
bool parseIPv4(const std::basic_string<Char> &text, std::array<uint8_t, 4> &out)
{
    std::array<uint8_t, 4> bytes{};
    size_t pos = 0;
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (pos >= text.size() || text[pos] != Char('.'))
                return false;
            ++pos;
        }
        unsigned value = 0;
        size_t digits = 0;
        while (pos < text.size() && text[pos] >= Char('0') && text[pos] <= Char('9')) {
            value = value * 10 + unsigned(text[pos] - Char('0'));
            ++pos;
            // A fourth digit fails at once, so "0255" is refused and value never exceeds 999,
            // while "001" still reads as 1.
            if (++digits > 3)
                return false;
        }
        if (digits == 0 || value > 255)
            return false;
        bytes[field] = uint8_t(value);
    }
    // Anything after the fourth field, as in "1.2.3.4.", fails.
    if (pos != text.size())
        return false;
    out = bytes;
    return true;
}

} // namespace

bool ParseIPv4(const std::wstring &text, std::array<uint8_t, 4> &out)
{
    return parseIPv4(text, out);
}

bool ParseIPv4(const std::string &text, std::array<uint8_t, 4> &out)
{
    return parseIPv4(text, out);
}
