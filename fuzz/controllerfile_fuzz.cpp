// Controller files (".jxvpct"): any bytes on disk, read the two ways the
// program reads them, with the shipped catalogue and models: opened as a
// project item (a controller of the family the file names, fitted to its
// model) or imported onto the current controller, a KYR-T32 (the "kyr"
// section applied to a new controller that took over its connection).
//
// Input: a flags byte (bit 0: import), then the file.
//
// What holds: reading never throws or fails hard; a controller read from a
// file keeps at most 64 user modes and has a parameter set and a model
// record; everything the program does with a controller's records short of
// sending them (user-mode images decoded, the record-only queries, the
// layout editor, the register encoder) is safe on it; the file a save
// writes (made without a tree) is the controller's tree as the XML writer
// writes it; and an opened controller saves, and from then on opening and
// saving is a fixed point, so a file does not drift from save to save (one
// whose access point has a baud rate of 0 or less changes once more, as the
// file format has it).

#include "FuzzController.h"
#include "FuzzSupport.h"

#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

using fuzz::FuzzInput;

namespace {

constexpr uint16_t kT32Type = 27730;


void open(const std::string &path)
{
    std::unique_ptr<JxKYRController> c = JxKYRProject::LoadKYR(Utf8ToWide(path));
    if (!c) {
        fuzz::note("LoadKYR", -1);
        return;
    }
    fuzz::note("LoadKYR: protocol", c->GetProtocol());
    fuzz::useControllerRecords(*c);

    boost::property_tree::wptree tree;
    c->WriteRecord(tree);
    std::string fromTree;
    FUZZ_CHECK(XmlFileBytes(tree, fromTree));
    FUZZ_CHECK(c->FileBytes() == fromTree);

    // Saved and opened again, it saves the same file; a controller whose
    // access point has a baud rate the file does not carry settles one save
    // later.
    const int rounds = !c->ap || fuzz::savesBaudRate(*c->ap) ? 1 : 2;
    std::string saved = fuzz::scratchDir() + "/saved0.jxvpct";
    FUZZ_CHECK(c->Save(Utf8ToWide(saved)) == RC_OK);
    for (int round = 1; round <= rounds; ++round) {
        std::unique_ptr<JxKYRController> again = JxKYRProject::LoadKYR(Utf8ToWide(saved));
        FUZZ_CHECK(again != nullptr);
        FUZZ_CHECK(again->GetProtocol() == c->GetProtocol());
        const std::string next = fuzz::scratchDir() + "/saved" + std::to_string(round) + ".jxvpct";
        FUZZ_CHECK(again->Save(Utf8ToWide(next)) == RC_OK);
        if (round == rounds)
            FUZZ_CHECK(fuzz::readFileBytes(saved) == fuzz::readFileBytes(next));
        saved = next;
    }
}

void import(const std::string &path)
{
    static JxKYRProject *project = [] {
        auto *p = new JxKYRProject();
        std::wstring id;
        p->AddKYR(id, L"fuzz", L"", L"", KYR_COMM_NETWORK, KYR_NET_TCP, nullptr, nullptr, nullptr, kT32Type, 0);
        return p;
    }();
    FUZZ_CHECK(project->GetCurController() != nullptr);
    FUZZ_CHECK(project->GetCurController()->Controller_Type == kT32Type);
    JxKYRController *imported = nullptr;
    const int rc = fuzz::note("LoadCurKYRConfig", project->LoadCurKYRConfig(Utf8ToWide(path), imported));
    std::unique_ptr<JxKYRController> owned(imported);
    FUZZ_CHECK(rc == RC_OK || !owned);
    if (owned)
        fuzz::useControllerRecords(*owned);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A user mode failing its checksum is reported on the log; a fuzzer makes thousands.
    static const bool quiet = [] {
        std::clog.setstate(std::ios::failbit);
        fuzz::useShippedModels();
        return true;
    }();
    (void)quiet;
    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    const std::string path = fuzz::writeScratchFile("controller.jxvpct", in.rest());
    if (flags & 1)
        import(path);
    else
        open(path);
    return 0;
}
