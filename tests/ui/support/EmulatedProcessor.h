#pragma once
// A fourth-family processor for the window tests: the emulator loaded from a
// fixture below tests/fixtures/, served over TCP on the loopback, and
// connected controllers of it that have read its parameters and names, as
// the connect leaves them.
//
// Call enterOwnNetwork() first thing in initTestCase: the emulator then runs
// in a network of the test's own (or, where no namespace can be made, only
// inside the private network test.sh runs the suite in).

#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "controller/zcontroller_fixture.h"
#include "emulator/Emulator.h"
#include "emulator/ZFamily.h"

#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"
#include "ui/support/ConnectedProcessor.h"

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace uitest {

// A network namespace of the test's own, or the one the suite already runs
// in; false (with the reason) when neither holds.
inline bool enterOwnNetwork(std::string *why)
{
    if (testsupport::enterPrivateNetwork({}, why))
        return true;
    return testsupport::onlyLoopback();
}

// The catalogue and capability files of tests/fixtures/<folder>/Configuration.
inline bool loadCatalogue(const std::string &folder)
{
    return testsupport::loadCatalogueCopy(testsupport::fixturePath(folder));
}

class EmulatedProcessor
{
public:
    // The processor of the fixture file (relative to tests/fixtures/).
    bool start(const std::string &fixture) { return startFile(testsupport::fixturePath(fixture)); }

    // The processor of a fixture file anywhere (the demo run's, say).
    bool startFile(const std::string &path)
    {
        m_emulator = std::make_unique<emu::Emulator>(1);
        std::string error;
        if (!dev().loadFixture(path, &error)) {
            qWarning("fixture %s: %s", path.c_str(), error.c_str());
            return false;
        }
        m_link = m_emulator->openTcp();
        return m_link >= 0;
    }

    void stop() { m_emulator.reset(); }

    emu::Device &dev() { return m_emulator->device(); }
    emu::Emulator &emulator() { return *m_emulator; }
    // The port of its TCP link on the loopback.
    int tcpPort() { return m_emulator->port(m_link); }

    // A controller of the device type, connected over TCP, that has read the
    // processor's parameters and custom names. Null when either read fails.
    std::unique_ptr<JxZController> connect(uint16_t type)
    {
        std::unique_ptr<JxZController> controller = ConnectedZController(*m_emulator, m_link, type);
        std::unique_ptr<JxZFunc> func;
        int rc = controller->OpenZFunc(func);
        if (rc == RC_OK)
            rc = controller->ReadKYRParas(func.get());
        // A processor without a name list has no names yet.
        if (rc == RC_OK && (rc = controller->ReadKYRCustNames(func.get())) == RC_FILE_MISSING)
            rc = RC_OK;
        if (rc != RC_OK) {
            qWarning("connect to the emulated processor: %d", rc);
            return nullptr;
        }
        dev().clearLog();
        return controller;
    }

    // The register writes and the apply commands since the last clearLog, one
    // line each in the form of the controller tests: "write 8a0 6 = 00 00
    // 01 00 02 00", "apply". Reads, the device check and file requests are
    // left out.
    QStringList changes()
    {
        QStringList out;
        for (const emu::RequestRecord &r : dev().requests()) {
            const QString line = zfixture::Bench::line(r, zfixture::Bench::Lines::Named);
            if (line.startsWith("write ") || line == "apply")
                out << line;
        }
        return out;
    }

    // From now on the processor refuses every register write with `status`
    // and keeps its registers as they are.
    void refuseWrites(uint8_t status)
    {
        dev().setHandler(0x60, [status](emu::Device &, const emu::Request &) { return emu::Reply::failed(status); });
    }

    // The processor's custom-name list becomes bytes that do not read as
    // one; with refuseNewList the processor also refuses to take a new one.
    void spoilNameList(bool refuseNewList)
    {
        const std::string garbage = "PING\xFF not a name list";
        emu::putFile(dev(), "ALIS", 5, std::vector<uint8_t>(garbage.begin(), garbage.end()));
        if (refuseNewList) {
            emu::FileStoreFaults faults;
            faults.openWriteAnswer = 1;
            emu::setFileStoreFaults(dev(), faults);
        }
    }

    // The processor's custom-name list ("ALIS") as compact JSON text with its
    // characters unescaped; empty when it has none.
    QString nameList()
    {
        const std::optional<emu::DeviceFile> file = emu::getFile(dev(), "ALIS");
        if (!file)
            return QString();
        const QByteArray bytes(reinterpret_cast<const char *>(file->bytes.data()), int(file->bytes.size()));
        return QString::fromUtf8(QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact));
    }

    // The register bytes [address, address + size) as hex.
    QString registers(uint32_t address, size_t size)
    {
        return QString::fromStdString(testsupport::toHex(dev().readRegisters(address, size)));
    }

private:
    std::unique_ptr<emu::Emulator> m_emulator;
    int m_link = -1;
};

// Register addresses of the fourth family's window and crop records.
constexpr uint32_t kLevels = 0x8A0;
constexpr uint32_t windowRecord(uint32_t w) { return 0x8E0 + 26 * w; }
constexpr uint32_t kWindowRotation = 4;
constexpr uint32_t kWindowHotSpare = 6;
constexpr uint32_t kWindowSource = 8;
constexpr uint32_t kWindowFlags = 18;
constexpr uint32_t cropRecord(uint32_t c) { return 0x5C0 + 10 * c; }

} // namespace uitest
