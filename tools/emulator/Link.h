#pragma once
// Base of the emulator's links: a thread that serves one socket or terminal,
// an eventfd that wakes it for stopping, and waits that end early on stop.

#include "emulator/Device.h"
#include "emulator/Wire.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>

namespace emu {

enum class Payload {
    Framed,   // 0xA5 ... 0x5A frames, answered by Device::handleFrame
    Text,     // unframed text; each datagram or received chunk is one request
};

class Link
{
public:
    Link(Device &device, int id, std::string name, Payload payload);
    virtual ~Link();
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    int id() const { return m_id; }
    const std::string &name() const { return m_name; }
    Payload payload() const { return m_payload; }

    // Stops the thread and closes everything the link opened. Safe to call
    // more than once.
    virtual void close() = 0;

protected:
    bool createWake(std::string *error);
    // Creates the wake descriptor and an IPv4 socket of `type` bound to
    // bindAddress:port with SO_REUSEADDR; a SOCK_DGRAM socket may also send
    // broadcasts, a SOCK_STREAM socket listens. Returns the socket and sets
    // boundPort (port 0: the one the system picked); on failure -1, with the
    // error text set and the wake closed again.
    int openBoundSocket(int type, const std::string &bindAddress, uint16_t port, uint16_t &boundPort,
                        std::string *error);
    void startThread();
    void stopThread();
    void closeWake();
    // Closes fd when it is open and marks it closed (-1).
    static void closeDescriptor(int &fd);
    // Sleeps `ms` milliseconds unless the link is being stopped; false then.
    bool pause(int ms) const;
    // How sending a plan ended.
    enum class Played {
        Sent,          // every piece went out, or a dribble gave way to the host's input
        Failed,        // send returned false (errno tells why); the rest was not sent
        Stopping,      // the link is being stopped
    };
    // Sends the pieces of plan in order through send, each after its delay,
    // then the endless part of a dribble. A dribble (plan.untilInput) gives
    // way as soon as input is waiting on inputFd - the host's next request,
    // or its close - so the link can serve it.
    using PieceSender = std::function<bool(const std::vector<uint8_t> &bytes, bool stray)>;
    Played play(const ReplyPlan &plan, int inputFd, const PieceSender &send) const;
    bool stopping() const { return m_stop.load(); }
    // Runs the device on one received chunk (framed: every complete frame of
    // the splitter; text: the chunk itself).
    ReplyPlan handleText(const uint8_t *data, size_t size, const Sender &sender = {});
    ReplyPlan handleFrame(const std::vector<uint8_t> &frame, const Sender &sender = {});
    // The replies to one received chunk: a text link's to the chunk itself, a
    // framed link's to every complete frame `splitter` cuts from it.
    std::vector<ReplyPlan> handleChunk(wire::FrameSplitter &splitter, const uint8_t *data, size_t size,
                                       const Sender &sender = {});
    // The IPv4 address and port of a socket address (from recvfrom, accept).
    static Sender senderOf(const sockaddr_in &address);
    // Polls `fds` without a time limit (fds[0] must be the wake descriptor),
    // again after a signal. False when the link is stopping or poll fails.
    bool waitEvents(pollfd *fds, size_t count);

    virtual void run() = 0;

    Device &m_device;
    const int m_id;
    const std::string m_name;
    const Payload m_payload;
    int m_wake = -1;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace emu
