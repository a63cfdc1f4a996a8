#pragma once
// Version texts shown to the operator and the address check of the setters.

#include <array>
#include <cstdint>
#include <string>

// "V01.02.1A 2022-06-15" from a 16-byte firmware version block: bytes 4 and 9
// in decimal, byte 5 in hex, then the BCD date in bytes 8 (year), 7, 6.
std::wstring FormatVersionText(std::array<uint8_t, 16> block);

// "V03.10.07 2022-06-15" from the WiFi module's "yymmdd" date text and its
// three version numbers (the low byte of each is shown).
std::wstring FormatVersionRecordText(std::wstring date, uint32_t v1, uint32_t v2, uint32_t v3);

// Where the formatters take the current year from (the century shown is the
// year / 100). Null, the default, reads the PC's local clock; tests install a
// fixed year.
using VersionYearSource = int (*)();
void SetVersionYearSource(VersionYearSource source);

// True for a strict dotted IPv4 address (see ParseIPv4).
bool IsValidIPv4(std::wstring text);
