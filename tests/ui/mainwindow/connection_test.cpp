// The main window's connection and parameter transfer, end to end against the
// processor emulator in a network namespace of the test's own: the start-up
// connect by UDP broadcast, the connected and not-connected states, a failed
// connect keeping the processor, reading all parameters on the worker with
// its progress, closing, importing and exporting controller files.
#include "JxCore/JxKYRProject.h"
#include "JxCore/JxZController.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "Protocol/JxProgress.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/WindowTexts.h"
#include "ui/connection/Dig_tip_addpara.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/support/AppFolder.h"
#include "ui/support/Artifacts.h"
#include "ui/support/HeldAnswer.h"
#include "ui/support/HeldWorker.h"
#include "ui/support/PixelProbe.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/ShownMainWindow.h"
#include "ui/support/StartedWindowTest.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/widgets/QImageButton.h"
#include "ui/widgets/QImageTreeItem.h"
#include "ui/workers/WorkerOwner.h"

#include "emulator/Emulator.h"
#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include "ui_Dig_tip_addpara.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTreeView>
#include <QTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <utility>
#include <vector>

namespace {

using testsupport::q;

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A row of the source tree as the operator reads it: name|info.
QString TreeText(QTreeView *tree, int source, int crop = -1)
{
    QAbstractItemModel *model = tree->model();
    const QModelIndex parent = model->index(source, 0);
    const QModelIndex index = crop < 0 ? parent : model->index(crop, 0, parent);
    auto *row = qobject_cast<QImageTreeItem *>(tree->indexWidget(index));
    return row ? row->nameLabel()->text().trimmed() + "|" + row->infoLabel()->text() : QString();
}

// Pixels of a widget's picture that are plainly blue (the read-back button's
// face when it can be pressed).
int BluePixels(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() - c.red() > 80;
        }
    return count;
}

// The colour of the frame's left border line, halfway down.
QColor BorderColour(QWidget *frame)
{
    return frame->grab().toImage().pixelColor(0, frame->height() / 2);
}

bool Near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

// The prompt the import opened, if one is open.
Dig_tip_addpara *OpenPrompt()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *prompt = qobject_cast<Dig_tip_addpara *>(w))
            if (prompt->isVisible())
                return prompt;
    return nullptr;
}

} // namespace

class ConnectionTest : public uitest::StartedWindowTest
{
    Q_OBJECT

    void closeWindow()
    {
        QVERIFY(m_window->close());
        m_window.reset();
    }

    // A window whose project reaches the processor at 127.0.0.1 over TCP
    // (network mode 1), connected at start.
    void fixedAddressWindow()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        saveOneTcpProcessorProject(m_emu->openTcp());
        if (QTest::currentTestFailed())
            return;
        openWindow();
    }

    // Writes a controller file through our own controller code.
    QString controllerFile(const QString &name, JxKYRController &c)
    {
        const QString path = m_app->file(QStringLiteral("files/") + name);
        if (c.Save(QStringToWString(path)) != RC_OK)
            return QString();
        return path;
    }

    // Runs the read-all button to its result.
    // The views of a window whose processor is not connected: no value of
    // it, though its controller still holds the records read before.
    void checkShowsNoDeviceValues()
    {
        MainWindow *w = m_window.get();
        JxKYRModeParas *mode = w->currentController()->CurrentMode.get();
        QVERIFY(mode->LED_W != 0 && !mode->m_vecWindow.empty());   // what it does not show
        QCOMPARE(w->ledButton()->textLabel()->text(), Text("LED屏:?"));
        QCOMPARE(w->brightnessButton()->textLabel()->text(), Text("亮度: --"));
        QCOMPARE(w->volumeButton()->textLabel()->text(), Text("音量: --"));
        QVERIFY(w->canvas() == nullptr);
        QVERIFY(ui()->scrollArea->widget() == nullptr);
        QCOMPARE(ui()->listPicArea->count(), 0);
        QCOMPARE(ui()->lbl_picarea_count->text(), Text("画面列表 ( 0 )"));
        QCOMPARE(ui()->lineEdit_picname->text(), QString());
        QCOMPARE(ui()->listUserModle->count(), 0);
        QCOMPARE(ui()->treeView->model()->rowCount(), 0);
        // The status line's failure in red.
        QVERIFY(uitest::CountNear(ui()->label_tishi, uitest::StatusRed()) >= 20);
        QCOMPARE(uitest::CountNear(ui()->label_tishi, uitest::StatusBlue()), 0);
    }

    // The device box of the not-connected state.
    void checkDeviceBoxNotConnected()
    {
        QVERIFY(ui()->label_shebei->isVisible() && ui()->label_sn_wu->isVisible() && ui()->label_lianjie->isVisible());
        QVERIFY(ui()->lbl_Control_Name->isHidden() && ui()->label_sn->isHidden() && ui()->label_wifi->isHidden());
        QVERIFY(Near(BorderColour(ui()->frametop_left), QColor(255, 0, 0)));
        QVERIFY(!m_window->configButton()->isEnabled() && !m_window->advancedButton()->isEnabled());
        QVERIFY(!ui()->widgetclient->isEnabled() && !ui()->framebottom->isEnabled());
        QVERIFY(m_window->connectButton()->isEnabled() && ui()->frametop_left->isEnabled());
        // The buttons that cannot be pressed look so: grey, not blue.
        QVERIFY(!ui()->pushButton_query_parameters->isEnabled() && !ui()->pushButton_save_user->isEnabled());
        QCOMPARE(BluePixels(ui()->pushButton_query_parameters), 0);
        QVERIFY(uitest::NearColour(ui()->pushButton_save_user->grab().toImage().pixelColor(6, 14), QColor("#EEEEEE"), 8));
    }

private slots:
    void initTestCase()
    {
        enterTestNetwork();
        // The windows as the program shows them: its fonts and style sheet.
        ApplyFontSubstitutions();
        ApplyStyleSheet(*qApp, QStringLiteral(":/Qss/style.qss"));
    }

    void init() { openAppFolder(); }
    void cleanup() { closeEverything(); }

    // Reading all parameters again leaves the selected window's panel as it
    // was: its images are not set again (each setting parses the sheet anew
    // and loads the picture as a new icon, whose copies filled the pixmap
    // cache by some 18 kB per read), and no widget is left behind.
    void readAllKeepsThePanel()
    {
        connectedWindow();
        readAll();
        struct StyleChanges : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::StyleChange)
                    ++count;
                return false;
            }
        } changes;
        const QList<QWidget *> panel = {ui()->lbl_mirror_normal, ui()->lbl_mirror_hor, ui()->lbl_mirror_ver,
                                        ui()->lbl_mirror_hor_ver, ui()->m_pIL_heiping, ui()->m_pIL_jingzhen};
        for (QWidget *w : panel)
            w->installEventFilter(&changes);
        const int widgets = QApplication::allWidgets().size();
        for (int i = 0; i < 3; ++i) {
            readAll();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(ui()->label_tishi->text(), Text("查询视频处理器参数成功!"));
        QCOMPARE(changes.count, 0);
        QCOMPARE(QApplication::allWidgets().size(), widgets);
        for (QWidget *w : panel)
            w->removeEventFilter(&changes);
    }

    // A processor whose windows another client has closed, every one: the
    // read keeps the first window open (no layout is without one), and the
    // window selected before the read gives way to it on the canvas, in the
    // list, in the panel and in the source tree, whose mark moves from the
    // source of the window selected before to the first window's.
    void readAllOfNoOpenWindow()
    {
        connectedWindow();
        JxKYRController *c = m_window->currentController();
        const int windows = int(std::min<std::size_t>(c->DeviceCaps->Range_Win_Count, c->CurrentMode->m_vecWindow.size()));
        QVERIFY(windows > 3);
        for (uint16_t w = 0; w < windows; ++w)
            dev().writeRegisters(0x8E0u + 0x1Au * w, {0x00, 0x00});   // the window's status word
        // The tree's row of the source a window shows (none of them a crop).
        const auto sourceRow = [c](int window) {
            const JxKYRWindow &w = *c->CurrentMode->m_vecWindow[std::size_t(window)];
            const auto &sources = c->CurrentMode->m_vecSource;
            for (std::size_t i = 0; i < sources.size(); ++i)
                if (w.Window_CropStatus == 0 && sources[i]->Source_ID == w.Window_Source)
                    return int(i);
            return -1;
        };
        const int selectedBefore = 2;
        QVERIFY(sourceRow(0) >= 0 && sourceRow(selectedBefore) >= 0 && sourceRow(0) != sourceRow(selectedBefore));
        m_window->SelectArea(selectedBefore);
        QCOMPARE(ui()->treeView->selectionModel()->selectedIndexes(),
                 QModelIndexList{ui()->treeView->model()->index(sourceRow(selectedBefore), 0)});
        readAll();
        QCOMPARE(ui()->label_tishi->text(), Text("查询视频处理器参数成功!"));
        QCOMPARE(ui()->lbl_picarea_count->text(), Text("画面列表 ( 1 )"));
        QCOMPARE(int(m_window->selectedWindow()), 0);
        QCOMPARE(ui()->lineEdit_picname->text(), WindowTexts::windowName(*c->CurrentMode->m_vecWindow[0], 0));
        auto *tile = qobject_cast<QAbstractButton *>(ui()->listPicArea->itemWidget(ui()->listPicArea->item(0)));
        QVERIFY(tile && tile->isChecked());
        QVERIFY(m_window->canvas());
        QCOMPARE(m_window->canvas()->selectedIndex(), 0);
        QCOMPARE(ui()->treeView->selectionModel()->selectedIndexes(),
                 QModelIndexList{ui()->treeView->model()->index(sourceRow(0), 0)});
    }

    // A first start: the empty project gets one processor named "unknow",
    // reached as a single direct connection; the start-up connect finds the
    // emulated KYR-T32 by UDP broadcast and the window shows it connected.
    void startupConnectByBroadcast()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        MainWindow *w = openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        QCOMPARE(g_pProject->GetItemCount(), size_t(1));
        const KYRItem &item = *g_pProject->GetItems().front();
        QCOMPARE(q(item.custname), QStringLiteral("unknow"));
        JxKYRController *c = w->currentController();
        QVERIFY(c == g_pProject->GetCurController());
        QCOMPARE(c->GetProtocol(), KYR_PROTOCOL_Z);
        QVERIFY(c->Connected);
        QCOMPARE(int(c->CommMode), KYR_COMM_NETWORK);
        QCOMPARE(int(c->NetMode), KYR_NET_UDP);
        QCOMPARE(g_pProject->GetRetiredCount(), size_t(0));   // the replaced stand-in is freed
        QVERIFY(!dev().requests().empty());
        QCOMPARE(QString::fromStdString(dev().requests().front().link).left(3), QStringLiteral("udp"));

        // Connected: the device labels, a green frame, the controls enabled.
        QCOMPARE(ui()->lbl_Control_Name->text(), QStringLiteral("KYR-T32"));
        QCOMPARE(ui()->lbl_Control_Name->styleSheet(), QStringLiteral("color:black;border: 0px solid  #ff0000"));
        QCOMPARE(ui()->label_sn->text(), QStringLiteral("SN: 1"));
        QCOMPARE(ui()->label_wifi->text(), Text("单机直连"));
        QVERIFY(ui()->label_ip->isHidden());
        for (QWidget *shown : {static_cast<QWidget *>(ui()->label_sn), static_cast<QWidget *>(ui()->lbl_Control_Name),
                               static_cast<QWidget *>(ui()->label_wifi), static_cast<QWidget *>(ui()->label_3),
                               static_cast<QWidget *>(ui()->label_4), static_cast<QWidget *>(ui()->line),
                               static_cast<QWidget *>(ui()->lbl_Control_connect),
                               static_cast<QWidget *>(ui()->lbl_Control_connect_1),
                               static_cast<QWidget *>(ui()->lbl_Control_connect_ip)})
            QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
        QVERIFY(ui()->label_shebei->isHidden() && ui()->label_sn_wu->isHidden() && ui()->label_lianjie->isHidden());
        QCOMPARE(ui()->frametop_left->styleSheet(),
                 QStringLiteral("QFrame#frametop_left {border:1px solid rgb(0, 255,0); border-radius:4px; "
                                "background:transparent;}"));
        QVERIFY(Near(BorderColour(ui()->frametop_left), QColor(0, 255, 0)));
        QCOMPARE(ui()->label_tishi->text(), Text("连接视频处理器成功！"));
        QVERIFY(w->configButton()->isEnabled() && w->advancedButton()->isEnabled());
        QVERIFY(ui()->widgetclient->isEnabled() && ui()->framebottom->isEnabled());
        QVERIFY(BluePixels(ui()->pushButton_query_parameters) > 1000);
        QVERIFY(uitest::NearColour(ui()->pushButton_save_user->grab().toImage().pixelColor(6, 14), Qt::white, 8));
        // The processor's own inputs, by the types it reports: HDMI1.4 twice,
        // DVI twice, VGA, HDMI2.0, DP1.2, CV; the first is named "PC" and
        // carries the two active crops.
        QAbstractItemModel *tree = ui()->treeView->model();
        QCOMPARE(tree->rowCount(), 8);
        QCOMPARE(TreeText(ui()->treeView, 0), QStringLiteral("PC|1920x1080@60Hz"));
        QCOMPARE(TreeText(ui()->treeView, 1), Text("HDMI2|无信号"));
        QCOMPARE(TreeText(ui()->treeView, 2), QStringLiteral("DVI1|1280x720@50Hz"));
        QCOMPARE(TreeText(ui()->treeView, 4), Text("VGA|无信号"));
        QCOMPARE(TreeText(ui()->treeView, 5), QStringLiteral("HDMI3|3840x2160@30Hz"));
        QCOMPARE(TreeText(ui()->treeView, 7), Text("CV|无信号"));
        QCOMPARE(tree->rowCount(tree->index(0, 0)), 2);
        QCOMPARE(TreeText(ui()->treeView, 0, 0), QStringLiteral("PC crop 1|960x540@60Hz"));
        QCOMPARE(TreeText(ui()->treeView, 0, 1), QStringLiteral("PC crop 2|960x540@60Hz"));
        // Built before the window was shown, the tree opens at its first
        // source, though its rows are more than it can show and the last
        // source ended current.
        QVERIFY(ui()->treeView->verticalScrollBar()->maximum() > 0);
        QCOMPARE(ui()->treeView->verticalScrollBar()->value(), 0);
        QCOMPARE(ui()->treeView->visualRect(tree->index(0, 0)).top(), 0);
        QCOMPARE(ui()->treeView->currentIndex(), tree->index(7, 0));
        // The values the processor reported, and its status in blue.
        QCOMPARE(w->ledButton()->textLabel()->text(), Text("LED屏: 1920*1080"));
        QCOMPARE(w->brightnessButton()->textLabel()->text(), Text("亮度: 60"));
        QVERIFY(uitest::CountNear(ui()->label_tishi, uitest::StatusBlue()) >= 20);
        QCOMPARE(uitest::CountNear(ui()->label_tishi, uitest::StatusRed()), 0);
        // The canvas fills the scroll area as laid out on show, not the form's
        // placeholder size the hidden window had when it was resized.
        const QSize area = ui()->scrollArea->size();
        QVERIFY(w->canvas());
        QCOMPARE(qRound(w->canvas()->scale() * 100),
                 qRound(CustomWidget::fitPercent(c->CurrentMode->LED_W, c->CurrentMode->LED_H, area.width(),
                                                 area.height())));
        QVERIFY2(w->canvas()->width() > area.width() / 2,
                 qPrintable(QStringLiteral("canvas %1 wide in %2").arg(w->canvas()->width()).arg(area.width())));
        SaveArtifact(w, QStringLiteral("main_connected"));
    }

    // The demo run's processor and project: the program connects over TCP to
    // the committed fixture and finds its windows, user modes and names; the
    // connection dialog, opened and closed in the private network where no
    // adapter qualifies, leaves it connected.
    void demoProcessorAndProject()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        m_emu = std::make_unique<emu::Emulator>(1);
        std::string error;
        QVERIFY2(dev().loadFixture(std::string(KYR_SOURCE_DIR) + "/tools/demo/demo-processor.txt", &error),
                 error.c_str());
        const int tcp = m_emu->openTcp();
        QVERIFY(tcp >= 0);
        QProcess tool;
        tool.start(QFileInfo(QStringLiteral(KYR_PROGRAM)).absolutePath() + QStringLiteral("/kyr-demo-project"),
                   {m_app->path(), QString::number(m_emu->port(tcp))});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);

        MainWindow *w = openWindow();
        JxKYRController *c = w->currentController();
        QVERIFY(c && c->Connected);
        QCOMPARE(q(g_pProject->GetItems().front()->custname), Text("演示处理器"));
        QCOMPARE(ui()->label_wifi->text(), Text("网口连接"));
        QCOMPARE(ui()->label_ip->text(), QStringLiteral("127.0.0.1"));
        const JxKYRModeParas &mode = *c->CurrentMode;
        QStringList open;
        for (const auto &window : mode.m_vecWindow)
            if (window->Window_Status == 1)
                open << QStringLiteral("%1 s%2 %3,%4 %5x%6")
                            .arg(q(window->Window_CustName))
                            .arg(window->Window_Source)
                            .arg(window->Window_X)
                            .arg(window->Window_Y)
                            .arg(window->Window_W)
                            .arg(window->Window_H);
        QCOMPARE(open, (QStringList{Text("主画面 s0 0,0 1920x1080"), Text("会议室 s2 120,90 960x540"),
                                    Text("广告 s5 1100,600 720x405")}));
        QStringList live;
        for (const auto &source : mode.m_vecSource)
            if (source->Signal_W && source->Signal_H && source->Signal_Freq)
                live << q(source->Source_CustName);
        QCOMPARE(live, (QStringList{Text("电脑"), Text("摄像机"), Text("播放器")}));
        QStringList stored;
        for (const auto &userMode : c->UserModes)
            if (userMode->UserMode_Status)
                stored << q(userMode->UserMode_CustName);
        QCOMPARE(stored, (QStringList{Text("早场"), Text("晚场")}));
        bool valid = false;
        JxKYRModeParas *evening = nullptr;
        QCOMPARE(c->GetKYRUserModeParas(1, valid, evening), RC_OK);
        std::unique_ptr<JxKYRModeParas> owned(evening);
        QVERIFY(valid && evening);
        QCOMPARE(int(evening->m_vecWindow.at(0)->Window_Source), 5);
        QCOMPARE(int(evening->m_vecWindow.at(2)->Window_Status), 0);

        w->configconnect();
        QPointer<QWidget> dialog;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("Frm_connectpara") && top->isVisible())
                dialog = top;
        QVERIFY(dialog);
        QVERIFY(dialog->close());
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(w->currentController()->Connected);
        QCOMPARE(ui()->label_tishi->text(), Text("连接视频处理器成功！"));
        QVERIFY(QFileInfo::exists(m_app->projectPath()));   // the dialog saved the project
    }

    // A fixed IP address is shown beside "网口连接".
    void fixedIpShowsTheAddress()
    {
        fixedAddressWindow();
        QCOMPARE(ui()->label_wifi->text(), Text("网口连接"));
        QVERIFY(ui()->label_ip->isVisible());
        QCOMPARE(ui()->label_ip->text(), QStringLiteral("127.0.0.1"));
    }

    // With the processor gone the start-up connect fails: the not-connected
    // state; the controller keeps its id, custom name, settings and records,
    // and so does its file after closing and starting again; with the
    // processor back the same item connects again.
    void failedConnectKeepsTheProcessor()
    {
        connectedWindow();
        JxKYRController *c = m_window->currentController();
        const std::wstring id = c->id;
        const uint16_t ledWidth = c->CurrentMode->LED_W;
        const QString windowName = q(c->CurrentMode->m_vecWindow.at(1)->Window_CustName);
        const QString userModeName = q(c->UserModes.at(0)->UserMode_CustName);
        QCOMPARE(windowName, Text("会议室"));
        QCOMPARE(userModeName, QStringLiteral("Morning"));
        // A name and settings of the operator's own, which no default gives.
        g_pProject->GetItems().front()->custname = L"大厅";
        c->ap->apip = L"10.10.100.77";
        c->serial->serialport = L"/dev/ttyS3";
        c->CurrentMode->Birghtness = 47;
        const QPixmap connectedShot = GrabForArtifact(m_window.get());
        closeWindow();
        m_emu.reset();   // the processor is gone

        for (int start = 0; start < 2; ++start) {
            MainWindow *w = openWindow();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            JxKYRController *again = w->currentController();
            QVERIFY(again && !again->Connected);
            QCOMPARE(again->GetProtocol(), KYR_PROTOCOL_Z);
            QVERIFY(again->id == id);
            QCOMPARE(q(g_pProject->GetItems().front()->custname), Text("大厅"));
            QCOMPARE(int(again->CommMode), KYR_COMM_NETWORK);
            QCOMPARE(int(again->NetMode), KYR_NET_UDP);
            QCOMPARE(q(again->ap->apip), QStringLiteral("10.10.100.77"));
            QCOMPARE(q(again->serial->serialport), QStringLiteral("/dev/ttyS3"));
            QCOMPARE(again->CurrentMode->Birghtness, uint16_t(47));
            QCOMPARE(again->CurrentMode->LED_W, ledWidth);
            QCOMPARE(q(again->CurrentMode->m_vecWindow.at(1)->Window_CustName), windowName);
            QCOMPARE(q(again->UserModes.at(0)->UserMode_CustName), userModeName);

            // Not connected: red frame, "暂无设备", the client area greyed and
            // every control but the connection entries disabled.
            QCOMPARE(ui()->label_tishi->text(), Text("连接视频处理器失败！请重新连接设备！"));
            QVERIFY(ui()->label_shebei->isVisible() && ui()->label_sn_wu->isVisible() &&
                    ui()->label_lianjie->isVisible());
            QCOMPARE(ui()->label_sn_wu->text(), Text("暂无设备"));
            for (QWidget *hidden : {static_cast<QWidget *>(ui()->label_sn), static_cast<QWidget *>(ui()->label_ip),
                                    static_cast<QWidget *>(ui()->lbl_Control_Name), static_cast<QWidget *>(ui()->label_wifi),
                                    static_cast<QWidget *>(ui()->line), static_cast<QWidget *>(ui()->label_3),
                                    static_cast<QWidget *>(ui()->label_4)})
                QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
            QCOMPARE(ui()->frametop_left->styleSheet(),
                     QStringLiteral("QFrame#frametop_left {border:1px solid rgb(255, 0,0); border-radius:4px; "
                                    "background:transparent;}"));
            QVERIFY(Near(BorderColour(ui()->frametop_left), QColor(255, 0, 0)));
            QVERIFY(!ui()->widgetclient->isEnabled() && !ui()->framebottom->isEnabled());
            QVERIFY(!w->configButton()->isEnabled() && !w->advancedButton()->isEnabled());
            QVERIFY(w->connectButton()->isEnabled() && ui()->frametop_left->isEnabled());
            QVERIFY(ui()->label_lianjie->isEnabled());
            // Nothing on show as if this processor had reported it.
            checkShowsNoDeviceValues();
            checkDeviceBoxNotConnected();
            if (start == 0) {
                SaveArtifact(w, QStringLiteral("main_not_connected"));
                SaveArtifactPair(connectedShot, GrabForArtifact(w), QStringLiteral("main_connected_beside_not_connected"));
            }
            closeWindow();
        }

        // The processor back: the same item connects again under its id and name.
        startProcessor();
        MainWindow *w = openWindow();
        JxKYRController *back = w->currentController();
        QVERIFY(back && back->Connected);
        QVERIFY(back->id == id);
        QCOMPARE(q(g_pProject->GetItems().front()->custname), Text("大厅"));
        QCOMPARE(q(back->ap->apip), QStringLiteral("10.10.100.77"));
        QCOMPARE(ui()->label_tishi->text(), Text("连接视频处理器成功！"));
    }

    // Reading all parameters runs on the worker: the progress record names
    // each stage as the worker reaches it (seen at every request the
    // processor gets), the progress line shows the stage the worker waits
    // in, a close meanwhile asks and, answered 取消, leaves the read running
    // and saves nothing; then the success text, and a later close saves.
    void readAllShowsItsProgress()
    {
        connectedWindow();
        QVERIFY(!QFileInfo::exists(m_app->projectPath()));
        const JxKYRController *c = m_window->currentController();
        // Stage and step of the progress record at each request, in order
        // of the requests; the first request of the mode read and of the
        // user-mode reads is held until the window has been looked at.
        std::vector<std::pair<int, int>> stages;
        RecordingConfirmation keepReading(false);
        {
            uitest::HeldAnswer hold(dev(), [&](const emu::RequestRecord &) {
                const int stage = LoadProgress(c->Progress.stage);
                stages.emplace_back(stage, int(LoadProgress(c->Progress.stepArg)));
                const bool first = stages.size() == 1 || stages[stages.size() - 2].first != stage;
                return first && (stage == STEP_READ_MODE_PARAMS || stage == STEP_READ_USER_MODE);
            });
            QTest::mouseClick(ui()->pushButton_query_parameters, Qt::LeftButton);
            QVERIFY(m_window->workerRunning());
            const QString modeText = Text("读取当前模式参数中，请等待...");
            const QRegularExpression userModeText(Text("^读取用户模式\\d*参数中，请等待...$"));
            QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(ui()->pb_update->textLabel()->text().trimmed(), modeText, 10000);
            QVERIFY(!m_window->close());
            QVERIFY(!QFileInfo::exists(m_app->projectPath()));
            hold.release();
            QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), 30000);
            QTRY_VERIFY2_WITH_TIMEOUT(userModeText.match(ui()->pb_update->textLabel()->text().trimmed()).hasMatch(),
                                      qPrintable(ui()->pb_update->textLabel()->text()), 10000);
            hold.release();
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning() && m_window->isEnabled(), 30000);
        }
        // The stages in the order of the read: the check of the device (the
        // operation's own stage), the mode, the user modes, the names.
        QStringList order;
        for (const auto &stage : stages) {
            const QString text = QStringLiteral("%1/%2").arg(stage.first, 0, 16).arg(stage.second);
            if (order.isEmpty() || order.last() != text)
                order << text;
        }
        QCOMPARE(order, QStringList({"0/0", "9/0", "804/0", "7/0"}));
        QCOMPARE(keepReading.asked.size(), 1);
        QCOMPARE(keepReading.asked.at(0).text, Text("正在与视频处理器通讯，是否停止并退出？"));
        QVERIFY(m_boxes->texts().isEmpty());
        QCOMPARE(ui()->label_tishi->text(), Text("查询视频处理器参数成功!"));
        QVERIFY(ui()->label_tishi->isVisible() && ui()->pb_update->isHidden());
        QVERIFY(ui()->widgetclient->isEnabled());
        QVERIFY(!QFileInfo::exists(m_app->projectPath()));
        closeWindow();
        QVERIFY(QFileInfo::exists(m_app->projectPath()));
    }

    // The processor unplugged after the connect: the read fails with a text
    // that says so, the device box and every view show the not-connected
    // state, and only the connection entries stay usable. Reached by
    // broadcast nothing answers; at a fixed address no link opens.
    void readAllWithTheProcessorGone_data()
    {
        QTest::addColumn<bool>("fixedAddress");
        QTest::addColumn<QString>("text");
        QTest::newRow("single direct connection") << false << Text("查询视频处理器失败，未检测到设备! ");
        QTest::newRow("fixed IP address")
            << true << Text("查询视频处理器参数失败! 无法连接到视频处理器（通讯接口为空），请重新连接设备！");
    }
    void readAllWithTheProcessorGone()
    {
        QFETCH(bool, fixedAddress);
        QFETCH(QString, text);
        if (fixedAddress)
            fixedAddressWindow();
        else
            connectedWindow();
        QVERIFY(m_window->currentController()->Connected);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_emu.reset();
        readAll();
        QCOMPARE(ui()->label_tishi->text(), text);
        QVERIFY(!m_window->currentController()->Connected);
        checkDeviceBoxNotConnected();
        checkShowsNoDeviceValues();
        SaveArtifact(m_window.get(), fixedAddress ? QStringLiteral("main_processor_gone_tcp")
                                                  : QStringLiteral("main_processor_gone"));
    }

    // Import failures are shown in the status line and a box; nothing changes.
    // A file that cannot be read is named in the box, with why.
    void importFailures_data()
    {
        QTest::addColumn<QString>("content");   // "<none>": cancelled picker, "<missing>": no file
        QTest::addColumn<QString>("text");
        QTest::newRow("cancelled") << "<none>" << Text("导入文件路径不存在！");
        QTest::newRow("missing file") << "<missing>" << Text("导入文件不存在！");
        QTest::newRow("not XML") << "<jxkyr><Protocol>4" << Text("导入文件无法读取！（文件内容不完整或已损坏）");
        QTest::newRow("20 MiB") << "<20 MiB>" << Text("导入文件无法读取！（文件超过16MB）");
        QTest::newRow("UTF-16") << "<UTF-16>" << Text("导入文件无法读取！（文件不是UTF-8编码）");
        QTest::newRow("not a controller file") << "<?xml version=\"1.0\"?><project/>"
                                              << Text("导入文件不是视频处理器配置文件！");
        QTest::newRow("unknown family") << "<?xml version=\"1.0\"?><jxkyr><Protocol>9</Protocol>"
                                           "<Controller_Type>27730</Controller_Type></jxkyr>"
                                        << Text("导入文件的通讯协议无法识别！");
    }
    void importFailures()
    {
        QFETCH(QString, content);
        QFETCH(QString, text);
        connectedWindow();
        JxKYRController *c = m_window->currentController();
        QString path;
        if (content == "<missing>") {
            path = m_app->file("nothing.jxvpct");
        } else if (content != "<none>") {
            path = m_app->file("bad.jxvpct");
            const bool damaged = content == "<20 MiB>" || content == "<UTF-16>";
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damaged ? QByteArray("<?xml version=\"1.0\"?><jxkyr/>") : content.toUtf8());
            file.close();
            if (damaged)
                QVERIFY(testsupport::damageFile(path, content.mid(1, content.size() - 2)));
        }
        RecordingFilePicker picker(path);
        m_window->slot_configM_input();
        QCOMPARE(picker.requests.size(), 1);
        QCOMPARE(picker.requests.at(0).caption, QStringLiteral("Open Project"));
        QCOMPARE(picker.requests.at(0).directory, QStringLiteral("./"));
        QCOMPARE(picker.requests.at(0).filter, QStringLiteral("Project File (*.jxvpct)"));
        QCOMPARE(ui()->label_tishi->text(), text);
        const bool unreadable = text.startsWith(Text("导入文件无法读取"));
        if (content != "<none>")
            QCOMPARE(m_boxes->texts(), QStringList{unreadable ? text + "\n" + path : text});
        QVERIFY(m_window->currentController() == c);
        QVERIFY(!OpenPrompt());
    }

    // A file of another model: the mismatch text in the status line and a
    // box; the views keep the processor's controller.
    void importOfAnotherModel()
    {
        connectedWindow();
        JxZController t12(27714, 0, false);
        t12.CurrentMode->Birghtness = 12;
        const QString path = controllerFile("t12.jxvpct", t12);
        QVERIFY(!path.isEmpty());
        JxKYRController *c = m_window->currentController();
        const uint16_t brightness = c->CurrentMode->Birghtness;
        RecordingFilePicker picker(path);
        m_window->slot_configM_input();
        QCOMPARE(ui()->label_tishi->text(), Text("视频处理器型号不匹配! "));
        QCOMPARE(m_boxes->texts(), QStringList{Text("视频处理器型号不匹配! ")});
        QCOMPARE(m_boxes->shown.at(0).parent, static_cast<QWidget *>(m_window.get()));
        QVERIFY(m_window->currentController() == c);
        QCOMPARE(c->CurrentMode->Birghtness, brightness);
        QVERIFY(!OpenPrompt());
    }

    // Import, then 取消 or a close by the frame: the views go back to the
    // processor's controller, which never changed.
    void importThenCancel_data()
    {
        QTest::addColumn<bool>("byFrame");
        QTest::newRow("取消") << false;
        QTest::newRow("closed by its frame") << true;
    }
    void importThenCancel()
    {
        QFETCH(bool, byFrame);
        connectedWindow();
        JxKYRController *c = m_window->currentController();
        const uint16_t brightness = c->CurrentMode->Birghtness;
        c->CurrentMode->Birghtness = 21;
        const QString path = controllerFile("t32.jxvpct", *c);
        c->CurrentMode->Birghtness = brightness;
        const size_t requests = dev().requests().size();

        RecordingFilePicker picker(path);
        m_window->slot_configM_input();
        QCOMPARE(ui()->label_tishi->text(), Text("导入文件并且刷新界面成功！"));
        JxKYRController *imported = m_window->currentController();
        QVERIFY(imported != c);
        QCOMPARE(imported->CurrentMode->Birghtness, uint16_t(21));
        QPointer<Dig_tip_addpara> prompt = OpenPrompt();
        QVERIFY(prompt);
        QVERIFY(QTest::qWaitForWindowExposed(prompt));
        SaveArtifact(prompt, QStringLiteral("main_import_prompt"));
        if (byFrame)
            prompt->close();
        else
            QTest::mouseClick(prompt->form()->pushButton_2, Qt::LeftButton);
        QTRY_VERIFY(prompt.isNull());
        QCOMPARE(ui()->label_tishi->text(), Text("界面成功刷新为视频处理器的参数信息！"));
        QVERIFY(m_window->currentController() == g_pProject->GetCurController());
        QVERIFY(m_window->currentController() == c);
        QCOMPARE(c->CurrentMode->Birghtness, brightness);
        QCOMPARE(dev().requests().size(), requests);   // the processor was not touched
    }

    // Import, then 确定: the imported parameters go to the processor.
    void importThenConfirm()
    {
        connectedWindow();
        JxKYRController *c = m_window->currentController();
        const uint16_t brightness = c->CurrentMode->Birghtness;
        QCOMPARE(brightness, uint16_t(60));
        c->CurrentMode->Birghtness = 33;
        c->CurrentMode->Contrast = 44;
        const QString path = controllerFile("t32.jxvpct", *c);
        c->CurrentMode->Birghtness = brightness;

        RecordingFilePicker picker(path);
        m_window->slot_configM_input();
        QPointer<Dig_tip_addpara> prompt = OpenPrompt();
        QVERIFY(prompt);
        QTest::mouseClick(prompt->form()->pushButton_confire, Qt::LeftButton);
        QTRY_VERIFY(prompt.isNull());
        QVERIFY(m_window->currentController() == c);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning() && m_window->isEnabled(), 30000);
        QCOMPARE(ui()->label_tishi->text(), Text("设置视频处理器参数成功!"));
        QCOMPARE(c->CurrentMode->Birghtness, uint16_t(33));
        // Brightness and contrast are the words at 0x880 and 0x882.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(dev().readRegisters(0x880, 4).data()), 4).toHex(' '),
                 QByteArray("21 00 2c 00"));
    }

    // 确定 for a processor that is not connected (its start-up connect
    // failed): the write is refused with "not connected", and only the
    // connection entries stay usable.
    void importThenConfirmWhileNotConnected()
    {
        connectedWindow();
        const QString path = controllerFile("t32.jxvpct", *m_window->currentController());
        closeWindow();
        m_emu.reset();
        MainWindow *w = openWindow();
        JxKYRController *c = w->currentController();
        QVERIFY(c && !c->Connected);

        RecordingFilePicker picker(path);
        w->slot_configM_input();
        QPointer<Dig_tip_addpara> prompt = OpenPrompt();
        QVERIFY(prompt);
        QTest::mouseClick(prompt->form()->pushButton_confire, Qt::LeftButton);
        QTRY_VERIFY(prompt.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!w->workerRunning() && w->isEnabled(), 30000);
        QCOMPARE(ui()->label_tishi->text(), Text("视频处理器不在连接状态"));
        QVERIFY(w->currentController() == g_pProject->GetCurController());
        QVERIFY(!w->configButton()->isEnabled() && !w->advancedButton()->isEnabled());
        QVERIFY(!ui()->widgetclient->isEnabled() && !ui()->framebottom->isEnabled());
        QVERIFY(w->connectButton()->isEnabled() && ui()->frametop_left->isEnabled());
    }

    // 确定 while a worker runs: the box and the status text, the worker
    // goes on; its result brings back the processor's views and the
    // imported copy goes.
    void confirmWhileAWorkerRuns()
    {
        connectedWindow();
        JxKYRController *c = m_window->currentController();
        const QString path = controllerFile("t32.jxvpct", *c);
        RecordingFilePicker picker(path);
        m_window->slot_configM_input();
        QPointer<Dig_tip_addpara> prompt = OpenPrompt();
        QVERIFY(prompt);

        auto *worker = new uitest::HeldWorker(c, SENDTYPE_QUERY_PARAMS);
        m_window->workerOwner()->start(worker, m_window.get(), SLOT(threadResults(ushort, int)));
        QTest::mouseClick(prompt->form()->pushButton_confire, Qt::LeftButton);
        QTRY_VERIFY(prompt.isNull());
        QCOMPARE(m_boxes->texts(), QStringList{Text("正在通讯中，请稍后再试！")});
        QVERIFY(m_boxes->shown.at(0).parent == nullptr);
        QCOMPARE(ui()->label_tishi->text(), Text("正在通讯中，请稍后再试！"));
        QVERIFY(m_window->workerRunning());
        QVERIFY(m_window->currentController() == c);

        worker->release.release();
        QTRY_VERIFY(!m_window->workerRunning() && m_window->isEnabled());   // the result has been handled
        QVERIFY(m_window->currentController() == c);
    }

    // The export through the real picker: a name typed without an extension
    // is saved with the filter's, so the import's picker (which lists only
    // that extension) finds it again; a name that has it is kept as typed.
    void exportedNameGetsTheExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "backup" << "backup.jxvpct";
        QTest::newRow("the proposed kind of name") << "KYR-T32 2026-12-13 05-11-00" << "KYR-T32 2026-12-13 05-11-00.jxvpct";
        QTest::newRow("with the extension") << "hall.jxvpct" << "hall.jxvpct";
    }
    void exportedNameGetsTheExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        connectedWindow();
        // The picker is answered as the operator does: the name typed, then
        // Enter. Whatever goes wrong, it is closed, so the test cannot hang.
        QString offered;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name)
                return;
            offered = name->text();
            name->setText(m_app->file(typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(5000);
        m_window->slot_configM_export();
        // The picker offered the proposed name.
        QVERIFY2(offered.startsWith(QStringLiteral("KYR-T32 ")), qPrintable(offered));
        QVERIFY2(QFileInfo(m_app->file(saved)).size() > 0, qPrintable(QDir(m_app->path()).entryList().join(',')));
        if (typed != saved)
            QVERIFY(!QFileInfo::exists(m_app->file(typed)));
        const std::unique_ptr<JxKYRController> back = JxKYRProject::LoadKYR(QStringToWString(m_app->file(saved)));
        QVERIFY(back);
    }

    // Export: a cancelled picker says so; a path that cannot be written (below
    // a regular file) is reported and the program goes on; a good path
    // writes the file and leaves the status line alone.
    void exportToFiles()
    {
        connectedWindow();
        {
            RecordingFilePicker picker;
            m_window->slot_configM_export();
            QCOMPARE(picker.requests.size(), 1);
            QVERIFY(picker.requests.at(0).save);
            QCOMPARE(picker.requests.at(0).caption, QStringLiteral("Save As"));
            QCOMPARE(picker.requests.at(0).filter, QStringLiteral("Project File(*.jxvpct)"));
            QVERIFY2(QRegularExpression(QStringLiteral("^KYR-T32 \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d$"))
                         .match(picker.requests.at(0).directory)
                         .hasMatch(),
                     qPrintable(picker.requests.at(0).directory));
            QCOMPARE(ui()->label_tishi->text(), Text("导出文件路径不存在！"));
        }
        {
            QFile regular(m_app->file("plain"));
            QVERIFY(regular.open(QIODevice::WriteOnly));
            regular.close();
            RecordingFilePicker picker(m_app->file("plain/out.jxvpct"));
            m_window->slot_configM_export();
            QCOMPARE(ui()->label_tishi->text(), Text("导出配置文件失败！"));
            QCOMPARE(m_boxes->shown.size(), 1);
            QVERIFY(m_boxes->shown.at(0).text.startsWith(Text("导出配置文件失败！")));
        }
        {
            ui()->label_tishi->setText(QStringLiteral("before"));
            RecordingFilePicker picker(m_app->file("out/good.jxvpct"));
            m_window->slot_configM_export();
            QVERIFY(QFileInfo(m_app->file("out/good.jxvpct")).size() > 0);
            QCOMPARE(ui()->label_tishi->text(), QStringLiteral("before"));
            QCOMPARE(m_boxes->shown.size(), 1);
        }
    }

    // The "演示模式" entry opens the demo-mode form without parent, made
    // anew each time; it goes when closed.
    void demoModeEntryOpensTheForm()
    {
        MainWindow *w = openWindow(false);
        for (int opening = 0; opening < 2; ++opening) {
            w->slot_advM_demomode();
            QPointer<QWidget> form;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->inherits("Frm_demomode") && top->isVisible())
                    form = top;
            QVERIFY(form);
            QVERIFY(form->parentWidget() == nullptr);
            form->close();
            QTRY_VERIFY(form.isNull());
        }
    }

    // A project that cannot be saved at close: retry, quit without saving,
    // or stay open.
    void failedSaveAtClose()
    {
        MainWindow *w = openWindow(false);
        QDir(m_app->file("project")).removeRecursively();
        QFile blocker(m_app->file("project"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        {
            RecordingChoice choice({2});   // 取消
            QVERIFY(!w->close());
            QCOMPARE(choice.asked.size(), 1);
            QVERIFY(choice.asked.at(0).text.startsWith(Text("保存工程文件失败！")));
            QCOMPARE(choice.offered.at(0), (QStringList{Text("重试"), Text("不保存退出"), Text("取消")}));
            QCOMPARE(choice.cancels.at(0), 2);   // Escape and the box's close are 取消
        }
        {
            RecordingChoice choice({-1});   // the box closed without an answer
            QVERIFY(!w->close());
        }
        {
            // 重试 after the operator freed the folder: saved, and the window closes.
            struct FreeingChoice final : ChoiceService
            {
                QString blocker;
                int asked = 0;
                ChoiceService *previous = install(this);
                ~FreeingChoice() override { install(previous); }
                int choose(QWidget *, const QString &, const QString &, const QStringList &, int) override
                {
                    ++asked;
                    QFile::remove(blocker);
                    return 0;
                }
            } choice;
            choice.blocker = m_app->file("project");
            QVERIFY(w->close());
            QCOMPARE(choice.asked, 1);
            QVERIFY(QFileInfo::exists(m_app->projectPath()));
        }
        m_window.reset();
        openWindow(false);
        QDir(m_app->file("project")).removeRecursively();
        QFile again(m_app->file("project"));
        QVERIFY(again.open(QIODevice::WriteOnly));
        again.close();
        {
            RecordingChoice choice({0, 0, 1});   // retry twice, then quit without saving
            QVERIFY(m_window->close());
            QCOMPARE(choice.asked.size(), 3);
        }
    }
};

QTEST_MAIN(ConnectionTest)
#include "connection_test.moc"
