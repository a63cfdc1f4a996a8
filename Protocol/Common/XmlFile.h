#pragma once
// XML files of the core: catalogue, capability files, project and controller
// files. Always UTF-8 on disk, a wide property tree in memory.

#include <boost/property_tree/ptree.hpp>

#include <string>

// Reads the whole file into tree with Boost.PropertyTree's XML reader and no
// flags: attributes are the child "<xmlattr>", comments children
// "<xmlcomment>", text keeps its whitespace (except the blanks around the
// text of an element that also has children: they are layout, which the
// writer puts back). Invalid UTF-8 in the file reads
// as U+FFFD. Returns false when the file cannot be opened or read or is not
// well-formed XML (a NUL byte or character data outside the elements
// included); tree is then untouched. Never throws.
bool LoadXmlFile(const std::wstring &path, boost::property_tree::wptree &tree);

// Writes tree as UTF-8 XML with one tab per level and encoding "utf-8" in
// the declaration, through ReplaceFileContents (FileReplace.h): a temporary
// file in the same folder renamed over path, so a failed save leaves the old
// file whole. An existing file keeps its mode; ownerOnly (for files holding
// a password) makes it, or a new file, owner-only (0600); otherwise a new
// file gets the usual mode (0666 less the umask). Returns false on any
// failure. Never throws.
bool SaveXmlFile(const boost::property_tree::wptree &tree, const std::wstring &path, bool ownerOnly = false);
