#pragma once
// UDP link: one socket bound to the given address and port (0.0.0.0 by
// default, so broadcasts to 255.255.255.255 arrive). Each datagram is
// answered to the sender's address and port, or by broadcast to the
// sender's port when broadcast replies are switched on (as a processor on
// another subnet would answer). Stray datagrams of Fault::Stray can come
// from another address and port, as from another host on the network.

#include "emulator/Link.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace emu {

class UdpLink : public Link
{
public:
    UdpLink(Device &device, int id, std::string name, Payload payload);
    ~UdpLink() override;

    bool open(const std::string &bindAddress, uint16_t port, std::string *error);
    void close() override;
    uint16_t port() const { return m_port; }
    void setBroadcastReplies(bool on) { m_broadcast = on; }
    // Sends replies from a second socket bound to `address` on the link's
    // own port, as a processor at another address would; empty: back to the
    // link's own socket.
    bool setReplySource(const std::string &address, std::string *error);
    // Sends the stray pieces of Fault::Stray from a socket bound to
    // `address`, on the link's own port (fromLinkPort) or a free one, as
    // another host would; empty: from wherever the replies go out.
    bool setStraySource(const std::string &address, bool fromLinkPort, std::string *error);

private:
    void run() override;
    // A socket bound to address:port that may send broadcasts, or -1.
    int openSender(const std::string &address, uint16_t port, std::string *error) const;

    int m_socket = -1;
    std::mutex m_replyMutex;
    int m_replySocket = -1;
    int m_straySocket = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_broadcast{false};
};

} // namespace emu
