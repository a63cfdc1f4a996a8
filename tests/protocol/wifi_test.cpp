// The WiFi module's text commands: the readers of the settings and version
// answers, the text dialogue against the emulated module on its own UDP
// port (queries, sets, restart and restore, "ERR+" and unexpected answers,
// answers cut at the letter Z), the exact "SETDATA" text, and the texts
// refused before anything is sent.

#include "JxCore/Records/JxAPProperty.h"
#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxUdpPeer.h"
#include "Protocol/JxWifiModule.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/WifiModule.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::function<int(JxKYRCommand &, std::string &)>)
Q_DECLARE_METATYPE(emu::Fault)

namespace {

// One line per settings record, so a table row shows every field.
QString summary(const WifiModuleSettings &s)
{
    return QString("mode=%1 ap=%2|%3|%4|%5|%6|%7|%8 st=%9|%10|%11|%12|%13|%14|%15|%16 baud=%17")
        .arg(s.mode)
        .arg(QString::fromStdWString(s.apssid))
        .arg(s.apsecret)
        .arg(QString::fromStdWString(s.appassword))
        .arg(s.apchannel)
        .arg(QString::fromStdWString(s.apip))
        .arg(s.apport)
        .arg(QString::fromStdWString(s.apExtra))
        .arg(QString::fromStdWString(s.stationText1))
        .arg(QString::fromStdWString(s.stationText2))
        .arg(s.stationOn ? 1 : 0)
        .arg(QString::fromStdWString(s.stationText3))
        .arg(QString::fromStdWString(s.stationText4))
        .arg(QString::fromStdWString(s.stationText5))
        .arg(s.stationNumber)
        .arg(QString::fromStdWString(s.stationExtra))
        .arg(s.baudrate);
}

// The module's answers carry no end byte, so every exchange lasts its whole
// time-out: over UDP one-second rounds after the answer came. The function
// set asks for 3 s; where a test does not look at how long an exchange
// takes, the real UDP transport runs behind this one-second cap.
class OneSecondPeer : public JxPeer
{
public:
    explicit OneSecondPeer(JxPeer *inner) : m_inner(inner) {}
    int SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer, uint32_t &recvLength,
                 int timeoutSeconds) override
    {
        return m_inner->SendRecv(sendBuffer, sendLength, recvBuffer, recvLength, std::min(timeoutSeconds, 1));
    }
    int Receive(uint8_t *recvBuffer, uint32_t &recvLength, int timeoutMs) override
    {
        return m_inner->Receive(recvBuffer, recvLength, std::min(timeoutMs, 1000));
    }
    int PeerType() override { return m_inner->PeerType(); }
    void WaitOutBeforeNextSend(uint32_t ms) override { m_inner->WaitOutBeforeNextSend(ms); }

private:
    std::unique_ptr<JxPeer> m_inner;
};

JxAPProperty hallRecord()
{
    JxAPProperty ap(L"192.168.4.1");
    ap.apssid = L"Hall";
    ap.apsecret = 3;
    ap.appassword = L"pw";
    ap.apchannel = 6;
    ap.apport = 5005;
    return ap;
}

} // namespace

class WifiTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    int m_udp = -1;

    emu::Device &dev() { return m_emu->device(); }

    JxUdpPeer *peer() { return new JxUdpPeer(m_emu->port(m_udp), "127.0.0.1", 0); }
    // For the function set, which sets its own 3-second time-out.
    JxPeer *shortPeer() { return new OneSecondPeer(peer()); }

    QStringList sentTexts()
    {
        QStringList out;
        for (const emu::TextRecord &r : dev().textRequests())
            out << QString::fromStdString(r.text());
        return out;
    }

private slots:
    void initTestCase()
    {
        SetSleepScalePercent(0);
        qRegisterMetaType<std::function<int(JxKYRCommand &, std::string &)>>();
    }

    void init()
    {
        m_emu = std::make_unique<emu::Emulator>(1);
        m_udp = m_emu->openUdp(0, "0.0.0.0", emu::Payload::Text);
        QVERIFY(m_udp >= 0);
    }

    void cleanup()
    {
        m_emu.reset();
        SetSleepScalePercent(0);
    }

    // The settings answer of each mode, field by field.
    void settingsAnswer_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("fields");
        QTest::newRow("mode 2, seven fields, empty password")
            << "2,JX-WiFi,0,,1,192.168.4.1,5005" << RC_OK
            << "mode=2 ap=JX-WiFi|0||1|192.168.4.1|5005| st=||0||||0| baud=115200";
        QTest::newRow("mode 2 with an empty extra text and a baud rate")
            << "2,JX-WiFi,0,,1,192.168.4.1,5005,,57600" << RC_OK
            << "mode=2 ap=JX-WiFi|0||1|192.168.4.1|5005| st=||0||||0| baud=57600";
        QTest::newRow("mode 2, three fields") << "2,Hall,3" << RC_AT_UNEXPECTED
                                              << "mode=2 ap=Hall|3||0||0| st=||0||||0| baud=115200";
        QTest::newRow("mode 1") << "1,Home,key,1,10.0.0.7,255.0.0.0,10.0.0.1,8899" << RC_OK
                                << "mode=1 ap=|0||0||0| st=Home|key|1|10.0.0.7|255.0.0.0|10.0.0.1|8899| baud=115200";
        QTest::newRow("mode 1 with extra text and baud rate")
            << "1,Home,key,1,a,b,c,7,x,9600" << RC_OK << "mode=1 ap=|0||0||0| st=Home|key|1|a|b|c|7|x baud=9600";
        QTest::newRow("mode 1, station switch not a number is off")
            << "1,Home,key,on,a,b,c,7" << RC_OK << "mode=1 ap=|0||0||0| st=Home|key|0|a|b|c|7| baud=115200";
        QTest::newRow("mode 1, seven fields") << "1,Home,key,1,a,b,c" << RC_AT_UNEXPECTED
                                              << "mode=1 ap=|0||0||0| st=Home|key|1|a|b|c|0| baud=115200";
        QTest::newRow("mode 3") << "3,Hall,3,pw,6,192.168.4.1,5005,ex,Home,key,1,a,b,c,7" << RC_OK
                                << "mode=3 ap=Hall|3|pw|6|192.168.4.1|5005|ex st=Home|key|1|a|b|c|7| baud=115200";
        QTest::newRow("mode 3 with station extra and baud rate")
            << "3,Hall,3,pw,6,192.168.4.1,5005,ex,Home,key,0,a,b,c,7,sx,38400" << RC_OK
            << "mode=3 ap=Hall|3|pw|6|192.168.4.1|5005|ex st=Home|key|0|a|b|c|7|sx baud=38400";
        QTest::newRow("mode 3, fourteen fields") << "3,Hall,3,pw,6,192.168.4.1,5005,ex,Home,key,1,a,b,c"
                                                 << RC_AT_UNEXPECTED
                                                 << "mode=3 ap=Hall|3|pw|6|192.168.4.1|5005|ex st=Home|key|1|a|b|c|0| "
                                                    "baud=115200";
        QTest::newRow("mode 4 alone: only the mode") << "4" << RC_OK << "mode=4 ap=|0||0||0| st=||0||||0| baud=115200";
        QTest::newRow("mode not a number reads 0") << "x,Hall" << RC_OK
                                                   << "mode=0 ap=|0||0||0| st=||0||||0| baud=115200";
        QTest::newRow("numbers read like atoi") << "2,Hall,3x,pw,+6,192.168.4.1,50 05" << RC_OK
                                                << "mode=2 ap=Hall|3|pw|6|192.168.4.1|50| st=||0||||0| baud=115200";
        QTest::newRow("UTF-8 name") << QString::fromUtf8("2,大厅,0,,1,192.168.4.1,5005") << RC_OK
                                    << QString::fromUtf8("mode=2 ap=大厅|0||1|192.168.4.1|5005| st=||0||||0| "
                                                         "baud=115200");
    }

    void settingsAnswer()
    {
        QFETCH(QString, value);
        QFETCH(int, result);
        QFETCH(QString, fields);
        WifiModuleSettings settings;
        settings.apssid = L"old";
        QCOMPARE(ParseWifiSettings(value.toStdString(), settings), result);
        QCOMPARE(summary(settings), fields);
    }

    void versionAnswer()
    {
        WifiModuleVersion v;
        QCOMPARE(ParseWifiVersion("12,1A,KYR-WIFI,1,2,3,2024-06-15,EMU", v), RC_OK);
        QCOMPARE(v.number0, int16_t(12));
        QCOMPARE(v.hex1, uint16_t(0x1A));
        QCOMPARE(v.text2, std::wstring(L"KYR-WIFI"));
        QCOMPARE(v.number3, uint16_t(1));
        QCOMPARE(v.number4, uint16_t(2));
        QCOMPARE(v.number5, uint16_t(3));
        QCOMPARE(v.text6, std::wstring(L"2024-06-15"));
        QCOMPARE(v.text7, std::wstring(L"EMU"));

        WifiModuleVersion kept;
        kept.text2 = L"kept";
        QCOMPARE(ParseWifiVersion("12,1A,KYR-WIFI,1,2,3,2024-06-15", kept), RC_AT_UNEXPECTED);
        QCOMPARE(kept.text2, std::wstring(L"kept"));
        QCOMPARE(kept.number0, int16_t(0));
    }

    // The text dialogue of the command: what is sent, and how each answer is
    // judged. A one-second time-out lets the UDP link end right after the
    // answer's datagram.
    void dialogue_data()
    {
        using Call = std::function<int(JxKYRCommand &, std::string &)>;
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("answer");   // raw answer forced; empty: the emulated module's own
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sent");
        const Call query = [](JxKYRCommand &c, std::string &v) { return c.GetATParam("CHECKDATA", v); };
        const Call set = [](JxKYRCommand &c, std::string &) { return c.SetATParam("2,1,A,0,,1,10.0.0.1,1", "SETDATA"); };
        const Call restart = [](JxKYRCommand &c, std::string &) { return c.ATRestart(); };
        const Call restore = [](JxKYRCommand &c, std::string &) { return c.ATRestore(); };

        QTest::newRow("query") << query << "" << RC_OK << "2,JX-WiFi,0,,1,192.168.4.1,5005" << "AT+CHECKDATA";
        QTest::newRow("query, ERR+ with =") << query << "ERR+CHECKDATA=3" << RC_AT_ERROR << "" << "AT+CHECKDATA";
        QTest::newRow("query, ERR+ without =") << query << "ERR+CHECKDATA" << RC_AT_UNEXPECTED << "" << "AT+CHECKDATA";
        QTest::newRow("query, another name") << query << "OK+GETVER=1" << RC_AT_UNEXPECTED << "" << "AT+CHECKDATA";
        QTest::newRow("query, value ends at the next =") << query << "OK+CHECKDATA=a=b" << RC_OK << "a"
                                                         << "AT+CHECKDATA";
        QTest::newRow("query, empty value") << query << "OK+CHECKDATA=" << RC_OK << "" << "AT+CHECKDATA";
        QTest::newRow("set") << set << "" << RC_OK << "" << "AT+SETDATA=2,1,A,0,,1,10.0.0.1,1";
        QTest::newRow("set, ERR+") << set << "ERR+SETDATA" << RC_AT_ERROR << "" << "AT+SETDATA=2,1,A,0,,1,10.0.0.1,1";
        QTest::newRow("set, trailing blank") << set << "OK+SETDATA " << RC_AT_UNEXPECTED << ""
                                             << "AT+SETDATA=2,1,A,0,,1,10.0.0.1,1";
        QTest::newRow("restart") << restart << "" << RC_OK << "" << "AT+RST";
        QTest::newRow("restart, answer cut at a NUL") << restart << QString::fromLatin1("OK\0junk", 7) << RC_OK << ""
                                                      << "AT+RST";
        QTest::newRow("restart, other answer") << restart << "OK+RST" << RC_AT_UNEXPECTED << "" << "AT+RST";
        QTest::newRow("restore") << restore << "" << RC_OK << "" << "AT+RESTORE";
    }

    void dialogue()
    {
        using Call = std::function<int(JxKYRCommand &, std::string &)>;
        QFETCH(Call, call);
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(QString, value);
        QFETCH(QString, sent);
        if (!answer.isEmpty()) {
            const std::string name = sent.mid(3).section('=', 0, 0).toStdString();
            const QByteArray raw = answer.toLatin1();
            emu::setWifiAnswer(dev(), name, std::string(raw.constData(), size_t(raw.size())));
        }
        std::unique_ptr<JxPeer> link(peer());
        JxKYRCommand cmd(link.get());
        cmd.SetTimeout(1);
        std::string out = "stale";
        QCOMPARE(call(cmd, out), result);
        if (QString(QTest::currentDataTag()).startsWith("query"))
            QCOMPARE(QString::fromStdString(out), value);
        QCOMPARE(sentTexts(), QStringList{sent});
        // Exactly the text: no line end, no terminating zero.
        QCOMPARE(int(dev().textRequests()[0].data.size()), sent.size());
    }

    // The 500 ms pause after every text exchange goes through the shortenable
    // sleep: it is there at the real scale and gone at scale 0.
    void pauseAfterExchange()
    {
        std::unique_ptr<JxPeer> link(peer());
        JxKYRCommand cmd(link.get());
        cmd.SetTimeout(1);
        auto run = [&] {
            QElapsedTimer timer;
            timer.start();
            if (cmd.ATRestart() != RC_OK)
                return qint64(-1);
            return timer.elapsed();
        };
        SetSleepScalePercent(100);
        const qint64 real = run();
        SetSleepScalePercent(0);
        const qint64 shortened = run();
        QVERIFY2(real >= 450 && shortened >= 0 && shortened <= real - 400,
                 qPrintable(QString("%1 / %2").arg(real).arg(shortened)));
    }

    void noAnswer()
    {
        dev().addFault(emu::Fault::silence().forText());
        std::unique_ptr<JxPeer> link(peer());
        JxKYRCommand cmd(link.get());
        cmd.SetTimeout(1);
        QCOMPARE(cmd.ATRestart(), RC_AT_UNEXPECTED);
        QCOMPARE(sentTexts(), QStringList{"AT+RST"});
    }

    // A text link of the given kind to the emulated module: "tcp" a
    // connection of its own, "udp" a fixed local port, as the controller's
    // broadcasts use, so a late answer can reach a later exchange's socket.
    std::unique_ptr<JxPeer> textLink(const QString &kind)
    {
        if (kind == "udp")
            return std::make_unique<JxUdpPeer>(m_emu->port(m_udp), "127.0.0.1", testsupport::freeUdpPort());
        const int tcp = m_emu->openTcp(0, "127.0.0.1", emu::Payload::Text);
        auto peer = std::make_unique<JxTcpPeer>();
        if (peer->Connect("127.0.0.1", m_emu->port(tcp), 2) != RC_OK)
            return nullptr;
        return peer;
    }

    // An answer that comes after its exchange's time-out (1.3 s for a
    // 1-second exchange) is never the next command's: one that comes before
    // the next command goes out is discarded before its send; one that comes
    // while the next command starts right after the first gave up is let in
    // and discarded before that command goes out. A settings write the module
    // ignores is reported as failed, and one it answers as done, with the
    // module holding its settings.
    void lateAnswerIsNotTheNextOnes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("gapMs");   // between the two commands
        QTest::addColumn<bool>("secondAnswered");
        QTest::newRow("tcp, before the next command") << "tcp" << 1500 << false;
        QTest::newRow("udp, before the next command") << "udp" << 1500 << false;
        QTest::newRow("udp, during the next one, unanswered") << "udp" << 0 << false;
        QTest::newRow("udp, during the next one, answered") << "udp" << 0 << true;
        QTest::newRow("tcp, during the next one, answered") << "tcp" << 0 << true;
    }
    void lateAnswerIsNotTheNextOnes()
    {
        QFETCH(QString, kind);
        QFETCH(int, gapMs);
        QFETCH(bool, secondAnswered);
        std::unique_ptr<JxPeer> link = textLink(kind);
        QVERIFY(link);
        JxKYRCommand cmd(link.get());
        cmd.SetTimeout(1);
        dev().addFault(emu::Fault::delay(1300).forText());
        if (!secondAnswered)
            dev().addFault(emu::Fault::silence().forText().after(1));
        QCOMPARE(cmd.SetATParam("2,1,First,0,,1,10.0.0.1,1", "SETDATA"), RC_AT_UNEXPECTED);
        QTest::qWait(gapMs);
        // From here the waits are real: a command starting within the first
        // one's second time-out waits out the rest of it before it sends.
        SetSleepScalePercent(100);
        QCOMPARE(cmd.SetATParam("2,1,Second,0,,1,10.0.0.1,1", "SETDATA"), secondAnswered ? RC_OK : RC_AT_UNEXPECTED);
        QCOMPARE(emu::wifiModule(dev()).apssid, std::string(secondAnswered ? "Second" : "First"));
        QCOMPARE(sentTexts().size(), 2);
    }

    // The module's answer must be complete within the exchange's time-out,
    // however its bytes trickle in: the settings answer (44 bytes) dribbled
    // one byte every 100 ms is cut at the 1-second time-out and judged as
    // what it is, a broken answer; the same answer whole 700 ms after the
    // command is taken. Over UDP every dribbled byte is a datagram of its own.
    void trickledAnswerEndsAtItsTimeout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<emu::Fault>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("value");
        for (const char *kind : {"tcp", "udp"}) {
            QTest::addRow("%s, a byte every 100 ms", kind) << kind << emu::Fault::dribble(100).forText()
                                                           << RC_AT_UNEXPECTED << "";
            QTest::addRow("%s, whole after 700 ms", kind) << kind << emu::Fault::delay(700).forText() << RC_OK
                                                          << "2,JX-WiFi,0,,1,192.168.4.1,5005";
        }
    }
    void trickledAnswerEndsAtItsTimeout()
    {
        QFETCH(QString, kind);
        QFETCH(emu::Fault, fault);
        QFETCH(int, result);
        QFETCH(QString, value);
        std::unique_ptr<JxPeer> link = textLink(kind);
        QVERIFY(link);
        dev().addFault(fault);
        JxKYRCommand cmd(link.get());
        cmd.SetTimeout(1);
        std::string out = "stale";
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(cmd.GetATParam("CHECKDATA", out), result);
        QCOMPARE(QString::fromStdString(out), value);
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));   // hangs no longer
        QCOMPARE(sentTexts(), QStringList{"AT+CHECKDATA"});
        QCOMPARE(dev().textRequests()[0].replyBytes.size(), size_t(44));   // all of it was on its way
    }

    // Commands longer than the module takes, or holding control characters,
    // are never sent.
    void commandTextLimits()
    {
        std::unique_ptr<JxPeer> link(peer());
        JxKYRCommand cmd(link.get());
        cmd.SetTimeout(1);
        std::string value;
        QCOMPARE(cmd.GetATParam(std::string(1021, 'N'), value), RC_BAD_TEXT);    // 1024 bytes with "AT+"
        QCOMPARE(cmd.SetATParam("a\r\nAT+RESTORE", "SETDATA"), RC_BAD_TEXT);
        QCOMPARE(cmd.SetATParam(std::string("a\0b", 3), "SETDATA"), RC_BAD_TEXT);
        QVERIFY(sentTexts().isEmpty());
        QCOMPARE(cmd.GetATParam(std::string(1020, 'N'), value), RC_AT_ERROR);    // 1023 bytes: sent
        QCOMPARE(sentTexts().size(), 1);
        QCOMPARE(sentTexts()[0].size(), 1023);
    }

    // The access-point settings go out as exactly this text, and the module
    // then reports them back.
    void writeSettings()
    {
        JxKYRFunc func(shortPeer());
        QCOMPARE(func.WriteWifiConfig(hallRecord()), RC_OK);
        QCOMPARE(sentTexts(), QStringList{"AT+SETDATA=2,1,Hall,3,pw,6,192.168.4.1,5005"});
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(dev().textRequests()[0].data.data()),
                            int(dev().textRequests()[0].data.size())),
                 QByteArray("\x41\x54\x2B\x53\x45\x54\x44\x41\x54\x41\x3D\x32\x2C\x31\x2C\x48\x61\x6C\x6C\x2C\x33\x2C"
                            "\x70\x77\x2C\x36\x2C\x31\x39\x32\x2E\x31\x36\x38\x2E\x34\x2E\x31\x2C\x35\x30\x30\x35"));

        WifiModuleSettings read;
        QCOMPARE(func.ReadWifiConfig(read), RC_OK);
        QCOMPARE(summary(read), QString("mode=2 ap=Hall|3|pw|6|192.168.4.1|5005| st=||0||||0| baud=115200"));
        QCOMPARE(sentTexts().last(), QString("AT+CHECKDATA"));
    }

    // Texts that would shift or cut the module's fields, addresses that are
    // not strict dotted IPv4 texts, and commands too long are refused before
    // anything goes out.
    void refusedSettings_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("result");
        QTest::newRow("SSID with a comma") << "a,b" << "pw" << "192.168.4.1" << RC_BAD_TEXT;
        QTest::newRow("SSID with =") << "a=b" << "pw" << "192.168.4.1" << RC_BAD_TEXT;
        QTest::newRow("password with a comma") << "Hall" << "p,w" << "192.168.4.1" << RC_BAD_TEXT;
        QTest::newRow("password with a line feed") << "Hall" << "p\nw" << "192.168.4.1" << RC_BAD_TEXT;
        QTest::newRow("SSID with a C1 control") << QString("a") + QChar(0x85) << "pw" << "192.168.4.1" << RC_BAD_TEXT;
        QTest::newRow("SSID making 1024 bytes") << QString(985, 'S') << "pw" << "192.168.4.1" << RC_BAD_TEXT;
        QTest::newRow("address field above 255") << "Hall" << "pw" << "192.168.4.256" << RC_BAD_IP_ADDRESS;
        QTest::newRow("address with a blank") << "Hall" << "pw" << "192.168.4.1 " << RC_BAD_IP_ADDRESS;
        QTest::newRow("address with a comma") << "Hall" << "pw" << "192.168.4.1,1" << RC_BAD_IP_ADDRESS;
    }

    void refusedSettings()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, password);
        QFETCH(QString, ip);
        QFETCH(int, result);
        JxAPProperty ap = hallRecord();
        ap.apssid = ssid.toStdWString();
        ap.appassword = password.toStdWString();
        ap.apip = ip.toStdWString();
        JxKYRFunc func(shortPeer());
        QCOMPARE(func.WriteWifiConfig(ap), result);
        QVERIFY(sentTexts().isEmpty());
    }

    // The longest SSID that keeps the command at 1023 bytes is sent.
    void longestSettingsCommand()
    {
        JxAPProperty ap = hallRecord();
        ap.apssid = std::wstring(984, L'S');
        JxKYRFunc func(shortPeer());
        QCOMPARE(func.WriteWifiConfig(ap), RC_OK);
        QCOMPARE(sentTexts().size(), 1);
        QCOMPARE(sentTexts()[0].size(), 1023);
        QCOMPARE(emu::wifiModule(dev()).apssid, std::string(984, 'S'));
    }

    // An access-point name with the letter Z ends the answer there on every
    // transport: the module's answer is cut and the read fails.
    void letterZCutsTheAnswer()
    {
        emu::WifiModuleConfig config;
        config.apssid = "Zone";
        emu::setWifiModule(dev(), config);
        JxKYRFunc func(shortPeer());
        WifiModuleSettings read;
        QCOMPARE(func.ReadWifiConfig(read), RC_AT_UNEXPECTED);
        QCOMPARE(read.mode, 2);
        QCOMPARE(read.apssid, std::wstring(L"Z"));
    }

    void readVersionRestartRestore()
    {
        JxKYRFunc func(shortPeer());
        WifiModuleVersion version;
        QCOMPARE(func.ReadWifiVersion(version), RC_OK);
        QCOMPARE(version.text2, std::wstring(L"KYR-WIFI"));
        QCOMPARE(version.hex1, uint16_t(0x1A));

        emu::WifiModuleConfig config;
        config.apssid = "Changed";
        emu::setWifiModule(dev(), config);
        QCOMPARE(func.RestartWifiModule(), RC_OK);
        QCOMPARE(func.RestoreWifiModule(), RC_OK);
        QCOMPARE(emu::wifiRestarts(dev()), size_t(1));
        QCOMPARE(emu::wifiRestores(dev()), size_t(1));
        QCOMPARE(emu::wifiModule(dev()).apssid, std::string("JX-WiFi"));
        QCOMPARE(sentTexts(), (QStringList{"AT+GETVER", "AT+RST", "AT+RESTORE"}));
    }

    void emulatorFixture()
    {
        std::string why;
        QVERIFY2(dev().loadFixtureText("wifimode 3\nwifiap Stage 2 secret 11 10.1.1.1 6000\n"
                                       "wifianswer GETVER OK+GETVER=1,2\n",
                                       &why),
                 why.c_str());
        const emu::WifiModuleConfig c = emu::wifiModule(dev());
        QCOMPARE(c.mode, 3);
        QCOMPARE(c.apssid, std::string("Stage"));
        QCOMPARE(c.apchannel, 11);
        WifiModuleSettings parsed;
        QCOMPARE(ParseWifiSettings(emu::wifiSettingsValue(c), parsed), RC_OK);
        QCOMPARE(summary(parsed), QString("mode=3 ap=Stage|2|secret|11|10.1.1.1|6000| st=HomeNet|secret|1|192.168.1.50|"
                                          "255.255.255.0|192.168.1.1|8899| baud=115200"));
        QVERIFY(!dev().loadFixtureText("wifiap Stage 2 secret 11 10.1.1 6000\n", &why));
    }

    void errorAnswerOfTheModule()
    {
        emu::setWifiError(dev(), "CHECKDATA", true);
        JxKYRFunc func(shortPeer());
        WifiModuleSettings read;
        QCOMPARE(func.ReadWifiConfig(read), RC_AT_ERROR);
    }
};

QTEST_GUILESS_MAIN(WifiTest)
#include "wifi_test.moc"
