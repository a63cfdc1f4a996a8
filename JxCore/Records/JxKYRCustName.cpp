#include "JxCore/Records/JxKYRCustName.h"
#include "JxCore/Records/JsonBytes.h"
#include "Protocol/Common/TextCodec.h"

#include <array>
#include <cwchar>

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

// The entries a document holds, by category in document order, each in
// list order; entries of an unknown category are left out.
using CategoryEntries = std::array<std::vector<const CustNameEntry *>, 4>;

bool GroupByCategory(const CustNameList &list, CategoryEntries &groups)
{
    bool any = false;
    for (const CustNameEntry &entry : list) {
        if (entry.category() < groups.size()) {
            groups[entry.category()].push_back(&entry);
            any = true;
        }
    }
    return any;
}

// A tree as the document it stands for: a node with children is an object,
// or an array when none of them has a name.
JsonValue DocumentOf(const pt::wptree &node)
{
    JsonValue value;
    value.text = node.data();
    if (node.empty()) {
        value.kind = JsonValue::Kind::String;
        return value;
    }
    value.kind = node.count(std::wstring()) == node.size() ? JsonValue::Kind::Array : JsonValue::Kind::Object;
    for (const auto &child : node) {
        value.children.push_back(DocumentOf(child.second));
        value.children.back().key = child.first;
    }
    return value;
}

// The document as a property tree, as the library's JSON reader makes it:
// every value a text, array elements without names.
pt::wptree TreeOf(const JsonValue &value)
{
    pt::wptree tree;
    if (value.kind == JsonValue::Kind::String || value.kind == JsonValue::Kind::Literal) {
        tree.data() = value.text;
        return tree;
    }
    for (const JsonValue &child : value.children)
        tree.push_back(std::make_pair(child.key, TreeOf(child)));
    return tree;
}

// The names of an "alias.json" document appended to list; false (list
// unchanged, why set) for a document without "filename" or with another
// one. The program writes "alias.json" and nothing else there, so that
// text alone makes the file ours to read and to replace.
bool NamesOf(const JsonValue &document, CustNameList &list, NameFileReport::Why &why)
{
    const JsonValue *filename = document.member(L"filename");
    if (!filename) {
        why = NameFileReport::Why::NoList;
        return false;
    }
    if (filename->kind != JsonValue::Kind::String || filename->value() != L"alias.json") {
        why = NameFileReport::Why::OtherDocument;
        return false;
    }

    // Collected apart and appended at the end, so the caller's list is never
    // left half-filled.
    CustNameList found;
    const JsonValue *namelist = document.member(L"namelist");
    for (size_t category = 0; namelist && category < kCategoryArrays.size(); ++category) {
        const JsonValue *array = namelist->member(kCategoryArrays[category]);
        if (!array)
            continue;
        for (const JsonValue &element : array->children) {
            const JsonValue *id = element.member(L"id");
            const uint16_t number = id ? ParseNameId(id->value()) : 0xFFFF;
            if (number == 0xFFFF)
                continue;
            const JsonValue *valid = element.member(L"valid");
            const std::wstring validText = valid ? valid->value() : std::wstring(L"off");
            const JsonValue *name = element.member(L"name");
            const uint16_t key = static_cast<uint16_t>((number & 0xFF) | (category << 8));
            if (validText == L"off") {
                found.emplace_back(key, std::wstring());
            } else if (validText == L"on") {
                // A name holding what no XML file can hold (a control
                // character, a lone surrogate, bytes of another encoding)
                // is kept with U+FFFD there, as the controller file will
                // keep it, and with the bytes it was written with, so the
                // processor gets it back as it was.
                const std::wstring text = name ? name->value() : std::wstring();
                found.emplace_back(key, XmlSafeText(text));
                if (name && (!name->exact || found.back().name != text))
                    found.back().token = name->token;
            }
        }
    }
    list.insert(list.end(), found.begin(), found.end());
    return true;
}

} // namespace

bool CustNamesToJson(CustNameList list, pt::wptree &tree)
{
    CategoryEntries groups;
    if (!GroupByCategory(list, groups))
        return false;
    pt::wptree namelist;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].empty())
            continue;
        pt::wptree array;
        for (const CustNameEntry *entry : groups[i]) {
            pt::wptree element;
            element.put(L"id", std::to_wstring(entry->id()));
            element.put(L"valid", std::wstring(entry->name.empty() ? L"off" : L"on"));
            element.put(L"name", entry->name);
            array.push_back(std::make_pair(std::wstring(), element));
        }
        namelist.push_back(std::make_pair(std::wstring(kCategoryArrays[i]), array));
    }
    pt::wptree doc;
    doc.put(L"filename", std::wstring(L"alias.json"));
    doc.push_back(std::make_pair(std::wstring(L"namelist"), namelist));
    tree.swap(doc);
    return true;
}

bool JsonToCustNames(pt::wptree tree, CustNameList &list)
{
    NameFileReport::Why why;
    return NamesOf(DocumentOf(tree), list, why);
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
    const std::string utf8 = EncodeUtf8Bytes(text.data(), text.size());
    JsonValue document;
    if (!ReadJsonBytes(utf8.data(), utf8.size(), document))
        return false;
    pt::wptree parsed = TreeOf(document);
    tree.swap(parsed);
    return true;
}

bool CustNamesToJsonUtf8(const CustNameList &list, std::string &utf8)
{
    // Written here rather than through the tree, which holds no bytes: a
    // name with a token goes back exactly as the processor held it.
    CategoryEntries groups;
    if (!GroupByCategory(list, groups))
        return false;
    std::string out = "{\"filename\":\"alias.json\",\"namelist\":{";
    bool firstArray = true;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].empty())
            continue;
        if (!firstArray)
            out += ',';
        firstArray = false;
        out += '"';
        AppendUtf8Bytes(out, kCategoryArrays[i], std::wcslen(kCategoryArrays[i]));
        out += "\":[";
        bool firstElement = true;
        for (const CustNameEntry *entry : groups[i]) {
            if (!firstElement)
                out += ',';
            firstElement = false;
            out += "{\"id\":\"" + std::to_string(entry->id()) + "\",\"valid\":\"";
            out += entry->name.empty() ? "off" : "on";
            out += "\",\"name\":\"";
            if (!entry->token.empty()) {
                out += entry->token;
            } else {
                std::wstring escaped;
                AppendEscaped(escaped, entry->name);
                AppendUtf8Bytes(out, escaped.data(), escaped.size());
            }
            out += "\"}";
        }
        out += ']';
    }
    out += "}}\n";
    utf8.swap(out);
    return true;
}

bool JsonUtf8ToCustNames(const std::string &utf8, CustNameList &list)
{
    NameFileReport why;
    return JsonUtf8ToCustNames(utf8, list, why);
}

bool JsonUtf8ToCustNames(const std::string &utf8, CustNameList &list, NameFileReport &why)
{
    size_t length = utf8.size();
    while (length > 0 && utf8[length - 1] == '\0')
        --length;
    JsonValue document;
    if (!ReadJsonBytes(utf8.data(), length, document)) {
        why.why = NameFileReport::Why::NoList;
        return false;
    }
    return NamesOf(document, list, why.why);
}
