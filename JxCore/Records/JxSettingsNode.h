#pragma once
// Small helpers shared by the three connection settings records: which
// children of a settings node count as keys, how an integer key is read and
// how a key is appended. Internal to the records; not part of any other API.

#include "Protocol/Common/XmlSink.h"

#include <boost/property_tree/ptree.hpp>

#include <climits>
#include <string>

namespace settingsnode {

using Node = boost::property_tree::wptree;

// A key is a leaf: an element that carries attributes or sub-elements has
// children of its own ("<xmlattr>" among them) and is not a settings value.
inline bool isLeaf(const Node &child)
{
    return child.empty();
}

// Decimal integer with an optional leading sign and nothing else, within the
// range of a 32-bit int. Anything else (empty text, blanks, letters, an
// overflow) is malformed: the caller keeps its default, so a damaged
// settings file never stops a controller from loading.
inline bool parseInt(const std::wstring &text, int &out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i == text.size())
        return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + (c - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Reads an integer key: a malformed text gives fallback (the record's default).
inline int intOr(const Node &child, int fallback)
{
    int value = 0;
    return parseInt(child.data(), value) ? value : fallback;
}

// Appends a key as a new child, keeping the order in which keys are written.
inline void addKey(XmlSink &out, const wchar_t *key, const std::wstring &value)
{
    out.TextElement(key, value);
}

inline void addKey(XmlSink &out, const wchar_t *key, int value)
{
    out.NumberElement(key, value);
}

} // namespace settingsnode
