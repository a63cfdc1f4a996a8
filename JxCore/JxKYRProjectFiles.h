#pragma once
// What the project's translation units (the project and its items, loading,
// saving, recovering a damaged project file) share about its files and no one
// else uses.

#include "JxCore/JxKYRController.h"

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace KYRProjectFiles {

inline constexpr wchar_t kControllerFolder[] = L"kyrcontroller/";
inline constexpr wchar_t kControllerExtension[] = L".jxvpct";
inline constexpr wchar_t kControllerRoot[] = L"jxkyr";
inline constexpr wchar_t kItemElement[] = L"kyrdevice";

boost::filesystem::path fsPath(const std::wstring &path);

// Creates a folder with its missing parents; true when it exists afterwards.
bool makeFolder(const std::wstring &folder);

// The folder of a path: up to and including its last "/"; empty without one.
// Only "/" separates folders.
std::wstring folderOf(const std::wstring &path);

std::wstring cutItemText(const std::wstring &text);
std::wstring lowerCase(std::wstring text);

// A controller file's Protocol (-1 when missing or no number) and
// Controller_Type (0 when missing or out of range).
int fileProtocol(const boost::property_tree::wptree &root);
uint16_t fileDeviceType(const boost::property_tree::wptree &root);

// Opens a controller file: 0 with its "jxkyr" element in root (pointing
// into tree); 1002 no such file, ReadXmlFile's codes for a file that does
// not read whole (exactly UTF-8: the file is written back), 7000 its first
// element is something else.
int readControllerFile(const std::wstring &path, boost::property_tree::wptree &tree,
                       const boost::property_tree::wptree *&root, FileFingerprint *fingerprint = nullptr);

// The controller file a controller's state gives; nothing when it cannot be
// written out.
std::optional<std::string> fileState(JxKYRController &controller);

// The project tree a folder holds when its project file cannot be read: the
// entries still found in the damaged file, in its order, then every other
// controller file of the folder, by name, without a custom name.
boost::property_tree::wptree recoveredProjectTree(const std::wstring &projectPath, const std::wstring &dir);

} // namespace KYRProjectFiles
