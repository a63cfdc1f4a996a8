#pragma once
// The one text codec of the core: wide text (UTF-32 in std::wstring on Linux)
// to and from 8-bit text. The "ANSI code page" of a Linux desktop is UTF-8, so
// the ANSI and the UTF-8 conversions are the same conversion.
//
// Nothing here throws and nothing is refused: an ill-formed UTF-8 sequence
// (stray continuation byte, truncated or overlong sequence, encoded surrogate,
// value above U+10FFFF) becomes one U+FFFD per maximal ill-formed part, as
// Unicode recommends, and a wide character that is not a Unicode scalar value
// (a surrogate, a negative value, above U+10FFFF) is written as U+FFFD.
//
// Like the C-string conversions they stand for, the four named conversions
// take the text up to its first NUL character; the *Bytes forms convert every
// byte, NULs included.

#include <cstddef>
#include <string>

// 8-bit text in the system's code page (UTF-8) -> wide text.
std::wstring AnsiToWide(const std::string &text);
// Wide text -> 8-bit text in the system's code page (UTF-8).
std::string WideToAnsi(const std::wstring &text);
// UTF-8 -> wide text.
std::wstring Utf8ToWide(const std::string &text);
// Wide text -> UTF-8.
std::string WideToUtf8(const std::wstring &text);

// Whole-buffer forms: no stop at NUL. illFormed, when given, is set to
// whether any ill-formed sequence was replaced (so the text does not hold
// every byte of the input).
std::wstring DecodeUtf8Bytes(const char *data, size_t length, bool *illFormed = nullptr);
std::string EncodeUtf8Bytes(const wchar_t *data, size_t length);
// EncodeUtf8Bytes appended to out.
void AppendUtf8Bytes(std::string &out, const wchar_t *data, size_t length);

// The replacement character that stands for anything that cannot be converted.
constexpr wchar_t kReplacementChar = 0xFFFD;

// Whether an XML 1.0 document can hold the character: tab, line feed,
// carriage return, U+0020..U+D7FF, U+E000..U+FFFD, U+10000..U+10FFFF. NUL
// and the other C0 controls, lone surrogates, U+FFFE and U+FFFF are not, not
// even as character references.
bool IsXmlChar(wchar_t c);
// Every character XML 1.0 cannot hold replaced by U+FFFD, the others as they
// are. Texts from a processor or a file pass through this where they enter
// the records, so what a window shows is what a file keeps.
std::wstring XmlSafeText(std::wstring text);
// The same in place; true when anything was replaced.
bool MakeXmlSafe(std::wstring &text);
