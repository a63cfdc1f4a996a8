#pragma once
// The one IPv4 parser of the program: four decimal fields 0-255 separated by
// dots and nothing else (no blanks, signs, leading text or trailing text).
// Every address setter, the network command and the WiFi command use it, so
// a text that one of them accepts is accepted by all.

#include <array>
#include <cstdint>
#include <string>

// Parses text into its four bytes in reading order; false when the text is
// not a strict dotted IPv4 address (the output is then untouched).
bool ParseIPv4(const std::wstring &text, std::array<uint8_t, 4> &out);
bool ParseIPv4(const std::string &text, std::array<uint8_t, 4> &out);
