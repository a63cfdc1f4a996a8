// Register images of the fourth family: whatever a processor returns for a
// range of its registers, decoded into a parameter set of the shipped model
// KYR-T32, either directly (the parameter block a read brings) or as a user
// mode's stored image (a slot read from the processor or a controller file,
// decoded at the register address it names). The decoded set is what the
// program then works on, so the record-only queries, the layout editor and
// the encoder run over it too.
//
// Input: a flags byte (bit 0: user mode; bit 1: give the sources fuzzed
// ids), three bytes trimming the model's sources, crops and windows, the
// source ids when asked, then for a plain image its start address (u16) and
// the image; for a user mode its slot (byte), its register address (u32)
// and the stored block.
//
// What holds: an empty image is refused (7112), any other is decoded (0);
// decoding never adds or removes a source, crop, window or output; when the
// sources' ids are distinct, what the encoder writes of the decoded set into
// the same image decodes to the same set.

#include "FuzzController.h"
#include "FuzzSupport.h"

#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRParameter.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/XmlSink.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>

using fuzz::FuzzInput;

namespace {

constexpr uint16_t kT32Type = 27730;

JxZController &controller()
{
    static JxZController *c = [] {
        fuzz::useShippedModels();
        return new JxZController(kT32Type, 0, false);
    }();
    return *c;
}

template <class T>
void keepFirst(std::vector<std::unique_ptr<T>> &list, uint8_t n)
{
    if (n < list.size())
        list.resize(n);
}

// The model's default set with its lists cut as the input says, brought
// into the model's limits like any set the program holds. Bringing a set
// into the limits is most of a run's time, so the sets are kept by the
// input bytes that made them.
std::unique_ptr<JxKYRModeParas> startingSet(JxZController &c, FuzzInput &in, bool fuzzedIds)
{
    static std::map<std::vector<uint8_t>, std::unique_ptr<JxKYRModeParas>> made;
    std::vector<uint8_t> key = in.bytes(3);
    key.resize(3);
    const JxKYRModeParas &model = *c.CurrentMode;
    if (fuzzedIds) {
        std::vector<uint8_t> ids = in.bytes(std::min<std::size_t>(key[0], model.m_vecSource.size()));
        ids.resize(std::min<std::size_t>(key[0], model.m_vecSource.size()));
        key.insert(key.end(), ids.begin(), ids.end());
    }
    auto found = made.find(key);
    if (found == made.end()) {
        auto p = std::make_unique<JxKYRModeParas>(&model);
        keepFirst(p->m_vecSource, key[0]);
        keepFirst(p->m_vecCrop, key[1]);
        keepFirst(p->m_vecWindow, key[2]);
        for (std::size_t i = 3; i < key.size(); ++i)
            p->m_vecSource[i - 3]->Source_ID = key[i];
        c.ClampToCapabilities(p.get());
        if (made.size() >= 4096)
            made.clear();
        found = made.emplace(key, std::move(p)).first;
    }
    return std::make_unique<JxKYRModeParas>(found->second.get());
}

bool distinctSourceIds(const JxKYRModeParas &p)
{
    std::set<uint16_t> ids;
    for (const auto &source : p.m_vecSource)
        if (!ids.insert(source->Source_ID).second)
            return false;
    return true;
}

// The set as the controller file writes it. Compared as the file's bytes,
// not as trees: the writer gives equal bytes exactly for equal trees, and
// building two trees per run to compare them cost most of the run.
std::string written(const JxKYRModeParas &p)
{
    std::string bytes;
    XmlSink out(bytes);
    out.BeginElement(L"CurrentMode");
    p.Write(out);
    out.EndElement();
    return bytes;
}

// The decoded set as the controller's current mode, used as the program
// uses it.
void workOn(JxZController &c, std::unique_ptr<JxKYRModeParas> &set)
{
    std::swap(c.CurrentMode, set);
    fuzz::useControllerRecords(c);
    std::swap(c.CurrentMode, set);
}

void plainImage(JxZController &c, FuzzInput &in, std::unique_ptr<JxKYRModeParas> start)
{
    const uint16_t address = in.u16();
    std::vector<uint8_t> image = in.rest();
    if (image.size() > 0xFFFF)
        image.resize(0xFFFF);
    const uint16_t length = uint16_t(image.size());

    auto decoded = std::make_unique<JxKYRModeParas>(start.get());
    JxKYRModeParas *p = decoded.get();
    const int rc = fuzz::note("DecodeRegisterImage", c.DecodeRegisterImage(address, image.data(), length, &p));
    FUZZ_CHECK(p == decoded.get());
    if (length == 0) {
        FUZZ_CHECK(rc == RC_REGISTER_IMAGE);
        return;
    }
    FUZZ_CHECK(rc == RC_OK);
    FUZZ_CHECK(decoded->m_vecSource.size() == start->m_vecSource.size());
    FUZZ_CHECK(decoded->m_vecCrop.size() == start->m_vecCrop.size());
    FUZZ_CHECK(decoded->m_vecWindow.size() == start->m_vecWindow.size());
    FUZZ_CHECK(decoded->m_vecOutput.size() == start->m_vecOutput.size());

    // Written back into the image it came from and read again: the same set.
    // Sources sharing a Source_ID share one register record, so with fuzzed
    // ids the last of them is what comes back: the round trip holds only
    // for distinct ids.
    FUZZ_CHECK(c.EncodeRegisterImage(address, p, length, image.data()) == RC_OK);
    if (!distinctSourceIds(*start))
        return;
    auto again = std::make_unique<JxKYRModeParas>(decoded.get());
    JxKYRModeParas *q = again.get();
    FUZZ_CHECK(c.DecodeRegisterImage(address, image.data(), length, &q) == RC_OK);
    const std::string first = written(*decoded), second = written(*again);
    if (first != second) {
        // Say which values moved: the sets are long.
        std::cerr << first << "\n---- decoded again ----\n" << second << std::endl;
    }
    FUZZ_CHECK(first == second);
    workOn(c, decoded);
}

void userMode(JxZController &c, FuzzInput &in, std::unique_ptr<JxKYRModeParas> start)
{
    const uint8_t index = in.byte();
    const uint32_t address = in.u32();
    std::vector<uint8_t> stored{0xAA, 0xAA};
    const std::vector<uint8_t> rest = in.rest();
    stored.insert(stored.end(), rest.begin(), rest.end());

    std::swap(c.CurrentMode, start);
    const std::size_t slot = c.UserModes.empty() ? 0 : index % c.UserModes.size();
    std::unique_ptr<JxKYRUserMode> saved;
    if (slot < c.UserModes.size()) {
        saved = std::make_unique<JxKYRUserMode>(*c.UserModes[slot]);
        JxKYRUserMode &mode = *c.UserModes[slot];
        mode.UserMode_Status = true;
        mode.UserMode_RAMAddr = address;
        mode.SetData(stored.data(), stored.size());
    }
    bool valid = false;
    JxKYRModeParas *decoded = nullptr;
    const int rc = fuzz::note("GetKYRUserModeParas", c.GetKYRUserModeParas(uint16_t(slot), valid, decoded));
    fuzz::note("stored image", valid ? 1 : 0);
    std::unique_ptr<JxKYRModeParas> owned(decoded);
    if (saved)
        c.UserModes[slot] = std::move(saved);
    std::swap(c.CurrentMode, start);

    FUZZ_CHECK(valid == (owned != nullptr));
    if (!owned)
        return;
    FUZZ_CHECK(rc == RC_OK);
    FUZZ_CHECK(owned->m_vecSource.size() == start->m_vecSource.size());
    FUZZ_CHECK(owned->m_vecCrop.size() == start->m_vecCrop.size());
    FUZZ_CHECK(owned->m_vecWindow.size() == start->m_vecWindow.size());
    workOn(c, owned);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    JxZController &c = controller();
    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    std::unique_ptr<JxKYRModeParas> start = startingSet(c, in, (flags & 2) != 0);
    if (flags & 1)
        userMode(c, in, std::move(start));
    else
        plainImage(c, in, std::move(start));
    return 0;
}
