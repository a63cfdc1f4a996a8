// The project and its items, the connect and the import. Loading is
// JxKYRProjectLoad.cpp, saving JxKYRProjectSave.cpp, what a damaged project
// file still tells JxKYRProjectRecovery.cpp.

#include "JxCore/JxKYRProject.h"

#include "JxCore/JxKYRFamily.h"
#include "JxCore/JxKYRProjectFiles.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"

#include <boost/filesystem.hpp>
#include <boost/property_tree/exceptions.hpp>

#include <algorithm>
#include <cwctype>
#include <iterator>

JxKYRProject *g_pCurProject = nullptr;
JxKYRProject *&g_pProject = g_pCurProject;
std::wstring g_wstrProjectDir;

using boost::property_tree::wptree;
using namespace KYRProjectFiles;

namespace {

constexpr uint16_t kNoFamily = 0xFFFF;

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

} // namespace

// ---- the files ----------------------------------------------------------------------------

namespace KYRProjectFiles {

boost::filesystem::path fsPath(const std::wstring &path)
{
    return boost::filesystem::path(WideToUtf8(path));
}

bool makeFolder(const std::wstring &folder)
{
    if (folder.empty())
        return true;
    boost::system::error_code ec;
    boost::filesystem::create_directories(fsPath(folder), ec);
    return boost::filesystem::is_directory(fsPath(folder), ec) && !ec;
}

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

int fileProtocol(const wptree &root)
{
    return elementInt(root, L"Protocol", KYR_PROTOCOL_BASE);
}

uint16_t fileDeviceType(const wptree &root)
{
    const int32_t type = elementInt(root, L"Controller_Type", 0);
    return type >= 0 && type <= 0xFFFF ? static_cast<uint16_t>(type) : 0;
}

int readControllerFile(const std::wstring &path, wptree &tree, const wptree *&root,
                       FileFingerprint *fingerprint)
{
    root = nullptr;
    const int read = ReadXmlFile(path, tree, XmlText::ExactUtf8, fingerprint);
    if (read != RC_OK)
        return read;
    root = rootElement(tree, kControllerRoot);
    return root ? RC_OK : RC_NOT_CONTROLLER_FILE;
}

std::optional<std::string> fileState(JxKYRController &controller)
{
    try {
        return controller.FileBytes();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace KYRProjectFiles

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
    // Fitted as its file will be at the next start (see AddKYR).
    controller->FitToCapabilities();
    const std::wstring id = controller->id;
    AppendItem(std::move(controller), id, std::wstring());
}

JxKYRProject::~JxKYRProject()
{
    if (g_pCurProject == this)
        g_pCurProject = nullptr;
    m_pCurController.store(nullptr);
}

KYRItem *JxKYRProject::AppendItem(std::unique_ptr<JxKYRController> controller, const std::wstring &id,
                                  const std::wstring &custname, bool makeCurrent)
{
    auto item = std::make_unique<KYRItem>();
    item->id = cutItemText(id);
    item->custname = cutItemText(custname);
    controller->id = item->id;
    controller->custname = item->custname;
    item->controller = std::move(controller);
    // A new processor's file is not there yet: whatever someone else puts
    // there before a save is theirs. A loaded item takes what it read.
    if (IsKYRItemId(item->id))
        item->savedFile = NothingStandsAt(WideToUtf8(KYRControllerFilePath(m_wstrProjectDir, item->id)));
    KYRItem *added = item.get();
    m_listItems.push_back(std::move(item));
    if (makeCurrent)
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
    if (!controller) {
        // Fitted as a start fits it from its file, so the first close writes
        // what every later one does.
        controller = std::make_unique<JxKYRController>(type, variant, 0, false);
        if (IsFittedToModel(*controller))
            controller->FitToCapabilities();
    }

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
    const bool keepFile = (*found)->fileProblem != RC_OK;
    Retire(std::move((*found)->controller));
    m_listItems.erase(found);
    if (wasCurrent)
        m_pCurController.store(m_listItems.empty() ? nullptr : m_listItems.back()->controller.get());

    if (IsKYRItemId(id) && !keepFile) {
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
        // One a worker still holds goes once it has given it back.
        const auto held = std::stable_partition(m_retired.begin(), m_retired.end(), [](const auto &c) {
            return c->RecordOwner.WithWorker();
        });
        released.assign(std::make_move_iterator(held), std::make_move_iterator(m_retired.end()));
        m_retired.erase(held, m_retired.end());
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
    m_connectProblem = KYRFileProblem();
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
    if (!FindDeviceEntry(type, g_szDeviceFamily, entry)) {
        if (DeviceCatalogProblem() != RC_OK)
            m_connectProblem = KYRFileProblem{KYRFileProblem::Catalogue, DeviceCatalogPath(), DeviceCatalogProblem()};
        return RC_MODEL_UNKNOWN;
    }
    const std::wstring name = entry.get(L"<xmlattr>.Controller_Name", std::wstring(L"Unknown"));
    const std::shared_ptr<const JxKYRModelCaps> model = GetModelCaps(name);
    if (!model) {
        const int problem = ModelConfigProblem(name);
        m_connectProblem = KYRFileProblem{KYRFileProblem::Model, ModelConfigPath(name),
                                          problem != RC_OK ? problem : RC_CONFIG_UNREADABLE};
        return RC_CONFIG_UNREADABLE;
    }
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
        // record is loaded apart first, so a model file that does not load
        // changes nothing; it is the model file's alone, as a start builds
        // it before what the processor reports goes over it.
        JxKYRDeviceCaps caps;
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
        // What the processor reported before stays until it reports anew.
        if (!current->DeviceReport)
            current->DeviceReport.emplace();
        current->DeviceReport->Variant = variant;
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
