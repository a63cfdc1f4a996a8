#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include "JxCore/Records/JxKYRCustName.h"
#include "Protocol/Common/TextCodec.h"

#include <boost/property_tree/json_parser.hpp>

#include <array>
#include <sstream>

namespace pt = boost::property_tree;

namespace {

// Array names of the four categories, in document order.
const std::array<const wchar_t *, 4> kCategoryArrays = {L"source", L"usermode", L"win", L"crop"};

// "id" of an element: decimal digits only, at most 65535; anything else is
// "not a number" and reads as 65535, which skips the element.
uint16_t ParseNameId(const std::wstring &text)
{
    if (text.empty() || text.size() > 5)
        return 0xFFFF;
    uint32_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return 0xFFFF;
        value = value * 10 + static_cast<uint32_t>(c - L'0');
    }
    return value > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(value);
}

void AppendHex4(std::wstring &out, uint32_t unit)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    out += L"\\u";
    out += digits[(unit >> 12) & 0xF];
    out += digits[(unit >> 8) & 0xF];
    out += digits[(unit >> 4) & 0xF];
    out += digits[unit & 0xF];
}

// The escaping of the property-tree JSON writer, with one change: a character
// beyond U+FFFF becomes a surrogate pair instead of being cut to \uFFFF. Code
// points that are no characters (lone surrogates, beyond U+10FFFF) are written
// as U+FFFD, so the text always reads back.
void AppendEscaped(std::wstring &out, const std::wstring &s)
{
    for (wchar_t wc : s) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c == 0x20 || c == 0x21 || (c >= 0x23 && c <= 0x2E) || (c >= 0x30 && c <= 0x5B)
            || (c >= 0x5D && c <= 0xFF))
            out += wc;
        else if (c == L'\b')
            out += L"\\b";
        else if (c == L'\f')
            out += L"\\f";
        else if (c == L'\n')
            out += L"\\n";
        else if (c == L'\r')
            out += L"\\r";
        else if (c == L'\t')
            out += L"\\t";
        else if (c == L'/')
            out += L"\\/";
        else if (c == L'"')
            out += L"\\\"";
        else if (c == L'\\')
            out += L"\\\\";
        else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            AppendHex4(out, 0xFFFD);
        else if (c > 0xFFFF) {
            const uint32_t v = c - 0x10000;
            AppendHex4(out, 0xD800 + (v >> 10));
            AppendHex4(out, 0xDC00 + (v & 0x3FF));
        } else
            AppendHex4(out, c);
    }
}

bool WriteNode(std::wstring &out, const pt::wptree &node)
{
    if (node.empty()) {
        out += L'"';
        AppendEscaped(out, node.data());
        out += L'"';
        return true;
    }
    if (!node.data().empty())
        return false; // a value and children at once has no JSON form
    const bool isArray = node.count(std::wstring()) == node.size();
    out += isArray ? L'[' : L'{';
    bool first = true;
    for (const auto &child : node) {
        if (!first)
            out += L',';
        first = false;
        if (!isArray) {
            out += L'"';
            AppendEscaped(out, child.first);
            out += L"\":";
        }
        if (!WriteNode(out, child.second))
            return false;
    }
    out += isArray ? L']' : L'}';
    return true;
}

// The JSON reader descends once per nested array or object, so a document
// from a device could nest deep enough to exhaust the stack. "alias.json"
// nests four levels; anything beyond this is refused before parsing.
constexpr std::size_t kMaxJsonDepth = 64;

bool NestsTooDeep(const std::wstring &text)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (inString) {
            if (c == L'\\')
                ++i; // the escaped character cannot end the string
            else if (c == L'"')
                inString = false;
        } else if (c == L'"') {
            inString = true;
        } else if (c == L'[' || c == L'{') {
            if (++depth > kMaxJsonDepth)
                return true;
        } else if ((c == L']' || c == L'}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace

bool CustNamesToJson(CustNameList list, pt::wptree &tree)
{
    std::array<pt::wptree, 4> arrays;
    bool any = false;
    for (const CustNameEntry &entry : list) {
        const unsigned category = entry.category();
        if (category >= arrays.size())
            continue;
        pt::wptree element;
        element.put(L"id", std::to_wstring(entry.id()));
        element.put(L"valid", std::wstring(entry.name.empty() ? L"off" : L"on"));
        element.put(L"name", entry.name);
        arrays[category].push_back(std::make_pair(std::wstring(), element));
        any = true;
    }
    if (!any)
        return false;

    pt::wptree namelist;
    for (size_t i = 0; i < arrays.size(); ++i)
        if (!arrays[i].empty())
            namelist.push_back(std::make_pair(std::wstring(kCategoryArrays[i]), arrays[i]));
    pt::wptree doc;
    doc.put(L"filename", std::wstring(L"alias.json"));
    doc.push_back(std::make_pair(std::wstring(L"namelist"), namelist));
    tree.swap(doc);
    return true;
}

bool JsonToCustNames(pt::wptree tree, CustNameList &list)
{
    const auto filename = tree.get_child_optional(L"filename");
    if (!filename)
        return false;
    if (filename->data() != L"alias.json")
        return true; // another document: nothing of ours in it

    // Collected apart and appended at the end, so the caller's list is never
    // left half-filled.
    CustNameList found;
    for (size_t category = 0; category < kCategoryArrays.size(); ++category) {
        const auto array = tree.get_child_optional(pt::wptree::path_type(std::wstring(L"namelist.") + kCategoryArrays[category], L'.'));
        if (!array)
            continue;
        for (const auto &item : *array) {
            const pt::wptree &element = item.second;
            const auto id = element.get_child_optional(L"id");
            const uint16_t number = id ? ParseNameId(id->data()) : 0xFFFF;
            if (number == 0xFFFF)
                continue;
            const auto valid = element.get_child_optional(L"valid");
            const std::wstring validText = valid ? valid->data() : std::wstring(L"off");
            const auto name = element.get_child_optional(L"name");
            const uint16_t key = static_cast<uint16_t>((number & 0xFF) | (category << 8));
            if (validText == L"off")
                found.emplace_back(key, std::wstring());
            else if (validText == L"on")
                // A name holding what no XML file can hold (a control
                // character, a lone surrogate) is kept with U+FFFD there, as
                // the controller file will keep it.
                found.emplace_back(key, name ? XmlSafeText(name->data()) : std::wstring());
        }
    }
    list.insert(list.end(), found.begin(), found.end());
    return true;
}

bool WriteJsonText(const pt::wptree &tree, std::wstring &text)
{
    std::wstring out;
    if (!WriteNode(out, tree))
        return false;
    out += L'\n';
    text.swap(out);
    return true;
}

bool ReadJsonText(const std::wstring &text, pt::wptree &tree)
{
    if (NestsTooDeep(text))
        return false;
    try {
        std::wistringstream in(text);
        pt::wptree parsed;
        pt::read_json(in, parsed);
        tree.swap(parsed);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool CustNamesToJsonUtf8(const CustNameList &list, std::string &utf8)
{
    pt::wptree tree;
    std::wstring text;
    if (!CustNamesToJson(list, tree) || !WriteJsonText(tree, text))
        return false;
    utf8 = EncodeUtf8Bytes(text.data(), text.size());
    return true;
}

bool JsonUtf8ToCustNames(const std::string &utf8, CustNameList &list)
{
    size_t length = utf8.size();
    while (length > 0 && utf8[length - 1] == '\0')
        --length;
    pt::wptree tree;
    if (!ReadJsonText(DecodeUtf8Bytes(utf8.data(), length), tree))
        return false;
    return JsonToCustNames(std::move(tree), list);
}
