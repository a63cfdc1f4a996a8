// Texts from files and devices: hexadecimal byte lists (user-mode images in
// the controller file), number lists (capability files), IPv4 addresses
// (settings files, the operator), hex numbers (WiFi module answers), file
// extensions, version texts and the text codec under all of them.

#include "FuzzSupport.h"

#include "JxCore/Records/JxKYRParameterXml.h"
#include "JxCore/Records/VersionText.h"
#include "Protocol/Common/Ipv4.h"
#include "Protocol/Common/JxHelpers.h"

#include <boost/lexical_cast.hpp>

#include <cstring>
#include <string>

using fuzz::FuzzInput;

namespace {

bool isScalarValue(wchar_t c)
{
    const uint32_t v = static_cast<uint32_t>(c);
    return v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
}

// Bytes as wide text, one character per byte (the parsers look at the low
// 8 bits of each character), sometimes as decoded UTF-8 instead.
std::wstring wideOf(const std::string &bytes, bool decode)
{
    if (decode)
        return DecodeUtf8Bytes(bytes.data(), bytes.size());
    std::wstring out;
    for (unsigned char c : bytes)
        out.push_back(static_cast<wchar_t>(c == 0xFF ? 0xFF0C : c)); // 0xFF stands for the full-width comma
    return out;
}

void hexBytes(const std::wstring &text, size_t maxCount)
{
    std::vector<uint8_t> out(3, 0xEE);
    if (!ParseHexBytes(text, out, maxCount)) {
        FUZZ_CHECK(out.empty());
        return;
    }
    FUZZ_CHECK(out.size() <= maxCount);
    // Every text the writer makes reads back as the same bytes.
    std::vector<uint8_t> back;
    FUZZ_CHECK(ParseHexBytes(BytesToHexString(out, L" "), back, maxCount));
    FUZZ_CHECK(back == out);

    const std::vector<uint8_t> image = ParseUserModeDataText(text);
    FUZZ_CHECK(image.size() <= KYR_USERMODE_DATA_SIZE);
}

void intList(const std::wstring &text)
{
    std::vector<uint16_t> tried{7};
    const bool ok = TryParseIntList(text, tried);
    bool threw = false;
    std::vector<uint16_t> list;
    try {
        list = ParseIntList(text);
    } catch (const boost::bad_lexical_cast &) {
        threw = true;
    }
    FUZZ_CHECK(ok != threw);
    FUZZ_CHECK(ok ? tried == list : tried == std::vector<uint16_t>{7});
}

void address(const std::string &bytes)
{
    std::array<uint8_t, 4> narrow{1, 2, 3, 4};
    std::array<uint8_t, 4> wide{1, 2, 3, 4};
    const bool narrowOk = ParseIPv4(bytes, narrow);
    const std::wstring text = wideOf(bytes, false);
    const bool wideOk = ParseIPv4(text, wide);
    FUZZ_CHECK(narrowOk == wideOk && narrow == wide);
    FUZZ_CHECK(IsValidIPv4(text) == wideOk);
    if (!narrowOk) {
        FUZZ_CHECK((narrow == std::array<uint8_t, 4>{1, 2, 3, 4}));
        return;
    }
    // Nothing but four decimal fields and three dots got through.
    FUZZ_CHECK(std::count(bytes.begin(), bytes.end(), '.') == 3);
    FUZZ_CHECK(bytes.find_first_not_of("0123456789.") == std::string::npos);
    const std::string dotted = std::to_string(narrow[0]) + "." + std::to_string(narrow[1]) + "." +
                               std::to_string(narrow[2]) + "." + std::to_string(narrow[3]);
    std::array<uint8_t, 4> again{};
    FUZZ_CHECK(ParseIPv4(dotted, again) && again == narrow);
}

void codec(const std::string &bytes)
{
    const std::wstring wide = DecodeUtf8Bytes(bytes.data(), bytes.size());
    for (wchar_t c : wide)
        FUZZ_CHECK(isScalarValue(c));
    // Valid UTF-8 survives the way there and back unchanged; anything
    // decoded is stable from then on.
    const std::string encoded = EncodeUtf8Bytes(wide.data(), wide.size());
    FUZZ_CHECK(DecodeUtf8Bytes(encoded.data(), encoded.size()) == wide);
    if (wide.find(kReplacementChar) == std::wstring::npos)
        FUZZ_CHECK(encoded == bytes);

    // The named conversions stop at the first NUL and agree with each other.
    const std::string upToNul(bytes.c_str());
    FUZZ_CHECK(Utf8ToWide(bytes) == DecodeUtf8Bytes(upToNul.data(), upToNul.size()));
    FUZZ_CHECK(AnsiToWide(bytes) == Utf8ToWide(bytes));

    // Any wide text, surrogates and out-of-range values included, encodes
    // to UTF-8 that decodes to scalar values only.
    std::wstring raw;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + i, 4);
        raw.push_back(static_cast<wchar_t>(v));
    }
    const std::string out = WideToUtf8(raw);
    FUZZ_CHECK(WideToAnsi(raw) == out);
    for (wchar_t c : Utf8ToWide(out))
        FUZZ_CHECK(isScalarValue(c));
}

void smallTexts(FuzzInput &in, const std::string &bytes)
{
    HexToUInt(bytes);
    const std::wstring path = wideOf(bytes, true);
    const std::wstring extension = GetFileExtension(path);
    FUZZ_CHECK(extension.size() < path.size() || path.empty() || extension.empty());
    FUZZ_CHECK(extension.find_first_of(L"/\\") == std::wstring::npos);

    std::array<uint8_t, 16> block{};
    const std::vector<uint8_t> b = in.bytes(16);
    std::copy(b.begin(), b.end(), block.begin());
    FormatVersionText(block);
    const uint32_t v1 = in.u32();
    const uint32_t v2 = in.u32();
    FormatVersionRecordText(path, v1, v2, in.u32());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t selector = in.byte();
    const uint16_t maxCount = in.u16();
    const std::vector<uint8_t> rest = in.rest();
    const std::string bytes(rest.begin(), rest.end());
    FuzzInput tail(rest.data(), rest.size());
    switch (selector % 5) {
    case 0:
        hexBytes(wideOf(bytes, selector & 0x80), maxCount);
        break;
    case 1:
        intList(wideOf(bytes, selector & 0x80));
        break;
    case 2:
        address(bytes);
        break;
    case 3:
        codec(bytes);
        break;
    default:
        smallTexts(tail, bytes);
        break;
    }
    return 0;
}
