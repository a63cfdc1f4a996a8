// The main window's picture, audio, output and LED entries through the real
// window offscreen, with an emulated processor behind it: the info bar, the
// popups and dialogs its buttons open, what the processor receives and what
// the operator is told.

#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/Frm_ledpara.h"
#include "ui/canvas/LedEditOut.h"
#include "ui/common/ResourcePaths.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/settings/Dig_volume.h"
#include "ui/settings/Frm_picquality.h"
#include "ui/settings/volumeMenu.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/HeldAnswer.h"
#include "ui/support/PictureBench.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/texts/StatusText.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/widgets/QImageButton.h"

#include "ui_Dig_volume.h"
#include "ui_Frm_picquality.h"
#include "ui_MainWindow.h"
#include "ui_volumeMenu.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace picturetest;

namespace {

using uitest::T;

QString Text(const QImageButton *button)
{
    return button->textLabel()->text();
}

// The button shows the compiled-in picture at path.
bool Shows(const QImageButton *button, const char *path)
{
    const QPixmap shown = button->iconLabel()->pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.toImage() == QPixmap(QString::fromUtf8(path)).toImage();
}

// The main window with a popup drawn where it stands on the screen: the
// popup is a window of its own, which the main window's picture lacks.
void SaveWithPopup(QWidget *window, QWidget *popup, const QString &name)
{
    QPixmap shot = window->grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(window->mapFromGlobal(popup->pos()), popup->grab());
    }
    QDir().mkpath(QStringLiteral(KYR_TEST_ARTIFACTS));
    shot.save(QStringLiteral(KYR_TEST_ARTIFACTS "/") + name + QStringLiteral(".png"));
}

// The status line shows a failure: red.
bool ShowsFailure(const QLabel *line)
{
    return line->styleSheet().contains(QStringLiteral("color: ") + QLatin1String(kStatusFailureColour));
}

// Where the main window puts a popup of an info-bar button.
QPoint Below(const QWidget *button)
{
    const QPoint p = button->pos();
    const QPoint g = button->mapToGlobal(p);
    return QPoint(g.x() - p.x(), g.y() + button->height());
}

} // namespace

class MainWindowPictureTest : public QObject
{
    Q_OBJECT

    uitest::MainWindowBench m_bench;
    // A second- or third-family controller shown instead of the processor's.
    std::unique_ptr<JxKYRController> m_other;
    JxKYRController *m_shown = nullptr;
    Ui::MainWindow *ui = nullptr;

    MainWindow &window() { return *m_bench.window; }
    JxKYRModeParas &mode() { return *m_shown->CurrentMode; }
    emu::Device &dev() { return m_bench.processor.dev(); }
    QStringList changes() { return Changes(dev()); }
    QStringList writes() { return Writes(dev()); }

    // The window list's tile of the n-th open window.
    QWidget *TileOf(int n) { return ui->listPicArea->itemWidget(ui->listPicArea->item(n)); }

    // The main window showing the processor's controller, or another
    // family's when type names one.
    bool show(uint16_t type = kFull)
    {
        if (!m_bench.open(kProcessor, kFull))
            return false;
        if (type != kFull)
            m_other = OtherFamily(type);
        m_shown = m_other ? m_other.get() : m_bench.controller.get();
        ui = window().form();
        // The attribute panel's refresh fills the info bar.
        window().showController(m_shown);
        dev().clearLog();
        return true;
    }

    // The picture dialog as its button opens it, every operation on the way
    // run; null where it did not open.
    Frm_picquality *openPictureDialog()
    {
        QTest::mouseClick(window().pictureButton(), Qt::LeftButton);
        return FinishWorkers() ? OpenTopLevel<Frm_picquality>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!setUpSuite(&why))
            QSKIP(why.c_str());
    }

    void cleanup()
    {
        m_bench.close();
        m_other.reset();
    }

    // The info bar after the refresh: LED size, brightness, the audio
    // window's sound, the output switch, the add-window entry.
    void infoBar()
    {
        QVERIFY(show());
        MainWindow &w = window();
        QCOMPARE(Text(w.ledButton()), T("LED屏: 1920*1080"));
        QCOMPARE(Text(w.brightnessButton()), T("亮度: 50"));
        QCOMPARE(Text(w.volumeButton()), T("画面2音量: 关"));
        QVERIFY(Shows(w.volumeButton(), ResourcePaths::SoundOff));
        QVERIFY(Shows(w.outputButton(), ResourcePaths::SwitchOn));
        QCOMPARE(Text(w.addWindowButton()), T("添加画面"));
        SaveArtifact(ui->widgetmidtopclient, QStringLiteral("mainwindow_picture_infobar"));

        // After edits elsewhere the refresh shows the records again.
        mode().LED_W = 1280;
        mode().LED_H = 720;
        mode().Birghtness = 33;
        mode().Audio_Output = 0;
        mode().Output_Status = 0;
        w.picqualityBirght();
        QCOMPARE(Text(w.ledButton()), T("LED屏: 1280*720"));
        QCOMPARE(Text(w.brightnessButton()), T("亮度: 33"));
        QCOMPARE(Text(w.volumeButton()), T("画面1音量: 开"));
        QVERIFY(Shows(w.volumeButton(), ResourcePaths::SoundOn));
        QVERIFY(Shows(w.outputButton(), ResourcePaths::SwitchOff));
        SaveArtifact(ui->widgetmidtopclient, QStringLiteral("mainwindow_picture_infobar_edited"));
        QVERIFY(changes().isEmpty());
    }

    // Without audio windows the volume text has no window number.
    void infoBarOfAnotherFamily()
    {
        QVERIFY(show(kRw));
        QCOMPARE(Text(window().volumeButton()), T("音量: 开"));
        mode().Audio_Status = false;
        window().audiovoluation();
        QCOMPARE(Text(window().volumeButton()), T("音量: 关"));
        QVERIFY(Shows(window().volumeButton(), ResourcePaths::SoundOff));
    }

    // The brightness popup under its button: the record and the button text
    // follow the slider at once, the status line is cleared, and the
    // processor gets the last value after the delay.
    void brightnessPopup()
    {
        QVERIFY(show());
        ui->label_tishi->setText(QStringLiteral("before"));
        QTest::mouseClick(window().brightnessButton(), Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QPointer<Dig_volume> popup = OpenTopLevel<Dig_volume>();
        QVERIFY(popup);
        QVERIFY(!popup->audioMode());
        // Showing is no loss of activation (checked once under a real X
        // server as well: xvfb-run with QT_QPA_PLATFORM=xcb).
        QTest::qWait(300);
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(popup->pos(), Below(window().brightnessButton()));
        SaveWithPopup(&window(), popup.data(), QStringLiteral("mainwindow_brightness_popup"));
        popup->form()->horizontalSlider->setValue(64);
        QCOMPARE(Text(window().brightnessButton()), T("亮度: 64"));
        QVERIFY(ui->label_tishi->text().isEmpty());
        QVERIFY(changes().isEmpty());
        QTRY_COMPARE(ui->label_tishi->text(), T("设置视频处理器亮度成功！"));
        QCOMPARE(changes(), QStringList({"write 880 2 = 40 00", "apply"}));
        QCOMPARE(Text(window().brightnessButton()), T("亮度: 64"));
        // One write only: nothing follows once the wait is over.
        QTest::qWait(kTestDelayMs + 100);
        QCOMPARE(writes(), QStringList({"write 880 2 = 40 00"}));
        QVERIFY(popup && popup->isVisible());
    }

    // A processor slow to answer: the brightness popup closed right after a
    // move leaves the screen at once; its send goes on with the window
    // usable and its progress in the status place, and the output switch
    // clicked meanwhile is neither refused nor lost: it waits its turn.
    void popupSendOutlivesThePopup()
    {
        QVERIFY(show());
        RecordingInformation boxes;
        QTest::mouseClick(window().brightnessButton(), Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QPointer<Dig_volume> popup = OpenTopLevel<Dig_volume>();
        QVERIFY(popup);
        QSignalSpy reports(popup.data(), &Dig_volume::changeBirghtness);
        dev().addFault(emu::Fault::delay(500));
        popup->form()->horizontalSlider->setValue(64);
        popup->close();
        QVERIFY(!popup->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(popup);
        QVERIFY(window().isEnabled());
        QVERIFY(!window().workerRunning());
        QVERIFY(ui->label_tishi->isHidden());
        QVERIFY(ui->pb_update->isVisible());
        QCOMPARE(ui->pb_update->textLabel()->text(), T("  设置视频处理器亮度中，请等待..."));
        SaveArtifact(&window(), QStringLiteral("mainwindow_brightness_sending"));
        // Another window's tile clicked meanwhile is not selected (the send
        // holds the records it would read), and the line says why.
        const uint16_t selected = window().selectedWindow();
        QTest::mouseClick(TileOf(selected == 0 ? 1 : 0), Qt::LeftButton);
        QCOMPARE(window().selectedWindow(), selected);
        QCOMPARE(ui->label_tishi->text(), T("正在通讯中，请稍后再试！"));
        QVERIFY(ShowsFailure(ui->label_tishi));

        QTest::mouseClick(window().outputButton(), Qt::LeftButton);
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(window().workerRunning());
        // A close with a send under way asks; 取消 leaves it running.
        RecordingConfirmation keepGoing(false);
        QVERIFY(!window().close());
        QCOMPARE(keepGoing.asked.size(), 1);
        QCOMPARE(keepGoing.asked.at(0).text, T("正在与视频处理器通讯，是否停止并退出？"));
        QVERIFY(FinishWorkers());
        QVERIFY(!popup);
        QCOMPARE(changes(), QStringList({"write 880 2 = 40 00", "apply", "write 844 2 = 00 00", "apply"}));
        QCOMPARE(Reports(reports), QList<Report>({{false, 0}, {true, 0}}));
        QCOMPARE(Text(window().brightnessButton()), T("亮度: 64"));
        QVERIFY(ui->pb_update->isHidden());
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器设备输出成功！"));
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(window().isVisible());
        SaveArtifact(&window(), QStringLiteral("mainwindow_brightness_sent"));
    }

    // The picture dialog's brightness reaches the info bar when it is sent.
    void pictureDialog()
    {
        QVERIFY(show());
        auto *dialog = openPictureDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->form()->spinBox_Birght->value(), 50);
        dialog->form()->horizontalSlider_bir->setValue(57);
        QCOMPARE(Text(window().brightnessButton()), T("亮度: 50"));
        QTRY_COMPARE(dialog->form()->label_tishi->text(), T("设置设备亮度成功! "));
        QCOMPARE(Text(window().brightnessButton()), T("亮度: 57"));
        QCOMPARE(writes(), QStringList({"write 880 2 = 39 00"}));
        SaveArtifact(dialog, QStringLiteral("mainwindow_picture_dialog"));

        // Restoring the defaults: the info bar shows the brightness read
        // back, not the one from before.
        dev().writeRegisters(kBrightness, testsupport::hex("2C 00"));
        QTest::mouseClick(dialog->form()->pushButton_cancel_2, Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QCOMPARE(dialog->form()->label_tishi->text(), T("恢复画质默认参数成功! "));
        QCOMPARE(Text(window().brightnessButton()), T("亮度: 44"));
        dev().clearLog();

        // A change, then the dialog closed at once: still sent, and the
        // dialog goes once the processor has answered.
        QPointer<Frm_picquality> closing = dialog;
        dialog->form()->spinBox_contrast->setValue(12);
        dialog->close();
        QVERIFY(FinishWorkers());
        QCOMPARE(writes(), QStringList({"write 882 2 = 0C 00"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!closing);
    }

    // Escape in the picture dialog while the processor is slow to answer its
    // sends: the dialog leaves at once and the main window stays usable, the
    // pointer busy until the last send is answered. A click meanwhile on a
    // view of the records those sends hold (a window's tile, a window on the
    // canvas, a drag of it) is refused, and the status line says why; once
    // the sends are answered the same click selects. Every value the dialog
    // showed reaches the processor.
    void closedDialogsSendsKeepTheWindowUsable()
    {
        QVERIFY(show());
        // Escape closes the dialog as in the program.
        DialogBehaviour keys;
        qApp->installEventFilter(&keys);
        QPointer<Frm_picquality> dialog = openPictureDialog();
        QVERIFY(dialog);
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(dialog.data()));
        const uint16_t selected = window().selectedWindow();
        const int other = selected == 0 ? 1 : 0;
        CustomWidget *canvas = window().canvas();
        QVERIFY(canvas);
        const QRect second = canvas->getWindows().at(other).show_Rect;
        {
            // Every register write is answered only once the test lets it.
            uitest::HeldAnswer slow(dev(), [](const emu::RequestRecord &r) { return r.command == 0x60; });
            dialog->form()->horizontalSlider_bir->setValue(57);
            dialog->form()->spinBox_contrast->setValue(12);   // brightness goes now, contrast waits
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(slow.holding(), 20000);
            QVERIFY(dialog);
            QVERIFY(dialog->isHidden());
            QVERIFY(dialog->sending());
            QVERIFY(!QApplication::activeModalWidget());
            QVERIFY(window().isEnabled());
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

            // Clicked as the operator's hand clicks, through the window.
            QWindow *handle = window().windowHandle();
            const auto at = [this](QWidget *w, const QPoint &p) { return w->mapTo(&window(), p); };
            ui->label_tishi->clear();
            QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier,
                              at(TileOf(other), TileOf(other)->rect().center()));
            QCOMPARE(ui->label_tishi->text(), T("正在通讯中，请稍后再试！"));
            QVERIFY(ShowsFailure(ui->label_tishi));
            ui->label_tishi->clear();
            QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at(canvas, second.center()));
            QCOMPARE(ui->label_tishi->text(), T("正在通讯中，请稍后再试！"));
            ui->label_tishi->clear();
            QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at(canvas, second.center()));
            QTest::mouseMove(handle, at(canvas, second.center() + QPoint(30, 0)));
            QTest::mouseMove(handle, at(canvas, second.center() + QPoint(60, 0)));
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at(canvas, second.center() + QPoint(60, 0)));
            QCOMPARE(ui->label_tishi->text(), T("正在通讯中，请稍后再试！"));
            QCOMPARE(window().selectedWindow(), selected);
            QCOMPARE(canvas->getWindows().at(other).show_Rect, second);
            SaveArtifact(&window(), QStringLiteral("mainwindow_picture_sends_after_close"));
        }
        QVERIFY(FinishWorkers());
        QVERIFY(!dialog);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(writes(), QStringList({"write 880 2 = 39 00", "write 882 2 = 0C 00"}));
        QCOMPARE(Text(window().brightnessButton()), T("亮度: 57"));

        // Nothing holds the records now: the same click selects.
        QTest::mouseClick(window().windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          TileOf(other)->mapTo(&window(), TileOf(other)->rect().center()));
        QCOMPARE(window().selectedWindow(), uint16_t(other));
        QCOMPARE(writes().size(), 2);
    }

    // A send that fails after the dialog has left the screen is told in
    // the main window's status line: the dialog's own line is hidden.
    void closedDialogsFailedSendIsTold()
    {
        QVERIFY(show());
        DialogBehaviour keys;
        qApp->installEventFilter(&keys);
        QPointer<Frm_picquality> dialog = openPictureDialog();
        QVERIFY(dialog);
        RefuseWritesAt(dev(), kContrast, 3);
        dialog->form()->spinBox_contrast->setValue(12);   // waits for the commit
        QTest::keyClick(dialog, Qt::Key_Escape);          // which the close makes
        QVERIFY(FinishWorkers());
        QVERIFY(!dialog);
        QCOMPARE(ui->label_tishi->text(), T("设置设备对比度失败! "));
        QVERIFY(ShowsFailure(ui->label_tishi));
    }

    // A click refused while the closed picture dialog's sends hold the
    // records says why only as long as they do: once the last send has been
    // answered, the status line shows what the sends left - the line the
    // refusal covered (an earlier result, in its colour), or the failure of
    // a send the processor refused - and a later click, carried out, leaves
    // it so. It never keeps telling the operator to wait for an idle
    // processor.
    void refusalEndsWithTheSends_data()
    {
        QTest::addColumn<bool>("contrastRefused");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("leftRed");
        QTest::newRow("sends taken") << false << T("设置视频处理器设备输出成功！") << false;
        QTest::newRow("a send refused") << true << T("设置设备对比度失败! ") << true;
    }
    void refusalEndsWithTheSends()
    {
        QFETCH(bool, contrastRefused);
        QFETCH(QString, left);
        QFETCH(bool, leftRed);
        QVERIFY(show());
        DialogBehaviour keys;
        qApp->installEventFilter(&keys);
        // An earlier result in the line.
        QTest::mouseClick(window().outputButton(), Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器设备输出成功！"));
        QVERIFY(!ShowsFailure(ui->label_tishi));
        dev().clearLog();
        if (contrastRefused)
            RefuseWritesAt(dev(), kContrast, 3);

        QPointer<Frm_picquality> dialog = openPictureDialog();
        QVERIFY(dialog);
        const int other = window().selectedWindow() == 0 ? 1 : 0;
        const auto clickTile = [this, other] {
            QTest::mouseClick(window().windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              TileOf(other)->mapTo(&window(), TileOf(other)->rect().center()));
        };
        {
            // Every register write is answered only once the test lets it
            // (the device is not asked meanwhile: the hold keeps its lock).
            std::atomic<int> held{0};
            uitest::HeldAnswer slow(dev(), [&held](const emu::RequestRecord &r) {
                return r.command == 0x60 && ++held > 0;
            });
            dialog->form()->horizontalSlider_bir->setValue(57);
            dialog->form()->spinBox_contrast->setValue(12);   // brightness goes now, contrast waits
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY2_WITH_TIMEOUT(slow.holding(), "the brightness write did not reach the processor", 30000);
            clickTile();
            QCOMPARE(ui->label_tishi->text(), T("正在通讯中，请稍后再试！"));
            QVERIFY(ShowsFailure(ui->label_tishi));
            SaveArtifact(&window(), QStringLiteral("mainwindow_picture_refused_") +
                                        QString(QTest::currentDataTag()).replace(' ', '_'));
            // Refused again while the contrast's send waits: still the one
            // refusal over the same line.
            slow.release();
            QTRY_VERIFY2_WITH_TIMEOUT(held == 2 && slow.holding(), "the contrast write did not reach the processor",
                                      30000);
            clickTile();
            QCOMPARE(ui->label_tishi->text(), T("正在通讯中，请稍后再试！"));
        }
        QVERIFY(FinishWorkers());
        QVERIFY(!dialog);
        QCOMPARE(writes(), QStringList({"write 880 2 = 39 00", "write 882 2 = 0C 00"}));
        QCOMPARE(ui->label_tishi->text(), left);
        QCOMPARE(ShowsFailure(ui->label_tishi), leftRed);
        SaveArtifact(&window(), QStringLiteral("mainwindow_picture_refusal_ended_") +
                                    QString(QTest::currentDataTag()).replace(' ', '_'));

        // A later click is carried out and says nothing: the line stays.
        clickTile();
        QCOMPARE(window().selectedWindow(), uint16_t(other));
        QCOMPARE(ui->label_tishi->text(), left);
    }

    // With audio windows the volume button lists them: 35 pixels per open
    // window, 140 wide, under the button; choosing one sends it.
    void volumeMenuOfWindows()
    {
        QVERIFY(show());
        QTest::mouseClick(window().volumeButton(), Qt::LeftButton);
        QVERIFY(FinishWorkers());
        auto *menu = OpenTopLevel<volumeMenu>();
        QVERIFY(menu);
        QTest::qWait(300);
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->size(), QSize(140, 70));
        QCOMPARE(menu->pos(), Below(window().volumeButton()));
        QCOMPARE(menu->form()->listWidget->count(), 2);
        QCOMPARE(menu->form()->listWidget->item(0)->text(), T("画面1"));
        SaveWithPopup(&window(), menu, QStringLiteral("mainwindow_volume_menu"));

        QListWidget *list = menu->form()->listWidget;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QVERIFY(FinishWorkers());
        QCOMPARE(changes(), QStringList({"write 840 2 = 00 00", "apply"}));
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器音频参数成功！"));
        QCOMPARE(Text(window().volumeButton()), T("画面1音量: 开"));
        QVERIFY(Shows(window().volumeButton(), ResourcePaths::SoundOn));

        // The next opening replaces the list; a third open window makes it taller.
        QPointer<volumeMenu> previous = menu;
        mode().m_vecWindow[2]->Window_Status = 1;
        QTest::mouseClick(window().volumeButton(), Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QVERIFY(!previous);
        menu = OpenTopLevel<volumeMenu>();
        QVERIFY(menu);
        QCOMPARE(menu->size(), QSize(140, 105));
    }

    // Without audio windows the volume button opens the slider popup in its
    // audio mode, 100 pixels further right; a refused mute is told.
    void volumePopupWithoutWindows()
    {
        QVERIFY(show(kDn));
        QTest::mouseClick(window().volumeButton(), Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QVERIFY(!OpenTopLevel<volumeMenu>());
        Dig_volume *popup = OpenTopLevel<Dig_volume>();
        QVERIFY(popup);
        QVERIFY(popup->audioMode());
        QCOMPARE(popup->pos(), Below(window().volumeButton()) + QPoint(100, 0));
        QTest::mouseClick(popup->form()->pushButton, Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器音频参数失败！"));
        QCOMPARE(Text(window().volumeButton()), T("音量: 关"));

        // A move clears the status line; the commit's result follows.
        popup->form()->horizontalSlider->setValue(30);
        QVERIFY(ui->label_tishi->text().isEmpty());
        QCOMPARE(Text(window().volumeButton()), T("音量: 开"));
        QTRY_COMPARE(ui->label_tishi->text(), T("设置视频处理器音频参数失败！"));
    }

    // The output switch toggles on and off; a refused toggle puts the flag
    // and the picture back; a value that is neither is sent as it is.
    void outputSwitch()
    {
        QVERIFY(show());
        QTest::mouseClick(window().outputButton(), Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QCOMPARE(changes(), QStringList({"write 844 2 = 00 00", "apply"}));
        QCOMPARE(mode().Output_Status, uint16_t(0));
        QVERIFY(Shows(window().outputButton(), ResourcePaths::SwitchOff));
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器设备输出成功！"));

        RefuseWritesAt(dev(), kOutputSwitch, 3);
        QTest::mouseClick(window().outputButton(), Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器设备输出失败！"));
        QCOMPARE(mode().Output_Status, uint16_t(0));
        QVERIFY(Shows(window().outputButton(), ResourcePaths::SwitchOff));
        QCOMPARE(dev().readRegisters(kOutputSwitch, 2), testsupport::hex("00 00"));

        dev().clearLog();
        mode().Output_Status = 2;
        window().slot_shebeishuchu();
        QVERIFY(FinishWorkers());
        QCOMPARE(mode().Output_Status, uint16_t(2));
        QVERIFY(Shows(window().outputButton(), ResourcePaths::SwitchOff));
        QCOMPARE(writes(), QStringList({"write 844 2 = 02 00"}));
    }

    void switchEffect()
    {
        QVERIFY(show());
        window().slot_effect_fade();
        QVERIFY(FinishWorkers());
        QCOMPARE(changes(), QStringList({"write 846 2 = 01 00", "apply"}));
        QCOMPARE(ui->label_tishi->text(), T("设置切换特效淡入淡出成功！! "));
        window().slot_effect_static();
        QVERIFY(FinishWorkers());
        QCOMPARE(writes(), QStringList({"write 846 2 = 01 00", "write 846 2 = 00 00"}));
        QCOMPARE(ui->label_tishi->text(), T("设置切换特效无缝切换成功！! "));

        // A refusal is told; the record keeps the choice.
        RefuseWritesAt(dev(), kSwitchEffect, 3);
        window().slot_effect_fade();
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("设置切换特效淡入淡出失败！! "));
        QCOMPARE(mode().SwitchEffect, uint16_t(1));
    }

    // The LED button opens the splicing editor for a model of more than one
    // output and the size dialog otherwise, whatever the window mode; both
    // report to the main window.
    void ledDialogByOutputCount_data()
    {
        QTest::addColumn<uint16_t>("type");
        QTest::addColumn<uint16_t>("windowMode");
        QTest::addColumn<bool>("splicing");
        QTest::newRow("one output, free mode") << kFull << uint16_t(0) << false;
        QTest::newRow("one output, split mode") << kFull << uint16_t(1) << false;
        QTest::newRow("two outputs, free mode") << kLean << uint16_t(0) << true;
        QTest::newRow("two outputs, split mode") << kLean << uint16_t(1) << true;
    }

    void ledDialogByOutputCount()
    {
        QFETCH(uint16_t, type);
        QFETCH(uint16_t, windowMode);
        QFETCH(bool, splicing);
        QVERIFY(show());
        if (type != kFull) {
            m_other = ConnectAs(m_bench.processor, type);
            QVERIFY(m_other);
            m_shown = m_other.get();
            window().showController(m_shown);
        }
        mode().Window_Mode = windowMode;
        QTest::mouseClick(window().ledButton(), Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QWidget *dialog = splicing ? static_cast<QWidget *>(OpenTopLevel<LedEditOut>())
                                   : static_cast<QWidget *>(OpenTopLevel<Frm_ledpara>());
        QVERIFY(dialog);
        QVERIFY(splicing ? !OpenTopLevel<Frm_ledpara>() : !OpenTopLevel<LedEditOut>());
        if (auto *editor = qobject_cast<LedEditOut *>(dialog))
            emit editor->KYRledChange(0, false);
        else
            emit qobject_cast<Frm_ledpara *>(dialog)->KYRledwinChange(0, false);
        QCOMPARE(ui->label_tishi->text(), splicing ? T("设置LED屏参成功! ") : T("设置LED屏参和画面布局成功! "));
    }

    // The LED dialogs' results: success texts unless cancelled, failure
    // texts with a read-back of the parameters, the LED size in every case.
    void ledResults_data()
    {
        QTest::addColumn<bool>("layout");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reread");
        QTest::newRow("size sent") << false << 0 << false << T("设置LED屏参成功! ") << false;
        QTest::newRow("size cancelled") << false << 0 << true << T("before") << false;
        QTest::newRow("size refused") << false << 5 << false << T("设置LED屏参失败! ") << true;
        QTest::newRow("layout sent") << true << 0 << false << T("设置LED屏参和画面布局成功! ") << false;
        QTest::newRow("layout refused") << true << 5 << false << T("设置LED屏参成功,设置画面布局失败! ") << true;
    }

    void ledResults()
    {
        QFETCH(bool, layout);
        QFETCH(int, result);
        QFETCH(bool, cancelled);
        QFETCH(QString, text);
        QFETCH(bool, reread);
        QVERIFY(show());
        ui->label_tishi->setText(QStringLiteral("before"));
        mode().LED_W = 1024;   // as a dialog leaves the record; a read-back restores the processor's
        if (layout)
            window().ledwinEdit(result, cancelled);
        else
            window().ledEdit(result, cancelled);
        QVERIFY(FinishWorkers());   // a refused size is read again on the worker
        QCOMPARE(ui->label_tishi->text(), text);
        QCOMPARE(Text(window().ledButton()), reread ? T("LED屏: 1920*1080") : T("LED屏: 1024*1080"));
        QCOMPARE(dev().requests().empty(), !reread);
    }
};

QTEST_MAIN(MainWindowPictureTest)
#include "mainwindow_picture_test.moc"
