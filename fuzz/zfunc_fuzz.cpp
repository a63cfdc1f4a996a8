// The fourth family's function set under device replies: capability and
// source blocks, user-mode images, the LCD picture, the output layout, the
// device file transfer with its MD5 (reads and writes) and the custom-name
// file. A read that fails leaves every output as it was; one that succeeds
// never reports more than the caller's buffer holds.

#include "FuzzPeer.h"

#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>

using namespace fuzz;

namespace {

// Also true for an empty vector, so a zero-capacity buffer passes every untouched check below.
bool allAre(const std::vector<uint8_t> &bytes, uint8_t value)
{
    return std::all_of(bytes.begin(), bytes.end(), [value](uint8_t b) { return b == value; });
}

// Each case fills its outputs with a marker value (0xEE bytes, the entry 7) before the call, so
// that a failed read can be checked to have written nothing at all.
void blocks(JxZFunc &func, FuzzInput &in, uint8_t which)
{
    switch (which % 4) {
    case 0: {
        CapabilityBlock block;
        block.fill(0xEE);
        if (note("ReadCapabilities", func.ReadCapabilities(block)) != RC_OK)
            FUZZ_CHECK(allAre(std::vector<uint8_t>(block.begin(), block.end()), 0xEE));
        break;
    }
    case 1: {
        std::vector<uint16_t> sources{7};
        // The check on success counts the starting entry: the list must end with 2 to 1 +
        // kZSourceTypesSize entries.
        if (note("ReadSourceList", func.ReadSourceList(sources)) != RC_OK)
            FUZZ_CHECK(sources == std::vector<uint16_t>{7});
        else
            FUZZ_CHECK(sources.size() >= 2 && sources.size() <= 1 + kZSourceTypesSize);
        break;
    }
    case 2: {
        std::array<uint8_t, 18> screen;
        screen.fill(0xEE);
        // One output entry is there before the call; after a success the check expects one more
        // per requested output up to kZOutputCount. For example, count 3 gives 4 entries, and
        // count 60000 gives 1 + kZOutputCount.
        std::vector<std::array<uint8_t, 8>> outputs(1);
        const uint16_t count = in.u16();
        if (note("ReadOutputLayout", func.ReadOutputLayout(screen, count, outputs)) != RC_OK) {
            FUZZ_CHECK(outputs.size() == 1);
            FUZZ_CHECK(allAre(std::vector<uint8_t>(screen.begin(), screen.end()), 0xEE));
        } else {
            FUZZ_CHECK(outputs.size() == 1 + std::min<size_t>(count, kZOutputCount));
        }
        // Runs whatever the layout read returned, with its own marker-filled words.
        std::array<uint8_t, 8> words;
        words.fill(0xEE);
        if (note("ReadSystemWords", func.ReadSystemWords(words)) != RC_OK)
            FUZZ_CHECK(allAre(std::vector<uint8_t>(words.begin(), words.end()), 0xEE));
        break;
    }
    default: {
        ZLcdHeader header;
        header.fill(0xEE);
        // The capacity is a multiple of 16 from 0 to 1048560 bytes. A success must report a length
        // above 0 and within it.
        const uint32_t capacity = in.u16() * 16u;
        std::vector<uint8_t> picture(capacity, 0xEE);
        uint32_t length = capacity;
        if (note("ReadLcdImage", func.ReadLcdImage(header, picture.data(), length)) != RC_OK) {
            FUZZ_CHECK(length == capacity && allAre(picture, 0xEE));
            FUZZ_CHECK(allAre(std::vector<uint8_t>(header.begin(), header.end()), 0xEE));
        } else {
            FUZZ_CHECK(length > 0 && length <= capacity);
        }
        break;
    }
    }
}

void userModes(JxZFunc &func, FuzzInput &in, uint8_t which)
{
    std::vector<uint8_t> image(kZUserModeImageSize, 0xEE);
    // 0xBEEF marks the length as unset. A failed read must leave it and the image as they were,
    // and a success must report either 2 or the full image size.
    uint16_t length = 0xBEEF;
    const uint16_t index = in.byte() % kZUserModeCount;
    if (which & 1) {
        if (note("ReadUserModeImage", func.ReadUserModeImage(index, image.data(), length)) != RC_OK) {
            FUZZ_CHECK(length == 0xBEEF && allAre(image, 0xEE));
        } else {
            FUZZ_CHECK(length == 2 || length == kZUserModeImageSize);
        }
        return;
    }
    // A storable image, an empty one or a malformed one, as the caller has it.
    image[0] = 0xAA;
    // Bit 1 of which picks the second byte, bit 2 a full-size length instead of any length from 0
    // to kZUserModeImageSize, and bit 3 kZUserModeRamAddress instead of any address.
    image[1] = (which & 2) ? 0xAA : 0x00;
    length = (which & 4) ? kZUserModeImageSize : uint16_t(in.u16() % (kZUserModeImageSize + 1));
    const uint32_t ramAddress = (which & 8) ? kZUserModeRamAddress : in.u32();
    note("WriteUserModeImage", func.WriteUserModeImage(index, image.data(), length, ramAddress));
    // The commit is sent whatever the write returned.
    note("CommitUserModes", func.CommitUserModes());
}

void files(JxZFunc &func, FuzzInput &in, uint8_t which)
{
    const uint8_t type = in.byte();
    if (which & 1) {
        // Up to 65535 bytes of 0x5A, with the size passed matching the buffer.
        const uint32_t size = in.u16();
        std::vector<uint8_t> data(size, 0x5A);
        note("WriteFile", func.WriteFile("FUZZ", type, size, data.data(), in.byte()));
        return;
    }
    // With capacity 0 the buffer is empty; a failure must still report the size unchanged.
    const uint32_t capacity = in.u16();
    std::vector<uint8_t> buffer(capacity, 0xEE);
    uint32_t size = capacity;
    if (note("ReadFile", func.ReadFile("FUZZ", type, size, buffer.data())) != RC_OK)
        FUZZ_CHECK(size == capacity && allAre(buffer, 0xEE));
    else
        FUZZ_CHECK(size <= capacity);
}

void customNames(JxZFunc &func, FuzzInput &in, uint8_t which)
{
    // The single entry is the marker that a failed read must leave exactly as it was.
    CustNameList names{CustNameEntry(0x0102, L"keep")};
    if (which & 1) {
        if (note("ReadKYRCustNames", func.ReadKYRCustNames(names)) != RC_OK)
            FUZZ_CHECK(names.size() == 1 && names[0] == CustNameEntry(0x0102, L"keep"));
        return;
    }
    // The added identifier comes from the input, so it can equal 0x0102 and give the list a
    // duplicate.
    names.emplace_back(uint16_t(in.u16()), std::wstring(L"名字"));
    note("WriteKYRCustNames", func.WriteKYRCustNames(names));
}

void writes(JxZFunc &func, FuzzInput &in, uint8_t which)
{
    // Values are read into names first: the order in which a call's
    // arguments are evaluated is the compiler's choice.
    const uint8_t a = in.byte();
    const uint8_t b = in.byte();
    const uint16_t c = in.u16();
    const uint16_t d = in.u16();
    switch (which % 6) {
    // a % 17 gives indexes 0 to 16, and an empty rectangle is passed.
    case 0: note("WriteWindowRect", func.WriteWindowRect(a % 17, {})); break;
    case 1: note("WriteWindowLevels", func.WriteWindowLevels(a % 17, std::vector<uint16_t>(b % 17, 1))); break;
    case 2: note("WriteCropWord", func.WriteCropWord(a % 65, b % 12, c)); break;
    case 3:
        // b % 10 gives 0 to 9 default layout entries, fewer or more than c or d may claim.
        note("WriteOutputLayout", func.WriteOutputLayout(c, d, a, std::vector<std::array<uint8_t, 8>>(b % 10)));
        break;
    case 4: note("FactoryReset", func.FactoryReset()); break;
    // The address is c shifted left by 8, from 0 to 0xFFFF00, always over a 255-byte buffer of
    // ones.
    default: note("WriteBlock", func.WriteBlock(uint32_t(c) << 8, a, std::vector<uint8_t>(255, 1).data())); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuncHarness<JxZFunc> h(data, size);
    // The harness reads the setup and a detail byte. The operation picks the group of calls and
    // the detail byte picks the call within the group.
    switch (h.setup.operation % 5) {
    case 0: blocks(h.func, h.in, h.detail); break;
    case 1: userModes(h.func, h.in, h.detail); break;
    case 2: files(h.func, h.in, h.detail); break;
    case 3: customNames(h.func, h.in, h.detail); break;
    default: writes(h.func, h.in, h.detail); break;
    }
    return 0;
}
