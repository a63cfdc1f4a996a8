#pragma once
// What the XML forms of the records share: how one attribute's value is read
// (unsigned decimal, "true"/"false"/"1"/"0", text), and the attribute tables
// that a record's constructor, update and writer all walk, so what is
// written is what is read. Used by the parameter set's forms and by those of
// the user modes, tasks and timed-switch lists; nothing outside the records
// includes it.

#include "Protocol/Common/XmlSink.h"

#include <boost/property_tree/ptree.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace ParameterXmlForm {

namespace pt = boost::property_tree;

inline constexpr const wchar_t *kAttrs = L"<xmlattr>";      // an element's attribute set
inline constexpr const wchar_t *kComment = L"<xmlcomment>"; // a comment inside an element
constexpr uint16_t kNoId = 0xFFFF;                          // identifier attribute missing

// Each reads the attribute called name from an element's attribute set
// (null: the element has none) and is false, leaving value as it was, when it
// is missing or does not convert.
bool ReadU16(const pt::wptree *attrs, const wchar_t *name, uint16_t &value);
bool ReadU32(const pt::wptree *attrs, const wchar_t *name, uint32_t &value);
bool ReadBool(const pt::wptree *attrs, const wchar_t *name, bool &value);
bool ReadText(const pt::wptree *attrs, const wchar_t *name, std::wstring &value);

// The element's attribute set, null when it has none.
const pt::wptree *AttrsOf(const pt::wptree &node);

// Identifier of an update element, 65535 when missing (or not a number).
uint16_t UpdateId(const pt::wptree &node, const wchar_t *name);

// A failure while building a record from its element (in practice an
// exhausted allocation) names the constructor and where it happened.
[[noreturn]] void RethrowXmlError(const char *who, const char *file, int line, const std::exception &e);

// ---- attribute tables ----------------------------------------------------------------

enum class Kind { U16, U32, Bool, Text };

template <typename R>
struct Attr
{
    const wchar_t *name;
    Kind kind;
    uint16_t R::*u16;
    uint32_t R::*u32;
    bool R::*flag;
    std::wstring R::*text;
    uint32_t def; // default on construction (texts: empty)
};

template <typename R>
constexpr Attr<R> U16(const wchar_t *name, uint16_t R::*m, uint16_t def)
{
    return {name, Kind::U16, m, nullptr, nullptr, nullptr, def};
}
template <typename R>
constexpr Attr<R> U32(const wchar_t *name, uint32_t R::*m, uint32_t def)
{
    return {name, Kind::U32, nullptr, m, nullptr, nullptr, def};
}
template <typename R>
constexpr Attr<R> Flag(const wchar_t *name, bool R::*m, bool def)
{
    return {name, Kind::Bool, nullptr, nullptr, m, nullptr, def ? 1u : 0u};
}
template <typename R>
constexpr Attr<R> Text(const wchar_t *name, std::wstring R::*m)
{
    return {name, Kind::Text, nullptr, nullptr, nullptr, m, 0};
}

// Construction (every attribute, missing or bad ones take the default) or
// update (only present, convertible ones change their field).
enum class Mode { Construct, Update };

template <typename R, std::size_t N>
void ReadAttrs(R &r, const pt::wptree *attrs, const Attr<R> (&table)[N], Mode mode, std::size_t from = 0)
{
    for (std::size_t i = from; i < N; ++i) {
        const Attr<R> &a = table[i];
        switch (a.kind) {
        case Kind::U16:
            if (!ReadU16(attrs, a.name, r.*a.u16) && mode == Mode::Construct)
                r.*a.u16 = static_cast<uint16_t>(a.def);
            break;
        case Kind::U32:
            if (!ReadU32(attrs, a.name, r.*a.u32) && mode == Mode::Construct)
                r.*a.u32 = a.def;
            break;
        case Kind::Bool:
            if (!ReadBool(attrs, a.name, r.*a.flag) && mode == Mode::Construct)
                r.*a.flag = a.def != 0;
            break;
        case Kind::Text:
            if (!ReadText(attrs, a.name, r.*a.text) && mode == Mode::Construct)
                (r.*a.text).clear();
            break;
        }
    }
}

template <typename R, std::size_t N>
void WriteAttrs(const R &r, XmlSink &out, const Attr<R> (&table)[N])
{
    for (const Attr<R> &a : table) {
        switch (a.kind) {
        case Kind::U16:
            out.NumberAttribute(a.name, r.*a.u16);
            break;
        case Kind::U32:
            out.NumberAttribute(a.name, r.*a.u32);
            break;
        case Kind::Bool:
            out.Attribute(a.name, r.*a.flag ? L"true" : L"false");
            break;
        case Kind::Text:
            out.Attribute(a.name, r.*a.text);
            break;
        }
    }
}

} // namespace ParameterXmlForm
