/*
 * Turns firmware version bytes and the WiFi module's date text into operator-facing version
 * strings. The century comes from an installable year source or the local clock, and IsValidIPv4
 * wraps ParseIPv4.
 */
#include "JxCore/Records/VersionText.h"

#include "Protocol/Common/Ipv4.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

std::atomic<VersionYearSource> g_yearSource{nullptr};

int localClockYear()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_year counts years since 1900, hence the addition below.
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// The device stores only the year within its century; the century shown is
// the PC's own.
std::wstring centuryText()
{
    const VersionYearSource source = g_yearSource.load(std::memory_order_relaxed);
    const int year = source != nullptr ? source() : localClockYear();
    wchar_t buf[16];
    // The year 2024 becomes "20".
    std::swprintf(buf, 16, L"%02d", year / 100);
    return buf;
}

} // namespace

void SetVersionYearSource(VersionYearSource source)
{
    g_yearSource.store(source, std::memory_order_relaxed);
}

std::wstring FormatVersionText(std::array<uint8_t, 16> block)
{
    wchar_t buf[64];
    // The date bytes are BCD and are printed with %02X, so their hex digits read as decimal. Bytes
    // 4=1, 9=2, 5=0x1A, 8=0x22, 7=0x06, 6=0x15 give "V01.02.1A 2022-06-15".
    std::swprintf(buf, 64, L"V%02u.%02u.%02X %ls%02X-%02X-%02X", unsigned(block[4]), unsigned(block[9]),
                  unsigned(block[5]), centuryText().c_str(), unsigned(block[8]), unsigned(block[7]),
                  unsigned(block[6]));
    return buf;
}

std::wstring FormatVersionRecordText(std::wstring date, uint32_t v1, uint32_t v2, uint32_t v3)
{
    // A short date text shows what there is; nothing is read past its end.
    std::wstring dateText = centuryText() + date.substr(0, 2);
    // "2206" gives "2022-06", "22" gives "2022", and an empty date gives only the century.
    if (date.size() > 2)
        dateText += L"-" + date.substr(2, 2);
    if (date.size() > 4)
        dateText += L"-" + date.substr(4, 2);
    wchar_t buf[64];
    // Only the low byte is shown, so 0x103 prints as "03".
    std::swprintf(buf, 64, L"V%02u.%02u.%02u ", unsigned(v1 & 0xFF), unsigned(v2 & 0xFF), unsigned(v3 & 0xFF));
    return buf + dateText;
}

bool IsValidIPv4(std::wstring text)
{
    // The parsed bytes are discarded; only the result of the parse matters.
    std::array<uint8_t, 4> bytes{};
    return ParseIPv4(text, bytes);
}
