// What becomes of the field being typed in when a dialog goes, in every
// dialog whose fields take effect as their edit finishes (连接设置, 画面布局,
// 添加画面, 修改截取, EDID and the two LED screen dialogs), each opened from
// the main window on the demo processor with the start-up's dialog
// behaviour installed, a value typed over what its field showed:
// - Escape closes the dialog with one press and applies nothing: the field
//   never finishes its edit, the processor hears no request and the
//   controller's records are as they were;
// - the title bar's close finishes the edit while the dialog still shows, so
//   the close decides on what was typed (a port typed into 连接设置 is a
//   changed setting: the processor is not connected any more).

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/common/UiText.h"
#include "ui/connection/Frm_connectpara.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/DemoProcessor.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/WindowTests.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_Frm_connectpara.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPointer>
#include <QSpinBox>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>
#include <string>

class FieldAtCloseTest;

namespace {

QWidget *ShownWindowOf(const QString &className)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && QLatin1String(top->metaObject()->className()) == className)
            return top;
    return nullptr;
}

QVariant ValueOf(const QWidget *field)
{
    return field->metaObject()->userProperty().read(field);
}

// A value the field can hold that is not value: one less (or one more at
// its minimum).
QString OtherValue(const QWidget *field, const QVariant &value)
{
    if (const auto *spin = qobject_cast<const QSpinBox *>(field)) {
        const int v = value.toInt();
        return QString::number(v > spin->minimum() ? v - 1 : v + 1);
    }
    return QString::number(value.toString().toInt() + 1);
}

// One dialog of the table: how the operator opens it, the field typed into
// and what is typed there.
struct FieldDialog
{
    const char *className;
    const char *field;
    std::function<void(FieldAtCloseTest &)> open;
    std::function<QString(FieldAtCloseTest &)> typed;
};

} // namespace

class FieldAtCloseTest : public QObject
{
    Q_OBJECT

public:
    uitest::DemoProcessor demo;
    std::unique_ptr<MainWindow> window;

    JxKYRController *ctrl() { return g_pProject ? g_pProject->GetCurController() : nullptr; }
    emu::Device &dev() { return demo.processor.dev(); }

    void clickTreeRow(int source, int crop = -1)
    {
        QAbstractItemModel *model = window->form()->treeView->model();
        const QModelIndex parent = model->index(source, 0);
        window->on_treeView_clicked(crop < 0 ? parent : model->index(crop, 0, parent));
    }

    static const std::vector<FieldDialog> &dialogs()
    {
        static const std::vector<FieldDialog> table = {
            {"Frm_connectpara", "edt_net_port", [](FieldAtCloseTest &t) { t.window->configconnect(); },
             [](FieldAtCloseTest &t) { return QString::number(t.demo.processor.tcpPort() + 1); }},
            {"PictureLayout", "spinBox_Win_X", [](FieldAtCloseTest &t) { t.window->slot_Editpic(); },
             [](FieldAtCloseTest &) { return QStringLiteral("64"); }},
            {"Frm_addpic", "spb_x", [](FieldAtCloseTest &t) { t.window->slot_addpic(); },
             [](FieldAtCloseTest &) { return QStringLiteral("60000"); }},
            {"Frm_inputcrop", "spinBox_X",
             [](FieldAtCloseTest &t) {
                 t.clickTreeRow(0, 0);
                 t.window->slot_modifycrop();
             },
             [](FieldAtCloseTest &) { return QStringLiteral("60000"); }},
            {"Frm_edidpara", "spinBox_width",
             [](FieldAtCloseTest &t) {
                 t.clickTreeRow(0);
                 t.window->slot_edidset();
             },
             [](FieldAtCloseTest &) { return QStringLiteral("1280"); }},
            {"Frm_ledpara", "spinBox_width",
             [](FieldAtCloseTest &t) {
                 // The size dialog is the LED entry of a model with one output.
                 const uint16_t outputs = t.ctrl()->DeviceCaps->Range_LED_OutCount;
                 t.ctrl()->DeviceCaps->Range_LED_OutCount = 1;
                 t.window->slot_ledpara();
                 t.ctrl()->DeviceCaps->Range_LED_OutCount = outputs;
             },
             [](FieldAtCloseTest &) { return QStringLiteral("1024"); }},
            {"LedEditOut", "spinBox_LED_W", [](FieldAtCloseTest &t) { t.window->slot_ledpara(); },
             [](FieldAtCloseTest &) { return QStringLiteral("1024"); }},
        };
        return table;
    }

private:
    std::unique_ptr<RecordingInformation> m_boxes;
    bool m_ready = false;

    // What a dialog's close left: 连接设置's port takes effect as it is
    // committed, so the close found the committed port, a changed setting
    // that leaves the processor to be connected again; the other dialogs
    // apply on their confirm only, so the records are as they were.
    void closeKeptWhatWasCommitted(const FieldDialog &entry, JxKYRController *c, const std::string &records,
                                   int port)
    {
        QVERIFY(c);
        if (QLatin1String(entry.className) == QLatin1String("Frm_connectpara")) {
            QVERIFY(c->net);
            QCOMPARE(int(c->net->port), port);
            QVERIFY(!c->Connected);
            QCOMPARE(window->form()->label_tishi->text(), Text("连接设置已更改，请重新连接设备！"));
        } else {
            QVERIFY(c->FileBytes() == records);
            QVERIFY(c->Connected);
        }
    }

    // A row that left the processor not connected (a port committed):
    // 连接设置 with the demo processor's port, and 连接.
    void reconnect()
    {
        window->configconnect();
        QPointer<Frm_connectpara> dialog = OpenTopLevel<Frm_connectpara>();
        QVERIFY(dialog);
        dialog->form()->edt_net_port->setText(QString::number(demo.processor.tcpPort()));
        emit dialog->form()->edt_net_port->editingFinished();
        dialog->form()->pushButton_connect->click();
        QVERIFY(FinishWorkers());
        QVERIFY(ctrl()->Connected);
        dialog->close();
        SettleEvents();
    }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!uitest::prepareWindowTests(&why))
            QSKIP(why.c_str());
        InstallDialogBehaviour(*qApp);
        m_boxes = std::make_unique<RecordingInformation>();
        QVERIFY2(demo.start(&why), why.c_str());
        uitest::ShowConnectedDemoWindow(demo, window);
        if (QTest::currentTestFailed())
            return;
        // The source tree of the processor read.
        QTRY_VERIFY(window->form()->treeView->model() && window->form()->treeView->model()->rowCount() > 0);
        m_ready = true;
    }

    void init()
    {
        if (!m_ready)
            QSKIP("the demo processor and main window are not there");
    }

    void cleanup()
    {
        QVERIFY(FinishWorkers());
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != window.get())
                top->close();
        SettleEvents();
        if (ctrl() && !ctrl()->Connected)
            reconnect();
    }

    void cleanupTestCase()
    {
        window.reset();
        CloseTopLevelWindows();
        delete g_pProject;
        demo.stop();
        m_boxes.reset();
    }

    // Every dialog with both keys.
    void typedFieldAtTheClose_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<bool>("escape");
        for (int i = 0; i < int(dialogs().size()); ++i) {
            QTest::addRow("%s, Escape", dialogs()[size_t(i)].className) << i << true;
            QTest::addRow("%s, title bar", dialogs()[size_t(i)].className) << i << false;
        }
    }
    void typedFieldAtTheClose()
    {
        QFETCH(int, dialog);
        QFETCH(bool, escape);
        const FieldDialog &entry = dialogs()[size_t(dialog)];
        JxKYRController *c = ctrl();
        QVERIFY(c && c->Connected);
        const std::string records = c->FileBytes();
        const int port = c->net ? c->net->port : 0;
        const size_t requests = dev().requestCount();

        entry.open(*this);
        QPointer<QWidget> shown;
        QTRY_VERIFY(shown = ShownWindowOf(QString::fromLatin1(entry.className)));
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        shown->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown, 30000));
        QPointer<QWidget> field = shown->findChild<QWidget *>(QString::fromLatin1(entry.field));
        QVERIFY(field && field->isVisible() && field->isEnabled());

        // The operator clicks into the field and types over what it shows.
        const QVariant held = ValueOf(field);
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(6, field->height() / 2));
        QCOMPARE(QApplication::focusWidget(), field.data());
        const QString typed = entry.typed(*this);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        QVERIFY2(ValueOf(field) != held, qPrintable(ValueOf(field).toString()));
        SaveArtifact(shown, QStringLiteral("field_typed_") + QString::fromLatin1(entry.className));

        // When the field finishes its edit, and whether the dialog still
        // showed then.
        QObject watch;
        int finished = 0;
        bool finishedWhileShown = false;
        const auto noteFinished = [&] {
            ++finished;
            finishedWhileShown = shown && !shown->isHidden();
        };
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            connect(edit, &QLineEdit::editingFinished, &watch, noteFinished);
        else
            connect(qobject_cast<QAbstractSpinBox *>(field), &QAbstractSpinBox::editingFinished, &watch, noteFinished);

        if (escape) {
            QTest::keyClick(field, Qt::Key_Escape);
            // The field shows again what it held (the dialog that goes
            // deletes it only once the event loop runs).
            QVERIFY(field);
            const QVariant shownAfter = ValueOf(field);
            // Gone after that one press.
            QTRY_VERIFY(!shown || !shown->isVisible());
            QVERIFY(FinishWorkers());
            SettleEvents();
            QCOMPARE(dev().requestCount(), requests);
            QVERIFY(c->FileBytes() == records);
            QCOMPARE(c, ctrl());
            QVERIFY(c->Connected);
            QCOMPARE(c->net ? c->net->port : 0, port);
            QVERIFY(!window->form()->label_tishi->text().contains(Text("连接设置已更改")));
            QCOMPARE(finished, 0);
            QCOMPARE(shownAfter, held);
            return;
        }

        // The close as the title bar sends it: the window system's close
        // event to the dialog's window.
        QVERIFY(shown->windowHandle()->close());
        QVERIFY(!shown || !shown->isVisible());
        QVERIFY2(finished >= 1 && finishedWhileShown, "the edit did not finish before the dialog went");
        QVERIFY(FinishWorkers());
        SettleEvents();
        QCOMPARE(dev().requestCount(), requests);
        // The LED dialogs' close puts back what a committed size changed in
        // the records.
        closeKeptWhatWasCommitted(entry, c, records, typed.toInt());
    }

    // Enter in a field finishes its edit, and the dialog takes the value
    // (brought into range where it must be); the dialog stays when its
    // confirm cannot act (greyed, as the layout editor greys 应用 while the
    // layout is over the processor's channels). The operator types on in
    // the same field and presses Escape: only the new typing is dropped -
    // the field shows the value its Enter left, the close finds that
    // value, and nothing more reaches the processor or the records. (The
    // layout editor itself is not a row: each edit decides anew whether
    // its 应用 can act, so no test can hold it greyed.)
    void escapeAfterEnterKeepsTheEntersValue_data()
    {
        QTest::addColumn<int>("dialog");
        for (int i = 0; i < int(dialogs().size()); ++i)
            if (QLatin1String(dialogs()[size_t(i)].className) != QLatin1String("PictureLayout"))
                QTest::addRow("%s", dialogs()[size_t(i)].className) << i;
    }
    void escapeAfterEnterKeepsTheEntersValue()
    {
        QFETCH(int, dialog);
        const FieldDialog &entry = dialogs()[size_t(dialog)];
        JxKYRController *c = ctrl();
        QVERIFY(c && c->Connected);
        const std::string records = c->FileBytes();
        const size_t requests = dev().requestCount();

        entry.open(*this);
        QPointer<QWidget> shown;
        QTRY_VERIFY(shown = ShownWindowOf(QString::fromLatin1(entry.className)));
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        shown->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown, 30000));
        QPointer<QWidget> field = shown->findChild<QWidget *>(QString::fromLatin1(entry.field));
        QVERIFY(field && field->isVisible() && field->isEnabled());
        const DialogKeys *keys = DialogKeysOf(shown);
        QVERIFY(keys && *keys->confirm);
        auto *confirm = shown->findChild<QAbstractButton *>(QString::fromLatin1(keys->confirm));
        QVERIFY(confirm);
        confirm->setEnabled(false);

        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(6, field->height() / 2));
        QCOMPARE(QApplication::focusWidget(), field.data());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, entry.typed(*this));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(QApplication::focusWidget(), field.data());
        const QVariant entered = ValueOf(field);

        // Typing on: another value, then Escape.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, OtherValue(field, entered));
        QVERIFY2(ValueOf(field) != entered, qPrintable(ValueOf(field).toString()));
        QObject watch;
        int finished = 0;
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            connect(edit, &QLineEdit::editingFinished, &watch, [&finished] { ++finished; });
        else
            connect(qobject_cast<QAbstractSpinBox *>(field), &QAbstractSpinBox::editingFinished, &watch,
                    [&finished] { ++finished; });
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(field);
        QCOMPARE(ValueOf(field), entered);
        QTRY_VERIFY(!shown || !shown->isVisible());
        QVERIFY(FinishWorkers());
        SettleEvents();
        QCOMPARE(finished, 0);
        QCOMPARE(dev().requestCount(), requests);
        QCOMPARE(c, ctrl());
        // The close found the Enter's port; the others' confirm did not act.
        closeKeptWhatWasCommitted(entry, c, records, entered.toInt());
    }

    // 修改截取 chosen from the crop's context menu, and Escape pressed before
    // the window system has told the program that the keyboard went to the
    // dialog: the key still goes to the menu just closed, as on an X server
    // in the first moments after the click. One press closes the dialog all
    // the same.
    void escapeBeforeTheDialogHasTheKeyboard()
    {
        QTreeView *tree = window->form()->treeView;
        QAbstractItemModel *model = tree->model();
        const QModelIndex crop = model->index(0, 0, model->index(0, 0));
        tree->scrollTo(crop);
        emit tree->customContextMenuRequested(tree->visualRect(crop).center());
        QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction *modify = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == Text("修改截取"))
                modify = action;
        QVERIFY(modify);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(modify).center());
        QPointer<QWidget> dialog = ShownWindowOf(QStringLiteral("Frm_inputcrop"));
        QVERIFY(dialog);
        QVERIFY(menu && !menu->isVisible() && menu->windowHandle());
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }
};

QTEST_MAIN(FieldAtCloseTest)
#include "fieldatclose_test.moc"
