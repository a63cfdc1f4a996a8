// The main window's picture, audio, output and LED entries through the real
// window offscreen, with an emulated processor behind it: the info bar, the
// popups and dialogs its buttons open, what the processor receives and what
// the operator is told.

#include "ui/settings/Dig_volume.h"
#include "ui/settings/Frm_picquality.h"
#include "ui/settings/volumeMenu.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/QImageButton.h"
#include "ui/shell/ResourcePaths.h"
#include "ui/support/Artifacts.h"
#include "ui/support/PictureBench.h"
#include "ui/support/ServiceDoubles.h"

#include "ui_Dig_volume.h"
#include "ui_Frm_picquality.h"
#include "ui_MainWindow.h"
#include "ui_volumeMenu.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace picturetest;

namespace {

QString T(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString Text(const QImageButton *button)
{
    return button->textLabel()->text();
}

// The button shows the compiled-in picture at path.
bool Shows(const QImageButton *button, const char *path)
{
    const QPixmap *shown = button->iconLabel()->pixmap();
    return shown && shown->toImage() == QPixmap(QString::fromUtf8(path)).toImage();
}

// The one visible top-level window of type W, or null.
template <typename W>
W *Open()
{
    W *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<W *>(top); w && w->isVisible())
            found = w;
    return found;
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

    Bench m_bench;
    std::unique_ptr<JxKYRController> m_controller;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<RecordingInformation> m_boxes;
    Ui::MainWindow *ui = nullptr;

    JxKYRModeParas &mode() { return *m_controller->CurrentMode; }

    // The main window showing controller, its info bar refreshed.
    bool show(std::unique_ptr<JxKYRController> controller)
    {
        if (!controller)
            return false;
        m_controller = std::move(controller);
        MainWindowOptions options;
        options.appDir = m_dir->path();
        options.connectAtStart = false;
        m_window = std::make_unique<MainWindow>(nullptr, options);
        ui = m_window->form();
        m_window->resize(1280, 768);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return false;
        m_window->showController(m_controller.get());
        m_window->picqualityBirght();
        m_bench.dev().clearLog();
        return true;
    }

    bool showConnected(uint16_t type = kFull) { return show(m_bench.connect(type)); }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!setUpSuite(&why))
            QSKIP(why.c_str());
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_boxes = std::make_unique<RecordingInformation>();
        QVERIFY(m_bench.start());
    }

    void cleanup()
    {
        m_window.reset();
        CloseTopLevelWindows();
        m_controller.reset();
        m_bench.stop();
        m_boxes.reset();
    }

    // The info bar after the refresh: LED size, brightness, the audio
    // window's sound, the output switch, the add-window entry.
    void infoBar()
    {
        QVERIFY(showConnected());
        MainWindow &w = *m_window;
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
        QVERIFY(m_bench.changes().isEmpty());
    }

    // Without audio windows the volume text has no window number.
    void infoBarOfAnotherFamily()
    {
        QVERIFY(show(otherFamily(kRw)));
        QCOMPARE(Text(m_window->volumeButton()), T("音量: 开"));
        mode().Audio_Status = false;
        m_window->audiovoluation();
        QCOMPARE(Text(m_window->volumeButton()), T("音量: 关"));
        QVERIFY(Shows(m_window->volumeButton(), ResourcePaths::SoundOff));
    }

    // The brightness popup under its button: the record and the button text
    // follow the slider at once, the status line is cleared, and the
    // processor gets the last value after the delay.
    void brightnessPopup()
    {
        QVERIFY(showConnected());
        ui->label_tishi->setText(QStringLiteral("before"));
        QTest::mouseClick(m_window->brightnessButton(), Qt::LeftButton);
        QPointer<Dig_volume> popup = Open<Dig_volume>();
        QVERIFY(popup);
        QVERIFY(!popup->audioMode());
        // Showing is no loss of activation (checked once under a real X
        // server as well: xvfb-run with QT_QPA_PLATFORM=xcb).
        QTest::qWait(300);
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(popup->pos(), Below(m_window->brightnessButton()));
        SaveWithPopup(m_window.get(), popup.data(), QStringLiteral("mainwindow_brightness_popup"));
        popup->form()->horizontalSlider->setValue(64);
        QCOMPARE(Text(m_window->brightnessButton()), T("亮度: 64"));
        QVERIFY(ui->label_tishi->text().isEmpty());
        QVERIFY(m_bench.changes().isEmpty());
        QTRY_COMPARE(ui->label_tishi->text(), T("设置视频处理器亮度成功！"));
        QCOMPARE(m_bench.changes(), QStringList({"write 880 2 = 40 00", "apply"}));
    }

    // The picture dialog's brightness reaches the info bar when it is sent.
    void pictureDialog()
    {
        QVERIFY(showConnected());
        QTest::mouseClick(m_window->pictureButton(), Qt::LeftButton);
        auto *dialog = Open<Frm_picquality>();
        QVERIFY(dialog);
        QCOMPARE(dialog->form()->spinBox_Birght->value(), 50);
        dialog->form()->horizontalSlider_bir->setValue(57);
        QCOMPARE(Text(m_window->brightnessButton()), T("亮度: 50"));
        QTRY_COMPARE(dialog->form()->label_tishi->text(), T("设置设备亮度成功! "));
        QCOMPARE(Text(m_window->brightnessButton()), T("亮度: 57"));
        QCOMPARE(m_bench.writes(), QStringList({"write 880 2 = 39 00"}));
        SaveArtifact(dialog, QStringLiteral("mainwindow_picture_dialog"));

        // A change, then the dialog closed at once: still sent.
        QPointer<Frm_picquality> closing = dialog;
        dialog->form()->spinBox_contrast->setValue(12);
        dialog->close();
        QCOMPARE(m_bench.writes(), QStringList({"write 880 2 = 39 00", "write 882 2 = 0C 00"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!closing);
    }

    // With audio windows the volume button lists them: 35 pixels per open
    // window, 140 wide, under the button; choosing one sends it.
    void volumeMenuOfWindows()
    {
        QVERIFY(showConnected());
        QTest::mouseClick(m_window->volumeButton(), Qt::LeftButton);
        auto *menu = Open<volumeMenu>();
        QVERIFY(menu);
        QTest::qWait(300);
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->size(), QSize(140, 70));
        QCOMPARE(menu->pos(), Below(m_window->volumeButton()));
        QCOMPARE(menu->form()->listWidget->count(), 2);
        QCOMPARE(menu->form()->listWidget->item(0)->text(), T("画面1"));
        SaveWithPopup(m_window.get(), menu, QStringLiteral("mainwindow_volume_menu"));

        QListWidget *list = menu->form()->listWidget;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(m_bench.changes(), QStringList({"write 840 2 = 00 00", "apply"}));
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器音频参数成功！"));
        QCOMPARE(Text(m_window->volumeButton()), T("画面1音量: 开"));
        QVERIFY(Shows(m_window->volumeButton(), ResourcePaths::SoundOn));

        // The next opening replaces the list; a third open window makes it taller.
        QPointer<volumeMenu> previous = menu;
        mode().m_vecWindow[2]->Window_Status = 1;
        QTest::mouseClick(m_window->volumeButton(), Qt::LeftButton);
        QVERIFY(!previous);
        menu = Open<volumeMenu>();
        QVERIFY(menu);
        QCOMPARE(menu->size(), QSize(140, 105));
    }

    // Without audio windows the volume button opens the slider popup in its
    // audio mode, 100 pixels further right; a refused mute is told.
    void volumePopupWithoutWindows()
    {
        QVERIFY(show(otherFamily(kDn)));
        QTest::mouseClick(m_window->volumeButton(), Qt::LeftButton);
        QVERIFY(!Open<volumeMenu>());
        Dig_volume *popup = Open<Dig_volume>();
        QVERIFY(popup);
        QVERIFY(popup->audioMode());
        QCOMPARE(popup->pos(), Below(m_window->volumeButton()) + QPoint(100, 0));
        QTest::mouseClick(popup->form()->pushButton, Qt::LeftButton);
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器音频参数失败！"));
        QCOMPARE(Text(m_window->volumeButton()), T("音量: 关"));

        // A move clears the status line; the commit's result follows.
        popup->form()->horizontalSlider->setValue(30);
        QVERIFY(ui->label_tishi->text().isEmpty());
        QCOMPARE(Text(m_window->volumeButton()), T("音量: 开"));
        QTRY_COMPARE(ui->label_tishi->text(), T("设置视频处理器音频参数失败！"));
    }

    // The output switch toggles on and off; a refused toggle puts the flag
    // and the picture back; a value that is neither is sent as it is.
    void outputSwitch()
    {
        QVERIFY(showConnected());
        QTest::mouseClick(m_window->outputButton(), Qt::LeftButton);
        QCOMPARE(m_bench.changes(), QStringList({"write 844 2 = 00 00", "apply"}));
        QCOMPARE(mode().Output_Status, uint16_t(0));
        QVERIFY(Shows(m_window->outputButton(), ResourcePaths::SwitchOff));
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器设备输出成功！"));

        m_bench.refuseWritesAt(kOutputSwitch, 3);
        QTest::mouseClick(m_window->outputButton(), Qt::LeftButton);
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器设备输出失败！"));
        QCOMPARE(mode().Output_Status, uint16_t(0));
        QVERIFY(Shows(m_window->outputButton(), ResourcePaths::SwitchOff));
        QCOMPARE(m_bench.dev().readRegisters(kOutputSwitch, 2), testsupport::hex("00 00"));

        m_bench.dev().clearLog();
        mode().Output_Status = 2;
        m_window->slot_shebeishuchu();
        QCOMPARE(mode().Output_Status, uint16_t(2));
        QVERIFY(Shows(m_window->outputButton(), ResourcePaths::SwitchOff));
        QCOMPARE(m_bench.writes(), QStringList({"write 844 2 = 02 00"}));
    }

    void switchEffect()
    {
        QVERIFY(showConnected());
        m_window->slot_effect_fade();
        QCOMPARE(m_bench.changes(), QStringList({"write 846 2 = 01 00", "apply"}));
        QCOMPARE(ui->label_tishi->text(), T("设置切换特效淡入淡出成功！! "));
        m_window->slot_effect_static();
        QCOMPARE(m_bench.writes(), QStringList({"write 846 2 = 01 00", "write 846 2 = 00 00"}));
        QCOMPARE(ui->label_tishi->text(), T("设置切换特效无缝切换成功！! "));

        // A refusal is told; the record keeps the choice.
        m_bench.refuseWritesAt(kSwitchEffect, 3);
        m_window->slot_effect_fade();
        QCOMPARE(ui->label_tishi->text(), T("设置切换特效淡入淡出失败！! "));
        QCOMPARE(mode().SwitchEffect, uint16_t(1));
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
        QVERIFY(showConnected());
        ui->label_tishi->setText(QStringLiteral("before"));
        mode().LED_W = 1024;   // as a dialog leaves the record; a read-back restores the processor's
        if (layout)
            m_window->ledwinEdit(result, cancelled);
        else
            m_window->ledEdit(result, cancelled);
        QCOMPARE(ui->label_tishi->text(), text);
        QCOMPARE(Text(m_window->ledButton()), reread ? T("LED屏: 1920*1080") : T("LED屏: 1024*1080"));
        QCOMPARE(m_bench.dev().requests().empty(), !reread);
    }
};

QTEST_MAIN(MainWindowPictureTest)
#include "mainwindow_picture_test.moc"
