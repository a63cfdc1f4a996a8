#pragma once
// Raw loopback TCP for the benchmarks' baselines: what the socket alone does
// with the same sizes, measured beside our own transfers in the same run.
// Header only: every .cpp of this folder becomes a program of its own.

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline bool readFull(int fd, uint8_t *buffer, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, buffer + got, size - got, 0);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

inline bool writeFull(int fd, const uint8_t *buffer, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, buffer + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// A loopback connection whose far end reads pieces of `piece` bytes and
// answers each with `answer` bytes.
class RawPeer
{
public:
    RawPeer(size_t piece, size_t answer)
        : m_piece(piece), m_answer(answer)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(listener, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
        m_client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_ok = ::connect(m_client, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        m_server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        m_thread = std::thread([this] {
            std::vector<uint8_t> in(m_piece), out(m_answer, 0x5A);
            while (readFull(m_server, in.data(), in.size()) && writeFull(m_server, out.data(), out.size())) {
            }
        });
    }
    ~RawPeer()
    {
        ::shutdown(m_client, SHUT_RDWR);
        ::close(m_client);
        m_thread.join();
        ::close(m_server);
    }
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    bool ok() const { return m_ok; }
    // Sends `piece` bytes of data and reads the `answer` bytes back.
    bool exchange(const uint8_t *data, uint8_t *answer)
    {
        return writeFull(m_client, data, m_piece) && readFull(m_client, answer, m_answer);
    }

private:
    size_t m_piece, m_answer;
    int m_client = -1, m_server = -1;
    bool m_ok = false;
    std::thread m_thread;
};
