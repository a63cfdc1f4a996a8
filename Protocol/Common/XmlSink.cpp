#include "Protocol/Common/XmlSink.h"

#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <unordered_map>

namespace pt = boost::property_tree;

namespace {

const wchar_t kAttrs[] = L"<xmlattr>";

std::string &appendTabs(std::string &out, std::size_t count)
{
    return out.append(count, '\t');
}

// Names are string literals, a few hundred at most: each is turned into
// UTF-8 once and copied from then on (an open-addressed table by address,
// so a look-up is as a rule one comparison).
void appendName(std::string &out, const wchar_t *name)
{
    struct Slot
    {
        const wchar_t *name = nullptr;
        std::string utf8;
    };
    constexpr std::size_t kSlots = 1024;
    thread_local Slot slots[kSlots];
    std::size_t at = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(name) * 0x9E3779B97F4A7C15ULL) >> 54);
    for (std::size_t probe = 0; probe < kSlots; ++probe, at = (at + 1) % kSlots) {
        Slot &slot = slots[at];
        if (slot.name == name) {
            out += slot.utf8;
            return;
        }
        if (slot.name == nullptr) {
            slot.utf8 = EncodeUtf8Bytes(name, std::wcslen(name));
            slot.name = name;
            out += slot.utf8;
            return;
        }
    }
    AppendUtf8Bytes(out, name, std::wcslen(name));
}

// A value as the tree writer puts it into the file: its character
// references, a text of blanks only with its first blank as "&#32;" (so it
// reads back as it was), and a character XML 1.0 cannot hold (NUL, the other
// C0 controls but tab, line feed and carriage return, U+FFFE, U+FFFF, a lone
// surrogate) as U+FFFD, SaveXmlFile's rule: the file stays one that any XML
// reader takes. Texts from a processor or a file are made safe where they
// enter the records; this keeps a file well-formed whatever else is saved.
// text must end with a NUL character after its length characters (a
// std::wstring or a literal).
void appendEscaped(std::string &out, const wchar_t *text, std::size_t length)
{
    if (length == 0)
        return;
    if (text[0] == L' ' && std::wcsspn(text, L" ") >= length) {
        out += "&#32;";
        out.append(length - 1, ' ');
        return;
    }
    std::size_t plain = 0;   // start of the characters that go as they are
    auto flush = [&](std::size_t upTo) {
        if (upTo > plain)
            AppendUtf8Bytes(out, text + plain, upTo - plain);
        plain = upTo + 1;
    };
    for (std::size_t i = 0; i < length; ++i) {
        switch (text[i]) {
        case L'<': flush(i); out += "&lt;"; break;
        case L'>': flush(i); out += "&gt;"; break;
        case L'&': flush(i); out += "&amp;"; break;
        case L'"': flush(i); out += "&quot;"; break;
        case L'\'': flush(i); out += "&apos;"; break;
        default:
            if (!IsXmlChar(text[i])) {
                flush(i);
                out += "\xEF\xBF\xBD";   // U+FFFD
            }
            break;
        }
    }
    flush(length);
}

void appendNumber(std::string &out, long long value)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    out.append(p, end);
}

[[noreturn]] void outOfOrder(const char *what)
{
    throw std::logic_error(std::string("XML written out of order: ") + what);
}

} // namespace

const pt::wptree::value_type &XmlEmptyEntry(const wchar_t *name)
{
    thread_local std::unordered_map<const wchar_t *, pt::wptree::value_type> entries;
    auto it = entries.find(name);
    if (it == entries.end())
        it = entries.emplace(name, pt::wptree::value_type(name, pt::wptree())).first;
    return it->second;
}

XmlSink::XmlSink(pt::wptree &node) : m_nodes{OpenNode{&node, nullptr}} {}

XmlSink::XmlSink(std::string &bytes) : m_bytes(&bytes)
{
    bytes += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
}

// ---- tree --------------------------------------------------------------------------

void XmlSink::treeAttribute(const wchar_t *name, std::wstring text)
{
    OpenNode &open = m_nodes.back();
    if (!open.attrs) {
        auto attrs = open.node->find(XmlEmptyEntry(kAttrs).first);
        open.attrs = attrs != open.node->not_found() ? &attrs->second
                                                    : &open.node->push_back(XmlEmptyEntry(kAttrs))->second;
    }
    pt::wptree &set = *open.attrs;
    auto it = set.find(XmlEmptyEntry(name).first);
    pt::wptree &attr = it != set.not_found() ? it->second : set.push_back(XmlEmptyEntry(name))->second;
    attr.data().swap(text);
}

// ---- bytes -------------------------------------------------------------------------

void XmlSink::byteAttribute(const wchar_t *name)
{
    if (m_open.empty() || m_open.back().hasChildren)
        outOfOrder("an attribute after a child");
    *m_bytes += ' ';
    appendName(*m_bytes, name);
    *m_bytes += "=\"";
}

void XmlSink::childFollows()
{
    if (!m_open.empty() && !m_open.back().hasChildren) {
        *m_bytes += ">\n";
        m_open.back().hasChildren = true;
    }
}

void XmlSink::startTag(const wchar_t *name)
{
    childFollows();
    appendTabs(*m_bytes, m_open.size()) += '<';
    appendName(*m_bytes, name);
}

void XmlSink::endTag(const wchar_t *name)
{
    *m_bytes += "</";
    appendName(*m_bytes, name);
    *m_bytes += ">\n";
}

void XmlSink::byteTextElement(const wchar_t *name, const wchar_t *text, std::size_t length)
{
    startTag(name);
    if (length == 0) {
        *m_bytes += "/>\n";
        return;
    }
    *m_bytes += '>';
    appendEscaped(*m_bytes, text, length);
    endTag(name);
}

// ---- both --------------------------------------------------------------------------

void XmlSink::Attribute(const wchar_t *name, const std::wstring &text)
{
    if (!m_bytes)
        return treeAttribute(name, text);
    byteAttribute(name);
    appendEscaped(*m_bytes, text.data(), text.size());
    *m_bytes += '"';
}

void XmlSink::Attribute(const wchar_t *name, const wchar_t *text)
{
    if (!m_bytes)
        return treeAttribute(name, text);
    byteAttribute(name);
    appendEscaped(*m_bytes, text, std::wcslen(text));
    *m_bytes += '"';
}

void XmlSink::NumberAttribute(const wchar_t *name, long long value)
{
    if (!m_bytes)
        return treeAttribute(name, std::to_wstring(value));
    byteAttribute(name);
    appendNumber(*m_bytes, value);
    *m_bytes += '"';
}

void XmlSink::TextElement(const wchar_t *name, const std::wstring &text)
{
    if (m_bytes)
        byteTextElement(name, text.data(), text.size());
    else
        m_nodes.back().node->push_back(XmlEmptyEntry(name))->second.data() = text;
}

void XmlSink::NumberElement(const wchar_t *name, long long value)
{
    if (!m_bytes)
        return TextElement(name, std::to_wstring(value));
    startTag(name);
    *m_bytes += '>';
    appendNumber(*m_bytes, value);
    endTag(name);
}

void XmlSink::SetTextElement(const wchar_t *name, const std::wstring &text)
{
    // Every element written as bytes is new: there is nothing to replace.
    if (m_bytes)
        byteTextElement(name, text.data(), text.size());
    else
        m_nodes.back().node->put_child(pt::wptree::path_type(name, L'\0'), pt::wptree(text));
}

void XmlSink::SetHexTextElement(const wchar_t *name, const uint8_t *data, std::size_t count)
{
    if (!m_bytes)
        return SetTextElement(name, BytesToHexString(data, count, L" "));
    startTag(name);
    if (count == 0) {
        *m_bytes += "/>\n";
        return;
    }
    *m_bytes += '>';
    static const char digits[] = "0123456789ABCDEF";
    const std::size_t start = m_bytes->size();
    m_bytes->resize(start + count * 3 - 1);
    char *p = &(*m_bytes)[start];
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0)
            *p++ = ' ';
        *p++ = digits[data[i] >> 4];
        *p++ = digits[data[i] & 0x0F];
    }
    endTag(name);
}

void XmlSink::BeginElement(const wchar_t *name)
{
    if (!m_bytes) {
        m_nodes.push_back(OpenNode{&m_nodes.back().node->push_back(XmlEmptyEntry(name))->second, nullptr});
        return;
    }
    startTag(name);
    m_open.push_back(Open{name, false});
}

void XmlSink::EndElement()
{
    if (!m_bytes) {
        if (m_nodes.size() < 2)
            outOfOrder("no element to end");
        m_nodes.pop_back();
        return;
    }
    if (m_open.empty())
        outOfOrder("no element to end");
    const Open element = m_open.back();
    m_open.pop_back();
    if (!element.hasChildren) {
        *m_bytes += "/>\n";
        return;
    }
    appendTabs(*m_bytes, m_open.size());
    endTag(element.name);
}
