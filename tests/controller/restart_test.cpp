// What a processor reported survives a restart: a connect to the emulated
// processor over TCP, the close that saves the project, the next start that
// opens it from its files, and that start's close - with the shipped models.
// Whatever the processor reported (more than its model file allows, less,
// nothing, absurd but well-framed values), and whatever the connect could
// not read, the start shows what the connect left and its close writes the
// same bytes. Names that no XML file can hold keep U+FFFD in their place,
// counts that size a loop are held to the model, and a model file that
// cannot give a value invents none.

#include "JxCore/JxKYRFamily.h"
#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/RwDnBlock.h"
#include "emulator/ZFamily.h"
#include "support/TestSupport.h"

#include <QXmlStreamReader>
#include <QtTest>

#include <map>
#include <memory>

namespace {

using testsupport::q;
using testsupport::w;
using testsupport::readFile;

constexpr uint16_t kT32 = 27730;
constexpr uint16_t kT12 = 27714;
constexpr uint16_t kR20 = 20752;
constexpr uint16_t kD30 = 21008;

// The 42-byte capability block of 21 little-endian words.
std::vector<uint8_t> capabilityBlock(const std::map<int, uint16_t> &words)
{
    std::vector<uint8_t> block(42, 0);
    for (const auto &[word, value] : words) {
        block[size_t(2 * word)] = uint8_t(value & 0xFF);
        block[size_t(2 * word + 1)] = uint8_t(value >> 8);
    }
    return block;
}

// An "alias.json" naming window 0, source 0 and user mode 0.
std::vector<uint8_t> aliasFile(const std::string &window, const std::string &source, const std::string &userMode)
{
    const std::string json = "{\"filename\":\"alias.json\",\"namelist\":{"
                             "\"source\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"" + source + "\"}],"
                             "\"usermode\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"" + userMode + "\"}],"
                             "\"win\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"" + window + "\"}]}}\n";
    return std::vector<uint8_t>(json.begin(), json.end());
}

} // namespace

class RestartTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_app;   // application folder
    std::unique_ptr<emu::Emulator> m_emulator;
    int m_tcp = -1;

    emu::Device &device() { return m_emulator->device(); }
    QString appPath(const QString &relative) const { return m_app->filePath(relative); }
    std::wstring projectPath() const { return w(appPath("project/default.jxvppr")); }
    QString controllerFile(const std::wstring &id) const { return appPath("project/kyrcontroller/" + q(id) + ".jxvpct"); }

    // A project (the program's default project, empty) with one controller
    // of the model for type (none: a controller no processor identified)
    // aimed at the emulator.
    JxKYRProject *projectFor(uint16_t type)
    {
        JxKYRProject *project = JxKYRProject::LoadKYRProject(projectPath());
        if (type != 0) {
            std::wstring id;
            project->AddKYR(id, L"hall", L"", L"", KYR_COMM_NETWORK, KYR_NET_TCP, nullptr, nullptr, nullptr, type, 0);
        }
        JxKYRController *c = project->GetCurController();
        c->CommMode = KYR_COMM_NETWORK;
        c->NetMode = KYR_NET_TCP;
        c->net->ip = L"127.0.0.1";
        c->net->port = m_emulator->port(m_tcp);
        return project;
    }

    // The close, the next start and its close: every controller file as the
    // first close wrote it. The started project is loaded (g_pCurProject).
    bool closeStartClose(JxKYRProject *project)
    {
        if (project->SaveKYRProject(projectPath()) != RC_OK)
            return false;
        std::map<std::wstring, QByteArray> closed;
        for (const auto &item : project->GetItems())
            closed[item->id] = readFile(controllerFile(item->id));
        JxKYRProject *started = JxKYRProject::LoadKYRProject(projectPath());
        if (!started->GetFileProblems().empty() || started->GetItemCount() != closed.size())
            return false;
        if (started->SaveKYRProject(projectPath()) != RC_OK)
            return false;
        for (const auto &[id, bytes] : closed) {
            const QByteArray again = readFile(controllerFile(id));
            if (again != bytes) {
                qWarning("%s changed at the start:\n%s\n----\n%s", qPrintable(q(id)), bytes.constData(),
                         again.constData());
                return false;
            }
        }
        return true;
    }

    // The controller file as an older version wrote it: without the line
    // that keeps what the processor reported.
    static bool dropReport(const QString &path)
    {
        QByteArray bytes = readFile(path);
        const int at = bytes.indexOf("\t<DeviceReport ");
        if (at < 0)
            return false;
        bytes.remove(at, bytes.indexOf('\n', at) + 1 - at);
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // Whether the file is one a strict XML 1.0 reader takes whole.
    static bool strictXml(const QByteArray &bytes, QString &why)
    {
        QXmlStreamReader reader(bytes);
        while (!reader.atEnd())
            reader.readNext();
        why = reader.errorString();
        return !reader.hasError();
    }

private slots:
    void initTestCase() { SetSleepScalePercent(0); }

    void init()
    {
        m_app = std::make_unique<QTemporaryDir>();
        QVERIFY(m_app->isValid());
        QVERIFY(testsupport::copyShippedConfiguration(m_app->path()));
        QVERIFY(InitDeviceCatalog(w(m_app->path() + "/")));
        m_emulator = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emulator->openTcp();
        QVERIFY(m_tcp >= 0);
    }

    void cleanup()
    {
        delete g_pCurProject;
        m_emulator.reset();
        m_app.reset();
    }

    // A KYR-T32 that reports limits of its own: more than its model file
    // gives (64 user modes, 64 crops, a screen of up to 65534 x 65534), less,
    // or none (all words 0: the model file's). The start fits the controller
    // to what the processor said and keeps every user mode, crop and the
    // screen size it left.
    void reportedLimitsSurviveTheStart_data()
    {
        QTest::addColumn<QVector<int>>("words");   // pairs: word, value
        QTest::addColumn<int>("userModes");
        QTest::addColumn<int>("crops");
        QTest::addColumn<int>("ledWidth");
        QTest::newRow("more than the model") << QVector<int>{1, 64, 2, 65534, 3, 65534, 6, 0xFFFF, 7, 0xFFFF, 15, 64}
                                             << 64 << 64 << 5000;
        QTest::newRow("less than the model") << QVector<int>{1, 4, 14, 2, 15, 3} << 4 << 3 << 3840;
        QTest::newRow("nothing") << QVector<int>{} << 32 << 32 << 3840;
    }
    void reportedLimitsSurviveTheStart()
    {
        QFETCH(QVector<int>, words);
        QFETCH(int, userModes);
        QFETCH(int, crops);
        QFETCH(int, ledWidth);
        std::map<int, uint16_t> block;
        for (int i = 0; i + 1 < words.size(); i += 2)
            block[words[i]] = uint16_t(words[i + 1]);
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kT32, 0));
        emu::setCapabilityBlock(device(), capabilityBlock(block));
        device().writeRegisters(0x562, {uint8_t(5000 & 0xFF), uint8_t(5000 >> 8), 0x40, 0x00});   // 5000 x 64
        emu::storeUserMode(device(), 40, {0x01, 0x02});

        JxKYRProject *project = projectFor(0);
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        project->ReleaseRetiredControllers();
        const JxKYRController *c = project->GetCurController();
        QCOMPARE(int(c->UserModes.size()), userModes);
        QCOMPARE(int(c->CurrentMode->m_vecCrop.size()), crops);
        QCOMPARE(int(c->CurrentMode->LED_W), ledWidth);
        const std::wstring id = c->id;

        QVERIFY(closeStartClose(project));   // project and c are gone
        const JxKYRController *started = g_pCurProject->GetCurController();
        QCOMPARE(started->id, id);
        QCOMPARE(int(started->UserModes.size()), userModes);
        QCOMPARE(int(started->CurrentMode->m_vecCrop.size()), crops);
        QCOMPARE(int(started->CurrentMode->LED_W), ledWidth);
        if (userModes > 40)
            QVERIFY(started->UserModes[40]->UserMode_Status);
        QCOMPARE(int(started->DeviceCaps->Range_User_Count), userModes);
    }

    // A controller file without a report of the processor (every file of
    // an older version, and what an import brings) is its own report: the
    // start keeps the 64 user modes and 64 crops it holds, though the model
    // file gives 32 of each, and its close writes the same bytes. A report
    // that does not read (a limit block of 22 numbers, a number beyond 16
    // bits, a source list longer than a processor has) is taken the same
    // way, and the file is named and kept as it is.
    void fileWithoutAReadableReportKeepsItsCounts_data()
    {
        QTest::addColumn<QByteArray>("report");   // the DeviceReport line; empty: none
        QTest::newRow("no report") << QByteArray();
        QTest::newRow("22 limit words") << QByteArray("<DeviceReport Variant=\"0\" Limits=\"" +
                                                      QByteArray("0 ").repeated(21) + "0\"/>");
        QTest::newRow("a limit of 65536") << QByteArray("<DeviceReport Variant=\"0\" Limits=\"65536" +
                                                        QByteArray(" 0").repeated(20) + "\"/>");
        QTest::newRow("41 sources") << QByteArray("<DeviceReport Variant=\"0\" Source_List=\"" +
                                                  QByteArray("2 ").repeated(40) + "2\"/>");
        QTest::newRow("variant 65536") << QByteArray("<DeviceReport Variant=\"65536\"/>");
    }
    void fileWithoutAReadableReportKeepsItsCounts()
    {
        QFETCH(QByteArray, report);
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kT32, 0));
        emu::setCapabilityBlock(device(), capabilityBlock({{1, 64}, {15, 64}}));
        emu::storeUserMode(device(), 63, {0x01, 0x02});
        JxKYRProject *project = projectFor(0);
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        project->ReleaseRetiredControllers();
        const std::wstring id = project->GetCurController()->id;
        QCOMPARE(project->SaveKYRProject(projectPath()), RC_OK);
        const QString path = controllerFile(id);
        QVERIFY(dropReport(path));
        if (!report.isEmpty()) {
            QByteArray bytes = readFile(path);
            const int at = bytes.indexOf("\t<kyr ");
            QVERIFY(at > 0);
            bytes.insert(at, "\t" + report + "\n");
            QVERIFY(testsupport::writeFile(path, bytes));
        }
        const QByteArray written = readFile(path);

        JxKYRProject *started = JxKYRProject::LoadKYRProject(projectPath());
        const JxKYRController *c = started->GetCurController();
        QVERIFY(!c->DeviceReport);
        QCOMPARE(int(c->UserModes.size()), 64);
        QCOMPARE(int(c->CurrentMode->m_vecCrop.size()), 64);
        QVERIFY(c->UserModes[63]->UserMode_Status);
        if (report.isEmpty()) {
            QVERIFY(started->GetFileProblems().empty());
            QVERIFY(closeStartClose(started));
            QCOMPARE(int(g_pCurProject->GetCurController()->UserModes.size()), 64);
            return;
        }
        QCOMPARE(int(started->GetFileProblems().size()), 1);
        QCOMPARE(started->GetFileProblems().front().code, RC_FILE_BAD_REPORT);
        QCOMPARE(q(started->GetFileProblems().front().path), path);
        // Unchanged, its file stays as it is; the next start says the same.
        QCOMPARE(started->SaveKYRProject(projectPath()), RC_OK);
        QCOMPARE(readFile(path), written);
        started = JxKYRProject::LoadKYRProject(projectPath());
        QCOMPARE(int(started->GetCurController()->CurrentMode->m_vecCrop.size()), 64);
        QCOMPARE(started->GetFileProblems().front().code, RC_FILE_BAD_REPORT);
        // Changed, it is written anew, the damaged file moved aside first.
        started->GetCurController()->LCDBrightness = 77;
        QCOMPARE(started->SaveKYRProject(projectPath()), RC_OK);
        QCOMPARE(int(started->GetMovedAside().size()), 1);
        QCOMPARE(readFile(q(started->GetMovedAside().front().to)), written);
        QCOMPARE(readFile(path).count("<UserMode "), 64);
    }

    // A processor no connect ever identified (saved with Protocol -1 and
    // the model "Unknown") opens fitted to its record, as a new one is: a
    // Dycontrast of 1 (the records' default; such a record allows none) is
    // 0 at once, and the start and close after write the same bytes.
    void neverIdentifiedOpensFitted()
    {
        JxKYRProject *project = projectFor(0);
        const std::wstring id = project->GetCurController()->id;
        QCOMPARE(project->GetCurController()->GetProtocol(), KYR_PROTOCOL_BASE);
        QCOMPARE(project->SaveKYRProject(projectPath()), RC_OK);
        const QString path = controllerFile(id);
        QByteArray bytes = readFile(path);
        QVERIFY(bytes.contains("<Protocol>-1</Protocol>"));
        QVERIFY(bytes.contains("Dycontrast=\"0\""));
        QVERIFY(testsupport::writeFile(path, bytes.replace("Dycontrast=\"0\"", "Dycontrast=\"1\"")));

        std::unique_ptr<JxKYRController> c = JxKYRProject::LoadKYR(w(path));
        QVERIFY(c);
        QCOMPARE(int(c->CurrentMode->Dycontrast), 0);
        QVERIFY(closeStartClose(JxKYRProject::LoadKYRProject(projectPath())));
        QCOMPARE(g_pCurProject->GetCurController()->id, id);
        QVERIFY(readFile(path).contains("Dycontrast=\"0\""));
    }

    // A model file whose EDID height maximum is below its minimum: every
    // fitting gives the minimum, so the start and close write what the
    // first close wrote.
    void invertedEdidHeightsWriteTheSameFile()
    {
        const QString model = appPath("Configuration/KYR-T32.xml");
        QByteArray text = readFile(model);
        const QByteArray from = "EDID_Type=\"423\" EDID_W_Max=\"3840\" EDID_W_Min=\"640\" EDID_H_Max=\"2160\"";
        QVERIFY(text.contains(from));
        text.replace(from, "EDID_Type=\"423\" EDID_W_Max=\"3840\" EDID_W_Min=\"640\" EDID_H_Max=\"400\"");
        QVERIFY(testsupport::writeFile(model, text));
        JxKYRProject *project = projectFor(kT32);
        const JxKYRModeParas &p = *project->GetCurController()->CurrentMode;
        int edid = 0;
        for (const auto &source : p.m_vecSource)
            if (source->Source_Type >= 1 && ((423 >> (source->Source_Type - 1)) & 1)) {   // that range's types
                QCOMPARE(int(source->Source_EDIDH), 480);
                ++edid;
            }
        QVERIFY(edid > 0);
        QVERIFY(closeStartClose(project));
        QVERIFY(closeStartClose(g_pCurProject));
    }

    // A connect that reads no parameters (the second and third families), or
    // whose parameter read fails, leaves the constructor's defaults: they are
    // fitted to the model before the first save, so the start changes
    // nothing (Dycontrast 1 and splice mode 0 are beyond what these models
    // allow).
    void unreadDefaultsAreFittedBeforeTheFirstSave_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("failParameterRead");
        QTest::addColumn<int>("result");
        QTest::newRow("second family") << int(kR20) << false << int(RC_OK);
        QTest::newRow("third family") << int(kD30) << false << int(RC_OK);
        QTest::newRow("fourth family, parameter read refused") << int(kT32) << true << 0x23;
        QTest::newRow("fourth family, not connected") << int(kT32) << false << -1;
    }
    void unreadDefaultsAreFittedBeforeTheFirstSave()
    {
        QFETCH(int, type);
        QFETCH(bool, failParameterRead);
        QFETCH(int, result);
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(uint16_t(type), 0));
        if (type != kT32)
            emu::setRwDnFamily(device(), type == kR20 ? 2 : 3);
        if (failParameterRead)
            device().addFault(emu::Fault::status(0x23).forCommand(0x61).after(2));   // limits and sources first
        JxKYRProject *project = projectFor(uint16_t(type));
        if (result == -1) {
            m_emulator->close(m_tcp);   // nothing answers: the connect changes nothing
            QVERIFY(project->ConnectCurKYR() != RC_OK);
        } else {
            QCOMPARE(project->ConnectCurKYR(), result);
        }
        project->ReleaseRetiredControllers();
        const JxKYRController *c = project->GetCurController();
        PictureRange_Info pic;
        c->GetPicQualityRange(pic);
        QVERIFY(c->CurrentMode->Dycontrast <= pic.Range_DyContrast_Max);
        const QString before = QString::number(c->CurrentMode->LED_Mode);
        QVERIFY(closeStartClose(project));
        QCOMPARE(QString::number(g_pCurProject->GetCurController()->CurrentMode->LED_Mode), before);
    }

    // A model file that cannot give a value gives none: whatever a damaged
    // KYR-T12 file gives a new controller is what the start shows (no user
    // modes appear that were not saved).
    void damagedModelInventsNoUserModes_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("userModes");
        QTest::addColumn<bool>("olderFile");   // the start reads a file without the report
        for (const bool older : {false, true}) {
            const char *suffix = older ? ", older file" : "";
            QTest::addRow("shipped%s", suffix) << "" << "" << 16 << older;
            QTest::addRow("user-mode count misspelt%s", suffix) << "Range_User_Count=" << "Range_Usre_Count=" << 8
                                                                 << older;
            QTest::addRow("user-data code misspelt%s", suffix) << "Enable_UserData=" << "Enable_UsreData=" << 16
                                                                << older;
            QTest::addRow("protocol 0: no user modes%s", suffix) << "KYR_Protocol=\"4\"" << "KYR_Protocol=\"0\""
                                                                  << 0 << older;
        }
    }
    void damagedModelInventsNoUserModes()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, userModes);
        QFETCH(bool, olderFile);
        const QString model = appPath("Configuration/KYR-T12.xml");
        QByteArray text = readFile(model);
        if (!from.isEmpty()) {
            QVERIFY(text.contains(from.toUtf8()));
            text.replace(from.toUtf8(), to.toUtf8());
            QFile file(model);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        JxKYRProject *project = projectFor(kT12);
        const std::wstring id = project->GetCurController()->id;
        QCOMPARE(int(project->GetCurController()->UserModes.size()), userModes);
        if (olderFile) {
            // As an older version saved it: no report of the processor.
            QCOMPARE(project->SaveKYRProject(projectPath()), RC_OK);
            QVERIFY(dropReport(controllerFile(id)));
            project = JxKYRProject::LoadKYRProject(projectPath());   // the first goes
            QCOMPARE(int(project->GetCurController()->UserModes.size()), userModes);
        }
        QVERIFY(closeStartClose(project));
        QCOMPARE(int(g_pCurProject->GetCurController()->UserModes.size()), userModes);
        QCOMPARE(readFile(controllerFile(id)).count("<UserMode "), userModes);
    }

    // A processor's limits read before stay when the next connect's limit
    // read is cut: a cut link costs no user modes.
    void cutLimitReadKeepsWhatWasReported()
    {
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kT32, 0));
        emu::setCapabilityBlock(device(), capabilityBlock({{1, 64}, {15, 64}}));
        JxKYRProject *project = projectFor(0);
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        project->ReleaseRetiredControllers();
        QVERIFY(closeStartClose(project));
        project = g_pCurProject;
        QCOMPARE(int(project->GetCurController()->UserModes.size()), 64);

        project->GetCurController()->net->port = m_emulator->port(m_tcp);
        device().addFault(emu::Fault::status(0x23).forCommand(0x61));   // the limit read
        QCOMPARE(project->ConnectCurKYR(), 0x23);
        const JxKYRController *c = project->GetCurController();
        QCOMPARE(int(c->UserModes.size()), 64);
        QCOMPARE(int(c->CurrentMode->m_vecCrop.size()), 64);
        QVERIFY(closeStartClose(project));
    }

    // Names from the processor holding U+0001, U+0007 and U+001B: the
    // records hold U+FFFD in their place, the saved file is XML 1.0 a strict
    // reader takes, and the start reads the same names.
    void controlCharactersInNamesStayXml()
    {
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kT32, 0));
        emu::setSourceTypes(device(), {2, 2, 3});
        emu::putFile(device(), "ALIS", 5, aliasFile("w\\u0001in", "s\\u0007rc", "u\\u001bm"));
        JxKYRProject *project = projectFor(0);
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        project->ReleaseRetiredControllers();
        const JxKYRController *c = project->GetCurController();
        QCOMPARE(q(c->CurrentMode->m_vecWindow[0]->Window_CustName), QString::fromUtf8("w\uFFFDin"));
        QCOMPARE(q(c->CurrentMode->m_vecSource[0]->Source_CustName), QString::fromUtf8("s\uFFFDrc"));
        QCOMPARE(q(c->UserModes[0]->UserMode_CustName), QString::fromUtf8("u\uFFFDm"));
        const std::wstring id = c->id;

        QVERIFY(closeStartClose(project));
        QString why;
        QVERIFY2(strictXml(readFile(controllerFile(id)), why), qPrintable(why));
        const JxKYRController *started = g_pCurProject->GetCurController();
        QCOMPARE(q(started->CurrentMode->m_vecWindow[0]->Window_CustName), QString::fromUtf8("w\uFFFDin"));
        QCOMPARE(q(started->UserModes[0]->UserMode_CustName), QString::fromUtf8("u\uFFFDm"));
    }

    // A processor reporting a grid of 65535 x 65535 cells of 1 x 1: a grid of
    // more cells than the model has output channels is no grid (what the
    // canvas and the layout editor would have worked through cell by cell);
    // one within them stays.
    void gridIsHeldToTheModel_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("channels");   // word 17; 0: the model's 8
        QTest::addColumn<bool>("kept");
        QTest::newRow("65535 x 65535") << 65535 << 65535 << 0 << false;
        QTest::newRow("65535 x 65535, processor says 65535 channels") << 65535 << 65535 << 65535 << false;
        QTest::newRow("4 x 2") << 4 << 2 << 0 << true;
        QTest::newRow("3 x 3") << 3 << 3 << 0 << false;
        QTest::newRow("255 x 257, processor says 65535 channels") << 255 << 257 << 65535 << true;
    }
    void gridIsHeldToTheModel()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, channels);
        QFETCH(bool, kept);
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kT32, 0));
        emu::setCapabilityBlock(device(), capabilityBlock({{17, uint16_t(channels)}}));
        device().writeRegisters(0x56A, {uint8_t(columns), uint8_t(columns >> 8), uint8_t(rows), uint8_t(rows >> 8),
                                        0x01, 0x00, 0x01, 0x00});
        JxKYRProject *project = projectFor(0);
        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        project->ReleaseRetiredControllers();
        const JxKYRModeParas &p = *project->GetCurController()->CurrentMode;
        QCOMPARE(bool(p.m_pOCH), kept);
        if (kept)
            QCOMPARE(QString("%1x%2").arg(p.m_pOCH->OCH_H_Count).arg(p.m_pOCH->OCH_V_Count),
                     QString("%1x%2").arg(columns).arg(rows));
        QVERIFY(closeStartClose(project));
        QCOMPARE(bool(g_pCurProject->GetCurController()->CurrentMode->m_pOCH), kept);
    }
};

QTEST_GUILESS_MAIN(RestartTest)
#include "restart_test.moc"
