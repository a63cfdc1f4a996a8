#pragma once
// Shared set-up of the fourth-family controller tests: a controller of the
// shipped model KYR-T32 (device type 27730: 8 sources of types
// 2 2 3 3 4 8 1 5, 2 outputs, 16 windows, 32 crops, 32 user modes, LED
// 1920 x 1080 fits its first splice range), register images written out
// as rows of hand-worked hex, and the bench every fourth-family device test
// shares: the emulated processor with a connected controller whose requests
// read as one line each.

#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/Wire.h"
#include "emulator/ZFamily.h"

#include "support/TestSupport.h"

#include <QString>
#include <QtGlobal>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zfixture {

constexpr uint16_t kT32Type = 27730;

// The catalogue and model files shipped in Configuration/.
inline bool loadShippedCatalogue()
{
    return testsupport::loadCatalogueCopy(testsupport::sourcePath(""));
}

inline std::unique_ptr<JxZController> t32Controller(bool connect = false)
{
    return std::make_unique<JxZController>(kT32Type, 0, connect);
}

// The reread of the parameter block after a write (2432 bytes at 0x100 in
// the model's 1024-byte pieces), and the apply command as Lines::Payload
// shows it.
inline QStringList reread()
{
    return {"read 100 1024", "read 500 1024", "read 900 384"};
}

inline const char *apply()
{
    return "A0 0B 02 00 02";
}

// From now on the processor answers block writes for which refuse(address)
// holds with status and does not store them.
inline void refuseWrites(emu::Device &device, uint8_t status, std::function<bool(uint32_t)> refuse)
{
    const emu::Handler previous = device.handler(0x60);
    device.setHandler(0x60, [=](emu::Device &d, const emu::Request &r) {
        if (r.payload.size() >= 8 && refuse(emu::wire::le32(r.payload.data())))
            return emu::Reply::failed(status);
        return previous(d, r);
    });
}

// The processor of fixtures/emulator/zprocessor.txt served over TCP, and a
// connected KYR-T32 controller that reaches it; protocol pauses skipped.
// Tests hold one as a member or derive from it (after QObject), call start
// from init() or the test itself and stop from cleanup().
//
// wire() writes the requests since the last clearLog one per line, in one
// of two forms chosen when the bench is made:
//
//   Lines::Named                       Lines::Payload
//   info                               info                (the type check)
//   read 100 1024                      read 100 1024       (block read: address, length)
//   write 8e8 2 = 01 80                60 E8 08 00 00 02 00 00 00 01 80
//     (data bytes shown up to 8)         (the whole payload up to 32 data bytes,
//   write 8a0 142                      write 8a0 142        above that address and length)
//   apply, commit user modes ...       A0 0B 02 00 02      (control bits)
//   file open-read                     file 04 ALIS        (file request)
//   command 87                         cmd 87
class Bench
{
public:
    enum class Lines { Named, Payload };

    explicit Bench(Lines lines = Lines::Named) : m_lines(lines) {}

    std::unique_ptr<emu::Emulator> emulator;
    std::unique_ptr<JxZController> controller;

    emu::Device &dev() { return emulator->device(); }
    JxZController &ctrl() { return *controller; }
    JxKYRModeParas &mode() { return *controller->CurrentMode; }

    // The shipped catalogue, the emulator on TCP with the fixture processor
    // and the controller connected to it; with readFirst its parameters read
    // as after a connect. False with the reason in *error on failure.
    bool start(bool readFirst = false, QString *error = nullptr)
    {
        auto fail = [error](const QString &why) {
            if (error)
                *error = why;
            return false;
        };
        SetSleepScalePercent(0);
        if (!loadShippedCatalogue())
            return fail("no catalogue");
        emulator = std::make_unique<emu::Emulator>(1);
        std::string text;
        if (!dev().loadFixture(testsupport::fixturePath("emulator/zprocessor.txt"), &text))
            return fail(QString::fromStdString(text));
        const int tcp = emulator->openTcp();
        if (tcp < 0)
            return fail("no TCP link");
        controller = t32Controller(true);
        if (!controller->Connected)   // the model's capability file did not load
            return fail("the model file did not load");
        controller->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        controller->net->ip = L"127.0.0.1";
        controller->net->port = emulator->port(tcp);
        controller->Connected = true;   // a change of communication mode clears it
        if (readFirst && readParams() != RC_OK)
            return fail("the parameter block cannot be read");
        return true;
    }

    void stop()
    {
        SetSleepScalePercent(0);
        controller.reset();
        emulator.reset();
    }

    // An opened and prepared function object of the controller; the log is
    // cleared after the opening exchange.
    std::unique_ptr<JxZFunc> open()
    {
        std::unique_ptr<JxZFunc> func;
        const int rc = controller->OpenZFunc(func);
        if (rc != RC_OK)
            qWarning("OpenZFunc: %d", rc);
        dev().clearLog();
        return func;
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
        for (const emu::RequestRecord &r : dev().requests())
            out << line(r, m_lines);
        return out;
    }

    // One request in one of the two forms.
    static QString line(const emu::RequestRecord &r, Lines lines)
    {
        return lines == Lines::Named ? namedLine(r) : payloadLine(r);
    }

    // The next block write is refused with status and, unlike a status
    // fault on the reply, not stored.
    void refuseNextWrite(uint8_t status)
    {
        refuseWrites(status, [left = std::make_shared<int>(1)](uint32_t) { return (*left)-- > 0; });
    }

    // From now on the processor refuses register writes at `address` with
    // `status` and stores nothing of them.
    void refuseWritesAt(uint32_t address, uint8_t status)
    {
        refuseWrites(status, [address](uint32_t at) { return at == address; });
    }

    // The data bytes of the writes at `address` since the last clearLog.
    std::vector<std::vector<uint8_t>> writesAt(uint32_t address)
    {
        std::vector<std::vector<uint8_t>> out;
        for (const emu::RequestRecord &r : dev().requests())
            if (r.command == 0x60 && r.payload.size() >= 8 && emu::wire::le32(r.payload.data()) == address)
                out.emplace_back(r.payload.begin() + 8, r.payload.end());
        return out;
    }

    // Register bytes of the processor, "34 12 ..".
    QString registers(uint32_t address, size_t count)
    {
        return QString::fromStdString(testsupport::toHex(dev().readRegisters(address, count)));
    }

private:
    void refuseWrites(uint8_t status, std::function<bool(uint32_t)> refuse)
    {
        zfixture::refuseWrites(dev(), status, std::move(refuse));
    }

    static QString namedLine(const emu::RequestRecord &r)
    {
        static const char *const fileSubs[] = {"?", "open-write", "chunk", "close", "open-read", "read-chunk", "md5"};
        const std::vector<uint8_t> &p = r.payload;
        if (r.command == 0x82)
            return "info";
        if ((r.command == 0x60 || r.command == 0x61) && p.size() >= 8) {
            const uint16_t n = emu::wire::le16(p.data() + 4);
            QString line = QString("%1 %2 %3")
                               .arg(r.command == 0x60 ? "write" : "read")
                               .arg(emu::wire::le32(p.data()), 0, 16)
                               .arg(n);
            if (r.command == 0x60 && n <= 8)
                line += " = " + QString::fromStdString(testsupport::toHex(p.data() + 8, p.size() - 8));
            return line;
        }
        if (r.command == 0xA0 && p.size() == 4) {
            emu::ControlBitsRecord rec;
            rec.subCommand = p[0], rec.mask = p[1], rec.third = p[2], rec.value = p[3];
            return emu::zActionName(emu::zActionOf(rec));
        }
        if (r.command == 0xC0 && !p.empty())
            return QString("file %1").arg(p[0] <= 6 ? fileSubs[p[0]] : "?");
        return QString("command %1").arg(r.command, 2, 16, QChar('0'));
    }

    static QString payloadLine(const emu::RequestRecord &r)
    {
        const std::vector<uint8_t> &p = r.payload;
        if (r.command == 0x82)
            return "info";
        if (r.command == 0x60 && p.size() >= 8 && p.size() <= 8 + 32)
            return "60 " + QString::fromStdString(testsupport::toHex(p));
        if ((r.command == 0x60 || r.command == 0x61) && p.size() >= 8)
            return QString("%1 %2 %3")
                .arg(r.command == 0x60 ? "write" : "read")
                .arg(emu::wire::le32(p.data()), 0, 16)
                .arg(emu::wire::le16(p.data() + 4));
        if (r.command == 0xA0)
            return "A0 " + QString::fromStdString(testsupport::toHex(p));
        if (r.command == 0xC0 && p.size() >= 1)
            return QString("file %1 %2")
                .arg(p[0], 2, 10, QChar('0'))
                .arg(QString::fromLatin1(reinterpret_cast<const char *>(p.data()) + (p[0] == 1 || p[0] == 4 ? 3 : 1),
                                         p.size() >= 7 ? 4 : 0));
        return QString("cmd %1").arg(r.command, 2, 16, QChar('0'));
    }

    Lines m_lines;
};

// One row of a register image: bytes from a register address on.
struct Row
{
    uint32_t address;
    const char *bytes;
};

// An image of [start, start + length) filled with `fill`, then the rows (each
// must lie inside the image).
inline std::vector<uint8_t> image(uint32_t start, uint32_t length, uint8_t fill, const std::vector<Row> &rows)
{
    std::vector<uint8_t> out(length, fill);
    for (const Row &r : rows) {
        const std::vector<uint8_t> bytes = testsupport::hex(r.bytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            out.at(r.address - start + i) = bytes[i];
    }
    return out;
}

// "register 0x8FA: expected AA, got BB" for the first difference, else "".
inline QString firstDifference(uint32_t start, const std::vector<uint8_t> &expected, const std::vector<uint8_t> &got)
{
    if (expected.size() != got.size())
        return QString("sizes differ: %1 and %2").arg(expected.size()).arg(got.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (expected[i] != got[i])
            return QString("register 0x%1: expected %2, got %3")
                .arg(start + i, 0, 16)
                .arg(expected[i], 2, 16, QChar('0'))
                .arg(got[i], 2, 16, QChar('0'));
    return QString();
}

// Window w in one line: open state, source (crop marked c), rectangle,
// signal shown, flags, sound, level.
inline QString window(const JxKYRModeParas &p, size_t w)
{
    const JxKYRWindow &x = *p.m_vecWindow.at(w);
    return QString("s%1 %2%3 %4,%5 %6x%7 sig %8x%9@%10 t%11 r%12 h%13 %14%15 v%16%17 L%18")
        .arg(x.Window_Status)
        .arg(x.Window_CropStatus ? "c" : "")
        .arg(x.Window_Source)
        .arg(x.Window_X)
        .arg(x.Window_Y)
        .arg(x.Window_W)
        .arg(x.Window_H)
        .arg(x.Window_SourceW)
        .arg(x.Window_SourceH)
        .arg(x.Window_SourceFreq)
        .arg(x.Window_Transparent)
        .arg(x.Window_Rotation)
        .arg(x.Window_HotSpare)
        .arg(x.Window_BlackScreen ? "B" : "-")
        .arg(x.Window_StaticFrame ? "F" : "-")
        .arg(x.Window_AudioVolume)
        .arg(x.Window_AudioStatus ? "+" : "")
        .arg(x.Window_Level);
}

// A user-mode copy: stored or empty, length, RAM address, its first bytes.
inline QString userMode(const JxKYRUserMode &u)
{
    return QString("%1 len %2 ram %3 %4")
        .arg(u.UserMode_Status ? "stored" : "empty")
        .arg(u.UserMode_DataLen)
        .arg(u.UserMode_RAMAddr, 0, 16)
        .arg(QString::fromStdString(testsupport::toHex(u.UserMode_Data.data(), 8)));
}

// Every custom name the controller holds: "s0=PC u0=Morning w1=.. c2=..".
inline QString names(const JxKYRController &c)
{
    QStringList out;
    const JxKYRModeParas &p = *c.CurrentMode;
    auto add = [&](const char *kind, size_t i, const std::wstring &name) {
        if (!name.empty())
            out << QString("%1%2=%3").arg(kind).arg(i).arg(QString::fromStdWString(name));
    };
    for (size_t i = 0; i < p.m_vecSource.size(); ++i)
        add("s", i, p.m_vecSource[i]->Source_CustName);
    for (size_t i = 0; i < c.UserModes.size(); ++i)
        add("u", i, c.UserModes[i]->UserMode_CustName);
    for (size_t i = 0; i < p.m_vecWindow.size(); ++i)
        add("w", i, p.m_vecWindow[i]->Window_CustName);
    for (size_t i = 0; i < p.m_vecCrop.size(); ++i)
        add("c", i, p.m_vecCrop[i]->Crop_CustName);
    return out.join(" ");
}

// The processor-wide settings a parameter read fills: "lcd 2/70 lock 1
// wifi 0 pattern 3 ord 2 vga -5,7".
inline QString settings(const JxKYRController &c)
{
    return QString("lcd %1/%2 lock %3 wifi %4 pattern %5 ord %6 vga %7,%8")
        .arg(c.LCDLanguage)
        .arg(c.LCDBrightness)
        .arg(c.Keyboard_Lock)
        .arg(c.WIFI_Hide)
        .arg(c.TestPattern)
        .arg(c.UserMode_Ord)
        .arg(c.VGA_X)
        .arg(c.VGA_Y);
}

inline QString crop(const JxKYRModeParas &p, size_t c)
{
    const JxKYRCrop &x = *p.m_vecCrop.at(c);
    return QString("%1 id%2 src%3 %4,%5 %6x%7")
        .arg(x.Crop_Status ? "on" : "off")
        .arg(x.SourceCrop_ID)
        .arg(x.Source_ID)
        .arg(x.Crop_X)
        .arg(x.Crop_Y)
        .arg(x.Crop_W)
        .arg(x.Crop_H);
}

inline QString source(const JxKYRModeParas &p, size_t s)
{
    const JxKYRSource &x = *p.m_vecSource.at(s);
    return QString("id%1 edid %2x%3@%4 live %5x%6@%7")
        .arg(x.Source_ID)
        .arg(x.Source_EDIDW)
        .arg(x.Source_EDIDH)
        .arg(x.Source_EDIDFreq)
        .arg(x.Signal_W)
        .arg(x.Signal_H)
        .arg(x.Signal_Freq);
}

} // namespace zfixture
