/*
 * Owns one emulated Device and the links that serve it, each link built over that same device. A
 * link's id is its index in m_links. The open calls append only on success, and links are closed
 * but never removed, so an id keeps pointing at the same link for the emulator's lifetime. Every
 * public method takes m_mutex before looking a link up. The typed queries use dynamic_cast, so a
 * wrong link kind or an unknown id yields 0, an empty string or an error.
 */
#include "emulator/Emulator.h"
#include "emulator/PtyLink.h"
#include "emulator/TcpLink.h"
#include "emulator/UdpLink.h"

#include <csignal>

namespace emu {

namespace {

std::string nameFor(const char *kind, Payload payload)
{
    // For example, ("udp", Text) gives "udp-text", while Framed keeps just "udp".
    return payload == Payload::Text ? std::string(kind) + "-text" : std::string(kind);
}

// A host that closes its end while we send must not kill the test program.
void ignoreSigpipe()
{
    // The static's initializer runs only once, so building many emulators sets the handler once;
    // the setting applies to the whole process.
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

} // namespace

Emulator::Emulator(uint16_t address)
    : m_device(address)
{
    ignoreSigpipe();
}

Emulator::~Emulator()
{
    // Links are closed first; then members are destroyed in reverse order, so m_links goes before
    // m_device.
    stop();
}

int Emulator::openTcp(uint16_t port, const std::string &bindAddress, Payload payload, std::string *error)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // The id is taken before open; a failed open pushes nothing, so the next open gets the same
    // id.
    const int id = int(m_links.size());
    auto link = std::make_unique<TcpLink>(m_device, id, nameFor("tcp", payload), payload);
    if (!link->open(bindAddress, port, error))
        return -1;
    m_links.push_back(std::move(link));
    return id;
}

int Emulator::openUdp(uint16_t port, const std::string &bindAddress, Payload payload, std::string *error)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const int id = int(m_links.size());
    auto link = std::make_unique<UdpLink>(m_device, id, nameFor("udp", payload), payload);
    if (!link->open(bindAddress, port, error))
        return -1;
    m_links.push_back(std::move(link));
    return id;
}

int Emulator::openPty(Payload payload, std::string *error)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const int id = int(m_links.size());
    auto link = std::make_unique<PtyLink>(m_device, id, nameFor("pty", payload), payload);
    if (!link->open(error))
        return -1;
    m_links.push_back(std::move(link));
    return id;
}

// Takes no lock itself, because every caller already holds m_mutex.
Link *Emulator::find(int link) const
{
    if (link < 0 || size_t(link) >= m_links.size())
        return nullptr;
    return m_links[size_t(link)].get();
}

uint16_t Emulator::port(int link) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Link *l = find(link);
    // dynamic_cast of a null pointer yields null, so an unknown id falls through to 0.
    if (auto *tcp = dynamic_cast<TcpLink *>(l))
        return tcp->port();
    if (auto *udp = dynamic_cast<UdpLink *>(l))
        return udp->port();
    return 0;
}

std::string Emulator::ptyPath(int link) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (auto *pty = dynamic_cast<PtyLink *>(find(link)))
        return pty->path();
    return std::string();
}

std::string Emulator::linkName(int link) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Link *l = find(link);
    return l ? l->name() : std::string();
}

void Emulator::setBroadcastReplies(int link, bool on)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (auto *udp = dynamic_cast<UdpLink *>(find(link)))
        udp->setBroadcastReplies(on);
}

bool Emulator::setReplySourceAddress(int link, const std::string &address, std::string *error)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (auto *udp = dynamic_cast<UdpLink *>(find(link)))
        return udp->setReplySource(address, error);
    // Reached both for an unknown id and for a TCP or PTY link.
    if (error)
        *error = "not a UDP link";
    return false;
}

bool Emulator::setStraySource(int link, const std::string &address, bool fromLinkPort, std::string *error)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (auto *udp = dynamic_cast<UdpLink *>(find(link)))
        return udp->setStraySource(address, fromLinkPort, error);
    if (error)
        *error = "not a UDP link";
    return false;
}

size_t Emulator::openConnections(int link) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (auto *tcp = dynamic_cast<TcpLink *>(find(link)))
        return tcp->openConnections();
    return 0;
}

size_t Emulator::acceptedConnections(int link) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (auto *tcp = dynamic_cast<TcpLink *>(find(link)))
        return tcp->acceptedConnections();
    return 0;
}

void Emulator::close(int link)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // The link stays in m_links after closing, so its id is not reused and name or port queries
    // still find it.
    if (Link *l = find(link))
        l->close();
}

void Emulator::stop()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto &l : m_links)
        l->close();
}

} // namespace emu
