// Value forms of the records' XML: reading one attribute's value, the
// identifier of an update element, and the error a constructor reports.

#include "JxCore/Records/JxKYRParameterXmlForm.h"

#include <stdexcept>

namespace ParameterXmlForm {

namespace {

// Only space, tab, CR and LF count as blanks; any other whitespace around a value makes the parse
// fail.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::wstring Trimmed(const std::wstring &text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Unsigned decimal up to max; blanks around the digits are allowed.
bool ParseUnsigned(const std::wstring &raw, uint32_t max, uint32_t &value)
{
    // Trimming comes first, and at most 10 digits are allowed, so v stays far below the uint64_t
    // limit and cannot wrap. For example, " 70000 " trims to "70000", parses, then fails the
    // 0xFFFF limit of a U16 field. A sign, a hex prefix or an all-blank value is rejected.
    const std::wstring text = Trimmed(raw);
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - L'0');
    }
    if (v > max)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool ParseBool(const std::wstring &raw, bool &value)
{
    const std::wstring text = Trimmed(raw);
    // Only these four exact, case-sensitive spellings are accepted. "True" or "yes" fails, and the
    // caller then keeps or defaults the field.
    if (text == L"true" || text == L"1")
        value = true;
    else if (text == L"false" || text == L"0")
        value = false;
    else
        return false;
    return true;
}

const pt::wptree *FindAttr(const pt::wptree *attrs, const wchar_t *name)
{
    if (!attrs)
        return nullptr;
    auto it = attrs->find(XmlEmptyEntry(name).first);
    return it == attrs->not_found() ? nullptr : &it->second;
}

} // namespace

bool ReadU16(const pt::wptree *attrs, const wchar_t *name, uint16_t &value)
{
    const pt::wptree *a = FindAttr(attrs, name);
    uint32_t v = 0;
    // value is written only after a successful parse, so a failed read leaves the field as it was.
    if (!a || !ParseUnsigned(a->data(), 0xFFFF, v))
        return false;
    value = static_cast<uint16_t>(v);
    return true;
}

bool ReadU32(const pt::wptree *attrs, const wchar_t *name, uint32_t &value)
{
    const pt::wptree *a = FindAttr(attrs, name);
    return a && ParseUnsigned(a->data(), 0xFFFFFFFFu, value);
}

bool ReadBool(const pt::wptree *attrs, const wchar_t *name, bool &value)
{
    const pt::wptree *a = FindAttr(attrs, name);
    return a && ParseBool(a->data(), value);
}

bool ReadText(const pt::wptree *attrs, const wchar_t *name, std::wstring &value)
{
    const pt::wptree *a = FindAttr(attrs, name);
    if (!a)
        return false;
    // Text is taken as stored, without trimming, and an empty attribute counts as present.
    value = a->data();
    return true;
}

const pt::wptree *AttrsOf(const pt::wptree &node)
{
    auto it = node.find(kAttrs);
    return it == node.not_found() ? nullptr : &it->second;
}

uint16_t UpdateId(const pt::wptree &node, const wchar_t *name)
{
    // Any missing or non-numeric identifier comes back as kNoId (65535), which callers compare
    // against the record's own identifier.
    uint16_t id = kNoId;
    if (!ReadU16(AttrsOf(node), name, id))
        id = kNoId;
    return id;
}

void RethrowXmlError(const char *who, const char *file, int line, const std::exception &e)
{
    // The file's own name, without the folders the build saw it in.
    std::string where = file;
    const std::size_t slash = where.find_last_of("/\\");
    if (slash != std::string::npos)
        where.erase(0, slash + 1);
    throw std::runtime_error(std::string(who) + ": " + e.what() + " (" + where + ":" + std::to_string(line) + ")");
}

} // namespace ParameterXmlForm
