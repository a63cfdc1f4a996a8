#pragma once
// Device catalogue and configuration cache.
//
// A processor tells its device type; the catalogue "Configuration/DeviceList.xml"
// below the application folder turns it into a model name, and the model's
// capability file "Configuration/<model>.xml" says what the model supports.
// Each model file is read from disk at most once per run (after its first
// successful load); every lookup hands out a copy, so callers may change what
// they get.
//
// Catalogue layout: root Device_List; its children are family elements whose
// name is the family key ("jxkyr" for this program); their children are the
// entries with the attributes Controller_Type (the lookup key; 0 never
// matches), Controller_Name (default "Unknown"), KYR_Protocol (default 65535)
// and FPGA_Type (default 0).
//
// Nothing here throws: a missing, unreadable or malformed file is a false.
// The catalogue and the cache are guarded by one mutex, so the GUI thread and
// a worker may both look things up.

#include <boost/property_tree/ptree.hpp>

class JxKYRModelCaps;

#include <cstdint>
#include <memory>
#include <string>

// Application folder with a trailing "/"; set by InitDeviceCatalog.
extern std::wstring g_wstrAppDir;
// The whole catalogue file as loaded by InitDeviceCatalog. Read it through
// the lookups below (they take the lock); write it only through
// InitDeviceCatalog.
extern boost::property_tree::wptree g_ptDeviceList;
// This program's family key in the catalogue.
extern const wchar_t g_szDeviceFamily[];

// Start-up of the data model: remembers the application folder (a trailing
// "/" is added when missing), forgets every cached model file and loads
// appDir + "Configuration/DeviceList.xml". False when the catalogue is
// missing or unreadable; the catalogue is then empty and every lookup fails.
bool InitDeviceCatalog(const std::wstring &appDir);

// Why the catalogue could not be read at the last InitDeviceCatalog: 0 when
// it was, else the result of ReadXmlFile (1002 missing, 1007 too large ...).
// 0 before the first InitDeviceCatalog.
int DeviceCatalogProblem();
// The catalogue file of the application folder.
std::wstring DeviceCatalogPath();

// Model name of a device type: the first entry, in document order, whose
// Controller_Type equals type, among the family elements named family (any
// family when family is empty). "Unknown" when there is none or type is 0.
std::wstring GetControllerName(uint16_t type, const std::wstring &family);

// Copies that entry element (with its attributes) into entry; false and entry
// untouched when there is none.
bool FindDeviceEntry(uint16_t type, const std::wstring &family, boost::property_tree::wptree &entry);

// That entry's FPGA_Type (default 0); 0 when there is no entry.
uint16_t GetDeviceFpgaType(uint16_t type, const std::wstring &family);

// A model name may only name a file inside Configuration/: letters, digits,
// blank, "_", "." and "-", not empty and without "..". Anything else is
// treated as an unknown model.
bool IsValidModelName(const std::wstring &modelName);

// The whole model capability file (cached after the first successful load).
// False for an invalid name, a missing or unreadable file; nothing is cached
// then, so a later call tries the file again.
bool LoadDeviceConfig(const std::wstring &modelName, boost::property_tree::wptree &out);

// The model capability file of a model name: g_wstrAppDir + "Configuration/"
// + name + ".xml" (for a valid name).
std::wstring ModelConfigPath(const std::wstring &modelName);

// Why the model capability file cannot serve as the model's limits: 0 when
// it can (it is then cached); 1002 no such file (or a name that names no
// file); the result of ReadXmlFile for a file that does not read; 6000
// (RC_CONFIG_UNREADABLE) for one without the Controller element or without
// its Common or KYR section. A file that did not read is not read again
// while it stays the same file (same size, time and inode), so asking often
// costs nothing; once it is repaired the next call reads it.
int ModelConfigProblem(const std::wstring &modelName);

// The file's Controller element.
bool GetControllerConfig(const std::wstring &modelName, boost::property_tree::wptree &out);

// The first child of Controller with the given name ("Common", "KYR", ...).
bool GetControllerConfigSection(const std::wstring &modelName, const std::wstring &childName,
                                boost::property_tree::wptree &out);

// The Controller element and one of its sections without a copy: the cached
// tree itself, read-only, kept alive by the pointer even when the catalogue
// is loaded again. Null where the copying getters give false. For readers
// that look limits up many times in a row.
std::shared_ptr<const boost::property_tree::wptree> SharedControllerConfig(const std::wstring &modelName);
std::shared_ptr<const boost::property_tree::wptree> SharedControllerConfigSection(const std::wstring &modelName,
                                                                                  const std::wstring &childName);

// The model file's Controller element read into typed records
// (JxKYRModelCaps.h), once per model: null where GetControllerConfig gives
// false. Like the shared trees, a record outlives a new start-up of the
// catalogue for as long as its holder keeps it.
std::shared_ptr<const JxKYRModelCaps> GetModelCaps(const std::wstring &modelName);

// GetControllerConfigSection for the model of a device type; false without
// consulting a file when the catalogue does not know the type.
bool GetControllerConfigByType(uint16_t type, const std::wstring &family, const std::wstring &childName,
                               boost::property_tree::wptree &out);
