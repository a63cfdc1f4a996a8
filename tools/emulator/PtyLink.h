#pragma once
// Pseudo-terminal link: the emulator holds the master side; the host opens
// the slave path (/dev/pts/N) as its serial port. The emulator keeps a slave
// descriptor of its own open in raw mode, so the terminal stays usable while
// the host closes and reopens it between operations.

#include "emulator/Link.h"
#include "emulator/Wire.h"

#include <string>

namespace emu {

class PtyLink : public Link
{
public:
    PtyLink(Device &device, int id, std::string name, Payload payload);
    ~PtyLink() override;

    bool open(std::string *error);
    void close() override;
    const std::string &path() const { return m_path; }

private:
    void run() override;
    bool writeAll(const std::vector<uint8_t> &bytes);

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    wire::FrameSplitter m_splitter;
};

} // namespace emu
