// Firmware files: the header check the dialog runs on a picked file, and the
// whole upgrade on any file with any model settings, the processor's answers
// coming from the fuzzer too (device information, file transfer, the
// transmitter cards' flash).

#include "FuzzPeer.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/JxFirmware.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"

#include <algorithm>
#include <memory>

using namespace fuzz;

namespace {

JxFirmwareCaps capsFrom(FuzzInput &in)
{
    JxFirmwareCaps caps;
    const uint8_t flags = in.byte();
    caps.FirmwareFound = 1;
    caps.Enable_TXC = 2;
    caps.TxcFound = flags & 1;
    caps.Enable_TXCCheck = (flags >> 1) & 1;
    caps.FcgHeaderEnabled = (flags >> 2) & 1;
    caps.SendUnit_Len = in.u16();
    caps.PARA1_Addr = (flags & 8) ? in.u32() : 0;
    caps.PARA1_Sector = in.byte() % 4;
    caps.APP0_Addr = in.u32() & ~0xFFFu;
    caps.APP0_Sector = in.byte() % 8;
    return caps;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    noWaits();
    // The read-back copies would go to debugging/firmware/ below this
    // folder, which does not exist: nothing is written.
    static const std::wstring appDir = Utf8ToWide(scratchDir()) + L"/app/";
    g_wstrAppDir = appDir;

    FuzzInput in(data, size);
    const FuncSetup setup = readFuncSetup(in);
    const JxFirmwareCaps caps = capsFrom(in);
    const uint16_t deviceType = in.u16();
    const std::vector<uint8_t> file = in.sized();
    const std::wstring path = Utf8ToWide(writeScratchFile("fw.kyr", file));

    FirmwareHeaderBytes header;
    header.fill(0xEE);
    const int checked = CheckFirmwareFile(path, deviceType, header);
    if (file.size() < kFirmwareHeaderSize) {
        FUZZ_CHECK(checked == RC_FILE_OPEN_FAILED);
        FUZZ_CHECK(std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0xEE; }));
    } else {
        FUZZ_CHECK(std::equal(header.begin(), header.end(), file.begin()));
        // Only a firmware file's header (its kind and format) has a device
        // type to compare.
        const int expected = header[0] != kFirmwareFileKind        ? RC_FW_HEADER_KIND
                             : header[1] != kFirmwareFormatVersion ? RC_FW_HEADER_VERSION
                             : (header[18] | (header[19] << 8)) == deviceType ? RC_OK
                                                                              : RC_TYPE_MISMATCH;
        FUZZ_CHECK(checked == expected);
        const FirmwareFileHeader parsed = FirmwareFileHeader::FromBytes(header.data());
        FUZZ_CHECK(parsed.deviceType == (header[18] | (header[19] << 8)));
    }

    auto *peer = new FuzzPeer(in, setup.peerType);
    std::unique_ptr<JxKYRFunc> func;
    if (setup.operation & 1)
        func = std::make_unique<JxZFunc>(peer, setup.packetLength, setup.deviceAddress);
    else
        func = std::make_unique<JxKYRFunc>(peer, setup.packetLength, setup.deviceAddress);
    attachProgress(*func, setup);
    note("UpgradeFirmware", func->UpgradeFirmware(path, caps));
    return 0;
}
