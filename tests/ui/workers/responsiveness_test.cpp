// The window never waits on the processor: while a processor that has gone
// silent runs every exchange into its time-out, not one exchange is begun on
// the GUI thread (the exchange gate counts them), the window shows the
// operation's progress and refuses to close, and the result is shown once
// the time-outs have passed. End to end through the program's own windows
// against the emulated processor, which is told to stay silent, in a network
// namespace of the test's own. How long the event loop pauses meanwhile is
// measured by bench_mainwindow_gap_bench, not here: that depends on the
// machine's load.
#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRParameter.h"
#include "Protocol/Common/ExchangeGate.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/connection/Dig_tip_notnull.h"
#include "ui/connection/startingLogo.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/settings/Dig_volume.h"
#include "ui/settings/Frm_picquality.h"
#include "ui/settings/volumeMenu.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/StartedWindowTest.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/WorkerOwner.h"

#include "emulator/Emulator.h"

#include "ui_Dig_tip_notnull.h"
#include "ui_Dig_volume.h"
#include "ui_Frm_picquality.h"
#include "ui_startingLogo.h"
#include "ui_volumeMenu.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QPointer>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

// Long enough for every time-out and retry of one operation.
constexpr int kOperationMs = uitest::kWindowOperationMs;

} // namespace

class ResponsivenessTest : public uitest::StartedWindowTest
{
    Q_OBJECT

    // From here the processor answers nothing; what it is asked from now
    // on, and what the GUI thread begins, is counted.
    void silence()
    {
        dev().addFault(emu::Fault::silence().always());
        dev().clearLog();
        ResetGuiThreadExchanges();
    }

    // Runs until the main window's worker has reported.
    void waitForMainWindow(const char *what)
    {
        QVERIFY(m_window->workerRunning());
        QVERIFY(!m_window->isEnabled());
        QVERIFY(ui()->pb_update->isVisible());
        QVERIFY(ui()->label_tishi->isHidden());
        // A close while the processor is waited for asks; 取消 keeps waiting.
        {
            RecordingConfirmation keepWaiting(false);
            QVERIFY(!m_window->close());
            QCOMPARE(keepWaiting.asked.size(), 1);
            QCOMPARE(keepWaiting.asked.at(0).text, QString::fromUtf8("正在与视频处理器通讯，是否停止并退出？"));
        }
        SaveArtifact(m_window.get(), QStringLiteral("responsive_%1_running").arg(QLatin1String(what)));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning() && m_window->isEnabled(), kOperationMs);
    }

    // A popup's send against the silent processor: the main window stays
    // usable and shows the send's progress until the result arrives.
    void waitForPopupSend(const char *what, const char *label)
    {
        QVERIFY(m_window->workerOwner()->sending());
        QVERIFY(m_window->isEnabled());
        QVERIFY(!m_window->workerRunning());
        QVERIFY(ui()->pb_update->isVisible());
        QCOMPARE(ui()->pb_update->textLabel()->text().trimmed(), QString::fromUtf8(label) + QString::fromUtf8("中，请等待..."));
        SaveArtifact(m_window.get(), QStringLiteral("responsive_%1_running").arg(QLatin1String(what)));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerOwner()->sending(), kOperationMs);
        QVERIFY(ui()->pb_update->isHidden());
    }

    // The silent processor was asked (its requests ran into their
    // time-outs on the worker), and none of them was begun on the GUI
    // thread, however long the machine took.
    void expectNoExchangeOnGuiThread(const char *what)
    {
        const size_t asked = dev().requestCount();
        qInfo("%s: %zu requests to the silent processor", what, asked);
        QVERIFY2(asked > 0, what);
        QVERIFY2(GuiThreadExchanges() == 0,
                 qPrintable(QStringLiteral("%1: %2 exchanges begun on the GUI thread").arg(what).arg(GuiThreadExchanges())));
    }

private slots:
    // The protocol's own pauses are not what is measured; the time-outs are.
    void initTestCase()
    {
        enterTestNetwork();
        MarkGuiThread();
    }
    void init() { openAppFolder(); }
    void cleanup() { closeEverything(); }

    // What the tests below rely on: an exchange begun on the GUI thread is
    // counted, one begun on another thread is not.
    void guiThreadExchangesAreCounted()
    {
        connectedWindow();
        JxKYRController *c = m_window->currentController();
        ResetGuiThreadExchanges();
        int onWorker = -1;
        std::thread worker([&] { onWorker = c->RefreshKYRParas(); });
        worker.join();
        QCOMPARE(onWorker, int(RC_OK));
        QCOMPARE(GuiThreadExchanges(), uint64_t(0));
        QCOMPARE(c->RefreshKYRParas(), int(RC_OK));
        QVERIFY(GuiThreadExchanges() > 0);
        ResetGuiThreadExchanges();
    }

    // The boot logo write: the dialog shows the transfer's progress and
    // refuses to close until the processor's silence has become the result.
    void logoWrite()
    {
        connectedWindow();
        JxKYRController *c = m_window->currentController();
        LogoLimits limits;
        std::vector<std::wstring> types;
        c->GetLogoLimits(limits, types);
        QVERIFY(!types.empty());
        const QString path = m_app->file(QStringLiteral("logo.") + QString::fromStdWString(types.front()));
        QImage picture(limits.Width, limits.Height, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        QVERIFY(picture.save(path));
        c->LogoPath = path.toStdWString();

        QPointer<startingLogo> dialog = new startingLogo(c, nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        silence();
        QTest::mouseClick(dialog->form()->pushButton_save, Qt::LeftButton);
        QVERIFY(!dialog->isEnabled());
        QVERIFY(dialog->progressLine()->isVisible());
        QCOMPARE(dialog->progressLine()->textLabel()->text().trimmed(), QString::fromUtf8("设置Logo开机中，请等待..."));
        SaveArtifact(dialog, "responsive_logo_running");
        // A close while the write runs asks; 取消 lets the write go on.
        RecordingConfirmation keepWriting(false);
        QVERIFY(!dialog->close());
        QCOMPARE(keepWriting.asked.size(), 1);
        QCOMPARE(keepWriting.asked.at(0).text, QString::fromUtf8("正在与视频处理器通讯，是否停止并关闭当前页面？"));
        QVERIFY(m_boxes->texts().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isEnabled(), kOperationMs);
        expectNoExchangeOnGuiThread("logo write");
        QVERIFY(dialog->progressLine()->isHidden());
        QCOMPARE(m_boxes->texts().size(), 1);
        QVERIFY2(m_boxes->texts().last().startsWith(QString::fromUtf8("设置Logo开机失败!")),
                 qPrintable(m_boxes->texts().last()));
        QVERIFY(dialog->close());
    }

    // The start-up connect to a processor that stays silent: the window is
    // shown at once with the connect's progress, refuses to close, and
    // shows the failed connect when the time-outs have passed.
    void startupConnect()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        silence();
        m_window = uitest::ShowMainWindow(m_app->path(), true, false);
        QVERIFY(m_window->isVisible());
        QCOMPARE(ui()->pb_update->textLabel()->text().trimmed(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(ui()->pb_update->textLabel()->text().trimmed(),
                                  QString::fromUtf8("检索视频处理器中，请等待..."), kOperationMs);
        waitForMainWindow("startup_connect");
        expectNoExchangeOnGuiThread("start-up connect");
        QVERIFY(!m_window->currentController()->Connected);
        QVERIFY(ui()->pb_update->isHidden());
        QCOMPARE(ui()->label_tishi->text(), QString::fromUtf8("连接视频处理器失败！请重新连接设备！"));
        QVERIFY(ui()->label_shebei->isVisible());
        SaveArtifact(m_window.get(), "responsive_startup_connect_done");
    }

    // Saving into a user mode while the processor stays silent: the re-read
    // of the slot runs into its time-outs on the worker, and its failure
    // says the processor cannot be reached. The save ends there: nothing is
    // written, and no question whether to overwrite the slot comes over a
    // window that now says not connected. Only the one worker runs, so what
    // is checked holds whatever the order of its result and of the notices.
    void userModeSave()
    {
        connectedWindow();
        silence();
        QVERIFY(QMetaObject::invokeMethod(m_window.get(), "saveuseid", Q_ARG(int, 1)));
        waitForMainWindow("usermode_reread");
        expectNoExchangeOnGuiThread("user-mode re-read");
        SettleEvents();
        QVERIFY(!OpenTopLevel<Dig_tip_notnull>());
        for (const emu::RequestRecord &r : dev().requests())
            QVERIFY2(r.command != 0x60, "a register write reached the silent processor");
        QVERIFY(!m_window->currentController()->Connected);
        QVERIFY(ui()->label_shebei->isVisible());
        QCOMPARE(ui()->label_tishi->text(), QString::fromUtf8("保存用户模式2失败！! "));
        QCOMPARE(m_boxes->texts(), QStringList{QString::fromUtf8("保存用户模式2失败！")});
        SaveArtifact(m_window.get(), "responsive_usermode_done");
    }

    // A picture value sent while the processor stays silent: the dialog stays
    // usable and shows what it sends; the value's failure follows the
    // time-outs.
    void pictureQualitySend()
    {
        connectedWindow();
        m_window->slot_picquality();
        QPointer<Frm_picquality> dialog = OpenTopLevel<Frm_picquality>();
        QVERIFY(dialog);
        auto *line = dialog->findChild<ProgressBarWgt *>();
        QVERIFY(line);
        QSpinBox *brightness = dialog->form()->spinBox_Birght;
        silence();
        brightness->setValue(brightness->value() == 10 ? 11 : 10);
        dialog->StopTimer();
        QVERIFY(dialog->sending());
        QVERIFY(dialog->isEnabled());
        QVERIFY(line->isVisible());
        QCOMPARE(line->textLabel()->text().trimmed(), QString::fromUtf8("设置设备亮度中，请等待..."));
        SaveArtifact(dialog, "responsive_picquality_running");
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->sending(), kOperationMs);
        expectNoExchangeOnGuiThread("picture-quality send");
        QVERIFY(line->isHidden());
        QCOMPARE(dialog->form()->label_tishi->text(), QString::fromUtf8("设置设备亮度失败! "));
        SaveArtifact(dialog, "responsive_picquality_done");
        QVERIFY(dialog->close());
    }

    // The brightness popup closed right after a move while the processor
    // stays silent: the popup leaves at once, the main window shows the
    // send's progress and then its failure.
    void brightnessSend()
    {
        connectedWindow();
        QTest::mouseClick(m_window->brightnessButton(), Qt::LeftButton);
        QPointer<Dig_volume> popup = OpenTopLevel<Dig_volume>();
        QVERIFY(popup);
        QSlider *slider = popup->form()->horizontalSlider;
        silence();
        slider->setValue(slider->value() == 10 ? 11 : 10);
        popup->close();
        QVERIFY(!popup->isVisible());
        waitForPopupSend("brightness", "设置视频处理器亮度");
        expectNoExchangeOnGuiThread("brightness send");
        QCOMPARE(ui()->label_tishi->text(), QString::fromUtf8("设置视频处理器亮度失败！"));
        SaveArtifact(m_window.get(), "responsive_brightness_done");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!popup);
    }

    // Another audio window chosen from the volume list while the processor
    // stays silent.
    void volumeSend()
    {
        connectedWindow();
        QTest::mouseClick(m_window->volumeButton(), Qt::LeftButton);
        volumeMenu *menu = OpenTopLevel<volumeMenu>();
        QVERIFY(menu);
        QListWidget *list = menu->form()->listWidget;
        const QString current = QString::fromUtf8("画面") + QString::number(menu->audioWindow() + 1);
        int row = 0;
        while (row < list->count() && list->item(row)->text() == current)
            ++row;
        QVERIFY2(row < list->count(), "the processor needs a second open window");
        silence();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        QVERIFY(menu->sending());
        waitForPopupSend("volume", "设置视频处理器音频参数");
        expectNoExchangeOnGuiThread("volume send");
        QCOMPARE(ui()->label_tishi->text(), QString::fromUtf8("设置视频处理器音频参数失败！"));
        SaveArtifact(m_window.get(), "responsive_volume_done");
    }

    // A window dragged on the canvas and released, or the full-screen
    // button, while the processor stays silent: the edit's failure is shown
    // once the time-outs have passed. The processor is then gone for the
    // window (the not-connected view, no canvas), so each edit starts from a
    // connected window of its own.
    void canvasEdit_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QString>("failure");
        QTest::newRow("drag") << false << QString::fromUtf8("编辑视频处理器当前选中画面参数失败! ");
        QTest::newRow("full screen") << true << QString::fromUtf8("设置视频处理器当前选中画面全屏失败！ ");
    }
    void canvasEdit()
    {
        QFETCH(bool, fullScreen);
        QFETCH(QString, failure);
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        dev().writeRegisters(0x8DE, {0x00, 0x00});   // the free window mode: windows can be dragged
        openWindow();
        QVERIFY(m_window->currentController() && m_window->currentController()->Connected);
        CustomWidget *canvas = m_window->canvas();
        QVERIFY(canvas);
        // The open window in front (level 0 is the top layer) takes the press.
        const JxKYRModeParas &mode = *m_window->currentController()->CurrentMode;
        int front = -1;
        for (std::size_t i = 0; i < mode.m_vecWindow.size() && int(i) < canvas->getWindows().size(); ++i) {
            const JxKYRWindow &w = *mode.m_vecWindow[i];
            if (w.Window_Status == 1 && (front < 0 || w.Window_Level < mode.m_vecWindow[std::size_t(front)]->Window_Level))
                front = int(i);
        }
        QVERIFY(front >= 0);
        m_window->SelectArea(front);   // as a click on its tile does
        const QRect before = canvas->getWindows().at(front).show_Rect;
        silence();
        if (fullScreen) {
            emit canvas->winFullScreen(true);
        } else {
            mouse::press(canvas, before.center());
            for (int step = 1; step <= 4; ++step)
                mouse::dragTo(canvas, before.center() + QPoint(10, 8) * step);
            mouse::release(canvas, before.center() + QPoint(40, 32));
        }
        waitForMainWindow(fullScreen ? "canvas_fullscreen" : "canvas_edit");
        expectNoExchangeOnGuiThread(fullScreen ? "canvas full screen" : "canvas edit");
        QCOMPARE(ui()->label_tishi->text(), failure);
        QVERIFY(!m_window->currentController()->Connected);
    }
};

QTEST_MAIN(ResponsivenessTest)
#include "responsiveness_test.moc"
