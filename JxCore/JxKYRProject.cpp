#include "JxCore/JxKYRProject.h"

#include "JxCore/JxKYRFamily.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "Protocol/Common/FileReplace.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"
#include "Protocol/Common/XmlSink.h"

#include <boost/filesystem.hpp>
#include <boost/property_tree/exceptions.hpp>

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Something is at path, be it out of reach (a loop of symbolic links): a
// save moves that aside too before it writes there.
bool fileExists(const std::wstring &path)
{
    return StatFile(WideToUtf8(path)) != RC_FILE_MISSING;
}

// The file at path as moving it aside takes it: the file a symbolic link
// leads to, or the link itself when it leads nowhere (a loop). False when
// there is neither.
bool identityOf(const std::wstring &path, std::uint64_t &device, std::uint64_t &inode)
{
    const std::string name = WideToUtf8(path);
    struct stat st{};
    if (::stat(name.c_str(), &st) != 0 && ::lstat(name.c_str(), &st) != 0)
        return false;
    device = std::uint64_t(st.st_dev);
    inode = std::uint64_t(st.st_ino);
    return true;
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
// into tree); 1002 no such file, ReadXmlFile's codes for a file that does
// not read whole (exactly UTF-8: the file is written back), 7000 its first
// element is something else.
int readControllerFile(const std::wstring &path, wptree &tree, const wptree *&root,
                       FileFingerprint *fingerprint = nullptr)
{
    root = nullptr;
    const int read = ReadXmlFile(path, tree, XmlText::ExactUtf8, fingerprint);
    if (read != RC_OK)
        return read;
    root = rootElement(tree, kControllerRoot);
    return root ? RC_OK : RC_NOT_CONTROLLER_FILE;
}

// The controller file a controller's state gives; nothing when it cannot be
// written out.
std::optional<std::string> fileState(JxKYRController &controller)
{
    try {
        return controller.FileBytes();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// ---- what a damaged project file still tells ----------------------------------------

// The file's text as far as it can be read: UTF-16 with its byte order mark,
// otherwise UTF-8 with anything ill-formed replaced.
std::wstring salvageText(const std::string &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const bool le = bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE;
    const bool be = bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF;
    if (!le && !be)
        return DecodeUtf8Bytes(bytes.data(), bytes.size());
    std::wstring text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const uint32_t unit = le ? (b[i] | b[i + 1] << 8) : (b[i] << 8 | b[i + 1]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = le ? (b[i + 2] | b[i + 3] << 8) : (b[i + 2] << 8 | b[i + 3]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                i += 2;
                continue;
            }
        }
        text.push_back(unit >= 0xD800 && unit <= 0xDFFF ? kReplacementChar : static_cast<wchar_t>(unit));
    }
    return text;
}

// An attribute value as XML writes it, with its references resolved.
std::wstring unescapeXml(const std::wstring &value)
{
    static const std::pair<const wchar_t *, wchar_t> kNamed[] = {
        {L"amp;", L'&'}, {L"lt;", L'<'}, {L"gt;", L'>'}, {L"quot;", L'"'}, {L"apos;", L'\''}};
    std::wstring out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != L'&') {
            out.push_back(value[i]);
            continue;
        }
        bool done = false;
        for (const auto &named : kNamed) {
            const std::wstring name = named.first;
            if (value.compare(i + 1, name.size(), name) == 0) {
                out.push_back(named.second);
                i += name.size();
                done = true;
                break;
            }
        }
        const std::size_t semi = value.find(L';', i);
        if (!done && i + 2 < value.size() && value[i + 1] == L'#' && semi != std::wstring::npos && semi - i < 12) {
            const bool hex = value[i + 2] == L'x';
            const std::wstring digits = value.substr(i + (hex ? 3 : 2), semi - i - (hex ? 3 : 2));
            wchar_t *end = nullptr;
            const unsigned long code = std::wcstoul(digits.c_str(), &end, hex ? 16 : 10);
            if (!digits.empty() && end && *end == 0 && code > 0 && code <= 0x10FFFF) {
                out.push_back(static_cast<wchar_t>(code));
                i = semi;
                done = true;
            }
        }
        if (!done)
            out.push_back(L'&');
    }
    return out;
}

// The kyrdevice entries (custom name, id) whose start tag is whole in a
// project file that does not read as XML: a file cut short still names the
// processors before the cut. Ids that are no UUID, and repeats, are left out.
std::vector<std::pair<std::wstring, std::wstring>> salvageEntries(const std::wstring &text)
{
    std::vector<std::pair<std::wstring, std::wstring>> found;
    std::set<std::wstring> seen;
    const std::wstring tag = L"<kyrdevice";
    std::size_t pos = 0;
    while ((pos = text.find(L'<', pos)) != std::wstring::npos) {
        const std::size_t start = pos++;
        if (text.size() - start < tag.size() + 1 || lowerCase(text.substr(start, tag.size())) != tag ||
            !std::iswspace(static_cast<wint_t>(text[start + tag.size()])))
            continue;
        std::wstring id, custname;
        bool whole = false;
        std::size_t i = start + tag.size();
        while (i < text.size()) {
            while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            if (i < text.size() && (text[i] == L'>' || text[i] == L'/')) {
                whole = true;
                break;
            }
            const std::size_t nameStart = i;
            while (i < text.size() && text[i] != L'=' && text[i] != L'>' && !std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            const std::wstring name = text.substr(nameStart, i - nameStart);
            while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            if (i >= text.size() || text[i] != L'=')
                break;
            ++i;
            while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            if (i >= text.size() || (text[i] != L'"' && text[i] != L'\''))
                break;
            const std::size_t close = text.find(text[i], i + 1);
            if (close == std::wstring::npos)
                break;
            const std::wstring value = unescapeXml(text.substr(i + 1, close - i - 1));
            if (name == L"id")
                id = value;
            else if (name == L"custname")
                custname = value;
            i = close + 1;
        }
        // A name holding what XML cannot (a NUL, a control, or one written
        // as a reference) is kept as the next save writes it.
        if (whole && IsKYRItemId(id) && seen.insert(id).second)
            found.emplace_back(cutItemText(XmlSafeText(custname)), id);
        pos = i;
    }
    return found;
}

// How much of a damaged project file is searched for its entries. The
// program writes them right after the file's first two tags, one line of
// some 80 bytes each: a megabyte holds thousands. Reading and decoding no
// more keeps the start of the program with a damaged file as quick as any
// other start, however large the file grew.
constexpr std::size_t kSalvageHeadBytes = 1024 * 1024;

// The start of a file, at most kSalvageHeadBytes of it.
std::string fileHead(const std::wstring &path)
{
    std::string bytes;
    int fd = -1;
    if (OpenRegularFile(WideToUtf8(path), fd) != RC_OK)
        return bytes;
    char chunk[65536];
    while (bytes.size() < kSalvageHeadBytes) {
        const long n = ReadFileSome(fd, chunk, std::min<std::size_t>(sizeof chunk, kSalvageHeadBytes - bytes.size()));
        if (n <= 0)
            break;
        bytes.append(chunk, std::size_t(n));
    }
    ::close(fd);
    return bytes;
}

// The project tree a folder holds when its project file cannot be read: the
// entries still found in the damaged file, in its order, then every other
// controller file of the folder, by name, without a custom name.
wptree recoveredProjectTree(const std::wstring &projectPath, const std::wstring &dir)
{
    // Decoded only when it may name an item at all (a file of zeros or of
    // random bytes is not turned into a million characters for nothing).
    const std::string head = fileHead(projectPath);
    const std::string utf16le("k\0y\0r\0d\0e\0v\0i\0c\0e", 17);
    const bool mayName = head.find("kyrdevice") != std::string::npos || head.find(utf16le) != std::string::npos;
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    if (mayName)
        entries = salvageEntries(salvageText(head));
    std::set<std::wstring> listed;
    for (const auto &entry : entries)
        listed.insert(entry.second);

    std::vector<std::wstring> others;
    boost::system::error_code ec;
    for (boost::filesystem::directory_iterator it(fsPath(dir + kControllerFolder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::wstring name = Utf8ToWide(it->path().filename().string());
        const std::wstring extension = kControllerExtension;
        if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        const std::wstring id = name.substr(0, name.size() - extension.size());
        if (IsKYRItemId(id) && !listed.count(id))
            others.push_back(id);
    }
    std::sort(others.begin(), others.end());
    for (const std::wstring &id : others)
        entries.emplace_back(std::wstring(), id);

    wptree tree;
    wptree &items = tree.put_child(L"project.kyritems", wptree());
    for (const auto &entry : entries) {
        wptree device;
        device.put(L"<xmlattr>.custname", entry.first);
        device.put(L"<xmlattr>.id", entry.second);
        items.push_back(wptree::value_type(kItemElement, device));
    }
    return tree;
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
    // Fitted as its file will be at the next start (see AddKYR).
    controller->FitToCapabilities();
    const std::wstring id = controller->id;
    AppendItem(std::move(controller), id, std::wstring());
}

JxKYRProject::JxKYRProject(const wptree &tree) : JxKYRProject(tree, false)
{
}

JxKYRProject::JxKYRProject(const wptree &tree, bool recovered) : m_wstrProjectDir(g_wstrProjectDir)
{
    const auto items = tree.get_child_optional(L"project.kyritems");
    if (!items)
        return;
    std::optional<std::string> standIn;
    for (const auto &child : *items) {
        if (lowerCase(child.first) != kItemElement)
            continue;
        const std::wstring id = child.second.get(L"<xmlattr>.id", std::wstring());
        const std::wstring custname = child.second.get(L"<xmlattr>.custname", std::wstring());
        // The id names a file: anything but a UUID could point elsewhere.
        if (IsKYRItemId(id))
            LoadItem(id, custname, standIn, recovered);
    }
    // No file loaded: a stand-in is current, so the operator can set it up.
    if (!GetCurController() && !m_listItems.empty())
        m_pCurController.store(m_listItems.back()->controller.get());
}

void JxKYRProject::LoadItem(const std::wstring &id, const std::wstring &custname,
                            std::optional<std::string> &standIn, bool recovered)
{
    const std::wstring path = KYRControllerFilePath(m_wstrProjectDir, id);
    int problem = RC_OK;
    std::wstring savedName;
    FileFingerprint read;
    std::unique_ptr<JxKYRController> controller = loadControllerFile(path, problem, &savedName, &read);
    if (!controller) {
        // The item is kept, with a default controller in its place, and so
        // are the file's bytes where there are any: a file that is missing
        // or does not read costs the operator neither the processor's entry
        // nor its name.
        NoteProblem(KYRFileProblem::Controller, path, problem);
        auto standInController = std::make_unique<JxKYRController>();
        standInController->FitToCapabilities();
        KYRItem *item = AppendItem(std::move(standInController), id, custname, false);
        item->fileProblem = problem;
        // Every stand-in is a fresh default controller, and gives the same
        // file as the others (id and custom name are not in it).
        if (!standIn)
            standIn = fileState(*item->controller);
        item->keptState = standIn;
        return;
    }
    const int model = DeviceCatalogProblem() != RC_OK ? DeviceCatalogProblem()
                                                      : ModelConfigProblem(controller->Controller_Name);
    // Rebuilt from the controller files, an entry the damaged project file
    // no longer names is still called something the operator knows: the
    // name its controller file holds.
    const bool named = !custname.empty() || !recovered || savedName.empty() || savedName == L"Unknown";
    KYRItem *item = AppendItem(std::move(controller), id, named ? custname : savedName);
    item->savedFile = read;
    if (item->controller->DeviceReportUnreadable) {
        // Read all but what the processor reported: named like a file that
        // does not read, kept as it is until the controller changes, and
        // then moved aside before the new file takes its place.
        NoteProblem(KYRFileProblem::Controller, path, RC_FILE_BAD_REPORT);
        item->fileProblem = RC_FILE_BAD_REPORT;
        item->keptState = fileState(*item->controller);
    }
    if (IsFittedToModel(*item->controller))
        return;
    // A model file that is not there is no damage to report (a connect
    // names it); one that is there and does not read is.
    if (DeviceCatalogProblem() == RC_OK && model != RC_FILE_MISSING)
        NoteProblem(KYRFileProblem::Model, ModelConfigPath(item->controller->Controller_Name), model);
    // Loaded without its limits: written again only once it changed.
    item->keptState = fileState(*item->controller);
}

void JxKYRProject::NoteProblem(KYRFileProblem::Kind kind, const std::wstring &path, int code)
{
    for (const KYRFileProblem &known : m_problems)
        if (known.path == path)
            return;
    KYRFileProblem problem;
    problem.kind = kind;
    problem.path = path;
    problem.code = code;
    m_problems.push_back(problem);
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

// ---- loading and saving -----------------------------------------------------------------

JxKYRProject *JxKYRProject::LoadKYRProject(const std::wstring &path)
{
    std::unique_ptr<JxKYRProject> project;
    // Only a file that is not there makes a new project: one that is there
    // but out of reach (a loop of symbolic links, a folder that may not be
    // searched) is a project file that cannot be read, like any damaged one.
    if (!path.empty() && StatFile(WideToUtf8(path)) != RC_FILE_MISSING) {
        wptree tree;
        FileFingerprint fingerprint;
        int read = ReadXmlFile(path, tree, XmlText::ExactUtf8, &fingerprint);
        g_wstrProjectDir = folderOf(path);
        try {
            // A file that does not read: the controller files beside it are
            // the processors.
            project = read == RC_OK ? std::make_unique<JxKYRProject>(tree)
                                    : std::unique_ptr<JxKYRProject>(
                                          new JxKYRProject(recoveredProjectTree(path, g_wstrProjectDir), true));
        } catch (const std::exception &) {
            if (read == RC_OK)
                read = RC_FILE_OPEN_FAILED;
            project = std::make_unique<JxKYRProject>(wptree());
        }
        if (read == RC_OK)
            project->m_projectFile = fingerprint;
        if (read != RC_OK) {
            // Kept for the operator: the first save to it moves it aside.
            project->m_problems.insert(project->m_problems.begin(),
                                       KYRFileProblem{KYRFileProblem::Project, path, read});
            project->m_wstrUnreadableProjectFile = path;
            identityOf(path, project->m_unreadableDevice, project->m_unreadableInode);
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
    m_saveFailures.clear();
    if (m_listItems.empty())
        return RC_OK;
    int result = RC_OK;
    auto keepFirst = [&result](int rc) {
        if (result == RC_OK && rc != RC_OK)
            result = rc;
    };
    // The operator is told which file could not be written, not only that
    // the project could not.
    auto failed = [this, &keepFirst](KYRFileProblem::Kind kind, const std::wstring &file, int rc) {
        keepFirst(rc);
        m_saveFailures.push_back(KYRFileProblem{kind, file, rc});
    };
    try {
        const std::wstring dir = folderOf(path);
        if (!makeFolder(dir + kControllerFolder))
            keepFirst(RC_FILE_OPEN_FAILED);

        std::string bytes;
        XmlSink file(bytes);
        file.BeginElement(L"project");
        file.BeginElement(L"kyritems");
        for (const auto &item : m_listItems) {
            if (!IsKYRItemId(item->id)) {
                keepFirst(RC_FILE_OPEN_FAILED);
                continue;
            }
            const int saved = SaveItem(*item, dir);
            if (saved != RC_OK)
                failed(KYRFileProblem::Controller, KYRControllerFilePath(dir, item->id), saved);
            file.BeginElement(kItemElement);
            file.Attribute(L"custname", item->custname);
            file.Attribute(L"id", item->id);
            file.EndElement();
        }
        file.EndElement();
        file.EndElement();
        // The project file that could not be read is kept under another
        // name before this one takes its place.
        std::uint64_t device = 0, inode = 0;
        const bool overDamaged = !m_wstrUnreadableProjectFile.empty() && identityOf(path, device, inode) &&
                                 device == m_unreadableDevice && inode == m_unreadableInode;
        int why = RC_FILE_OPEN_FAILED;
        for (const KYRFileProblem &problem : m_problems)
            if (problem.kind == KYRFileProblem::Project)
                why = problem.code;
        if (overDamaged && !MoveAside(path, why)) {
            failed(KYRFileProblem::Project, path, RC_FILE_OPEN_FAILED);
            return result;
        }
        if (overDamaged)
            m_wstrUnreadableProjectFile.clear();
        // Written even when a controller file failed: an old controller file
        // that could not be replaced is still whole and still listed. A file
        // that holds these bytes already is left as it is.
        const std::string projectFile = WideToUtf8(path);
        if (!overDamaged && FileStillHolds(m_projectFile, projectFile, bytes.data(), bytes.size()))
            RemoveReplaceLeftovers(projectFile);
        else if (!KeepChangedFile(path, m_projectFile) || !SaveXmlBytes(bytes, path, false, &m_projectFile))
            failed(KYRFileProblem::Project, path, RC_FILE_OPEN_FAILED);
    } catch (const std::exception &) {
        failed(KYRFileProblem::Project, path, RC_FILE_OPEN_FAILED);
    }
    return result;
}

int JxKYRProject::SaveItem(KYRItem &item, const std::wstring &dir)
{
    const std::wstring path = KYRControllerFilePath(dir, item.id);
    const std::optional<std::string> bytes = fileState(*item.controller);
    if (!bytes)
        return RC_FILE_OPEN_FAILED;
    if (item.keptState) {
        // Unchanged since it was loaded without its file or its limits: the
        // file on disk is all there is, and stays as it is.
        if (bytes == item.keptState)
            return RC_OK;
        if (item.fileProblem != RC_OK && dir == m_wstrProjectDir && fileExists(path) &&
            !MoveAside(path, item.fileProblem))
            return RC_FILE_OPEN_FAILED;
    }
    // Bytes the file holds already are not written again.
    const std::string file = WideToUtf8(path);
    if (FileStillHolds(item.savedFile, file, bytes->data(), bytes->size())) {
        RemoveReplaceLeftovers(file);
        return RC_OK;
    }
    if (!KeepChangedFile(path, item.savedFile))
        return RC_FILE_OPEN_FAILED;
    // The file holds the WiFi module's password: owner access only.
    if (!SaveXmlBytes(*bytes, path, true, &item.savedFile))
        return RC_FILE_OPEN_FAILED;
    item.keptState.reset();
    item.fileProblem = RC_OK;
    return RC_OK;
}

std::vector<KYRMovedFile> JxKYRProject::TakeNewlyMovedAside()
{
    std::vector<KYRMovedFile> fresh(m_movedAside.begin() + long(m_nMovedAsideTaken), m_movedAside.end());
    m_nMovedAsideTaken = m_movedAside.size();
    return fresh;
}

bool JxKYRProject::MoveAside(const std::wstring &path, int why)
{
    std::string movedTo;
    if (!MoveFileAside(WideToUtf8(path), movedTo, why == RC_FILE_CHANGED_ELSEWHERE ? "changed" : "unreadable"))
        return false;
    m_movedAside.push_back(KYRMovedFile{path, Utf8ToWide(movedTo), why});
    return true;
}

bool JxKYRProject::KeepChangedFile(const std::wstring &path, const FileFingerprint &fingerprint)
{
    // What another program wrote there since is its work: kept under
    // another name before this save's bytes take the file's.
    return !FileChangedSince(fingerprint, WideToUtf8(path)) || MoveAside(path, RC_FILE_CHANGED_ELSEWHERE);
}

std::unique_ptr<JxKYRController> JxKYRProject::LoadKYR(const std::wstring &path, int *problem,
                                                       FileFingerprint *read)
{
    int ignored = RC_OK;
    return loadControllerFile(path, problem ? *problem : ignored, nullptr, read);
}

std::unique_ptr<JxKYRController> JxKYRProject::loadControllerFile(const std::wstring &path, int &why,
                                                                  std::wstring *savedName, FileFingerprint *read)
{
    why = RC_OK;
    if (read)
        *read = FileFingerprint();
    try {
        wptree tree;
        const wptree *root = nullptr;
        why = readControllerFile(path, tree, root, read);
        if (why != RC_OK)
            return nullptr;
        // As the file has it: reading the controller may put the
        // catalogue's model name in its place.
        if (savedName)
            *savedName = cutItemText(root->get(L"Controller_Name", std::wstring()));
        // A controller that was never identified (Protocol -1) loads as a base
        // controller, so the operator's connection settings outlive a
        // processor that was switched off.
        const int protocol = fileProtocol(*root);
        std::unique_ptr<JxKYRController> controller = protocol == KYR_PROTOCOL_BASE
                                                          ? std::make_unique<JxKYRController>(*root)
                                                          : NewFamilyController(protocol, *root);
        if (!controller) {
            why = RC_FILE_UNKNOWN_PROTOCOL;
            return nullptr;
        }
        // Limits from a model file (or a catalogue) that cannot be read are
        // no limits: fitting to them would throw away windows, crops and
        // user modes the processor has.
        if (IsFittedToModel(*controller))
            controller->FitToCapabilities();
        return controller;
    } catch (const std::exception &) {
        why = RC_FILE_OPEN_FAILED;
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
