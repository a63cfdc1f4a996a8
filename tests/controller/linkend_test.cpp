// How a device operation ends when the processor misbehaves on the wire or
// the operator asks it to stop, through the project's connect and the
// controller's read-all against the emulated KYR-T32 (over TCP unless said):
//
//   - Every reply must be complete within its time-out counted from its
//     request. A processor that answers the first user-mode read with one
//     0xA5 byte now and then and never an end costs the connect that
//     request's time-out (and its retry's) and fails it; one whose replies
//     all come just inside their time-outs still connects.
//   - A read ends at the first reply that shows the link gone: a processor
//     that identifies itself and then falls silent, answers too late or
//     dribbles without end costs the connect, or the read of all
//     parameters, the request that met it and its retry, over TCP, UDP and
//     a pseudo-terminal alike. A refused request is no lost link: the read
//     goes on to its end and reports the first failure.
//   - A device file is read or written chunk by chunk, each chunk request
//     with its own deadline: every chunk answered late but inside that
//     deadline, the file still comes through whole.
//   - A stopped operation sends nothing more: stopped after its n-th
//     request it answers RC_OPERATION_STOPPED, the processor saw exactly n
//     requests, and the records are what a read that failed at request n + 1
//     leaves. A connect stopped at the bar code, which a processor that can
//     tell it is still identified without, is stopped all the same; one
//     whose bar code read finds the link gone ends there too.

#include "operations_fixture.h"
#include "zcontroller_fixture.h"

#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ExchangeGate.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxZFunc.h"

#include "emulator/Emulator.h"
#include "emulator/RwDnBlock.h"
#include "emulator/ZFamily.h"

#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using controllerops::recordText;

// The first user mode's mark word: the first request of the user-mode read.
constexpr uint32_t kFirstUserModeMark = emu::userModeSlotAddress(0);

uint32_t le32(const std::vector<uint8_t> &bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

} // namespace

class LinkEndTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;
    std::unique_ptr<QTemporaryDir> m_app;   // application folder
    // The processor as last connected, and the same processor changed since.
    std::unique_ptr<emu::Emulator> m_old;
    std::unique_ptr<emu::Emulator> m_emu;
    JxKYRProject *m_project = nullptr;

    emu::Device &dev() { return m_emu->device(); }
    JxKYRController *current() { return m_project->GetCurController(); }

    // The fourth-family processor of the fixture, on TCP (its link is the
    // first, id 0).
    std::unique_ptr<emu::Emulator> startT32()
    {
        auto emulator = std::make_unique<emu::Emulator>(1);
        std::string error;
        if (emulator->openTcp() != 0 ||
            !emulator->device().loadFixture(testsupport::fixturePath("emulator/zprocessor.txt"), &error))
            qFatal("emulator: %s", error.c_str());
        return emulator;
    }

    // The connect of the project's current controller to this processor.
    int connectTo(emu::Emulator &emulator)
    {
        current()->net->port = emulator.port(0);
        return m_project->ConnectCurKYR();
    }

    // The project's current controller reaches the changed processor over
    // link: "tcp", "udp" (its single direct connection, by broadcast) or
    // "serial" (a pseudo-terminal).
    void useLink(const QString &link)
    {
        JxKYRController *c = current();
        if (link == "udp") {
            if (!m_private)
                QSKIP(("needs a network namespace of its own: " + m_why).c_str());
            QVERIFY(m_emu->openUdp(kProcessorUdpPort) >= 0);
            c->SetCommMode(KYR_COMM_NETWORK, KYR_NET_UDP);
            c->NetLocalIP = L"0.0.0.0";
        } else if (link == "serial") {
            const int pty = m_emu->openPty();
            QVERIFY(pty >= 0);
            c->SetCommMode(KYR_COMM_SERIAL, c->NetMode);
            c->serial->serialport = QString::fromStdString(m_emu->ptyPath(pty)).toStdWString();
        } else {
            c->net->port = m_emu->port(0);
        }
    }

    QStringList userModes()
    {
        QStringList out;
        for (const auto &u : current()->UserModes)
            out << zfixture::userMode(*u);
        return out;
    }

    // Position in the log of the first user-mode read.
    int firstUserModeRequest()
    {
        const std::vector<emu::RequestRecord> log = dev().requests();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].command == KYR_CMD_READ_MEMORY && le32(log[i].payload, 0) == kFirstUserModeMark)
                return int(i);
        return -1;
    }

    // What the stop token tells of the stopped operation: the exchanges sent
    // before it, and whether it kept one back.
    struct StopSeen
    {
        uint32_t sent = 0;
        bool kept = false;
    };

    // Runs operation on this thread with a stop token that the changed
    // processor pulls as it takes its n-th request (before it answers it);
    // n = 0 stops before the first.
    int stoppedAfter(size_t n, const std::function<int()> &operation, StopSeen *seen = nullptr)
    {
        return stoppedAfter(dev(), n, operation, seen);
    }
    static int stoppedAfter(emu::Device &device, size_t n, const std::function<int()> &operation,
                            StopSeen *seen = nullptr)
    {
        JxStopToken token;
        if (n == 0)
            token.RequestStop();
        device.setObserver([&token, n](const emu::RequestRecord &record) {
            if (record.index + 1 == n)
                token.RequestStop();
        });
        int rc;
        {
            JxStopScope scope(&token);
            rc = operation();
        }
        device.setObserver(nullptr);
        if (seen)
            *seen = StopSeen{token.ExchangesSent(), token.KeptAnExchange()};
        return rc;
    }

    // operation (on the changed processor, after prepare) stopped after each
    // of the requests it makes: stopped, exactly that many requests, and the
    // records as the same operation leaves them when it fails at the next
    // request (the link cut there). Stopped after its last request it has
    // nothing left to stop and succeeds.
    void stopAfterEveryRequest(const std::function<void()> &prepare, const std::function<int()> &operation)
    {
        prepare();
        dev().clearLog();
        QCOMPARE(operation(), RC_OK);
        const size_t requests = dev().requestCount();
        QVERIFY(requests > 10);

        for (size_t n = 0; n <= requests && !QTest::currentTestFailed(); ++n) {
            const QByteArray at = QByteArray("after request ") + QByteArray::number(qulonglong(n));
            prepare();
            dev().clearLog();
            dev().addFault(emu::Fault::dropConnection().after(int(n)));
            const int cutRc = operation();
            dev().clearFaults();
            const std::wstring cut = recordText(*current());

            prepare();
            dev().clearLog();
            StopSeen seen;
            const int rc = stoppedAfter(n, operation, &seen);
            const int expected = n == requests ? RC_OK : RC_OPERATION_STOPPED;
            QVERIFY2(rc == expected, at + ": " + QByteArray::number(rc));
            // The token knows what went out before the stop and that the
            // stop kept the rest back (nothing, once the last was sent).
            QVERIFY2(seen.sent == n, at + ": sent " + QByteArray::number(seen.sent));
            QVERIFY2(seen.kept == (n != requests), at.constData());
            QVERIFY2(cutRc == (n == requests ? RC_OK : RC_TRANSPORT_ERROR), at + ": " + QByteArray::number(cutRc));
            QVERIFY2(dev().requestCount() == n, at + ": " + QByteArray::number(qulonglong(dev().requestCount())));
            QVERIFY2(recordText(*current()) == cut, at.constData());
        }
    }

private slots:
    void initTestCase()
    {
        // UDP needs the processor's port and the broadcast route of a
        // network of the test's own; the other links run anywhere.
        m_private = testsupport::enterPrivateNetwork({}, &m_why);
        SetSleepScalePercent(0);
    }

    void init()
    {
        m_app = std::make_unique<QTemporaryDir>();
        QVERIFY(m_app->isValid());
        const QDir shipped(QString::fromStdString(testsupport::sourcePath("Configuration")));
        QVERIFY(QDir().mkpath(m_app->filePath("Configuration")));
        for (const QString &name : shipped.entryList({"*.xml"}, QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(name), m_app->filePath("Configuration/" + name)));
        QVERIFY(InitDeviceCatalog((m_app->path() + "/").toStdWString()));

        m_old = startT32();
        m_emu = startT32();
        // Since the last connect: other picture values, slot 0 emptied, slot
        // 4 stored, a window named.
        dev().writeRegisters(0x880, {0x11, 0x00});
        dev().writeRegisters(0x302, {0x21, 0x00});
        emu::clearUserMode(dev(), 0);
        emu::storeUserMode(dev(), 4, {0x80, 0x07, 0x38, 0x04, 0x3C, 0x00});
        const std::string names =
            "{\"filename\":\"alias.json\",\"namelist\":{\"win\":[{\"id\":\"1\",\"valid\":\"on\",\"name\":\"大厅\"}]}}\n";
        emu::putFile(dev(), "ALIS", 5, std::vector<uint8_t>(names.begin(), names.end()));

        // The default project of the application folder, its controller
        // reaching the processors by TCP and connected to the old one (which
        // makes it a fourth-family controller).
        m_project = JxKYRProject::LoadKYRProject(m_app->filePath("project/default.jxvppr").toStdWString());
        current()->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        current()->net->ip = L"127.0.0.1";
        QCOMPARE(connectTo(*m_old), RC_OK);
    }

    void cleanup()
    {
        delete g_pCurProject;
        g_pCurProject = nullptr;
        m_project = nullptr;
        m_emu.reset();
        m_old.reset();
        m_app.reset();
    }

    // After the requests before it, the processor answers the first
    // user-mode read, and everything after, with one 0xA5 every 700 ms and
    // never an end: the read fails at its time-out (2 s, then 2 s for the
    // retry), and the connect with it; the name read sends nothing. The
    // user modes and names stay as they were.
    void connectWhoseUserModeReadTrickles()
    {
        QCOMPARE(connectTo(*m_emu), RC_OK);
        const int first = firstUserModeRequest();
        QVERIFY(first > 0);
        const QString newParameters = zfixture::settings(*current());
        QCOMPARE(connectTo(*m_old), RC_OK);
        const QString oldParameters = zfixture::settings(*current());
        const QStringList oldUserModes = userModes();
        const QString oldNames = zfixture::names(*current());
        QVERIFY(newParameters != oldParameters);
        dev().clearLog();

        dev().addFault(emu::Fault::dribble(700, {0xA5}).after(first).always());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(connectTo(*m_emu), RC_TRANSPORT_ERROR);
        // Two time-outs of 2 s; ten times that is a hang.
        QVERIFY2(timer.elapsed() < 40000, qPrintable(QString::number(timer.elapsed())));
        // The user-mode read and its retry, which got 0xA5 bytes and no end.
        const std::vector<emu::RequestRecord> log = dev().requests();
        QCOMPARE(int(log.size()), first + 2);
        QCOMPARE(le32(log[size_t(first)].payload, 0), kFirstUserModeMark);
        QCOMPARE(testsupport::toHex(log[size_t(first) + 1].frame), testsupport::toHex(log[size_t(first)].frame));
        // The parameters came before the trickle; the user modes and the
        // names are still the old processor's.
        QCOMPARE(zfixture::settings(*current()), newParameters);
        QCOMPARE(userModes(), oldUserModes);
        QCOMPARE(zfixture::names(*current()), oldNames);
    }

    // The changed processor answers its first request (the device
    // information of the connect, the device-type check of the read of all
    // parameters), then meets every later one with fault. Silent, late
    // (2.5 s against a time-out of 2 s) or dribbling 0xA5 without end, it
    // shows the link gone at the first request that gets no answer of its
    // own: the operation ends there, after that request and its retry, with
    // its failure; the connect's other steps (limits, parameters, user
    // modes, names) send nothing. Refused once, the processor is still
    // there: the connect's read goes on through every step (the requests of
    // a clean connect) and reports the refusal.
    void readEndsWhereTheLinkIsGone_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("fault");
        QTest::newRow("connect, TCP, silent") << "tcp" << "connect" << "silent";
        QTest::newRow("connect, UDP, silent") << "udp" << "connect" << "silent";
        QTest::newRow("connect, pseudo-terminal, silent") << "serial" << "connect" << "silent";
        QTest::newRow("connect, TCP, late") << "tcp" << "connect" << "late";
        QTest::newRow("connect, UDP, dribbling") << "udp" << "connect" << "dribble";
        QTest::newRow("read all, TCP, silent") << "tcp" << "read all" << "silent";
        QTest::newRow("read all, pseudo-terminal, dribbling") << "serial" << "read all" << "dribble";
        QTest::newRow("connect, TCP, refused") << "tcp" << "connect" << "refused";
    }
    void readEndsWhereTheLinkIsGone()
    {
        QFETCH(QString, link);
        QFETCH(QString, operation);
        QFETCH(QString, fault);
        useLink(link);
        const auto run = [this, &operation] {
            return operation == "connect" ? m_project->ConnectCurKYR() : current()->QueryKYRParas();
        };
        // What the operation sends when nothing goes wrong.
        QCOMPARE(m_project->ConnectCurKYR(), RC_OK);
        dev().clearLog();
        QCOMPARE(run(), RC_OK);
        const size_t whole = dev().requestCount();
        QVERIFY(whole > 10);
        dev().clearLog();

        const emu::Fault kind = fault == "silent"    ? emu::Fault::silence()
                                : fault == "late"    ? emu::Fault::delay(2500)
                                : fault == "dribble" ? emu::Fault::dribble(300, {0xA5})
                                                     : emu::Fault::status(1);
        // A refusal once, the others for good.
        dev().addFault(fault == "refused" ? emu::Fault(kind).after(1) : emu::Fault(kind).after(1).always());
        const int rc = run();
        // A late processor reads the next request only once it has answered
        // the one before: all that was sent is logged once it has read each
        // connection to its end.
        if (link == "tcp")
            QTRY_VERIFY_WITH_TIMEOUT(m_emu->openConnections(0) == 0, 20000);
        const std::vector<emu::RequestRecord> log = dev().requests();
        QStringList sent;
        for (const emu::RequestRecord &r : log)
            sent << QString::number(r.command, 16) + QLatin1Char('[') + QString::fromStdString(r.note) +
                        (r.answered ? "+" : "-") + QLatin1Char(']');
        if (fault == "refused") {
            QCOMPARE(rc, 1);
            QVERIFY2(log.size() == whole, qPrintable(sent.join(' ')));
            return;
        }
        // 2.5 s late, the first answer still comes within its request's
        // retry, which takes it; from then on every answer is the one the
        // request before was waiting for. The next request and its retry see
        // only that (5005), as good as a time-out, and the read ends there.
        const bool late = fault == "late";
        QCOMPARE(rc, late ? RC_REPLY_SEQUENCE_MISMATCH : RC_TRANSPORT_ERROR);
        QVERIFY2(log.size() == (late ? 5u : 3u), qPrintable(sent.join(' ')));
        QCOMPARE(int(log[0].command), int(KYR_CMD_DEVICE_INFO));
        QVERIFY(log[0].answered);
        // The request that met the fault, and its retry: the same frame.
        for (size_t at = 1; at < log.size(); at += 2)
            QCOMPARE(testsupport::toHex(log[at + 1].frame), testsupport::toHex(log[at].frame));
        QCOMPARE(QString::fromStdString(log[1].link).left(3), link == "serial" ? QStringLiteral("pty") : link);
    }

    // A device file moved in two chunks, each chunk request answered 3 s
    // after it went out: too late for the 2 s of the open and the close,
    // inside the 5 s a chunk request has. The two take 6 s, more than any
    // one deadline: the deadline is the chunk request's, never one over the
    // file, and the file comes through whole with every request sent once.
    void everyChunkLateInsideItsDeadline_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void everyChunkLateInsideItsDeadline()
    {
        QFETCH(bool, write);
        std::vector<uint8_t> content(900);
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = uint8_t(i * 7 + 11);
        if (!write)
            emu::putFile(dev(), "LOGO", 3, content);
        auto *peer = new JxTcpPeer();
        QCOMPARE(peer->Connect("127.0.0.1", m_emu->port(0), 2), RC_OK);
        JxZFunc func(peer, 512, 1);   // owns the peer
        dev().clearLog();
        // After the open: the two chunks.
        dev().addFault(emu::Fault::delay(3000).forCommand(0xC0).after(1).times(2));
        if (write) {
            QCOMPARE(func.WriteFile("LOGO", 3, uint32_t(content.size()), content.data(), 1), RC_OK);
            const std::optional<emu::DeviceFile> stored = emu::getFile(dev(), "LOGO");
            QVERIFY(stored);
            QVERIFY(stored->bytes == content);
        } else {
            std::vector<uint8_t> read(2048);
            uint32_t size = uint32_t(read.size());
            QCOMPARE(func.ReadFile("LOGO", 3, size, read.data()), RC_OK);
            read.resize(size);
            QVERIFY(read == content);
        }
        QCOMPARE(dev().pendingFaults(), size_t(0));   // both chunks were late
        const std::vector<emu::RequestRecord> log = dev().requests();
        QCOMPARE(log.size(), size_t(4));   // open, two chunks, close: none sent twice
        for (const emu::RequestRecord &r : log)
            QVERIFY(r.answered);
        QVERIFY(log[1].frame != log[2].frame);
    }

    // Every reply 1.3 s after its request, within the 2-second time-out of
    // the processor's units (5 s for file chunks): slow (45 requests), but
    // the connect reads everything and succeeds.
    void connectWithRepliesJustInsideTheirTimeouts()
    {
        QCOMPARE(connectTo(*m_emu), RC_OK);
        const size_t requests = dev().requestCount();
        const std::wstring quick = recordText(*current());
        QCOMPARE(connectTo(*m_old), RC_OK);
        dev().clearLog();

        dev().addFault(emu::Fault::delay(1300).always());
        QCOMPARE(connectTo(*m_emu), RC_OK);
        QCOMPARE(dev().requestCount(), requests);   // no retry was needed
        QVERIFY(recordText(*current()) == quick);
    }

    // The start-up's connect, stopped.
    void stoppedConnect()
    {
        stopAfterEveryRequest([this] { QCOMPARE(connectTo(*m_old), RC_OK); }, [this] { return connectTo(*m_emu); });
    }

    // A third-family processor whose model reads the bar code and, after
    // that, nothing more from the processor: stopped after the device
    // information, the connect ends there - stopped, the bar code read not
    // sent, the controller neither replaced nor connected - instead of
    // binding the processor as if the connect had run. So it does when the
    // processor falls silent after the device information: the bar code
    // read and its retry, and nothing is bound.
    void connectEndsAtTheBarCode()
    {
        QFile model(m_app->filePath("Configuration/KYR-D30.xml"));
        QVERIFY(model.open(QIODevice::ReadOnly));
        QByteArray xml = model.readAll();
        model.close();
        QVERIFY(xml.contains("Enable_BarCode=\"0\""));
        xml.replace("Enable_BarCode=\"0\"", "Enable_BarCode=\"128\"");
        QVERIFY(model.open(QIODevice::WriteOnly | QIODevice::Truncate) && model.write(xml) == xml.size());
        model.close();
        QVERIFY(InitDeviceCatalog((m_app->path() + "/").toStdWString()));
        emu::Emulator d30(1);
        QCOMPARE(d30.openTcp(), 0);
        d30.device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(21008));
        emu::setRwDnFamily(d30.device(), 3);

        JxKYRController *const before = current();
        const std::wstring barCode = before->BarCode;
        QCOMPARE(stoppedAfter(d30.device(), 1, [&] { return connectTo(d30); }), RC_OPERATION_STOPPED);
        QCOMPARE(d30.device().requestCount(), size_t(1));
        QCOMPARE(current(), before);
        QCOMPARE(current()->Controller_Type, zfixture::kT32Type);
        QVERIFY(!current()->Connected);
        QVERIFY(current()->BarCode == barCode);

        d30.device().clearLog();
        d30.device().addFault(emu::Fault::silence().after(1).always());
        QCOMPARE(connectTo(d30), RC_TRANSPORT_ERROR);
        QCOMPARE(d30.device().requestCount(), size_t(3));
        QCOMPARE(int(d30.device().requests().back().command), int(KYR_CMD_INFO_BLOCK));
        QCOMPARE(current(), before);
        QCOMPARE(current()->Controller_Type, zfixture::kT32Type);
        QVERIFY(!current()->Connected);
        QVERIFY(current()->BarCode == barCode);
        d30.device().clearFaults();
        d30.device().clearLog();

        // Neither: identified, the bar code read, nothing else.
        QCOMPARE(connectTo(d30), RC_OK);
        QCOMPARE(d30.device().requestCount(), size_t(2));
        QCOMPARE(int(d30.device().requests().back().command), int(KYR_CMD_INFO_BLOCK));
        QCOMPARE(current()->Controller_Type, uint16_t(21008));
        QCOMPARE(QString::fromStdWString(current()->BarCode), QString("EMU0000000000001"));
    }

    // The worker's read-all of a connected controller, stopped.
    void stoppedReadAll()
    {
        stopAfterEveryRequest(
            [this] {
                QCOMPARE(connectTo(*m_old), RC_OK);
                current()->net->port = m_emu->port(0);
            },
            [this] { return current()->QueryKYRParas(); });
    }
};

QTEST_GUILESS_MAIN(LinkEndTest)
#include "linkend_test.moc"
