// Project files (".jxvppr") and the controller files they name: any bytes in
// each, opened as the program opens a project, with the shipped catalogue
// and models. The project folder holds three controller files named by the
// ids 00000000-0000-4000-8000-00000000000N (N = 1, 2, 3), which a project
// file may or may not list.
//
// Input: the project file (u16 length, then its bytes), then the three
// controller files (each a u16 length and its bytes).
//
// What holds: opening never fails hard and always gives a project; an item
// has a UUID id, a controller, and a custom name of at most 255 characters;
// there is a current controller exactly when there is an item; a project
// with items saves in place, and the saved project opens with the same items
// in the same order; a file that could not be read is still on disk after
// the save, in place or moved aside; removing items leaves the others
// current.

#include "FuzzSupport.h"

#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using fuzz::FuzzInput;

namespace {

const char *const kIds[] = {"00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000002",
                            "00000000-0000-4000-8000-000000000003"};

using Items = std::vector<std::pair<std::wstring, std::wstring>>;

Items itemsOf(const JxKYRProject &project)
{
    Items items;
    for (const auto &item : project.GetItems()) {
        FUZZ_CHECK(IsKYRItemId(item->id));
        FUZZ_CHECK(item->custname.size() <= KYR_ITEM_TEXT_MAX);
        FUZZ_CHECK(item->controller != nullptr);
        items.emplace_back(item->id, item->custname);
    }
    FUZZ_CHECK((project.GetCurController() != nullptr) == !items.empty());
    return items;
}

void makeFolder(const std::string &path)
{
    ::mkdir(path.c_str(), 0700);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        std::clog.setstate(std::ios::failbit);
        fuzz::useShippedModels();
        makeFolder(fuzz::scratchDir() + "/project");
        makeFolder(fuzz::scratchDir() + "/project/kyrcontroller");
        return true;
    }();
    (void)ready;

    FuzzInput in(data, size);
    const std::vector<uint8_t> projectFile = in.sized();
    for (const char *id : kIds)
        fuzz::writeScratchFile(std::string("project/kyrcontroller/") + id + ".jxvpct", in.sized());
    const std::string path = fuzz::writeScratchFile("project/fuzz.jxvppr", projectFile);

    JxKYRProject *project = JxKYRProject::LoadKYRProject(Utf8ToWide(path));
    FUZZ_CHECK(project != nullptr && project == g_pCurProject);
    const Items items = itemsOf(*project);
    fuzz::note("items", int(items.size()));
    if (items.empty())
        return 0;

    // Unreadable files as they were before the save.
    std::vector<std::pair<std::wstring, std::vector<uint8_t>>> unreadable;
    for (const KYRFileProblem &problem : project->GetFileProblems())
        if (problem.kind == KYRFileProblem::Project || problem.kind == KYRFileProblem::Controller)
            unreadable.emplace_back(problem.path, fuzz::readFileBytes(WideToUtf8(problem.path)));

    const std::wstring saved = Utf8ToWide(path);
    FUZZ_CHECK(project->SaveKYRProject(saved) == RC_OK);
    for (const auto &file : unreadable) {
        std::string kept = WideToUtf8(file.first);
        for (const auto &moved : project->GetMovedAside())
            if (moved.from == file.first)
                kept = WideToUtf8(moved.to);
        FUZZ_CHECK(fuzz::readFileBytes(kept) == file.second);
    }
    for (const auto &moved : project->GetMovedAside())
        ::unlink(WideToUtf8(moved.to).c_str());
    JxKYRProject *reopened = JxKYRProject::LoadKYRProject(saved);
    FUZZ_CHECK(reopened != nullptr);
    FUZZ_CHECK(itemsOf(*reopened) == items);

    // Taking the items out one by one: the last remaining one is current.
    for (const auto &item : items) {
        reopened->RemoveKYR(item.first);
        itemsOf(*reopened);
    }
    FUZZ_CHECK(reopened->GetCurController() == nullptr);
    reopened->ReleaseRetiredControllers();
    return 0;
}
