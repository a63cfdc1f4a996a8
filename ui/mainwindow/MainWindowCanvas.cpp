// The main window's actions on a window of the canvas: closing, renaming,
// adding and editing a window, full screen and back, the layout editor of the
// fixed window modes, the hot-backup choice and the (inactive) zoom buttons,
// each followed by the list and the status text of its result.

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

#include "ui_MainWindow.h"

#include <QAction>
#include <QLabel>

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
