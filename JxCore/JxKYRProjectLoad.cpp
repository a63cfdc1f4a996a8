// Loading a project: its file, or the controller files a folder holds when
// that does not read, and each controller file, with a stand-in for one that
// does not.

#include "JxCore/JxKYRProject.h"

#include "JxCore/JxKYRFamily.h"
#include "JxCore/JxKYRProjectFiles.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "Protocol/Common/FileReplace.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"

using boost::property_tree::wptree;
using namespace KYRProjectFiles;

namespace {

// Why a damaged file that a save kept could not be read: read once more as
// what it was (a project or a controller file). RC_OK when it reads now:
// why it did not when the save ran is not known.
int whyUnreadable(const std::wstring &kept, bool controller)
{
    int why = RC_OK;
    if (controller) {
        const std::unique_ptr<JxKYRController> read = JxKYRProject::LoadKYR(kept, &why);
        if (read && read->DeviceReportUnreadable)
            why = RC_FILE_BAD_REPORT;
    } else {
        wptree tree;
        why = ReadXmlFile(kept, tree, XmlText::ExactUtf8);
    }
    return why;
}

// Whether a save's waiting file reads whole as what it is to replace, by
// the reader the load uses for that file: nothing when it does, else why
// not - too large for that reader, or not such a file whole.
std::optional<UnusedWaitingFile::Why> whyNotWhole(const std::string &waiting, bool controller)
{
    const std::wstring file = Utf8ToWide(waiting);
    int read = RC_OK;
    if (controller) {
        if (JxKYRProject::LoadKYR(file, &read))
            return std::nullopt;
    } else {
        wptree tree;
        read = ReadXmlFile(file, tree, XmlText::ExactUtf8);
        if (read == RC_OK && tree.get_child_optional(L"project"))
            return std::nullopt;
    }
    return read == RC_FILE_TOO_LARGE ? UnusedWaitingFile::Why::TooLarge : UnusedWaitingFile::Why::NotWhole;
}

// What a kill left of a save of path that kept a file is finished before
// the file is read (FinishInterruptedSaves): the files it kept are named as
// any save names them; the files that only looked like its own, left as
// they are, in unused.
std::vector<KYRMovedFile> finishInterruptedSaves(const std::wstring &path, bool controller,
                                                 std::vector<KYRUnusedWaitingFile> &unused)
{
    std::vector<KYRMovedFile> named;
    std::vector<UnusedWaitingFile> left;
    const auto check = [controller](const std::string &waiting) { return whyNotWhole(waiting, controller); };
    for (const KeptFile &kept : FinishInterruptedSaves(WideToUtf8(path), check, &left)) {
        KYRMovedFile moved;
        moved.from = path;
        moved.to = Utf8ToWide(kept.keptAs);
        moved.why = kept.why == "changed" ? RC_FILE_CHANGED_ELSEWHERE : whyUnreadable(moved.to, controller);
        // Kept as one that did not read when the save ran, and reads now:
        // said so, never called unreadable.
        moved.readsNow = moved.why == RC_OK;
        named.push_back(moved);
    }
    for (const UnusedWaitingFile &file : left) {
        KYRUnusedWaitingFile waiting;
        waiting.path = Utf8ToWide(file.path);
        waiting.why = file.why;
        waiting.pid = file.pid;
        unused.push_back(waiting);
    }
    return named;
}

} // namespace

JxKYRProject::JxKYRProject(const wptree &tree) : JxKYRProject(tree, false, true)
{
}

JxKYRProject::JxKYRProject(const wptree &tree, bool recovered, bool finishSaves)
    : m_wstrProjectDir(g_wstrProjectDir), m_bFinishSaves(finishSaves)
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
    if (m_bFinishSaves)
        for (KYRMovedFile &kept : finishInterruptedSaves(path, true, m_unusedWaiting))
            m_movedAside.push_back(std::move(kept));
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
        // What stood there (or that nothing did), so a save tells the file
        // it found damaged from one someone else put there since.
        item->savedFile = read;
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

JxKYRProject *JxKYRProject::LoadKYRProject(const std::wstring &path, bool mayWriteFolder)
{
    std::unique_ptr<JxKYRProject> project;
    std::vector<KYRUnusedWaitingFile> unused;
    const std::vector<KYRMovedFile> finished =
        mayWriteFolder ? finishInterruptedSaves(path, false, unused) : std::vector<KYRMovedFile>();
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
            project.reset(read == RC_OK ? new JxKYRProject(tree, false, mayWriteFolder)
                                        : new JxKYRProject(recoveredProjectTree(path, g_wstrProjectDir), true,
                                                           mayWriteFolder));
        } catch (const std::exception &) {
            if (read == RC_OK)
                read = RC_FILE_OPEN_FAILED;
            project = std::make_unique<JxKYRProject>(wptree());
        }
        // Read or not: the save tells by it what stands there then.
        project->m_projectFile = fingerprint;
        if (read != RC_OK) {
            // Kept for the operator: the first save to it moves it aside,
            // while it is still the file found damaged.
            project->m_problems.insert(project->m_problems.begin(),
                                       KYRFileProblem{KYRFileProblem::Project, path, read});
            project->m_wstrUnreadableProjectFile = path;
        }
    }
    if (!project) {
        g_wstrProjectDir = g_wstrAppDir + L"project/";
        makeFolder(g_wstrProjectDir);
        project = std::make_unique<JxKYRProject>();
        // A project file someone else puts there while this one runs is
        // theirs, not one this project read.
        if (!path.empty())
            project->m_projectFile = NothingStandsAt(WideToUtf8(path));
    }
    // The project file's first, as a save names it before its processors'.
    project->m_movedAside.insert(project->m_movedAside.begin(), finished.begin(), finished.end());
    project->m_unusedWaiting.insert(project->m_unusedWaiting.begin(), unused.begin(), unused.end());
    delete g_pCurProject;
    g_pCurProject = project.release();
    return g_pCurProject;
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
