#pragma once
// A fourth-family controller connected over TCP to the emulator holding the
// processor of fixtures/emulator/zprocessor.txt (model KYR-T32), and the
// requests the emulator received written out one per line, so a test can
// compare them with bytes worked out by hand:
//
//   info                                  device information (the type check)
//   60 80 08 00 00 02 00 00 00 4B 00      block write: its whole payload
//                                         (address, length, 00 00, data) ...
//   write 300 1024                        ... or, above 32 data bytes, where
//   read 100 1024                         block read: address and length
//   A0 0B 02 00 02                        control bits (0B 02 .. is the apply)
//   file 01 LOGO                          file request: sub-request and name

#include "zcontroller_fixture.h"

#include "JxCore/JxZController.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/Wire.h"
#include "emulator/ZFamily.h"

#include "support/TestSupport.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace zwire {

// The parameter block read back after a write (2432 bytes at 0x100 in the
// model's 1024-byte pieces).
inline QStringList reread()
{
    return {"read 100 1024", "read 500 1024", "read 900 384"};
}

inline const char *apply()
{
    return "A0 0B 02 00 02";
}

// Test classes derive from it (after QObject) and call setUp from init()
// and tearDown from cleanup().
class Bench
{
public:
    std::unique_ptr<emu::Emulator> emulator;
    std::unique_ptr<JxZController> controller;

    emu::Device &dev() { return emulator->device(); }
    JxZController &ctrl() { return *controller; }
    JxKYRModeParas &mode() { return *controller->CurrentMode; }

    // The shipped catalogue, the emulator on TCP with the fixture processor
    // and the controller connected to it; with readFirst its parameters read
    // as after a connect. Protocol pauses are skipped.
    bool setUp(bool readFirst, QString &error)
    {
        SetSleepScalePercent(0);
        if (!zfixture::loadShippedCatalogue()) {
            error = "no catalogue";
            return false;
        }
        emulator = std::make_unique<emu::Emulator>(1);
        std::string text;
        if (!dev().loadFixture(testsupport::fixturePath("emulator/zprocessor.txt"), &text)) {
            error = QString::fromStdString(text);
            return false;
        }
        const int tcp = emulator->openTcp();
        if (tcp < 0) {
            error = "no TCP link";
            return false;
        }
        controller = zfixture::t32Controller(true);
        controller->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        controller->net->ip = L"127.0.0.1";
        controller->net->port = emulator->port(tcp);
        controller->Connected = true;
        if (readFirst && readParams() != RC_OK) {
            error = "the parameter block cannot be read";
            return false;
        }
        return true;
    }

    void tearDown()
    {
        SetSleepScalePercent(0);
        controller.reset();
        emulator.reset();
    }

    // The processor's parameter block into the records, as after a connect;
    // the log starts empty afterwards.
    int readParams()
    {
        std::unique_ptr<JxZFunc> func;
        int rc = controller->OpenZFunc(func);
        if (rc == RC_OK)
            rc = controller->ReadKYRParas(func.get());
        func.reset();
        dev().clearLog();
        return rc;
    }

    QStringList wire()
    {
        QStringList out;
        for (const emu::RequestRecord &r : dev().requests()) {
            const auto &p = r.payload;
            if (r.command == 0x82)
                out << "info";
            else if (r.command == 0x60 && p.size() >= 8 && p.size() <= 8 + 32)
                out << "60 " + QString::fromStdString(testsupport::toHex(p));
            else if ((r.command == 0x60 || r.command == 0x61) && p.size() >= 8)
                out << QString("%1 %2 %3")
                           .arg(r.command == 0x60 ? "write" : "read")
                           .arg(emu::wire::le32(p.data()), 0, 16)
                           .arg(emu::wire::le16(p.data() + 4));
            else if (r.command == 0xA0)
                out << "A0 " + QString::fromStdString(testsupport::toHex(p));
            else if (r.command == 0xC0 && p.size() >= 1)
                out << QString("file %1 %2")
                           .arg(p[0], 2, 10, QChar('0'))
                           .arg(QString::fromLatin1(reinterpret_cast<const char *>(p.data()) + (p[0] == 1 || p[0] == 4 ? 3 : 1),
                                                    p.size() >= 7 ? 4 : 0));
            else
                out << QString("cmd %1").arg(r.command, 2, 16, QChar('0'));
        }
        return out;
    }

    // The next block write is refused with status and, unlike a status
    // fault on the reply, not stored.
    void refuseNextWrite(uint8_t status)
    {
        emu::Handler previous = dev().handler(0x60);
        auto left = std::make_shared<int>(1);
        dev().setHandler(0x60, [previous, left, status](emu::Device &d, const emu::Request &r) {
            if (*left > 0) {
                --*left;
                return emu::Reply::failed(status);
            }
            return previous(d, r);
        });
    }

    // Register bytes of the processor, "34 12 ..".
    QString registers(uint32_t address, size_t count)
    {
        return QString::fromStdString(testsupport::toHex(dev().readRegisters(address, count)));
    }
};

} // namespace zwire
