// The base function set and the command engine under device replies:
// device information of every unit, versions, bar code, network record,
// clock, block reads and writes, flash transfers and erases, sub-commands,
// tunnels and raw exchanges. Every read that fails must leave its
// out-record as it was.

#include "FuzzPeer.h"

#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>
#include <ctime>

using namespace fuzz;

namespace {

DeviceInfo sentinelInfo()
{
    DeviceInfo info;
    info.fill(0xEE);
    return info;
}

void deviceInfo(JxKYRFunc &func, FuzzInput &in, uint8_t which)
{
    DeviceInfo info = sentinelInfo();
    int rc = RC_OK;
    switch (which % 5) {
    case 0: rc = note("ReadDeviceInfo", func.ReadDeviceInfo(info)); break;
    case 1: rc = note("ReadTxCardInfo", func.ReadTxCardInfo(in.u16(), info)); break;
    case 2: rc = note("ReadDspVersion", func.ReadDspVersion(in.u16(), info)); break;
    case 3: rc = note("ReadFpgaVersion", func.ReadFpgaVersion(in.u16(), info)); break;
    default: rc = note("CheckDeviceType", func.CheckDeviceType(in.u16())); break;
    }
    if (rc != RC_OK)
        FUZZ_CHECK(info == sentinelInfo());
}

void barCodeAndNetwork(JxKYRFunc &func, bool network)
{
    std::wstring text = L"keep";
    NetworkInfo record;
    record.port = 4321;
    const int rc = network ? note("ReadNetworkInfo", func.ReadNetworkInfo(text, record))
                           : note("ReadBarCode", func.ReadBarCode(text));
    if (rc != RC_OK) {
        FUZZ_CHECK(text == L"keep");
        FUZZ_CHECK(record.port == 4321);
    } else if (!network) {
        FUZZ_CHECK(text.size() <= 16);
    }
}

void blocks(JxKYRFunc &func, FuzzInput &in, bool write)
{
    const uint32_t address = in.u32();
    const uint32_t length = in.u16();
    std::vector<uint8_t> buffer(length, 0x11);
    if (write)
        note("WriteBlock", func.WriteBlock(address, length, buffer.data()));
    else
        note("ReadBlock", func.ReadBlock(address, length, buffer.data()));
}

void commands(JxPeer *peer, FuzzInput &in, uint8_t which)
{
    JxKYRCommand cmd(peer);
    // Every value read into a name first: the order in which a call's
    // arguments are evaluated is the compiler's choice, and a corpus must
    // mean the same to every compiler.
    const uint16_t destination = in.u16();
    const uint16_t source = in.u16();
    const uint8_t type = in.byte();
    const uint8_t port = in.byte();
    const uint16_t mode = in.byte() % 3;
    const uint8_t checkSource = in.byte() & 1;
    const uint16_t retries = in.byte() % 3;
    cmd.SetAddressing(destination, source, type, port, mode, 1, checkSource, retries);
    std::vector<uint8_t> data;
    switch (which % 8) {
    case 0: {
        const uint32_t total = in.u16();
        std::vector<uint8_t> buffer(total, 0x22);
        const uint32_t chunk = in.u16();
        const uint32_t address = in.u32();
        note("ReadFlashChunked", cmd.ReadFlashChunked(chunk, address, total, buffer.data()));
        break;
    }
    case 1: {
        const uint32_t address = in.u32();
        note("EraseSectors", cmd.EraseSectors(address, in.byte()));
        break;
    }
    case 2: {
        const uint8_t code = in.byte();
        const uint8_t inner = in.byte();
        const std::vector<uint8_t> payload = in.bytes(in.byte());
        note("SendSubCommand", cmd.SendSubCommand(code, inner, payload.data(), uint32_t(payload.size()), data));
        break;
    }
    case 3: {
        const uint8_t inner = in.byte();
        const std::vector<uint8_t> payload = in.bytes(in.byte());
        note("SendTunnel", cmd.SendTunnel(inner, payload.data(), uint32_t(payload.size()), data));
        break;
    }
    case 4: {
        const std::vector<uint8_t> packet = in.bytes(in.byte());
        note("SendRaw", cmd.SendRaw(packet.data(), uint32_t(packet.size()), data));
        break;
    }
    case 5:
        note("QueryDeviceInfo", cmd.QueryDeviceInfo(data));
        note("ReadInfoBlock", cmd.ReadInfoBlock(data));
        note("GetNetworkInfo", cmd.GetNetworkInfo(data));
        break;
    case 6: {
        uint8_t block[64];
        std::fill(std::begin(block), std::end(block), 0x33);
        const uint16_t length = in.byte() % 65;
        // A read of the wrong size copies nothing.
        const uint32_t address = in.u32();
        if (note("ReadMemory", cmd.ReadMemory(address, length, block)) != RC_OK)
            FUZZ_CHECK(std::all_of(std::begin(block), std::end(block), [](uint8_t b) { return b == 0x33; }));
        break;
    }
    default: {
        const uint32_t address = in.u32();
        const std::vector<uint8_t> bytes = in.bytes(in.byte());
        const std::vector<uint8_t> bits = in.bytes(4);
        note("WriteFlash", cmd.WriteFlash(address, uint16_t(bytes.size()), bytes.data()));
        if (bits.size() == 4)
            note("SetControlBits", cmd.SetControlBits(bits[0], bits[1], bits[2], bits[3]));
        note("ResetDevice", cmd.ResetDevice());
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuncHarness<JxKYRFunc> h(data, size);
    FuzzInput &in = h.in;
    JxKYRFunc &func = h.func;
    const uint8_t detail = h.detail;
    switch (h.setup.operation % 6) {
    case 0:
        deviceInfo(func, in, detail);
        break;
    case 1:
        barCodeAndNetwork(func, detail & 1);
        break;
    case 2:
        blocks(func, in, detail & 1);
        break;
    case 3: {
        std::tm when{};
        when.tm_year = int(in.u16()) - 1900;
        when.tm_mon = in.byte() % 12;
        when.tm_mday = in.byte() % 31 + 1;
        note("SetDeviceTime", func.SetDeviceTime(when));
        const int port = in.u16();
        note("WriteNetworkConfig", func.WriteNetworkConfig(L"192.168.1.10", L"255.255.255.0", L"192.168.1.1", port));
        break;
    }
    case 4:
        commands(h.peer, in, detail);
        break;
    default:
        // The engine's own exchange as the WiFi module's text dialogue uses it.
        note("RestartWifiModule", func.RestartWifiModule());
        break;
    }
    // Every exchange stays within what the input can pay for; an answer
    // never comes for free.
    FUZZ_CHECK(h.peer->exchanges() <= 2 * size + 2);
    return 0;
}
