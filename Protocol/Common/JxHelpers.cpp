#include "Protocol/Common/JxHelpers.h"

#include "Protocol/Common/DebugLog.h"
#include "Protocol/Common/FileReplace.h"

#include <boost/lexical_cast.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cerrno>
#include <cstdlib>
#include <typeinfo>

namespace {

constexpr wchar_t kFullWidthComma = 0xFF0C; // "，"

// Splits at every separator; each one ends a token, so separators in a row or
// at either end give empty tokens. An empty text gives no tokens.
template <typename IsSeparator>
std::vector<std::wstring> splitTokens(const std::wstring &text, IsSeparator isSeparator)
{
    std::vector<std::wstring> tokens;
    if (text.empty())
        return tokens;
    std::wstring current;
    for (wchar_t c : text) {
        if (isSeparator(c)) {
            tokens.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    tokens.push_back(current);
    return tokens;
}

bool isHexSeparator(wchar_t c)
{
    return c == L' ' || c == L',' || c == kFullWidthComma;
}

// The low byte of what strtoul base 16 gives for "0x" followed by the low 8
// bits of each character of a piece: the hex digits up to the first other
// character (none: 0), ULONG_MAX (64 bits) when they do not fit.
uint8_t hexPieceByte(const wchar_t *piece, size_t length)
{
    uint64_t value = 0;
    bool overflow = false;
    for (size_t i = 0; i < length; ++i) {
        const uint32_t c = static_cast<uint32_t>(piece[i]) & 0xFF;
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        if ((value >> 60) != 0)
            overflow = true;
        value = value * 16 + digit;
    }
    return overflow ? 0xFF : static_cast<uint8_t>(value & 0xFF);
}

bool isListSeparator(wchar_t c)
{
    return c == L' ' || c == L',' || c == kFullWidthComma || c == L'.';
}

// One list token: optional sign, then decimal digits 0..65535.
uint16_t parseListToken(const std::wstring &token)
{
    size_t start = 0;
    bool negative = false;
    if (!token.empty() && (token[0] == L'-' || token[0] == L'+')) {
        negative = token[0] == L'-';
        start = 1;
    }
    std::string digits;
    for (size_t i = start; i < token.size(); ++i) {
        // Digits only: lexical_cast alone would also take a second sign.
        if (token[i] < L'0' || token[i] > L'9')
            throw boost::bad_lexical_cast(typeid(std::wstring), typeid(uint16_t));
        digits.push_back(static_cast<char>(token[i]));
    }
    // Throws for an empty text and for values above 65535.
    const uint16_t value = boost::lexical_cast<uint16_t>(digits);
    return negative ? static_cast<uint16_t>(0x10000u - value) : value;
}

} // namespace

// ---- bits and BCD -------------------------------------------------------------

uint8_t BcdToByte(uint8_t b)
{
    return static_cast<uint8_t>((b & 0x0F) + (b >> 4) * 10);
}

uint8_t ByteToBcd(uint8_t v)
{
    return static_cast<uint8_t>((v % 10) + (v / 10) * 16);
}

bool TestBit8(uint8_t value, uint16_t bit)
{
    return bit < 8 && ((value >> bit) & 1) != 0;
}

bool TestBit16(uint16_t value, uint16_t bit)
{
    return bit < 16 && ((value >> bit) & 1) != 0;
}

void SetBit8(uint8_t &value, uint16_t bit, uint8_t on)
{
    if (bit >= 8)
        return;
    if (on == 1)
        value = static_cast<uint8_t>(value | (1u << bit));
    else
        value = static_cast<uint8_t>(value & ~(1u << bit));
}

void SetBit16(uint16_t &value, uint16_t bit, uint8_t on)
{
    if (bit >= 16)
        return;
    if (on == 1)
        value = static_cast<uint16_t>(value | (1u << bit));
    else
        value = static_cast<uint16_t>(value & ~(1u << bit));
}

// ---- hexadecimal and list texts -------------------------------------------------

std::wstring ByteToHexWString(uint8_t b)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    return std::wstring{digits[b >> 4], digits[b & 0x0F]};
}

std::wstring BytesToHexString(const uint8_t *bytes, size_t count, const std::wstring &separator)
{
    std::wstring out;
    if (bytes == nullptr || count == 0)
        return out;
    // Sized once and filled in place: a user mode's image is thousands of bytes.
    static const wchar_t digits[] = L"0123456789ABCDEF";
    const size_t gap = separator.size();
    out.resize(count * 2 + (count - 1) * gap);
    wchar_t *p = &out[0];
    for (size_t i = 0; i < count; ++i) {
        if (i != 0) {
            separator.copy(p, gap);
            p += gap;
        }
        *p++ = digits[bytes[i] >> 4];
        *p++ = digits[bytes[i] & 0x0F];
    }
    return out;
}

std::wstring BytesToHexString(const std::vector<uint8_t> &bytes, const std::wstring &separator)
{
    return BytesToHexString(bytes.data(), bytes.size(), separator);
}

uint32_t HexToUInt(const std::string &text)
{
    // unsigned long is 64 bits here; the value is brought into 32 bits the way
    // a 32-bit strtoul does: out-of-range magnitudes saturate, a "-" negates.
    const char *s = text.c_str();
    const char *p = s;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    errno = 0;
    unsigned long long value = std::strtoull(s, nullptr, 16);
    const bool overflow = errno == ERANGE;
    unsigned long long magnitude = negative ? (0ULL - value) : value;
    if (overflow || magnitude > 0xFFFFFFFFULL)
        return 0xFFFFFFFFu;
    return negative ? static_cast<uint32_t>(0ULL - magnitude) : static_cast<uint32_t>(magnitude);
}

bool ParseHexBytes(const std::wstring &text, std::vector<uint8_t> &out, size_t maxCount)
{
    return ParseHexBytes(text.data(), text.size(), out, maxCount);
}

bool ParseHexBytes(const wchar_t *text, size_t length, std::vector<uint8_t> &out, size_t maxCount)
{
    out.clear();
    if (length == 0)
        return true;
    size_t pieces = 1;
    for (size_t i = 0; i < length; ++i)
        pieces += isHexSeparator(text[i]) ? 1 : 0;
    if (pieces > maxCount)
        return false;
    // Read in place, piece by piece: a user mode's image is thousands of
    // pieces, and a text and a conversion call for each cost most of loading
    // a controller file.
    out.reserve(pieces);
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || isHexSeparator(text[i])) {
            out.push_back(hexPieceByte(text + start, i - start));
            start = i + 1;
        }
    }
    return true;
}

std::vector<uint16_t> ParseIntList(const std::wstring &text)
{
    std::vector<uint16_t> list;
    for (const std::wstring &token : splitTokens(text, isListSeparator))
        list.push_back(parseListToken(token));
    return list;
}

bool TryParseIntList(const std::wstring &text, std::vector<uint16_t> &out)
{
    try {
        std::vector<uint16_t> list = ParseIntList(text);
        out.swap(list);
        return true;
    } catch (...) {
        return false;
    }
}

// ---- files and identifiers ------------------------------------------------------

std::wstring GetFileExtension(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L"/\\");
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || dot < nameStart)
        return std::wstring();
    return path.substr(dot + 1);
}

bool WriteBufferToFile(const uint8_t *bytes, size_t size, const std::string &path)
{
    if (bytes == nullptr && size != 0)
        return false;
    const FileReplaceResult result = ReplaceFileContents(path, bytes, size, false);
    if (result == FileReplaceResult::CannotCreate)
        DebugLine("cant open the file");
    return result == FileReplaceResult::Done;
}

std::wstring NewUuidString()
{
    boost::uuids::random_generator generator;
    return boost::uuids::to_wstring(generator());
}
