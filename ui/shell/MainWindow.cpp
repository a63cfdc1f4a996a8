#include "ui/shell/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/Frm_addpic.h"
#include "ui/canvas/Frm_ledpara.h"
#include "ui/canvas/LedEditOut.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/connection/Frm_firmware.h"
#include "ui/connection/KYRVersion.h"
#include "ui/connection/startingLogo.h"
#include "ui/settings/Frm_colortest.h"
#include "ui/settings/Frm_jihuadingshi.h"
#include "ui/shell/AppStartup.h"
#include "ui/shell/KYRThread.h"
#include "ui/shell/ProgressBarWgt.h"
#include "ui/shell/QImageButton.h"
#include "ui/shell/ResourcePaths.h"
#include "ui/shell/UiServices.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>

#include <iterator>
#include <vector>

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const char kScrollBarVertical[] =
    "QScrollBar{background:transparent; width: 15px;}"
    "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::handle:hover{background:gray;}"
    "QScrollBar::sub-line{background:transparent;}"
    "QScrollBar::add-line{background:transparent;}";
const char kScrollBarHorizontal[] =
    "QScrollBar{background:transparent; height: 15px;}"
    "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::handle:hover{background:gray;}"
    "QScrollBar::sub-line{background:transparent;}"
    "QScrollBar::add-line{background:transparent;}";
const char kScrollBarTree[] =
    "QScrollBar{background:transparent; width: 15px;}"
    "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::add-line{background:transparent;}";

const char kCloseWhileBusy[] = "正在通讯中，无法关闭当前软件!";

} // namespace

// =============================================================================
// Frame
// =============================================================================

MainWindow::MainWindow(QWidget *parent, const MainWindowOptions &options)
    : QMainWindow(parent), ui(new Ui::MainWindow), m_options(options)
{
    if (m_options.appDir.isEmpty())
        m_options.appDir = g_strAppDir;

    ui->setupUi(this);

    setAttribute(Qt::WA_StaticContents);
    setWindowTitle(QStringLiteral("KYR Vureziv pro"));
    setWindowIcon(QIcon(QString::fromUtf8(ResourcePaths::AppIcon)));
    setMinimumSize(1280, 768);

    ui->label_tishi->clear();
    ui->treeView->setExpandsOnDoubleClick(false);

    for (QWidget *hidden : {static_cast<QWidget *>(ui->pushButton_fast_cut), static_cast<QWidget *>(ui->frame_right_b),
                            static_cast<QWidget *>(ui->label_8), static_cast<QWidget *>(ui->label_10),
                            static_cast<QWidget *>(ui->label_11), static_cast<QWidget *>(ui->spinBox),
                            static_cast<QWidget *>(ui->lbl_cengci_up), static_cast<QWidget *>(ui->lbl_cengci_down),
                            static_cast<QWidget *>(ui->lbl_cengci_front), static_cast<QWidget *>(ui->lbl_cengci_back),
                            static_cast<QWidget *>(ui->label_butouming), static_cast<QWidget *>(ui->horizontalSlider)})
        hidden->hide();

    initMenus();
    initTopToolButtons();

    ui->listPicArea->setFocusPolicy(Qt::NoFocus);
    applyScrollBarStyles();

    initToolIcons();
    initInfoBar();
    ui->widgetmidtopright->hide();
    ui->treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_pSourceModel = new QStandardItemModel(ui->treeView);
    ui->treeView->setModel(m_pSourceModel);

    loadDefaultProject(defaultProjectPath());

    connectFormClicks();

    ui->pb_update->setText(QString());
    ui->pb_update->hide();
    ui->pb_update->setProgress(false, 0, 0.0f);

    // The poll timer is made by the owner pattern, timeout to slotTimeout.
    m_pWorker = new WorkerOwner(this, SLOT(slotTimeout()), ui->pb_update, ui->label_tishi);
    // stopPainter reaches each canvas that createselcetform makes.

    // A resize during any window's worker left the canvas as it was.
    connect(&WorkerActivity::instance(), &WorkerActivity::becameIdle, this, [this] {
        if (m_bCanvasRebuildPending)
            rebuildCanvasForSize();
    });

    if (m_options.connectAtStart)
        connectAtStartup();
    connectControl();
}

MainWindow::~MainWindow()
{
    // Stops the poll timer and hands a worker still set to deleteLater.
    delete m_pWorker;
    m_pWorker = nullptr;
    delete ui;
    ui = nullptr;
}

QString MainWindow::defaultProjectPath() const
{
    return m_options.appDir + QLatin1String("/project/default.jxvppr");
}

bool MainWindow::workerRunning() const
{
    return m_pWorker && m_pWorker->running();
}

void MainWindow::initMenus()
{
    initAdvancedMenu();

    m_pConfigMenu = new QMenu(this);
    m_pConfigMenu->setFixedWidth(100);
    connect(m_pConfigMenu->addAction(Text("导入配置")), &QAction::triggered, this, &MainWindow::slot_configM_input);
    connect(m_pConfigMenu->addAction(Text("导出配置")), &QAction::triggered, this, &MainWindow::slot_configM_export);

    m_pMirrorMenu = new QMenu(this);
    const std::pair<const char *, void (MainWindow::*)()> mirrors[] = {
        {"正常", &MainWindow::slot_acM_normal},
        {"水平", &MainWindow::slot_acM_hor},
        {"垂直", &MainWindow::slot_acM_vet},
        {"水平垂直", &MainWindow::slot_acM_horvet},
    };
    for (const auto &[text, slot] : mirrors) {
        QAction *action = m_pMirrorMenu->addAction(Text(text));
        connect(action, &QAction::triggered, this, slot);
        m_mirrorActions << action;
    }

    // The 11 canvas actions in menu order; the window mode decides which of
    // them the menu carries (setCanvasMenuMode).
    m_pCanvasMenu = new QMenu(this);
    const std::pair<const char *, void (MainWindow::*)()> actions[] = {
        {"编辑", &MainWindow::slot_parea_edit},   {"置顶", &MainWindow::slot_parea_front},
        {"置底", &MainWindow::slot_parea_back},   {"上移一层", &MainWindow::slot_parea_up},
        {"下移一层", &MainWindow::slot_parea_down}, {"镜像", nullptr},
        {"黑屏", &MainWindow::slot_Black},        {"静帧", &MainWindow::slot_StaticFrame},
        {"热备份", nullptr},                      {"重命名", &MainWindow::slot_parea_rename},
        {"关闭", &MainWindow::slot_parea_close},
    };
    for (const auto &[text, slot] : actions) {
        auto *action = new QAction(Text(text), this);
        if (slot)
            connect(action, &QAction::triggered, this, slot);
        m_canvasActions << action;
        m_pCanvasMenu->addAction(action);
    }
    m_canvasActions.at(5)->setMenu(m_pMirrorMenu);
    m_pActHotBackup = m_canvasActions.at(8);
}

void MainWindow::initTopToolButtons()
{
    auto make = [this](int x, const char *icon, const char *text) {
        auto *button = new QImageButton(x, 1, 52, 58, false, 0, ui->frametop);
        button->setGeometries(x + 14, 8, 24, 24, x, 37, 52, 17);
        button->setPixmap(QPixmap(QString::fromUtf8(icon)));
        button->setText(Text(text));
        return button;
    };
    m_pBtnConfig = make(417, ResourcePaths::ToolConfigFile, "配置文件");
    m_pBtnConnect = make(519, ResourcePaths::ToolConnection, "连接设置");
    m_pBtnPreset = make(621, ResourcePaths::ToolPresetMode, "预编模式");
    m_pBtnAdvanced = make(621, ResourcePaths::ToolAdvanced, "高级设置");
    m_pBtnPreset->hide();

    connect(m_pBtnConfig, &QPushButton::clicked, this, &MainWindow::configmenu);
    connect(m_pBtnConnect, &QPushButton::clicked, this, &MainWindow::configconnect);
    connect(m_pBtnAdvanced, &QPushButton::clicked, this, &MainWindow::advancedconfigmenu);

    m_pTopSeparator = new QFrame(ui->frametop);
    m_pTopSeparator->setFrameShape(QFrame::VLine);
    m_pTopSeparator->setGeometry(386, 0, 1, 60);
}

void MainWindow::initInfoBar()
{
    QWidget *bar = ui->widgetmidtopclient;
    struct Entry
    {
        QImageButton **button;
        QRect geometry;
        const char *icon;
        QRect iconGeometry;
        QRect textGeometry;
        void (MainWindow::*slot)();
    };
    const Entry entries[] = {
        {&m_pBtnLed, {12, 9, 146, 17}, ResourcePaths::Edit, {142, 10, 16, 16}, {12, 9, 120, 17}, &MainWindow::slot_ledpara},
        {&m_pBtnPicture, {182, 9, 54, 17}, ResourcePaths::PictureQuality, {182, 10, 16, 16}, {204, 9, 32, 17}, &MainWindow::slot_picquality},
        {&m_pBtnBrightness, {260, 9, 78, 17}, ResourcePaths::Brightness, {260, 10, 16, 16}, {282, 9, 56, 17}, &MainWindow::slot_Bright},
        {&m_pBtnVolume, {362, 9, 106, 17}, ResourcePaths::SoundOn, {362, 10, 16, 16}, {384, 9, 84, 17}, &MainWindow::slot_volume},
        {&m_pBtnOutput, {492, 9, 98, 17}, ResourcePaths::SwitchOn, {558, 10, 32, 16}, {492, 9, 56, 17}, &MainWindow::slot_shebeishuchu},
        // Its click is wired by picqualityBirght, after the window mode is known.
        {&m_pBtnAddWindow, {614, 6, 106, 24}, ResourcePaths::AddWindow, {614, 6, 24, 24}, {644, 9, 76, 17}, nullptr},
    };
    for (const Entry &e : entries) {
        auto *button = new QImageButton(e.geometry.x(), e.geometry.y(), e.geometry.width(), e.geometry.height(),
                                        false, 0, bar);
        button->setGeometries(e.iconGeometry.x(), e.iconGeometry.y(), e.iconGeometry.width(),
                              e.iconGeometry.height(), e.textGeometry.x(), e.textGeometry.y(),
                              e.textGeometry.width(), e.textGeometry.height());
        button->setPixmap(QPixmap(QString::fromUtf8(e.icon)));
        if (e.slot)
            connect(button, &QPushButton::clicked, this, e.slot);
        *e.button = button;
    }
    // Not connected yet: the connection refresh and picqualityBirght put the LED size in.
    m_pBtnLed->setText(Text("LED屏:?"));
    m_pBtnPicture->setText(Text("画质"));
    m_pBtnBrightness->setText(Text("亮度"));
    m_pBtnVolume->setText(Text("音量"));
    m_pBtnOutput->setText(Text("设备黑屏"));
    m_pBtnAddWindow->setText(Text("添加画面"));

    for (int x : {170, 248, 350, 480, 602}) {
        auto *line = new QFrame(bar);
        line->setFrameShape(QFrame::VLine);
        line->setGeometry(x, 5, 1, 30);
        m_infoSeparators << line;
    }
}

void MainWindow::initToolIcons()
{
    ui->pbt_usermode_left->setIcon(QIcon(QString::fromUtf8(ResourcePaths::ScrollLeft)));
    ui->pbt_usermode_left->setIconSize(QSize(14, 14));
    ui->pbt_usermode_right->setIcon(QIcon(QString::fromUtf8(ResourcePaths::ScrollRight)));
    ui->pbt_usermode_right->setIconSize(QSize(14, 14));
    ui->lbl_usermode_list->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::WindowSettings)).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->lbl_usermode_expend->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::ListCollapse)).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->listUserModle->setFocusPolicy(Qt::NoFocus);
}

void MainWindow::applyScrollBarStyles()
{
    ui->scrollArea->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarVertical));
    ui->scrollArea->horizontalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarHorizontal));
    ui->treeView->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarTree));
}

void MainWindow::connectFormClicks()
{
    for (MyClickLabel *label : {ui->lbl_Control_connect, ui->label_wifi, ui->label_ip, ui->lbl_Control_connect_1,
                                ui->lbl_Control_connect_ip, ui->label_lianjie})
        connect(label, &MyClickLabel::clicked, this, &MainWindow::configconnect);

    connect(ui->lbl_mirror_normal, &QPushButton::clicked, this, &MainWindow::slot_acM_normal);
    connect(ui->lbl_mirror_hor, &QPushButton::clicked, this, &MainWindow::slot_acM_hor);
    connect(ui->lbl_mirror_ver, &QPushButton::clicked, this, &MainWindow::slot_acM_vet);
    connect(ui->lbl_mirror_hor_ver, &QPushButton::clicked, this, &MainWindow::slot_acM_horvet);
    connect(ui->lbl_cengci_front, &QPushButton::clicked, this, &MainWindow::slot_parea_front);
    connect(ui->lbl_cengci_back, &QPushButton::clicked, this, &MainWindow::slot_parea_back);
    connect(ui->lbl_cengci_up, &QPushButton::clicked, this, &MainWindow::slot_parea_up);
    connect(ui->lbl_cengci_down, &QPushButton::clicked, this, &MainWindow::slot_parea_down);
    connect(ui->lbl_expend_right, &MyClickLabel::clicked, this, &MainWindow::slot_winListExpend);
    connect(ui->lbl_expend_left, &MyClickLabel::clicked, this, &MainWindow::slot_winListExpend);
    connect(ui->lbl_usermode_expend, &MyClickLabel::clicked, this, &MainWindow::slot_userListExpend);
    connect(ui->m_pIL_heiping, &QPushButton::clicked, this, &MainWindow::slot_Black);
    connect(ui->m_pIL_jingzhen, &QPushButton::clicked, this, &MainWindow::slot_StaticFrame);
    connect(ui->lbl_usermode_list, &MyClickLabel::clicked, this, &MainWindow::slot_User_menu);
}

void MainWindow::initPrompt(bool showProgress, const QString &text)
{
    ShowProgressOrStatus(ui->pb_update, ui->label_tishi, showProgress, text);
}

void MainWindow::configmenu()
{
    m_pConfigMenu->popup(m_pBtnConfig->mapToGlobal(QPoint(0, m_pBtnConfig->height())));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_pWorker && m_pWorker->refuseClose(Text(kCloseWhileBusy))) {
        event->ignore();
        return;
    }
    event->accept();
    // A failed save is not reported: the program ends anyway.
    if (g_pProject)
        g_pProject->SaveKYRProject(QStringToWString(defaultProjectPath()));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    rebuildCanvasForSize();
    QMainWindow::resizeEvent(event);
}

void MainWindow::rebuildCanvasForSize()
{
    // A worker may be changing or replacing the controller the canvas shows:
    // the canvas is rebuilt once every worker has reported.
    if (WorkerActivity::instance().busyOwners() > 0 || workerRunning()) {
        m_bCanvasRebuildPending = true;
        return;
    }
    m_bCanvasRebuildPending = false;
    createselcetform();
    initWinListshow();
}

// =============================================================================
// Connection and transfer - filled by issue 22
// =============================================================================

// Loads the default project into g_pProject, adds the first controller to an
// empty one and builds the device list.
void MainWindow::loadDefaultProject(const QString &) {}

// Rebuilds m_deviceList from the project's items.
void MainWindow::initDeviceList() {}

// The constructor's synchronous connect of the project's current controller.
void MainWindow::connectAtStartup() {}

// Opens the connection settings dialog on the current controller.
void MainWindow::configconnect() {}

// Takes the project's current controller, shows the connection state and
// rebuilds every view.
void MainWindow::connectControl() {}

// Reads all parameters on the worker (owner pattern: m_pWorker).
void MainWindow::on_pushButton_query_parameters_clicked() {}

// The worker poll: m_pWorker->poll(m_pController).
void MainWindow::slotTimeout() {}

// The worker's result: text, follow-up refresh, m_pWorker->done().
void MainWindow::threadResults(ushort, int) {}

void MainWindow::slot_configM_input() {}
void MainWindow::slot_configM_export() {}
void MainWindow::slot_SetConfig() {}
// The import prompt's cancel.
void MainWindow::slot_configM_inputCancel() {}

// =============================================================================
// Source tree and crops - filled by issue 24
// =============================================================================

void MainWindow::initSourceTree() {}
void MainWindow::on_treeView_clicked(const QModelIndex &) {}
void MainWindow::on_treeView_doubleClicked(const QModelIndex &) {}
void MainWindow::on_treeView_customContextMenuRequested(const QPoint &) {}
void MainWindow::on_pushButton_fast_cut_clicked() {}
void MainWindow::slot_rename() {}
void MainWindow::slot_inputcorp() {}
void MainWindow::slot_modifycrop() {}
void MainWindow::slot_deletecrop() {}
void MainWindow::slot_edidset() {}
void MainWindow::slot_vgacorrect() {}
void MainWindow::dropevent() {}
void MainWindow::cropEdit(bool) {}
void MainWindow::cropNameEdit(bool, bool) {}
void MainWindow::slot_renameMenuFinished(const QString &) {}
void MainWindow::slot_renameMenuClose() {}

// =============================================================================
// Window list and canvas actions - filled by issue 24
// =============================================================================

// INTERIM until the window list's own version lands (issue 24, branch
// winsrc): on merging, take that one and drop this.
void MainWindow::showController(JxKYRController *controller)
{
    m_pController = controller;
    m_bConnected = controller && controller->Connected;
    createselcetform();
    initSourceTree();
    initWinList();
    initWinListshow();
    initUserModeList();
    initWinAttributes();
}

// (Re)makes the canvas for the current controller and routes stopPainter to it.
void MainWindow::createselcetform() {}
void MainWindow::setCanvasMenuMode(bool) {}
void MainWindow::initWinList() {}
void MainWindow::initWinListshow() {}
void MainWindow::initWinAttributes() {}
void MainWindow::SelectArea(int) {}
void MainWindow::winIdValue(int) {}
void MainWindow::onGroupMemberClicked(int) {}
void MainWindow::slot_win_parea_close(int) {}
void MainWindow::winFullScreen(bool) {}

// Opens the edit dialog on the selected window.
void MainWindow::slot_parea_edit()
{
    // A reconnect to a model with fewer windows can leave the selection stale.
    if (!m_pController || !m_pController->CurrentMode || !m_pController->CurrentMode->GetWindow(m_winid))
        return;
    auto *dialog = new Frm_addpic(m_pController, m_winid);
    dialog->initWinPara(false);
    connect(dialog, &Frm_addpic::winEdit, this, &MainWindow::winEdit);
    connect(dialog, &Frm_addpic::winNameEdit, this, &MainWindow::winNameEdit);
    dialog->show();
}

void MainWindow::winEdit(bool ok)
{
    const uint16_t kept = m_winid;
    if (m_pCanvas)
        m_pCanvas->winEdit();
    initWinList();
    SelectArea(kept);
    ui->label_tishi->setText(Text(ok ? "编辑视频处理器当前选中画面参数成功! " : "编辑视频处理器当前选中画面参数失败! "));
}

void MainWindow::winNameEdit(bool paramsOk, bool nameOk)
{
    const uint16_t kept = m_winid;
    // A window added under a new name reports here instead of through
    // updateData_addpic: the canvas takes the window from its record, so a
    // new window is shown open as well as an edited one is moved.
    const JxKYRWindow *window =
        m_pController && m_pController->CurrentMode ? m_pController->CurrentMode->GetWindow(kept) : nullptr;
    if (window) {
        const QVector<WinShow_Info> records = m_pCanvas ? m_pCanvas->getWindows() : QVector<WinShow_Info>();
        const bool lock = kept < records.size() && records[kept].texts.lock;
        emit picdata(kept, window->Window_Status == 1, lock, false);
    }
    initWinList();
    SelectArea(kept);
    if (!paramsOk)
        ui->label_tishi->setText(Text("编辑视频处理器画面参数失败,并且编辑视频处理器画面名称失败! "));
    else if (nameOk)
        ui->label_tishi->setText(Text("编辑视频处理器画面参数成功,并且编辑视频处理器画面名称成功! "));
    else
        ui->label_tishi->setText(Text("编辑视频处理器画面参数成功,编辑视频处理器画面名称失败! "));
}

void MainWindow::updateData_addpic(bool ok)
{
    const uint16_t kept = m_winid;
    // A refused add leaves the slot closed (the dialog restores it), so the
    // canvas shows no window the processor does not have, and the selection
    // goes to an open window.
    const JxKYRWindow *window =
        m_pController && m_pController->CurrentMode ? m_pController->CurrentMode->GetWindow(kept) : nullptr;
    emit picdata(kept, window && window->Window_Status == 1, false, false);
    initWinList();
    SelectArea(ok ? kept : m_winid);
    ui->label_tishi->setText(Text(ok ? "新增视频处理器画面成功! " : "新增视频处理器画面失败! "));
}

void MainWindow::slot_addpic()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    if (!m_pController->GetFreeWinIndex(m_winid)) {
        ShowInformation(nullptr, Text("已超过当前型号视频处理器所支持的最大窗口数！"));
        return;
    }
    auto *dialog = new Frm_addpic(m_pController, m_winid);
    dialog->initWinPara(true);
    connect(dialog, &Frm_addpic::sendWinData, this, &MainWindow::updateData_addpic);
    connect(dialog, &Frm_addpic::winNameEdit, this, &MainWindow::winNameEdit);
    dialog->show();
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
    if (result != 0) {
        ui->label_tishi->setText(Text("设置画面布局失败! "));
        if (m_pController)
            m_pController->RefreshKYRParas();
    } else if (!bcancel) {
        ui->label_tishi->setText(Text("设置画面布局成功! "));
    }
    initWinList();
    initWinListshow();
    SelectArea(m_winid);
}
void MainWindow::slot_parea_front() {}
void MainWindow::slot_parea_back() {}
void MainWindow::slot_parea_up() {}
void MainWindow::slot_parea_down() {}
void MainWindow::slot_acM_normal() {}
void MainWindow::slot_acM_hor() {}
void MainWindow::slot_acM_vet() {}
void MainWindow::slot_acM_horvet() {}
void MainWindow::slot_Black() {}
void MainWindow::slot_StaticFrame() {}
void MainWindow::slot_parea_rename() {}
void MainWindow::slot_parea_close() {}
void MainWindow::slot_renameFinished(const QString &) {}
void MainWindow::on_spinBox_editingFinished() {}
void MainWindow::on_horizontalSlider_sliderReleased() {}
void MainWindow::slot_winListExpend() {}
// The hot-backup submenu's entries.
void MainWindow::parea_backup_type() {}

// The zoom buttons do nothing.
void MainWindow::on_pushButton_min_clicked() {}
void MainWindow::on_pushButton_max_clicked() {}

// =============================================================================
// User modes - filled by issue 25
// =============================================================================

void MainWindow::initUserModeList() {}
void MainWindow::saveUserMode() {}
void MainWindow::onGroupMemberUserClicked(int) {}
void MainWindow::on_listUserModle_customContextMenuRequested(const QPoint &) {}
void MainWindow::on_pbt_usermode_left_clicked() {}
void MainWindow::on_pbt_usermode_right_clicked() {}
void MainWindow::on_pushButton_save_user_clicked() {}
void MainWindow::saveuseid(int) {}
void MainWindow::slot_preview() {}
void MainWindow::slot_diaoyonguser() {}
void MainWindow::slot_deleteuser() {}
void MainWindow::slot_diaoyong(int) {}
void MainWindow::slot_User_menu() {}
void MainWindow::slot_UserHide() {}
void MainWindow::slot_UserEmity() {}
void MainWindow::slot_userListExpend() {}

// =============================================================================
// Processor settings menus - filled by issue 29 (the version box: issue 28)
// =============================================================================

namespace {

// The LCD languages by index, as the language submenu names them.
const char *const kLcdLanguageNames[] = {"中文", "英文", "俄文", "越南文"};
// Before the processor's language a dot, before the others three blanks.
const char kLcdLanguageMarker[] = "● ";
const char kLcdLanguageBlank[] = "   ";
// Input type 4 of the input-source type table.
constexpr uint16_t kVgaInputType = 4;

const char kFactoryResetWarning[] = "启用工厂复位后，视频处理器种所有的数据\n将被恢复出厂设置，是否继续？？";
const char kEdidResetWarning[] = "复位EDID参数后，视频处理器所有输入的EDID\n将被恢复出厂设置，是否继续？";

struct ToggleTexts
{
    const char *success;
    const char *failure;
};

// The source tree lists the current mode's sources: whether one is a VGA input.
bool ShowsVgaSource(const JxKYRController *controller)
{
    if (!controller || !controller->CurrentMode)
        return false;
    for (const auto &source : controller->CurrentMode->m_vecSource)
        if (source && source->Source_Type == kVgaInputType)
            return true;
    return false;
}

const JxKYRDeviceCaps *CapsOfController(const JxKYRController *controller)
{
    return controller ? controller->DeviceCaps.get() : nullptr;
}

// The synchronous entries: one operation, its text in the status line.
void RunSettingAction(JxKYRController *controller, QLabel *status, int (JxKYRController::*operation)(),
                      const char *success, const char *failure)
{
    if (!controller)
        return;
    const int result = (controller->*operation)();
    status->setText(Text(result == RC_OK ? success : failure));
}

// A toggle: the record takes the new state for the call and keeps it only
// when the processor took it, so the rebuilt entry shows what it has.
void RunSettingToggle(JxKYRController *controller, QLabel *status, bool JxKYRController::*flag,
                      int (JxKYRController::*send)(), const ToggleTexts &switchedOn, const ToggleTexts &switchedOff)
{
    const bool on = !(controller->*flag);
    controller->*flag = on;
    const int result = (controller->*send)();
    if (result != RC_OK)
        controller->*flag = !on;
    const ToggleTexts &texts = on ? switchedOn : switchedOff;
    status->setText(Text(result == RC_OK ? texts.success : texts.failure));
}

} // namespace

void MainWindow::initAdvancedMenu()
{
    // A toggle rebuilds the menu from inside one of its entries: the old
    // menus go once control is back in the event loop.
    if (m_pAdvancedMenu)
        m_pAdvancedMenu->deleteLater();
    JxKYRController *controller = m_pController;
    const JxKYRDeviceCaps *caps = CapsOfController(controller);

    m_pAdvancedMenu = new QMenu(this);
    m_pAdvancedMenu->setFixedWidth(150);
    auto submenu = [this](int width) {
        auto *menu = new QMenu(m_pAdvancedMenu);
        menu->setFixedWidth(width);
        return menu;
    };
    auto entry = [this](QMenu *menu, const char *text, void (MainWindow::*slot)()) {
        QAction *action = menu->addAction(Text(text));
        if (slot)
            connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu *factory = submenu(150);
    m_pLanguageEntry = entry(factory, "语言", nullptr);
    m_pLanguageMenu = nullptr;
    if (ShowsVgaSource(controller)) {
        entry(factory, "VGA ADC校正", &MainWindow::slot_factory_vgaadc);
        entry(factory, "VGA DDC烧写", &MainWindow::slot_factory_vgaddc);
    }
    entry(factory, "复位EDID参数", &MainWindow::slot_factory_ResetEDID);
    entry(factory, "工厂复位", &MainWindow::slot_factory_reset);

    QMenu *effect = submenu(100);
    entry(effect, "无缝切换", &MainWindow::slot_effect_static);
    entry(effect, "淡入淡出", &MainWindow::slot_effect_fade);

    QMenu *more = submenu(130);
    entry(more, "切换特效 ", nullptr)->setMenu(effect);
    entry(more, "开机logo ", &MainWindow::slot_logo);
    if (controller)
        entry(more, controller->Keyboard_Lock ? "按钮锁  开启 " : "按钮锁  关闭 ", &MainWindow::slot_Keyboardlock);
    entry(more, "WIFI ", &MainWindow::slot_WIFIHide);
    entry(more, "校时 ", &MainWindow::slot_CheckTime);
    // The demo-mode and schedule forms have no other way in.
    more->addSeparator();
    entry(more, "演示模式", &MainWindow::slot_advM_demomode);
    entry(more, "定时任务", &MainWindow::slot_advM_timerwork);

    if (controller) {
        if (caps && caps->Enable_Point)
            entry(m_pAdvancedMenu, "点对点输出", &MainWindow::slot_advM_ptpout);
        if (caps && caps->Enable_WiFiScreen)
            entry(m_pAdvancedMenu, "投屏设备切换", &MainWindow::slot_advM_tpdevicechange);
        if (caps && caps->Enable_USBList)
            entry(m_pAdvancedMenu, "USB设置", &MainWindow::slot_advM_usbset);
        m_pAdvancedMenu->addSeparator();
        slot_factory_language();
    }
    entry(m_pAdvancedMenu, "测试图", &MainWindow::slot_advM_colortest);
    m_pAdvancedMenu->addSeparator();
    entry(m_pAdvancedMenu, "设备固件升级", &MainWindow::slot_advM_firmware);
    entry(m_pAdvancedMenu, "工厂设置", nullptr)->setMenu(factory);
    entry(m_pAdvancedMenu, "更多", nullptr)->setMenu(more);
    entry(m_pAdvancedMenu, "关于", &MainWindow::slot_Version);
}

void MainWindow::advancedconfigmenu()
{
    if (!m_pAdvancedMenu)
        return;
    QImageButton *button = m_pBtnAdvanced;
    const QPoint at = button->mapToGlobal(button->pos()) - QPoint(button->x(), 0) + QPoint(0, button->height());
    m_pAdvancedMenu->popup(at);
}

void MainWindow::slot_factory_language()
{
    if (!m_pLanguageEntry)
        return;
    // Rebuilt from inside one of its own entries: the old one goes later.
    if (m_pLanguageMenu)
        m_pLanguageMenu->deleteLater();
    m_pLanguageMenu = new QMenu(m_pAdvancedMenu);
    m_pLanguageMenu->setFixedWidth(100);

    std::vector<uint16_t> languages;
    if (const JxKYRDeviceCaps *caps = CapsOfController(m_pController))
        caps->GetLcdLanguages(languages);
    if (languages.empty())
        m_pLanguageMenu->addAction(Text("无"));
    for (uint16_t language : languages) {
        if (language >= std::size(kLcdLanguageNames))
            continue;
        const bool current = m_pController->LCDLanguage == language;
        QAction *action = m_pLanguageMenu->addAction(Text(current ? kLcdLanguageMarker : kLcdLanguageBlank) +
                                                     Text(kLcdLanguageNames[language]));
        connect(action, &QAction::triggered, this, &MainWindow::slot_padvconfig_factory_Childlanguage);
    }
    m_pLanguageEntry->setMenu(m_pLanguageMenu);
}

void MainWindow::slot_padvconfig_factory_Childlanguage()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!m_pController || !action)
        return;
    const uint16_t before = m_pController->LCDLanguage;
    for (uint16_t language = 0; language < std::size(kLcdLanguageNames); ++language) {
        if (action->text().contains(Text(kLcdLanguageNames[language]))) {
            m_pController->LCDLanguage = language;
            break;
        }
    }
    const uint16_t requested = m_pController->LCDLanguage;
    const int result = m_pController->SetLCDLanguage();
    if (result != RC_OK) {
        // The marker stays on what the processor shows: the language it
        // reported when it refused the choice, else the one before.
        if (result != RC_LCD_LANGUAGE || m_pController->LCDLanguage == requested)
            m_pController->LCDLanguage = before;
        ui->label_tishi->setText(Text("视频处理器LCD的语言失败! "));
        return;
    }
    slot_factory_language();
    ui->label_tishi->setText(Text("视频处理器LCD的语言成功! "));
}

void MainWindow::slot_CheckTime()
{
    RunSettingAction(m_pController, ui->label_tishi, &JxKYRController::SetDeviceTime, "视频处理器校时成功! ", "视频处理器校时失败! ");
}

void MainWindow::slot_factory_vgaadc()
{
    RunSettingAction(m_pController, ui->label_tishi, &JxKYRController::CorrectVGAADC, "视频处理器VGA ADC校正成功! ", "视频处理器VGA ADC校正失败! ");
}

void MainWindow::slot_factory_vgaddc()
{
    RunSettingAction(m_pController, ui->label_tishi, &JxKYRController::WriteVGADDC, "视频处理器VGA DDC烧写成功! ", "视频处理器VGA DDC烧写失败! ");
}

void MainWindow::slot_advM_tpdevicechange()
{
    if (!m_pController)
        return;
    const int result = m_pController->SwitchCastDevice();
    if (result == RC_OK)
        ui->label_tishi->setText(Text("视频处理器切换投屏设备成功! "));
    else if (result == RC_NOT_SUPPORTED)
        ui->label_tishi->setText(Text("通讯协议不支持该功能! "));
    else
        ui->label_tishi->setText(Text("视频处理器切换投屏设备失败! "));
}

void MainWindow::slot_factory_ResetEDID()
{
    // Every input's EDID goes back to its factory value: asked first.
    if (!m_pController || !AskConfirmation(nullptr, Text("复位EDID参数"), Text(kEdidResetWarning)))
        return;
    if (m_pController->ResetEDID() != RC_OK) {
        ui->label_tishi->setText(Text("视频处理器复位EDID参数失败! "));
        return;
    }
    initSourceTree();
    ui->label_tishi->setText(Text("视频处理器复位EDID参数成功! "));
}

void MainWindow::slot_factory_reset()
{
    if (!m_pController || !AskConfirmation(nullptr, Text("工厂复位"), Text(kFactoryResetWarning)))
        return;
    if (m_pController->FactoryResetDSP() == RC_OK) {
        ui->label_tishi->setText(Text("视频处理器DSP参数工厂复位成功！! "));
        return;
    }
    ui->label_tishi->setText(Text("视频处理器DSP参数工厂复位失败！! "));
    ShowInformation(this, Text("视频处理器DSP参数工厂复位失败！"));
}

void MainWindow::slot_Keyboardlock()
{
    if (!m_pController)
        return;
    RunSettingToggle(m_pController, ui->label_tishi, &JxKYRController::Keyboard_Lock,
                     &JxKYRController::SetKeyboardLock,
                     {"修改视频处理器按键锁锁定成功！! ", "修改视频处理器按键锁锁定失败！! "},
                     {"修改视频处理器按键锁解锁成功！! ", "修改视频处理器按键锁解锁失败！! "});
    initAdvancedMenu();
}

void MainWindow::slot_WIFIHide()
{
    if (!m_pController)
        return;
    RunSettingToggle(m_pController, ui->label_tishi, &JxKYRController::WIFI_Hide, &JxKYRController::SetWIFIHide,
                     {"修改视频处理器WIFI屏蔽成功! ", "修改视频处理器WIFI屏蔽失败! "},
                     {"修改视频处理器wifi开启成功! ", "修改视频处理器wifi开启失败! "});
    initAdvancedMenu();
}

// The windows the menu opens: each without parent, deleting itself when closed.
void MainWindow::slot_advM_colortest()
{
    (new Frm_colortest(m_pController, nullptr))->show();
}

void MainWindow::slot_advM_firmware()
{
    (new Frm_firmware(m_pController, nullptr))->show();
}

void MainWindow::slot_logo()
{
    (new startingLogo(m_pController, nullptr))->show();
}

// Opens a new version box without parent; it deletes itself when closed.
void MainWindow::slot_Version()
{
    (new KYRVersion(nullptr))->show();
}

void MainWindow::slot_advM_timerwork()
{
    (new Frm_jihuadingshi(nullptr))->show();
}

// INTERIM until the demo-mode form lands (issue 22, branch conn): on merging,
// open it here without parent: (new Frm_demomode(nullptr))->show().
void MainWindow::slot_advM_demomode() {}

// Point-to-point output and the USB settings have no behaviour yet.
void MainWindow::slot_advM_ptpout() {}
void MainWindow::slot_advM_usbset() {}

// =============================================================================
// Picture, audio and LED entries - filled by issue 27
// =============================================================================

// The LED screen dialog of the model: the splicing editor for more than one
// output, else the size dialog.
void MainWindow::slot_ledpara()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    qDebug() << "m_nWindow_Mode" << m_pController->CurrentMode->Window_Mode;
    QWidget *dialog = nullptr;
    if (m_pController->DeviceCaps && m_pController->DeviceCaps->Range_LED_OutCount > 1) {
        auto *editor = new LedEditOut(m_pController);
        connect(editor, &LedEditOut::KYRledChange, this, &MainWindow::ledEdit);
        connect(editor, &LedEditOut::KYRledwinChange, this, &MainWindow::ledwinEdit);
        connect(editor, &LedEditOut::stopPainter, this, &MainWindow::stopPainter);
        dialog = editor;
    } else {
        auto *sizes = new Frm_ledpara(m_pController);
        sizes->initLedPara();
        connect(sizes, &Frm_ledpara::KYRledChange, this, &MainWindow::ledEdit);
        connect(sizes, &Frm_ledpara::KYRledwinChange, this, &MainWindow::ledwinEdit);
        connect(sizes, &Frm_ledpara::stopPainter, this, &MainWindow::stopPainter);
        dialog = sizes;
    }
    dialog->show();
}

void MainWindow::ledEdit(int result, bool bcancel)
{
    showLedResult(result, bcancel, "设置LED屏参成功! ", "设置LED屏参失败! ");
}

void MainWindow::ledwinEdit(int result, bool bcancel)
{
    showLedResult(result, bcancel, "设置LED屏参和画面布局成功! ", "设置LED屏参成功,设置画面布局失败! ");
}

void MainWindow::showLedResult(int result, bool bcancel, const char *okText, const char *failText)
{
    if (result != 0) {
        ui->label_tishi->setText(Text(failText));
        if (m_pController)
            m_pController->RefreshKYRParas();
    } else if (!bcancel) {
        ui->label_tishi->setText(Text(okText));
    }
    const uint16_t kept = m_winid;
    createselcetform();
    initWinList();
    initWinListshow();
    SelectArea(kept);
    if (m_pController && m_pController->CurrentMode)
        m_pBtnLed->setText(Text("LED屏: ") + QString::number(m_pController->CurrentMode->LED_W) + QStringLiteral("*") +
                           QString::number(m_pController->CurrentMode->LED_H));
}
void MainWindow::slot_picquality() {}
// Refreshes the info-bar texts and icons and wires the add-window button.
void MainWindow::picqualityBirght() {}
void MainWindow::audiovoluation() {}
void MainWindow::slot_Bright() {}
void MainWindow::slot_BirghtnessEdit(bool, int) {}
void MainWindow::slot_volume() {}
void MainWindow::slot_Audiosource(bool, int) {}
void MainWindow::slot_shebeishuchu() {}
void MainWindow::slot_effect_static() {}
void MainWindow::slot_effect_fade() {}
