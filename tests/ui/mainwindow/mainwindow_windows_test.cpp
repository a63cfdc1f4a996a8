// The main window's window list, attribute panel and canvas actions, through
// the real window offscreen with an emulated processor behind it: what the
// processor receives, what the records hold and what the operator sees.

#include "ui/canvas/CanvasEditRules.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/Frm_addpic.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/settings/RenameDialog.h"
#include "ui/support/Artifacts.h"
#include "ui/support/CanvasMenu.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/WindowTests.h"
#include "ui/texts/OperationTexts.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_Frm_addpic.h"
#include "ui_MainWindow.h"
#include "ui_RenameDialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using uitest::CanvasAction;
using uitest::T;

constexpr uint16_t kThreeWindows = 32003;   // UIW-3: windows 0:2, 1:0, 2:1, sources 2 8 1
constexpr uint16_t kSixWindows = 32006;     // UIW-6: windows 0, 2, 5 open
constexpr uint32_t kWindowMode = 0x8DE;     // register of Window_Mode

QStringList MenuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

QString Levels(const JxKYRModeParas &mode)
{
    QStringList levels;
    for (const auto &window : mode.m_vecWindow)
        levels << QString::number(window->Window_Level);
    return levels.join(' ');
}

// Hex of the level words: "00 00 01 00 02 00" for levels "0 1 2".
QString LevelWords(const QString &levels)
{
    QStringList bytes;
    for (const QString &level : levels.split(' '))
        bytes << QString("%1 00").arg(level.toInt(), 2, 16, QChar('0')).toUpper();
    return bytes.join(' ');
}

} // namespace

// How a window write fails: refused (not applied), the link drops, or
// applied with an answer that says it failed (as when the answer is
// lost): then the re-read after it shows what the processor holds.
enum class WriteFailure { Refused, LinkDrops, TakenAnswerFailed };

class MainWindowWindowsTest : public QObject
{
    Q_OBJECT

    uitest::MainWindowBench m_bench;
    uitest::EmulatedProcessor &m_processor = m_bench.processor;
    std::unique_ptr<JxZController> &m_controller = m_bench.controller;
    std::unique_ptr<MainWindow> &m_window = m_bench.window;
    Ui::MainWindow *ui = nullptr;

    emu::Device &dev() { return m_processor.dev(); }

    // The processor of a fixture, a controller that has read it, and the
    // main window showing that controller.
    void open(const std::string &fixture, uint16_t type,
              const std::vector<std::pair<uint32_t, const char *>> &registers = {})
    {
        QVERIFY(m_bench.open(fixture, type, registers));
        ui = m_window->form();
    }

    JxKYRModeParas &mode() { return *m_controller->CurrentMode; }

    // The texts of the window-list buttons, and which one is checked.
    QStringList listTexts(int *checked = nullptr)
    {
        QStringList texts;
        for (int i = 0; i < ui->listPicArea->count(); ++i) {
            auto *button = qobject_cast<QImageButton *>(ui->listPicArea->itemWidget(ui->listPicArea->item(i)));
            texts << (button ? button->textLabel()->text() : QString());
            if (checked && button && button->isChecked())
                *checked = i;
        }
        return texts;
    }

    void failWindowWrites(WriteFailure how)
    {
        if (how == WriteFailure::Refused)
            m_processor.refuseWrites(2);
        else if (how == WriteFailure::LinkDrops)
            dev().addFault(emu::Fault::dropConnection().forCommand(0x60).always());
        else
            dev().addFault(emu::Fault::status(1).forCommand(0x60).always());
    }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!uitest::prepareWindowTests(&why))
            QSKIP(why.c_str());
    }

    void cleanup() { m_bench.close(); }

    // The list holds one tile per open window, named and coloured by its
    // index; the last open window is selected; a window chosen on the canvas
    // checks its tile.
    void windowListShowsTheOpenWindows()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        int checked = -1;
        QCOMPARE(listTexts(&checked), (QStringList{T("画面1"), T("画面3"), T("画面6")}));
        QCOMPARE(checked, 2);
        QCOMPARE(ui->lbl_picarea_count->text(), T("画面列表 ( 3 )"));
        QCOMPARE(m_window->selectedWindow(), uint16_t(5));
        QCOMPARE(ui->lineEdit_picname->text(), T("画面6"));

        // Tile colours of windows 0, 2 and 5, away from the number.
        const char *const colours[] = {"#bbb5f7", "#b0ecf2", "#c5f5df"};
        for (int i = 0; i < 3; ++i) {
            auto *button = ui->listPicArea->itemWidget(ui->listPicArea->item(i));
            const QImage tile = button->grab().toImage();
            QCOMPARE(tile.pixelColor(4 * tile.devicePixelRatio(), 4 * tile.devicePixelRatio()).name(), QString(colours[i]));
        }

        emit m_window->canvas()->SelectArea(2);
        QCOMPARE(m_window->selectedWindow(), uint16_t(2));
        listTexts(&checked);
        QCOMPARE(checked, 1);
        QCOMPARE(ui->lineEdit_picname->text(), T("画面3"));
        SaveArtifact(m_window.get(), QStringLiteral("mainwindow_windows"));
        SaveArtifact(ui->frameright, QStringLiteral("mainwindow_window_list"));
        SaveArtifact(m_window->canvas(), QStringLiteral("mainwindow_canvas"));
        QVERIFY(m_processor.changes().isEmpty());
    }

    // The canvas menu by window mode: geometry, layers and closing only in
    // the free mode; the hot backup wherever the model has a source for it.
    void canvasMenuFollowsTheWindowMode()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        QCOMPARE(MenuTexts(m_window->canvasMenu()),
                 (QStringList{T("编辑"), T("置顶"), T("置底"), T("上移一层"), T("下移一层"), T("镜像"), T("黑屏"),
                              T("静帧"), T("热备份"), T("重命名"), T("关闭")}));
        // Every source but the CV one may stand in: "无" first.
        QCOMPARE(MenuTexts(m_window->hotBackupMenu()),
                 (QStringList{T("无"), T("HDMI1"), T("HDMI2"), T("DP"), T("VGA")}));

        mode().Window_Mode = 1;
        m_window->showController(m_controller.get());
        QCOMPARE(MenuTexts(m_window->canvasMenu()),
                 (QStringList{T("镜像"), T("黑屏"), T("静帧"), T("热备份"), T("重命名")}));
    }

    // Layer moves on the normalised levels, then all levels in one write
    // followed by the apply.
    void layerMoves_data()
    {
        QTest::addColumn<QString>("levels");     // levels of windows 0, 1, 2 on the processor
        QTest::addColumn<bool>("window1Open");
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("after");
        QTest::newRow("置顶 on window 0") << "2 0 1" << true << 0 << "置顶" << "0 1 2";
        QTest::newRow("上移一层 on window 0") << "2 0 1" << true << 0 << "上移一层" << "1 0 2";
        QTest::newRow("下移一层 on window 1") << "2 0 1" << true << 1 << "下移一层" << "2 1 0";
        QTest::newRow("置底 on window 1") << "2 0 1" << true << 1 << "置底" << "1 2 0";
        QTest::newRow("置顶 on the top window still sends") << "0 1 2" << true << 0 << "置顶" << "0 1 2";
        QTest::newRow("置底 on the bottom window still sends") << "0 1 2" << true << 2 << "置底" << "0 1 2";
        QTest::newRow("上移一层 over a closed window keeps it in the order")
            << "0 1 2" << false << 2 << "上移一层" << "1 2 0";
    }
    void layerMoves()
    {
        QFETCH(QString, levels);
        QFETCH(bool, window1Open);
        QFETCH(int, window);
        QFETCH(QString, action);
        QFETCH(QString, after);
        const QByteArray words = LevelWords(levels).toLatin1();
        open("mainwindow/uiw3.txt", kThreeWindows,
             {{uitest::kLevels, words.constData()}, {uitest::windowRecord(1), window1Open ? "01 00" : "00 00"}});
        QCOMPARE(Levels(mode()), levels);

        emit m_window->canvas()->SelectArea(window);
        CanvasAction(*m_window, action.toUtf8().constData())->trigger();
        QVERIFY(FinishWorkers());

        QCOMPARE(Levels(mode()), after);
        QCOMPARE(m_processor.changes(), (QStringList{"write 8a0 6 = " + LevelWords(after), "apply"}));
        QCOMPARE(m_processor.registers(uitest::kLevels, 6), LevelWords(after));
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的层级成功！! "));
        QCOMPARE(m_window->selectedWindow(), uint16_t(window));
        QCOMPARE(ui->spinBox->value(), after.split(' ').at(window).toInt());
    }

    // The (hidden) level box moves the window to the typed level and shifts
    // those in between; a level past the last window changes nothing.
    void levelBox()
    {
        open("mainwindow/uiw3.txt", kThreeWindows, {{uitest::kLevels, "02 00 00 00 01 00"}});
        emit m_window->canvas()->SelectArea(0);
        ui->spinBox->setValue(0);
        emit ui->spinBox->editingFinished();
        QVERIFY(FinishWorkers());
        QCOMPARE(Levels(mode()), QString("0 1 2"));
        QCOMPARE(m_processor.changes(), (QStringList{"write 8a0 6 = " + LevelWords("0 1 2"), "apply"}));
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的层级成功! "));
        QCOMPARE(m_window->selectedWindow(), uint16_t(0));

        ui->spinBox->setValue(3);
        emit ui->spinBox->editingFinished();
        QVERIFY(FinishWorkers());
        QCOMPARE(Levels(mode()), QString("0 1 2"));
        QCOMPARE(ui->spinBox->value(), 0);
    }

    void layerMoveRefused()
    {
        open("mainwindow/uiw3.txt", kThreeWindows);
        emit m_window->canvas()->SelectArea(0);
        const QString before = Levels(mode());
        m_processor.refuseWrites(4);
        CanvasAction(*m_window, "置顶")->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的层级失败！! "));
        // The records, the panel and the canvas keep the processor's levels.
        QCOMPARE(Levels(mode()), before);
        QCOMPARE(ui->spinBox->value(), int(mode().m_vecWindow[0]->Window_Level));
        QCOMPARE(m_window->selectedWindow(), uint16_t(0));

        ui->spinBox->setValue(0);
        emit ui->spinBox->editingFinished();
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的层级失败! "));
        QCOMPARE(Levels(mode()), before);
        QCOMPARE(ui->spinBox->value(), int(mode().m_vecWindow[0]->Window_Level));
    }

    // A mirror mode or a transparency the processor refuses: the record, the
    // panel and the canvas keep what the processor still has.
    void mirrorAndTransparencyRefused()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        emit m_window->canvas()->SelectArea(2);
        const uint16_t mirror = mode().m_vecWindow[2]->Window_Rotation;
        const uint16_t transparency = mode().m_vecWindow[2]->Window_Transparent;
        QCOMPARE(mirror, uint16_t(0));
        const QString normalSheet = ui->lbl_mirror_normal->styleSheet();
        const QString horSheet = ui->lbl_mirror_hor->styleSheet();
        m_processor.refuseWrites(2);

        m_window->mirrorMenu()->actions().at(1)->trigger();   // 水平
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的镜像失败！! "));
        QCOMPARE(mode().m_vecWindow[2]->Window_Rotation, mirror);
        QCOMPARE(m_window->canvas()->getWindows().at(2).mirror, int(mirror));
        QCOMPARE(ui->lbl_mirror_normal->styleSheet(), normalSheet);
        QCOMPARE(ui->lbl_mirror_hor->styleSheet(), horSheet);

        ui->horizontalSlider->setValue(transparency + 7);
        emit ui->horizontalSlider->sliderReleased();
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的透明度失败! "));
        QCOMPARE(mode().m_vecWindow[2]->Window_Transparent, transparency);
        QCOMPARE(ui->horizontalSlider->value(), int(transparency));
        QCOMPARE(ui->label_butouming->text(), QString::number(transparency));
    }

    // Black screen: bit 0 of the window's flag word, then the apply; a status
    // byte from the processor gives the failure text and the flag, the panel
    // and the canvas return to what the processor still shows.
    void blackScreenAndFreeze()
    {
        open("mainwindow/uiw3.txt", kThreeWindows);
        emit m_window->canvas()->SelectArea(1);
        CanvasAction(*m_window, "黑屏")->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(m_processor.changes(), (QStringList{"write 90c 2 = 01 00", "apply"}));
        QVERIFY(mode().m_vecWindow[1]->Window_BlackScreen);
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面黑屏成功! "));
        QCOMPARE(ui->label_heipin->text(), T("黑屏开启"));
        QVERIFY(ui->m_pIL_heiping->styleSheet().contains("hei.png"));
        QVERIFY(m_window->canvas()->getWindows().at(1).texts.black);

        // The panel button: freeze joins black in the same word.
        dev().clearLog();
        ui->m_pIL_jingzhen->click();
        QVERIFY(FinishWorkers());
        QCOMPARE(m_processor.changes(), (QStringList{"write 90c 2 = 03 00", "apply"}));
        QCOMPARE(ui->label_jing->text(), T("静帧开启"));
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面静帧成功! "));
        SaveArtifact(ui->frameright, QStringLiteral("mainwindow_panel_black_freeze"));

        dev().clearLog();
        m_processor.refuseWrites(3);
        CanvasAction(*m_window, "黑屏")->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面黑屏失败！"));
        QCOMPARE(m_processor.registers(uitest::windowRecord(1) + uitest::kWindowFlags, 2), QString("03 00"));
        QVERIFY(mode().m_vecWindow[1]->Window_BlackScreen);
        QCOMPARE(ui->label_heipin->text(), T("黑屏开启"));
        QVERIFY(m_window->canvas()->getWindows().at(1).texts.black);
    }

    void mirrorAndHotBackup()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        emit m_window->canvas()->SelectArea(2);
        m_window->mirrorMenu()->actions().at(1)->trigger();   // 水平
        QVERIFY(FinishWorkers());
        QCOMPARE(m_processor.changes(), (QStringList{"write 918 2 = 01 00", "apply"}));
        QCOMPARE(mode().m_vecWindow[2]->Window_Rotation, uint16_t(1));
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的镜像成功！! "));
        QVERIFY(ui->lbl_mirror_hor->styleSheet() == "image: url(:/Qss/KYR ICO/hor.png);border:0px;");
        QVERIFY(ui->lbl_mirror_normal->styleSheet() == "image: url(:/Qss/KYR ICO/nornalno.png);border:0px;");
        QCOMPARE(m_window->canvas()->getWindows().at(2).mirror, 1);
        // The four mirror buttons name their modes as the mirror menu does.
        const QList<QPushButton *> mirrors = {ui->lbl_mirror_normal, ui->lbl_mirror_hor, ui->lbl_mirror_ver,
                                              ui->lbl_mirror_hor_ver};
        const QStringList modes = {T("正常"), T("水平"), T("垂直"), T("水平垂直")};
        for (int m = 0; m < 4; ++m) {
            QCOMPARE(mirrors[m]->toolTip(), modes[m]);
            QCOMPARE(m_window->mirrorMenu()->actions().at(m)->text(), modes[m]);
        }

        // The VGA source (Source_ID 3) backs window 2 up: Source_ID + 1.
        dev().clearLog();
        QMenu *backup = m_window->hotBackupMenu();
        emit backup->aboutToShow();
        QVERIFY(backup->actions().at(0)->isChecked());
        backup->actions().at(4)->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(m_processor.changes(), (QStringList{"write 91a 2 = 04 00", "apply"}));
        QCOMPARE(ui->label_tishi->text(), T("设置当前画面热备份成功！! "));
        QCOMPARE(m_window->canvas()->getWindows().at(2).texts.hotBackupText, T("热备份: VGA"));
        emit backup->aboutToShow();
        QVERIFY(backup->actions().at(4)->isChecked());

        // Refused: the window keeps the backup the processor still has, in
        // the record, the canvas and the menu's mark.
        m_processor.refuseWrites(2);
        backup->actions().at(1)->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(mode().m_vecWindow[2]->Window_HotSpare, uint16_t(4));
        QCOMPARE(m_window->canvas()->getWindows().at(2).texts.hotBackupText, T("热备份: VGA"));
        emit backup->aboutToShow();
        QVERIFY(backup->actions().at(4)->isChecked());
        QCOMPARE(ui->label_tishi->text(), T("设置当前画面热备份失败！! "));
        QCOMPARE(m_bench.boxes->texts(), QStringList{T("设置当前画面热备份失败！")});
    }

    // The canvas menu opened on a window other than the selected one, by a
    // right click on it or by its settings button. The open menu takes the
    // pointer, so the press's release never reaches the canvas: the list and
    // the panel show the window the menu acts on, and once the menu is
    // closed the pointer moves nothing.
    void menuOnAnotherWindow_data()
    {
        QTest::addColumn<bool>("rightClick");
        QTest::addColumn<bool>("fixedLayout");   // windows that cannot be dragged: the press only selects
        QTest::newRow("right click") << true << false;
        QTest::newRow("settings button") << false << false;
        QTest::newRow("right click, fixed layout") << true << true;
    }

    void menuOnAnotherWindow()
    {
        QFETCH(bool, rightClick);
        QFETCH(bool, fixedLayout);
        open("mainwindow/uiw6.txt", kSixWindows);
        if (fixedLayout) {
            mode().Window_Mode = 1;
            m_window->showController(m_controller.get());
        }
        CustomWidget *canvas = m_window->canvas();
        emit canvas->SelectArea(5);
        const QVector<WinShow_Info> start = canvas->getWindows();
        const QRect own = start.at(2).show_Rect;
        auto uncovered = [&](const QPoint &p) {
            for (int i : {0, 5})
                if (start.at(i).show_Rect.contains(p))
                    return false;
            return own.contains(p);
        };
        QPoint at = CanvasEditRules::hoverButtonBox(CanvasEditRules::HoverButton::Settings, own).center();
        if (rightClick)
            at = own.center();
        QVERIFY(uncovered(at));

        const Qt::MouseButton button = rightClick ? Qt::RightButton : Qt::LeftButton;
        QMouseEvent press(QEvent::MouseButtonPress, at, canvas->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
        if (rightClick) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
            QApplication::sendEvent(canvas, &menu);
        }
        QVERIFY(m_window->canvasMenu()->isVisible());
        QCOMPARE(m_window->selectedWindow(), uint16_t(2));
        QCOMPARE(ui->lineEdit_picname->text(), T("画面3"));
        int checked = -1;
        listTexts(&checked);
        QCOMPARE(checked, 1);

        m_window->canvasMenu()->hide();
        const QPoint away = at + QPoint(40, 30);
        QMouseEvent move(QEvent::MouseMove, away, canvas->mapToGlobal(away), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QVERIFY(canvas->cursor().shape() != Qt::CrossCursor);
        SaveArtifact(canvas, QStringLiteral("mainwindow_canvas_after_menu"));
        QVERIFY(FinishWorkers());
        for (int i = 0; i < start.size(); ++i)
            QCOMPARE(canvas->getWindows().at(i).show_Rect, start.at(i).show_Rect);
        QVERIFY(m_processor.changes().isEmpty());
    }

    // Window 0 stays open; another window closes on the processor and leaves
    // the list, and the last open window is selected.
    void closingWindows()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        emit m_window->canvas()->winclose(0);
        QVERIFY(FinishWorkers());
        QCOMPARE(m_bench.boxes->texts(), QStringList{T("第一个画面不能关闭！")});
        QCOMPARE(m_window->selectedWindow(), uint16_t(0));
        QCOMPARE(mode().m_vecWindow[0]->Window_Status, uint16_t(1));
        QVERIFY(m_processor.changes().isEmpty());

        emit m_window->canvas()->SelectArea(2);
        CanvasAction(*m_window, "关闭")->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(m_processor.changes(), (QStringList{"write 914 2 = 00 00", "apply"}));
        QCOMPARE(ui->label_tishi->text(), T("关闭当前视频处理器选中画面成功！! "));
        QCOMPARE(listTexts(), (QStringList{T("画面1"), T("画面6")}));
        QCOMPARE(m_window->selectedWindow(), uint16_t(5));
        QVERIFY(!m_window->canvas()->getWindows().at(2).texts.active);
    }

    // A close the processor refuses, or never hears of because the link
    // drops, leaves the window open in the records, the list and the canvas.
    void closeNotTaken_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("refused") << int(WriteFailure::Refused);
        QTest::newRow("link drops") << int(WriteFailure::LinkDrops);
        QTest::newRow("taken, answer says failed") << int(WriteFailure::TakenAnswerFailed);
    }

    void closeNotTaken()
    {
        QFETCH(int, how);
        const bool taken = how == int(WriteFailure::TakenAnswerFailed);
        open("mainwindow/uiw6.txt", kSixWindows);
        emit m_window->canvas()->SelectArea(2);
        failWindowWrites(WriteFailure(how));
        CanvasAction(*m_window, "关闭")->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("关闭当前视频处理器选中画面失败！! "));
        // The records, the list and the canvas show what the processor shows.
        QCOMPARE(mode().m_vecWindow[2]->Window_Status, uint16_t(taken ? 0 : 1));
        QCOMPARE(listTexts(), taken ? (QStringList{T("画面1"), T("画面6")})
                                    : (QStringList{T("画面1"), T("画面3"), T("画面6")}));
        QCOMPARE(m_window->canvas()->getWindows().at(2).texts.active, !taken);
    }

    // A new name the processor does not take: the record keeps the old one,
    // so views rebuilt from the records later do not show the refused one.
    // (Its name file is no list either: the rename asks before it replaces
    // it, and the processor then refuses the new one.)
    void renameRefused()
    {
        open("mainwindow/uiw3.txt", kThreeWindows);
        emit m_window->canvas()->SelectArea(1);
        const QString old = listTexts().at(1);
        m_processor.spoilNameList(true);
        RecordingChoice replace({0});
        uitest::RenameThroughCanvasMenu(*m_window, 1, T("会议室"));
        QCOMPARE(replace.asked.size(), 1);
        QCOMPARE(ui->label_tishi->text(), T("画面名称重命名失败! "));
        QCOMPARE(QString::fromStdWString(mode().m_vecWindow[1]->Window_CustName), QString());
        m_window->showController(m_controller.get());
        QCOMPARE(listTexts().at(1), old);
        QCOMPARE(m_window->canvas()->getWindows().at(1).name, old);
    }

    // Renaming, transparency, full screen and the end of a mouse edit.
    void renameTransparencyAndGeometry()
    {
        open("mainwindow/uiw3.txt", kThreeWindows);
        emit m_window->canvas()->SelectArea(1);
        CanvasAction(*m_window, "重命名")->trigger();
        QVERIFY(FinishWorkers());
        auto *dialog = OpenTopLevel<RenameDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->form()->lineEdit->text(), listTexts().at(1));
        dialog->form()->lineEdit->setText(T("会议室"));
        QTest::mouseClick(dialog->form()->pushButton_confirm, Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QTRY_VERIFY(!OpenTopLevel<RenameDialog>());
        QCOMPARE(ui->label_tishi->text(), T("画面名称重命名成功! "));
        QCOMPARE(listTexts().at(1), T("会议室"));
        QCOMPARE(ui->lineEdit_picname->text(), T("会议室"));
        QCOMPARE(m_window->canvas()->getWindows().at(1).name, T("会议室"));
        QVERIFY(m_processor.nameList().contains(T("{\"id\":\"1\",\"name\":\"会议室\",\"valid\":\"on\"}")));

        dev().clearLog();
        ui->horizontalSlider->setValue(5);
        emit ui->horizontalSlider->sliderReleased();
        QVERIFY(FinishWorkers());
        QCOMPARE(m_processor.changes(), (QStringList{"write 8fc 2 = 05 00", "apply"}));
        QCOMPARE(ui->label_butouming->text(), QString("5"));
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的透明度成功! "));

        dev().clearLog();
        emit m_window->canvas()->winFullScreen(true);
        QVERIFY(FinishWorkers());   // the rectangle goes to the processor on the worker
        QVERIFY(m_processor.changes().contains("write 904 8 = 00 00 00 00 80 07 38 04"));
        QCOMPARE(ui->label_tishi->text(), T("设置视频处理器当前选中画面全屏成功！ "));
        QCOMPARE(m_window->canvas()->getWindows().at(1).original_Rect, QRect(0, 0, 1920, 1080));
    }

    // A window name longer than its tile and the panel's name field: the
    // tile shows its beginning ending in "…" with the whole name as its
    // tooltip, the field shows its beginning; a short name stays whole.
    void longWindowNamesStayReadable()
    {
        open("mainwindow/uiw3.txt", kThreeWindows);
        const QString name = T("MainStageLeftCameraFeed主舞台");
        uitest::RenameThroughCanvasMenu(*m_window, 1, name);
        QCOMPARE(m_window->canvas()->getWindows().at(1).name, name);

        for (int i = 0; i < ui->listPicArea->count(); ++i) {
            auto *tile = qobject_cast<QImageButton *>(ui->listPicArea->itemWidget(ui->listPicArea->item(i)));
            QVERIFY(tile);
            const QLabel *label = tile->textLabel();
            const QString shown = label->text();
            // What shows lies inside the tile.
            QVERIFY2(label->x() + label->fontMetrics().horizontalAdvance(shown) <= tile->width(), qPrintable(shown));
            if (i == 1) {
                QVERIFY2(shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1)), qPrintable(shown));
                QCOMPARE(tile->toolTip(), name);
            } else {
                QCOMPARE(shown, T("画面%1").arg(i + 1));
                QVERIFY(tile->toolTip().isEmpty());
            }
        }
        QCOMPARE(ui->lineEdit_picname->text(), name);
        QCOMPARE(ui->lineEdit_picname->cursorPosition(), 0);
        SaveArtifact(ui->frameright, QStringLiteral("mainwindow_window_list_long_name"));
    }

    // A window edit the processor never takes because the link drops: the
    // records and the canvas keep the window where the processor has it, for
    // a drag on the canvas and for full screen alike.
    void editLostWithTheLink_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("taken");
        QTest::newRow("drag") << false << false;
        QTest::newRow("full screen") << true << false;
        QTest::newRow("drag, taken, answer says failed") << false << true;
        QTest::newRow("full screen, taken, answer says failed") << true << true;
    }

    void editLostWithTheLink()
    {
        QFETCH(bool, fullScreen);
        QFETCH(bool, taken);
        open("mainwindow/uiw3.txt", kThreeWindows);
        CustomWidget *canvas = m_window->canvas();
        emit canvas->SelectArea(1);   // level 0: the window in front
        const QRect led = canvas->getWindows().at(1).original_Rect;
        const QRect shown = canvas->getWindows().at(1).show_Rect;
        QVERIFY(led != QRect(0, 0, mode().LED_W, mode().LED_H));

        failWindowWrites(taken ? WriteFailure::TakenAnswerFailed : WriteFailure::LinkDrops);
        if (fullScreen) {
            emit canvas->winFullScreen(true);
        } else {
            mouse::press(canvas, shown.center());
            mouse::dragTo(canvas, shown.center() + QPoint(10, 8));
            mouse::dragTo(canvas, shown.center() + QPoint(20, 15));
            mouse::release(canvas, shown.center() + QPoint(20, 15));
        }
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), fullScreen ? T("设置视频处理器当前选中画面全屏失败！ ")
                                                     : T("编辑视频处理器当前选中画面参数失败! "));
        const JxKYRWindow &w = *mode().m_vecWindow[1];
        const QRect record(w.Window_X, w.Window_Y, w.Window_W, w.Window_H);
        if (!taken) {
            QCOMPARE(record, led);
            QCOMPARE(canvas->getWindows().at(1).original_Rect, led);
            QCOMPARE(canvas->getWindows().at(1).show_Rect, shown);
            return;
        }
        // The re-read brought the processor's rectangle, which is the edit.
        QVERIFY(record != led);
        if (fullScreen)
            QCOMPARE(record, QRect(0, 0, mode().LED_W, mode().LED_H));
        QCOMPARE(canvas->getWindows().at(1).original_Rect, record);
    }

    // A window edit whose processor holds a name file that is no list: the
    // rectangle is applied and reported done; the file is not replaced
    // unasked (an edit that leaves the name as it was has nothing to ask
    // for), and the operator learns once, in a notice, which file and why.
    // The same for full screen, the end of a mouse edit and the edit dialog
    // with the name left as it was.
    void nameListApartFromTheEdit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("status");
        QTest::newRow("full screen") << "full" << T("设置视频处理器当前选中画面全屏成功！ ");
        QTest::newRow("mouse edit") << "mouse" << T("编辑视频处理器当前选中画面参数成功! ");
        QTest::newRow("edit dialog") << "dialog" << T("编辑视频处理器当前选中画面参数成功! ");
    }
    void nameListApartFromTheEdit()
    {
        QFETCH(QString, path);
        QFETCH(QString, status);
        open("mainwindow/uiw3.txt", kThreeWindows);
        m_processor.spoilNameList(false);
        const std::vector<uint8_t> spoilt = emu::getFile(dev(), "ALIS")->bytes;
        emit m_window->canvas()->SelectArea(1);
        RecordingChoice none;
        for (int edit = 0; edit < 2; ++edit) {
            dev().clearLog();
            if (path == "full") {
                emit m_window->canvas()->winFullScreen(true);
                QVERIFY(FinishWorkers());
            } else if (path == "mouse") {
                emit m_window->canvas()->winFullScreen(false);
                QVERIFY(FinishWorkers());
            } else {
                CanvasAction(*m_window, "编辑")->trigger();
                auto *dialog = OpenTopLevel<Frm_addpic>();
                QVERIFY(dialog);
                QTest::mouseClick(dialog->form()->pushButton_cpmfire, Qt::LeftButton);
                QTRY_VERIFY(!OpenTopLevel<Frm_addpic>());
            }
            QVERIFY2(m_processor.changes().filter(QRegularExpression("^write 904 8 = ")).size() == 1,
                     qPrintable(m_processor.changes().join('\n')));
            QCOMPARE(ui->label_tishi->text(), status);
            QCOMPARE(m_bench.boxes->texts(), QStringList{NameFileNotice(NameFileReport())});
            QCOMPARE(emu::getFile(dev(), "ALIS")->bytes, spoilt);
        }
        QVERIFY(none.asked.isEmpty());
        SaveArtifact(m_window.get(), QStringLiteral("mainwindow_namelist_") + path);
    }

    // The entries that open the window dialogs: the add button on the first
    // free window, the canvas menu's edit on the selected one, the add button
    // with every window open, and in a fixed window mode the same button
    // going to the layout editor. The arrows fold the window list away and back.
    void windowDialogsFromTheirEntries()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        m_window->addWindowButton()->click();
        QVERIFY(FinishWorkers());
        QPointer<Frm_addpic> dialog = OpenTopLevel<Frm_addpic>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), T("新增画面"));
        QVERIFY(dialog->parentWidget() == nullptr);
        QCOMPARE(m_window->selectedWindow(), uint16_t(1));
        QTest::mouseClick(dialog->form()->pushButton_cancel, Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QTRY_VERIFY(!dialog);

        emit m_window->canvas()->SelectArea(2);
        CanvasAction(*m_window, "编辑")->trigger();
        QVERIFY(FinishWorkers());
        dialog = OpenTopLevel<Frm_addpic>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), T("编辑画面：3"));
        QTest::mouseClick(dialog->form()->pushButton_cancel, Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QTRY_VERIFY(!dialog);
        QVERIFY(m_processor.changes().isEmpty());

        QTest::mouseClick(ui->lbl_expend_right, Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QVERIFY(!ui->frameright->isVisible());
        QVERIFY(ui->widgetmidtopright->isVisible());
        QTest::mouseClick(ui->lbl_expend_left, Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QVERIFY(ui->frameright->isVisible());
        QVERIFY(!ui->widgetmidtopright->isVisible());

        cleanup();
        open("mainwindow/uiw3.txt", kThreeWindows);
        m_window->addWindowButton()->click();
        QVERIFY(FinishWorkers());
        QCOMPARE(m_bench.boxes->texts(), QStringList{T("已超过当前型号视频处理器所支持的最大窗口数！")});
        QVERIFY(!OpenTopLevel<Frm_addpic>());

        cleanup();
        open("mainwindow/uiw3.txt", kThreeWindows, {{kWindowMode, "01 00"}});
        QCOMPARE(m_window->addWindowButton()->textLabel()->text(), T("编辑画面布局"));
        m_window->addWindowButton()->click();
        QVERIFY(FinishWorkers());
        // The layout editor's own check answers: this model has no layout
        // beyond free placement.
        QCOMPARE(m_bench.boxes->texts(), QStringList{T("当前条件下，仅支持任意画面布局模式!")});
        QVERIFY(!OpenTopLevel<PictureLayout>());
        QCOMPARE(mode().Window_Mode, uint16_t(1));
        QVERIFY(m_processor.changes().isEmpty());
    }

    // A reconnect to a model with fewer windows: canvas signals and actions
    // that still name a window past the list touch nothing, and the full
    // refresh selects a window of the new list.
    void fewerWindowsAfterReconnect()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        QCOMPARE(m_window->selectedWindow(), uint16_t(5));
        CustomWidget *oldCanvas = m_window->canvas();

        // The records shrink under the views, as a re-read for another model leaves them.
        mode().m_vecWindow.resize(3);
        emit oldCanvas->SelectArea(5);
        emit oldCanvas->winIdValue(4);
        emit oldCanvas->winclose(5);
        QVERIFY(FinishWorkers());
        emit oldCanvas->winFullScreen(true);
        emit oldCanvas->winFullScreen(false);
        m_window->onGroupMemberClicked(5);
        for (const char *text : {"黑屏", "静帧", "置顶", "上移一层", "关闭"})
            CanvasAction(*m_window, text)->trigger();
        m_window->mirrorMenu()->actions().at(2)->trigger();
        QVERIFY(FinishWorkers());
        emit ui->spinBox->editingFinished();
        QVERIFY(FinishWorkers());
        emit ui->horizontalSlider->sliderReleased();
        QVERIFY(FinishWorkers());
        m_window->slot_renameFinished(T("x"));
        QVERIFY(FinishWorkers());
        m_window->SelectArea(-1);
        QCOMPARE(m_window->selectedWindow(), uint16_t(5));
        QVERIFY(m_processor.changes().isEmpty());
        QVERIFY(m_bench.boxes->shown.isEmpty());

        // The connect's refresh with the new model's controller.
        uitest::EmulatedProcessor three;
        QVERIFY(three.start("mainwindow/uiw3.txt"));
        std::unique_ptr<JxZController> replacement = three.connect(kThreeWindows);
        QVERIFY(replacement);
        m_window->showController(replacement.get());
        m_controller = std::move(replacement);
        QCOMPARE(m_window->selectedWindow(), uint16_t(2));
        QCOMPARE(listTexts().size(), 3);
        QCOMPARE(m_window->canvas()->getWindows().size(), 3);
        emit m_window->canvas()->SelectArea(5);
        QCOMPARE(m_window->selectedWindow(), uint16_t(2));
        m_window->resize(m_window->width() + 10, m_window->height());
        QTRY_VERIFY(m_window->canvas() != nullptr);
        QCOMPARE(m_window->selectedWindow(), uint16_t(2));
        m_window.reset();
    }

    // Without an LED size there is no canvas (nothing divides by it); the
    // views stay usable.
    void noCanvasWithoutLedSize()
    {
        open("mainwindow/uiw3.txt", kThreeWindows);
        mode().LED_W = 0;
        m_window->showController(m_controller.get());
        QVERIFY(m_window->canvas() == nullptr);
        QCOMPARE(listTexts().size(), 3);
        m_window->showController(nullptr);
        QVERIFY(m_window->canvas() == nullptr);
        QCOMPARE(ui->listPicArea->count(), 0);
        QCOMPARE(ui->treeView->model()->rowCount(), 0);
    }
};

QTEST_MAIN(MainWindowWindowsTest)
#include "mainwindow_windows_test.moc"
