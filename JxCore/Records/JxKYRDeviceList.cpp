// Device catalogue lookups and the cache of model capability files.

#include "JxCore/Records/JxKYRDeviceList.h"

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "Protocol/Common/XmlFile.h"

#include <map>
#include <memory>
#include <mutex>

using boost::property_tree::wptree;

std::wstring g_wstrAppDir;
wptree g_ptDeviceList;
const wchar_t g_szDeviceFamily[] = L"jxkyr";

namespace {

// One lock for the catalogue, the cache and the folder they were read from.
std::mutex g_mutexDeviceConfig;
// Model name -> tree of the whole model file, for files that loaded. A
// cached tree is never changed; clearing the cache only drops its share, so
// a section handed out stays valid for as long as its holder keeps it.
std::map<std::wstring, std::shared_ptr<const wptree>> g_mapConfigCache;

// Property-tree bookkeeping nodes ("<xmlattr>", "<xmlcomment>") are no elements.
bool isElement(const std::wstring &name)
{
    return !name.empty() && name[0] != L'<';
}

// The first catalogue entry of the type; the caller holds the lock.
const wptree *findEntryLocked(uint16_t type, const std::wstring &family)
{
    if (type == 0)
        return nullptr;
    auto list = g_ptDeviceList.get_child_optional(L"Device_List");
    if (!list)
        return nullptr;
    for (const auto &fam : *list) {
        if (!isElement(fam.first))
            continue;
        if (!family.empty() && fam.first != family)
            continue;
        for (const auto &entry : fam.second) {
            if (!isElement(entry.first))
                continue;
            if (CapAttrU16(entry.second, L"Controller_Type", 0) == type)
                return &entry.second;
        }
    }
    return nullptr;
}

// The first direct child with this name (no path splitting at ".").
const wptree *firstChild(const wptree &tree, const std::wstring &name)
{
    auto it = tree.find(name);
    return it == tree.not_found() ? nullptr : &it->second;
}

// Hands a copy of `from` to `out`; out is only changed once the copy is
// complete (a copy that throws leaves it as it was). False for no tree.
bool copyOut(const wptree *from, wptree &out)
{
    if (!from)
        return false;
    wptree copy = *from;
    out.swap(copy);
    return true;
}

} // namespace

bool InitDeviceCatalog(const std::wstring &appDir)
{
    // Sockets need no start-up here.
    std::wstring dir = appDir;
    if (!dir.empty() && dir.back() != L'/')
        dir += L'/';

    wptree catalogue;
    bool loaded = false;
    try {
        loaded = LoadXmlFile(dir + L"Configuration/DeviceList.xml", catalogue);
    } catch (...) {
        loaded = false;
    }

    std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
    g_wstrAppDir = dir;
    // Cached model files belong to the folder they came from.
    g_mapConfigCache.clear();
    if (loaded)
        g_ptDeviceList.swap(catalogue);
    else
        g_ptDeviceList.clear();
    return loaded;
}

std::wstring GetControllerName(uint16_t type, const std::wstring &family)
{
    try {
        std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
        const wptree *entry = findEntryLocked(type, family);
        if (!entry)
            return L"Unknown";
        auto name = entry->get_optional<std::wstring>(L"<xmlattr>.Controller_Name");
        return name ? *name : std::wstring(L"Unknown");
    } catch (...) {
        return L"Unknown";
    }
}

bool FindDeviceEntry(uint16_t type, const std::wstring &family, wptree &entry)
{
    try {
        std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
        return copyOut(findEntryLocked(type, family), entry);
    } catch (...) {
        return false;
    }
}

bool IsValidModelName(const std::wstring &modelName)
{
    if (modelName.empty() || modelName.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : modelName) {
        const bool ok = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                        c == L' ' || c == L'_' || c == L'.' || c == L'-';
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// The cached tree of a model file, read on first use; null when the name is
// not a plain model name or the file cannot be read (not cached then, so a
// repaired file is read next time). Call with g_mutexDeviceConfig held.
std::shared_ptr<const wptree> cachedConfigLocked(const std::wstring &modelName)
{
    // The name becomes part of a path: refuse anything that could leave
    // Configuration/ or name something other than a plain file there.
    if (!IsValidModelName(modelName))
        return nullptr;
    auto it = g_mapConfigCache.find(modelName);
    if (it == g_mapConfigCache.end()) {
        auto tree = std::make_shared<wptree>();
        if (!LoadXmlFile(g_wstrAppDir + L"Configuration/" + modelName + L".xml", *tree))
            return nullptr;
        it = g_mapConfigCache.emplace(modelName, std::move(tree)).first;
    }
    return it->second;
}

// The model's "Controller" element in the cache, or null; it shares the
// ownership of the file's tree.
std::shared_ptr<const wptree> cachedControllerLocked(const std::wstring &modelName)
{
    std::shared_ptr<const wptree> file = cachedConfigLocked(modelName);
    const wptree *controller = file ? firstChild(*file, L"Controller") : nullptr;
    return controller ? std::shared_ptr<const wptree>(file, controller) : nullptr;
}

} // namespace

// Each getter copies only the part it hands out: the limits are looked up
// many times per parameter check, and copying the whole model file each time
// made a check cost milliseconds.
bool LoadDeviceConfig(const std::wstring &modelName, wptree &out)
{
    try {
        std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
        return copyOut(cachedConfigLocked(modelName).get(), out);
    } catch (...) {
        return false;
    }
}

bool GetControllerConfig(const std::wstring &modelName, wptree &out)
{
    try {
        return copyOut(SharedControllerConfig(modelName).get(), out);
    } catch (...) {
        return false;
    }
}

std::shared_ptr<const wptree> SharedControllerConfig(const std::wstring &modelName)
{
    try {
        std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
        return cachedControllerLocked(modelName);
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<const wptree> SharedControllerConfigSection(const std::wstring &modelName,
                                                            const std::wstring &childName)
{
    try {
        std::shared_ptr<const wptree> controller = SharedControllerConfig(modelName);
        const wptree *section = controller ? firstChild(*controller, childName) : nullptr;
        return section ? std::shared_ptr<const wptree>(controller, section) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool GetControllerConfigSection(const std::wstring &modelName, const std::wstring &childName, wptree &out)
{
    try {
        return copyOut(SharedControllerConfigSection(modelName, childName).get(), out);
    } catch (...) {
        return false;
    }
}

bool GetControllerConfigByType(uint16_t type, const std::wstring &family, const std::wstring &childName,
                               wptree &out)
{
    const std::wstring name = GetControllerName(type, family);
    if (name.empty() || name == L"Unknown")
        return false;
    return GetControllerConfigSection(name, childName, out);
}
