// The connect, under a processor's answers: the project's connect
// (ConnectCurKYR) identifies a processor of one of the shipped models -
// KYR-T32 and KYR-T12 of the fourth family, KYR-R20 of the second, KYR-D30
// of the third, each for any device variant - and reads it (its own limits
// where the model has them, the parameter block, the user modes, the custom
// names), over a transport whose device is the fuzzer (see FuzzPeer.h).
// Then the controller is saved, opened again as the start opens it and saved
// once more.
//
// Input: the function-set setup (FuncSetup; operation = model: 0 KYR-T32 or
// KYR-T12, 1 KYR-R20, 2 KYR-D30; the device address; the transport kind;
// bit 0 of the packet length: connect a second time, to the controller the
// start opened), one detail byte, then the answers.
//   detail bit 0: the project's controller is one of the model's family
//                 already (the connect keeps it) rather than a controller no
//                 processor identified yet (the connect replaces it)
//   detail bit 1: KYR-T12 in place of KYR-T32
//   detail bit 2: the device information comes from the answers as well
//                 (any type, or none); otherwise the model's, answered first
//   detail bits 3-7: bits 3 to 7 of the device variant (bit 3 of a KYR-T32
//                 has a bar code to read)
//
// What holds: whatever the processor claims, the controller's records stay
// within their bounds and everything the program then does with them short
// of sending them is safe (FuzzController.h); a limit the processor reports
// as 0 is not taken; and the state a connect leaves - connected or not,
// every read done or some failed - saves a file that a start opens and
// saves again byte for byte: what the processor reported survives the
// restart, and nothing the start fits is changed by it.

#include "FuzzController.h"
#include "FuzzPeer.h"

#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace fuzz;

namespace {

struct Model
{
    int family;
    uint16_t type;
};

const Model kT32{KYR_PROTOCOL_Z, 27730};
const Model kT12{KYR_PROTOCOL_Z, 27714};
const Model kR20{KYR_PROTOCOL_RW, 20752};
const Model kD30{KYR_PROTOCOL_DN, 21008};

// The answer to the device information request of a processor of this type
// and variant: kind 0 (a reply frame), a body of the status byte 0 and the
// 16-byte record (device type at 2, variant at 5).
std::vector<uint8_t> deviceInfoAnswer(uint16_t type, uint8_t variant)
{
    std::vector<uint8_t> answer{0x00, 17, 0x00, 0x00};
    std::vector<uint8_t> record(16, 0);
    record[2] = uint8_t(type & 0xFF);
    record[3] = uint8_t(type >> 8);
    record[5] = variant;
    answer.insert(answer.end(), record.begin(), record.end());
    return answer;
}

// Every transport a controller opens answers from the same input.
struct Link
{
    Link(FuzzInput &input, int peerType)
    {
        JxKYRController::SetPeerSource([&input, peerType](uint16_t, bool) -> JxPeer * {
            return new FuzzPeer(input, peerType);
        });
    }
    ~Link() { JxKYRController::SetPeerSource(nullptr); }
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
};

// The controller files of a saved project, by item id.
std::map<std::wstring, std::vector<uint8_t>> controllerFiles(const JxKYRProject &project, const std::string &folder)
{
    std::map<std::wstring, std::vector<uint8_t>> files;
    for (const auto &item : project.GetItems())
        files[item->id] = readFileBytes(folder + "/kyrcontroller/" + WideToUtf8(item->id) + ".jxvpct");
    return files;
}

// The project's folder: the program's project below scratchDir().
const std::string &projectFolder()
{
    static const std::string folder = scratchDir() + "/project";
    return folder;
}

// The close (the project saved), the next start (the project opened from
// its files) and its close: every controller file as it was. Returns the
// started project, owned by the caller.
std::unique_ptr<JxKYRProject> closeStartClose(JxKYRProject &project)
{
    const std::string &folder = projectFolder();
    const std::wstring path = Utf8ToWide(folder + "/default.jxvppr");
    std::error_code ec;
    FUZZ_CHECK(project.SaveKYRProject(path) == RC_OK);
    const auto closed = controllerFiles(project, folder);
    // Verbose runs keep the files of the first close beside, to compare.
    static const bool keep = std::getenv("KYR_FUZZ_VERBOSE") != nullptr;
    if (keep) {
        std::filesystem::remove_all(folder + ".first", ec);
        std::filesystem::copy(folder, folder + ".first", std::filesystem::copy_options::recursive, ec);
    }
    std::unique_ptr<JxKYRProject> started(JxKYRProject::LoadKYRProject(path));
    g_pCurProject = nullptr;
    FUZZ_CHECK(started->GetItemCount() == project.GetItemCount());
    for (const KYRFileProblem &problem : started->GetFileProblems())
        note(WideToUtf8(problem.path).c_str(), problem.code);
    FUZZ_CHECK(started->GetFileProblems().empty());
    FUZZ_CHECK(started->SaveKYRProject(path) == RC_OK);
    FUZZ_CHECK(controllerFiles(*started, folder) == closed);
    return started;
}

// A connect of the project's current controller, and what it leaves.
void connect(JxKYRProject &project)
{
    note("ConnectCurKYR", project.ConnectCurKYR());
    project.ReleaseRetiredControllers();
    JxKYRController *c = project.GetCurController();
    FUZZ_CHECK(c != nullptr && c->DeviceCaps != nullptr);
    const JxKYRDeviceCaps &caps = *c->DeviceCaps;
    FUZZ_CHECK(caps.Range_LED_W_Min >= 1 && caps.Range_LED_H_Min >= 1);
    FUZZ_CHECK(caps.Range_User_Count <= KYR_MAX_USER_MODES);
    useControllerRecords(*c);
}

// The device information answer (unless the input gives it), then the rest
// of the input.
std::vector<uint8_t> answersFrom(FuzzInput &input, bool scripted, const Model &model, uint8_t variant)
{
    std::vector<uint8_t> answers;
    if (scripted)
        answers = deviceInfoAnswer(model.type, variant);
    const std::vector<uint8_t> rest = input.rest();
    answers.insert(answers.end(), rest.begin(), rest.end());
    return answers;
}

void run(const uint8_t *data, size_t size)
{
    FuzzInput setupInput(data, size);
    const FuncSetup setup = readFuncSetup(setupInput);
    const uint8_t detail = setupInput.byte();
    const Model &model = setup.operation % 3 == 1   ? kR20
                         : setup.operation % 3 == 2 ? kD30
                         : (detail & 2)              ? kT12
                                                     : kT32;
    const uint8_t variant = detail & 0xF8;
    const bool scripted = (detail & 4) == 0;

    const std::vector<uint8_t> answers = answersFrom(setupInput, scripted, model, variant);
    FuzzInput in(answers.data(), answers.size());
    std::unique_ptr<JxKYRProject> started;
    {
        const Link link(in, setup.peerType);
        // A project as the program makes it: one controller no processor
        // has identified, and (detail bit 0) one of the model's family that
        // the operator added.
        JxKYRProject project;
        if (detail & 1) {
            std::wstring id;
            project.AddKYR(id, L"", L"", L"", KYR_COMM_NETWORK, KYR_NET_TCP, nullptr, nullptr, nullptr, model.type,
                           0);
        }
        FUZZ_CHECK(project.GetCurController() != nullptr);
        project.GetCurController()->Address = setup.deviceAddress;
        // Each run's controllers have new ids: the files of the last run go.
        std::error_code ec;
        std::filesystem::remove_all(projectFolder(), ec);
        connect(project);
        started = closeStartClose(project);
    }

    if (setup.packetLength & 1) {
        // The start connects again, to a processor that reported its limits
        // before: what it reports now is what is kept.
        const std::vector<uint8_t> again = answersFrom(in, scripted, model, variant);
        FuzzInput againIn(again.data(), again.size());
        const Link link(againIn, setup.peerType);
        connect(*started);
        closeStartClose(*started);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        std::clog.setstate(std::ios::failbit);
        useShippedModels();
        noWaits();
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    run(data, size);
    return 0;
}
