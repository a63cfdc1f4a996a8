#pragma once
// Small free helpers of the core: bits and BCD of register words and version
// bytes, hexadecimal and list texts, text conversions, XML files, writing a
// buffer to a file, file extensions and new identifiers. None holds state.
// This header is the one to include; it also brings in the text codec and
// the XML file functions.

#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- bits and BCD -------------------------------------------------------------

// (b & 0x0F) + (b >> 4) * 10; nibbles above 9 are taken as they are.
uint8_t BcdToByte(uint8_t b);
// (v % 10) + (v / 10) * 16, kept to 8 bits; meant for 0..99 (123 gives 0xC3).
uint8_t ByteToBcd(uint8_t v);
// Bit n of the value; false for a bit beyond the width.
bool TestBit8(uint8_t value, uint16_t bit);
bool TestBit16(uint16_t value, uint16_t bit);
// Sets bit n when on is exactly 1, clears it otherwise; a bit beyond the
// width leaves the value alone.
void SetBit8(uint8_t &value, uint16_t bit, uint8_t on);
void SetBit16(uint16_t &value, uint16_t bit, uint8_t on);

// ---- hexadecimal and list texts -------------------------------------------------

// Two upper-case hex digits: 10 -> "0A".
std::wstring ByteToHexWString(uint8_t b);
// "00-AB-05" for {0x00, 0xAB, 0x05} and separator "-"; empty for no bytes.
std::wstring BytesToHexString(const uint8_t *bytes, size_t count, const std::wstring &separator);
std::wstring BytesToHexString(const std::vector<uint8_t> &bytes, const std::wstring &separator);
// strtoul base 16 (leading blanks, a sign and "0x" accepted, digits up to the
// first other character, 0 when there are none), saturating at 0xFFFFFFFF
// like a 32-bit unsigned long.
uint32_t HexToUInt(const std::string &text);

// Splits text at every blank (U+0020), "," and full-width comma "，"; each
// separator ends a token, so adjacent separators enclose an empty token.
// Each token is read as hex (strtoul base 16 after a "0x" put in front of the
// low 8 bits of each character: an empty token or one bringing its own "0x"
// gives 0) and its low byte becomes one output byte. An empty text gives no
// bytes. Reads at most maxCount bytes: a text with more tokens returns false
// with out empty, since a stored text that long is damaged. Otherwise true
// and out holds exactly one byte per token.
bool ParseHexBytes(const std::wstring &text, std::vector<uint8_t> &out, size_t maxCount);
// The same for the first length characters at text.
bool ParseHexBytes(const wchar_t *text, size_t length, std::vector<uint8_t> &out, size_t maxCount);

// Splits text at blanks, ",", "，" and "." (adjacent separators enclose an
// empty token); each token is an optional "+" or "-" and then decimal digits
// 0..65535; "-n" is negated modulo 65536 ("-1" -> 65535). An empty text gives
// an empty list. Anything else throws boost::bad_lexical_cast.
std::vector<uint16_t> ParseIntList(const std::wstring &text);
// The same, for callers that need a result instead of an exception: false on
// a bad token, out then untouched.
bool TryParseIntList(const std::wstring &text, std::vector<uint16_t> &out);

// ---- files and identifiers ------------------------------------------------------

// Text after the last "." of the last path component ("/" and "\" both end
// a component): "logo.bmp" -> "bmp", "logo." -> "", "C:/dir.old/logo" -> ""
// (a dot in a folder name is not an extension).
std::wstring GetFileExtension(const std::wstring &path);

// Writes size bytes to the file at path (UTF-8), replacing it whole through
// ReplaceFileContents (FileReplace.h): temporary file, rename, folder synced;
// an existing file keeps its mode. Prints "cant open the file" when the file
// cannot be created there. False on any failure, the old file then intact.
bool WriteBufferToFile(const uint8_t *bytes, size_t size, const std::string &path);

// A random (version 4) UUID as 36 lower-case characters, 8-4-4-4-12.
// Throws boost::uuids::entropy_error when the system's random source fails.
std::wstring NewUuidString();
