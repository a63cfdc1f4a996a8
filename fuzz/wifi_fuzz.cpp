// The WiFi module's text answers: settings and version queries through a
// transport that answers with the fuzzer's text, the answer parsers on
// their own, and the settings command built from any access-point record,
// which must never carry a text that shifts or cuts the module's fields.

#include "FuzzPeer.h"

#include "JxCore/Records/JxAPProperty.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/JxWifiModule.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>

using namespace fuzz;

namespace {

void answers(JxKYRFunc &func, FuzzInput &in, uint8_t which)
{
    switch (which % 4) {
    case 0: {
        WifiModuleSettings settings;
        const int rc = note("ReadWifiConfig", func.ReadWifiConfig(settings));
        FUZZ_CHECK(rc == RC_OK || rc == RC_AT_ERROR || rc == RC_AT_UNEXPECTED);
        break;
    }
    case 1: {
        WifiModuleVersion version;
        version.text2 = L"keep";
        const int rc = note("ReadWifiVersion", func.ReadWifiVersion(version));
        FUZZ_CHECK(rc == RC_OK || rc == RC_AT_ERROR || rc == RC_AT_UNEXPECTED);
        if (rc != RC_OK)
            FUZZ_CHECK(version.text2 == L"keep");
        break;
    }
    case 2:
        note("RestoreWifiModule", func.RestoreWifiModule());
        break;
    default: {
        JxAPProperty ap(L"192.168.4.1");
        ap.apssid = Utf8ToWide(in.sizedText());
        ap.appassword = Utf8ToWide(in.sizedText());
        note("WriteWifiConfig", func.WriteWifiConfig(ap));
        break;
    }
    }
}

void parsers(FuzzInput &in)
{
    const std::string text = in.sizedText();
    WifiModuleSettings settings;
    ParseWifiSettings(text, settings);
    WifiModuleVersion version;
    ParseWifiVersion(text, version);

    // Any record either gives a command of exactly the module's eight
    // fields, without control characters and within 1023 bytes, or is
    // refused before anything is sent.
    JxAPProperty ap(DecodeUtf8Bytes(text.data(), text.size()));
    ap.apssid = Utf8ToWide(in.sizedText());
    ap.appassword = Utf8ToWide(in.sizedText());
    ap.apsecret = int(in.u32());
    ap.apchannel = int(in.u32());
    ap.apport = int(in.u32());
    std::string value = "old";
    const int rc = BuildWifiSettingsValue(ap, value);
    if (rc != RC_OK) {
        FUZZ_CHECK(rc == RC_BAD_IP_ADDRESS || rc == RC_BAD_TEXT);
        FUZZ_CHECK(value.empty());
        return;
    }
    FUZZ_CHECK(std::count(value.begin(), value.end(), ',') == 7);
    FUZZ_CHECK(value.find('=') == std::string::npos);
    FUZZ_CHECK(std::none_of(value.begin(), value.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }));
    FUZZ_CHECK(std::string("AT+SETDATA=").size() + value.size() <= kWifiMaxCommandLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    noWaits();
    FuzzInput in(data, size);
    const FuncSetup setup = readFuncSetup(in);
    if (setup.operation & 0x80) {
        parsers(in);
        return 0;
    }
    const uint8_t detail = in.byte();
    auto *peer = new FuzzPeer(in, setup.peerType);
    JxKYRFunc func(peer);
    answers(func, in, detail);
    return 0;
}
