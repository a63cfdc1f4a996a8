#pragma once
// The emulated processor: its units, request handlers, registers, device
// information, request log and injected faults. The links (Emulator.h) hand
// every frame or text they receive to Device::handleFrame / handleText and
// send back what the returned ReplyPlan says. See Emulator.h for how to add
// a request handler.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace emu {

class Device;

// Units of one processor. Feature files that need more units pick ids from
// UnitUser upwards and add them with Device::addUnit.
enum Unit : int {
    UnitNone = -1,     // the request's address matches no unit
    UnitMain = 0,      // device address + 0xF100, type 8, port 0
    UnitDsp = 1,       // device address + 0xF200, type 8, port 0
    UnitTxCard1 = 2,   // device address + 0xEFFF, type 0, port 1
    UnitTxCard2 = 3,   // device address + 0xEFFF, type 0, port 2
    UnitUser = 16,
};

const char *unitName(int unit);

// How a unit is reached: the destination, type and port bytes of a request.
// The reply carries the same address as its source and the same port.
struct UnitAddress
{
    int unit = UnitNone;
    uint16_t address = 0;
    uint8_t type = 0;
    uint8_t port = 0;
};

constexpr uint16_t kHostAddress = 0xF010;   // requests come from here, replies go here

// Status bytes the emulator answers on its own.
constexpr uint8_t kStatusOk = 0x00;
constexpr uint8_t kStatusUnknownCommand = 0x01;   // no handler for the command (settable)
constexpr uint8_t kStatusBadRequest = 0x02;       // payload of the wrong size or out of range
constexpr uint8_t kStatusHandlerFailed = 0xFF;    // a handler threw

// Largest data a reply may carry: header, status byte and check byte around it
// must stay within one 65536-byte packet.
constexpr size_t kMaxReplyData = 65536 - 10 - 1 - 1;

// Where a request came from: the sender's IPv4 address and port (TCP, UDP);
// empty and 0 on a pseudo-terminal.
struct Sender
{
    std::string address;
    uint16_t port = 0;
};

// One parsed request, as a handler sees it.
struct Request
{
    int linkId = -1;
    std::string link;            // "tcp", "udp", "pty" or the name the link was given
    Sender sender;               // the adapter address and port the request came from
    int unit = UnitNone;
    uint16_t destination = 0;
    uint16_t source = 0;         // the host writes 0xF010
    uint8_t hostByte = 0;        // offset 4, the host writes 0x10
    uint8_t seq = 0;
    uint8_t type = 0;
    uint8_t port = 0;
    uint8_t reserved = 0;        // offset 8, the host writes 0
    uint8_t command = 0;
    std::vector<uint8_t> payload;
};

// What a handler answers: a status byte and data, or nothing at all.
struct Reply
{
    bool send = true;
    uint8_t status = kStatusOk;
    std::vector<uint8_t> data;

    static Reply ok(std::vector<uint8_t> data = {}) { return Reply{true, kStatusOk, std::move(data)}; }
    static Reply failed(uint8_t status) { return Reply{true, status, {}}; }
    static Reply none() { return Reply{false, kStatusOk, {}}; }
};

// Called with the device lock held (the lock is recursive, so a handler may
// call any Device member). Keep handlers quick: a late answer is a Fault.
using Handler = std::function<Reply(Device &, const Request &)>;

// Text links (the WiFi module's "AT+..." dialogue) are not framed: each
// datagram or received chunk is one request.
struct TextRequest
{
    int linkId = -1;
    std::string link;
    Sender sender;
    std::vector<uint8_t> data;
    std::string text() const { return std::string(data.begin(), data.end()); }
};
// Returns the bytes to answer with, or nothing for no answer.
using TextHandler = std::function<std::optional<std::vector<uint8_t>>(Device &, const TextRequest &)>;

// Log entry of one received frame.
struct RequestRecord : Request
{
    uint64_t index = 0;                 // running number since start or clearLog()
    std::vector<uint8_t> frame;         // as received
    size_t junkBytes = 0;               // bytes before the first 0xA5
    size_t leadingStarts = 0;           // 0xA5 bytes opening the frame
    bool checksumOk = false;
    bool accepted = false;              // well formed and addressed to one of our units
    std::string note;                   // why it was not accepted, or the faults applied
    bool answered = false;
    std::vector<uint8_t> replyBytes;    // everything sent back, all pieces joined
};

struct TextRecord : TextRequest
{
    uint64_t index = 0;
    bool answered = false;
    std::vector<uint8_t> replyBytes;
};

// One request 0xA0, in the order of its payload bytes.
struct ControlBitsRecord
{
    int unit = UnitNone;
    uint8_t subCommand = 0;
    uint8_t mask = 0;
    uint8_t third = 0;
    uint8_t value = 0;
};

// The plain 0xA0 answer: checks the four-byte payload, records the request
// and fills *recorded when given. Features that switch something on 0xA0
// call it first, so every request stays in the log.
Reply handleControlBits(Device &device, const Request &request, ControlBitsRecord *recorded = nullptr);

// A fault injected into the answers. It applies to the matching requests
// (command code and unit when set; framed requests, or text requests when
// `text` is set), after letting `skip` of them pass, for `count` of them
// (-1 or 0: until cleared). Several faults can hit one request; they combine.
// `value` -1 means the default noted at each kind.
struct Fault
{
    enum Kind {
        Silence,           // no answer at all
        Delay,             // answer after `value` ms (default 100)
        WrongSequence,     // sequence byte = value (default request's + 1)
        WrongDestination,  // destination = value (default 0xF011)
        WrongSource,       // source = value (default request destination + 1)
        WrongPort,         // port byte = value (default request's + 1)
        WrongCommand,      // command byte = value (default request's + 1)
        Status,            // status byte = value (default 1), data kept
        ShortBody,         // keep `value` data bytes (default: one less than the handler gave)
        TruncatePacket,    // cut the packet, check byte included, to `value` bytes (default 10)
        Split,             // send the frame in `value` pieces (default 3), `gapMs` apart
        TwoFrames,         // the frame, then `bytes` (default: the same frame again) in one piece
        NoLeadingStart,    // frame without its eight 0xA5 bytes
        DropConnection,    // TCP: close the connection without answering; elsewhere: Silence
        RawReply,          // send `bytes` instead of the frame
        DuplicateReply,    // the reply, then after `value` ms (default 50) the same bytes again as a write of their own
        Stray,             // `bytes` on their own, `value` ms (default 0) after the request, besides the answer, which
                           // keeps its own time; UDP sends them from the link's stray source (Emulator::setStraySource).
                           // Also with Silence: then only they come. Not part of the logged reply.
        Dribble,           // one byte every `gapMs` instead of the answer in one go: the answer's own bytes (no
                           // `bytes`), or `bytes` over and over, `value` of them in all (-1: without end). The
                           // dribble gives way as soon as the host sends again (its next request, a retry) or
                           // closes: the rest is not sent and what came is served as usual.
    };

    Kind kind = Silence;
    std::optional<uint8_t> command;
    std::optional<int> unit;
    bool text = false;
    int skip = 0;
    int count = 1;
    int value = -1;
    int gapMs = 20;
    std::vector<uint8_t> bytes;

    static Fault make(Kind kind, int value = -1) { Fault f; f.kind = kind; f.value = value; return f; }
    static Fault silence() { return make(Silence); }
    static Fault delay(int ms) { return make(Delay, ms); }
    static Fault wrongSequence() { return make(WrongSequence); }
    static Fault wrongDestination() { return make(WrongDestination); }
    static Fault wrongSource() { return make(WrongSource); }
    static Fault wrongPort() { return make(WrongPort); }
    static Fault wrongCommand() { return make(WrongCommand); }
    static Fault status(uint8_t status) { return make(Status, status); }
    static Fault shortBody(int keepDataBytes = -1) { return make(ShortBody, keepDataBytes); }
    static Fault truncatePacket(int keepBytes = 10) { return make(TruncatePacket, keepBytes); }
    static Fault split(int pieces = 3, int gapMs = 20) { Fault f = make(Split, pieces); f.gapMs = gapMs; return f; }
    static Fault twoFrames(std::vector<uint8_t> second = {}) { Fault f = make(TwoFrames); f.bytes = std::move(second); return f; }
    static Fault noLeadingStart() { return make(NoLeadingStart); }
    static Fault dropConnection() { return make(DropConnection); }
    static Fault rawReply(std::vector<uint8_t> bytes) { Fault f = make(RawReply); f.bytes = std::move(bytes); return f; }
    static Fault duplicateReply(int gapMs = 50) { return make(DuplicateReply, gapMs); }
    static Fault stray(std::vector<uint8_t> bytes, int afterMs = 0) { Fault f = make(Stray, afterMs); f.bytes = std::move(bytes); return f; }
    static Fault dribble(int gapMs, std::vector<uint8_t> bytes = {}, int count = -1)
    {
        Fault f = make(Dribble, count);
        f.gapMs = gapMs;
        f.bytes = std::move(bytes);
        return f;
    }

    Fault forCommand(uint8_t code) const { Fault f = *this; f.command = code; return f; }
    Fault forUnit(int u) const { Fault f = *this; f.unit = u; return f; }
    Fault forText() const { Fault f = *this; f.text = true; return f; }
    Fault after(int requests) const { Fault f = *this; f.skip = requests; return f; }
    Fault times(int n) const { Fault f = *this; f.count = n; return f; }
    Fault always() const { Fault f = *this; f.count = -1; return f; }
};

// What a link sends back for one request: pieces in order, each after its
// delay; or the connection is dropped. `record` is the log entry of the
// request, for Device::noteUnsent.
struct ReplyPlan
{
    struct Piece
    {
        int delayMs = 0;
        std::vector<uint8_t> bytes;
        bool stray = false;   // not the answer: bytes from someone else (Fault::Stray)
    };
    std::vector<Piece> pieces;
    // A dribble (Fault::Dribble): the link stops sending as soon as the host
    // sends again or closes, and serves what came.
    bool untilInput = false;
    // The endless form of a dribble: once the pieces are out, these bytes
    // over and over, the first after `endlessDelayMs`, then one every
    // `endlessGapMs` (until input, or the link stops).
    std::vector<uint8_t> endless;
    int endlessDelayMs = 0;
    int endlessGapMs = 0;
    bool dropConnection = false;
    uint64_t record = 0;
    bool text = false;
    bool empty() const { return pieces.empty() && endless.empty(); }
    // Whether any piece is (part of) the answer.
    bool answers() const
    {
        for (const Piece &p : pieces)
            if (!p.stray)
                return true;
        return !endless.empty();
    }
};

// The newest `limit` entries of a log, oldest first; a full log overwrites
// its oldest entry in place.
template <class T>
class RingLog
{
public:
    explicit RingLog(size_t limit) : m_limit(limit) {}

    void push(T item)
    {
        if (m_items.size() < m_limit) {
            m_items.push_back(std::move(item));
            return;
        }
        m_items[m_oldest] = std::move(item);
        m_oldest = (m_oldest + 1) % m_limit;
    }
    size_t size() const { return m_items.size(); }
    T &newest() { return m_items[(m_oldest + m_items.size() - 1) % m_items.size()]; }
    // The entry with this index (entries carry their running number), or
    // null when it is no longer kept.
    T *find(uint64_t index)
    {
        for (size_t k = m_items.size(); k-- > 0;) {
            T &item = m_items[(m_oldest + k) % m_items.size()];
            if (item.index == index)
                return &item;
        }
        return nullptr;
    }
    std::vector<T> entries() const
    {
        std::vector<T> out;
        out.reserve(m_items.size());
        for (size_t k = 0; k < m_items.size(); ++k)
            out.push_back(m_items[(m_oldest + k) % m_items.size()]);
        return out;
    }
    void setLimit(size_t limit)
    {
        std::vector<T> kept = entries();
        if (kept.size() > limit)
            kept.erase(kept.begin(), kept.begin() + long(kept.size() - limit));
        m_items = std::move(kept);
        m_oldest = 0;
        m_limit = limit;
    }
    void clear()
    {
        m_items.clear();
        m_oldest = 0;
    }

private:
    std::vector<T> m_items;
    size_t m_oldest = 0;   // position of the oldest entry once the log is full
    size_t m_limit;
};

// Extra fixture keyword: gets the words after the keyword; returns false and
// sets the error text when they are not acceptable.
using FixtureKeyword = std::function<bool(Device &, const std::vector<std::string> &args, std::string &error)>;

// Words of fixture statements, read the same way by every keyword.
// A number of at most `max`: decimal, 0x.. hex or 0.. octal, nothing after it.
bool parseFixtureNumber(const std::string &word, unsigned long max, unsigned long &out);
// main, dsp, tx1, tx2 or a unit number.
bool parseFixtureUnit(const std::string &word, int &unit);
// words[from..] as hex bytes, each word an even number of digits ("01 02"
// or "0102"); false on anything else.
bool parseFixtureHex(const std::vector<std::string> &words, size_t from, std::vector<uint8_t> &out);

class Device
{
public:
    explicit Device(uint16_t address = 1);
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // Everything below locks by itself. Hold lock() around several calls that
    // must see one state, and around any use of state<T>() or its result.
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock<std::recursive_mutex>(m_mutex); }

    // Device address A; resets the four standard units to A + 0xF100 (main),
    // A + 0xF200 (DSP), A + 0xEFFF port 1 and port 2 (transmitter cards).
    // Units added with addUnit stay.
    void setAddress(uint16_t address);
    uint16_t address() const;
    void addUnit(const UnitAddress &unit);
    std::vector<UnitAddress> units() const;
    int resolveUnit(uint16_t destination, uint8_t type, uint8_t port) const;

    // Request handlers by command code; a later set replaces the earlier one.
    void setHandler(uint8_t command, Handler handler);
    void removeHandler(uint8_t command);
    bool hasHandler(uint8_t command) const;
    // The handler in force (empty without one), so a feature can wrap it.
    Handler handler(uint8_t command) const;
    void setUnknownCommandStatus(uint8_t status);
    void setTextHandler(TextHandler handler);

    // Device information record answered by request 0x82 (any length; 16
    // bytes is the record the host reads). Units without one answer 16 zeros.
    void setUnitInfo(int unit, std::vector<uint8_t> record);
    std::vector<uint8_t> unitInfo(int unit) const;

    // Sparse register store behind requests 0x60 / 0x61; unset bytes read as
    // the fill value (default 0).
    void setFill(uint8_t fill);
    uint8_t fill() const;
    void writeRegisters(uint32_t address, const std::vector<uint8_t> &bytes);
    std::vector<uint8_t> readRegisters(uint32_t address, size_t size) const;
    bool hasRegister(uint32_t address) const;
    size_t registerCount() const;
    void clearRegisters();

    // Request 0xA0 log.
    void recordControlBits(const ControlBitsRecord &record);
    std::vector<ControlBitsRecord> controlBits() const;
    void clearControlBits();

    // Faults.
    void addFault(const Fault &fault);
    void clearFaults();
    size_t pendingFaults() const;

    // Request log. It keeps the newest `logLimit` frames and texts each
    // (default 10000) so long runs stay bounded; requestCount() and
    // waitForRequests() count every frame since start/clearLog() regardless.
    std::vector<RequestRecord> requests() const;
    size_t requestCount() const;
    void setLogLimit(size_t records);
    std::vector<TextRecord> textRequests() const;
    void clearLog();
    // Waits until at least `count` frames were logged since start/clearLog();
    // false on time-out.
    bool waitForRequests(size_t count, int timeoutMs) const;
    // Called (with the lock held) after every frame, e.g. to print it, and
    // once more for a record whose reply then could not be sent.
    void setObserver(std::function<void(const RequestRecord &)> observer);
    void setTextObserver(std::function<void(const TextRecord &)> observer);
    // A link could not send (all of) the reply of plan: the request's record
    // no longer counts as answered and its note says why.
    void noteUnsent(const ReplyPlan &plan, const std::string &why);

    // Per-feature state: one default-constructed T per device, made on first
    // use. Hold lock() while using it (handlers already do).
    template <class T>
    T &state()
    {
        auto guard = lock();
        std::shared_ptr<void> &slot = m_states[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T *>(slot.get());
    }

    // Free-form named byte blobs for features that need no own type.
    void setBlob(const std::string &key, std::vector<uint8_t> bytes);
    std::vector<uint8_t> blob(const std::string &key) const;
    bool hasBlob(const std::string &key) const;

    // Fixture file: one statement per line, '#' starts a comment. Built in:
    //   address A                    device address (decimal or 0x..)
    //   fill B                       fill value of unset registers
    //   info UNIT HEX..              device information record (main, dsp, tx1, tx2 or a number)
    //   reg ADDRESS HEX..            register bytes from ADDRESS on
    // HEX.. are bytes in hex, blank-separated or joined ("01 02" or "0102").
    // Features add keywords with addFixtureKeyword.
    bool loadFixture(const std::string &path, std::string *error = nullptr);
    bool loadFixtureText(const std::string &text, std::string *error = nullptr);
    void addFixtureKeyword(const std::string &keyword, FixtureKeyword parser);

    // Entry points of the links: one frame (bytes up to and including its
    // 0x5A), or one text request.
    ReplyPlan handleFrame(int linkId, const std::string &link, const uint8_t *data, size_t size,
                          const Sender &sender = {});
    ReplyPlan handleText(int linkId, const std::string &link, const uint8_t *data, size_t size,
                         const Sender &sender = {});

private:
    std::vector<Fault> takeFaults(bool text, int command, int unit);
    void resetStandardUnits();

    mutable std::recursive_mutex m_mutex;
    mutable std::condition_variable_any m_logChanged;

    uint16_t m_address = 1;
    std::vector<UnitAddress> m_units;
    std::map<uint8_t, Handler> m_handlers;
    uint8_t m_unknownCommandStatus = kStatusUnknownCommand;
    TextHandler m_textHandler;
    std::map<int, std::vector<uint8_t>> m_unitInfo;
    std::map<uint32_t, uint8_t> m_registers;
    uint8_t m_fill = 0;
    std::vector<ControlBitsRecord> m_controlBits;
    std::vector<Fault> m_faults;
    RingLog<RequestRecord> m_requests{10000};
    RingLog<TextRecord> m_textRequests{10000};
    uint64_t m_nextIndex = 0;
    size_t m_frameCount = 0;
    size_t m_logLimit = 10000;
    std::function<void(const RequestRecord &)> m_observer;
    std::function<void(const TextRecord &)> m_textObserver;
    std::map<std::type_index, std::shared_ptr<void>> m_states;
    std::map<std::string, std::vector<uint8_t>> m_blobs;
    std::map<std::string, FixtureKeyword> m_fixtureKeywords;
};

// Feature registration. A feature file installs its handlers, fixture
// keywords and state with
//
//   EMU_FEATURE(clock)
//   {
//       device.setHandler(0x87, [](emu::Device &d, const emu::Request &r) { ... });
//   }
//
// Every Device runs all registered features when it is built (in name
// order). The library is linked whole, so a feature file needs no mention
// anywhere else.
using FeatureInstaller = void (*)(Device &);
bool registerFeature(const char *name, FeatureInstaller installer);

} // namespace emu

#define EMU_FEATURE(name)                                                                   \
    static void emuInstallFeature_##name(::emu::Device &device);                            \
    [[maybe_unused]] static const bool emuFeatureRegistered_##name =                        \
        ::emu::registerFeature(#name, &emuInstallFeature_##name);                           \
    static void emuInstallFeature_##name(::emu::Device &device)
