/*
 * An emulated device that answers requests through a table of handlers, one per command byte, with
 * sparse register memory, per-unit info records, named blobs and logs of requests and control
 * bits. Each feature registered in the shared registry installs its handlers when a Device is
 * built, in the order of the feature names. Units map a destination address, type and port to a
 * unit number; the four standard ones follow the device address and are rebuilt when it changes.
 * Each public method takes the device lock, so tests can read state while requests are handled,
 * and waitForRequests blocks until enough frames have been counted.
 */
#include "emulator/Device.h"

#include <algorithm>
#include <chrono>

namespace emu {

namespace {

// A feature's name, which sets install order, and the function that installs it on a device.
struct FeatureEntry
{
    std::string name;
    FeatureInstaller installer;
};

// A function-local static is built on first use, so registrations made during static
// initialisation in other files find it ready.
std::vector<FeatureEntry> &featureRegistry()
{
    static std::vector<FeatureEntry> registry;
    return registry;
}

} // namespace

// Always returns true; the result carries no information.
bool registerFeature(const char *name, FeatureInstaller installer)
{
    featureRegistry().push_back(FeatureEntry{name, installer});
    return true;
}

// Any unit not matched here, whatever its value, is named "user".
const char *unitName(int unit)
{
    switch (unit) {
    case UnitMain: return "main";
    case UnitDsp: return "dsp";
    case UnitTxCard1: return "tx1";
    case UnitTxCard2: return "tx2";
    case UnitNone: return "none";
    default: return "user";
    }
}

// The registry is copied and sorted by name, so install order does not depend on the order in
// which files registered their features; for one command, the last installer to set a handler
// wins.
Device::Device(uint16_t address)
    : m_address(address)
{
    resetStandardUnits();
    std::vector<FeatureEntry> features = featureRegistry();
    std::stable_sort(features.begin(), features.end(),
                     [](const FeatureEntry &a, const FeatureEntry &b) { return a.name < b.name; });
    for (const FeatureEntry &f : features)
        f.installer(*this);
}

Device::~Device() = default;

void Device::resetStandardUnits()
{
    // Only units from UnitMain up to but not including UnitUser are dropped, so units added with
    // addUnit survive a change of address.
    m_units.erase(std::remove_if(m_units.begin(), m_units.end(),
                                 [](const UnitAddress &u) { return u.unit >= UnitMain && u.unit < UnitUser; }),
                  m_units.end());
    // The sums wrap at 16 bits: address 0x1000 puts the main unit at 0x0100; both transmitter
    // cards share an address and differ only in port.
    const uint16_t a = m_address;
    m_units.push_back(UnitAddress{UnitMain, uint16_t(a + 0xF100), 8, 0});
    m_units.push_back(UnitAddress{UnitDsp, uint16_t(a + 0xF200), 8, 0});
    m_units.push_back(UnitAddress{UnitTxCard1, uint16_t(a + 0xEFFF), 0, 1});
    m_units.push_back(UnitAddress{UnitTxCard2, uint16_t(a + 0xEFFF), 0, 2});
}

void Device::setAddress(uint16_t address)
{
    // resetStandardUnits takes no lock itself and relies on this one (or on running in the
    // constructor).
    auto guard = lock();
    m_address = address;
    resetStandardUnits();
}

uint16_t Device::address() const
{
    auto guard = lock();
    return m_address;
}

void Device::addUnit(const UnitAddress &unit)
{
    auto guard = lock();
    m_units.push_back(unit);
}

std::vector<UnitAddress> Device::units() const
{
    auto guard = lock();
    return m_units;
}

// The first unit matching all three fields wins; with no match the result is UnitNone.
int Device::resolveUnit(uint16_t destination, uint8_t type, uint8_t port) const
{
    auto guard = lock();
    for (const UnitAddress &u : m_units)
        if (u.address == destination && u.type == type && u.port == port)
            return u.unit;
    return UnitNone;
}

void Device::setHandler(uint8_t command, Handler handler)
{
    auto guard = lock();
    m_handlers[command] = std::move(handler);
}

void Device::removeHandler(uint8_t command)
{
    auto guard = lock();
    m_handlers.erase(command);
}

bool Device::hasHandler(uint8_t command) const
{
    auto guard = lock();
    return m_handlers.count(command) != 0;
}

Handler Device::handler(uint8_t command) const
{
    auto guard = lock();
    const auto it = m_handlers.find(command);
    // With no handler for the command, an empty Handler comes back.
    return it == m_handlers.end() ? Handler() : it->second;
}

void Device::setUnknownCommandStatus(uint8_t status)
{
    auto guard = lock();
    m_unknownCommandStatus = status;
}

void Device::setTextHandler(TextHandler handler)
{
    auto guard = lock();
    m_textHandler = std::move(handler);
}

void Device::setUnitInfo(int unit, std::vector<uint8_t> record)
{
    auto guard = lock();
    m_unitInfo[unit] = std::move(record);
}

std::vector<uint8_t> Device::unitInfo(int unit) const
{
    auto guard = lock();
    auto it = m_unitInfo.find(unit);
    // A unit with no stored record reads as 16 zero bytes.
    return it == m_unitInfo.end() ? std::vector<uint8_t>(16, 0) : it->second;
}

void Device::setFill(uint8_t fill)
{
    auto guard = lock();
    m_fill = fill;
}

uint8_t Device::fill() const
{
    auto guard = lock();
    return m_fill;
}

void Device::writeRegisters(uint32_t address, const std::vector<uint8_t> &bytes)
{
    auto guard = lock();
    // Ascending addresses are inserted just past the previous one, so using the last position as a
    // hint keeps a long block write cheap; addresses wrap past 0xFFFFFFFF.
    auto hint = m_registers.end();
    for (size_t i = 0; i < bytes.size(); ++i) {
        hint = m_registers.insert_or_assign(hint, uint32_t(address + i), bytes[i]);
        ++hint;
    }
}

std::vector<uint8_t> Device::readRegisters(uint32_t address, size_t size) const
{
    auto guard = lock();
    // Any byte never written reads as the fill value.
    std::vector<uint8_t> out(size, m_fill);
    if (m_registers.empty() || size == 0)
        return out;
    // E.g. address 0xFFFFFFFE and size 4 end past 0xFFFFFFFF, so each byte is looked up alone:
    // 0xFFFFFFFE, 0xFFFFFFFF, 0 and 1.
    if (uint64_t(address) + size - 1 > 0xFFFFFFFFull) {
        // A block running past the top of the address space wraps to 0.
        for (size_t i = 0; i < size; ++i) {
            auto it = m_registers.find(uint32_t(address + i));
            if (it != m_registers.end())
                out[i] = it->second;
        }
        return out;
    }
    // Walk only the bytes that are set: chunked reads of large blocks stay cheap.
    const uint32_t last = uint32_t(address + size - 1);
    // Bytes are placed by their offset from the start address.
    for (auto it = m_registers.lower_bound(address); it != m_registers.end() && it->first <= last; ++it)
        out[it->first - address] = it->second;
    return out;
}

bool Device::hasRegister(uint32_t address) const
{
    auto guard = lock();
    return m_registers.count(address) != 0;
}

size_t Device::registerCount() const
{
    auto guard = lock();
    return m_registers.size();
}

void Device::clearRegisters()
{
    auto guard = lock();
    m_registers.clear();
}

void Device::recordControlBits(const ControlBitsRecord &record)
{
    auto guard = lock();
    m_controlBits.push_back(record);
}

std::vector<ControlBitsRecord> Device::controlBits() const
{
    auto guard = lock();
    return m_controlBits;
}

void Device::clearControlBits()
{
    auto guard = lock();
    m_controlBits.clear();
}

void Device::addFault(const Fault &fault)
{
    auto guard = lock();
    m_faults.push_back(fault);
}

void Device::clearFaults()
{
    auto guard = lock();
    m_faults.clear();
}

size_t Device::pendingFaults() const
{
    auto guard = lock();
    return m_faults.size();
}

std::vector<RequestRecord> Device::requests() const
{
    auto guard = lock();
    return m_requests.entries();
}

size_t Device::requestCount() const
{
    auto guard = lock();
    return m_frameCount;
}

void Device::setLogLimit(size_t records)
{
    auto guard = lock();
    // A limit of zero is raised to 1, and both the binary and the text logs share it.
    m_logLimit = records == 0 ? 1 : records;
    m_requests.setLimit(m_logLimit);
    m_textRequests.setLimit(m_logLimit);
}

std::vector<TextRecord> Device::textRequests() const
{
    auto guard = lock();
    return m_textRequests.entries();
}

// Text plans mark their record unanswered with no note; binary ones also get the reason appended
// after a space. Observers run while the lock is held.
void Device::noteUnsent(const ReplyPlan &plan, const std::string &why)
{
    auto guard = lock();
    const std::string text = "reply not sent: " + why;
    if (plan.text) {
        if (TextRecord *rec = m_textRequests.find(plan.record)) {
            rec->answered = false;
            if (m_textObserver)
                m_textObserver(*rec);
        }
        return;
    }
    if (RequestRecord *rec = m_requests.find(plan.record)) {
        rec->answered = false;
        rec->note += (rec->note.empty() ? "" : " ") + text;
        if (m_observer)
            m_observer(*rec);
    }
}

// The frame count restarts at zero as well, so a later waitForRequests counts only new frames.
void Device::clearLog()
{
    auto guard = lock();
    m_requests.clear();
    m_textRequests.clear();
    m_nextIndex = 0;
    m_frameCount = 0;
}

bool Device::waitForRequests(size_t count, int timeoutMs) const
{
    auto guard = lock();
    // Returns the predicate's value: false only if fewer than count frames were seen before the
    // timeout.
    return m_logChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                 [&] { return m_frameCount >= count; });
}

void Device::setObserver(std::function<void(const RequestRecord &)> observer)
{
    auto guard = lock();
    m_observer = std::move(observer);
}

void Device::setTextObserver(std::function<void(const TextRecord &)> observer)
{
    auto guard = lock();
    m_textObserver = std::move(observer);
}

void Device::setBlob(const std::string &key, std::vector<uint8_t> bytes)
{
    auto guard = lock();
    m_blobs[key] = std::move(bytes);
}

std::vector<uint8_t> Device::blob(const std::string &key) const
{
    auto guard = lock();
    auto it = m_blobs.find(key);
    return it == m_blobs.end() ? std::vector<uint8_t>() : it->second;
}

bool Device::hasBlob(const std::string &key) const
{
    auto guard = lock();
    return m_blobs.count(key) != 0;
}

void Device::addFixtureKeyword(const std::string &keyword, FixtureKeyword parser)
{
    auto guard = lock();
    // A keyword added again replaces the earlier parser.
    m_fixtureKeywords[keyword] = std::move(parser);
}

// Requests and their replies (faults included) live in DeviceReplies.cpp.


} // namespace emu
