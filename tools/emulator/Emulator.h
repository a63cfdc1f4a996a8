#pragma once
// Processor emulator: an emulated processor (emu::Device) served over TCP,
// UDP and a pseudo-terminal, for in-process tests and the kyr-emulator
// program.
//
// Quick start (in a test):
//
//   emu::Emulator emulator;                          // device address 1
//   emulator.device().setUnitInfo(emu::UnitMain, record16);
//   emulator.device().writeRegisters(0x1000, {1, 2, 3});
//   int tcp = emulator.openTcp();                    // port 0: a free port
//   int udp = emulator.openUdp();                    // 0.0.0.0, gets broadcasts
//   int pty = emulator.openPty();
//   ... emulator.port(tcp), emulator.port(udp), emulator.ptyPath(pty) ...
//   emulator.device().addFault(emu::Fault::silence().forCommand(0x61));
//   emulator.device().waitForRequests(2, 3000);
//   for (const emu::RequestRecord &r : emulator.device().requests()) ...
//   emulator.stop();                                 // or let it go out of scope
//
// HOW TO ADD A REQUEST HANDLER
//
// 1. Make a new file in tools/emulator/, e.g. ClockHandlers.cpp (re-run the
//    cmake configure step so the glob picks it up):
//
//      #include "emulator/Device.h"
//      #include "emulator/Wire.h"          // le16/le32/putLe16/putLe32 if needed
//
//      namespace {
//      struct ClockState { std::vector<uint8_t> lastSet; };   // the feature's own state
//      }
//
//      EMU_FEATURE(clock)
//      {
//          device.setHandler(0x87, [](emu::Device &d, const emu::Request &r) {
//              if (r.payload.size() != 8)
//                  return emu::Reply::failed(emu::kStatusBadRequest);
//              d.state<ClockState>().lastSet = r.payload;   // the lock is held here
//              return emu::Reply::ok();                    // status 0, no data
//          });
//      }
//
//    Nothing else needs editing: every Device runs all EMU_FEATURE blocks
//    when it is built, and the library is linked whole.
// 2. A handler gets the parsed request (unit, addressing type, port, seq,
//    command, payload) and returns Reply::ok(data), Reply::failed(status) or
//    Reply::none() (no answer). The emulator frames the reply itself: source
//    = the request's destination, same type/port/seq/command, status byte,
//    data, check byte. Faults are applied afterwards, so new handlers get
//    them for free.
// 3. State: either a struct of your own via device.state<T>() (hold
//    device.lock() when a test reads it), named blobs (setBlob/blob), or the
//    register store. Fixture keywords: device.addFixtureKeyword("word", ...).
// 4. Unframed text (the WiFi module's "AT+..." commands): open a link with
//    Payload::Text (e.g. openUdp(0, "0.0.0.0", emu::Payload::Text)) and set
//    device.setTextHandler(...); each datagram/chunk is one request.
// 5. More units (other addressing): device.addUnit({id >= emu::UnitUser,
//    address, type, port}).
//
// Good to know:
// - Handlers run with the device lock held, one request at a time across all
//   links, like one processor. A late answer (Fault::delay) waits on the
//   link's own thread, so other links keep answering meanwhile.
// - A dribble (Fault::dribble: the answer, or 0xA5 without end, one byte
//   every gapMs) also runs on the link's thread, and gives way as soon as
//   the host sends again on that connection, socket or terminal.
// - Frames with a wrong check byte, no 0xA5 or a bad escape, and requests to
//   an address that is no unit, are logged (accepted = false, note says why)
//   and not answered. A command without handler answers status 1
//   (kStatusUnknownCommand); a payload of the wrong size status 2.
// - The log keeps the newest 10000 records (Device::setLogLimit).
//
// Tests go in tests/emulator/ (emulator itself) or beside the code they test.

#include "emulator/Device.h"
#include "emulator/Link.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace emu {

class Emulator
{
public:
    explicit Emulator(uint16_t address = 1);
    ~Emulator();
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    Device &device() { return m_device; }

    // Each open starts one link on its own thread and returns its id, or -1
    // (error text in *error). Port 0 picks a free port; port(id) tells which.
    // TCP binds loopback by default: pass "0.0.0.0" to serve extra addresses
    // of lo as well. UDP binds 0.0.0.0 by default so broadcasts arrive.
    int openTcp(uint16_t port = 0, const std::string &bindAddress = "127.0.0.1",
                Payload payload = Payload::Framed, std::string *error = nullptr);
    int openUdp(uint16_t port = 0, const std::string &bindAddress = "0.0.0.0",
                Payload payload = Payload::Framed, std::string *error = nullptr);
    int openPty(Payload payload = Payload::Framed, std::string *error = nullptr);

    uint16_t port(int link) const;              // TCP/UDP; 0 for others or unknown ids
    std::string ptyPath(int link) const;         // "/dev/pts/N"; empty for others
    std::string linkName(int link) const;

    // UDP: answer by broadcast to the sender's port instead of unicast.
    void setBroadcastReplies(int link, bool on);
    // UDP: answer from a socket bound to this address (e.g. one added to lo
    // in the private namespace) instead of the link's own; "" undoes it.
    bool setReplySourceAddress(int link, const std::string &address, std::string *error = nullptr);
    // UDP: send the stray datagrams of Fault::Stray from a socket bound to
    // this address (e.g. 10.77.0.1 added to lo, standing in for another
    // host), on the link's own port (fromLinkPort) or a free one; "" undoes it.
    bool setStraySource(int link, const std::string &address, bool fromLinkPort, std::string *error = nullptr);
    // TCP: connections open right now / accepted since the link opened. The
    // count of open ones follows the host's closes within a poll round.
    size_t openConnections(int link) const;
    size_t acceptedConnections(int link) const;

    void close(int link);
    void stop();                                 // closes every link

private:
    Link *find(int link) const;

    Device m_device;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Link>> m_links;
};

} // namespace emu
