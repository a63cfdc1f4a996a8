// kyr-emulator: serves an emulated processor until interrupted.
//
//   kyr-emulator [--tcp PORT] [--udp PORT] [--pty] [--text-udp PORT]
//                [--fixture FILE] [--address A] [--bind ADDRESS]
//
// Listens only where told; TCP binds 127.0.0.1 unless --bind says otherwise,
// UDP binds 0.0.0.0 (broadcasts must arrive). It only ever answers requests,
// so it sends nothing on its own. Prints the ports and the pseudo-terminal
// path, then one line per request.

#include "emulator/Emulator.h"
#include "emulator/InfoHandlers.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: kyr-emulator [--tcp PORT] [--udp PORT] [--pty] [--text-udp PORT]\n"
                 "                    [--fixture FILE] [--address A] [--bind ADDRESS]\n");
}

// Base 0 lets strtoul take decimal, 0x hex or leading-zero octal, so "0x1F90" gives 8080. Null,
// empty, trailing characters and values above max are refused; "-1" wraps to ULONG_MAX and fails
// the max check.
bool parseNumber(const char *text, unsigned long max, unsigned long &out)
{
    if (!text || !*text)
        return false;
    char *end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (*end != '\0' || v > max)
        return false;
    out = v;
    return true;
}

// Writes at most limit bytes as uppercase two-digit hex joined by spaces, adding " ..." when bytes
// were cut; {0x01, 0xAB} gives "01 AB". buf holds a space, two digits and the terminator.
std::string hexText(const std::vector<uint8_t> &bytes, size_t limit)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    if (bytes.size() > limit)
        s += " ...";
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    // -1 marks a link that was not asked for. Any 0..0xFFFF port, 0 included, is passed on as
    // given.
    long tcpPort = -1, udpPort = -1, textPort = -1;
    bool pty = false;
    std::string fixture, bind = "127.0.0.1";
    long address = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Null for the last argument, so a flag that needs a value but ends the line falls through
        // to the usage error.
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long v = 0;
        if (arg == "--pty") {
            pty = true;
        } else if ((arg == "--tcp" || arg == "--udp" || arg == "--text-udp") && parseNumber(next, 0xFFFF, v)) {
            (arg == "--tcp" ? tcpPort : arg == "--udp" ? udpPort : textPort) = long(v);
            ++i;
        } else if (arg == "--address" && parseNumber(next, 0xFFFF, v)) {
            address = long(v);
            ++i;
        } else if (arg == "--fixture" && next) {
            fixture = next;
            ++i;
        } else if (arg == "--bind" && next) {
            bind = next;
            ++i;
        } else {
            usage();
            return 2;
        }
    }
    // With no link to serve there is nothing to answer, so it is treated as a usage error.
    if (tcpPort < 0 && udpPort < 0 && textPort < 0 && !pty) {
        usage();
        return 2;
    }

    // Block the stop signals before any link thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    emu::Emulator emulator;
    emu::Device &device = emulator.device();
    std::string error;
    if (!fixture.empty() && !device.loadFixture(fixture, &error)) {
        std::fprintf(stderr, "kyr-emulator: fixture %s: %s\n", fixture.c_str(), error.c_str());
        return 1;
    }
    // Applied after the fixture has loaded, so the command-line address is the one in force.
    if (address >= 0)
        device.setAddress(uint16_t(address));

    // Prints one line per request with the payload capped at 32 bytes. The flush makes each line
    // reach a pipe reader at once.
    device.setObserver([](const emu::RequestRecord &r) {
        std::printf("#%llu %s unit=%s dst=%04X type=%u port=%u seq=%u cmd=%02X payload=[%s]%s%s%s\n",
                    static_cast<unsigned long long>(r.index), r.link.c_str(), emu::unitName(r.unit),
                    r.destination, r.type, r.port, r.seq, r.command, hexText(r.payload, 32).c_str(),
                    r.answered ? " answered" : " no answer", r.note.empty() ? "" : " : ", r.note.c_str());
        std::fflush(stdout);
    });
    device.setTextObserver([](const emu::TextRecord &r) {
        std::printf("#%llu %s text=\"%s\"%s\n", static_cast<unsigned long long>(r.index), r.link.c_str(),
                    r.text().c_str(), r.answered ? " answered" : " no answer");
        std::fflush(stdout);
    });

    if (tcpPort >= 0) {
        // A negative id means the open failed and error says why. The printed port comes from the
        // emulator, not from the argument.
        const int id = emulator.openTcp(uint16_t(tcpPort), bind, emu::Payload::Framed, &error);
        if (id < 0) {
            std::fprintf(stderr, "kyr-emulator: tcp: %s\n", error.c_str());
            return 1;
        }
        // A search by broadcast then finds the processor where it is reached.
        emu::reportServedAddress(device, bind, emulator.port(id));
        std::printf("tcp %s:%u\n", bind.c_str(), emulator.port(id));
    }
    if (udpPort >= 0) {
        // UDP links ignore --bind and always listen on every interface.
        const int id = emulator.openUdp(uint16_t(udpPort), "0.0.0.0", emu::Payload::Framed, &error);
        if (id < 0) {
            std::fprintf(stderr, "kyr-emulator: udp: %s\n", error.c_str());
            return 1;
        }
        std::printf("udp 0.0.0.0:%u\n", emulator.port(id));
    }
    if (textPort >= 0) {
        const int id = emulator.openUdp(uint16_t(textPort), "0.0.0.0", emu::Payload::Text, &error);
        if (id < 0) {
            std::fprintf(stderr, "kyr-emulator: text udp: %s\n", error.c_str());
            return 1;
        }
        std::printf("text-udp 0.0.0.0:%u\n", emulator.port(id));
    }
    // The pseudo-terminal path is only known after opening, so it is printed for clients to
    // connect to.
    if (pty) {
        const int id = emulator.openPty(emu::Payload::Framed, &error);
        if (id < 0) {
            std::fprintf(stderr, "kyr-emulator: pty: %s\n", error.c_str());
            return 1;
        }
        std::printf("pty %s\n", emulator.ptyPath(id).c_str());
    }
    std::printf("device address %u\n", device.address());
    std::fflush(stdout);

    // Blocks until SIGINT or SIGTERM arrives, since both stay pending while blocked. It then stops
    // the links and exits with 0.
    int signal = 0;
    sigwait(&stopSignals, &signal);
    emulator.stop();
    return 0;
}
