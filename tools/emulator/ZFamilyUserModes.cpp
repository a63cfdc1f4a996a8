// Fourth-family user modes beyond plain register storage: the save and
// recall triggers with their store delay, and the log of user-mode commits.
// See ZFamily.h.

#include "emulator/Wire.h"
#include "emulator/ZFamily.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace emu {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kCmdReadMemory = 0x61;
constexpr uint8_t kCmdWriteMemory = 0x60;
constexpr uint8_t kCmdControlBits = 0xA0;
constexpr size_t kBlockHeader = 8;
constexpr uint8_t kUserModeSub = 11;
constexpr uint8_t kApplyBit = 0x02;
constexpr uint8_t kCommitBit = 0x04;

// One copy taken at an apply, landing at `due`.
struct PendingCopy
{
    Clock::time_point due;
    uint32_t address = 0;             // where it lands
    std::vector<uint8_t> bytes;
    std::optional<uint16_t> markSlot; // a save: the slot's mark goes last
};

struct UserModeState
{
    int delayMs = 0;
    bool saveArmed = false;
    bool recallArmed = false;
    std::vector<PendingCopy> pending;             // in the order taken
    std::vector<uint16_t> marksSinceCommit;       // slots, first write first
    std::vector<UserModeCommit> commits;
};

UserModeState &userModeState(Device &d)
{
    return d.state<UserModeState>();
}

bool covers(uint32_t address, size_t length, uint32_t word)
{
    return address <= word && uint64_t(address) + length >= uint64_t(word) + 2;
}

// The slots whose mark word lies inside a write of [address, address + length).
void noteMarkWrites(UserModeState &st, uint32_t address, size_t length)
{
    for (uint16_t n = 0; n < kUserModeSlots; ++n) {
        if (!covers(address, length, userModeSlotAddress(n)))
            continue;
        if (std::find(st.marksSinceCommit.begin(), st.marksSinceCommit.end(), n) == st.marksSinceCommit.end())
            st.marksSinceCommit.push_back(n);
    }
}

void landDue(Device &d, UserModeState &st)
{
    const Clock::time_point now = Clock::now();
    auto it = st.pending.begin();
    while (it != st.pending.end()) {
        // Copies land in the order they were taken; a later one never overtakes.
        if (it->due > now)
            break;
        d.writeRegisters(it->address, it->bytes);
        if (it->markSlot)
            setUserModeMark(d, *it->markSlot, kUserModeMarkStored);
        it = st.pending.erase(it);
    }
}

// The slot a trigger register names, if any: values 1 .. 80.
std::optional<uint16_t> triggeredSlot(Device &d, uint32_t trigger)
{
    const uint16_t value = wire::le16(d.readRegisters(trigger, 2).data());
    if (value == 0 || value > kUserModeSlots)
        return std::nullopt;
    return uint16_t(value - 1);
}

void takeCopies(Device &d, UserModeState &st)
{
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(st.delayMs);
    if (std::exchange(st.saveArmed, false)) {
        if (const auto slot = triggeredSlot(d, kSaveTriggerAddress)) {
            PendingCopy copy;
            copy.due = due;
            copy.address = userModeSlotAddress(*slot) + 2;
            copy.bytes = d.readRegisters(kUserModeImageAddress, kUserModeDataSize);
            copy.markSlot = *slot;
            st.pending.push_back(std::move(copy));
        }
    }
    if (std::exchange(st.recallArmed, false)) {
        const auto slot = triggeredSlot(d, kRecallTriggerAddress);
        if (slot && wire::le16(d.readRegisters(userModeSlotAddress(*slot), 2).data()) == kUserModeMarkStored) {
            PendingCopy copy;
            copy.due = due;
            copy.address = kUserModeImageAddress;
            copy.bytes = d.readRegisters(userModeSlotAddress(*slot) + 2, kUserModeDataSize);
            st.pending.push_back(std::move(copy));
        }
    }
}

// Every request first lands what is due, as time passes on a real processor.
Handler landingFirst(Handler previous)
{
    return [previous](Device &d, const Request &r) {
        landDue(d, userModeState(d));
        return previous ? previous(d, r) : Reply::failed(kStatusUnknownCommand);
    };
}

// Register writes (as wrapped before): which triggers and slot marks they touch.
Handler watchingWrite(Handler previous)
{
    return [previous](Device &d, const Request &r) {
        UserModeState &st = userModeState(d);
        landDue(d, st);
        Reply reply = previous ? previous(d, r) : Reply::failed(kStatusUnknownCommand);
        const std::vector<uint8_t> &p = r.payload;
        if (!reply.send || reply.status != kStatusOk || p.size() < kBlockHeader)
            return reply;
        const uint32_t address = wire::le32(p.data());
        const size_t length = p.size() - kBlockHeader;
        st.saveArmed |= covers(address, length, kSaveTriggerAddress);
        st.recallArmed |= covers(address, length, kRecallTriggerAddress);
        noteMarkWrites(st, address, length);
        return reply;
    };
}

// The control bits (as wrapped before, so held writes have landed): an apply
// takes the triggered copies, a commit is logged.
Handler userModeControlBits(Handler previous)
{
    return [previous](Device &d, const Request &r) {
        UserModeState &st = userModeState(d);
        landDue(d, st);
        Reply reply = previous ? previous(d, r) : handleControlBits(d, r);
        const std::vector<uint8_t> &p = r.payload;
        if (!reply.send || reply.status != kStatusOk || p.size() != 4 || p[0] != kUserModeSub)
            return reply;
        if ((p[1] & kApplyBit) && (p[3] & kApplyBit)) {
            takeCopies(d, st);
            landDue(d, st);
        }
        if ((p[1] & kCommitBit) && (p[3] & kCommitBit)) {
            UserModeCommit commit;
            for (uint16_t n : st.marksSinceCommit)
                commit.written.push_back({n, wire::le16(d.readRegisters(userModeSlotAddress(n), 2).data())});
            st.marksSinceCommit.clear();
            st.commits.push_back(std::move(commit));
        }
        return reply;
    };
}

} // namespace

void setUserModeStoreDelay(Device &device, int milliseconds)
{
    auto guard = device.lock();
    userModeState(device).delayMs = std::max(0, milliseconds);
}

int userModeStoreDelay(Device &device)
{
    auto guard = device.lock();
    return userModeState(device).delayMs;
}

size_t pendingUserModeCopies(Device &device)
{
    auto guard = device.lock();
    UserModeState &st = userModeState(device);
    landDue(device, st);
    return st.pending.size();
}

void runDueUserModeCopies(Device &device)
{
    auto guard = device.lock();
    landDue(device, userModeState(device));
}

std::vector<UserModeCommit> userModeCommits(Device &device)
{
    auto guard = device.lock();
    return userModeState(device).commits;
}

std::string userModeCommitsText(Device &device)
{
    std::string out;
    for (const UserModeCommit &commit : userModeCommits(device)) {
        out += out.empty() ? "[" : " [";
        for (size_t i = 0; i < commit.written.size(); ++i) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "%s%u:%04x", i ? " " : "", unsigned(commit.written[i].slot),
                          unsigned(commit.written[i].mark));
            out += entry;
        }
        out += "]";
    }
    return out;
}

void clearUserModeCommits(Device &device)
{
    auto guard = device.lock();
    UserModeState &st = userModeState(device);
    st.commits.clear();
    st.marksSinceCommit.clear();
}

} // namespace emu

// Named to install after the register feature, whose write and 0xA0
// handlers it wraps in turn.
EMU_FEATURE(zusermodes)
{
    using namespace emu;
    device.setHandler(kCmdReadMemory, landingFirst(device.handler(kCmdReadMemory)));
    device.setHandler(kCmdWriteMemory, watchingWrite(device.handler(kCmdWriteMemory)));
    device.setHandler(kCmdControlBits, userModeControlBits(device.handler(kCmdControlBits)));

    device.addFixtureKeyword("storedelay", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        unsigned long ms = 0;
        if (args.size() != 1 || !parseFixtureNumber(args[0], 600000, ms)) {
            error = "needs a delay in milliseconds";
            return false;
        }
        setUserModeStoreDelay(d, int(ms));
        return true;
    });
}
