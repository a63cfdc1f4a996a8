#pragma once
// XML files of the core: catalogue, capability files, project and controller
// files. Always UTF-8 on disk, a wide property tree in memory.

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <string>

struct FileFingerprint;

// The largest XML file the program reads. Real catalogues, model files,
// projects and controller files are a few hundred KB at most; a larger file
// is refused before it is read, so a damaged one costs neither seconds nor
// gigabytes.
constexpr std::uint64_t kMaxXmlFileBytes = 16 * 1024 * 1024;

// How strictly the text of a file is taken. Files the program writes back
// (project and controller files) must hold exactly UTF-8: a byte that would
// read as U+FFFD would be lost on the next save. Files it only reads may
// have such a byte in a comment.
enum class XmlText { Lenient, ExactUtf8 };

// The first direct child of element called name (no path splitting at
// "."), or null.
inline const boost::property_tree::wptree *XmlChild(const boost::property_tree::wptree &element,
                                                    const std::wstring &name)
{
    const auto it = element.find(name);
    return it == element.not_found() ? nullptr : &it->second;
}

// Reads the whole file into tree, as LoadXmlFile below, and says why not:
// 0; 1002 (RC_FILE_MISSING) no such file; 1004 (RC_FILE_OPEN_FAILED) it
// cannot be opened or read, or is no plain file; 1007 (RC_FILE_TOO_LARGE)
// over kMaxXmlFileBytes, known from its size before anything is read; 1008
// (RC_FILE_EMPTY) empty; 1009 (RC_FILE_NOT_UTF8) not UTF-8 text: a UTF-16
// byte order mark or a NUL byte, and with XmlText::ExactUtf8 any ill-formed
// sequence; 1010 (RC_FILE_NOT_XML) not well-formed XML (cut short, random
// bytes, no element at all, character data outside the elements, nesting
// beyond reason). Every value of the tree holds only characters XML 1.0 can
// hold: any other (a raw control character or "&#0;" that an older version
// wrote) reads as U+FFFD (IsXmlChar, TextCodec.h). tree
// is untouched unless the result is 0. Never throws.
int ReadXmlFile(const std::wstring &path, boost::property_tree::wptree &tree, XmlText text = XmlText::Lenient);

// The same, and in read (FileReplace.h) what stood at path, whatever the
// result: on 0 the fingerprint of the bytes it read, so a later save can
// tell whether it would change them; for a file that does not read, its
// identity (with the hash of its bytes where they were read whole: not
// XML, not UTF-8, empty); for 1002 that nothing stood there. A later save
// tells by it whether what stands there then is still that.
int ReadXmlFile(const std::wstring &path, boost::property_tree::wptree &tree, XmlText text, FileFingerprint *read);

// Reads the whole file into tree with Boost.PropertyTree's XML reader and no
// flags: attributes are the child "<xmlattr>", comments children
// "<xmlcomment>", text keeps its whitespace (except the blanks around the
// text of an element that also has children: they are layout, which the
// writer puts back). Invalid UTF-8 in the file reads
// as U+FFFD. Returns false when the file cannot be opened or read or is not
// well-formed XML (a NUL byte or character data outside the elements
// included); tree is then untouched. Never throws. ReadXmlFile with
// XmlText::Lenient, true for 0.
bool LoadXmlFile(const std::wstring &path, boost::property_tree::wptree &tree);

// Writes tree as UTF-8 XML with one tab per level and encoding "utf-8" in
// the declaration, a character XML 1.0 cannot hold as U+FFFD, through ReplaceFileContents (FileReplace.h): a temporary
// file in the same folder renamed over path, so a failed save leaves the old
// file whole. An existing file keeps its mode; ownerOnly (for files holding
// a password) makes it, or a new file, owner-only (0600); otherwise a new
// file gets the usual mode (0666 less the umask). Returns false on any
// failure. Never throws.
bool SaveXmlFile(const boost::property_tree::wptree &tree, const std::wstring &path, bool ownerOnly = false);

// The bytes SaveXmlFile writes for tree; false when the writer fails.
bool XmlFileBytes(const boost::property_tree::wptree &tree, std::string &bytes);

// Writes bytes made beforehand (XmlFileBytes, or an XmlSink writing bytes) the way
// SaveXmlFile writes its tree's. False on any failure; never throws.
bool SaveXmlBytes(const std::string &bytes, const std::wstring &path, bool ownerOnly = false);

// The same, and the new file's fingerprint in written once it is in place
// (ReplaceFileContents); empty when it is not.
bool SaveXmlBytes(const std::string &bytes, const std::wstring &path, bool ownerOnly, FileFingerprint *written);
