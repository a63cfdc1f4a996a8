#pragma once
// The input-source type table: the nine known input types, each with its
// display name and three switches (has an EDID, may be cropped, may serve as
// a hot-backup source). Type 0 means "no input"; types 10 and up are not
// defined. Neither has a row, and both answer false to every question.
//
// Pure functions of the type number: no initialisation, any thread.

#include <cstdint>
#include <string>

struct SourceTypeInfo
{
    uint8_t bEdid;          // the input has an EDID the operator may set
    uint8_t bCrop;          // the input may be cropped
    uint8_t bBackup;        // the input may serve as a hot-backup source
    wchar_t wszName[32];    // display name
};

constexpr uint16_t KYR_SOURCE_TYPE_COUNT = 9;

// Row n-1 describes input type n (1..9). The HDMI rows are not in version
// order: 2 is HDMI1.4, 8 HDMI2.0, 9 HDMI1.3 - the numbers are what the
// processors report, so they must stay.
constexpr SourceTypeInfo g_aSourceTypeInfo[KYR_SOURCE_TYPE_COUNT] = {
    {1, 1, 1, L"DP1.2"},
    {1, 1, 1, L"HDMI1.4"},
    {1, 1, 1, L"DVI"},
    {1, 0, 1, L"VGA"},
    {0, 0, 0, L"CV"},
    {1, 1, 1, L"EXT"},
    {0, 0, 0, L"USB"},
    {1, 1, 1, L"HDMI2.0"},
    {1, 1, 1, L"HDMI1.3"},
};

// The row of a type, or null for 0 and 10 and up. One unsigned 16-bit
// comparison: type 0 wraps to 65535 and fails like any undefined type.
constexpr const SourceTypeInfo *FindSourceType(uint16_t type)
{
    return uint16_t(type - 1) <= uint16_t(KYR_SOURCE_TYPE_COUNT - 1) ? &g_aSourceTypeInfo[type - 1] : nullptr;
}

bool SourceTypeHasEdid(uint16_t type);
bool SourceTypeCanCrop(uint16_t type);
bool SourceTypeCanBackup(uint16_t type);
// "None" for 0, the row's name for 1..9, "Unknown" for 10 and up.
std::wstring SourceTypeName(uint16_t type);
