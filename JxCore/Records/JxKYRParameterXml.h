#pragma once
// XML forms of the parameter records, as the controller file stores them.
//
// Every record has a constructor from its element, most have Load (update in
// place) and all have Save (fill an element the caller created); these are
// members declared in JxKYRParameter.h. Value forms: numbers unsigned
// decimal, bools written "true"/"false" and read also as "1"/"0". A missing
// or unconvertible attribute gives the attribute's default on construction
// and leaves the field unchanged on update. Comments are skipped, unknown
// attributes and children ignored.
//
// A user mode's data image is the child "UserMode_Data" holding the bytes as
// upper-case hex pairs separated by one blank, with its CRC-32 in the
// attribute "UserMode_DataCRC32". Data that fails its checksum makes the slot
// empty on construction and leaves the record unchanged on update; either
// way one line naming the slot goes to std::clog.

#include "JxCore/Records/JxKYRParameter.h"

#include <cstdint>
#include <string>
#include <vector>

// Bytes of a "UserMode_Data" text: pieces separated by blanks, "," or "，",
// each read as hex; an empty piece is 0. Only the first 4096 pieces are read,
// however long the text.
std::vector<uint8_t> ParseUserModeDataText(const std::wstring &text);

// The "UserMode_Data" text of a user mode's first data-length bytes.
std::wstring UserModeDataText(const JxKYRUserMode &mode);

// CRC-32 written beside the data (0 for data length 0).
uint32_t UserModeDataCrc(const JxKYRUserMode &mode);
