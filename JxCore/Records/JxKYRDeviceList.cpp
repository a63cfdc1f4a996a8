// Device catalogue lookups and the cache of model capability files.

#include "JxCore/Records/JxKYRDeviceList.h"

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/stat.h>

using boost::property_tree::wptree;

std::wstring g_wstrAppDir;
wptree g_ptDeviceList;
const wchar_t g_szDeviceFamily[] = L"jxkyr";

namespace {

// One lock for the catalogue, the cache and the folder they were read from.
std::mutex g_mutexDeviceConfig;
// One model file that loaded: its whole tree, and its Controller element read
// into typed records (null when the root is not Controller). Neither is ever
// changed; clearing the cache only drops its share, so a section or record
// handed out stays valid for as long as its holder keeps it.
struct CachedModel
{
    std::shared_ptr<const wptree> file;
    std::shared_ptr<const JxKYRModelCaps> caps;
};
// Model name -> the model, for files that loaded.
std::map<std::wstring, CachedModel> g_mapConfigCache;

// The catalogue's entries in document order, their keys read once when the
// catalogue is loaded: family element name, device type, FPGA type, and
// the entry element in g_ptDeviceList.
struct CatalogueEntry
{
    const std::wstring *family;
    uint16_t type;
    uint16_t fpgaType;
    const wptree *element;
};
std::vector<CatalogueEntry> g_vecCatalogue;

// A model file that did not read, as it was on disk then: while it is the
// same file, reading it again would give the same answer.
struct UnreadableFile
{
    int problem = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified{};
};
std::map<std::wstring, UnreadableFile> g_mapUnreadableConfigs;
int g_nCatalogProblem = 0;

bool sameFile(const UnreadableFile &known, const struct stat &st)
{
    return known.device == st.st_dev && known.inode == st.st_ino && known.size == st.st_size &&
           known.modified.tv_sec == st.st_mtim.tv_sec && known.modified.tv_nsec == st.st_mtim.tv_nsec;
}

// Property-tree bookkeeping nodes ("<xmlattr>", "<xmlcomment>") are no elements.
bool isElement(const std::wstring &name)
{
    return !name.empty() && name[0] != L'<';
}

// Indexes the entries of g_ptDeviceList; the caller holds the lock.
void indexCatalogueLocked()
{
    g_vecCatalogue.clear();
    auto list = g_ptDeviceList.get_child_optional(L"Device_List");
    if (!list)
        return;
    for (const auto &fam : *list) {
        if (!isElement(fam.first))
            continue;
        for (const auto &entry : fam.second) {
            if (!isElement(entry.first))
                continue;
            g_vecCatalogue.push_back({&fam.first, CapAttrU16(entry.second, L"Controller_Type", 0),
                                      CapAttrU16(entry.second, L"FPGA_Type", 0), &entry.second});
        }
    }
}

// The first catalogue entry of the type; the caller holds the lock.
const CatalogueEntry *findEntryLocked(uint16_t type, const std::wstring &family)
{
    if (type == 0)
        return nullptr;
    for (const CatalogueEntry &entry : g_vecCatalogue)
        if (entry.type == type && (family.empty() || *entry.family == family))
            return &entry;
    return nullptr;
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
    int problem = RC_FILE_OPEN_FAILED;
    try {
        problem = ReadXmlFile(dir + L"Configuration/DeviceList.xml", catalogue);
    } catch (...) {
        problem = RC_FILE_OPEN_FAILED;
    }
    const bool loaded = problem == RC_OK;

    std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
    g_wstrAppDir = dir;
    g_nCatalogProblem = problem;
    // Cached model files belong to the folder they came from.
    g_mapConfigCache.clear();
    g_mapUnreadableConfigs.clear();
    if (loaded)
        g_ptDeviceList.swap(catalogue);
    else
        g_ptDeviceList.clear();
    indexCatalogueLocked();
    return loaded;
}

int DeviceCatalogProblem()
{
    std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
    return g_nCatalogProblem;
}

std::wstring DeviceCatalogPath()
{
    std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
    return g_wstrAppDir + L"Configuration/DeviceList.xml";
}

std::wstring GetControllerName(uint16_t type, const std::wstring &family)
{
    try {
        std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
        const CatalogueEntry *entry = findEntryLocked(type, family);
        if (!entry)
            return L"Unknown";
        auto name = entry->element->get_optional<std::wstring>(L"<xmlattr>.Controller_Name");
        return name ? *name : std::wstring(L"Unknown");
    } catch (...) {
        return L"Unknown";
    }
}

bool FindDeviceEntry(uint16_t type, const std::wstring &family, wptree &entry)
{
    try {
        std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
        const CatalogueEntry *found = findEntryLocked(type, family);
        return copyOut(found ? found->element : nullptr, entry);
    } catch (...) {
        return false;
    }
}

uint16_t GetDeviceFpgaType(uint16_t type, const std::wstring &family)
{
    try {
        std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
        const CatalogueEntry *found = findEntryLocked(type, family);
        return found ? found->fpgaType : 0;
    } catch (...) {
        return 0;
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

// The cached model, read on first use; null when the name is not a plain
// model name or the file cannot be read (not cached then, so a repaired file
// is read next time; problem says why). The typed records are read together
// with the tree, once. Call with g_mutexDeviceConfig held.
const CachedModel *cachedModelLocked(const std::wstring &modelName, int *problem = nullptr)
{
    int ignored = 0;
    int &why = problem ? *problem : ignored;
    why = RC_OK;
    auto it = g_mapConfigCache.find(modelName);
    if (it == g_mapConfigCache.end()) {
        // The name becomes part of a path: refuse anything that could leave
        // Configuration/ or name something other than a plain file there.
        if (!IsValidModelName(modelName)) {
            why = RC_FILE_MISSING;
            return nullptr;
        }
        const std::wstring path = g_wstrAppDir + L"Configuration/" + modelName + L".xml";
        // A file out of reach (a loop of symbolic links) is there but
        // cannot be read: named like a damaged one, not passed over as
        // missing. Nothing is cached for it; the next lookup asks again.
        struct stat st{};
        why = StatFile(WideToUtf8(path), &st);
        if (why != RC_OK)
            return nullptr;
        // The limits are looked up many times per check: a damaged file is
        // read once, not once per lookup.
        const auto known = g_mapUnreadableConfigs.find(modelName);
        if (known != g_mapUnreadableConfigs.end() && sameFile(known->second, st)) {
            why = known->second.problem;
            return nullptr;
        }
        auto tree = std::make_shared<wptree>();
        why = ReadXmlFile(path, *tree);
        if (why != RC_OK) {
            g_mapUnreadableConfigs[modelName] = UnreadableFile{why, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
            return nullptr;
        }
        g_mapUnreadableConfigs.erase(modelName);
        CachedModel model;
        if (const wptree *controller = XmlChild(*tree, L"Controller"))
            model.caps = std::make_shared<const JxKYRModelCaps>(*controller);
        model.file = std::move(tree);
        it = g_mapConfigCache.emplace(modelName, std::move(model)).first;
    }
    return &it->second;
}

std::shared_ptr<const wptree> cachedConfigLocked(const std::wstring &modelName)
{
    const CachedModel *model = cachedModelLocked(modelName);
    return model ? model->file : nullptr;
}

// The model's "Controller" element in the cache, or null; it shares the
// ownership of the file's tree.
std::shared_ptr<const wptree> cachedControllerLocked(const std::wstring &modelName)
{
    std::shared_ptr<const wptree> file = cachedConfigLocked(modelName);
    const wptree *controller = file ? XmlChild(*file, L"Controller") : nullptr;
    return controller ? std::shared_ptr<const wptree>(file, controller) : nullptr;
}

} // namespace

std::wstring ModelConfigPath(const std::wstring &modelName)
{
    std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
    return g_wstrAppDir + L"Configuration/" + modelName + L".xml";
}

int ModelConfigProblem(const std::wstring &modelName)
{
    try {
        std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
        int problem = RC_OK;
        const CachedModel *model = cachedModelLocked(modelName, &problem);
        if (!model)
            return problem;
        // The typed records were read with the tree: no Controller element
        // leaves them null.
        const JxKYRModelCaps *caps = model->caps.get();
        if (!caps || !caps->HasCommon || !caps->HasKyr)
            return RC_CONFIG_UNREADABLE;
        return RC_OK;
    } catch (...) {
        return RC_FILE_OPEN_FAILED;
    }
}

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

std::shared_ptr<const JxKYRModelCaps> GetModelCaps(const std::wstring &modelName)
{
    try {
        std::lock_guard<std::mutex> lock(g_mutexDeviceConfig);
        const CachedModel *model = cachedModelLocked(modelName);
        return model ? model->caps : nullptr;
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<const wptree> SharedControllerConfigSection(const std::wstring &modelName,
                                                            const std::wstring &childName)
{
    try {
        std::shared_ptr<const wptree> controller = SharedControllerConfig(modelName);
        const wptree *section = controller ? XmlChild(*controller, childName) : nullptr;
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
