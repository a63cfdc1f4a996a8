#pragma once
// What the picture, volume and brightness tests add to the window tests'
// helpers: the processor of tests/fixtures/picture/processor.txt (model
// PQ-FULL) and its catalogue, a short commit delay, the processor's log with
// the family's actions, refused writes, and controllers of the second and
// third families.

#include "JxCore/JxDnController.h"
#include "JxCore/JxRwController.h"
#include "ui/settings/CommitDelay.h"
#include "ui/support/WindowTests.h"

#include "controller/zcontroller_fixture.h"

#include <QList>
#include <QPair>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <string>

namespace picturetest {

constexpr char kProcessor[] = "picture/processor.txt";
constexpr uint16_t kFull = 32101;   // PQ-FULL: every value; brightness 80, dynamic contrast 3, volume 64
constexpr uint16_t kLean = 32102;   // PQ-LEAN: no dynamic contrast, no sharpness, two outputs
constexpr uint16_t kRw = 32201;     // second protocol family
constexpr uint16_t kDn = 32301;     // third protocol family

// Registers of the values these tests change.
constexpr uint32_t kBrightness = 0x880;
constexpr uint32_t kContrast = 0x882;
constexpr uint32_t kColourType = 0x888;
constexpr uint32_t kRed = 0x88A;
constexpr uint32_t kOutputSwitch = 0x844;
constexpr uint32_t kSwitchEffect = 0x846;

// A commit delay short enough for the suite and long enough that a test
// sees what happens before it runs out.
constexpr int kTestDelayMs = 300;

// For initTestCase: the window tests' start, the picture catalogue and the
// short commit delay. False with the reason when the test cannot run here.
inline bool setUpSuite(std::string *why)
{
    if (!uitest::prepareWindowTests(why))
        return false;
    if (!uitest::loadCatalogue("picture")) {
        *why = "the catalogue of tests/fixtures/picture did not load";
        return false;
    }
    SetCommitDelayMs(kTestDelayMs);
    return true;
}

// A connected controller of a fourth-family model of the picture catalogue
// that has read the processor, which is made to report that model.
inline std::unique_ptr<JxZController> ConnectAs(uitest::EmulatedProcessor &processor, uint16_t type)
{
    processor.dev().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(type));
    std::unique_ptr<JxZController> controller = processor.connect(type);
    processor.dev().clearLog();
    return controller;
}

// What changed the processor since the last clearLog, one request a line in
// the controller tests' form: register writes ("write 880 2 = 3C 00") and
// the family's commands ("apply", "picture-quality defaults").
inline QStringList Changes(emu::Device &device)
{
    QStringList out;
    for (const emu::RequestRecord &r : device.requests())
        if (r.command == 0x60 || r.command == 0xA0)
            out << zfixture::Bench::line(r, zfixture::Bench::Lines::Named);
    return out;
}

// The register writes only, without the apply that follows each.
inline QStringList Writes(emu::Device &device)
{
    return Changes(device).filter(QRegularExpression(QStringLiteral("^write ")));
}

// From now on the processor refuses register writes at address with status
// and stores nothing of them.
inline void RefuseWritesAt(emu::Device &device, uint32_t address, uint8_t status)
{
    zfixture::refuseWrites(device, status, [address](uint32_t at) { return at == address; });
}

// A second- or third-family controller of the picture catalogue, marked
// connected: its picture and sound operations send nothing.
inline std::unique_ptr<JxKYRController> OtherFamily(uint16_t type)
{
    if (type == kDn)
        return std::make_unique<JxDnController>(type, 0, true);
    return std::make_unique<JxRwController>(type, 0, true);
}

// What a popup reported, (sent, result) a signal.
using Report = QPair<bool, int>;

inline QList<Report> Reports(const QSignalSpy &spy)
{
    QList<Report> out;
    for (const QList<QVariant> &args : spy)
        out << Report(args.at(0).toBool(), args.at(1).toInt());
    return out;
}

} // namespace picturetest
