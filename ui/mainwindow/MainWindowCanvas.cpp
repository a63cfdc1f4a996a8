// The main window's canvas: the canvas made for the current mode with its
// context menu (the entries the window mode allows, the hot-backup sources),
// and the actions on a window of it: closing, renaming, adding and editing a
// window, full screen and back, the layout editor of the fixed window modes,
// the hot-backup choice and the (inactive) zoom buttons, each followed by the
// list and the status text of its result.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/Records/JxKYRCustName.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/canvas/CanvasControllerAccess.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/Frm_addpic.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/canvas/WindowTexts.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/dialogs/NameFileQuestion.h"
#include "ui/mainwindow/MainWindowSupport.h"
#include "ui/settings/RenameDialog.h"
#include "ui/texts/OperationTexts.h"
#include "ui/texts/SourceDisplayName.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

void MainWindow::createselcetform()
{
    // The scroll area only watches the canvas it shows: deleting it is
    // enough, and cheaper than handing it back as a window of its own first.
    delete m_pCanvas;
    m_pCanvas = nullptr;
    // The form's own scroll-area contents stay alive beside the canvas, so
    // the form's pointers into them never dangle; without a canvas the area
    // stays empty. Moved before the window is first shown, this is cheap:
    // nothing of it has been styled yet.
    if (ui->scrollArea->widget() == ui->scrollAreaWidgetContents) {
        ui->scrollAreaWidgetContents->hide();
        ui->scrollArea->takeWidget();
        ui->scrollAreaWidgetContents->setParent(ui->scrollArea);
    }
    JxKYRModeParas *mode = ModeOf(m_pController);
    // No LED size, no canvas: the fit would divide by it. Not connected, no
    // canvas either: its screen and windows would be values no processor
    // reported.
    if (!mode || mode->LED_W == 0 || mode->LED_H == 0 || !showsDeviceValues())
        return;
    // A hidden window's scroll area has no final size, and every show makes
    // the canvas anew before the window is painted (showEvent): a canvas made
    // now would be thrown away unseen. Start-up builds its views in a window
    // not yet shown.
    if (!isVisible())
        return;
    // Made in the scroll area's viewport, where setWidget would move it:
    // a widget that moves is styled once more, with its children.
    m_pCanvas = new CustomWidget(m_pController, 256, 256, ui->scrollArea->viewport());
    connect(m_pCanvas, &CustomWidget::dropevent, this, &MainWindow::dropevent);
    connect(m_pCanvas, &CustomWidget::winIdValue, this, &MainWindow::winIdValue);
    connect(m_pCanvas, &CustomWidget::SelectArea, this, &MainWindow::SelectArea);
    connect(m_pCanvas, &CustomWidget::winclose, this, &MainWindow::slot_win_parea_close);
    connect(m_pCanvas, &CustomWidget::winFullScreen, this, &MainWindow::winFullScreen);
    connect(m_pCanvas, &CustomWidget::winEditSignal, this, &MainWindow::slot_parea_edit);
    connect(this, &MainWindow::winEditSignal, this, &MainWindow::winEdit, Qt::UniqueConnection);
    connect(this, &MainWindow::stopPainter, m_pCanvas, &CustomWidget::setStopPainter);

    const bool editable = mode->Window_Mode == 0;
    m_pCanvas->setEditable(editable);
    buildHotBackupMenu();
    setCanvasMenuMode(editable);
    m_pCanvas->setContextMenu(m_pCanvasMenu);

    // Into the scroll area before it is shown: never a window of its own.
    ui->scrollArea->setWidget(m_pCanvas);
    m_pCanvas->show();
    ui->scrollArea->setWidgetResizable(false);
    ui->scrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // A click on the canvas gives it the keyboard: the arrow keys then nudge
    // the selected window, an edit sent like one made with the mouse.
    m_pCanvas->setFocusPolicy(Qt::ClickFocus);

    const float percent =
        CustomWidget::fitPercent(mode->LED_W, mode->LED_H, ui->scrollArea->width(), ui->scrollArea->height());
    m_pCanvas->setLedSize(mode->LED_W, mode->LED_H, percent);
    const int windows = m_pController->DeviceCaps ? m_pController->DeviceCaps->Range_Win_Count
                                                  : static_cast<int>(mode->m_vecWindow.size());
    for (int i = 0; i < windows; ++i)
        m_pCanvas->addWindow(0, 0, 0, 0, 0, 0, QColor(), QString());
    connect(this, &MainWindow::picdata, m_pCanvas, &CustomWidget::picdata);
}

// The hot-backup submenu: "无", then every source the model lets serve as a
// hot backup. The canvas menu carries it when there is such a source.
void MainWindow::buildHotBackupMenu()
{
    delete m_pHotBackupMenu;
    m_pHotBackupMenu = new QMenu(this);
    m_pActHotBackup->setMenu(m_pHotBackupMenu);
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode || !m_pController->DeviceCaps)
        return;
    std::vector<uint16_t> backups;
    m_pController->DeviceCaps->GetBackupSourceIndexes(backups);
    const QStringList names = SourceDisplayNames(mode->m_vecSource);
    QList<QAction *> entries;
    for (uint16_t sourceId : backups) {
        uint16_t index = 0;
        if (!mode->FindSourceIndex(sourceId, index))
            continue;
        QAction *action = m_pHotBackupMenu->addAction(names.at(index));
        action->setData(int(sourceId) + 1);
        entries << action;
    }
    if (entries.isEmpty())
        return;
    QAction *none = new QAction(Text("无"), m_pHotBackupMenu);
    none->setData(0);
    m_pHotBackupMenu->insertAction(entries.first(), none);
    entries.prepend(none);
    for (QAction *action : entries) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &MainWindow::parea_backup_type);
    }
    // The entry of the selected window's backup source carries the mark.
    connect(m_pHotBackupMenu, &QMenu::aboutToShow, this, [this, entries] {
        const JxKYRWindow *window = selectedWindowRecord();
        for (QAction *action : entries)
            action->setChecked(window && action->data().toInt() == window->Window_HotSpare);
    });
}

void MainWindow::setCanvasMenuMode(bool editable)
{
    for (QAction *action : m_canvasActions)
        m_pCanvasMenu->removeAction(action);
    // Geometry, layers and closing only in the free window mode; the hot
    // backup wherever the model has a source for it.
    const bool hotBackup = m_pHotBackupMenu && !m_pHotBackupMenu->isEmpty();
    const bool inFreeMode[] = {true, true, true, true, true, true, true, true, hotBackup, true, true};
    const bool inOtherModes[] = {false, false, false, false, false, true, true, true, hotBackup, true, false};
    for (int i = 0; i < m_canvasActions.size(); ++i)
        if (editable ? inFreeMode[i] : inOtherModes[i])
            m_pCanvasMenu->addAction(m_canvasActions.at(i));
    m_canvasActions.at(5)->setMenu(m_pMirrorMenu);
}

void MainWindow::slot_parea_close()
{
    slot_win_parea_close(m_winid);
}

void MainWindow::slot_win_parea_close(int closeid)
{
    if (closeid < 0 || closeid >= ShownWindowCount(m_pController))
        return;
    m_winid = static_cast<uint16_t>(closeid);
    if (closeid == 0) {
        ShowInformation(nullptr, Text("第一个画面不能关闭！"));
        return;
    }
    m_pController->CurrentMode->m_vecWindow[static_cast<std::size_t>(closeid)]->Window_Status = 0;
    const auto index = static_cast<uint16_t>(closeid);
    runDeviceOperation(Text("关闭当前视频处理器选中画面"), [index](JxKYRController *c) { return c->SetWinStatus(index); },
                       [this, closeid, index](int r) {
                           showResult(r, "关闭当前视频处理器选中画面成功！! ", "关闭当前视频处理器选中画面失败！! ");
                           if (JxKYRWindow *window = windowRecord(index)) {
                               // Not taken, and nothing read since: the
                               // processor still shows the window, so do the
                               // records, the list and the canvas. A re-read
                               // after a refused or lost close says what the
                               // processor shows.
                               if (r != RC_OK && m_pController->RereadResult != RC_OK)
                                   window->Window_Status = 1;
                               if (m_pCanvas && window->Window_Status == 0)
                                   m_pCanvas->setWindowClosed(closeid);
                           }
                           initWinList();
                           if (m_pCanvas)
                               m_pCanvas->selectWindow(m_winid);
                           initWinAttributes();
                       });
}

void MainWindow::slot_parea_rename()
{
    const JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    auto *dialog = new RenameDialog(nullptr);
    dialog->setName(WindowTexts::windowName(*window, m_winid));
    connect(dialog, &RenameDialog::renameFinished, this, &MainWindow::slot_renameFinished);
    dialog->show();
}

void MainWindow::slot_renameFinished(const QString &name)
{
    if (!selectedWindowRecord())
        return;
    const uint16_t index = m_winid;
    renameOnProcessor(Text("画面名称重命名"), CUSTNAME_WINDOW, index, name, [this, index, name](int r) {
        if (r != RC_OK) {
            showStatus(Text("画面名称重命名失败! "), false);
            return;
        }
        if (m_pCanvas)
            m_pCanvas->setWindowName(index, name);
        rebuildWindowList();
        initWinAttributes();
        showStatus(Text("画面名称重命名成功! "), true);
    });
}

void MainWindow::slot_addpic()
{
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode)
        return;
    if (!m_pController->GetFreeWinIndex(m_winid)) {
        ShowInformation(nullptr, Text("已超过当前型号视频处理器所支持的最大窗口数！"));
        return;
    }
    auto *dialog = new Frm_addpic(m_pController, m_winid);
    dialog->initWinPara(true);
    connect(dialog, &Frm_addpic::sendWinData, this, &MainWindow::updateData_addpic);
    connect(dialog, &Frm_addpic::winNameEdit, this, &MainWindow::winNameEdit);
    connect(dialog, &Frm_addpic::nameNotSaved, this, &MainWindow::slot_nameNotSaved);
    dialog->show();
}

void MainWindow::updateData_addpic(bool ok)
{
    const JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    // A refused add leaves the slot closed (the dialog restores it), so the
    // canvas shows no window the processor does not have, and the selection
    // goes to the last open window.
    emit picdata(m_winid, window->Window_Status == 1, false, false);
    if (ok) {
        rebuildWindowList();
    } else {
        initWinList();
        SelectArea(m_winid);
    }
    showStatus(ok ? Text("新增视频处理器画面成功! ") : Text("新增视频处理器画面失败! "), ok);
}

// Opens the edit dialog on the selected window; it titles itself with the
// window's number.
void MainWindow::slot_parea_edit()
{
    if (!selectedWindowRecord())
        return;
    auto *dialog = new Frm_addpic(m_pController, m_winid);
    dialog->initWinPara(false);
    connect(dialog, &Frm_addpic::winEdit, this, &MainWindow::winEdit);
    connect(dialog, &Frm_addpic::winNameEdit, this, &MainWindow::winNameEdit);
    connect(dialog, &Frm_addpic::nameListFailed, this, &MainWindow::slot_namelist_failed);
    connect(dialog, &Frm_addpic::nameNotSaved, this, &MainWindow::slot_nameNotSaved);
    dialog->show();
}

void MainWindow::slot_namelist_failed(int result)
{
    // An edit found a name file on the processor that is no name list: the
    // file was kept, and the operator learns which and why once.
    if (result == RC_NAME_FILE_UNREADABLE) {
        if (!m_bNameFileTold && m_pController)
            ShowInformation(this, Text(kNoticeTitle), NameFileNotice(m_pController->NameFileWhy));
        m_bNameFileTold = true;
    } else if (result != RC_OK) {
        ShowInformation(this, OperationName(0, STEP_SET_CUSTOM_NAMES, 0) + Text("失败!"));
    }
}

bool MainWindow::renameOnProcessor(const QString &label, int16_t kind, uint16_t index, const QString &name,
                                   std::function<void(int)> show)
{
    std::wstring *field = nullptr;
    if (!m_pController || refuseWhileBusy() || m_pController->FindCustName(kind, index, field) != RC_OK)
        return false;
    // Kept: the record, and with it every view, keeps the name the
    // processor holds.
    if (!MayWriteNames(this, m_pController)) {
        show(RC_NAME_FILE_UNREADABLE);
        slot_nameNotSaved(name);
        return true;
    }
    JxKYRController *controller = m_pController;
    const bool agreed = controller->ReplaceNameFile;
    const std::wstring before = *field;
    const std::wstring typed = QStringToWString(name);
    *field = typed;
    // A name the processor did not take leaves the record as it was, unless
    // the record has changed since (a reconnect, a read).
    auto restore = [this, controller, kind, index, before, typed] {
        std::wstring *still = nullptr;
        if (m_pController == controller && controller->FindCustName(kind, index, still) == RC_OK && *still == typed)
            *still = before;
    };
    const bool started = runDeviceOperation(
        label, [kind, index](JxKYRController *c) { return c->RenameKYRItem(kind, index); },
        [this, label, kind, index, name, show, controller, agreed, restore](int r) {
            if (r != RC_OK)
                restore();
            // The rename found such a file: the question now, once, and the
            // rename again.
            if (r == RC_NAME_FILE_UNREADABLE && !agreed && m_pController == controller) {
                renameOnProcessor(label, kind, index, name, show);
                return;
            }
            show(r);
            if (r == RC_NAME_FILE_UNREADABLE)
                slot_nameNotSaved(name);
        });
    if (!started)
        restore();
    return started;
}

void MainWindow::slot_nameNotSaved(const QString &name)
{
    // After what the operation did, which the line shows already.
    showStatus(ui->label_tishi->text() + NameNotSavedText(name), false);
}

void MainWindow::winEdit(bool ok)
{
    if (!selectedWindowRecord())
        return;
    if (m_pCanvas)
        m_pCanvas->winEdit();
    rebuildWindowList();
    showStatus(ok ? Text("编辑视频处理器当前选中画面参数成功! ")
                  : Text("编辑视频处理器当前选中画面参数失败! "), ok);
}

void MainWindow::winNameEdit(bool paramsOk, bool nameOk)
{
    const JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    // A window added under a new name reports here instead of through
    // updateData_addpic: the canvas takes the window from its record, so a
    // new window shows open as well as an edited one moves.
    const QVector<WinShow_Info> records = m_pCanvas ? m_pCanvas->getWindows() : QVector<WinShow_Info>();
    const bool lock = m_winid < records.size() && records[m_winid].texts.lock;
    emit picdata(m_winid, window->Window_Status == 1, lock, false);
    rebuildWindowList();
    if (!paramsOk)
        showStatus(Text("编辑视频处理器画面参数失败,并且编辑视频处理器画面名称失败! "), false);
    else if (nameOk)
        showStatus(Text("编辑视频处理器画面参数成功,并且编辑视频处理器画面名称成功! "), true);
    else
        // The window is in place but the processor refused its name.
        showStatus(Text("编辑视频处理器画面参数成功,编辑视频处理器画面名称失败! "), false);
}

void MainWindow::winFullScreen(bool full)
{
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    QRect led;
    if (full) {
        const JxKYRModeParas &mode = *m_pController->CurrentMode;
        led = QRect(0, 0, mode.LED_W, mode.LED_H);
    } else {
        if (!m_pCanvas)
            return;
        const QVector<WinShow_Info> records = m_pCanvas->getWindows();
        if (m_winid >= records.size())
            return;
        led = records.at(m_winid).original_Rect;
    }
    // An edit the processor did not take leaves the record (and with it the
    // canvas) as it was, unless the re-read after it has put the processor's
    // own rectangle there.
    const JxKYRWindow before = *window;
    window->Window_X = static_cast<uint16_t>(led.left());
    window->Window_Y = static_cast<uint16_t>(led.top());
    window->Window_W = static_cast<uint16_t>(led.width());
    window->Window_H = static_cast<uint16_t>(led.height());
    const uint16_t index = m_winid;
    // The processor takes the rectangle on the worker; the canvas keeps a
    // dragged window where it was dropped meanwhile.
    runDeviceOperation(full ? Text("设置视频处理器当前选中画面全屏") : Text("编辑视频处理器当前选中画面参数"),
                       [index](JxKYRController *c) { return c->SetWinRect(index); },
                       [this, full, index, before](int r) {
                           if (r != RC_OK)
                               CanvasControllerAccess::keepRectUnlessReread(m_pController, windowRecord(index), before);
                           emit winEditSignal(r == RC_OK);
                           if (full)
                               showResult(r, "设置视频处理器当前选中画面全屏成功！ ", "设置视频处理器当前选中画面全屏失败！ ");
                           if (r == RC_OK)
                               slot_namelist_failed(m_pController->NameListResult);
                       });
}

// The layout editor, when it can work for the current controller (it tells
// the operator why not otherwise).
void MainWindow::slot_Editpic()
{
    PictureLayout *editor = PictureLayout::open(m_pController);
    if (!editor)
        return;
    editor->show();
    connect(editor, &PictureLayout::KYRwindowChange, this, &MainWindow::KYRwinChangeSlot);
}

void MainWindow::KYRwinChangeSlot(int result, bool bcancel)
{
    if (!ModeOf(m_pController))
        return;
    auto showLayout = [this] {
        initWinList();
        initWinListshow();
        SelectArea(m_winid);
    };
    if (result != RC_OK) {
        // The processor's own layout is read again.
        if (rereadAfterRefusal(Text("设置画面布局"), Text("设置画面布局失败! "), showLayout))
            return;
    } else if (!bcancel) {
        showStatus(Text("设置画面布局成功! "), true);
    }
    showLayout();
}

void MainWindow::parea_backup_type()
{
    auto *action = qobject_cast<QAction *>(sender());
    JxKYRWindow *window = selectedWindowRecord();
    if (!action || !window)
        return;
    const uint16_t before = window->Window_HotSpare;
    window->Window_HotSpare = static_cast<uint16_t>(action->data().toInt());
    const uint16_t index = m_winid;
    runDeviceOperation(Text("设置当前画面热备份"), [index](JxKYRController *c) { return c->SetWinHotSpare(index); },
                       [this, index, before](int r) {
                           if (r != RC_OK) {
                               // The processor keeps its backup source (not
                               // none): so does the record, as the canvas
                               // still shows it.
                               if (JxKYRWindow *still = selectedWindowRecord(); still && m_winid == index)
                                   still->Window_HotSpare = before;
                               showStatus(Text("设置当前画面热备份失败！! "), false);
                               ShowInformation(nullptr, Text("设置当前画面热备份失败！"));
                               return;
                           }
                           showStatus(Text("设置当前画面热备份成功！! "), true);
                           const uint16_t kept = m_winid;
                           initWinListshow();
                           SelectArea(kept);
                       });
}

// The zoom buttons do nothing.
void MainWindow::on_pushButton_min_clicked() {}
void MainWindow::on_pushButton_max_clicked() {}
