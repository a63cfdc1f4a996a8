// The main window's user modes: the list of user-mode tiles, its context menu
// (preview, recall, delete, rename), the scroll buttons, saving the current
// layout into a user mode through the save popup, the enlarged preview, and
// the list menu that hides empty modes or clears them all.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/connection/Dig_tip_notnull.h"
#include "ui/settings/User_preview.h"
#include "ui/settings/saveUserDate.h"
#include "ui/texts/OperationTexts.h"
#include "ui/widgets/QImageButton.h"
#include "ui/widgets/UserModeTiles.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

namespace {

const char kNoUserModes[] = "当前无任何用户模式";

} // namespace

void MainWindow::initUserModeList()
{
    QListWidget *list = ui->listUserModle;
    if (!m_pUserButtonGroup) {
        resetTileList(list, m_pUserButtonGroup);
        connect(m_pUserButtonGroup, &QButtonGroup::idClicked, this, &MainWindow::onGroupMemberUserClicked);
    }
    if (!m_vecUserModeInfo)
        m_vecUserModeInfo = std::make_unique<UserModeInfoList>();
    m_vecUserModeInfo->clear();
    m_mapUserModeRows.clear();

    // Without a processor there is nothing to list, not even the notice;
    // not connected, the list would show slots no processor reported.
    std::vector<int> shown;
    bool notice = false;
    if (m_pController && showsDeviceValues()) {
        m_vecUserModeInfo->refresh(m_pController);
        notice = m_vecUserModeInfo->empty();
        for (std::size_t i = 0; i < m_vecUserModeInfo->size(); ++i)
            if (m_bShowEmptyUserModes || m_vecUserModeInfo->used(i))
                shown.push_back(static_cast<int>(i));
    }
    if (notice) {
        // The notice is the list's only row.
        if (list->count() != 1 || list->itemWidget(list->item(0))) {
            SyncTileList(list, m_pUserButtonGroup, {}, QSize(), nullptr);
            auto *item = new QListWidgetItem(Text(kNoUserModes), list);
            item->setTextAlignment(Qt::AlignCenter);
            item->setForeground(QColor(QStringLiteral("red")));
            item->setSizeHint(QSize(1900, 30));
        }
        return;
    }

    // The tiles that are shown already stay, updated where their user mode
    // changed; only new ones are made.
    SyncTileList(list, m_pUserButtonGroup, shown, QSize(125, 90), [this](int) { return m_pSpareUserModeTiles->take(); });
    // None is checked after a build: the list marks the mode in use, not
    // the one last clicked.
    if (QAbstractButton *checked = m_pUserButtonGroup->checkedButton()) {
        m_pUserButtonGroup->setExclusive(false);
        checked->setChecked(false);
        m_pUserButtonGroup->setExclusive(true);
    }
    for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
        const int i = shown[static_cast<std::size_t>(row)];
        m_mapUserModeRows[row] = i;
        auto *tile = static_cast<QImageUsermode *>(m_pUserButtonGroup->button(i));
        const bool used = m_vecUserModeInfo->used(static_cast<std::size_t>(i));
        const int number = i + 1;
        const bool inUse = used && m_pController->UserMode_Ord == number;
        ShowUserModeSlot(*tile, used, number, inUse);
        tile->setName(UserModeDisplayName(m_pController, static_cast<std::size_t>(i)));
    }
}

void MainWindow::onGroupMemberUserClicked(int)
{
    if (m_pUserButtonGroup && m_pUserButtonGroup->checkedId() >= 0)
        m_nUserModeIndex = static_cast<uint16_t>(m_pUserButtonGroup->checkedId());
}

void MainWindow::on_listUserModle_customContextMenuRequested(const QPoint &pos)
{
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
    // The menu acts on the user mode under the click; a spot without one
    // (the notice, the free end of the list) gets no menu.
    const QModelIndex index = ui->listUserModle->indexAt(pos);
    const auto row = m_mapUserModeRows.constFind(index.row());
    if (!index.isValid() || row == m_mapUserModeRows.constEnd())
        return;
    m_nUserModeIndex = static_cast<uint16_t>(row.value());
    ui->listUserModle->setCurrentRow(index.row());

    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFixedWidth(100);
    connect(menu->addAction(Text("预览")), &QAction::triggered, this, &MainWindow::slot_preview);
    connect(menu->addAction(Text("调用")), &QAction::triggered, this, &MainWindow::slot_diaoyonguser);
    connect(menu->addAction(Text("删除")), &QAction::triggered, this, &MainWindow::slot_deleteuser);
    connect(menu->addAction(Text("重命名")), &QAction::triggered, this, &MainWindow::slot_rename);
    m_bRenameUserMode = true;
    menu->popup(ui->listUserModle->viewport()->mapToGlobal(pos));
}

void MainWindow::on_pbt_usermode_left_clicked()
{
    QListWidget *list = ui->listUserModle;
    if (list->currentRow() < list->count())
        list->setCurrentRow(0);
    list->scrollToBottom();
}

void MainWindow::on_pbt_usermode_right_clicked()
{
    QListWidget *list = ui->listUserModle;
    if (list->currentRow() < list->count())
        list->setCurrentRow(list->count() - 1);
    list->scrollToTop();
}

void MainWindow::on_pushButton_save_user_clicked()
{
    delete m_pSaveUserPopup.data();
    auto *popup = new saveUserDate(m_pController);
    m_pSaveUserPopup = popup;
    popup->setController(m_pController);
    popup->show();
    QPushButton *button = ui->pushButton_save_user;
    const QPoint at = button->mapToGlobal(button->pos());
    popup->move(at.x() + button->width(), at.y() - popup->height());
    // Queued: the popup finishes handling the pick before the save can ask,
    // wait or close it.
    connect(popup, &saveUserDate::saveuseid, this, &MainWindow::saveuseid, Qt::QueuedConnection);
}

void MainWindow::saveuseid(int index)
{
    if (!m_pController || index < 0 || static_cast<std::size_t>(index) >= m_pController->UserModes.size())
        return;
    m_nUserModeIndex = static_cast<uint16_t>(index);
    const uint16_t slot = m_nUserModeIndex;
    runDeviceOperation(
        Text("保存用户模式") + QString::number(slot + 1),
        [slot](JxKYRController *c) { return c->RefreshUserMode(slot); },
        [this, slot](int result) {
            if (!m_pController || slot >= m_pController->UserModes.size())
                return;
            if (result == RC_OK && !m_pController->UserModes[slot]->UserMode_Status) {
                saveUserMode();
                return;
            }
            // The processor cannot be reached: the window is about to say
            // so, and a save could not go through. Nothing to ask.
            if (LinkIsGone(result)) {
                showUserModeSaveFailure(slot);
                return;
            }
            auto *prompt = new Dig_tip_notnull;
            prompt->setWindowTitle(Text("保存用户模式"));
            // A slot that could not be re-read may hold a mode stored since
            // the last read: the operator decides, told that its contents
            // are unknown rather than that it is in use.
            if (result == RC_OK)
                prompt->setTipText(false);
            else
                prompt->setQuestion(Text("读取用户模式") + QString::number(slot + 1) +
                                    Text("失败，无法确认其是否为空，是否仍然保存？"));
            connect(prompt, &Dig_tip_notnull::comfire, this, &MainWindow::saveUserMode);
            prompt->show();
        });
}

void MainWindow::saveUserMode()
{
    if (!m_pController || m_nUserModeIndex >= m_pController->UserModes.size())
        return;
    const uint16_t slot = m_nUserModeIndex;
    const QString number = QString::number(slot + 1);
    // The processor takes its time to store the setup: the window waits on
    // the worker, not in the GUI thread.
    runDeviceOperation(
        Text("保存用户模式") + number, [slot](JxKYRController *c) { return c->SaveUserMode(slot); },
        [this, slot, number](int r) {
            if (r != RC_OK) {
                showUserModeSaveFailure(slot);
                return;
            }
            initUserModeList();
            if (slot >= m_pController->UserModes.size() || !m_pController->UserModes[slot]->UserMode_Status) {
                const QString text = Text("保存用户模式") + number + Text("未成功！");
                ShowInformation(nullptr, text);
                showStatus(text + Text("! "), false);
            } else {
                showStatus(Text("保存用户模式") + number + Text("成功！! "), true);
            }
        });
}

void MainWindow::showUserModeSaveFailure(uint16_t slot)
{
    const QString text = Text("保存用户模式") + QString::number(slot + 1) + Text("失败！");
    ShowInformation(nullptr, text);
    showStatus(text + Text("! "), false);
}

void MainWindow::slot_diaoyonguser()
{
    if (!m_pController)
        return;
    const uint16_t slot = m_nUserModeIndex;
    const QString number = QString::number(slot + 1);
    runDeviceOperation(Text("调用用户模式") + number, [slot](JxKYRController *c) { return c->RecallUserMode(slot); },
                       [this, number](int r) {
                           if (r == RC_OK) {
                               showController(m_pController);
                               showStatus(Text("调用用户模式") + number + Text("成功，并且成功刷新界面! "), true);
                           } else if (r == RC_USERMODE_EMPTY) {
                               showStatus(Text("用户模式") + number + Text("未保存，无法调用! "), false);
                           } else {
                               showStatus(Text("调用该用户模式失败! "), false);
                           }
                       });
}

void MainWindow::slot_diaoyong(int index)
{
    if (index < 0 || index > 0xFFFF)
        return;
    m_nUserModeIndex = static_cast<uint16_t>(index);
    slot_diaoyonguser();
}

void MainWindow::slot_preview()
{
    if (!m_pController)
        return;
    bool valid = false;
    JxKYRModeParas *read = nullptr;
    const int r = m_pController->GetKYRUserModeParas(m_nUserModeIndex, valid, read);
    std::unique_ptr<JxKYRModeParas> record(read);
    if (r != RC_OK)
        return;
    if (!valid || !record) {
        showStatus(Text("该用户模式不存在或者用户模式无参数! "), false);
        return;
    }
    auto *preview = new User_preview(record.release());
    preview->setController(m_pController, m_nUserModeIndex);
    preview->show();
    connect(preview, &User_preview::diaoyong, this, &MainWindow::slot_diaoyong);
}

void MainWindow::slot_deleteuser()
{
    if (!m_pController)
        return;
    const uint16_t slot = m_nUserModeIndex;
    const QString number = QString::number(slot + 1);
    // The stored setup is gone for good once the processor erased it: asked
    // first, as clearing them all is.
    const QString question = Text("确定删除用户模式") + number + Text("（") +
                             UserModeDisplayName(m_pController, m_nUserModeIndex) + Text("）？删除后无法恢复。");
    if (!AskConfirmation(nullptr, Text("删除用户模式"), question))
        return;
    runDeviceOperation(Text("删除用户模式") + number, [slot](JxKYRController *c) { return c->DeleteUserMode(slot); },
                       [this, number](int r) {
                           if (r == RC_OK) {
                               initUserModeList();
                               showStatus(Text("删除用户模式") + number + Text("成功! "), true);
                           } else {
                               const QString text = Text("删除该用户模式") + number + Text("失败! ");
                               showStatus(text, false);
                               ShowInformation(nullptr, text);
                           }
                       });
}

void MainWindow::slot_User_menu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFixedWidth(150);
    connect(menu->addAction(m_bShowEmptyUserModes ? Text("隐藏空白用户模式") : Text("显示空白用户模式")),
            &QAction::triggered, this, &MainWindow::slot_UserHide);
    connect(menu->addAction(Text("清空所有用户模式")), &QAction::triggered, this, &MainWindow::slot_UserEmity);
    const QPoint p = ui->lbl_usermode_list->pos();
    const QPoint g = ui->lbl_usermode_list->mapToGlobal(p);
    menu->popup(QPoint(g.x() - p.x() - 150, g.y() + ui->lbl_usermode_list->height()));
}

void MainWindow::slot_UserHide()
{
    m_bShowEmptyUserModes = !m_bShowEmptyUserModes;
    initUserModeList();
}

void MainWindow::slot_UserEmity()
{
    auto *prompt = new Dig_tip_notnull;
    prompt->setWindowTitle(Text("清空所有用户模式"));
    prompt->setTipText(true);
    connect(prompt, &Dig_tip_notnull::comfire, this, [this] {
        if (!m_pController)
            return;
        runDeviceOperation(Text("清空所有用户模式"), [](JxKYRController *c) { return c->ClearUserModes(); },
                           [this](int r) {
                               if (r == RC_OK) {
                                   initUserModeList();
                                   showStatus(Text("清空所有用户模式成功！! "), true);
                                   return;
                               }
                               const QString text = r == RC_NOT_CONNECTED ? Text("该视频处理器不在连接状态! ")
                                                                          : Text("清空所有用户模式失败! ");
                               showStatus(text, false);
                               ShowInformation(nullptr, text);
                           });
    });
    prompt->show();
}

void MainWindow::slot_userListExpend()
{
    const bool visible = !ui->frame_usermodelist->isHidden();
    ui->frame_usermodelist->setVisible(!visible);
    const char *icon = visible ? ResourcePaths::ListExpand : ResourcePaths::ListCollapse;
    ui->lbl_usermode_expend->setPixmap(
        QPixmap(QString::fromUtf8(icon)).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
