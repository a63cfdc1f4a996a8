/*
 * Parses one JSON byte buffer into a JsonValue tree by recursive descent and looks up object
 * members by name. value() picks a reader from the first byte, and container() calls value() back
 * for each element, passing down a depth that caps nesting. The only shared state is the read
 * pointer m_p, which every step moves forward; ReadJsonBytes drops the partial tree on any
 * failure.
 */
#include "JxCore/Records/JsonBytes.h"

#include "Protocol/Common/TextCodec.h"

#include <cstring>

namespace {

class Reader
{
public:
    Reader(const char *data, std::size_t size)
        : m_p(reinterpret_cast<const unsigned char *>(data)), m_end(m_p + size)
    {
    }

    // A bad value fails here, and so does anything but whitespace after it, so "{} {}" or "[1],"
    // is refused as a whole.
    bool document(JsonValue &out)
    {
        if (!value(out, 0))
            return false;
        skipWhitespace();
        return m_p == m_end;
    }

private:
    const unsigned char *m_p;
    const unsigned char *m_end;

    void skipWhitespace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // A false result leaves m_p unmoved, so callers can try alternatives in turn, as number() does
    // with 'e' and then 'E'.
    bool take(unsigned char c)
    {
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    // depth: how many arrays and objects enclose the value.
    bool value(JsonValue &out, std::size_t depth)
    {
        skipWhitespace();
        if (m_p == m_end)
            return false;
        // The first byte picks the kind; any byte not listed goes to number(), which rejects what
        // is no number.
        switch (*m_p) {
        case '{':
        case '[':
            return container(out, depth + 1);
        case '"':
            out.kind = JsonValue::Kind::String;
            return string(out.text, out.token, out.exact);
        case 't':
            return literal(out, "true");
        case 'f':
            return literal(out, "false");
        case 'n':
            return literal(out, "null");
        default:
            return number(out);
        }
    }

    bool container(JsonValue &out, std::size_t depth)
    {
        // Checked before the bracket is consumed or any child read: the outermost container is
        // depth 1, so 64 nested arrays read and a 65th fails without descending further.
        if (depth > kMaxJsonDepth)
            return false;
        const bool object = *m_p++ == '{';
        const unsigned char close = object ? '}' : ']';
        out.kind = object ? JsonValue::Kind::Object : JsonValue::Kind::Array;
        skipWhitespace();
        if (take(close))
            return true;
        for (;;) {
            JsonValue child;
            if (object) {
                skipWhitespace();
                std::string token;
                bool exact = true;
                // Object keys must be strings; only the decoded key is kept, while its token and
                // exactness are dropped.
                if (m_p == m_end || *m_p != '"' || !string(child.key, token, exact))
                    return false;
                skipWhitespace();
                if (!take(':'))
                    return false;
            }
            if (!value(child, depth))
                return false;
            out.children.push_back(std::move(child));
            skipWhitespace();
            // After a comma another value must follow, so in "[1,]" value() meets ']' and fails.
            if (take(close))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool literal(JsonValue &out, const char *word)
    {
        const std::size_t length = std::strlen(word);
        // The remaining length is compared first so memcmp never reads past m_end; "tru" at the
        // end of the input fails here.
        if (std::size_t(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0)
            return false;
        m_p += length;
        out.kind = JsonValue::Kind::Literal;
        out.text.assign(word, word + length);
        return true;
    }

    bool digits()
    {
        const unsigned char *start = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p != start;
    }

    // -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
    bool number(JsonValue &out)
    {
        const unsigned char *start = m_p;
        take('-');
        // A leading 0 stands alone: in "[01]" the number ends as "0", and the '1' then fails both
        // the close and comma checks in container().
        if (!take('0') && !(m_p != m_end && *m_p >= '1' && *m_p <= '9' && digits()))
            return false;
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        out.kind = JsonValue::Kind::Literal;
        // Kept as written, not converted, so its precision is the document's.
        out.text.assign(start, m_p);
        return true;
    }

    bool hexUnit(uint32_t &unit)
    {
        if (m_end - m_p < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = *m_p++;
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // A run of bytes between escapes, decoded as UTF-8.
    static void appendRun(std::wstring &text, const unsigned char *from, const unsigned char *to, bool &exact)
    {
        bool illFormed = false;
        // The decoder's flag marks an ill-formed run; exact is only ever cleared here, so one bad
        // run marks the whole string.
        text += DecodeUtf8Bytes(reinterpret_cast<const char *>(from), std::size_t(to - from), &illFormed);
        if (illFormed)
            exact = false;
    }

    // At the opening quote.
    bool string(std::wstring &text, std::string &token, bool &exact)
    {
        // start marks the first byte after the quote, and run marks the start of the current
        // unescaped stretch, decoded whole so multibyte UTF-8 sequences stay intact.
        const unsigned char *start = ++m_p;
        const unsigned char *run = m_p;
        text.clear();
        exact = true;
        while (m_p != m_end) {
            const unsigned char c = *m_p;
            if (c == '"') {
                appendRun(text, run, m_p, exact);
                token.assign(start, m_p);
                ++m_p;
                return true;
            }
            // A raw byte below 0x20 fails the string; bytes of 0x80 and above pass here and are
            // judged by the UTF-8 decode.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                ++m_p;
                continue;
            }
            appendRun(text, run, m_p, exact);
            ++m_p;
            if (m_p == m_end)
                return false;
            const unsigned char e = *m_p++;
            switch (e) {
            case '"': text += L'"'; break;
            case '\\': text += L'\\'; break;
            case '/': text += L'/'; break;
            case 'b': text += L'\b'; break;
            case 'f': text += L'\f'; break;
            case 'n': text += L'\n'; break;
            case 'r': text += L'\r'; break;
            case 't': text += L'\t'; break;
            case 'u': {
                uint32_t unit = 0;
                if (!hexUnit(unit))
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    const unsigned char *back = m_p;
                    m_p += 2;
                    uint32_t low = 0;
                    if (!hexUnit(low))
                        return false;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                        break;
                    }
                    m_p = back; // the next escape is a character of its own
                }
                // Reached by a high surrogate with no low one after it, or by a low surrogate on
                // its own.
                if (unit >= 0xD800 && unit <= 0xDFFF) {
                    // Half a pair says no character: the name is kept as
                    // written, and shows U+FFFD for it.
                    text += kReplacementChar;
                    exact = false;
                } else {
                    text += static_cast<wchar_t>(unit);
                }
                break;
            }
            default:
                return false;
            }
            run = m_p;
        }
        return false;
    }
};

} // namespace

// A linear scan, so when names repeat the first in document order wins.
const JsonValue *JsonValue::member(const std::wstring &name) const
{
    if (kind != Kind::Object)
        return nullptr;
    for (const JsonValue &child : children)
        if (child.key == name)
            return &child;
    return nullptr;
}

bool ReadJsonBytes(const char *data, std::size_t size, JsonValue &out)
{
    // Parsed into a local so out stays untouched when the bytes are refused.
    JsonValue document;
    Reader reader(data, size);
    if (!reader.document(document))
        return false;
    out = std::move(document);
    return true;
}
