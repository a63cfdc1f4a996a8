// The add and edit window dialog against the emulated KYR-T32 (LED
// 1920 x 1080; window 2 closed for the tests, so it is the first free slot):
// the name it shows, the window limits while typing and again at confirm,
// what a confirm sends and reports, a renamed new window's name in the
// processor's name list, and a refused add that leaves no open window behind.

#include "editors_fixture.h"

#include "ui/canvas/Frm_addpic.h"
#include "ui/support/ServiceDoubles.h"

#include "ui_Frm_addpic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>

using editorstest::Calls;
using editorstest::ComboItems;
using editorstest::typeInto;
using editorstest::Utf8;

namespace {

QString Rect(const Ui::Frm_addpic *ui)
{
    return QString("%1,%2 %3x%4").arg(ui->spb_x->value()).arg(ui->spb_y->value()).arg(ui->spb_w->value()).arg(ui->spb_h->value());
}

} // namespace

class AddWindowTest : public QObject
{
    Q_OBJECT

    zfixture::Bench m_bench;
    QPointer<Frm_addpic> m_dialog;
    std::unique_ptr<QSignalSpy> m_added, m_edited, m_named;

    Ui::Frm_addpic *ui() { return m_dialog->form(); }
    JxKYRModeParas &mode() { return *m_bench.ctrl().CurrentMode; }

    void openDialog(int index, bool isNew)
    {
        m_dialog = new Frm_addpic(&m_bench.ctrl(), index);
        m_dialog->initWinPara(isNew);
        m_added = std::make_unique<QSignalSpy>(m_dialog.data(), &Frm_addpic::sendWinData);
        m_edited = std::make_unique<QSignalSpy>(m_dialog.data(), &Frm_addpic::winEdit);
        m_named = std::make_unique<QSignalSpy>(m_dialog.data(), &Frm_addpic::winNameEdit);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
    }

    void confirm()
    {
        QTest::mouseClick(ui()->pushButton_cpmfire, Qt::LeftButton);
        // The processor's answer is waited for on the worker; the dialog
        // closes with it.
        QVERIFY(FinishWorkers());
        QVERIFY2(m_dialog.isNull(), "the dialog closes and deletes itself");
    }

    // The window names of the processor's name list, "2=讲台".
    QStringList storedWindowNames()
    {
        const std::optional<emu::DeviceFile> file = emu::getFile(m_bench.dev(), "ALIS");
        if (!file)
            return {};
        const QJsonObject list = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(file->bytes.data()),
                                                                    int(file->bytes.size())))
                                     .object()
                                     .value("namelist")
                                     .toObject();
        QStringList names;
        for (const QJsonValue &v : list.value("win").toArray())
            names << v.toObject().value("id").toString() + "=" + v.toObject().value("name").toString();
        return names;
    }

private slots:
    void initTestCase() { QVERIFY(editorstest::prepare("")); }

    void init()
    {
        // Window 2 closed: the first free slot.
        QVERIFY(editorstest::startBench(m_bench, "", [](emu::Device &d) { d.writeRegisters(0x914, {0x00, 0x00}); }));
    }

    void cleanup()
    {
        CloseTopLevelWindows();
        m_added.reset();
        m_edited.reset();
        m_named.reset();
        m_bench.stop();
    }

    // Window 2 is the first free slot; its dialog names it "画面3" and shows
    // the slot's rectangle. A width of 5000 is cut to the screen when the
    // field is left, and X moves so the window stays on it. The confirm
    // sends the whole 26-byte record, then the apply.
    void addInFreeSlot()
    {
        uint16_t free = 0;
        QVERIFY(m_bench.ctrl().GetFreeWinIndex(free));
        QCOMPARE(free, uint16_t(2));
        openDialog(free, true);
        QCOMPARE(m_dialog->windowTitle(), Utf8("新增画面"));
        QCOMPARE(ui()->edt_name->text(), Utf8("画面3"));
        QCOMPARE(Rect(ui()), QString("200,200 640x360"));
        QCOMPARE(m_dialog->size(), QSize(250, 260));
        QCOMPARE(m_dialog->windowModality(), Qt::ApplicationModal);
        QVERIFY(m_dialog->testAttribute(Qt::WA_DeleteOnClose));
        typeInto(ui()->spb_w, 5000);
        QCOMPARE(Rect(ui()), QString("0,200 1920x360"));
        SaveArtifact(m_dialog, "add_window");

        confirm();
        const QStringList wire = m_bench.wire();
        QCOMPARE(wire.mid(0, 3), QStringList({"info", "write 914 26", "apply"}));
        QCOMPARE(wire.filter("write").size(), 1);
        // Open, no transparency, rotation or backup, on source 2 (the slot's
        // crop is not in use, so the records show its source), the new
        // rectangle, no black screen or freeze, sound off at 0, two unused words.
        QCOMPARE(zfixture::firstDifference(
                     0x914, testsupport::hex("01 00 00 00 00 00 00 00 02 00 00 00 C8 00 80 07 68 01 00 00 00 00 00 00 00 00"),
                     m_bench.writesAt(0x914).at(0)),
                 QString());
        QCOMPARE(Calls(*m_added), (QList<QVariantList>{{true}}));
        QVERIFY(m_named->isEmpty());
        QCOMPARE(mode().m_vecWindow[2]->Window_Status, uint16_t(1));
        QVERIFY(mode().m_vecWindow[2]->Window_CustName.empty());
    }

    // A new window under a name of its own: the record is sent, then the
    // name reaches the processor's name list "ALIS"; a name the processor
    // refuses is reported as such, and the record keeps the name the
    // processor holds.
    void addUnderANewName_data()
    {
        QTest::addColumn<bool>("nameRefused");
        QTest::newRow("name stored") << false;
        QTest::newRow("name refused") << true;
    }
    void addUnderANewName()
    {
        QFETCH(bool, nameRefused);
        if (nameRefused) {
            emu::FileStoreFaults faults;
            faults.closeAnswer = 1;
            emu::setFileStoreFaults(m_bench.dev(), faults);
        }
        openDialog(2, true);
        ui()->edt_name->setText(Utf8("讲台"));
        confirm();
        QCOMPARE(m_bench.wire().mid(0, 3), QStringList({"info", "write 914 26", "apply"}));
        QVERIFY(m_bench.wire().contains("file open-write"));
        QVERIFY(m_added->isEmpty());
        QCOMPARE(Calls(*m_named), (QList<QVariantList>{{true, !nameRefused}}));
        QCOMPARE(QString::fromStdWString(mode().m_vecWindow[2]->Window_CustName),
                 nameRefused ? QString() : Utf8("讲台"));
        QCOMPARE(storedWindowNames().contains(Utf8("2=讲台")), !nameRefused);
    }

    // The processor refuses the record: the slot is closed again with its
    // old values, so no window stays open that the processor does not have.
    void refusedAddLeavesTheSlotFree()
    {
        const JxKYRWindow before = *mode().m_vecWindow[2];
        m_bench.refuseWritesAt(0x914, 9);
        openDialog(2, true);
        typeInto(ui()->spb_x, 100);
        ui()->edt_name->setText(Utf8("讲台"));
        confirm();
        QCOMPARE(Calls(*m_added), (QList<QVariantList>{{false}}));
        QVERIFY(m_named->isEmpty());
        const JxKYRWindow &after = *mode().m_vecWindow[2];
        QCOMPARE(after.Window_Status, uint16_t(0));
        QCOMPARE(QString("%1,%2 %3x%4").arg(after.Window_X).arg(after.Window_Y).arg(after.Window_W).arg(after.Window_H),
                 QString("%1,%2 %3x%4").arg(before.Window_X).arg(before.Window_Y).arg(before.Window_W).arg(before.Window_H));
        QVERIFY(after.Window_CustName.empty());
        QVERIFY(m_bench.wire().filter("file").isEmpty());
    }

    // Each field, left after typing, brings its axis into the window limits
    // of the 1920 x 1080 screen (window 1 starts at 100,100 960x540).
    void limitsWhileTyping_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("x beyond the screen") << "x" << 1900 << "1856,100 64x540";
        QTest::newRow("width beyond the screen") << "w" << 5000 << "0,100 1920x540";
        QTest::newRow("width beyond 16 bits") << "w" << 70000 << "0,100 1920x540";
        QTest::newRow("y beyond the screen") << "y" << 1070 << "100,1016 960x64";
        QTest::newRow("height beyond the screen") << "h" << 2000 << "100,0 960x1080";
        QTest::newRow("within the screen") << "w" << 800 << "100,100 800x540";
    }
    void limitsWhileTyping()
    {
        QFETCH(QString, field);
        QFETCH(int, typed);
        QFETCH(QString, shown);
        openDialog(1, false);
        QSpinBox *spin = field == "x" ? ui()->spb_x : field == "y" ? ui()->spb_y : field == "w" ? ui()->spb_w : ui()->spb_h;
        typeInto(spin, typed);
        QCOMPARE(Rect(ui()), shown);
        QCOMPARE(m_bench.dev().requestCount(), size_t(0));
    }

    // Values that were never left (or a size below the smallest window) are
    // brought into the limits at confirm, before anything is sent.
    void limitsAtConfirm()
    {
        openDialog(2, true);
        ui()->edt_name->setFocus();
        ui()->spb_x->setValue(1500);
        ui()->spb_w->setValue(800);
        ui()->spb_h->setValue(0);
        confirm();
        const std::vector<uint8_t> record = m_bench.writesAt(0x914).at(0);
        // 1120,200 800x64
        QCOMPARE(QString::fromStdString(testsupport::toHex(record.data() + 10, 8)), QString("60 04 C8 00 20 03 40 00"));
    }

    // Editing window 1 ("会议室"): the name shown is its own; the confirm
    // sends the name and the rectangle. A refused rectangle reports the
    // edit as failed even when the name changed.
    void editWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("named");
        QTest::newRow("name kept") << Utf8("会议室") << false << "true" << "";
        QTest::newRow("renamed") << Utf8("大厅") << false << "" << "true true";
        QTest::newRow("renamed, rectangle refused") << Utf8("大厅") << true << "false" << "";
    }
    void editWindow()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QFETCH(QString, edited);
        QFETCH(QString, named);
        if (refused)
            m_bench.refuseWritesAt(0x904, 9);
        openDialog(1, false);
        QCOMPARE(m_dialog->windowTitle(), Utf8("编辑画面：2"));
        QCOMPARE(ui()->edt_name->text(), Utf8("会议室"));
        typeInto(ui()->spb_y, 300);
        ui()->edt_name->setText(name);
        confirm();
        QCOMPARE(m_bench.writesAt(0x904).size(), size_t(1));
        QCOMPARE(QString::fromStdString(testsupport::toHex(m_bench.writesAt(0x904).at(0))),
                 QString("64 00 2C 01 C0 03 1C 02"));   // 100,300 960x540
        QVERIFY(m_added->isEmpty());
        QStringList got;
        for (const QVariantList &c : *m_edited)
            got << (c.at(0).toBool() ? "true" : "false");
        QCOMPARE(got.join(" "), edited);
        got.clear();
        for (const QVariantList &c : *m_named)
            got << (c.at(0).toBool() ? "true" : "false") << (c.at(1).toBool() ? "true" : "false");
        QCOMPARE(got.join(" "), named);
        QCOMPARE(QString::fromStdWString(mode().m_vecWindow[1]->Window_CustName), name);
    }

    // A record or rectangle whose answer says it failed: lost with the link
    // (nothing read since), the window stays as it was; taken by the
    // processor all the same (as when only the answer is lost), the re-read
    // shows it, and the window is as the processor has it. A new window's
    // name, never sent, is not kept.
    void writeNotAnswered_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("taken");
        QTest::newRow("add, link drops") << true << false;
        QTest::newRow("add, taken, answer says failed") << true << true;
        QTest::newRow("edit, link drops") << false << false;
        QTest::newRow("edit, taken, answer says failed") << false << true;
    }
    void writeNotAnswered()
    {
        QFETCH(bool, isNew);
        QFETCH(bool, taken);
        const int index = isNew ? 2 : 1;
        const JxKYRWindow before = *mode().m_vecWindow[index];
        if (taken)
            m_bench.dev().addFault(emu::Fault::status(1).forCommand(0x60).always());
        else
            m_bench.dev().addFault(emu::Fault::dropConnection().forCommand(0x60).always());
        openDialog(index, isNew);
        typeInto(ui()->spb_y, 300);
        if (isNew)
            ui()->edt_name->setText(Utf8("讲台"));
        confirm();
        QCOMPARE(Calls(isNew ? *m_added : *m_edited), (QList<QVariantList>{{false}}));
        const JxKYRWindow &after = *mode().m_vecWindow[index];
        QCOMPARE(after.Window_Y, taken ? uint16_t(300) : before.Window_Y);
        QCOMPARE(after.Window_Status, taken ? uint16_t(1) : before.Window_Status);
        QCOMPARE(after.Window_CustName, before.Window_CustName);
    }

    // A window without a name of its own shows "画面" and its number; a
    // confirm that leaves the field alone does not store that text.
    void unnamedWindowKeepsNoName()
    {
        openDialog(0, false);
        QCOMPARE(ui()->edt_name->text(), Utf8("画面1"));
        confirm();
        QCOMPARE(Calls(*m_edited), (QList<QVariantList>{{true}}));
        QVERIFY(mode().m_vecWindow[0]->Window_CustName.empty());
    }

    // Cancel closes without touching the record or the processor.
    void cancel()
    {
        openDialog(2, true);
        typeInto(ui()->spb_x, 100);
        QTest::mouseClick(ui()->pushButton_cancel, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_dialog.isNull());
        QCOMPARE(mode().m_vecWindow[2]->Window_Status, uint16_t(0));
        QCOMPARE(m_bench.dev().requestCount(), size_t(0));
    }
};

QTEST_MAIN(AddWindowTest)
#include "addwindow_test.moc"
