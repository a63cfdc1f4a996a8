#include "Protocol/Common/TextCodec.h"

#include <cstdint>
#include <cstring>

static_assert(sizeof(wchar_t) == 4, "wide texts are expected to hold UTF-32");

namespace {

// Text up to the first NUL, as a C-string conversion would see it.
size_t lengthToNul(const std::string &text)
{
    const size_t nul = text.find('\0');
    return nul == std::string::npos ? text.size() : nul;
}

size_t lengthToNul(const std::wstring &text)
{
    const size_t nul = text.find(L'\0');
    return nul == std::wstring::npos ? text.size() : nul;
}

void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::wstring DecodeUtf8Bytes(const char *data, size_t length, bool *illFormed)
{
    std::wstring out;
    bool replaced = false;
    if (illFormed)
        *illFormed = false;
    if (data == nullptr)
        return out;
    // Every byte gives at most one character: written in place, cut to
    // size at the end. Runs of ASCII, the bulk of every file we read, are
    // copied in a tight loop.
    out.resize(length);
    wchar_t *o = &out[0];
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    size_t i = 0;
    while (i < length) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            // Eight bytes at a time while none of them has its top bit set.
            uint64_t chunk;
            while (i + 8 <= length && (std::memcpy(&chunk, s + i, 8), (chunk & 0x8080808080808080ULL) == 0)) {
                for (int k = 0; k < 8; ++k)
                    o[k] = static_cast<wchar_t>(s[i + k]);
                o += 8;
                i += 8;
            }
            while (i < length && s[i] < 0x80)
                *o++ = static_cast<wchar_t>(s[i++]);
            continue;
        }
        // Well-formed sequences (Unicode table 3-7): the lead byte fixes the
        // number of continuation bytes and the range of the first of them,
        // which excludes overlongs, surrogates and values above U+10FFFF.
        int need;
        unsigned char lo = 0x80, hi = 0xBF;
        uint32_t cp;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            *o++ = kReplacementChar;
            replaced = true;
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool complete = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= length || s[j] < lo || s[j] > hi) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        // An ill-formed part (the lead byte and the continuation bytes that
        // fitted) becomes one replacement; the byte that broke it is read anew.
        *o++ = complete ? static_cast<wchar_t>(cp) : kReplacementChar;
        replaced = replaced || !complete;
        i = j;
    }
    out.resize(static_cast<size_t>(o - out.data()));
    if (illFormed)
        *illFormed = replaced;
    return out;
}

std::string EncodeUtf8Bytes(const wchar_t *data, size_t length)
{
    std::string out;
    if (data == nullptr)
        return out;
    out.reserve(length);
    AppendUtf8Bytes(out, data, length);
    return out;
}

void AppendUtf8Bytes(std::string &out, const wchar_t *data, size_t length)
{
    if (data == nullptr || length == 0)
        return;
    // Plain ASCII, the bulk of every file we write, is copied in one go up to
    // the first other character.
    const size_t start = out.size();
    out.resize(start + length);
    char *ascii = &out[start];
    size_t i = 0;
    for (; i < length && static_cast<uint32_t>(data[i]) < 0x80; ++i)
        ascii[i] = static_cast<char>(data[i]);
    if (i == length)
        return;
    out.resize(start + i);
    for (; i < length; ++i)
        appendUtf8(out, static_cast<uint32_t>(data[i]));
}

std::wstring AnsiToWide(const std::string &text)
{
    return DecodeUtf8Bytes(text.data(), lengthToNul(text));
}

std::string WideToAnsi(const std::wstring &text)
{
    return EncodeUtf8Bytes(text.data(), lengthToNul(text));
}

std::wstring Utf8ToWide(const std::string &text)
{
    return DecodeUtf8Bytes(text.data(), lengthToNul(text));
}

std::string WideToUtf8(const std::wstring &text)
{
    return EncodeUtf8Bytes(text.data(), lengthToNul(text));
}

bool IsXmlChar(wchar_t c)
{
    const auto cp = static_cast<uint32_t>(c);
    if (cp < 0x20)
        return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    if (cp < 0xD800)
        return true;
    if (cp < 0xE000)
        return false;
    if (cp < 0x10000)
        return cp != 0xFFFE && cp != 0xFFFF;
    return cp <= 0x10FFFF;
}

bool MakeXmlSafe(std::wstring &text)
{
    bool replaced = false;
    for (wchar_t &c : text) {
        if (!IsXmlChar(c)) {
            c = kReplacementChar;
            replaced = true;
        }
    }
    return replaced;
}

std::wstring XmlSafeText(std::wstring text)
{
    MakeXmlSafe(text);
    return text;
}
