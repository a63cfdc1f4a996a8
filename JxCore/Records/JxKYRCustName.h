#pragma once
// The operator's custom names of sources, user modes, windows and crops, and
// their JSON document "alias.json" (kept on fourth-family processors as the
// device file "ALIS").
//
// Two levels are offered:
//  - tree level: CustNamesToJson / JsonToCustNames convert between the list
//    and a wide property tree of the document;
//  - text level: the document as UTF-8 bytes, exactly what the device file
//    holds. The function set that moves "ALIS" should use these two:
//    CustNamesToJsonUtf8 before writing, JsonUtf8ToCustNames after reading.
//
// Nothing here throws: a malformed document is a false result and leaves the
// caller's list as it was.

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <string>
#include <vector>

// One entry: key low byte = the number of the named thing, high byte = its
// category (see CustNameCategory). An empty name means "no custom name".
struct CustNameEntry
{
    uint16_t key = 0;
    std::wstring name;
    // For a name the file held in a form the records cannot keep as it is
    // (bytes that are not UTF-8, a lone surrogate, a character XML cannot
    // hold), which name shows with U+FFFD: its JSON string as the file held
    // it, the bytes between the quotes. The writer puts these bytes back in
    // the name's place. Empty for every other name.
    std::string token;

    CustNameEntry() = default;
    CustNameEntry(uint16_t k, std::wstring n) : key(k), name(std::move(n)) {}

    uint8_t category() const { return static_cast<uint8_t>(key >> 8); }
    uint8_t id() const { return static_cast<uint8_t>(key & 0xFF); }
    // The same name for the same thing (the token is how it was written,
    // not what it says).
    bool operator==(const CustNameEntry &o) const { return key == o.key && name == o.name; }
};

using CustNameList = std::vector<CustNameEntry>;

// Categories (high byte of the key).
enum CustNameCategory : uint8_t {
    CUSTNAME_SOURCE = 0,   // low byte = Source_ID
    CUSTNAME_USERMODE = 1, // low byte = user-mode number
    CUSTNAME_WINDOW = 2,   // low byte = window index
    CUSTNAME_CROP = 3,     // low byte = crop index
};

inline uint16_t MakeCustNameKey(uint8_t category, uint8_t id)
{
    return static_cast<uint16_t>((category << 8) | id);
}

// Fills `tree` with the "alias.json" document of the list (entries of an
// unknown category are skipped). False, with `tree` untouched, when no entry
// lands in the document (an empty list or only unknown categories).
bool CustNamesToJson(CustNameList list, boost::property_tree::wptree &tree);

// Appends the entries of an "alias.json" document to `list` (it is not
// cleared). Characters XML 1.0 cannot hold read as U+FFFD (IsXmlChar). A
// tree without "filename", or whose "filename" is not "alias.json" (another
// document), is no name list: false, and the list is unchanged.
bool JsonToCustNames(boost::property_tree::wptree tree, CustNameList &list);

// The largest name file the program reads or writes (64 KiB): far more than
// the names of every item of a processor take. The size of the file comes
// from the processor; a larger one is refused before a byte of it is read.
constexpr uint32_t kCustNameFileMaxSize = 65536;

// Why the processor's name file cannot be taken whole as the list of names.
// The read then answers 1012: the names stay at their defaults, and the file
// is replaced only once the operator agreed to.
struct NameFileReport
{
    enum class Why : uint8_t {
        NoList,          // not JSON, or JSON without "filename"
        OtherDocument,   // JSON whose "filename" is not "alias.json"
        TooLarge,        // larger than the reader takes; `size` says how large
    };
    Why why = Why::NoList;
    // The file's size as the processor reported it.
    uint32_t size = 0;
};

// ---- text level -------------------------------------------------------------

// Writes a tree as compact JSON (no whitespace) followed by one line feed, in
// the form of the property-tree JSON writer: every value a string, "/" and
// every character above U+00FF escaped, but characters beyond U+FFFF written
// as a surrogate pair "\uD83D\uDE00" so that no name is lost. A node holding
// both a value and children cannot be written: false.
bool WriteJsonText(const boost::property_tree::wptree &tree, std::wstring &text);

// Parses JSON text into a tree (surrogate pairs are joined; a lone surrogate
// escape reads as U+FFFD, see JsonBytes.h). False on any syntax error or
// nesting deeper than 64 levels, with `tree` untouched.
bool ReadJsonText(const std::wstring &text, boost::property_tree::wptree &tree);

// The device file's content for the list: the compact document and a line
// feed, as UTF-8 bytes; a name with a token is written as its token, byte
// for byte. False (text untouched) when the list gives no document; the
// device write then has nothing to send.
bool CustNamesToJsonUtf8(const CustNameList &list, std::string &utf8);

// Reads the device file's content and appends its names to `list`, name by
// name: a name in another encoding or with a lone surrogate shows U+FFFD
// where it cannot be decoded and keeps its token; the other names read as
// they are. Trailing NUL bytes of a fixed-size buffer are ignored. False,
// with the list unchanged, when the text is not JSON or is not such a
// document (no "filename", or another one than "alias.json"); `why` then
// says which of the two (its size is left as it is).
bool JsonUtf8ToCustNames(const std::string &utf8, CustNameList &list);
bool JsonUtf8ToCustNames(const std::string &utf8, CustNameList &list, NameFileReport &why);
