#pragma once
// A JSON document read from the bytes a device file holds, for the custom-name
// file "alias.json".
//
// The grammar is JSON's own (RFC 8259), with one allowance inside strings: a
// processor may have written a name in another encoding (bytes that are not
// UTF-8) or as the escape of a lone surrogate ("\uD800"). Such a string still
// reads: its text holds U+FFFD where it could not be decoded, and its token
// keeps the bytes it was written with, so a writer can put it back exactly as
// it was. Anything else that is not JSON (a raw control character in a
// string, a trailing comma, a second document) makes the whole text unread.
//
// Bounded: nesting deeper than kMaxJsonDepth is refused before the reader
// descends further, so a device file cannot exhaust the stack; the caller
// bounds the length of the bytes.

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t kMaxJsonDepth = 64;

struct JsonValue
{
    enum class Kind { Literal, String, Array, Object };

    Kind kind = Kind::Literal;
    // The member's name within an object; empty within an array.
    std::wstring key;
    // A string's characters (U+FFFD where they could not be decoded); a
    // number, true, false or null as written.
    std::wstring text;
    // A string's bytes between its quotes, escapes and all, as the document
    // holds them.
    std::string token;
    // False for a string whose text lost something of its token (a byte
    // that is not UTF-8, a lone surrogate).
    bool exact = true;
    // An array's elements or an object's members, in document order.
    std::vector<JsonValue> children;

    // The first member of that name of an object; null for none (and for
    // anything that is no object).
    const JsonValue *member(const std::wstring &name) const;
    // The text of a string or literal (empty for an array or object read
    // from bytes).
    const std::wstring &value() const { return text; }
};

// Reads one document (whitespace around it allowed). False, with out
// untouched, when the bytes are not one.
bool ReadJsonBytes(const char *data, std::size_t size, JsonValue &out);
