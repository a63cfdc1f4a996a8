// User modes and custom names of a fourth-family controller against the
// emulator (fixtures/emulator/zprocessor.txt: slots 0 and 2 stored, slot 1
// marked 0xAAAB, the rest empty; "ALIS" naming source 0, user mode 0,
// window 1 and crop 2). What the processor received, what its slots and
// name file hold afterwards, and what the local copies hold.

#include "zcontroller_fixture.h"

#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

const QString kEmptyForm = "empty len 2 ram 380 FF FF 00 00 00 00 00 00";

// The 1760 data bytes of a local copy.
std::vector<uint8_t> localData(const JxKYRUserMode &u)
{
    return std::vector<uint8_t>(u.UserMode_Data.begin() + 2, u.UserMode_Data.begin() + 2 + 1760);
}

} // namespace

class ZUserModesTest : public QObject
{
    Q_OBJECT

    zfixture::Bench m_bench;
    JxZController *m_ctrl = nullptr;

    emu::Device &dev() { return m_bench.dev(); }
    QStringList wire() { return m_bench.wire(); }

    std::unique_ptr<JxZFunc> open() { return m_bench.open(); }

    // The local copies made to follow the processor's slots.
    void readSlots()
    {
        auto func = open();
        QCOMPARE(m_ctrl->ReadUserModes(func.get()), RC_OK);
        dev().clearLog();
        emu::clearUserModeCommits(dev());
    }

    QString aliasText()
    {
        const auto file = emu::getFile(dev(), "ALIS");
        return file ? QString::fromUtf8(reinterpret_cast<const char *>(file->bytes.data()), int(file->bytes.size()))
                    : QString("(none)");
    }

private slots:
    void initTestCase() { QVERIFY(zfixture::loadShippedCatalogue()); }

    void init()
    {
        SetSleepScalePercent(0);
        QVERIFY(m_bench.start());
        m_ctrl = &m_bench.ctrl();
    }

    void cleanup()
    {
        m_bench.stop();
        SetSleepScalePercent(0);
    }

    // ---- storing the live setup -----------------------------------------------------------------

    // The trigger, the apply, the wait, the slot read back. Within the wait
    // the slot holds the live setup; a processor still storing after it shows
    // the slot as it was: empty gives 7113, a slot that held a mode reads as
    // that mode.
    void saveUserMode_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("waitPercent");   // of the 1500 ms wait
        QTest::addColumn<int>("storeDelay");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("local");     // "live", "before" or "empty"
        QTest::newRow("no store delay") << 2 << 0 << 0 << 0 << "live";
        QTest::newRow("stored within the wait") << 2 << 20 << 50 << 0 << "live";
        QTest::newRow("still storing, slot empty before") << 2 << 0 << 400 << RC_USERMODE_NOT_STORED << "empty";
        QTest::newRow("still storing, slot held a mode") << 0 << 0 << 400 << 0 << "before";
    }
    void saveUserMode()
    {
        QFETCH(int, index);
        QFETCH(int, waitPercent);
        QFETCH(int, storeDelay);
        QFETCH(int, result);
        QFETCH(QString, local);
        if (index == 2)
            emu::clearUserMode(dev(), 2);
        const std::vector<uint8_t> before = emu::userModeData(dev(), uint16_t(index));
        const std::vector<uint8_t> live = dev().readRegisters(0x380, 1760);
        emu::setUserModeStoreDelay(dev(), storeDelay);
        SetSleepScalePercent(uint32_t(waitPercent));
        dev().clearLog();

        QCOMPARE(m_ctrl->SaveUserMode(uint16_t(index)), result);
        const QString slot = QString::number(0x1000 * (index + 1), 16);
        QStringList expected{"info", QString("write 364 2 = %1 00").arg(index + 1, 2, 16, QChar('0')), "apply",
                             "read " + slot + " 2"};
        if (local != "empty")
            expected << "read " + QString::number(0x1000 * (index + 1) + 2, 16) + " 1024"
                     << "read " + QString::number(0x1000 * (index + 1) + 0x402, 16) + " 736";
        QCOMPARE(wire(), expected);

        const JxKYRUserMode &u = *m_ctrl->UserModes[size_t(index)];
        if (local == "empty") {
            QCOMPARE(zfixture::userMode(u), kEmptyForm);
        } else {
            QCOMPARE(zfixture::userMode(u).left(24), QString("stored len 1762 ram 380 "));
            QVERIFY(localData(u) == (local == "live" ? live : before));
        }
        // The processor does store the setup in the end.
        QTRY_COMPARE_WITH_TIMEOUT(emu::pendingUserModeCopies(dev()), size_t(0), 3000);
        QCOMPARE(emu::userModeMark(dev(), uint16_t(index)), emu::kUserModeMarkStored);
        QVERIFY(emu::userModeData(dev(), uint16_t(index)) == live);
    }

    // 7002 and 7110 come before any transport; a refused trigger write ends
    // the operation before the wait, a refused read after it.
    void saveUserModeFailures()
    {
        m_ctrl->Connected = false;
        QCOMPARE(m_ctrl->SaveUserMode(0), RC_NOT_CONNECTED);
        m_ctrl->Connected = true;
        QCOMPARE(m_ctrl->SaveUserMode(32), RC_USERMODE_INDEX);
        QCOMPARE(dev().requestCount(), size_t(0));

        dev().addFault(emu::Fault::status(9).forCommand(0x60));
        QCOMPARE(m_ctrl->SaveUserMode(3), 9);
        QCOMPARE(wire(), (QStringList{"info", "write 364 2 = 04 00"}));
        QCOMPARE(emu::userModeMark(dev(), 3), uint16_t(0));

        dev().clearLog();
        dev().addFault(emu::Fault::status(8).forCommand(0x61));
        const QString before = zfixture::userMode(*m_ctrl->UserModes[3]);
        QCOMPARE(m_ctrl->SaveUserMode(3), 8);
        QCOMPARE(wire(), (QStringList{"info", "write 364 2 = 04 00", "apply", "read 4000 2"}));
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[3]), before);
    }

    // ---- recalling a slot ------------------------------------------------------------------------

    void recallUserMode()
    {
        // Slot 1 is not stored (mark 0xAAAB): nothing is sent.
        QCOMPARE(m_ctrl->RecallUserMode(1), RC_USERMODE_EMPTY);
        QCOMPARE(wire(), (QStringList{"info", "read 2000 2"}));
        QCOMPARE(m_ctrl->UserMode_Ord, uint16_t(0));
        QCOMPARE(QString::fromStdString(testsupport::toHex(dev().readRegisters(0x362, 2))), QString("02 00"));

        // Slot 2 is: the trigger goes out, and the current mode is taken from
        // the stored image (EDID of source 0 1024 x 768 at 60), not read back,
        // so the live signal in the record stays.
        JxKYRModeParas &p = *m_ctrl->CurrentMode;
        p.m_vecSource[0]->Signal_W = 1280, p.m_vecSource[0]->Signal_H = 720, p.m_vecSource[0]->Signal_Freq = 50;
        dev().clearLog();
        QCOMPARE(m_ctrl->RecallUserMode(2), RC_OK);
        QCOMPARE(wire(), (QStringList{"info", "read 3000 2", "read 3002 1024", "read 3402 736", "write 362 2 = 03 00",
                                      "apply"}));
        QCOMPARE(m_ctrl->UserMode_Ord, uint16_t(3));
        QCOMPARE(zfixture::source(p, 0), QString("id0 edid 1024x768@60 live 1280x720@50"));
        QCOMPARE(QString::fromStdString(testsupport::toHex(dev().readRegisters(0x380, 6))), QString("00 04 00 03 3C 00"));

        m_ctrl->Connected = false;
        QCOMPARE(m_ctrl->RecallUserMode(2), RC_NOT_CONNECTED);
        m_ctrl->Connected = true;
        dev().clearLog();
        QCOMPARE(m_ctrl->RecallUserMode(32), RC_USERMODE_INDEX);
        QCOMPARE(dev().requestCount(), size_t(0));
        dev().addFault(emu::Fault::status(4).forCommand(0x60));
        QCOMPARE(m_ctrl->RecallUserMode(0), 4);
        QCOMPARE(m_ctrl->UserMode_Ord, uint16_t(3));
    }

    // ---- emptying slots --------------------------------------------------------------------------

    // Each listed slot is emptied on the processor and locally; an index
    // beyond the list is remembered and skipped; one commit follows.
    void deleteUserModes()
    {
        emu::storeUserMode(dev(), 1, {0x11});
        emu::storeUserMode(dev(), 3, {0x33});
        readSlots();
        QCOMPARE(m_ctrl->DeleteUserModes({1, 99, 3}), RC_USERMODE_INDEX);
        QCOMPARE(wire(), (QStringList{"info", "write 2000 2 = FF FF", "write 4000 2 = FF FF", "commit user modes"}));
        QCOMPARE(emu::userModeCommitsText(dev()), std::string("[1:ffff 3:ffff]"));
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[1]), kEmptyForm);
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[3]), kEmptyForm);
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[0]).left(6), QString("stored"));
        QCOMPARE(emu::userModeMark(dev(), 0), emu::kUserModeMarkStored);

        dev().clearLog();
        QCOMPARE(m_ctrl->DeleteUserModes({}), RC_OK);
        m_ctrl->Connected = false;
        QCOMPARE(m_ctrl->DeleteUserModes({0}), RC_NOT_CONNECTED);
        QCOMPARE(m_ctrl->DeleteUserMode(0), RC_NOT_CONNECTED);
        QCOMPARE(m_ctrl->ClearUserModes(), RC_NOT_CONNECTED);
        m_ctrl->Connected = true;
        QCOMPARE(m_ctrl->DeleteUserMode(32), RC_USERMODE_INDEX);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // The commit follows the slot write in every case, and its error comes first.
    void deleteUserMode_data()
    {
        QTest::addColumn<int>("writeStatus");
        QTest::addColumn<int>("commitStatus");
        QTest::addColumn<int>("result");
        QTest::newRow("both succeed") << 0 << 0 << 0;
        QTest::newRow("write refused") << 5 << 0 << 5;
        QTest::newRow("commit refused") << 0 << 6 << 6;
        QTest::newRow("both refused") << 5 << 6 << 6;
    }
    void deleteUserMode()
    {
        QFETCH(int, writeStatus);
        QFETCH(int, commitStatus);
        QFETCH(int, result);
        readSlots();
        if (writeStatus)
            m_bench.refuseWritesAt(0x1000, uint8_t(writeStatus));
        if (commitStatus)
            dev().addFault(emu::Fault::status(uint8_t(commitStatus)).forCommand(0xA0));
        QCOMPARE(m_ctrl->DeleteUserMode(0), result);
        QCOMPARE(wire(), (QStringList{"info", "write 1000 2 = FF FF", "commit user modes"}));
        // The local copy follows a write that succeeded, whatever the commit says.
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[0]).left(6), QString(writeStatus ? "stored" : "empty "));
        QCOMPARE(emu::userModeMark(dev(), 0), writeStatus ? emu::kUserModeMarkStored : emu::kUserModeMarkEmpty);
    }

    // Every slot is emptied; a refused slot keeps its local copy, the loop
    // goes on, and the last failure is the result.
    void clearUserModes()
    {
        readSlots();
        m_bench.refuseWritesAt(0x3000, 7);
        QCOMPARE(m_ctrl->ClearUserModes(), 7);
        const QStringList w = wire();
        QCOMPARE(w.size(), 1 + 32 + 1);
        QCOMPARE(w.at(3), QString("write 3000 2 = FF FF"));
        QCOMPARE(w.last(), QString("commit user modes"));
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[0]), kEmptyForm);
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[2]).left(6), QString("stored"));
        QCOMPARE(emu::userModeMark(dev(), 0), emu::kUserModeMarkEmpty);
        QCOMPARE(emu::userModeMark(dev(), 2), emu::kUserModeMarkStored);
        QCOMPARE(emu::userModeCommits(dev()).size(), size_t(1));
        QCOMPARE(emu::userModeCommits(dev())[0].written.size(), size_t(31));

        m_ctrl->UserModes.clear();
        dev().clearLog();
        QCOMPARE(m_ctrl->ClearUserModes(), RC_OK);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // ---- writing slots from the local copies ---------------------------------------------------

    // A stored copy goes out behind a cleared mark, the mark last, then the
    // commit; the stage names the user mode.
    void writeUserMode()
    {
        readSlots();
        JxKYRUserMode &u = *m_ctrl->UserModes[5];
        u.SetData(m_ctrl->UserModes[0]->UserMode_Data.data(), 1762);
        u.UserMode_Status = true;
        u.UserMode_RAMAddr = 0x380;
        auto func = open();
        QCOMPARE(m_ctrl->WriteUserMode(func.get(), 5), RC_OK);
        QCOMPARE(wire(), (QStringList{"write 6000 1024", "write 6400 738", "write 6000 2 = AA AA", "commit user modes"}));
        QCOMPARE(QString::fromStdString(testsupport::toHex(m_bench.writesAt(0x6000).at(0).data(), 8)),
                 QString("00 00 00 05 D0 02 3C 00"));
        QVERIFY(emu::userModeData(dev(), 5) == localData(u));
        QCOMPARE(emu::userModeCommitsText(dev()), std::string("[5:aaaa]"));
        QCOMPARE(LoadProgress(m_ctrl->Progress.stage), STEP_WRITE_USER_MODE);
        QCOMPARE(LoadProgress(m_ctrl->Progress.stepArg), uint16_t(6));

        QCOMPARE(m_ctrl->WriteUserMode(func.get(), 32), RC_USERMODE_INDEX);
        QCOMPARE(m_ctrl->WriteUserMode(nullptr, 0), RC_NO_INTERFACE);
    }

    // A marked image of the wrong length or base is refused with 7111 before
    // anything is sent: the processor's slot and the local copy stay as they
    // were. WriteUserModes goes on with the other slots and commits.
    void malformedImage_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("ram");
        QTest::newRow("short marked image") << 100 << 0x380;
        QTest::newRow("wrong base") << 1762 << 0;
    }
    void malformedImage()
    {
        QFETCH(int, length);
        QFETCH(int, ram);
        readSlots();
        JxKYRUserMode &u = *m_ctrl->UserModes[2];   // stored on the processor
        u.SetData(m_ctrl->UserModes[0]->UserMode_Data.data(), size_t(length));
        u.UserMode_RAMAddr = uint32_t(ram);
        const QString localBefore = zfixture::userMode(u);
        const std::vector<uint8_t> slotBefore = emu::userModeData(dev(), 2);
        auto func = open();

        QCOMPARE(m_ctrl->WriteUserMode(func.get(), 2), RC_USERMODE_IMAGE);
        QCOMPARE(dev().requestCount(), size_t(0));

        // All slots: slot 1's copy of length 1 becomes the empty form, slot 2 is skipped.
        m_ctrl->UserModes[1]->SetData(testsupport::hex("AA").data(), 1);
        QCOMPARE(m_ctrl->WriteUserModes(func.get()), RC_USERMODE_IMAGE);
        const QStringList w = wire();
        QVERIFY(w.contains("write 2000 2 = FF FF"));
        QVERIFY(!w.filter(QRegularExpression("^write 3")).size());
        QCOMPARE(w.last(), QString("commit user modes"));
        QCOMPARE(zfixture::userMode(*m_ctrl->UserModes[1]), kEmptyForm);
        QCOMPARE(zfixture::userMode(u), localBefore);
        QCOMPARE(emu::userModeMark(dev(), 2), emu::kUserModeMarkStored);
        QVERIFY(emu::userModeData(dev(), 2) == slotBefore);
        QCOMPARE(emu::userModeMark(dev(), 0), emu::kUserModeMarkStored);
    }

    void writeUserModesGuards()
    {
        QCOMPARE(m_ctrl->WriteUserModes(nullptr), RC_NO_INTERFACE);
        m_ctrl->UserModes.clear();
        QCOMPARE(m_ctrl->WriteUserModes(nullptr), RC_OK);
    }

    // ---- custom names ---------------------------------------------------------------------------

    // The whole list in one document: every item, unnamed ones "off"; names
    // are UTF-8 on the wire, characters beyond Latin-1 escaped.
    void writeCustomNames()
    {
        JxKYRModeParas &p = *m_ctrl->CurrentMode;
        p.m_vecSource.resize(1);
        p.m_vecSource[0]->Source_ID = 3;
        p.m_vecSource[0]->Source_CustName = L"PC";
        p.m_vecCrop.resize(1);
        p.m_vecWindow.resize(1);
        p.m_vecWindow[0]->Window_CustName = L"主画面";
        m_ctrl->UserModes.resize(1);
        m_ctrl->UserModes[0]->UserMode_CustName = L"Café";
        auto func = open();
        QCOMPARE(m_ctrl->WriteKYRCustNames(func.get()), RC_OK);
        const auto file = emu::getFile(dev(), "ALIS");
        QVERIFY(file);
        // "é" goes out as its two UTF-8 bytes, the CJK name as \u escapes.
        const std::string expected =
            "{\"filename\":\"alias.json\",\"namelist\":{\"source\":[{\"id\":\"3\",\"valid\":\"on\",\"name\":\"PC\"}],"
            "\"usermode\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"Caf\xC3\xA9\"}],"
            "\"win\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"\\u4E3B\\u753B\\u9762\"}],"
            "\"crop\":[{\"id\":\"0\",\"valid\":\"off\",\"name\":\"\"}]}}\n";
        QCOMPARE(std::string(file->bytes.begin(), file->bytes.end()), expected);
        QCOMPARE(file->type, uint8_t(5));

        QCOMPARE(m_ctrl->WriteKYRCustNames(nullptr), RC_NO_INTERFACE);
        // Without a current mode only the user modes are named; with none of
        // those either there is nothing to write.
        m_ctrl->CurrentMode.reset();
        dev().clearLog();
        QCOMPARE(m_ctrl->WriteKYRCustNames(func.get()), RC_OK);
        QCOMPARE(aliasText(), QString("{\"filename\":\"alias.json\",\"namelist\":"
                                      "{\"usermode\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"Café\"}]}}\n"));
        m_ctrl->UserModes.clear();
        dev().clearLog();
        QCOMPARE(m_ctrl->WriteKYRCustNames(func.get()), RC_NOTHING_TO_WRITE);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // Renaming one window: the processor's list is read first and written
    // back whole only when the name changed; a missing list is replaced by
    // the local one; a name in it that is not UTF-8 goes back byte for byte;
    // a file that is no name list at all is replaced only once the operator
    // agreed (1012 and nothing written before); a list whose read the
    // processor refuses is left alone, with the names given elsewhere.
    void renameWindow_data()
    {
        QTest::addColumn<QString>("file");   // "fixture", "missing", "bad", "garbage" or "refused"
        QTest::addColumn<bool>("agreed");    // the operator agreed to replace a file that is no list
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("names");   // read back from the processor afterwards
        const QString bad = QString(2, QChar(0xFFFD));
        // Window 2 is not in the processor's list: it has no name there.
        QTest::newRow("new name") << "fixture" << false << 2 << "主画面" << 0 << true
                                  << "s0=PC u0=Morning w1=会议室 w2=主画面 c2=Left";
        QTest::newRow("changed name") << "fixture" << false << 1 << "大厅" << 0 << true
                                      << "s0=PC u0=Morning w1=大厅 c2=Left";
        QTest::newRow("same name") << "fixture" << false << 1 << "会议室" << 0 << false
                                   << "s0=PC u0=Morning w1=会议室 c2=Left";
        QTest::newRow("no name for an unnamed window") << "fixture" << false << 2 << "" << 0 << false << "";
        QTest::newRow("no list yet") << "missing" << false << 2 << "主画面" << 0 << true << "w2=主画面";
        QTest::newRow("a name not UTF-8") << "bad" << false << 2 << "主画面" << 0 << true << "w1=" + bad + " w2=主画面";
        QTest::newRow("a name not UTF-8, renamed") << "bad" << false << 1 << "大厅" << 0 << true << "w1=大厅";
        QTest::newRow("no name list, kept") << "garbage" << false << 2 << "主画面" << RC_NAME_FILE_UNREADABLE << false
                                            << "";
        QTest::newRow("no name list, replaced") << "garbage" << true << 2 << "主画面" << 0 << true << "w2=主画面";
        QTest::newRow("list read refused") << "refused" << false << 2 << "主画面" << 0x30 << false << "";
    }
    void renameWindow()
    {
        QFETCH(QString, file);
        QFETCH(bool, agreed);
        QFETCH(int, window);
        QFETCH(QString, name);
        QFETCH(int, result);
        QFETCH(bool, written);
        QFETCH(QString, names);
        const std::string notUtf8 = "\"name\":\"\xC0\xAF\"";
        if (file == "missing")
            emu::removeFile(dev(), "ALIS");
        if (file == "bad") {
            const std::string text = "{\"filename\":\"alias.json\",\"namelist\":{\"win\":[{\"id\":\"1\",\"valid\":\"on\","
                                     + notUtf8 + "}]}}\n";
            emu::putFile(dev(), "ALIS", 5, std::vector<uint8_t>(text.begin(), text.end()));
        }
        if (file == "garbage")
            emu::putFile(dev(), "ALIS", 5, testsupport::hex("50 49 4E 47 00 FF"));
        if (file == "refused")
            dev().addFault(emu::Fault::status(0x30).forCommand(emu::kFileCommand));
        const QString before = aliasText();
        m_ctrl->CurrentMode->m_vecWindow[size_t(window)]->Window_CustName = name.toStdWString();
        m_ctrl->ReplaceNameFile = agreed;
        auto func = open();

        QCOMPARE(m_ctrl->WriteKYRCustName(func.get(), 2, uint16_t(window)), result);
        QCOMPARE(wire().contains("file open-read"), true);
        QCOMPARE(wire().contains("file open-write"), written);
        QCOMPARE(m_ctrl->CurrentMode->m_vecWindow[size_t(window)]->Window_CustName, name.toStdWString());
        QCOMPARE(m_ctrl->NameFileUnreadable, file == "garbage" && !agreed);
        if (!written) {
            QCOMPARE(aliasText(), before);
            return;
        }
        const auto bytes = emu::getFile(dev(), "ALIS")->bytes;
        const std::string raw(bytes.begin(), bytes.end());
        // The name that is not UTF-8 is the processor's as it was, unless
        // it was the one renamed; everything else is UTF-8.
        QCOMPARE(raw.find(notUtf8) != std::string::npos, file == "bad" && window != 1);
        if (file != "bad" || window == 1)
            QCOMPARE(QString::fromUtf8(raw.data(), int(raw.size())).toUtf8(), QByteArray::fromStdString(raw));
        if (window == 2)
            QVERIFY(raw.find(R"({"id":"2","valid":"on","name":"\u4E3B\u753B\u9762"})") != std::string::npos);
        auto reader = zfixture::t32Controller(false);
        QCOMPARE(reader->ReadKYRCustNames(func.get()), RC_OK);
        QCOMPARE(zfixture::names(*reader), names);
    }

    // A file that is no name list, found by the connect's read: the names
    // show their defaults; the whole list is written over it only once the
    // operator agreed, and then reads back as written.
    void nameFileThatIsNoList()
    {
        emu::putFile(dev(), "ALIS", 5, testsupport::hex("50 49 4E 47 00 FF"));
        m_ctrl->CurrentMode->m_vecWindow[1]->Window_CustName = L"旧名";
        auto func = open();
        QCOMPARE(m_ctrl->ReadKYRCustNames(func.get()), RC_NAME_FILE_UNREADABLE);
        QCOMPARE(JxKYRController::NameReadResult(RC_NAME_FILE_UNREADABLE), RC_OK);
        QVERIFY(m_ctrl->NameFileUnreadable);
        QCOMPARE(zfixture::names(*m_ctrl), QString());

        m_ctrl->CurrentMode->m_vecWindow[1]->Window_CustName = L"大厅";
        dev().clearLog();
        QCOMPARE(m_ctrl->WriteKYRCustNames(func.get()), RC_NAME_FILE_UNREADABLE);
        QCOMPARE(dev().requestCount(), size_t(0));
        m_ctrl->ReplaceNameFile = true;
        QCOMPARE(m_ctrl->WriteKYRCustNames(func.get()), RC_OK);
        QVERIFY(!m_ctrl->NameFileUnreadable && !m_ctrl->ReplaceNameFile);
        auto reader = zfixture::t32Controller(false);
        QCOMPARE(reader->ReadKYRCustNames(func.get()), RC_OK);
        QCOMPARE(zfixture::names(*reader), QString("w1=大厅"));
    }

    // The item is looked up before anything is sent, and again after the read.
    void renameLookups_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("withMode");
        QTest::addColumn<int>("result");
        QTest::newRow("source id no source has") << 0 << 9 << true << RC_SOURCE_NOT_FOUND;
        QTest::newRow("user mode beyond the list") << 1 << 32 << true << RC_USERMODE_INDEX;
        QTest::newRow("window beyond the list") << 2 << 16 << true << RC_WINDOW_INDEX;
        QTest::newRow("crop beyond the list") << 3 << 32 << true << RC_CROP_INDEX;
        QTest::newRow("unknown kind") << 4 << 0 << true << RC_NAME_KIND;
        QTest::newRow("negative kind") << -1 << 0 << true << RC_NAME_KIND;
        QTest::newRow("source without a mode") << 0 << 0 << false << RC_NOTHING_TO_WRITE;
        QTest::newRow("window without a mode") << 2 << 0 << false << RC_NOTHING_TO_WRITE;
        QTest::newRow("crop without a mode") << 3 << 0 << false << RC_NOTHING_TO_WRITE;
    }
    void renameLookups()
    {
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(bool, withMode);
        QFETCH(int, result);
        if (!withMode)
            m_ctrl->CurrentMode.reset();
        auto func = open();
        QCOMPARE(m_ctrl->WriteKYRCustName(func.get(), int16_t(kind), uint16_t(index)), result);
        QCOMPARE(dev().requestCount(), size_t(0));
        QCOMPARE(m_ctrl->WriteKYRCustName(nullptr, int16_t(kind), uint16_t(index)), RC_NO_INTERFACE);
    }

    // A source is named by its Source_ID; a user mode's new name reaches the
    // processor without losing the names it holds.
    void renameSourceAndUserMode()
    {
        JxKYRModeParas &p = *m_ctrl->CurrentMode;
        p.m_vecSource[7]->Source_ID = 40;
        p.m_vecSource[7]->Source_CustName = L"Cam";
        m_ctrl->UserModes[4]->UserMode_CustName = L"Evening";
        auto func = open();
        QCOMPARE(m_ctrl->WriteKYRCustName(func.get(), 0, 40), RC_OK);
        QCOMPARE(m_ctrl->WriteKYRCustName(func.get(), 1, 4), RC_OK);
        auto reader = zfixture::t32Controller(false);
        reader->CurrentMode->m_vecSource[7]->Source_ID = 40;
        QCOMPARE(reader->ReadKYRCustNames(func.get()), RC_OK);
        QCOMPARE(zfixture::names(*reader), QString("s0=PC s7=Cam u0=Morning u4=Evening w1=会议室 c2=Left"));
    }
};

QTEST_GUILESS_MAIN(ZUserModesTest)
#include "zusermodes_test.moc"
