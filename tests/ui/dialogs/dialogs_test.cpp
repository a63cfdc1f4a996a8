// Every dialog, prompt and popup of the program, opened as the operator
// opens it from the main window (connected to the demo processor) with the
// start-up's dialog behaviour installed: it fits a 1366 x 768 laptop's room
// (1366 x 728, title bar included), opens centred over the main window
// unless it places itself, Escape cancels it as its cancel button does and
// closes it, and Enter confirms it as its confirm button does.

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/canvas/WinReset.h"
#include "ui/canvas/picLine.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/UiServices.h"
#include "ui/connection/Dig_tip_addpara.h"
#include "ui/connection/dig_deviceslist.h"
#include "ui/connection/dig_ipconfig.h"
#include "ui/connection/dig_wificonfig.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/settings/Frm_dingshi_add.h"
#include "ui/settings/Frm_jihua_add.h"
#include "ui/settings/Frm_vgacorrect.h"
#include "ui/settings/User_preview.h"
#include "ui/settings/saveUserDate.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/DemoProcessor.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/WindowTests.h"
#include "ui/widgets/QImageButton.h"
#include "ui/widgets/UserModeTiles.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_MainWindow.h"
#include "ui_saveUserDate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

class DialogsTest;
using Opener = std::function<void(DialogsTest &)>;
Q_DECLARE_METATYPE(Opener)

namespace {

// The room of a 1366 x 768 screen with a 40 px panel.
const QSize kLaptopRoom(1366, 728);

QWidget *ShownWindowOf(const QString &className)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && QLatin1String(top->metaObject()->className()) == className)
            return top;
    return nullptr;
}

} // namespace

class DialogsTest : public QObject
{
    Q_OBJECT

public:
    uitest::DemoProcessor demo;
    std::unique_ptr<MainWindow> window;

    JxKYRController *ctrl() { return g_pProject ? g_pProject->GetCurController() : nullptr; }

    // The Source_ID of the demo processor's first source of a type.
    int sourceOfType(uint16_t type)
    {
        for (const auto &source : ctrl()->CurrentMode->m_vecSource)
            if (source->Source_Type == type)
                return source->Source_ID;
        return -1;
    }

    void clickTreeRow(int source, int crop = -1)
    {
        QAbstractItemModel *model = window->form()->treeView->model();
        const QModelIndex parent = model->index(source, 0);
        window->on_treeView_clicked(crop < 0 ? parent : model->index(crop, 0, parent));
    }

    void openPreview()
    {
        int stored = 0;
        while (stored < int(ctrl()->UserModes.size()) && !ctrl()->UserModes[std::size_t(stored)]->UserMode_Status)
            ++stored;
        bool valid = false;
        JxKYRModeParas *read = nullptr;
        if (ctrl()->GetKYRUserModeParas(uint16_t(stored), valid, read) != RC_OK || !valid) {
            delete read;
            return;
        }
        auto *preview = new User_preview(read);
        preview->setController(ctrl(), stored);
        preview->show();
    }

private:
    std::unique_ptr<RecordingInformation> m_boxes;
    std::unique_ptr<RecordingConfirmation> m_confirm;
    QSet<QString> m_covered;
    bool m_ready = false;

    QWidget *open(const Opener &opener, const QString &className)
    {
        opener(*this);
        QWidget *dialog = nullptr;
        [&] { QTRY_VERIFY(dialog = ShownWindowOf(className)); }();
        if (dialog && !QTest::qWaitForWindowExposed(dialog))
            qWarning("%s was never exposed", qPrintable(className));
        return dialog;
    }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!uitest::prepareWindowTests(&why))
            QSKIP(why.c_str());
        InstallDialogBehaviour(*qApp);
        // Qt's own dialogs (the file picker) as start-up makes them: in Chinese.
        UseInterfaceLocale();
        InstallQtTranslation(*qApp);
        m_boxes = std::make_unique<RecordingInformation>();
        // Prompts the dialogs ask through the service are answered "no".
        m_confirm = std::make_unique<RecordingConfirmation>(false);
        QVERIFY2(demo.start(&why), why.c_str());
        uitest::ShowConnectedDemoWindow(demo, window);
        if (QTest::currentTestFailed())
            return;
        m_ready = true;
    }

    void init()
    {
        if (!m_ready)
            QSKIP("the demo processor and main window are not there");
    }

    void cleanup()
    {
        QTRY_COMPARE(KYRThread::LiveCount(), 0);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != window.get())
                top->close();
        SettleEvents();
        // On an X server the focus leaves a closed window only when the
        // server says so, which a busy machine delivers late: a popup opened
        // before then takes that word for its own loss of focus and closes.
        // Waited for as long as a busy server may take; should the word never
        // come, the next test goes on as it did before. (The offscreen
        // platform never moves the focus off a closed window: nothing to
        // wait for there.)
        if (OnXServer()) {
            const bool settled = QTest::qWaitFor(
                [] {
                    const QWindow *focus = QGuiApplication::focusWindow();
                    return !focus || focus->isVisible();
                },
                30000);
            if (!settled)
                qWarning("the focus stayed with a closed window");
        }
    }

    void cleanupTestCase()
    {
        window.reset();
        CloseTopLevelWindows();
        delete g_pProject;
        demo.stop();
        m_confirm.reset();
        m_boxes.reset();
        // Every window of the table was opened by a row.
        for (int i = 0; i < kDialogKeysCount; ++i)
            QVERIFY2(m_covered.contains(QString::fromLatin1(kDialogKeys[i].window)), kDialogKeys[i].window);
    }

    // Rows in an order that keeps what later rows need: the stored user modes
    // go last (the clearing prompt's confirm clears them).
    void everyDialog_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<bool>("placesItself");
        auto row = [](const char *className, Opener opener, bool placesItself = false) {
            QTest::newRow(className) << QString::fromLatin1(className) << opener << placesItself;
        };
        row("Frm_connectpara", [](DialogsTest &t) { t.window->configconnect(); });
        row("dig_ipconfig", [](DialogsTest &t) { dig_ipconfig::open(t.ctrl(), nullptr, {}); });
        row("dig_wificonfig", [](DialogsTest &t) { dig_wificonfig::open(t.ctrl(), nullptr, {}); });
        row("dig_deviceslist", [](DialogsTest &) { (new dig_deviceslist)->show(); });
        row("Frm_demomode", [](DialogsTest &t) { t.window->slot_advM_demomode(); });
        row("Frm_firmware", [](DialogsTest &t) { t.window->slot_advM_firmware(); });
        row("KYRVersion", [](DialogsTest &t) { t.window->slot_Version(); });
        row("startingLogo", [](DialogsTest &t) { t.window->slot_logo(); });
        row("Dig_tip_addpara", [](DialogsTest &) { (new Dig_tip_addpara)->show(); });
        row("Frm_colortest", [](DialogsTest &t) { t.window->slot_advM_colortest(); });
        row("Frm_jihuadingshi", [](DialogsTest &t) { t.window->slot_advM_timerwork(); });
        row("Frm_jihua_add", [](DialogsTest &) { (new Frm_jihua_add)->show(); });
        row("Frm_dingshi_add", [](DialogsTest &) { (new Frm_dingshi_add)->show(); });
        row("Frm_fastchange", [](DialogsTest &t) { t.window->on_pushButton_fast_cut_clicked(); });
        row("Frm_vgacorrect", [](DialogsTest &t) { Frm_vgacorrect::open(t.ctrl(), t.sourceOfType(4)); });
        row("Frm_edidpara", [](DialogsTest &t) {
            t.clickTreeRow(0);
            t.window->slot_edidset();
        });
        row("Frm_inputcrop", [](DialogsTest &t) {
            t.clickTreeRow(0, 0);
            t.window->slot_modifycrop();
        });
        // A new crop the operator leaves is removed on the worker before its
        // dialog closes.
        QTest::newRow("Frm_inputcrop, a new crop")
            << QStringLiteral("Frm_inputcrop") << Opener([](DialogsTest &t) {
                   t.clickTreeRow(0);
                   t.window->slot_inputcorp();
               })
            << false;
        row("Frm_picquality", [](DialogsTest &t) { t.window->slot_picquality(); });
        row("Dig_volume", [](DialogsTest &t) { t.window->slot_Bright(); }, true);
        row("volumeMenu", [](DialogsTest &t) { t.window->slot_volume(); }, true);
        row("RenameDialog", [](DialogsTest &t) { t.window->slot_parea_rename(); });
        row("Frm_addpic", [](DialogsTest &t) { t.window->slot_addpic(); });
        row("LedEditOut", [](DialogsTest &t) { t.window->slot_ledpara(); });
        row("Frm_ledpara", [](DialogsTest &t) {
            // The size dialog is the LED entry of a model with one output.
            const uint16_t outputs = t.ctrl()->DeviceCaps->Range_LED_OutCount;
            t.ctrl()->DeviceCaps->Range_LED_OutCount = 1;
            t.window->slot_ledpara();
            t.ctrl()->DeviceCaps->Range_LED_OutCount = outputs;
        });
        row("PictureLayout", [](DialogsTest &t) { t.window->slot_Editpic(); });
        row("WinReset", [](DialogsTest &) { (new WinReset)->show(); });
        row("picLine", [](DialogsTest &) { (new picLine)->show(); });
        row("User_preview", [](DialogsTest &t) { t.openPreview(); });
        row("GrabWidgetScreen", [](DialogsTest &t) {
            t.openPreview();
            if (QWidget *preview = ShownWindowOf(QStringLiteral("User_preview")))
                preview->findChild<QAbstractButton *>(QStringLiteral("pushButton_2"))->click();
        });
        row("saveUserDate", [](DialogsTest &t) { t.window->form()->pushButton_save_user->click(); }, true);
        row("Dig_tip_notnull", [](DialogsTest &t) { t.window->slot_UserEmity(); });
    }
    // The firmware dialog's file picker as the operator opens it (Qt's own
    // file dialog, set up by the program): every column's title and the
    // times and sizes it shows fit their columns, and the last column ends
    // inside the view. On the X server of a 1366 x 768 laptop it is grabbed
    // as file_dialog_1366x768.
    void fileDialogColumnsFit()
    {
        QTemporaryDir folder;
        for (const char *name : {"fw-v1.2.3.kyr", "fw-v1.2.4.kyr", "说明.txt"}) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(123456, 'x'));
        }
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("旧版本")));
        const QString oldCurrent = QDir::currentPath();
        QDir::setCurrent(folder.path());   // the picker starts in "./"
        window->slot_advM_firmware();
        QWidget *firmware = nullptr;
        QTRY_VERIFY(firmware = ShownWindowOf(QStringLiteral("Frm_firmware")));

        QStringList problems;
        bool looked = false;
        QTimer look;
        QElapsedTimer guard;   // a hang guard only
        guard.start();
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *view = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
            // The two firmware files and the folder.
            const bool ready = view && view->isVisible() && view->model()->rowCount(view->rootIndex()) == 3;
            if (!ready && guard.elapsed() < 60000)
                return;
            look.stop();
            if (!ready) {
                if (dialog)
                    dialog->reject();
                return;
            }
            looked = true;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QHeaderView *header = view->header();
            const QFontMetrics metrics(view->font());
            // The titles' height inside the header's frame.
            if (header->contentsRect().height() < QFontMetrics(header->font()).height() + 2)
                problems << QStringLiteral("titles cut at the bottom: %1 high").arg(header->contentsRect().height());
            for (int column = 1; column < header->count(); ++column) {
                if (header->sectionSize(column) < header->sectionSizeHint(column))
                    problems << QStringLiteral("title of column %1 cut").arg(column);
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                    const QString text = FileDialogCellText(view->model()->index(row, column, view->rootIndex()));
                    if (metrics.horizontalAdvance(text) + 8 > header->sectionSize(column))
                        problems << QStringLiteral("\"%1\" cut in column %2").arg(text).arg(column);
                }
            }
            const int last = header->count() - 1;
            if (header->sectionViewportPosition(last) + header->sectionSize(last) > view->viewport()->width())
                problems << QStringLiteral("the last column ends outside the view");
            const bool onX = OnXServer();
            const QSize screen = QGuiApplication::primaryScreen()->size();
            SaveArtifact(dialog, onX ? QStringLiteral("file_dialog_%1x%2").arg(screen.width()).arg(screen.height())
                                     : QStringLiteral("file_dialog"));
            dialog->reject();
        });
        look.start(20);
        auto *label = firmware->findChild<QLabel *>(QStringLiteral("label_file"));
        QVERIFY(label);
        QTest::mouseClick(label, Qt::LeftButton);   // returns once the dialog is gone
        QDir::setCurrent(oldCurrent);
        QVERIFY(looked);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // The save popup's tiles show each user mode's whole name, those of two
    // digits ("用户模式10" and on) too. On the X server of a 1366 x 768
    // laptop it is grabbed as save_popup_1366x768.
    void savePopupNamesWhole()
    {
        window->form()->pushButton_save_user->click();
        QWidget *shown = nullptr;
        QTRY_VERIFY(shown = ShownWindowOf(QStringLiteral("saveUserDate")));
        auto *popup = static_cast<saveUserDate *>(shown);
        QListWidget *list = popup->form()->listPicArea;
        QVERIFY2(list->count() >= 16, qPrintable(QString::number(list->count())));
        for (int row = 0; row < list->count(); ++row) {
            auto *tile = qobject_cast<QImageUsermode *>(list->itemWidget(list->item(row)));
            QVERIFY(tile);
            const QString name = UserModeDisplayName(ctrl(), std::size_t(popup->rowMap().value(row)));
            QCOMPARE(tile->textLabel()->text(), name);
            QVERIFY2(tile->toolTip().isEmpty(), qPrintable(name));
        }
        const bool onX = OnXServer();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        SaveArtifact(popup, onX ? QStringLiteral("save_popup_%1x%2").arg(screen.width()).arg(screen.height())
                                : QStringLiteral("save_popup"));
    }

    void everyDialog()
    {
        QFETCH(QString, className);
        QFETCH(Opener, opener);
        QFETCH(bool, placesItself);
        const QByteArray name = className.toLatin1();
        m_covered.insert(className);

        QPointer<QWidget> dialog = open(opener, className);
        QVERIFY(dialog);
        const DialogKeys *keys = DialogKeysOf(dialog);
        QVERIFY2(keys, "not in the table of dialogs");
        SaveArtifact(dialog, QStringLiteral("dialog_") + className);

        // Its window, title bar included, fits a 1366 x 768 laptop (on an X
        // server: its screen's room).
        const QSize room = OnXServer()
                               ? QGuiApplication::primaryScreen()->availableGeometry().size()
                               : kLaptopRoom;
        QVERIFY2(dialog->width() <= room.width() && dialog->height() + kTitleBarAllowance <= room.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(dialog->width()).arg(dialog->height())));

        // Centred over the main window where the screen has the room, else
        // as near as the screen allows; never simply at its top-left corner.
        if (!placesItself) {
            const QRect area = UsableArea(window.get());
            // Where the window manager had not told its frame yet (an X
            // server without one), a common title bar was reckoned with.
            const QRect frame = dialog->frameGeometry();
            const QPoint offCentre = frame.center() - window->frameGeometry().center();
            const int slack = frame.size() == dialog->size() ? kTitleBarAllowance / 2 + 1 : 1;
            if (frame.width() <= area.width())
                QVERIFY2(qAbs(offCentre.x()) <= 1 || frame.left() == area.left() ||
                             frame.right() == area.right(),
                         qPrintable(QStringLiteral("x off by %1").arg(offCentre.x())));
            else
                QCOMPARE(frame.left(), area.left());
            if (frame.height() + slack <= area.height())
                QVERIFY2(qAbs(offCentre.y()) <= slack || frame.top() == area.top() ||
                             frame.bottom() >= area.bottom() - slack,
                         qPrintable(QStringLiteral("y off by %1").arg(offCentre.y())));
            else
                QVERIFY(qAbs(frame.top() - area.top()) <= slack);
        }

        // Escape: the cancel button's click, and the window closes.
        auto button = [&](const char *objectName) -> QAbstractButton * {
            return *objectName ? dialog->findChild<QAbstractButton *>(QString::fromLatin1(objectName)) : nullptr;
        };
        QAbstractButton *cancel = button(keys->cancel);
        QVERIFY(!*keys->cancel || cancel);
        // A cancel button the form hides is none.
        std::unique_ptr<QSignalSpy> cancelled(cancel && cancel->isVisible()
                                                  ? new QSignalSpy(cancel, &QAbstractButton::clicked)
                                                  : nullptr);
        const int boxesBefore = m_boxes->texts().size();
        RecordingConfirmation questions(false);
        QTest::keyClick(dialog, Qt::Key_Escape);
        if (cancelled)
            QCOMPARE(cancelled->count(), 1);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        // A cancel that closes the window once the processor has answered (a
        // test pattern switched off, a new crop removed) is not followed by a
        // second close that would ask to stop it.
        QVERIFY(!m_boxes->texts().mid(boxesBefore).contains(QString::fromUtf8(kWorkerCloseBusyText)));
        QVERIFY(questions.asked.isEmpty());
        cleanup();

        // Enter: the confirm button's click; a popup that sends as it goes
        // closes; a window without a confirm stays open.
        dialog = open(opener, className);
        QVERIFY(dialog);
        QAbstractButton *confirm = button(keys->confirm);
        QVERIFY(!*keys->confirm || confirm);
        std::unique_ptr<QSignalSpy> confirmed(confirm ? new QSignalSpy(confirm, &QAbstractButton::clicked) : nullptr);
        QTest::keyClick(dialog, Qt::Key_Return);
        if (confirmed)
            QCOMPARE(confirmed->count(), 1);
        else if (keys->enterCloses)
            QTRY_VERIFY(!dialog || !dialog->isVisible());
        else
            QVERIFY(dialog && dialog->isVisible());
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
