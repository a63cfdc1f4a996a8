// Read all and the re-reads of a fourth-family controller against the
// processor emulator (registers, user-mode slots and custom names of
// fixtures/emulator/zprocessor.txt): one link for the whole read, the
// stages the window shows while it runs, a processor without custom names,
// and a failure part-way that leaves the rest unread.

#include "zcontroller_fixture.h"

#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/Wire.h"
#include "emulator/ZFamily.h"

#include <QtTest>

#include <memory>

class ZDeviceOpsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    std::unique_ptr<JxZController> m_ctrl;
    int m_tcp = -1;
    QList<int> m_stages;   // the progress stage at each request, repeats dropped

    emu::Device &dev() { return m_emu->device(); }

    // Requests as "82", "61:100" (register reads by address), "c0:04 ALIS".
    QStringList wire()
    {
        QStringList out;
        for (const emu::RequestRecord &r : dev().requests()) {
            QString item = QString("%1").arg(r.command, 2, 16, QChar('0'));
            if (r.command == 0x61 && r.payload.size() >= 4)
                item += QString(":%1").arg(emu::wire::le32(r.payload.data()), 0, 16);
            if (r.command == emu::kFileCommand && !r.payload.empty())
                item += QString(":%1").arg(r.payload[0], 2, 16, QChar('0'));
            out << item;
        }
        return out;
    }

    QString names()
    {
        const JxKYRModeParas &p = *m_ctrl->CurrentMode;
        return QString("%1|%2|%3|%4")
            .arg(QString::fromStdWString(p.m_vecSource[0]->Source_CustName))
            .arg(QString::fromStdWString(m_ctrl->UserModes[0]->UserMode_CustName))
            .arg(QString::fromStdWString(p.m_vecWindow[1]->Window_CustName))
            .arg(QString::fromStdWString(p.m_vecCrop[2]->Crop_CustName));
    }

private slots:
    void initTestCase()
    {
        SetSleepScalePercent(0);
        QVERIFY(zfixture::loadShippedCatalogue());
    }

    void init()
    {
        m_emu = std::make_unique<emu::Emulator>(1);
        std::string error;
        QVERIFY2(dev().loadFixture(testsupport::fixturePath("emulator/zprocessor.txt"), &error), error.c_str());
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
        m_ctrl = zfixture::t32Controller(true);
        m_ctrl->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        m_ctrl->net->ip = L"127.0.0.1";
        m_ctrl->net->port = m_emu->port(m_tcp);
        m_ctrl->Connected = true;
        m_stages.clear();
        JxZController *c = m_ctrl.get();
        dev().setObserver([this, c](const emu::RequestRecord &) {
            const int stage = LoadProgress(c->Progress.stage);
            if (m_stages.isEmpty() || m_stages.last() != stage)
                m_stages << stage;
        });
    }

    void cleanup()
    {
        dev().setObserver(nullptr);
        m_ctrl.reset();
        m_emu.reset();
    }

    // Parameters, user modes and names in one go over one link, each part
    // read under its stage; without a name file the read still succeeds and
    // the names stay as they were.
    void readAll_data()
    {
        QTest::addColumn<bool>("withNames");
        QTest::addColumn<QString>("names");
        QTest::newRow("with custom names") << true << QString("PC|Morning|会议室|Left");
        QTest::newRow("without a custom-name file") << false << QString("S0|U0|W1|C2");
    }
    void readAll()
    {
        QFETCH(bool, withNames);
        QFETCH(QString, names);
        if (!withNames)
            emu::removeFile(dev(), "ALIS");
        JxKYRModeParas &p = *m_ctrl->CurrentMode;
        p.LED_W = 64;
        p.m_vecSource[0]->Source_CustName = L"S0";
        m_ctrl->UserModes[0]->UserMode_CustName = L"U0";
        p.m_vecWindow[1]->Window_CustName = L"W1";
        p.m_vecCrop[2]->Crop_CustName = L"C2";

        QCOMPARE(m_ctrl->QueryKYRParas(), RC_OK);
        QCOMPARE(m_emu->acceptedConnections(m_tcp), size_t(1));
        const QStringList requests = wire();
        QCOMPARE(requests.first(), QString("82"));
        QCOMPARE(requests.mid(1, 3), QStringList({"61:100", "61:500", "61:900"}));   // the parameter block
        QCOMPARE(requests.mid(4, 4), QStringList({"61:1000", "61:1002", "61:1402", "61:2000"}));   // user modes
        // The type check, the block, 32 slot marks, two more pieces for each of
        // the two stored slots, then the name file.
        QCOMPARE(requests.size(), 1 + 3 + 32 + 2 * 2 + (withNames ? 3 : 1));
        QCOMPARE(requests.last(), withNames ? QString("c0:06") : QString("c0:04"));   // names proved, or none found
        QCOMPARE(m_stages, QList<int>({0, STEP_READ_MODE_PARAMS, STEP_READ_USER_MODE, STEP_READ_CUSTOM_NAMES}));

        QCOMPARE(p.LED_W, uint16_t(1920));
        QVERIFY(m_ctrl->UserModes[0]->UserMode_Status);
        QVERIFY(m_ctrl->UserModes[2]->UserMode_Status);
        QCOMPARE(this->names(), names);
    }

    // A user-mode slot the processor refuses stops the read there: the
    // parameters are in, the names are not read.
    void readAllStopsAtAFailure()
    {
        dev().addFault(emu::Fault::status(9).forCommand(0x61).after(8));   // the image of the third user mode
        m_ctrl->CurrentMode->m_vecSource[0]->Source_CustName = L"S0";
        QCOMPARE(m_ctrl->QueryKYRParas(), 9);
        QCOMPARE(m_ctrl->CurrentMode->LED_W, uint16_t(1920));
        for (const QString &r : wire())
            QVERIFY2(!r.startsWith("c0"), "no name file request after the failure");
        QCOMPARE(QString::fromStdWString(m_ctrl->CurrentMode->m_vecSource[0]->Source_CustName), QString("S0"));
        QCOMPARE(m_stages.last(), STEP_READ_USER_MODE);
    }

    // The parameter re-read reads the block only; a user mode's re-read its
    // own slot only, under step index + 1.
    void reReads()
    {
        QCOMPARE(m_ctrl->RefreshKYRParas(), RC_OK);
        QCOMPARE(wire(), QStringList({"82", "61:100", "61:500", "61:900"}));
        dev().clearLog();
        m_stages.clear();

        QVERIFY(!m_ctrl->UserModes[2]->UserMode_Status);
        QCOMPARE(m_ctrl->RefreshUserMode(2), RC_OK);
        QCOMPARE(wire(), QStringList({"82", "61:3000", "61:3002", "61:3402"}));
        QVERIFY(m_ctrl->UserModes[2]->UserMode_Status);
        QVERIFY(!m_ctrl->UserModes[0]->UserMode_Status);
        QCOMPARE(m_stages.last(), STEP_READ_USER_MODE);
        QCOMPARE(int(LoadProgress(m_ctrl->Progress.stepArg)), 3);

        QCOMPARE(m_ctrl->RefreshUserMode(uint16_t(m_ctrl->UserModes.size())), RC_USERMODE_INDEX);
        QCOMPARE(m_emu->acceptedConnections(m_tcp), size_t(2));
    }
};

QTEST_GUILESS_MAIN(ZDeviceOpsTest)
#include "zdeviceops_test.moc"
