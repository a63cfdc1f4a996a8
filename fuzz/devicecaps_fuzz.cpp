// The device catalogue and the model capability files beside the program:
// any bytes in either. Lookups never fail hard, a model name never leaves
// the Configuration folder, and every limit that divides or counts steps is
// at least 1 whatever the file says.

#include "FuzzSupport.h"

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/TextCodec.h"

#include <sys/stat.h>

using fuzz::FuzzInput;
using boost::property_tree::wptree;

namespace {

const char kCatalogue[] =
    "<Device_List><jxkyr>"
    "<Device Controller_Type=\"4660\" Controller_Name=\"Fuzz\" KYR_Protocol=\"4\"/>"
    "</jxkyr></Device_List>";

// Also checks that every backup-source index points into Range_Source_List and every LCD language
// is below 4.
void checkLimits(const JxKYRDeviceCaps &caps)
{
    FUZZ_CHECK(caps.Range_LED_W_Min >= 1 && caps.Range_LED_H_Min >= 1);
    FUZZ_CHECK(caps.Range_Win_W_Min >= 1 && caps.Range_Win_H_Min >= 1);
    FUZZ_CHECK(caps.Package_Data_Len >= 1 && caps.SendUnit_Len >= 1);
    std::vector<uint16_t> indexes;
    caps.GetBackupSourceIndexes(indexes);
    for (uint16_t i : indexes)
        FUZZ_CHECK(i < caps.Range_Source_List.size());
    std::vector<uint16_t> languages;
    caps.GetLcdLanguages(languages);
    for (uint16_t l : languages)
        FUZZ_CHECK(l < 4);
}

void capabilityFile(FuzzInput &in, const std::string &appDir)
{
    // Input after the mode byte: a protocol byte, a little-endian variant, then the capability
    // file.
    const uint8_t protocol = in.byte();
    const uint16_t variant = in.u16();
    const std::vector<uint8_t> file = in.rest();
    // The catalogue is written again on every run, because catalogue() may have replaced it; the
    // -1 drops the terminating NUL.
    fuzz::writeScratchFile("app/Configuration/DeviceList.xml", reinterpret_cast<const uint8_t *>(kCatalogue),
                           sizeof kCatalogue - 1);
    fuzz::writeScratchFile("app/Configuration/Fuzz.xml", file);
    FUZZ_CHECK(InitDeviceCatalog(Utf8ToWide(appDir)));

    // protocol % 6 - 1 spans -1 to 4: for example, 9 gives 3 - 1 = 2.
    const JxKYRDeviceCaps byName(L"Fuzz", int(protocol % 6) - 1);
    checkLimits(byName);
    wptree controller;
    if (GetControllerConfig(L"Fuzz", controller)) {
        JxKYRDeviceCaps loaded;
        loaded.Load(controller, variant);
        checkLimits(loaded);
        JxKYRDeviceCaps copy;
        copy.CopyFrom(&loaded);
        checkLimits(copy);
        // The attribute readers are run on every section only to show they do not fail hard; their
        // results are unused.
        for (const auto &section : controller) {
            int32_t value = 0;
            CapAttrInt(section.second, L"KYR_Protocol", value);
            CapAttrS16(section.second, L"Range_LED_Freq_Min", 0);
            CapAttrU32(section.second, L"Max_Area", 0);
        }
    }
    wptree section;
    GetControllerConfigByType(4660, g_szDeviceFamily, L"KYR", section);
}

void catalogue(FuzzInput &in, const std::string &appDir)
{
    // Input after the mode byte: a little-endian model type, then the catalogue file.
    const uint16_t type = in.u16();
    const std::vector<uint8_t> file = in.rest();
    fuzz::writeScratchFile("app/Configuration/DeviceList.xml", file);
    // The result is ignored: lookups must still behave when the catalogue does not load.
    InitDeviceCatalog(Utf8ToWide(appDir));
    // Looked up both under the program's family and under an empty family.
    for (const std::wstring &family : {std::wstring(g_szDeviceFamily), std::wstring()}) {
        const std::wstring name = GetControllerName(type, family);
        wptree entry;
        const bool found = FindDeviceEntry(type, family, entry);
        FUZZ_CHECK(found || name == L"Unknown");
        // Whatever the catalogue names, no file outside Configuration/ is
        // ever opened for it.
        if (!IsValidModelName(name))
            FUZZ_CHECK(!LoadDeviceConfig(name, entry));
        FUZZ_CHECK(name.find(L"..") == std::wstring::npos || !IsValidModelName(name));
        FUZZ_CHECK(name.find_first_of(L"/\\") == std::wstring::npos || !IsValidModelName(name));
        wptree section;
        GetControllerConfigByType(type, family, L"KYR", section);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string appDir = [] {
        const std::string dir = fuzz::scratchDir() + "/app";
        ::mkdir(dir.c_str(), 0700);
        ::mkdir((dir + "/Configuration").c_str(), 0700);
        // Made once per process with the trailing slash that InitDeviceCatalog is given;
        // writeScratchFile aborts if these folders are missing.
        return dir + "/";
    }();
    FuzzInput in(data, size);
    // Bit 0 of the first byte picks the catalogue or the capability file.
    if (in.byte() & 1)
        catalogue(in, appDir);
    else
        capabilityFile(in, appDir);
    return 0;
}
