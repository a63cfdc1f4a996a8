// Saving a project: every controller file, then the project file, each
// written only when its bytes changed, and whatever stood in their place and
// cannot be lost (a damaged file, a file another program changed) kept under
// another name as the new file takes its place.

#include "JxCore/JxKYRProject.h"

#include "JxCore/JxKYRProjectFiles.h"
#include "Protocol/Common/FileReplace.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"
#include "Protocol/Common/XmlSink.h"

#include <sys/stat.h>

using namespace KYRProjectFiles;

namespace {

// Something is at path, be it out of reach (a loop of symbolic links): a
// save moves that aside too before it writes there.
bool fileExists(const std::wstring &path)
{
    return StatFile(WideToUtf8(path)) != RC_FILE_MISSING;
}

// Writes bytes to path; on success known its fingerprint in known. A
// failed write leaves known as it was: whatever stands there is still what
// stood there before (or was moved aside), and the next save judges it by
// that.
bool saveKnowing(const std::string &bytes, const std::wstring &path, bool ownerOnly, FileFingerprint &known)
{
    FileFingerprint written;
    const bool saved = SaveXmlBytes(bytes, path, ownerOnly, &written);
    if (!written.path.empty())
        known = written;
    return saved;
}

} // namespace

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

        for (const auto &item : m_listItems) {
            if (!IsKYRItemId(item->id)) {
                keepFirst(RC_FILE_OPEN_FAILED);
                continue;
            }
            const int saved = SaveItem(*item, dir);
            if (saved != RC_OK)
                failed(KYRFileProblem::Controller, KYRControllerFilePath(dir, item->id), saved);
        }
        const std::string bytes = projectFileBytes();
        // The project file that could not be read is kept under another
        // name before this one takes its place, and so is a file someone
        // else put there since.
        int unreadable = RC_OK;
        if (path == m_wstrUnreadableProjectFile) {
            unreadable = RC_FILE_OPEN_FAILED;
            for (const KYRFileProblem &problem : m_problems)
                if (problem.kind == KYRFileProblem::Project)
                    unreadable = problem.code;
        }
        // Written even when a controller file failed: an old controller file
        // that could not be replaced is still whole and still listed. A file
        // that holds these bytes already is left as it is.
        const std::string projectFile = WideToUtf8(path);
        if (FileStillHolds(m_projectFile, projectFile, bytes.data(), bytes.size())) {
            RemoveReplaceLeftovers(projectFile);
        } else {
            const SaveOutcome saved = SaveKeeping(bytes, path, false, m_projectFile, unreadable);
            // Whatever stood there is kept or gone: none of it is the
            // damaged file any more.
            if (saved.gone)
                m_wstrUnreadableProjectFile.clear();
            if (!saved.written)
                failed(KYRFileProblem::Project, path, RC_FILE_OPEN_FAILED);
        }
    } catch (const std::exception &) {
        failed(KYRFileProblem::Project, path, RC_FILE_OPEN_FAILED);
    }
    return result;
}

std::string JxKYRProject::projectFileBytes() const
{
    std::string bytes;
    {
        XmlSink file(bytes);
        file.BeginElement(L"project");
        file.BeginElement(L"kyritems");
        for (const auto &item : m_listItems) {
            if (!IsKYRItemId(item->id))
                continue;
            file.BeginElement(kItemElement);
            file.Attribute(L"custname", item->custname);
            file.Attribute(L"id", item->id);
            file.EndElement();
        }
        file.EndElement();
        file.EndElement();
    }
    return bytes;
}

KYRRecordsState JxKYRProject::GetRecordsState() const
{
    KYRRecordsState state;
    for (const auto &item : m_listItems) {
        state.items.emplace_back(item->id, item->custname);
        const std::optional<std::string> bytes = fileState(*item->controller);
        state.files.push_back(bytes ? std::optional<std::uint64_t>(ContentHash(bytes->data(), bytes->size()))
                                    : std::nullopt);
    }
    return state;
}

KYRUnsaved JxKYRProject::GetUnsaved(const KYRRecordsState *since) const
{
    KYRUnsaved unsaved;
    if (m_listItems.empty())
        return unsaved;
    // What is known of a path: its bytes' hash, where they were read or
    // written whole.
    auto known = [](const FileFingerprint &file) {
        return file.stood == FileFingerprint::Stood::Bytes && !file.path.empty()
                   ? std::optional<std::uint64_t>(file.hash)
                   : std::nullopt;
    };
    for (const auto &item : m_listItems) {
        const std::optional<std::string> bytes = fileState(*item->controller);
        if (bytes && item->keptState && *bytes == *item->keptState)
            continue;
        std::optional<std::uint64_t> was = known(item->savedFile);
        if (since) {
            for (std::size_t i = 0; i < since->items.size(); ++i)
                if (since->items[i].first == item->id) {
                    was = since->files[i];
                    break;
                }
        }
        if (!bytes || !was || ContentHash(bytes->data(), bytes->size()) != *was)
            unsaved.items.push_back(item.get());
    }
    if (since) {
        unsaved.projectFile = since->items.size() != m_listItems.size();
        auto item = m_listItems.begin();
        for (std::size_t i = 0; !unsaved.projectFile && i < since->items.size(); ++i, ++item)
            unsaved.projectFile = since->items[i].first != (*item)->id || since->items[i].second != (*item)->custname;
    } else {
        const std::optional<std::uint64_t> was = known(m_projectFile);
        try {
            const std::string bytes = projectFileBytes();
            unsaved.projectFile = !was || ContentHash(bytes.data(), bytes.size()) != *was;
        } catch (const std::exception &) {
            unsaved.projectFile = true;
        }
    }
    return unsaved;
}

int JxKYRProject::SaveItem(KYRItem &item, const std::wstring &dir)
{
    const std::wstring path = KYRControllerFilePath(dir, item.id);
    const std::optional<std::string> bytes = fileState(*item.controller);
    if (!bytes)
        return RC_FILE_OPEN_FAILED;
    // Unchanged since it was loaded without its file or its limits: the
    // file on disk is all there is, and stays as it is.
    if (item.keptState && bytes == item.keptState)
        return RC_OK;
    // Bytes the file holds already are not written again.
    const std::string file = WideToUtf8(path);
    if (FileStillHolds(item.savedFile, file, bytes->data(), bytes->size())) {
        RemoveReplaceLeftovers(file);
        return RC_OK;
    }
    // The file that did not read is moved aside while it is still the one
    // found damaged; anything else someone put there since is kept as theirs.
    const int unreadable = item.fileProblem != RC_OK && dir == m_wstrProjectDir ? item.fileProblem : RC_OK;
    // The file holds the WiFi module's password: owner access only.
    if (!SaveKeeping(*bytes, path, true, item.savedFile, unreadable).written)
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

JxKYRProject::SaveOutcome JxKYRProject::SaveKeeping(const std::string &bytes, const std::wstring &path,
                                                    bool ownerOnly, FileFingerprint &known, int unreadable)
{
    SaveOutcome outcome;
    const std::string file = WideToUtf8(path);
    // What another program put there since is its work; else the file this
    // program could not read, as it found it, stands there still.
    int why = RC_OK;
    if (FileChangedSince(known, file))
        why = RC_FILE_CHANGED_ELSEWHERE;
    else if (unreadable != RC_OK && fileExists(path))
        why = unreadable;
    if (why == RC_OK) {
        outcome.written = saveKnowing(bytes, path, ownerOnly, known);
        outcome.gone = outcome.written;
        return outcome;
    }
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // No plain file (a loop of symbolic links): nothing a reader could
        // take for a whole file stands there, so it is renamed aside as it
        // is before the new file is written.
        outcome.gone = MoveAside(path, why);
        outcome.written = outcome.gone && saveKnowing(bytes, path, ownerOnly, known);
        return outcome;
    }
    // The new file is written whole first, then takes the other one's
    // place in one step: the path never stands empty.
    FileReplaceOptions options;
    options.mode = ownerOnly ? FileModeRule::OwnerOnly : FileModeRule::KeepExisting;
    std::string keptAs;
    FileFingerprint written;
    const FileReplaceResult result = ReplaceKeepingFile(file, bytes.data(), bytes.size(), options,
                                                        why == RC_FILE_CHANGED_ELSEWHERE ? "changed" : "unreadable",
                                                        keptAs, &written);
    if (!keptAs.empty())
        m_movedAside.push_back(KYRMovedFile{path, Utf8ToWide(keptAs), why});
    if (!written.path.empty())
        known = written;
    outcome.written = result == FileReplaceResult::Done;
    outcome.gone = !keptAs.empty() || outcome.written;
    return outcome;
}
