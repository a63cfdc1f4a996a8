#pragma once
// The processor behind the picture, volume and brightness tests: the
// emulator loaded from tests/fixtures/picture/processor.txt (model PQ-FULL),
// served over TCP on the loopback in a network of the test's own, and
// controllers of the picture catalogue: connected ones that have read the
// processor's parameters, and second- and third-family ones.

#include "JxCore/JxDnController.h"
#include "JxCore/JxRwController.h"
#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "ui/settings/CommitDelay.h"
#include "ui/shell/AppStartup.h"

#include "emulator/Emulator.h"
#include "emulator/Wire.h"
#include "emulator/ZFamily.h"

#include "controller/zcontroller_fixture.h"
#include "ui/support/ConnectedProcessor.h"

#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace picturetest {

constexpr uint16_t kFull = 32101;   // PQ-FULL: every value; brightness 80, dynamic contrast 3, volume 64
constexpr uint16_t kLean = 32102;   // PQ-LEAN: no dynamic contrast, no sharpness, two outputs
constexpr uint16_t kRw = 32201;     // second protocol family
constexpr uint16_t kDn = 32301;     // third protocol family

// Registers of the values these tests change.
constexpr uint32_t kBrightness = 0x880;
constexpr uint32_t kContrast = 0x882;
constexpr uint32_t kSharpness = 0x884;
constexpr uint32_t kSaturation = 0x886;
constexpr uint32_t kColourType = 0x888;
constexpr uint32_t kRed = 0x88A;
constexpr uint32_t kAudioWindow = 0x840;
constexpr uint32_t kOutputSwitch = 0x844;
constexpr uint32_t kSwitchEffect = 0x846;
// Word 20 of a window record: volume (low byte), sound on (bit 15).
constexpr uint32_t windowAudio(uint32_t w) { return 0x8E0 + 26 * w + 20; }

// A network namespace of the test's own, or the one the suite already runs
// in; false (with the reason) when neither holds.
inline bool enterOwnNetwork(std::string *why)
{
    if (testsupport::enterPrivateNetwork({}, why))
        return true;
    return testsupport::onlyLoopback();
}

inline bool loadCatalogue()
{
    const std::string dir = testsupport::fixturePath("picture/");
    return InitDeviceCatalog(std::wstring(dir.begin(), dir.end()));
}

// A commit delay short enough for the suite and long enough that a test
// sees what happens before it runs out.
constexpr int kTestDelayMs = 300;

// What each of these test programs does first: its own network, no protocol
// pauses, the program's fonts and style sheet, the picture catalogue and the
// short commit delay. False with the reason when something is missing.
inline bool setUpSuite(std::string *why)
{
    if (!enterOwnNetwork(why))
        return false;
    SetSleepScalePercent(0);
    ApplyFontSubstitutions();
    ApplyStyleSheet(*qApp, QStringLiteral(":/Qss/style.qss"));
    if (!loadCatalogue()) {
        *why = "the picture catalogue does not load";
        return false;
    }
    SetCommitDelayMs(kTestDelayMs);
    return true;
}

class Bench
{
public:
    bool start()
    {
        m_emulator = std::make_unique<emu::Emulator>(1);
        std::string error;
        if (!dev().loadFixture(testsupport::fixturePath("picture/processor.txt"), &error)) {
            qWarning("fixture: %s", error.c_str());
            return false;
        }
        m_link = m_emulator->openTcp();
        return m_link >= 0;
    }

    void stop() { m_emulator.reset(); }

    emu::Device &dev() { return m_emulator->device(); }

    // A controller of a fourth-family model connected over TCP that has read
    // the processor's parameters (the processor reports that model); null
    // when that fails. The log starts empty.
    std::unique_ptr<JxZController> connect(uint16_t type = kFull)
    {
        dev().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(type));
        auto controller = ConnectedZController(*m_emulator, m_link, type);
        std::unique_ptr<JxZFunc> func;
        int rc = controller->OpenZFunc(func);
        if (rc == RC_OK)
            rc = controller->ReadKYRParas(func.get());
        if (rc != RC_OK) {
            qWarning("connect to the emulated processor: %d", rc);
            return nullptr;
        }
        dev().clearLog();
        return controller;
    }

    // The register writes and family commands since the last clearLog, one
    // line each as the controller tests write them: "write 880 2 = 3C 00",
    // "apply", "picture-quality defaults". Reads and the device check are
    // left out.
    QStringList changes()
    {
        QStringList out;
        for (const emu::RequestRecord &r : dev().requests())
            if (r.command == 0x60 || r.command == 0xA0)
                out << zfixture::Bench::line(r, zfixture::Bench::Lines::Named);
        return out;
    }

    // The register writes only, without the apply that follows each.
    QStringList writes()
    {
        QStringList out;
        for (const QString &line : changes())
            if (line.startsWith(QLatin1String("write")))
                out << line;
        return out;
    }

    // From now on the processor refuses register writes at address with
    // status and stores nothing of them.
    void refuseWritesAt(uint32_t address, uint8_t status)
    {
        zfixture::refuseWrites(dev(), status, [address](uint32_t at) { return at == address; });
    }

private:
    std::unique_ptr<emu::Emulator> m_emulator;
    int m_link = -1;
};

// A second- or third-family controller of the picture catalogue, marked
// connected: its picture and sound operations send nothing.
inline std::unique_ptr<JxKYRController> otherFamily(uint16_t type)
{
    if (type == kDn)
        return std::make_unique<JxDnController>(type, 0, true);
    return std::make_unique<JxRwController>(type, 0, true);
}

} // namespace picturetest
