// The whole program as an operator uses it: the demo run's processor (the
// emulator on tools/demo/demo-processor.txt) in a network of the test's own,
// the demo's project written by the demo's own tool, and the real main window
// started as the program starts it, connecting to the processor. The walk
// goes through every area in one session: read all, windows moved and resized
// on the canvas, sources and crops, layers, user modes, the LED screen and its
// splicing, picture, brightness and sound, a test pattern, the network and
// WiFi dialogs, a firmware upgrade, a boot logo, controller files, the
// schedule forms, the window and device entries, and a second start. At each
// step it checks what the operator sees and what the processor holds, and
// keeps a picture of the screen under build/test-artifacts/walk_*.png.

#include "JxCore/JxKYRProject.h"
#include "Protocol/JxFirmware.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/Frm_addpic.h"
#include "ui/canvas/LedEditOut.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/connection/Dig_tip_addpara.h"
#include "ui/connection/Frm_connectpara.h"
#include "ui/connection/Frm_firmware.h"
#include "ui/connection/KYRVersion.h"
#include "ui/connection/dig_ipconfig.h"
#include "ui/connection/dig_wificonfig.h"
#include "ui/connection/startingLogo.h"
#include "ui/settings/Dig_volume.h"
#include "ui/settings/Frm_colortest.h"
#include "ui/settings/Frm_dingshi_add.h"
#include "ui/settings/Frm_inputcrop.h"
#include "ui/settings/Frm_jihua_add.h"
#include "ui/settings/Frm_jihuadingshi.h"
#include "ui/settings/Frm_picquality.h"
#include "ui/settings/RenameDialog.h"
#include "ui/settings/User_preview.h"
#include "ui/settings/saveUserDate.h"
#include "ui/settings/volumeMenu.h"
#include "ui/support/AppFolder.h"
#include "ui/support/Artifacts.h"
#include "ui/support/CanvasMenu.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/DemoProcessor.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/WindowTests.h"
#include "ui/widgets/QImageButton.h"
#include "ui/widgets/QImageTreeItem.h"
#include "ui/workers/WorkerOwner.h"

#include "emulator/InfoHandlers.h"
#include "emulator/WifiModule.h"
#include "support/FirmwareFileWriter.h"

#include "ui_Dig_tip_addpara.h"
#include "ui_Dig_volume.h"
#include "ui_Frm_addpic.h"
#include "ui_Frm_colortest.h"
#include "ui_Frm_connectpara.h"
#include "ui_Frm_firmware.h"
#include "ui_Frm_inputcrop.h"
#include "ui_Frm_jihuadingshi.h"
#include "ui_Frm_picquality.h"
#include "ui_LedEditOut.h"
#include "ui_MainWindow.h"
#include "ui_RenameDialog.h"
#include "ui_User_preview.h"
#include "ui_dig_ipconfig.h"
#include "ui_dig_wificonfig.h"
#include "ui_saveUserDate.h"
#include "ui_startingLogo.h"
#include "ui_volumeMenu.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QtTest>

#include <memory>

using uitest::T;

namespace {

constexpr uint32_t kWindowX = 10;   // offsets in a window record
constexpr uint32_t kWindowW = 14;
constexpr uint16_t kShowsCrop = 0x8000;   // in the source word

// A click, and any device operation it started run to its result (the
// windows run them on the worker), as an operator waits for the answer.
void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(FinishWorkers(30000));
}

// The entry of a menu or of one of its submenus with this text (blanks at
// the ends do not count).
QAction *Entry(QMenu *menu, const QString &text)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text().trimmed() == text.trimmed())
            return action;
        if (QAction *inner = Entry(action->menu(), text))
            return inner;
    }
    return nullptr;
}

// An operator's drag in steps, as the mouse reports it.
void drag(QWidget *w, const QPoint &from, const QPoint &to)
{
    mouse::press(w, from);
    for (int step = 1; step <= 4; ++step)
        mouse::dragTo(w, from + (to - from) * step / 4);
    mouse::release(w, to);
    // The edit goes to the processor on the worker.
    QVERIFY(FinishWorkers(30000));
}

QString Window(const JxKYRWindow &w)
{
    return QStringLiteral("s%1%2 %3,%4 %5x%6")
        .arg(w.Window_Source)
        .arg(w.Window_CropStatus ? "c" : "")
        .arg(w.Window_X)
        .arg(w.Window_Y)
        .arg(w.Window_W)
        .arg(w.Window_H);
}

} // namespace

class OperatorWalkTest : public QObject
{
    Q_OBJECT

    std::string m_why;
    bool m_ready = false;
    uitest::DemoProcessor m_demo;
    uitest::EmulatedProcessor &m_processor = m_demo.processor;
    std::unique_ptr<TestAppFolder> &m_app = m_demo.app;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<RecordingInformation> m_boxes;
    int m_step = 0;
    // Where the canvas edits left window 2 ("会议室"), in LED pixels.
    QString m_editedWindow;

    emu::Device &dev() { return m_processor.dev(); }
    Ui::MainWindow *ui() const { return m_window->form(); }
    JxKYRController *ctrl() const { return m_window->currentController(); }
    JxKYRModeParas &mode() const { return *ctrl()->CurrentMode; }
    QString status() const { return ui()->label_tishi->text(); }

    // A picture of the window for this step.
    void shot(const QString &name, QWidget *widget = nullptr)
    {
        SaveArtifact(widget ? widget : m_window.get(),
                     QStringLiteral("walk_%1_%2").arg(++m_step, 2, 10, QChar('0')).arg(name));
    }

    uint16_t word(uint32_t address)
    {
        const std::vector<uint8_t> bytes = dev().readRegisters(address, 2);
        return uint16_t(bytes[0] | bytes[1] << 8);
    }

    // Window w as the processor holds it.
    QString processorWindow(uint32_t w)
    {
        const uint32_t r = uitest::windowRecord(w);
        const uint16_t source = word(r + uitest::kWindowSource);
        return QStringLiteral("s%1%2 %3,%4 %5x%6")
            .arg(source & 0xFF)
            .arg(source & kShowsCrop ? "c" : "")
            .arg(word(r + kWindowX))
            .arg(word(r + kWindowX + 2))
            .arg(word(r + kWindowW))
            .arg(word(r + kWindowW + 2));
    }

    // The main window as the program's start makes it.
    void start()
    {
        m_window = uitest::ShowMainWindow(m_app->path(), true);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The canvas fits the view the window shows it in.
        CustomWidget *canvas = m_window->canvas();
        QVERIFY(canvas);
        const JxKYRModeParas *shown = ctrl() ? ctrl()->CurrentMode.get() : nullptr;
        QVERIFY(shown);
        const float percent = CustomWidget::fitPercent(shown->LED_W, shown->LED_H, ui()->scrollArea->width(),
                                                       ui()->scrollArea->height());
        QVERIFY2(percent > 10, qPrintable(QString::number(percent)));
        QCOMPARE(canvas->scale(), double(percent / 100.0f));
    }

    // The entry of the advanced menu (or one of its submenus).
    void chooseAdvanced(const char *text)
    {
        QAction *action = Entry(m_window->advancedMenu(), T(text));
        QVERIFY2(action, text);
        action->trigger();
        QVERIFY(FinishWorkers());
    }

    void waitForWorker()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning() && m_window->isEnabled(), 30000);
    }

    // The window-list tile of window w.
    QAbstractButton *windowTile(int w)
    {
        for (int row = 0; row < ui()->listPicArea->count(); ++row) {
            auto *button = qobject_cast<QAbstractButton *>(ui()->listPicArea->itemWidget(ui()->listPicArea->item(row)));
            if (button && button->group() && button->group()->id(button) == w)
                return button;
        }
        return nullptr;
    }

    // The user-mode tile named name, and its list row.
    int userModeRow(const QString &name)
    {
        QListWidget *list = ui()->listUserModle;
        for (int row = 0; row < list->count(); ++row)
            if (auto *tile = qobject_cast<QImageButton *>(list->itemWidget(list->item(row))))
                if (tile->textLabel() && tile->textLabel()->text() == name)
                    return row;
        return -1;
    }

    // The entry of the user-mode menu of the tile named name.
    void userModeMenu(const QString &name, const char *entry)
    {
        const int row = userModeRow(name);
        QVERIFY2(row >= 0, qPrintable(name));
        QListWidget *list = ui()->listUserModle;
        mouse::rightClick(list->viewport(), list->visualItemRect(list->item(row)).center());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *action = Entry(menu, T(entry));
        QVERIFY2(action, entry);
        menu->close();
        action->trigger();
        QVERIFY(FinishWorkers());
        SettleEvents();
    }

    QModelIndex treeRow(int source, int crop = -1)
    {
        QAbstractItemModel *model = ui()->treeView->model();
        const QModelIndex parent = model->index(source, 0);
        return crop < 0 ? parent : model->index(crop, 0, parent);
    }

    QString treeText(const QModelIndex &index)
    {
        auto *row = qobject_cast<QImageTreeItem *>(ui()->treeView->indexWidget(index));
        return row ? row->nameLabel()->text().trimmed() + "|" + row->infoLabel()->text() : QString();
    }

private slots:
    void initTestCase()
    {
        if (!uitest::prepareWindowTests(&m_why))
            QSKIP(m_why.c_str());
        m_boxes = std::make_unique<RecordingInformation>();
        // The demo's processor and project; the processor also on the
        // broadcast ports of the network and WiFi dialogs.
        QVERIFY2(m_demo.start(&m_why), m_why.c_str());
        QVERIFY(m_processor.emulator().openUdp(kProcessorUdpPort) >= 0);
        QVERIFY(m_processor.emulator().openUdp(kWifiModuleUdpPort, "0.0.0.0", emu::Payload::Text) >= 0);
        m_ready = true;
    }

    void init()
    {
        if (!m_ready)
            QSKIP("the demo processor and project are not there");
    }

    void cleanupTestCase()
    {
        m_window.reset();
        CloseTopLevelWindows();
        QTRY_COMPARE(KYRThread::LiveCount(), 0);
        delete g_pProject;
        m_demo.stop();
        m_boxes.reset();
    }

    // The program starts on the demo project and connects: the info line
    // names the processor and its link, the views show its inputs, windows
    // and user modes; then 读取参数 reads everything again.
    void startConnectAndRead()
    {
        start();
        QVERIFY(ctrl() && ctrl()->Connected);
        QCOMPARE(status(), T("连接视频处理器成功！"));
        QCOMPARE(ui()->lbl_Control_Name->text(), QStringLiteral("KYR-T32"));
        QCOMPARE(ui()->label_wifi->text(), T("网口连接"));
        QCOMPARE(ui()->label_ip->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(QString::fromStdWString(g_pProject->GetItems().front()->custname), T("演示处理器"));
        QCOMPARE(treeText(treeRow(0)), T("电脑|1920x1080@60Hz"));
        QCOMPARE(treeText(treeRow(0, 0)), T("左半屏|960x1080@60Hz"));
        QCOMPARE(treeText(treeRow(2)), T("摄像机|1280x720@50Hz"));
        QCOMPARE(ui()->lbl_picarea_count->text(), T("画面列表 ( 3 )"));
        QVERIFY(userModeRow(T("早场")) >= 0 && userModeRow(T("晚场")) >= 0);
        QCOMPARE(m_window->ledButton()->textLabel()->text(), T("LED屏: 1920*1080"));
        QCOMPARE(m_window->brightnessButton()->textLabel()->text(), T("亮度: 80"));
        shot("connected");

        dev().clearLog();
        click(ui()->pushButton_query_parameters);
        waitForWorker();
        QCOMPARE(status(), T("查询视频处理器参数成功!"));
        QVERIFY(m_processor.changes().isEmpty());   // a read writes nothing
        QCOMPARE(ui()->lbl_picarea_count->text(), T("画面列表 ( 3 )"));
        shot("read_all");
    }

    // Window 2 ("会议室") chosen in the list, dragged and resized on the canvas,
    // then brought to the top.
    void canvasMoveResizeAndLayers()
    {
        QAbstractButton *tile = windowTile(1);
        QVERIFY(tile);
        click(tile);
        QCOMPARE(m_window->selectedWindow(), uint16_t(1));
        QCOMPARE(ui()->lineEdit_picname->text(), T("会议室"));

        CustomWidget *canvas = m_window->canvas();
        QVERIFY(canvas);
        const double scale = canvas->scale();
        QVERIFY(scale > 0);
        dev().clearLog();
        const QRect before = canvas->getWindows().at(1).show_Rect;
        drag(canvas, before.center(), before.center() + QPoint(40, 30));
        const QRect moved = canvas->getWindows().at(1).original_Rect;
        QCOMPARE(moved.size(), QSize(960, 540));
        QVERIFY2(moved.x() > 120 && moved.y() > 90, qPrintable(Window(*mode().m_vecWindow[1])));
        QCOMPARE(Window(*mode().m_vecWindow[1]),
                 QStringLiteral("s2 %1,%2 960x540").arg(moved.x()).arg(moved.y()));
        QCOMPARE(processorWindow(1), Window(*mode().m_vecWindow[1]));
        QCOMPARE(status(), T("编辑视频处理器当前选中画面参数成功! "));
        shot("window_moved");

        // The bottom-left corner pulled out, taken just inside the window (the
        // bottom-right one lies under the player, which is in front).
        const QRect shown = canvas->getWindows().at(1).show_Rect;
        const QPoint corner = shown.bottomLeft() + QPoint(2, -2);
        drag(canvas, corner, corner + QPoint(-30, 40));
        const QRect resized = canvas->getWindows().at(1).original_Rect;
        QVERIFY2(resized.width() > 960 && resized.height() > 540 && resized.x() < moved.x(),
                 qPrintable(Window(*mode().m_vecWindow[1])));
        QCOMPARE(processorWindow(1), Window(*mode().m_vecWindow[1]));
        QCOMPARE(status(), T("编辑视频处理器当前选中画面参数成功! "));
        m_editedWindow = Window(*mode().m_vecWindow[1]);
        shot("window_resized");

        // 置顶 from the canvas menu: window 2 above the player.
        dev().clearLog();
        QAction *top = uitest::CanvasAction(*m_window, "置顶");
        QVERIFY(top);
        top->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(status(), T("设置当前选中画面的层级成功！! "));
        QCOMPARE(mode().m_vecWindow[1]->Window_Level, uint16_t(0));
        QCOMPARE(word(uitest::kLevels + 2), uint16_t(0));   // window 2's level word
        QVERIFY(m_processor.changes().contains(QStringLiteral("apply")));
        shot("window_on_top");
    }

    // A source by double click in the tree, a crop of it, a new crop made
    // and shown.
    void sourcesAndCrops()
    {
        QCOMPARE(m_window->selectedWindow(), uint16_t(1));
        auto doubleClick = [this](const QModelIndex &index) {
            ui()->treeView->scrollTo(index);
            const QPoint at = ui()->treeView->visualRect(index).center();
            QTest::mouseClick(ui()->treeView->viewport(), Qt::LeftButton, {}, at);
            QVERIFY(FinishWorkers());
            QTest::mouseDClick(ui()->treeView->viewport(), Qt::LeftButton, {}, at);
            QVERIFY(FinishWorkers());
        };
        dev().clearLog();
        doubleClick(treeRow(0));
        QCOMPARE(status(), T("设置当前选中画面的信号源成功! "));
        QCOMPARE(int(mode().m_vecWindow[1]->Window_Source), 0);
        QCOMPARE(word(uitest::windowRecord(1) + uitest::kWindowSource), uint16_t(0));
        shot("source_assigned");

        doubleClick(treeRow(0, 0));
        QCOMPARE(status(), T("设置当前选中画面的截取信号源成功! "));
        QCOMPARE(int(mode().m_vecWindow[1]->Window_CropStatus), 1);
        QCOMPARE(word(uitest::windowRecord(1) + uitest::kWindowSource), uint16_t(kShowsCrop | 0));
        // The tree marks the crop the window shows, where the operator sees it.
        const QModelIndexList marked = ui()->treeView->selectionModel()->selectedIndexes();
        QCOMPARE(marked.size(), 1);
        QCOMPARE(marked.first(), treeRow(0, 0));
        QVERIFY(ui()->treeView->viewport()->rect().intersects(ui()->treeView->visualRect(treeRow(0, 0))));
        shot("crop_assigned");

        // 新增截取 on the camera: the right half of its picture.
        ui()->treeView->scrollTo(treeRow(2));
        emit ui()->treeView->customContextMenuRequested(ui()->treeView->visualRect(treeRow(2)).center());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *add = Entry(menu, T("新增截取"));
        QVERIFY(add);
        menu->close();
        add->trigger();
        QVERIFY(FinishWorkers());
        QPointer<Frm_inputcrop> crop = OpenTopLevel<Frm_inputcrop>();
        QVERIFY(crop);
        uitest::typeInto(crop->form()->spinBox_X, 640);
        uitest::typeInto(crop->form()->spinBox_width, 640);
        crop->form()->lineEdi_name->setText(T("右半屏"));
        shot("crop_dialog", crop);
        dev().clearLog();
        click(crop->form()->pushButto_comfire);
        SettleEvents();
        QVERIFY(!crop);
        QCOMPARE(status(), T("视频处理器设置截取参数成功,并且截取信号源名称修改成功! "));
        QCOMPARE(treeText(treeRow(2, 0)), T("右半屏|640x720@50Hz"));
        QVERIFY(m_processor.nameList().contains(T("右半屏")));
        shot("crop_added");
    }

    // Save the live screen as user mode 3, recall "晚场", preview user mode 3
    // and recall it from the preview: the edited layout is back.
    void userModes()
    {
        click(ui()->pushButton_save_user);
        saveUserDate *popup = OpenTopLevel<saveUserDate>();
        QVERIFY(popup);
        shot("save_user_mode", popup);
        const int row = popup->rowMap().key(2, -1);
        QVERIFY(row >= 0);
        QListWidget *tiles = popup->form()->listPicArea;
        click(qobject_cast<QAbstractButton *>(tiles->itemWidget(tiles->item(row))));
        QTRY_COMPARE(status(), T("保存用户模式3成功！! "));
        QCOMPARE(emu::userModeMark(dev(), 2), emu::kUserModeMarkStored);
        QVERIFY(userModeRow(T("用户模式3")) >= 0);
        shot("user_mode_saved");

        userModeMenu(T("晚场"), "调用");
        QCOMPARE(status(), T("调用用户模式2成功，并且成功刷新界面! "));
        QCOMPARE(ui()->lbl_picarea_count->text(), T("画面列表 ( 2 )"));
        QCOMPARE(Window(*mode().m_vecWindow[0]), QStringLiteral("s5 0,0 1920x1080"));
        QCOMPARE(processorWindow(0), QStringLiteral("s5 0,0 1920x1080"));
        shot("user_mode_recalled");

        userModeMenu(T("用户模式3"), "预览");
        QPointer<User_preview> preview = OpenTopLevel<User_preview>();
        QVERIFY(preview);
        QCOMPARE(preview->currentIndex(), 2);
        QCOMPARE(preview->windowCount(), 3);
        shot("user_mode_preview", preview);
        click(preview->form()->pushButton);   // 调用
        SettleEvents();
        QCOMPARE(status(), T("调用用户模式3成功，并且成功刷新界面! "));
        QCOMPARE(ui()->lbl_picarea_count->text(), T("画面列表 ( 3 )"));
        // Window 2 as the canvas left it, showing the crop it was given.
        QString saved = m_editedWindow;
        saved.replace(QRegularExpression("^s2 "), "s0c ");
        QCOMPARE(Window(*mode().m_vecWindow[1]), saved);
        shot("user_mode_from_preview");
    }

    // The LED screen made narrower and spliced side by side, then picture quality, the
    // brightness popup, the sound list and a test pattern.
    void screenPictureAndSound()
    {
        click(m_window->ledButton());
        QPointer<LedEditOut> led = OpenTopLevel<LedEditOut>();
        QVERIFY(led);
        uitest::typeInto(led->form()->spinBox_LED_W, 1600);
        QComboBox *splicing = led->form()->comboBox_Splic;
        splicing->setCurrentIndex(splicing->findText(T("水平拼接")));
        QCOMPARE(led->form()->spinBox_Out1_W->value(), 800);
        shot("led_splicing", led);
        dev().clearLog();
        click(led->form()->pushButton_comfire);
        QTRY_COMPARE_WITH_TIMEOUT(status(), T("设置LED屏参成功! "), 20000);
        QVERIFY2(m_processor.changes().contains(QStringLiteral("write 560 6 = 03 00 40 06 38 04")),
                 qPrintable(m_processor.changes().join(" / ")));
        // The model has window layouts: the layout editor follows; closed
        // without applying, the free windows stay as they are.
        SettleEvents();
        if (QPointer<PictureLayout> layout = OpenTopLevel<PictureLayout>()) {
            shot("layout_editor", layout);
            layout->close();
            SettleEvents();
        }
        if (led)
            led->close();
        SettleEvents();
        QVERIFY(!led);
        QCOMPARE(m_window->ledButton()->textLabel()->text(), T("LED屏: 1600*1080"));
        shot("led_spliced");

        click(m_window->pictureButton());
        QPointer<Frm_picquality> picture = OpenTopLevel<Frm_picquality>();
        QVERIFY(picture);
        picture->form()->spinBox_Birght->setValue(66);
        picture->StopTimer();
        QVERIFY(FinishWorkers());
        QCOMPARE(picture->form()->label_tishi->text(), T("设置设备亮度成功! "));
        QCOMPARE(word(0x880), uint16_t(66));
        QCOMPARE(m_window->brightnessButton()->textLabel()->text(), T("亮度: 66"));
        shot("picture_quality", picture);
        picture->close();
        SettleEvents();

        click(m_window->brightnessButton());
        QPointer<Dig_volume> brightness = OpenTopLevel<Dig_volume>();
        QVERIFY(brightness && !brightness->audioMode());
        brightness->form()->horizontalSlider->setValue(70);
        shot("brightness_popup", brightness);
        brightness->close();
        QVERIFY(FinishWorkers());
        QCOMPARE(status(), T("设置视频处理器亮度成功！"));
        QCOMPARE(word(0x880), uint16_t(70));
        QCOMPARE(m_window->brightnessButton()->textLabel()->text(), T("亮度: 70"));

        click(m_window->volumeButton());
        volumeMenu *sound = OpenTopLevel<volumeMenu>();
        QVERIFY(sound);
        const QList<QListWidgetItem *> second = sound->form()->listWidget->findItems(T("画面2"), Qt::MatchExactly);
        QCOMPARE(second.size(), 1);
        shot("volume_list", sound);
        dev().clearLog();
        QTest::mouseClick(sound->form()->listWidget->viewport(), Qt::LeftButton, {},
                          sound->form()->listWidget->visualItemRect(second.first()).center());
        QVERIFY(FinishWorkers());
        QCOMPARE(status(), T("设置视频处理器音频参数成功！"));
        QVERIFY2(m_window->volumeButton()->textLabel()->text().startsWith(T("画面2音量")),
                 qPrintable(m_window->volumeButton()->textLabel()->text()));
        QVERIFY(!m_processor.changes().isEmpty());
        sound->close();
        SettleEvents();

        chooseAdvanced("测试图");
        QPointer<Frm_colortest> patterns = OpenTopLevel<Frm_colortest>();
        QVERIFY(patterns);
        click(patterns->patternGroup()->button(6));   // vertical lines
        QCOMPARE(word(0x360), uint16_t(7));
        shot("test_pattern", patterns);
        click(patterns->form()->pushButton);   // 退出: the pattern goes off
        SettleEvents();
        QCOMPARE(word(0x360), uint16_t(0));
        QVERIFY(m_boxes->texts().isEmpty());
    }

    // The connection dialog and, from it, the device network and WiFi module
    // dialogs; the processor stays connected.
    void networkAndWifi()
    {
        click(m_window->connectButton());
        QPointer<Frm_connectpara> connection = OpenTopLevel<Frm_connectpara>();
        QVERIFY(connection);
        shot("connection_dialog", connection);

        click(connection->form()->pushButton_IP);
        QPointer<dig_ipconfig> net = OpenTopLevel<dig_ipconfig>();
        QVERIFY(net);
        click(net->form()->pushButton_ser);
        QCOMPARE(net->form()->label_tishi->text(), T("网络检索成功！"));
        shot("network_searched", net);
        {
            RecordingConfirmation yes(true);
            click(net->form()->pushButton_send);
            QCOMPARE(yes.asked.size(), 1);
        }
        QCOMPARE(net->form()->label_tishi->text(), T("网络发送成功！"));
        QCOMPARE(emu::networkSets(dev()).size(), size_t(1));
        net->close();
        SettleEvents();

        click(connection->form()->pushButton_WIFI);
        QPointer<dig_wificonfig> wifi = OpenTopLevel<dig_wificonfig>();
        QVERIFY(wifi);
        click(wifi->form()->pushButton_search);
        QCOMPARE(wifi->form()->label_tishi->text(), T("网络检索成功！"));
        QCOMPARE(wifi->form()->lineEdit_name->text(), QString::fromStdString(emu::wifiModule(dev()).apssid));
        shot("wifi_searched", wifi);
        wifi->close();
        SettleEvents();

        connection->close();
        QTRY_VERIFY(!connection);
        SettleEvents();
        QVERIFY(ctrl()->Connected);
        QCOMPARE(ui()->label_ip->text(), QStringLiteral("127.0.0.1"));
        // Still reachable: a read goes through.
        click(ui()->pushButton_query_parameters);
        waitForWorker();
        QCOMPARE(status(), T("查询视频处理器参数成功!"));
        shot("connection_kept");
    }

    // A generated firmware file of this model sent on the worker, and a
    // generated picture set as the boot logo.
    void firmwareAndLogo()
    {
        QTemporaryDir files;
        testsupport::FirmwareFileLayout layout;
        layout.deviceType = 27730;
        testsupport::FirmwareSegmentLayout segment;
        segment.part = FIRMWARE_PART_MCU_FILE;
        for (int i = 0; i < 1500; ++i)
            segment.data.push_back(uint8_t(i * 7 + 3));
        layout.segments.push_back(segment);
        const QString firmware = files.filePath("walk.kyr");
        QVERIFY(testsupport::writeFile(firmware.toStdString(), testsupport::buildFirmwareFile(layout)));

        chooseAdvanced("设备固件升级");
        QPointer<Frm_firmware> upgrade = OpenTopLevel<Frm_firmware>();
        QVERIFY(upgrade);
        {
            RecordingFilePicker picker(firmware);
            QTest::mouseClick(upgrade->form()->label_file, Qt::LeftButton);
            QVERIFY(FinishWorkers());
        }
        QCOMPARE(upgrade->form()->lineEdit_model->text(), QStringLiteral("KYR-T32"));
        QVERIFY(upgrade->form()->pushButton_update->isEnabled());
        click(upgrade->form()->pushButton_update);
        QTRY_COMPARE_WITH_TIMEOUT(upgrade->form()->label_tishi->text(), T("升级固件程序成功!"), 30000);
        const std::optional<emu::DeviceFile> sent = emu::getFile(dev(), "FMCU");
        QVERIFY(sent && sent->bytes == segment.data);
        shot("firmware_upgraded", upgrade);
        upgrade->close();
        SettleEvents();

        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        const QString logo = files.filePath("logo.png");
        QVERIFY(image.save(logo, "PNG"));
        chooseAdvanced("开机logo");
        QPointer<startingLogo> boot = OpenTopLevel<startingLogo>();
        QVERIFY(boot);
        {
            RecordingFilePicker picker(logo);
            click(boot->form()->pushButtonopen);
        }
        shot("boot_logo", boot);
        m_boxes->shown.clear();
        click(boot->form()->pushButton_save);
        QCOMPARE(m_boxes->texts(), QStringList{T("       设置Logo开机成功！      ")});
        QFile file(logo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::optional<emu::DeviceFile> stored = emu::getFile(dev(), "LOGO");
        QVERIFY(stored && QByteArray(reinterpret_cast<const char *>(stored->bytes.data()), int(stored->bytes.size())) == bytes);
        boot->close();
        SettleEvents();
        m_boxes->shown.clear();
    }

    // Export the controller file, change the brightness, import the file and
    // send it: the processor has the exported brightness again.
    void controllerFiles()
    {
        const QString path = m_app->file(QStringLiteral("files/walk.jxvpct"));
        {
            RecordingFilePicker picker(path);
            QAction *exportEntry = Entry(m_window->configMenu(), T("导出配置"));
            QVERIFY(exportEntry);
            exportEntry->trigger();
            QVERIFY(FinishWorkers());
        }
        QVERIFY(QFileInfo(path).size() > 0);
        const uint16_t exported = mode().Birghtness;

        click(m_window->brightnessButton());
        QPointer<Dig_volume> brightness = OpenTopLevel<Dig_volume>();
        QVERIFY(brightness);
        brightness->form()->horizontalSlider->setValue(30);
        brightness->close();
        QVERIFY(FinishWorkers());
        QCOMPARE(word(0x880), uint16_t(30));

        {
            RecordingFilePicker picker(path);
            QAction *importEntry = Entry(m_window->configMenu(), T("导入配置"));
            QVERIFY(importEntry);
            importEntry->trigger();
            QVERIFY(FinishWorkers());
        }
        QCOMPARE(status(), T("导入文件并且刷新界面成功！"));
        QPointer<Dig_tip_addpara> prompt = OpenTopLevel<Dig_tip_addpara>();
        QVERIFY(prompt);
        shot("import_prompt", prompt);
        click(prompt->form()->pushButton_confire);
        waitForWorker();
        QCOMPARE(status(), T("设置视频处理器参数成功!"));
        QCOMPARE(word(0x880), exported);
        QCOMPARE(m_window->brightnessButton()->textLabel()->text(), T("亮度: %1").arg(exported));
        shot("imported");
    }

    // The schedule forms open from 更多 and close again.
    void scheduleForms()
    {
        chooseAdvanced("定时任务");
        QPointer<Frm_jihuadingshi> schedule = OpenTopLevel<Frm_jihuadingshi>();
        QVERIFY(schedule);
        shot("schedule_tasks", schedule);
        click(schedule->form()->btn_dingshi);
        QCOMPARE(schedule->form()->stackedWidget->currentWidget(), schedule->form()->page_dingshi);
        shot("schedule_timers", schedule);
        click(schedule->form()->pushButton);
        click(schedule->form()->pushButton_3);
        QPointer<Frm_jihua_add> task = schedule->lastTaskForm();
        QPointer<Frm_dingshi_add> entry = schedule->lastEntryForm();
        QVERIFY(task && entry);
        shot("schedule_task_form", task);
        shot("schedule_entry_form", entry);
        task->close();
        entry->close();
        schedule->close();
        SettleEvents();
        QVERIFY(!task && !entry && !schedule);
    }

    // The window entries on a window added for them, then the device-wide
    // entries of the info bar and the advanced menu.
    void windowAndDeviceEntries()
    {
        click(m_window->addWindowButton());
        QPointer<Frm_addpic> add = OpenTopLevel<Frm_addpic>();
        QVERIFY(add);
        shot("add_window", add);
        dev().clearLog();
        click(add->form()->pushButton_cpmfire);
        SettleEvents();
        QVERIFY2(status().startsWith(T("新增视频处理器画面成功")) || status().contains(T("成功,并且")),
                 qPrintable(status()));
        QCOMPARE(ui()->lbl_picarea_count->text(), T("画面列表 ( 4 )"));
        const uint16_t added = m_window->selectedWindow();
        QCOMPARE(word(uitest::windowRecord(added)), uint16_t(1));
        JxKYRWindow &window = *mode().m_vecWindow[added];

        click(ui()->m_pIL_heiping);
        QCOMPARE(status(), T("设置当前选中画面黑屏成功! "));
        QVERIFY(window.Window_BlackScreen);
        QCOMPARE(ui()->label_heipin->text(), T("黑屏开启"));
        click(ui()->m_pIL_jingzhen);
        QCOMPARE(status(), T("设置当前选中画面静帧成功! "));
        QVERIFY(window.Window_StaticFrame);
        click(ui()->lbl_mirror_hor);
        QCOMPARE(status(), T("设置当前选中画面的镜像成功！! "));
        QCOMPARE(word(uitest::windowRecord(added) + uitest::kWindowRotation), uint16_t(1));
        shot("window_black_frozen_mirrored");

        QAction *rename = nullptr;
        QAction *close = nullptr;
        for (QAction *action : m_window->canvasActions()) {
            if (action->text() == T("重命名"))
                rename = action;
            if (action->text() == T("关闭"))
                close = action;
        }
        QVERIFY(rename && close);
        rename->trigger();
        QVERIFY(FinishWorkers());
        QPointer<RenameDialog> name = OpenTopLevel<RenameDialog>();
        QVERIFY(name);
        name->form()->lineEdit->setText(T("字幕"));
        click(name->form()->pushButton_confirm);
        SettleEvents();
        QCOMPARE(status(), T("画面名称重命名成功! "));
        QCOMPARE(ui()->lineEdit_picname->text(), T("字幕"));
        QVERIFY(m_processor.nameList().contains(T("字幕")));
        close->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(status(), T("关闭当前视频处理器选中画面成功！! "));
        QCOMPARE(ui()->lbl_picarea_count->text(), T("画面列表 ( 3 )"));
        QCOMPARE(word(uitest::windowRecord(added)), uint16_t(0));

        const uint16_t output = mode().Output_Status;
        click(m_window->outputButton());
        QCOMPARE(status(), T("设置视频处理器设备输出成功！"));
        QCOMPARE(mode().Output_Status, uint16_t(output ? 0 : 1));
        shot("device_output_off");
        click(m_window->outputButton());
        QCOMPARE(mode().Output_Status, output);

        chooseAdvanced("淡入淡出");
        QCOMPARE(status(), T("设置切换特效淡入淡出成功！! "));
        chooseAdvanced("校时");
        QCOMPARE(status(), T("视频处理器校时成功! "));
        chooseAdvanced("关于");
        QPointer<KYRVersion> about = OpenTopLevel<KYRVersion>();
        QVERIFY(about);
        shot("about", about);
        about->close();
        SettleEvents();
        QVERIFY(m_boxes->texts().isEmpty());
    }

    // Closing saves the project; the next start connects to the same
    // processor and shows what it holds now.
    void closeAndStartAgain()
    {
        const QString processorWindow2 = processorWindow(1);
        QVERIFY(m_window->close());
        m_window.reset();
        CloseTopLevelWindows();
        QVERIFY(QFileInfo::exists(m_app->projectPath()));
        delete g_pProject;

        start();
        QVERIFY(ctrl() && ctrl()->Connected);
        QCOMPARE(status(), T("连接视频处理器成功！"));
        QCOMPARE(QString::fromStdWString(g_pProject->GetItems().front()->custname), T("演示处理器"));
        QCOMPARE(ui()->label_ip->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(m_window->ledButton()->textLabel()->text(), T("LED屏: 1600*1080"));
        QCOMPARE(Window(*mode().m_vecWindow[1]), processorWindow2);
        QVERIFY(userModeRow(T("用户模式3")) >= 0);
        QCOMPARE(treeText(treeRow(2, 0)), T("右半屏|640x720@50Hz"));
        shot("started_again");
    }
};

QTEST_MAIN(OperatorWalkTest)
#include "operatorwalk_test.moc"
