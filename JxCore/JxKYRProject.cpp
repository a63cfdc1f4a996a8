#include "JxCore/JxKYRProject.h"

#include "JxCore/JxKYRFamily.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/ResultCodes.h"

#include <boost/filesystem.hpp>
#include <boost/property_tree/exceptions.hpp>

#include <cwctype>

JxKYRProject *g_pCurProject = nullptr;
JxKYRProject *&g_pProject = g_pCurProject;
std::wstring g_wstrProjectDir;

namespace {

using boost::property_tree::wptree;

const wchar_t kControllerFolder[] = L"kyrcontroller/";
const wchar_t kControllerExtension[] = L".jxvpct";
const wchar_t kControllerRoot[] = L"jxkyr";
const wchar_t kItemElement[] = L"kyrdevice";
constexpr uint16_t kNoFamily = 0xFFFF;

boost::filesystem::path fsPath(const std::wstring &path)
{
    return boost::filesystem::path(WideToUtf8(path));
}

bool fileExists(const std::wstring &path)
{
    boost::system::error_code ec;
    return boost::filesystem::exists(fsPath(path), ec) && !ec;
}

// Creates a folder with its missing parents; true when it exists afterwards.
bool makeFolder(const std::wstring &folder)
{
    if (folder.empty())
        return true;
    boost::system::error_code ec;
    boost::filesystem::create_directories(fsPath(folder), ec);
    return boost::filesystem::is_directory(fsPath(folder), ec) && !ec;
}

// The folder of a path: up to and including its last "/"; empty without one.
// Only "/" separates folders.
std::wstring folderOf(const std::wstring &path)
{
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring cutItemText(const std::wstring &text)
{
    return text.size() > KYR_ITEM_TEXT_MAX ? text.substr(0, KYR_ITEM_TEXT_MAX) : text;
}

std::wstring lowerCase(std::wstring text)
{
    for (wchar_t &c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// The first top-level element of a loaded file (comments skipped), when it
// is named exactly name.
const wptree *rootElement(const wptree &tree, const wchar_t *name)
{
    for (const auto &child : tree) {
        if (!child.first.empty() && child.first[0] == L'<')
            continue;
        return child.first == name ? &child.second : nullptr;
    }
    return nullptr;
}

// A signed decimal element text (blanks around it allowed), read by the
// same rules as the capability file's attribute values; def when the element
// is missing or its text is not such a number.
int32_t elementInt(const wptree &root, const wchar_t *name, int32_t def)
{
    const auto node = root.get_child_optional(name);
    if (!node)
        return def;
    wptree probe;
    probe.put(wptree::path_type(L"<xmlattr>/v", L'/'), node->data());
    int32_t value = 0;
    return CapAttrInt(probe, L"v", value) ? value : def;
}

int fileProtocol(const wptree &root)
{
    return elementInt(root, L"Protocol", KYR_PROTOCOL_BASE);
}

uint16_t fileDeviceType(const wptree &root)
{
    const int32_t type = elementInt(root, L"Controller_Type", 0);
    return type >= 0 && type <= 0xFFFF ? static_cast<uint16_t>(type) : 0;
}

// Opens a controller file: 0 with its "jxkyr" element in root (pointing
// into tree); 1002 no such file, 1004 not readable as XML, 7000 its first
// element is something else.
int readControllerFile(const std::wstring &path, wptree &tree, const wptree *&root)
{
    root = nullptr;
    if (!fileExists(path))
        return RC_FILE_MISSING;
    if (!LoadXmlFile(path, tree))
        return RC_FILE_OPEN_FAILED;
    root = rootElement(tree, kControllerRoot);
    return root ? RC_OK : RC_NOT_CONTROLLER_FILE;
}

} // namespace

// ---- helpers ------------------------------------------------------------------------------

bool IsKYRItemId(const std::wstring &id)
{
    if (id.size() != 36)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const wchar_t c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != L'-')
                return false;
        } else if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'))) {
            return false;
        }
    }
    return true;
}

std::wstring KYRControllerFilePath(const std::wstring &dir, const std::wstring &id)
{
    return dir + kControllerFolder + id + kControllerExtension;
}

// ---- construction -------------------------------------------------------------------------

JxKYRProject::JxKYRProject() : m_wstrProjectDir(g_wstrProjectDir)
{
    auto controller = std::make_unique<JxKYRController>();
    const std::wstring id = controller->id;
    AppendItem(std::move(controller), id, std::wstring());
}

JxKYRProject::JxKYRProject(const wptree &tree) : m_wstrProjectDir(g_wstrProjectDir)
{
    const auto items = tree.get_child_optional(L"project.kyritems");
    if (!items)
        return;
    for (const auto &child : *items) {
        if (lowerCase(child.first) != kItemElement)
            continue;
        const std::wstring id = child.second.get(L"<xmlattr>.id", std::wstring());
        const std::wstring custname = child.second.get(L"<xmlattr>.custname", std::wstring());
        // The id names a file: anything but a UUID could point elsewhere.
        if (!IsKYRItemId(id))
            continue;
        std::unique_ptr<JxKYRController> controller = LoadKYR(KYRControllerFilePath(m_wstrProjectDir, id));
        if (controller)
            AppendItem(std::move(controller), id, custname);
    }
}

JxKYRProject::~JxKYRProject()
{
    if (g_pCurProject == this)
        g_pCurProject = nullptr;
    m_pCurController.store(nullptr);
}

KYRItem *JxKYRProject::AppendItem(std::unique_ptr<JxKYRController> controller, const std::wstring &id,
                                  const std::wstring &custname)
{
    auto item = std::make_unique<KYRItem>();
    item->id = cutItemText(id);
    item->custname = cutItemText(custname);
    controller->id = item->id;
    controller->custname = item->custname;
    item->controller = std::move(controller);
    KYRItem *added = item.get();
    m_listItems.push_back(std::move(item));
    m_pCurController.store(added->controller.get());
    return added;
}

KYRItem *JxKYRProject::FindCurrentItem() const
{
    JxKYRController *current = GetCurController();
    if (!current)
        return nullptr;
    for (const auto &item : m_listItems) {
        if (item->controller.get() == current)
            return item.get();
    }
    return nullptr;
}

JxKYRController *JxKYRProject::GetCurController() const
{
    return m_pCurController.load();
}

// ---- loading and saving -----------------------------------------------------------------

JxKYRProject *JxKYRProject::LoadKYRProject(const std::wstring &path)
{
    std::unique_ptr<JxKYRProject> project;
    if (fileExists(path)) {
        wptree tree;
        if (LoadXmlFile(path, tree)) {
            g_wstrProjectDir = folderOf(path);
            try {
                project = std::make_unique<JxKYRProject>(tree);
            } catch (const std::exception &) {
                project.reset();   // an unusable file gives the default project
            }
        }
    }
    if (!project) {
        g_wstrProjectDir = g_wstrAppDir + L"project/";
        makeFolder(g_wstrProjectDir);
        project = std::make_unique<JxKYRProject>();
    }
    delete g_pCurProject;
    g_pCurProject = project.release();
    return g_pCurProject;
}

int JxKYRProject::SaveKYRProject(const std::wstring &path)
{
    if (m_listItems.empty())
        return RC_OK;
    int result = RC_OK;
    auto keepFirst = [&result](int rc) {
        if (result == RC_OK && rc != RC_OK)
            result = rc;
    };
    try {
        const std::wstring dir = folderOf(path);
        if (!makeFolder(dir + kControllerFolder))
            keepFirst(RC_FILE_OPEN_FAILED);

        wptree tree;
        wptree &items = tree.put_child(L"project.kyritems", wptree());
        for (const auto &item : m_listItems) {
            if (!IsKYRItemId(item->id)) {
                keepFirst(RC_FILE_OPEN_FAILED);
                continue;
            }
            keepFirst(item->controller->Save(KYRControllerFilePath(dir, item->id)));
            wptree device;
            device.put(L"<xmlattr>.custname", item->custname);
            device.put(L"<xmlattr>.id", item->id);
            items.push_back(wptree::value_type(kItemElement, device));
        }
        // Written even when a controller file failed: an old controller file
        // that could not be replaced is still whole and still listed.
        if (!SaveXmlFile(tree, path))
            keepFirst(RC_FILE_OPEN_FAILED);
    } catch (const std::exception &) {
        keepFirst(RC_FILE_OPEN_FAILED);
    }
    return result;
}

std::unique_ptr<JxKYRController> JxKYRProject::LoadKYR(const std::wstring &path)
{
    try {
        wptree tree;
        const wptree *root = nullptr;
        if (readControllerFile(path, tree, root) != RC_OK)
            return nullptr;
        // A controller that was never identified (Protocol -1) loads as a base
        // controller, so the operator's connection settings outlive a
        // processor that was switched off.
        const int protocol = fileProtocol(*root);
        std::unique_ptr<JxKYRController> controller = protocol == KYR_PROTOCOL_BASE
                                                          ? std::make_unique<JxKYRController>(*root)
                                                          : NewFamilyController(protocol, *root);
        if (!controller)
            return nullptr;
        controller->AdaptToCaps();
        controller->ClampCurrentParas();
        return controller;
    } catch (const std::exception &) {
        return nullptr;
    }
}

// ---- items ----------------------------------------------------------------------------------

std::wstring JxKYRProject::AddKYR(std::wstring &itemId, const std::wstring &custname, const std::wstring &pid,
                                  const std::wstring &barCode, uint16_t commMode, uint16_t netMode,
                                  std::unique_ptr<JxSerialProerty> serial, std::unique_ptr<JxNetProperty> net,
                                  std::unique_ptr<JxAPProperty> ap, uint16_t type, uint16_t variant)
{
    uint16_t family = kNoFamily;
    wptree entry;
    if (FindDeviceEntry(type, g_szDeviceFamily, entry))
        family = CapAttrU16(entry, L"KYR_Protocol", kNoFamily);
    std::unique_ptr<JxKYRController> controller = NewFamilyController(family, type, variant, true);
    if (!controller)
        controller = std::make_unique<JxKYRController>(type, variant, 0, false);

    controller->PID = pid;
    controller->BarCode = barCode;
    controller->CommMode = commMode;
    controller->NetMode = netMode;
    if (serial)
        controller->serial = std::move(serial);
    if (net)
        controller->net = std::move(net);
    if (ap)
        controller->ap = std::move(ap);

    const std::wstring id = controller->id;
    KYRItem *item = AppendItem(std::move(controller), id, custname);
    itemId = item->id;
    return item->id;
}

void JxKYRProject::RemoveKYR(const std::wstring &idToRemove)
{
    // A copy: the caller may pass the item's own id, which goes with it.
    const std::wstring id = idToRemove;
    auto found = m_listItems.begin();
    while (found != m_listItems.end() && (*found)->id != id)
        ++found;
    if (found == m_listItems.end())
        return;

    const bool wasCurrent = (*found)->controller.get() == GetCurController();
    Retire(std::move((*found)->controller));
    m_listItems.erase(found);
    if (wasCurrent)
        m_pCurController.store(m_listItems.empty() ? nullptr : m_listItems.back()->controller.get());

    if (IsKYRItemId(id)) {
        boost::system::error_code ec;   // a missing file is no error
        boost::filesystem::remove(fsPath(KYRControllerFilePath(m_wstrProjectDir, id)), ec);
    }
}

void JxKYRProject::Retire(std::unique_ptr<JxKYRController> controller)
{
    if (!controller)
        return;
    std::lock_guard<std::mutex> lock(m_retiredMutex);
    m_retired.push_back(std::move(controller));
}

void JxKYRProject::ReleaseRetiredControllers()
{
    std::vector<std::unique_ptr<JxKYRController>> released;
    {
        std::lock_guard<std::mutex> lock(m_retiredMutex);
        released.swap(m_retired);
    }
}

std::size_t JxKYRProject::GetRetiredCount() const
{
    std::lock_guard<std::mutex> lock(m_retiredMutex);
    return m_retired.size();
}

// ---- the processor --------------------------------------------------------------------------

int JxKYRProject::ConnectCurKYR()
{
    KYRItem *item = FindCurrentItem();
    if (!item)
        return RC_NO_INTERFACE;
    DeviceInfo info{};
    std::wstring barCode;
    // Clears the connected flag first: from here on a failure leaves the
    // controller as it is, not connected.
    const int rc = item->controller->QueryDeviceInfo(info, barCode);
    if (rc != RC_OK)
        return rc;
    try {
        return BindCurrent(*item, info, barCode);
    } catch (const boost::property_tree::ptree_error &) {
        item->controller->Connected = false;
        return RC_CONFIG_UNREADABLE;
    }
}

int JxKYRProject::BindCurrent(KYRItem &item, const DeviceInfo &info, const std::wstring &barCode)
{
    const uint16_t type = DeviceInfoType(info);
    const uint16_t variant = DeviceInfoVariant(info);

    wptree entry;
    if (!FindDeviceEntry(type, g_szDeviceFamily, entry))
        return RC_MODEL_UNKNOWN;
    const std::wstring name = entry.get(L"<xmlattr>.Controller_Name", std::wstring(L"Unknown"));
    const std::shared_ptr<const JxKYRModelCaps> model = GetModelCaps(name);
    if (!model)
        return RC_CONFIG_UNREADABLE;
    const uint16_t family = CapAttrU16(entry, L"KYR_Protocol", kNoFamily);
    // No class speaks an unnamed protocol: the controller stays as it is.
    if (!IsKYRFamily(family))
        return RC_CONFIG_UNREADABLE;

    JxKYRController *current = item.controller.get();
    if (family != current->GetProtocol()) {
        // Another family: a new controller takes the item's place, with the
        // item's id (and so its file), custom name, address and connection.
        std::unique_ptr<JxKYRController> fresh = NewFamilyController(family, type, variant, true);
        if (!fresh || !fresh->Connected)
            return RC_CONFIG_UNREADABLE;
        fresh->CopyConnection(current);
        fresh->Address = current->Address;
        fresh->BarCode = barCode;
        fresh->id = item.id;
        fresh->custname = item.custname;
        // Holders of the old controller (the worker owner's poll) may still
        // read it: it is freed on the GUI thread later.
        Retire(std::move(item.controller));
        item.controller = std::move(fresh);
        m_pCurController.store(item.controller.get());
        current = item.controller.get();
    } else {
        // Same family: the controller takes the processor's identity. The
        // record is loaded into a copy first, so a model file that does not
        // load changes nothing.
        JxKYRDeviceCaps caps = current->DeviceCaps ? *current->DeviceCaps : JxKYRDeviceCaps();
        if (!caps.Load(*model, variant))
            return RC_CONFIG_UNREADABLE;
        if (caps.Range_User_Count > KYR_MAX_USER_MODES)
            caps.Range_User_Count = KYR_MAX_USER_MODES;
        current->Controller_Type = type;
        current->Controller_Name = name;
        current->BarCode = barCode;
        if (current->DeviceCaps)
            *current->DeviceCaps = caps;
        else
            current->DeviceCaps = std::make_unique<JxKYRDeviceCaps>(caps);
        current->Connected = true;
    }
    return current->ReadKYRAll();
}

int JxKYRProject::LoadCurKYRConfig(std::wstring path, JxKYRController *&imported)
{
    imported = nullptr;
    try {
        wptree tree;
        const wptree *root = nullptr;
        const int rc = readControllerFile(path, tree, root);
        if (rc != RC_OK)
            return rc;
        JxKYRController *current = GetCurController();
        const uint16_t type = fileDeviceType(*root);
        if (!current || type != current->Controller_Type)
            return RC_TYPE_MISMATCH;
        std::unique_ptr<JxKYRController> controller = NewFamilyController(fileProtocol(*root), type, 0, false);
        if (!controller)
            return RC_OK;
        // Not connected, so that it takes over the processor's connection,
        // id, bar code and connected state, then the file's parameters.
        controller->Connected = false;
        controller->UpdateFrom(current, true);
        const int applied = controller->ReadKyrSection(*root);
        if (applied != RC_OK)
            return applied;
        imported = controller.release();
        return RC_OK;
    } catch (const std::exception &) {
        return RC_FILE_OPEN_FAILED;
    }
}
