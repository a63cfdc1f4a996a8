#pragma once
// TCP server link: accepts any number of connections (one after another or
// side by side); each connection may carry many requests. Replies go back on
// the connection the request came on.

#include "emulator/Link.h"
#include "emulator/Wire.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace emu {

class TcpLink : public Link
{
public:
    TcpLink(Device &device, int id, std::string name, Payload payload);
    ~TcpLink() override;

    // Binds and listens (port 0: the system picks one, see port()), then
    // starts the thread.
    bool open(const std::string &bindAddress, uint16_t port, std::string *error);
    void close() override;
    uint16_t port() const { return m_port; }
    size_t openConnections() const { return m_open.load(); }
    size_t acceptedConnections() const { return m_accepted.load(); }

private:
    struct Client
    {
        int fd = -1;
        wire::FrameSplitter splitter;
        Sender sender;                  // the connecting host's address and port
    };

    void run() override;
    // false: the connection is to be closed.
    bool serve(Client &client, const uint8_t *data, size_t size);
    bool execute(Client &client, const ReplyPlan &plan);
    bool sendAll(int fd, const std::vector<uint8_t> &bytes);

    int m_listen = -1;
    uint16_t m_port = 0;
    std::vector<Client> m_clients;
    std::atomic<size_t> m_open{0};
    std::atomic<size_t> m_accepted{0};
};

} // namespace emu
