/*
 * Main window of a Qt program that drives a video processor through the project's current
 * controller. It shows that controller as a source tree, a canvas of windows, a window list, a
 * user-mode list and an info bar, and turns each operator action into a controller call.
 * m_pController feeds every view; it is normally the project's current controller and, during an
 * import, an imported copy held in m_pImported. showController and fullRefresh rebuild all views
 * from it, while single actions change a record, call the controller, rebuild only the affected
 * views and write the outcome to the status label. Long operations run as workers through the
 * worker owner, whose poll timer calls slotTimeout and whose end comes back through threadResults.
 * Two orders matter: the views must be rebuilt on another controller before an imported copy or a
 * retired controller is freed, and the canvas is rebuilt only while the window is visible and no
 * worker is busy.
 */
#include "ui/shell/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/Frm_addpic.h"
#include "ui/canvas/Frm_ledpara.h"
#include "ui/canvas/LedEditOut.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/canvas/WindowTexts.h"
#include "ui/connection/Dig_tip_addpara.h"
#include "ui/connection/Dig_tip_notnull.h"
#include "ui/connection/Frm_connectpara.h"
#include "ui/connection/Frm_demomode.h"
#include "ui/connection/Frm_firmware.h"
#include "ui/connection/KYRVersion.h"
#include "ui/connection/startingLogo.h"
#include "ui/settings/Dig_volume.h"
#include "ui/settings/Frm_colortest.h"
#include "ui/settings/Frm_edidpara.h"
#include "ui/settings/Frm_fastchange.h"
#include "ui/settings/Frm_inputcrop.h"
#include "ui/settings/Frm_jihuadingshi.h"
#include "ui/settings/Frm_picquality.h"
#include "ui/settings/Frm_vgacorrect.h"
#include "ui/settings/RenameDialog.h"
#include "ui/settings/saveUserDate.h"
#include "ui/settings/User_preview.h"
#include "ui/settings/volumeMenu.h"
#include "ui/shell/AppStartup.h"
#include "ui/shell/DeferredFileIcon.h"
#include "ui/shell/KYRThread.h"
#include "ui/shell/ProgressBarWgt.h"
#include "ui/shell/QImageButton.h"
#include "ui/shell/QImageTreeItem.h"
#include "ui/shell/ResourcePaths.h"
#include "ui/shell/SourceDisplayName.h"
#include "ui/shell/SourceTreeModel.h"
#include "ui/shell/UiServices.h"
#include "ui/shell/UiText.h"
#include "ui/shell/UserModeTiles.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Style for the canvas scroll area's vertical bar: 15 px wide, with a light grey rounded handle
// that turns grey on hover and transparent arrow areas. applyScrollBarStyles applies it.
const char kScrollBarVertical[] =
    "QScrollBar{background:transparent; width: 15px;}"
    "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::handle:hover{background:gray;}"
    "QScrollBar::sub-line{background:transparent;}"
    "QScrollBar::add-line{background:transparent;}";
// Same look as the vertical style, for the horizontal bar, where the 15 px becomes the bar's
// height instead of its width.
const char kScrollBarHorizontal[] =
    "QScrollBar{background:transparent; height: 15px;}"
    "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::handle:hover{background:gray;}"
    "QScrollBar::sub-line{background:transparent;}"
    "QScrollBar::add-line{background:transparent;}";
// The source tree's bar has no hover rule and no sub-line rule, so its handle keeps one colour and
// its upper arrow area keeps the default look.
const char kScrollBarTree[] =
    "QScrollBar{background:transparent; width: 15px;}"
    "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::add-line{background:transparent;}";

// Text handed to refuseClose in closeEvent while a worker is still talking to the processor.
const char kCloseWhileBusy[] = "正在通讯中，无法关闭当前软件!";

} // namespace

// =============================================================================
// Frame
// =============================================================================

MainWindow::MainWindow(QWidget *parent, const MainWindowOptions &options)
    : QMainWindow(parent), ui(new Ui::MainWindow), m_options(options)
{
    // An empty appDir falls back to the global application directory. defaultProjectPath builds on
    // appDir, so this must run before loadDefaultProject below.
    if (m_options.appDir.isEmpty())
        m_options.appDir = g_strAppDir;

    // setupUi creates every ui-> widget used from here on, so it must come first.
    ui->setupUi(this);

    setAttribute(Qt::WA_StaticContents);
    setWindowTitle(QStringLiteral("KYR Vureziv pro"));
    setWindowIcon(DeferredFileIcon(QString::fromUtf8(ResourcePaths::AppIcon)));
    setMinimumSize(1280, 768);

    // The status label starts empty; connectControl, at the end of the constructor, writes the
    // first connection result into it.
    ui->label_tishi->clear();
    // A double-click on a tree row binds that source to the selected window
    // (on_treeView_doubleClicked), so it must not also fold or unfold the row.
    ui->treeView->setExpandsOnDoubleClick(false);

    // These widgets stay hidden, but they are still written to: initWinAttributes sets the spin
    // box, slider and layer images, and connectFormClicks wires the layer buttons.
    for (QWidget *hidden : {static_cast<QWidget *>(ui->pushButton_fast_cut), static_cast<QWidget *>(ui->frame_right_b),
                            static_cast<QWidget *>(ui->label_8), static_cast<QWidget *>(ui->label_10),
                            static_cast<QWidget *>(ui->label_11), static_cast<QWidget *>(ui->spinBox),
                            static_cast<QWidget *>(ui->lbl_cengci_up), static_cast<QWidget *>(ui->lbl_cengci_down),
                            static_cast<QWidget *>(ui->lbl_cengci_front), static_cast<QWidget *>(ui->lbl_cengci_back),
                            static_cast<QWidget *>(ui->label_butouming), static_cast<QWidget *>(ui->horizontalSlider)})
        hidden->hide();

    // initMenus must run before connectControl, because createselcetform reads m_canvasActions and
    // m_pActHotBackup. initInfoBar must also run before it, because initWinAttributes ends in
    // picqualityBirght, which writes to the info-bar buttons.
    initMenus();
    initTopToolButtons();

    ui->listPicArea->setFocusPolicy(Qt::NoFocus);
    applyScrollBarStyles();

    initToolIcons();
    initInfoBar();
    ui->widgetmidtopright->hide();
    // Rows are drawn by index widgets, and names change only through RenameDialog, so the view
    // itself offers no editing.
    ui->treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The model must exist before loadDefaultProject and connectControl, because initSourceTree
    // clears and refills it.
    m_pSourceModel = new SourceTreeModel(ui->treeView);
    ui->treeView->setModel(m_pSourceModel);

    // On failure g_pProject is null; from then on, every method that reaches the project checks it
    // before use.
    loadDefaultProject(defaultProjectPath());

    connectFormClicks();

    // The progress bar stays blank, hidden and at zero until the worker owner or initPrompt shows
    // progress on it.
    ui->pb_update->setText(QString());
    ui->pb_update->hide();
    ui->pb_update->setProgress(false, 0, 0.0f);

    // The poll timer is made by the owner pattern, timeout to slotTimeout.
    m_pWorker = new WorkerOwner(this, SLOT(slotTimeout()), ui->pb_update, ui->label_tishi);
    // stopPainter reaches each canvas that createselcetform makes.

    // A resize during any window's worker left the canvas as it was.
    connect(&WorkerActivity::instance(), &WorkerActivity::becameIdle, this, [this] {
        // becameIdle comes from the shared activity counter, not only from this window's own
        // worker. The pending flag is set only by rebuildCanvasForSize when it had to wait, so an
        // idle signal after a plain worker run rebuilds nothing.
        if (m_bCanvasRebuildPending)
            rebuildCanvasForSize();
    });

    // The synchronous connect happens before connectControl reads the controller's Connected flag.
    // connectControl runs either way, so a disconnected start still gets its views and the
    // reconnect controls.
    if (m_options.connectAtStart)
        connectAtStartup();
    connectControl();
}

// The worker owner, which holds the progress bar and status label given at construction, is
// deleted while the window's widgets still exist.
MainWindow::~MainWindow()
{
    // Stops the poll timer and hands a worker still set to deleteLater.
    delete m_pWorker;
    // workerRunning and closeEvent test m_pWorker for null, so clearing it keeps them off the
    // freed owner.
    m_pWorker = nullptr;
    delete ui;
    ui = nullptr;
}

// The same path serves loading at start (loadDefaultProject) and saving at close
// (saveProjectForClose). For example, appDir "/opt/app" gives "/opt/app/project/default.jxvppr".
QString MainWindow::defaultProjectPath() const
{
    return m_options.appDir + QLatin1String("/project/default.jxvppr");
}

// Also false when there is no worker owner, so the calls made during teardown see no worker.
bool MainWindow::workerRunning() const
{
    return m_pWorker && m_pWorker->running();
}

void MainWindow::initMenus()
{
    // The advanced menu follows the controller: connectControl, which the
    // constructor ends with, builds it.
    m_pConfigMenu = new QMenu(this);
    // The configuration menu has two entries, import and export, which pops up under the
    // configuration button (configmenu).
    m_pConfigMenu->setFixedWidth(100);
    connect(m_pConfigMenu->addAction(Text("导入配置")), &QAction::triggered, this, &MainWindow::slot_configM_input);
    connect(m_pConfigMenu->addAction(Text("导出配置")), &QAction::triggered, this, &MainWindow::slot_configM_export);

    // The four mirror actions map in order to setMirror 0 to 3 through their slots, the same slots
    // the panel's mirror buttons use.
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
    // The table's order is the index order that setCanvasMenuMode's two flag arrays follow, so any
    // entry added or moved here must be matched there. The two entries with no slot only carry
    // submenus.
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
    // Index 5 is the mirror entry. setCanvasMenuMode hangs the submenu on it again after each
    // rebuild.
    m_canvasActions.at(5)->setMenu(m_pMirrorMenu);
    // Index 8 is kept so that buildHotBackupMenu can hang each newly built submenu on it.
    m_pActHotBackup = m_canvasActions.at(8);
}

void MainWindow::initTopToolButtons()
{
    // Each tool button is 52×58 at x in the top frame, with a 24×24 icon 14 px in from its left
    // edge and a 17 px text strip starting at y 37. For x 417 the icon sits at 431..455.
    auto make = [this](int x, const char *icon, const char *text) {
        auto *button = new QImageButton(x, 1, 52, 58, false, 0, ui->frametop);
        button->setGeometries(x + 14, 8, 24, 24, x, 37, 52, 17);
        button->setPixmap(QPixmap(QString::fromUtf8(icon)));
        button->setText(Text(text));
        return button;
    };
    // Step of 102 px between buttons: 417, 519, 621.
    m_pBtnConfig = make(417, ResourcePaths::ToolConfigFile, "配置文件");
    m_pBtnConnect = make(519, ResourcePaths::ToolConnection, "连接设置");
    m_pBtnPreset = make(621, ResourcePaths::ToolPresetMode, "预编模式");
    // The preset and advanced buttons share x 621. The preset one is hidden right after, so only
    // the advanced button shows there.
    m_pBtnAdvanced = make(621, ResourcePaths::ToolAdvanced, "高级设置");
    m_pBtnPreset->hide();

    connect(m_pBtnConfig, &QPushButton::clicked, this, &MainWindow::configmenu);
    connect(m_pBtnConnect, &QPushButton::clicked, this, &MainWindow::configconnect);
    connect(m_pBtnAdvanced, &QPushButton::clicked, this, &MainWindow::advancedconfigmenu);

    // One-pixel vertical line at x 386, just left of the first tool button at 417.
    m_pTopSeparator = new QFrame(ui->frametop);
    m_pTopSeparator->setFrameShape(QFrame::VLine);
    m_pTopSeparator->setGeometry(386, 0, 1, 60);
}

void MainWindow::initInfoBar()
{
    // All six info-bar buttons and their separators are children of this bar, placed by absolute
    // coordinates in it.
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
    // Every rectangle is in bar coordinates. The LED button spans x 12..158, with its 16 px icon
    // at its right end (142) and text across 12..132. The output button carries a 32×16 switch
    // picture at its right end instead of a square icon.
    const Entry entries[] = {
        {&m_pBtnLed, {12, 9, 146, 17}, ResourcePaths::Edit, {142, 10, 16, 16}, {12, 9, 120, 17}, &MainWindow::slot_ledpara},
        {&m_pBtnPicture, {182, 9, 54, 17}, ResourcePaths::PictureQuality, {182, 10, 16, 16}, {204, 9, 32, 17}, &MainWindow::slot_picquality},
        {&m_pBtnBrightness, {260, 9, 78, 17}, ResourcePaths::Brightness, {260, 10, 16, 16}, {282, 9, 56, 17}, &MainWindow::slot_Bright},
        {&m_pBtnVolume, {362, 9, 106, 17}, ResourcePaths::SoundOn, {362, 10, 16, 16}, {384, 9, 84, 17}, &MainWindow::slot_volume},
        {&m_pBtnOutput, {492, 9, 98, 17}, ResourcePaths::SwitchOn, {558, 10, 32, 16}, {492, 9, 56, 17}, &MainWindow::slot_shebeishuchu},
        // Its click is wired by picqualityBirght, after the window mode is known.
        {&m_pBtnAddWindow, {614, 6, 106, 24}, ResourcePaths::AddWindow, {614, 6, 24, 24}, {644, 9, 76, 17}, nullptr},
    };
    // Each pass stores the new button through the entry's pointer to the member. After the loop
    // all six members are set, which the text calls below and picqualityBirght depend on.
    for (const Entry &e : entries) {
        auto *button = new QImageButton(e.geometry.x(), e.geometry.y(), e.geometry.width(), e.geometry.height(),
                                        false, 0, bar);
        button->setGeometries(e.iconGeometry.x(), e.iconGeometry.y(), e.iconGeometry.width(),
                              e.iconGeometry.height(), e.textGeometry.x(), e.textGeometry.y(),
                              e.textGeometry.width(), e.textGeometry.height());
        button->setPixmap(QPixmap(QString::fromUtf8(e.icon)));
        // The add-window entry has no slot here; picqualityBirght connects it to slot_addpic or
        // slot_Editpic depending on the window mode.
        if (e.slot)
            connect(button, &QPushButton::clicked, this, e.slot);
        *e.button = button;
    }
    // Not connected yet: the connection refresh and picqualityBirght put the LED size in.
    m_pBtnLed->setText(Text("LED屏:?"));
    // These placeholder texts stay until picqualityBirght and audiovoluation write values from the
    // current mode.
    m_pBtnPicture->setText(Text("画质"));
    m_pBtnBrightness->setText(Text("亮度"));
    m_pBtnVolume->setText(Text("音量"));
    m_pBtnOutput->setText(Text("设备黑屏"));
    m_pBtnAddWindow->setText(Text("添加画面"));

    // Each separator sits in the gap between two neighbouring buttons. For example, 170 lies
    // between the LED button (ends at 158) and the picture button (starts at 182).
    for (int x : {170, 248, 350, 480, 602}) {
        auto *line = new QFrame(bar);
        line->setFrameShape(QFrame::VLine);
        line->setGeometry(x, 5, 1, 30);
        m_infoSeparators << line;
    }
}

void MainWindow::initToolIcons()
{
    // The user-mode list's scroll arrows use 14 px icons.
    ui->pbt_usermode_left->setIcon(QIcon(QString::fromUtf8(ResourcePaths::ScrollLeft)));
    ui->pbt_usermode_left->setIconSize(QSize(14, 14));
    ui->pbt_usermode_right->setIcon(QIcon(QString::fromUtf8(ResourcePaths::ScrollRight)));
    ui->pbt_usermode_right->setIconSize(QSize(14, 14));
    // Both label pictures are scaled to 16×16, keeping the aspect ratio. slot_userListExpend swaps
    // the expand picture at the same size.
    ui->lbl_usermode_list->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::WindowSettings)).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->lbl_usermode_expend->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::ListCollapse)).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Neither tile list takes focus, so the keyboard does not move a selection that the button
    // groups own.
    ui->listUserModle->setFocusPolicy(Qt::NoFocus);
}

void MainWindow::applyScrollBarStyles()
{
    // Styles are applied to each scroll bar directly, not to the scroll area, so the area's
    // contents keep their own style.
    ui->scrollArea->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarVertical));
    ui->scrollArea->horizontalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarHorizontal));
    ui->treeView->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarTree));
}

void MainWindow::connectFormClicks()
{
    // Every one of these connection labels, shown in either the connected or the disconnected
    // state, opens the connection dialog.
    for (MyClickLabel *label : {ui->lbl_Control_connect, ui->label_wifi, ui->label_ip, ui->lbl_Control_connect_1,
                                ui->lbl_Control_connect_ip, ui->label_lianjie})
        connect(label, &MyClickLabel::clicked, this, &MainWindow::configconnect);

    // The panel's mirror and layer buttons share their slots with the canvas menu's entries, so
    // both paths set the same record and send the same command.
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
    // Uses the same two widgets the worker owner was given, so a prompt and a running worker share
    // the progress bar and status label.
    ShowProgressOrStatus(ui->pb_update, ui->label_tishi, showProgress, text);
}

void MainWindow::configmenu()
{
    // The menu's top-left corner lands on the button's bottom-left corner, mapped to screen
    // coordinates.
    m_pConfigMenu->popup(m_pBtnConfig->mapToGlobal(QPoint(0, m_pBtnConfig->height())));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A running worker vetoes first, so the project is never saved while a worker may still be
    // changing the controller records it writes.
    if (m_pWorker && m_pWorker->refuseClose(Text(kCloseWhileBusy))) {
        event->ignore();
        return;
    }
    // A save the operator chose not to retry and not to skip (see saveProjectForClose) keeps the
    // window open.
    if (!saveProjectForClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    // A hidden window's layouts have not placed the scroll area yet: the
    // canvas is fitted when the window is shown (showEvent), not twice.
    if (isVisible())
        rebuildCanvasForSize();
    // The base handler runs after the rebuild.
    QMainWindow::resizeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example on restore from minimised,
    // with the size unchanged. Only shows the program itself triggers rebuild the canvas.
    QMainWindow::showEvent(event);
    // A window resized while hidden gets its resize event before its layouts
    // have placed the scroll area, so that canvas was fitted to the form's
    // placeholder size; once shown, the scroll area has its real size.
    if (!event->spontaneous())
        rebuildCanvasForSize();
}

void MainWindow::rebuildCanvasForSize()
{
    // A worker may be changing or replacing the controller the canvas shows:
    // the canvas is rebuilt once every worker has reported.
    if (WorkerActivity::instance().busyOwners() > 0 || workerRunning()) {
        // The becameIdle handler set up in the constructor picks this flag up and calls back here
        // once every worker has reported.
        m_bCanvasRebuildPending = true;
        return;
    }
    m_bCanvasRebuildPending = false;
    // createselcetform fills the new canvas with blank windows; initWinListshow then sends each
    // window's state into it through picdata.
    createselcetform();
    initWinListshow();
}

// =============================================================================
// Connection and transfer
// =============================================================================

namespace {

const char kBusy[] = "正在通讯中，请稍后再试！";
const char kModelMismatch[] = "视频处理器型号不匹配! ";
const char kShowsProcessorAgain[] = "界面成功刷新为视频处理器的参数信息！";
// Green 1 px border around the top-left connection frame while connected, red otherwise;
// connectControl chooses between them.
const char kFrameConnected[] = "QFrame {border:1px solid rgb(0, 255,0);  background:transparent;}";
const char kFrameNotConnected[] = "QFrame {border:1px solid rgb(255, 0,0);  background:transparent;}";

// What the import tells the operator for a file it cannot use, besides the
// model mismatch: the picker's cancel and our own texts for the rest.
struct ImportFailure
{
    int code;
    const char *text;
};
// The first entry whose code matches gives the text. Any other code gets a generic text with the
// code appended, so code 7 would read "...(7)".
constexpr ImportFailure kImportFailures[] = {
    {RC_TYPE_MISMATCH, kModelMismatch},
    {RC_FILE_MISSING, "导入文件不存在！"},
    {RC_FILE_OPEN_FAILED, "导入文件无法读取！"},
    {RC_NOT_CONTROLLER_FILE, "导入文件不是视频处理器配置文件！"},
    {RC_CONFIG_UNREADABLE, "导入文件缺少视频处理器参数！"},
};
// A controller file whose protocol family the program does not know.
const char kImportUnknownFamily[] = "导入文件的通讯协议无法识别！";

QString ImportFailureText(int code)
{
    for (const ImportFailure &f : kImportFailures)
        if (f.code == code)
            return Text(f.text);
    return Text("导入文件失败！(%1)").arg(code);
}

// The result line of a worker of the main window.
QString WorkerResultText(ushort sendType, int result)
{
    if (result == RC_OK)
        return OperationShortName(sendType) + Text("成功!");
    if (result == RC_NOT_CONNECTED)
        return Text("视频处理器不在连接状态");
    if (result == RC_NOT_CONTROLLER_FILE)
        return Text("未查找到视频处理器");
    if (result == RC_NO_INTERFACE)
        return Text("通讯接口为空");
    if (result < 0)
        return Text("查询视频处理器失败，未检测到设备! ");
    return OperationShortName(sendType) + Text("失败!");
}

// Results after which the processor is taken as unreachable.
bool LostTheProcessor(int result)
{
    return result == RC_NOT_CONNECTED || result == RC_NOT_CONTROLLER_FILE || result == RC_NO_INTERFACE || result < 0;
}

// The kind of link and the address shown beside it.
void LinkKindAndAddress(const JxKYRController &c, QString &kind, QString &address)
{
    kind.clear();
    address.clear();
    if (c.CommMode == KYR_COMM_NETWORK && c.NetMode == KYR_NET_UDP) {
        kind = Text("单机直连");
    } else if (c.CommMode == KYR_COMM_NETWORK && c.NetMode == KYR_NET_TCP) {
        kind = Text("网口连接");
        if (c.net)
            address = WStringToQString(c.net->ip);
    } else if (c.CommMode == KYR_COMM_WIFI) {
        kind = Text("WiFi连接");
        if (c.ap)
            address = WStringToQString(c.ap->apip);
    } else if (c.CommMode == KYR_COMM_SERIAL) {
        kind = Text("串口连接");
        if (c.serial)
            address = WStringToQString(c.serial->serialport);
    }
}

// The core's stand-in for a project without items: one default controller
// that no file gave (a controller of no family never loads from a file).
bool IsStandInProject(const JxKYRProject &project)
{
    if (project.GetItemCount() != 1)
        return false;
    JxKYRController *c = project.GetItems().front()->controller.get();
    return c->GetProtocol() == KYR_PROTOCOL_BASE && c->Controller_Type == 0;
}

} // namespace

void MainWindow::loadDefaultProject(const QString &path)
{
    g_pProject = JxKYRProject::LoadKYRProject(QStringToWString(path));
    // On failure m_pController and the device list are left untouched, and the notice box is the
    // only result.
    if (!g_pProject) {
        ShowInformation(this, Text(kNoticeTitle), Text("配置文件不存在! "));
        return;
    }
    m_nControllerCount = int(g_pProject->GetItemCount());
    if (m_nControllerCount == 0 || IsStandInProject(*g_pProject)) {
        // A first start: one processor reached by UDP broadcast.
        if (m_nControllerCount != 0)
            g_pProject->RemoveKYR(g_pProject->GetItems().front()->id);
        std::wstring id;
        g_pProject->AddKYR(id, L"unknow", std::wstring(), std::wstring(), KYR_COMM_NETWORK, KYR_NET_UDP);
        g_pProject->ReleaseRetiredControllers();
    }
    // The views read this pointer; connectControl, which ends the constructor, builds them from
    // the project's current controller.
    m_pController = g_pProject->GetCurController();
    initDeviceList();
}

void MainWindow::initDeviceList()
{
    // One row per project item, numbered 0, 1, ... in project order, each with its id and a false
    // flag. Without a project, the list stays empty and the count is 0.
    m_deviceList.clear();
    m_nControllerCount = g_pProject ? int(g_pProject->GetItemCount()) : 0;
    if (!g_pProject)
        return;
    for (const auto &item : g_pProject->GetItems())
        m_deviceList.append({int(m_deviceList.size()), WStringToQString(item->id), false});
}

void MainWindow::connectAtStartup()
{
    // Synchronous; the result shows through connectControl.
    if (g_pProject)
        g_pProject->ConnectCurKYR();
}

void MainWindow::configconnect()
{
    // Without a project there is no controller to edit, so no dialog opens.
    if (!g_pProject)
        return;
    // The dialog has no parent, so it is a window of its own and outlives nothing that owns it
    // here.
    auto *dialog = new Frm_connectpara(g_pProject->GetCurController(), g_pProject, nullptr);
    dialog->initPara();
    // Each connection change rebuilds every view from the project's current controller, which the
    // dialog may have replaced.
    connect(dialog, &Frm_connectpara::KYRConnectedChange, this, &MainWindow::connectControl);
    // Through the window's own signal, which reaches whichever canvas it shows.
    connect(dialog, &Frm_connectpara::stopPainter, this, &MainWindow::stopPainter);
    dialog->show();
}

void MainWindow::setConnectedControls(bool connected)
{
    // The configuration and advanced buttons, the client area and the bottom frame follow the
    // connection. When connected, the top-left frame and the connect button are left as they are.
    for (QWidget *w : {static_cast<QWidget *>(m_pBtnConfig), static_cast<QWidget *>(m_pBtnAdvanced),
                       static_cast<QWidget *>(ui->widgetclient), static_cast<QWidget *>(ui->framebottom)})
        w->setEnabled(connected);
    // While disconnected, the top-left frame and the connect button stay enabled, so the operator
    // can always reach the connection dialog again.
    if (!connected) {
        ui->frametop_left->setEnabled(true);
        m_pBtnConnect->setEnabled(true);
    }
}

void MainWindow::connectControl()
{
    // A connect may have replaced the controller: every view is rebuilt
    // from the project's current one before a replaced one is freed.
    JxKYRController *current = g_pProject ? g_pProject->GetCurController() : nullptr;
    // A null project counts as not connected, and so does a controller whose Connected flag is
    // false.
    const bool connected = current && current->Connected;

    QWidget *connectedLabels[] = {ui->label_sn, ui->lbl_Control_connect_1, ui->lbl_Control_connect,
                                  ui->lbl_Control_connect_ip, ui->label_3, ui->label_4,
                                  ui->lbl_Control_Name, ui->label_wifi, ui->line};
    QWidget *missingLabels[] = {ui->label_shebei, ui->label_sn_wu, ui->label_lianjie};
    // The two label sets are exact complements: one shows while connected, the other while
    // disconnected.
    for (QWidget *w : connectedLabels)
        w->setVisible(connected);
    for (QWidget *w : missingLabels)
        w->setVisible(!connected);

    if (connected) {
        ui->lbl_Control_Name->setText(WStringToQString(current->Controller_Name));
        ui->lbl_Control_Name->setStyleSheet(QStringLiteral("color:black;border: 0px solid  #ff0000"));
        ui->label_sn->setText(QStringLiteral("SN: ") + QString::number(current->Address));
        ui->frametop_left->setStyleSheet(QString::fromLatin1(kFrameConnected));
        QString kind, address;
        LinkKindAndAddress(*current, kind, address);
        ui->label_wifi->setText(kind);
        ui->label_ip->setText(address);
        // The address label shows only when there is an address, so a UDP direct link shows the
        // link kind alone.
        ui->label_ip->setVisible(!address.isEmpty());
        ui->label_tishi->setText(Text("连接视频处理器成功！"));
    } else {
        ui->label_ip->hide();
        ui->frametop_left->setStyleSheet(QString::fromLatin1(kFrameNotConnected));
        ui->label_tishi->setText(Text("连接视频处理器失败！请重新连接设备！"));
    }
    // The views, and the controls that follow the connection.
    showController(current);
    initAdvancedMenu();

    // An import still on show loses its views with this rebuild.
    if (m_pImported && !m_bImportedAwaitsWorker)
        releaseImported();
    // A running worker may still hold a replaced controller (KYRThread is given m_pController), so
    // retired controllers are freed only while no worker runs.
    if (g_pProject && !workerRunning())
        g_pProject->ReleaseRetiredControllers();
    // Refreshes the device list from the project after the connection change.
    initDeviceList();
}

void MainWindow::fullRefresh()
{
    // fullRefresh does not set m_pController; each caller points it at the controller to show
    // first. Unlike showController, it leaves the connected-only controls and the selected window
    // as they are.
    createselcetform();
    initSourceTree();
    initWinList();
    initWinListshow();
    initUserModeList();
    initWinAttributes();
}

void MainWindow::on_pushButton_query_parameters_clicked()
{
    // refuseWhileRunning shows the busy text and refuses while a worker runs, so only one worker
    // runs at a time.
    if (!m_pController || m_pWorker->refuseWhileRunning(Text(kBusy)))
        return;
    // Canvas painting stops while the worker rewrites the records; threadResults turns it back on.
    emit stopPainter(true);
    m_pWorker->start(new KYRThread(m_pController, SENDTYPE_QUERY_PARAMS), this, SLOT(threadResults(ushort, int)));
}

void MainWindow::slotTimeout()
{
    // The poll gets the controller as it is now, which may be the imported copy while an import is
    // on show.
    m_pWorker->poll(m_pController);
}

void MainWindow::threadResults(ushort sendtype, int result)
{
    // The text is worked out first, so finish can show it before the views change.
    const QString text = WorkerResultText(sendtype, result);
    m_pWorker->finish(result, text);
    emit stopPainter(false);
    // Every holder takes the current controller again after a worker.
    if (g_pProject && !m_pImported)
        m_pController = g_pProject->GetCurController();

    // Only a successful parameter query rebuilds the views. Here initWinListshow leaves m_winid on
    // the last open window, so SelectArea selects that window.
    if (sendtype == SENDTYPE_QUERY_PARAMS && result == RC_OK) {
        createselcetform();
        initSourceTree();
        initWinList();
        initWinListshow();
        initUserModeList();
        SelectArea(m_winid);
        initPrompt(false, text);
    }
    // slot_SetConfig deferred here because this worker was running. The views move to the
    // project's controller before the copy they showed is freed.
    if (m_bImportedAwaitsWorker) {
        // The import answered during this worker still shows on the views.
        m_bImportedAwaitsWorker = false;
        if (g_pProject)
            m_pController = g_pProject->GetCurController();
        fullRefresh();
        releaseImported();
    }
    // The owner is released before the connected-only controls are disabled for a lost processor.
    m_pWorker->done();
    if (LostTheProcessor(result))
        setConnectedControls(false);
}

void MainWindow::slot_configM_export()
{
    if (!m_pController)
        return;
    // The proposed name is the controller's name, a space, then a timestamp in the format
    // yyyy-MM-dd hh-mm-ss, with hyphens in the time part so the name stays a valid file name.
    const QString proposed = WStringToQString(m_pController->Controller_Name) + QLatin1Char(' ') +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    const QString path = PickSaveFile(this, QStringLiteral("Save As"), proposed, QStringLiteral("Project File(*.jxvpct)"));
    qDebug() << "reSave_path~~~~~~" << path;
    // An empty path means the picker was cancelled; nothing is saved.
    if (path.isEmpty()) {
        initPrompt(false, Text("导出文件路径不存在！"));
        return;
    }
    const int result = m_pController->Save(QStringToWString(path));
    if (result != RC_OK) {
        // The old file, if any, is still whole; the operator must know the export did not happen.
        const QString failed = Text("导出配置文件失败！(%1)\n%2").arg(result).arg(path);
        initPrompt(false, Text("导出配置文件失败！"));
        ShowInformation(this, Text(kNoticeTitle), failed);
    }
}

void MainWindow::slot_configM_input()
{
    // The import loads into the project's current controller type, so it needs a project.
    if (!g_pProject)
        return;
    const QString path = PickOpenFile(this, QStringLiteral("Open Project"), QStringLiteral("./"),
                                      QStringLiteral("Project File (*.jxvpct)"));
    qDebug() << "fileName~~~~~~" << path;
    // A cancelled picker gives an empty path; the views stay on what they showed.
    if (path.isEmpty()) {
        initPrompt(false, Text("导入文件路径不存在！"));
        return;
    }
    // A previous import still unanswered is given up first.
    if (m_pImported)
        slot_configM_inputCancel();

    JxKYRController *loaded = nullptr;
    // The loaded controller is owned by this function from this point on, so every early return
    // below frees it through the unique_ptr.
    const int result = g_pProject->LoadCurKYRConfig(QStringToWString(path), loaded);
    std::unique_ptr<JxKYRController> imported(loaded);
    // A successful result without a controller means the file's protocol family is unknown; each
    // failing code gets its own text from the table.
    if (result != RC_OK || !imported) {
        const QString text = result != RC_OK ? ImportFailureText(result) : Text(kImportUnknownFamily);
        initPrompt(false, text);
        ShowInformation(this, Text(kNoticeTitle), text);
        return;
    }

    // Every view is rebuilt on the imported copy, so the operator sees the file's parameters
    // before choosing to send them.
    m_pImported = std::move(imported);
    m_pController = m_pImported.get();
    fullRefresh();

    // Confirming leads to slot_SetConfig, cancelling to slot_configM_inputCancel; closing the
    // prompt is handled by the destroyed handler below.
    auto *prompt = new Dig_tip_addpara(nullptr);
    connect(prompt, &Dig_tip_addpara::comfireparaSignal, this, &MainWindow::slot_SetConfig);
    connect(prompt, &Dig_tip_addpara::cancelparaSignal, this, &MainWindow::slot_configM_inputCancel);
    // Closed by its frame: no answer came, which counts as 取消.
    connect(prompt, &QObject::destroyed, this, [this] {
        if (m_pImported && !m_bImportedAwaitsWorker)
            slot_configM_inputCancel();
    });
    prompt->show();
    initPrompt(false, Text("导入文件并且刷新界面成功！"));
}

void MainWindow::slot_configM_inputCancel()
{
    // Does nothing once the copy is gone, or while it waits for a worker's result.
    if (!m_pImported || m_bImportedAwaitsWorker)
        return;
    // Views move back to the project's controller first; only then is the imported copy freed.
    m_pController = g_pProject ? g_pProject->GetCurController() : nullptr;
    fullRefresh();
    initPrompt(false, Text(kShowsProcessorAgain));
    releaseImported();
}

void MainWindow::releaseImported()
{
    m_pImported.reset();
}

void MainWindow::slot_SetConfig()
{
    // Each guard ends the call: no copy, a copy already deferred, or no project.
    if (!m_pImported || m_bImportedAwaitsWorker || !g_pProject)
        return;
    JxKYRController *processor = g_pProject->GetCurController();
    // While a worker runs, the views go back to the processor's records, but the copy is kept
    // until threadResults frees it.
    if (workerRunning()) {
        ShowInformation(nullptr, Text(kBusy));
        m_pController = processor;
        initPrompt(false, Text(kBusy));
        // The worker is changing the records the views would read: they are
        // rebuilt, and the imported copy freed, with its result.
        m_bImportedAwaitsWorker = true;
        return;
    }
    // UpdateFrom copies the import into the processor's records; without a current controller the
    // result is a missing-record code instead of a call.
    const int result = processor ? processor->UpdateFrom(m_pImported.get(), false) : RC_IMPORT_NO_RECORD;
    m_pController = g_pProject->GetCurController();
    // The views leave the imported copy before it goes.
    fullRefresh();
    releaseImported();
    // Only a successful copy is sent to the processor, by a set-parameters worker whose outcome
    // threadResults reports.
    if (result == RC_OK) {
        emit stopPainter(true);
        m_pWorker->start(new KYRThread(m_pController, SENDTYPE_SET_PARAMS), this, SLOT(threadResults(ushort, int)));
        return;
    }
    // A failing code other than these two changes no status text.
    if (result == RC_TYPE_MISMATCH)
        initPrompt(false, Text(kModelMismatch));
    else if (result == RC_IMPORT_NO_RECORD)
        initPrompt(false, Text("导入视频处理器参数异常! "));
}

bool MainWindow::saveProjectForClose()
{
    if (!g_pProject)
        return true;
    const QString path = defaultProjectPath();
    // Loops until the save succeeds or the operator chooses. Choice 0 retries, choice 1 closes
    // without saving (returns true), and any other answer keeps the window open.
    for (;;) {
        const int result = g_pProject->SaveKYRProject(QStringToWString(path));
        if (result == RC_OK)
            return true;
        const int answer = AskChoice(this, Text(kNoticeTitle),
                                     Text("保存工程文件失败！(%1)\n%2").arg(result).arg(path),
                                     {Text("重试"), Text("不保存退出"), Text("取消")});
        if (answer == 0)
            continue;
        return answer == 1;
    }
}

// =============================================================================
// Source tree and crops
// =============================================================================

namespace {

// Connector pictures by Source_Type: with and without a live signal.
struct SourceIcon
{
    const char *live;
    const char *dead;
};
// Indexed by Source_Type. Index 0 and any type past the table's end have no picture, so the row
// keeps no icon. Types 2 and 9 show the same pictures.
const SourceIcon kSourceIcons[] = {
    {nullptr, nullptr},
    {ResourcePaths::SourceDp, ResourcePaths::SourceDpNoSignal},
    {ResourcePaths::SourceHdmi13, ResourcePaths::SourceHdmi13NoSignal},
    {ResourcePaths::SourceDvi, ResourcePaths::SourceDviNoSignal},
    {ResourcePaths::SourceVga, ResourcePaths::SourceVgaNoSignal},
    {ResourcePaths::SourceCv, ResourcePaths::SourceCvNoSignal},
    {ResourcePaths::SourceExt, ResourcePaths::SourceExtNoSignal},
    {ResourcePaths::SourceUsb, ResourcePaths::SourceUsbNoSignal},
    {ResourcePaths::SourceHdmi20, ResourcePaths::SourceHdmi20NoSignal},
    {ResourcePaths::SourceHdmi13, ResourcePaths::SourceHdmi13NoSignal},
};

const char *SourceIconPath(uint16_t type, bool live)
{
    // A type outside the table gives null, which initSourceTree takes as "set no picture".
    if (type >= std::size(kSourceIcons))
        return nullptr;
    return live ? kSourceIcons[type].live : kSourceIcons[type].dead;
}

QString SignalText(const SignalInfo &signal)
{
    // For example, width 1920, height 1080 and frequency 60 give "1920x1080@60Hz".
    return QStringLiteral("%1x%2@%3Hz").arg(signal.Width).arg(signal.Height).arg(signal.Freq);
}

// A tree row: the item's size, and the widget drawn over it with its icon,
// name and info line.
struct TreeRowGeometry
{
    QSize hint;
    QSize widget;
    QRect icon;
    QRect name;
    QRect info;
};
// A source row is 55 px high, with a 56×36 picture at its left and name and info lines from x 61.
// A crop row uses an 8×8 dot and lines from x 20; its widget is 200 wide over a 140-wide item.
const TreeRowGeometry kSourceRow{{160, 55}, {160, 55}, {0, 9, 56, 36}, {61, 6, 100, 25}, {61, 28, 100, 25}};
const TreeRowGeometry kCropRow{{140, 45}, {200, 45}, {0, 16, 8, 8}, {20, 2, 150, 16}, {20, 23, 150, 16}};

QImageTreeItem *NewTreeRow(QStandardItem *item, const TreeRowGeometry &g)
{
    item->setSizeHint(g.hint);
    item->setEditable(false);
    // The row widget has no parent; setIndexWidget places it in the view.
    auto *row = new QImageTreeItem(0, 0, g.widget.width(), g.widget.height(), false, nullptr);
    row->setIconGeometry(g.icon.x(), g.icon.y(), g.icon.width(), g.icon.height());
    row->setNameGeometry(g.name.x(), g.name.y(), g.name.width(), g.name.height());
    row->setInfoGeometry(g.info.x(), g.info.y(), g.info.width(), g.info.height());
    return row;
}

JxKYRModeParas *ModeOf(JxKYRController *controller)
{
    // Null for a null controller or one without a current mode. Most handlers use it as their
    // first guard.
    return controller ? controller->CurrentMode.get() : nullptr;
}

const char kVgaMenuText[] = "VGA校正";
// Source type given the VGA entry in the tree's context menu.
constexpr uint16_t kVgaSourceType = 4;

} // namespace

void MainWindow::initSourceTree()
{
    QTreeView *tree = ui->treeView;
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setFocusPolicy(Qt::NoFocus);
    tree->header()->hide();
    tree->setIconSize(QSize(38, 14));
    // m_treeSourceIds is rebuilt in step with the top-level rows: entry p is the Source_ID of row
    // p, which takeTreeSource and SelectArea rely on.
    m_pSourceModel->clear();
    m_treeSourceIds.clear();

    // Without a project there is no controller; its records give the rows.
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode || mode->m_vecSource.empty()) {
        tree->expandAll();
        return;
    }

    // Display names follow the same order as m_vecSource, so names.at(p) names source p.
    const QStringList names = SourceDisplayNames(mode->m_vecSource);
    for (std::size_t p = 0; p < mode->m_vecSource.size(); ++p) {
        const JxKYRSource &source = *mode->m_vecSource[p];
        const QString name = names.at(static_cast<int>(p));
        qDebug() << "sourcename" << name;
        m_treeSourceIds << source.Source_ID;

        SignalInfo signal;
        // GetSignal fills the signal only for a live source; a dead one shows the no-signal text.
        const bool live = source.GetSignal(signal);
        auto *item = new QStandardItem;
        QImageTreeItem *row = NewTreeRow(item, kSourceRow);
        if (const char *icon = SourceIconPath(source.Source_Type, live))
            row->setPixmap(QPixmap(QString::fromUtf8(icon)));
        row->setTexts(name + QLatin1Char(' '), live ? SignalText(signal) : Text("无信号"), live);
        m_pSourceModel->appendRow(item);
        tree->setIndexWidget(item->index(), row);

        // Crop children follow GetSourceCropList's order. A crop id with no record gets no row.
        for (uint16_t c : m_pController->GetSourceCropList(source.Source_ID)) {
            const JxKYRCrop *crop = mode->GetCrop(c);
            if (!crop)
                continue;
            bool cropLive = false;
            SignalInfo size;
            mode->GetCropSignalInfo(c, cropLive, size);
            auto *child = new QStandardItem;
            QImageTreeItem *cropRow = NewTreeRow(child, kCropRow);
            cropRow->setPixmap(QPixmap(QString::fromUtf8(cropLive ? ResourcePaths::CropLive : ResourcePaths::CropNoSignal)));
            const QString cropName = crop->Crop_CustName.empty()
                                         ? DefaultCropName(*crop, *mode)
                                         : WStringToQString(crop->Crop_CustName) + QLatin1Char(' ');
            // A crop under a live source shows its name and signal size. Otherwise it shows only
            // its stored size when both sides are non-zero, for example "800x600", or nothing at
            // all.
            if (live)
                cropRow->setTexts(cropName, SignalText(size), true);
            else if (crop->Crop_W != 0 && crop->Crop_H != 0)
                cropRow->setTexts(QString(), QStringLiteral("%1x%2").arg(crop->Crop_W).arg(crop->Crop_H), true);
            else
                cropRow->setTexts(QString(), QString(), true);
            item->appendRow(child);
            tree->setIndexWidget(child->index(), cropRow);
        }
        // Each source is made current in turn, so after the loop the last source's row is current.
        tree->setCurrentIndex(item->index());
    }
    tree->expandAll();
    // Making the last source current scrolls it into view; the operator
    // reads the list from its first source.
    tree->scrollToTop();
}

bool MainWindow::takeTreeSource(const QModelIndex &index, const JxKYRSource *&source)
{
    // source is cleared first, so a false return leaves it null.
    source = nullptr;
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode || !index.isValid())
        return false;
    // A crop row maps to its parent's row. For example, a crop under the third source gives row 2,
    // the same as that source's own row.
    const int sourceRow = index.parent().isValid() ? index.parent().row() : index.row();
    if (sourceRow < 0 || sourceRow >= m_treeSourceIds.size())
        return false;
    // m_nSource_ID is set even though the caller may still reject the row; later menu actions and
    // dialogs read it.
    m_nSource_ID = m_treeSourceIds.at(sourceRow);
    source = mode->GetSource(static_cast<std::size_t>(sourceRow));
    return true;
}

void MainWindow::on_treeView_clicked(const QModelIndex &index)
{
    const JxKYRSource *source = nullptr;
    if (!takeTreeSource(index, source))
        return;
    // A source row clears the crop choice, so a following drop binds the source itself.
    if (!index.parent().isValid()) {
        m_nSource_Type = source ? source->Source_Type : 0;
        m_bCropSelected = false;
        return;
    }
    // The crop is found by the clicked row's position in this list, the order initSourceTree built
    // the children in.
    const std::vector<uint16_t> crops = m_pController->GetSourceCropList(static_cast<uint16_t>(m_nSource_ID));
    // Past the list's end, the source ID is already set but the crop index and type are not.
    if (index.row() >= static_cast<int>(crops.size())) {
        ui->label_tishi->setText(Text("当前截取id超限! "));
        qDebug() << "当前截取id超限" << index.row();
        return;
    }
    m_nCropIndex = crops[static_cast<std::size_t>(index.row())];
    m_nSource_Type = source ? source->Source_Type : 0;
    m_bCropSelected = true;
}

void MainWindow::on_treeView_doubleClicked(const QModelIndex &index)
{
    if (!ModeOf(m_pController) || !index.isValid())
        return;
    // Reads the row kind before on_treeView_clicked, which may change the selection state.
    const bool cropRow = index.parent().isValid();
    on_treeView_clicked(index);
    // A crop row beyond its source's crops left the selection as it was:
    // nothing to bind, only the redraw.
    if (cropRow && index.row() >= static_cast<int>(m_pController->GetSourceCropList(
                                       static_cast<uint16_t>(m_nSource_ID)).size())) {
        if (m_pCanvas && selectedWindowRecord()) {
            emit picdata(m_winid, true, m_pCanvas->getWindows().value(m_winid).texts.lock, false);
            m_pCanvas->selectWindow(m_winid);
        }
        return;
    }
    // Binds the crop for a crop row and the source for a source row, to the window selected now.
    assignTreeSource(cropRow, false);
}

void MainWindow::dropevent()
{
    if (!ModeOf(m_pController))
        return;
    // The drag started on the tree's current row: take it as clicked.
    on_treeView_clicked(ui->treeView->currentIndex());
    // Uses the crop choice just worked out for the tree's current row, not the row under the drop.
    assignTreeSource(m_bCropSelected, true);
}

void MainWindow::assignTreeSource(bool crop, bool fromDrop)
{
    // Nothing is bound unless a window inside the shown count is selected.
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    // A binding the processor refused leaves the window showing what it
    // showed, in the records as on the canvas.
    const uint16_t oldSource = window->Window_Source;
    const uint16_t oldCropStatus = window->Window_CropStatus;
    // A crop binds by its crop index, a source by its Source_ID.
    const uint16_t id = crop ? m_nCropIndex : static_cast<uint16_t>(m_nSource_ID);
    // SetWinSource may already have changed the window's record before it fails; the saved values
    // restore it below.
    const int r = m_pController->SetWinSource(m_winid, id, crop);
    if (r != RC_OK) {
        // Re-fetched because the selection may no longer name the same record after the call.
        if (JxKYRWindow *still = selectedWindowRecord()) {
            still->Window_Source = oldSource;
            still->Window_CropStatus = oldCropStatus;
        }
        if (r == RC_SOURCE_IN_USE) {
            ShowInformation(nullptr, Text("当前信号源已被占用"));
            ui->label_tishi->setText(Text("当前信号源已被占用! "));
        } else {
            ui->label_tishi->setText(Text("设置当前选中画面的信号源失败! "));
        }
        return;
    }
    // Only a double-click rebuilds the tree; a drop leaves the tree and its current row as they
    // were.
    if (!fromDrop)
        initSourceTree();
    ui->label_tishi->setText(crop && !fromDrop ? Text("设置当前选中画面的截取信号源成功! ")
                                               : Text("设置当前选中画面的信号源成功! "));
    // The window is redrawn through picdata with its current lock flag, then selected again.
    if (m_pCanvas && selectedWindowRecord()) {
        emit picdata(m_winid, true, m_pCanvas->getWindows().value(m_winid).texts.lock, false);
        m_pCanvas->selectWindow(m_winid);
    }
    // The rebuilt tree ends on its last source: the row of what the window
    // shows now is marked and brought into view again.
    SelectArea(m_winid);
    if (!fromDrop && ui->treeView->selectionModel()->hasSelection())
        ui->treeView->scrollTo(ui->treeView->selectionModel()->selectedIndexes().constFirst());
}

void MainWindow::on_treeView_customContextMenuRequested(const QPoint &pos)
{
    // All three flags are cleared first, so the rename dialog opened from this menu works on just
    // the row chosen here.
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
    // The menu acts on the row under the pointer; an empty spot has none.
    const QModelIndex index = ui->treeView->indexAt(pos);
    const JxKYRSource *source = nullptr;
    if (!takeTreeSource(index, source))
        return;
    ui->treeView->setCurrentIndex(index);
    const bool cropRow = index.parent().isValid();
    m_nSource_Type = source ? source->Source_Type : 0;
    const bool cropEnabled = source && source->IsCropEnabled();
    const bool edidEnabled = source && source->IsEdidEnabled();

    auto *menu = new QMenu(this);
    // Each menu is built per click and frees itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFixedWidth(100);
    // A source row offers rename, plus new crop when cropping is enabled, VGA for type 4, and EDID
    // when enabled. A crop row offers delete, rename and modify when its row is within the crop
    // list; otherwise the menu pops up empty.
    if (!cropRow) {
        m_bRenameSource = true;
        connect(menu->addAction(Text("重命名")), &QAction::triggered, this, &MainWindow::slot_rename);
        if (cropEnabled)
            connect(menu->addAction(Text("新增截取")), &QAction::triggered, this, &MainWindow::slot_inputcorp);
        if (m_nSource_Type == kVgaSourceType)
            connect(menu->addAction(Text(kVgaMenuText)), &QAction::triggered, this, &MainWindow::slot_vgacorrect);
        if (edidEnabled)
            connect(menu->addAction(Text("EDID设置")), &QAction::triggered, this, &MainWindow::slot_edidset);
    } else {
        const std::vector<uint16_t> crops = m_pController->GetSourceCropList(static_cast<uint16_t>(m_nSource_ID));
        if (index.row() < static_cast<int>(crops.size())) {
            m_nCropIndex = crops[static_cast<std::size_t>(index.row())];
            m_bRenameCrop = true;
            connect(menu->addAction(Text("删除")), &QAction::triggered, this, &MainWindow::slot_deletecrop);
            connect(menu->addAction(Text("重命名")), &QAction::triggered, this, &MainWindow::slot_rename);
            connect(menu->addAction(Text("修改截取")), &QAction::triggered, this, &MainWindow::slot_modifycrop);
        } else {
            qDebug() << "当前截取id超限" << index.row();
        }
    }
    qDebug() << "m_CropEnable " << cropEnabled << "m_EDIDEnable " << edidEnabled;
    menu->popup(ui->treeView->viewport()->mapToGlobal(pos));
}

void MainWindow::slot_inputcorp()
{
    if (!ModeOf(m_pController))
        return;
    // Adds a crop to the chosen source; the dialog that follows is given the crop index and source
    // crop ID as they stand after the call.
    const int r = m_pController->AddCrop(static_cast<uint16_t>(m_nSource_ID), m_nCropIndex, m_nSourceCrop_ID);
    qDebug() << "cropid  " << m_nCropIndex << "sourcecropid  " << m_nSourceCrop_ID;
    // Each result code gets its own status text, and only success opens the new-crop dialog.
    switch (r) {
    case RC_OK:
        openCropDialog(true);
        return;
    case RC_CROP_NOT_SUPPORTED:
        ui->label_tishi->setText(Text("当前信源不支持截取功能! "));
        return;
    case RC_CROP_INDEX:
        ShowInformation(nullptr, Text("已添加的截取个数达到最大值，无法再新增"));
        ui->label_tishi->setText(Text("已添加的截取个数达到最大值，无法再新增! "));
        return;
    case RC_NOT_SUPPORTED:
        ui->label_tishi->setText(Text("通讯协议不支持该功能! "));
        return;
    case RC_SOURCE_NOT_FOUND:
        ui->label_tishi->setText(Text("当前信号源不存在，无法新增截取! "));
        return;
    default:
        ui->label_tishi->setText(Text("新增截取失败! (错误码: %1)").arg(r));
        return;
    }
}

void MainWindow::slot_modifycrop()
{
    JxKYRModeParas *mode = ModeOf(m_pController);
    // Needs a crop record for the chosen crop index.
    if (!mode || !mode->GetCrop(m_nCropIndex))
        return;
    // A source that lost what made it croppable (no signal, EDID width 0)
    // offers no rectangle to edit.
    CropRange_Info range;
    if (m_pController->GetCropRange(mode, static_cast<uint16_t>(m_nSource_ID), range) != RC_OK) {
        ui->label_tishi->setText(Text("当前信源不支持截取功能! "));
        return;
    }
    openCropDialog(false);
}

void MainWindow::openCropDialog(bool isNew)
{
    // The dialog reports through cropEdit (crop only) or cropNameEdit (crop and name).
    auto *dialog = new Frm_inputcrop(m_pController, m_nSource_ID, m_nSourceCrop_ID, m_nCropIndex, nullptr);
    dialog->initCroppara(isNew);
    dialog->setWindowTitle(isNew ? Text("新增截取") : Text("修改截取"));
    connect(dialog, &Frm_inputcrop::cropEdit, this, &MainWindow::cropEdit);
    connect(dialog, &Frm_inputcrop::cropNameEdit, this, &MainWindow::cropNameEdit);
    dialog->show();
    // Flags cleared so no later rename acts on this row.
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
}

void MainWindow::slot_deletecrop()
{
    if (!ModeOf(m_pController))
        return;
    const int r = m_pController->DeleteCrop(m_nCropIndex);
    // The views are refreshed whatever the result, since a failed delete may still have changed
    // the records.
    ui->label_tishi->setText(r == RC_OK ? Text("删除截取成功! ") : Text("删除截取失败! "));
    refreshAfterSourceEdit();
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
}

void MainWindow::refreshAfterSourceEdit()
{
    initSourceTree();
    // initWinListshow leaves m_winid on the last open window, so the selection is saved first and
    // restored after.
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
}

void MainWindow::cropEdit(bool ok)
{
    refreshAfterSourceEdit();
    ui->label_tishi->setText(ok ? Text("视频处理器设置截取参数成功! ") : Text("视频处理器设置截取参数失败! "));
}

void MainWindow::cropNameEdit(bool cropOk, bool nameOk)
{
    refreshAfterSourceEdit();
    // Four texts, one for each pair of outcomes of the crop settings and the crop name.
    const char *text = cropOk ? (nameOk ? "视频处理器设置截取参数成功,并且截取信号源名称修改成功! "
                                        : "视频处理器设置截取参数成功,但是截取信号源名称修改失败!! ")
                              : (nameOk ? "视频处理器设置截取参数失败,但是截取信号源名称修改成功! "
                                        : "视频处理器设置截取参数失败,并且截取信号源名称修改失败!! ");
    ui->label_tishi->setText(Text(text));
}

void MainWindow::slot_edidset()
{
    if (!ModeOf(m_pController))
        return;
    // The EDID dialog gets the source chosen by the last tree click or menu.
    auto *dialog = new Frm_edidpara(m_pController, m_nSource_ID, m_nSource_Type, nullptr);
    dialog->initEdidpara();
    dialog->show();
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
}

void MainWindow::slot_vgacorrect()
{
    Frm_vgacorrect::open(m_pController, m_nSource_ID);
}

void MainWindow::on_pushButton_fast_cut_clicked()
{
    Frm_fastchange::open();
}

void MainWindow::slot_rename()
{
    QString name;
    JxKYRModeParas *mode = ModeOf(m_pController);
    uint16_t index = 0;
    // The flags pick the item in priority order: source, then crop, then user mode. When none
    // applies the dialog opens with an empty name.
    if (mode && m_bRenameSource && mode->FindSourceIndex(static_cast<uint16_t>(m_nSource_ID), index)) {
        name = SourceDisplayName(mode->m_vecSource, index);
    } else if (mode && m_bRenameCrop && mode->GetCrop(m_nCropIndex)) {
        const JxKYRCrop &crop = *mode->GetCrop(m_nCropIndex);
        // A crop without its own name gets its default built from its source's display name and
        // its SourceCrop_ID.
        name = crop.Crop_CustName.empty()
                   ? DefaultCropName(SourceDisplayNameById(*mode, static_cast<uint16_t>(m_nSource_ID)),
                                     crop.SourceCrop_ID)
                   : WStringToQString(crop.Crop_CustName);
    } else if (m_pController && m_bRenameUserMode && m_nUserModeIndex < m_pController->UserModes.size()) {
        const JxKYRUserMode &userMode = *m_pController->UserModes[m_nUserModeIndex];
        // A user mode without its own name shows the default text followed by its 1-based number,
        // so index 0 shows as 1.
        name = userMode.UserMode_CustName.empty() ? Text("用户模式") + QString::number(m_nUserModeIndex + 1)
                                                  : WStringToQString(userMode.UserMode_CustName);
    }
    // Application-modal; deletes itself when closed.
    auto *dialog = new RenameDialog(nullptr);
    dialog->setName(name);
    connect(dialog, &RenameDialog::renameFinished, this, &MainWindow::slot_renameMenuFinished);
    connect(dialog, &RenameDialog::renameClose, this, &MainWindow::slot_renameMenuClose);
    dialog->show();
}

void MainWindow::slot_renameMenuFinished(const QString &name)
{
    JxKYRModeParas *mode = ModeOf(m_pController);
    uint16_t index = 0;
    // Each branch writes the new name into the record first, then sends it with RenameKYRItem. The
    // kinds used here are 0 for a source, 3 for a crop and 1 for a user mode; slot_renameFinished
    // uses 2 for a window.
    if (mode && m_bRenameSource) {
        if (mode->FindSourceIndex(static_cast<uint16_t>(m_nSource_ID), index)) {
            mode->m_vecSource[index]->Source_CustName = QStringToWString(name);
            const int r = m_pController->RenameKYRItem(0, static_cast<uint16_t>(m_nSource_ID));
            ui->label_tishi->setText(r == RC_OK ? Text("信号源名称重命名成功! ") : Text("信号源名称重命名失败! "));
        }
    } else if (mode && m_bRenameCrop && mode->GetCrop(m_nCropIndex)) {
        mode->GetCrop(m_nCropIndex)->Crop_CustName = QStringToWString(name);
        const int r = m_pController->RenameKYRItem(3, m_nCropIndex);
        ui->label_tishi->setText(r == RC_OK ? Text("截取信号源名称重命名成功! ") : Text("截取信号源名称重命名失败! "));
    } else if (m_pController && m_bRenameUserMode && m_nUserModeIndex < m_pController->UserModes.size()) {
        m_pController->UserModes[m_nUserModeIndex]->UserMode_CustName = QStringToWString(name);
        const int r = m_pController->RenameKYRItem(1, m_nUserModeIndex);
        const QString number = QString::number(m_nUserModeIndex + 1);
        if (r == RC_OK) {
            initUserModeList();
            ui->label_tishi->setText(Text("用户模式") + number + Text("名称重命名成功! "));
        } else {
            ui->label_tishi->setText(Text("用户模式") + number + Text("名称重命名失败! "));
        }
    }
    // Refreshed in every case, since a source or crop name appears in the tree and in window
    // texts.
    refreshAfterSourceEdit();
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
}

void MainWindow::slot_renameMenuClose()
{
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
}

// =============================================================================
// Window list and canvas actions
// =============================================================================

namespace {

// The layer images: up, down, front (top), back (bottom) buttons.
enum LayerImageSet { LayersTop, LayersBottom, LayersMiddle };
// Rows by LayerImageSet; columns are up, down, front and back, in the order setLayerImages pairs
// them with its four buttons.
const char *const kLayerImages[3][4] = {
    {ResourcePaths::LayerUpOff, ResourcePaths::LayerDown, ResourcePaths::LayerTopOff, ResourcePaths::LayerBottom},
    {ResourcePaths::LayerUp, ResourcePaths::LayerDownOff, ResourcePaths::LayerTop, ResourcePaths::LayerBottomOff},
    {ResourcePaths::LayerUp, ResourcePaths::LayerDown, ResourcePaths::LayerTop, ResourcePaths::LayerBottom},
};

// Mirror buttons normal, hor, ver, hor_ver: the chosen mode's picture, grey
// for the others.
const char *const kMirrorImages[4][2] = {
    {ResourcePaths::MirrorNormal, ResourcePaths::MirrorNormalOff},
    {ResourcePaths::MirrorHor, ResourcePaths::MirrorHorOff},
    {ResourcePaths::MirrorVer, ResourcePaths::MirrorVerOff},
    {ResourcePaths::MirrorHorVer, ResourcePaths::MirrorHorVerOff},
};

void SetPanelImage(QWidget *widget, const char *path)
{
    // The picture is set through the button's style sheet, which also removes its border, so it
    // replaces any earlier style on that button.
    widget->setStyleSheet(QStringLiteral("image: url(") + QString::fromUtf8(path) + QStringLiteral(");border:0px;"));
}

// Windows the views show: the records, at most the model's window count.
int ShownWindowCount(JxKYRController *controller)
{
    // A null controller or one without a current mode shows no windows.
    JxKYRModeParas *mode = ModeOf(controller);
    if (!mode)
        return 0;
    const std::size_t records = mode->m_vecWindow.size();
    if (!controller->DeviceCaps)
        return static_cast<int>(records);
    // For example, a model limit of 4 with 8 window records shows 4; without caps, all 8 records
    // show.
    return static_cast<int>(std::min<std::size_t>(controller->DeviceCaps->Range_Win_Count, records));
}

QPixmap WindowTile(int index)
{
    // A 68×40 tile with the 1-based window number centred in white, so index 0 reads "1".
    QPixmap tile(68, 40);
    // From window 6 on the tile is black.
    tile.fill(index < static_cast<int>(std::size(kWindowTileColours)) ? QColor(QString::fromLatin1(kWindowTileColours[index]))
                                                                : QColor(Qt::black));
    QPainter painter(&tile);
    QFont font(QStringLiteral("Microsoft YaHei"), 13);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(tile.rect(), Qt::AlignCenter, QString::number(index + 1));
    return tile;
}

} // namespace

void MainWindow::showController(JxKYRController *controller)
{
    // Also used to show a recalled user mode or a new connection: it rebuilds every view and keeps
    // the selected window.
    m_pController = controller;
    setConnectedControls(controller && controller->Connected);
    createselcetform();
    initSourceTree();
    initWinList();
    // Saved before initWinListshow moves m_winid to the last open window.
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
    initUserModeList();
    initWinAttributes();
}

void MainWindow::rebuildWindowList()
{
    // initWinList leaves m_winid on the last open window, so the selection is saved and restored
    // around it.
    const uint16_t kept = m_winid;
    initWinList();
    SelectArea(kept);
}

JxKYRWindow *MainWindow::selectedWindowRecord() const
{
    // After a connect to a model with fewer windows m_winid may be stale.
    if (m_winid >= ShownWindowCount(m_pController))
        return nullptr;
    return m_pController->CurrentMode->GetWindow(m_winid);
}

void MainWindow::createselcetform()
{
    // The scroll area only watches the canvas it shows: deleting it is
    // enough, and cheaper than handing it back as a window of its own first.
    delete m_pCanvas;
    m_pCanvas = nullptr;
    JxKYRModeParas *mode = ModeOf(m_pController);
    // No LED size, no canvas: the fit would divide by it.
    if (!mode || mode->LED_W == 0 || mode->LED_H == 0)
        return;

    // The form's own scroll-area contents stay alive beside the canvas, so
    // the form's pointers into them never dangle. Moved before the window is
    // first shown, this is cheap: nothing of it has been styled yet.
    if (ui->scrollArea->widget() == ui->scrollAreaWidgetContents) {
        // Done once only: the form's contents leave the scroll area but stay children of it. After
        // this, the scroll area's widget is always a canvas.
        ui->scrollAreaWidgetContents->hide();
        ui->scrollArea->takeWidget();
        ui->scrollAreaWidgetContents->setParent(ui->scrollArea);
    }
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
    // createselcetform runs again on every rebuild; UniqueConnection keeps this window-to-window
    // link from being added once more each time, which would call winEdit several times per
    // signal.
    connect(this, &MainWindow::winEditSignal, this, &MainWindow::winEdit, Qt::UniqueConnection);
    connect(this, &MainWindow::stopPainter, m_pCanvas, &CustomWidget::setStopPainter);

    // Window mode 0 is the free mode, where windows can be moved and resized on the canvas; every
    // other mode is fixed.
    const bool editable = mode->Window_Mode == 0;
    m_pCanvas->setEditable(editable);
    // The hot-backup submenu is built first, because setCanvasMenuMode reads whether it is empty.
    buildHotBackupMenu();
    setCanvasMenuMode(editable);
    m_pCanvas->setContextMenu(m_pCanvasMenu);

    // Into the scroll area before it is shown: never a window of its own.
    ui->scrollArea->setWidget(m_pCanvas);
    m_pCanvas->show();
    ui->scrollArea->setWidgetResizable(false);
    ui->scrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_pCanvas->setFocusPolicy(Qt::NoFocus);

    // The scale at which the whole LED area fits the scroll area's current size.
    const float percent =
        CustomWidget::fitPercent(mode->LED_W, mode->LED_H, ui->scrollArea->width(), ui->scrollArea->height());
    m_pCanvas->setLedSize(mode->LED_W, mode->LED_H, percent);
    // Blank windows up to the model's limit, or the record count without caps. initWinListshow
    // later fills only the shown count.
    const int windows = m_pController->DeviceCaps ? m_pController->DeviceCaps->Range_Win_Count
                                                  : static_cast<int>(mode->m_vecWindow.size());
    for (int i = 0; i < windows; ++i)
        m_pCanvas->addWindow(0, 0, 0, 0, 0, 0, QColor(), QString());
    // Connected after the blank windows exist, so each picdata names a window the canvas has.
    connect(this, &MainWindow::picdata, m_pCanvas, &CustomWidget::picdata);
}

// The hot-backup submenu: "无", then every source the model lets serve as a
// hot backup. The canvas menu carries it when there is such a source.
void MainWindow::buildHotBackupMenu()
{
    // Deleting the old submenu also deletes its actions and its aboutToShow handler.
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
        // Data is the source id plus 1, so 0 stays free for none. For example, source id 3 is
        // stored as 4, the form Window_HotSpare is compared in.
        action->setData(int(sourceId) + 1);
        entries << action;
    }
    // With no eligible source the submenu stays empty, and setCanvasMenuMode leaves the hot-backup
    // entry out.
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
    // All eleven actions are removed first and re-added in table order, so repeated calls never
    // duplicate them.
    for (QAction *action : m_canvasActions)
        m_pCanvasMenu->removeAction(action);
    // Geometry, layers and closing only in the free window mode; the hot
    // backup wherever the model has a source for it.
    const bool hotBackup = m_pHotBackupMenu && !m_pHotBackupMenu->isEmpty();
    const bool inFreeMode[] = {true, true, true, true, true, true, true, true, hotBackup, true, true};
    // Outside the free mode the menu keeps only mirror, black, freeze, rename and, where
    // available, hot backup: nothing that moves, edits or closes a window.
    const bool inOtherModes[] = {false, false, false, false, false, true, true, true, hotBackup, true, false};
    for (int i = 0; i < m_canvasActions.size(); ++i)
        if (editable ? inFreeMode[i] : inOtherModes[i])
            m_pCanvasMenu->addAction(m_canvasActions.at(i));
    // The mirror submenu is set again on the mirror entry after it is re-added.
    m_canvasActions.at(5)->setMenu(m_pMirrorMenu);
}

void MainWindow::initWinList()
{
    QListWidget *list = ui->listPicArea;
    list->clear();
    // A new exclusive group is made for each rebuild. Its button ids are window indexes, not list
    // positions.
    delete m_pWinButtonGroup;
    m_pWinButtonGroup = new QButtonGroup(this);
    m_pWinButtonGroup->setExclusive(true);
    SetUpTileList(list);
    list->setWrapping(true);
    list->setSpacing(2);

    m_nOpenWinCount = 0;
    const int n = ShownWindowCount(m_pController);
    QAbstractButton *last = nullptr;
    for (int i = 0; i < n; ++i) {
        const JxKYRWindow &window = *m_pController->CurrentMode->m_vecWindow[static_cast<std::size_t>(i)];
        // Only windows with status 1 get a tile.
        if (window.Window_Status != 1)
            continue;
        ++m_nOpenWinCount;
        // Ends on the last open window, which is also the tile checked below.
        m_winid = static_cast<uint16_t>(i);
        // Made in the list's viewport, where setItemWidget puts it: a button
        // made without a parent has its style sheet worked out once more
        // when it moves in.
        auto *button = new QImageUsermode(0, 0, 68, 56, true, 0, list->viewport());
        // The 68×40 picture sits on top, with a 16 px text strip under it, filling the 68×56
        // button.
        button->setGeometries(0, 0, 68, 40, 10, 40, 68, 16);
        button->setPixmap(WindowTile(i), false);
        button->setText(WindowTexts::windowName(window, i));
        button->setCheckable(true);
        button->setTextLayout(false);
        m_pWinButtonGroup->addButton(button, i);
        button->setStyleSheet(QString::fromLatin1(kTileButtonStyle));
        auto *item = new QListWidgetItem(list);
        item->setSizeHint(QSize(68, 56));
        list->setItemWidget(item, button);
        last = button;
    }
    if (last)
        last->setChecked(true);
    // idClicked gives the window index passed to addButton.
    connect(m_pWinButtonGroup, &QButtonGroup::idClicked, this,
            &MainWindow::onGroupMemberClicked);
    ui->lbl_picarea_count->setText(Text("画面列表 ") + QStringLiteral("( ") + QString::number(m_nOpenWinCount) +
                                   QStringLiteral(" )"));
}

void MainWindow::initWinListshow()
{
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode)
        return;
    // Lock flags are read from the canvas before any picdata call changes it; without a canvas
    // every lock reads false.
    const QVector<WinShow_Info> records = m_pCanvas ? m_pCanvas->getWindows() : QVector<WinShow_Info>();
    // Levels are normalised before the windows are redrawn, so the drawing order matches the
    // records.
    mode->NormalizeWindowLevels();
    const int n = ShownWindowCount(m_pController);
    int lastOpen = -1;
    for (int i = 0; i < n; ++i) {
        // m_winid steps through every shown index. When no window is open it is left on the last
        // index, not on an open one.
        m_winid = static_cast<uint16_t>(i);
        const bool open = mode->m_vecWindow[static_cast<std::size_t>(i)]->Window_Status == 1;
        emit picdata(i, open, records.value(i).texts.lock, false);
        if (open)
            lastOpen = i;
    }
    if (lastOpen >= 0)
        m_winid = static_cast<uint16_t>(lastOpen);
    if (m_pCanvas)
        m_pCanvas->selectWindow(m_winid);
}

// -1 keeps the current m_winid and only re-marks the tree row of that window's source.
void MainWindow::SelectArea(int index)
{
    // A canvas signal may name a window the records no longer hold.
    if (index != -1 && (index < 0 || index >= ShownWindowCount(m_pController)))
        return;
    if (index != -1) {
        m_winid = static_cast<uint16_t>(index);
        if (m_pCanvas) {
            m_pCanvas->selectWindow(index);
            // The list holds one button per active window, in index order.
            int position = -1;
            int active = 0;
            for (const WinShow_Info &record : m_pCanvas->getWindows()) {
                if (!record.texts.active)
                    continue;
                if (record.index == index)
                    position = active;
                ++active;
            }
            if (position >= 0 && position < ui->listPicArea->count())
                if (auto *button = qobject_cast<QAbstractButton *>(ui->listPicArea->itemWidget(ui->listPicArea->item(position))))
                    button->setChecked(true);
        }
        initWinAttributes();
    }

    // The window's source (or crop) becomes the tree's selection.
    const JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    JxKYRModeParas *mode = m_pController->CurrentMode.get();
    QModelIndex row;
    // With crop status 1, Window_Source holds a crop index, so the tree row is that crop's
    // position under its source.
    if (window->Window_CropStatus == 1) {
        const JxKYRCrop *crop = mode->GetCrop(window->Window_Source);
        if (!crop)
            return;
        m_nCropIndex = window->Window_Source;
        m_nSourceCrop_ID = crop->SourceCrop_ID;
        const int sourceRow = m_treeSourceIds.indexOf(crop->Source_ID);
        if (sourceRow < 0)
            return;
        // The crop's row among its source's crops, as the tree lists them.
        const std::vector<uint16_t> crops = m_pController->GetSourceCropList(crop->Source_ID);
        const auto at = std::find(crops.begin(), crops.end(), m_nCropIndex);
        if (at == crops.end())
            return;
        row = m_pSourceModel->index(static_cast<int>(at - crops.begin()), 0, m_pSourceModel->index(sourceRow, 0));
    } else {
        const int sourceRow = m_treeSourceIds.indexOf(window->Window_Source);
        if (sourceRow < 0)
            return;
        m_nSource_ID = window->Window_Source;
        row = m_pSourceModel->index(sourceRow, 0);
    }
    if (!row.isValid())
        return;
    // Marked, not made current: a drop selects the window under it first and
    // then binds the tree's current row, the one the drag started from.
    ui->treeView->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
}

void MainWindow::winIdValue(int id)
{
    // Ids outside the shown windows are ignored, so a stale canvas id never becomes the selection.
    if (id >= 0 && id < ShownWindowCount(m_pController))
        m_winid = static_cast<uint16_t>(id);
}

void MainWindow::onGroupMemberClicked(int num)
{
    if (num < 0 || num >= ShownWindowCount(m_pController))
        return;
    m_winid = static_cast<uint16_t>(num);
    if (m_pCanvas) {
        m_pCanvas->selectWindow(num);
        m_pCanvas->update();
    }
    initWinAttributes();
    // SelectArea selects the window on the canvas and refreshes the attributes once more, and also
    // marks the window's source in the tree.
    SelectArea(num);
}

void MainWindow::setMirrorImages(uint16_t mode)
{
    QPushButton *buttons[] = {ui->lbl_mirror_normal, ui->lbl_mirror_hor, ui->lbl_mirror_ver, ui->lbl_mirror_hor_ver};
    // The button for the given mode shows its active picture and the other three their grey ones.
    // A mode above 3 would leave all four grey.
    for (uint16_t b = 0; b < 4; ++b)
        SetPanelImage(buttons[b], kMirrorImages[b][b == mode ? 0 : 1]);
}

void MainWindow::setLayerImages(int set)
{
    QPushButton *buttons[] = {ui->lbl_cengci_up, ui->lbl_cengci_down, ui->lbl_cengci_front, ui->lbl_cengci_back};
    for (int b = 0; b < 4; ++b)
        SetPanelImage(buttons[b], kLayerImages[set][b]);
}

namespace {

void ShowBlack(Ui::MainWindow *ui, bool on)
{
    SetPanelImage(ui->m_pIL_heiping, on ? ResourcePaths::BlackOn : ResourcePaths::BlackOff);
    ui->label_heipin->setText(on ? Text("黑屏开启") : Text("黑屏"));
}

void ShowFreeze(Ui::MainWindow *ui, bool on)
{
    SetPanelImage(ui->m_pIL_jingzhen, on ? ResourcePaths::FreezeOn : ResourcePaths::FreezeOff);
    ui->label_jing->setText(on ? Text("静帧开启") : Text("静帧"));
}

} // namespace

void MainWindow::initWinAttributes()
{
    const JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    // The line edit and the spin box lay out their text as soon as it is
    // set. Before the window's first show they still have the platform's
    // font, not the style sheet's, and would lay it out twice, the first time
    // in fonts no one sees: polished first, they lay it out in the font they
    // are shown in. (Both are polished with the window anyway.)
    ui->lineEdit_picname->ensurePolished();
    ui->spinBox->ensurePolished();
    ui->lineEdit_picname->setText(WindowTexts::windowName(*window, m_winid));
    // A rotation above 3 leaves the mirror pictures as they were.
    if (window->Window_Rotation <= 3)
        setMirrorImages(window->Window_Rotation);
    ui->label_butouming->setText(QString::number(window->Window_Transparent));
    ui->horizontalSlider->setValue(window->Window_Transparent);
    ui->spinBox->setValue(window->Window_Level);
    // Without caps the count is 0, so only level 0 gets a special picture set. With a count of 4,
    // level 3 is the bottom.
    const int count = m_pController->DeviceCaps ? m_pController->DeviceCaps->Range_Win_Count : 0;
    if (window->Window_Level == 0)
        setLayerImages(LayersTop);
    else if (window->Window_Level + 1 == count)
        setLayerImages(LayersBottom);
    else
        setLayerImages(LayersMiddle);
    ShowFreeze(ui, window->Window_StaticFrame);
    ShowBlack(ui, window->Window_BlackScreen);
    // Also refreshes the info bar and reconnects the add-window button for the current window
    // mode.
    picqualityBirght();
}

void MainWindow::slot_Black()
{
    toggleWindowFlag(true);
}

void MainWindow::slot_StaticFrame()
{
    toggleWindowFlag(false);
}

void MainWindow::toggleWindowFlag(bool black)
{
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    // One body serves both buttons: the member pointer picks the black-screen or the freeze flag,
    // and the lambda picks the matching panel and canvas call.
    bool JxKYRWindow::*flag = black ? &JxKYRWindow::Window_BlackScreen : &JxKYRWindow::Window_StaticFrame;
    auto show = [this, black](uint16_t index, bool on) {
        (black ? ShowBlack : ShowFreeze)(ui, on);
        if (m_pCanvas && black)
            m_pCanvas->setWindowBlack(index, on);
        else if (m_pCanvas)
            m_pCanvas->setWindowFreeze(index, on);
    };
    const uint16_t index = m_winid;
    // The record, panel and canvas change before the command is sent; the send reads the new value
    // from the record.
    const bool on = !(window->*flag);
    window->*flag = on;
    show(index, on);
    const int r = black ? m_pController->SetWinBlackScreen(index) : m_pController->SetWinStaticFrame(index);
    if (r == RC_OK) {
        ui->label_tishi->setText(black ? Text("设置当前选中画面黑屏成功! ") : Text("设置当前选中画面静帧成功! "));
        return;
    }
    // The processor kept its state: so do the record, the panel and the canvas.
    if (JxKYRWindow *still = selectedWindowRecord(); still && m_winid == index) {
        still->*flag = !on;
        show(index, !on);
    }
    ui->label_tishi->setText(black ? Text("设置当前选中画面黑屏失败！") : Text("设置当前选中画面静帧失败！"));
}

void MainWindow::setMirror(uint16_t mode)
{
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    // The canvas and the record take the mode first; a refused command leaves them, and the panel
    // pictures, on the new mode.
    if (m_pCanvas)
        m_pCanvas->setWindowMirror(m_winid, mode);
    window->Window_Rotation = mode;
    setMirrorImages(mode);
    const int r = m_pController->SetWinRotation(m_winid);
    ui->label_tishi->setText(r == RC_OK ? Text("设置当前选中画面的镜像成功！! ") : Text("设置当前选中画面的镜像失败！! "));
}

void MainWindow::slot_acM_normal()
{
    setMirror(0);
}

void MainWindow::slot_acM_hor()
{
    setMirror(1);
}

void MainWindow::slot_acM_vet()
{
    setMirror(2);
}

void MainWindow::slot_acM_horvet()
{
    setMirror(3);
}

void MainWindow::moveWindowLevel(void (JxKYRController::*move)(uint16_t), int layerImages)
{
    if (!selectedWindowRecord())
        return;
    // The controller normalises the levels before it moves one.
    (m_pController->*move)(m_winid);
    ui->spinBox->setValue(selectedWindowRecord()->Window_Level);
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
    // The picture set follows the kind of move, not the resulting level: up and down always show
    // the middle set.
    setLayerImages(layerImages);
    const int r = m_pController->SetWinLevels();
    ui->label_tishi->setText(r == RC_OK ? Text("设置当前选中画面的层级成功！! ") : Text("设置当前选中画面的层级失败！! "));
}

void MainWindow::slot_parea_front()
{
    moveWindowLevel(&JxKYRController::MoveWinTop, LayersTop);
}

void MainWindow::slot_parea_back()
{
    moveWindowLevel(&JxKYRController::MoveWinBottom, LayersBottom);
}

void MainWindow::slot_parea_up()
{
    moveWindowLevel(&JxKYRController::MoveWinUp, LayersMiddle);
}

void MainWindow::slot_parea_down()
{
    moveWindowLevel(&JxKYRController::MoveWinDown, LayersMiddle);
}

void MainWindow::on_spinBox_editingFinished()
{
    if (!selectedWindowRecord())
        return;
    // The record's level after SetWinLevel goes back into the spin box, so a value the controller
    // adjusted shows as adjusted.
    m_pController->SetWinLevel(m_winid, static_cast<uint16_t>(ui->spinBox->value()));
    ui->spinBox->setValue(selectedWindowRecord()->Window_Level);
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
    const int r = m_pController->SetWinLevels();
    if (r == RC_OK)
        ui->label_tishi->setText(Text("设置当前选中画面的层级成功! "));
    else if (r == RC_NOT_SUPPORTED)
        ui->label_tishi->setText(Text("通讯协议不支持该命令! "));
    else
        ui->label_tishi->setText(Text("设置当前选中画面的层级失败! "));
}

void MainWindow::on_horizontalSlider_sliderReleased()
{
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    const int value = ui->horizontalSlider->value();
    ui->label_butouming->setText(QString::number(value));
    // The record takes the slider value before the command is sent.
    window->Window_Transparent = static_cast<uint16_t>(value);
    if (m_pController->SetWinTransparent(m_winid) == RC_OK) {
        ui->label_butouming->setText(QString::number(value));
        ui->label_tishi->setText(Text("设置当前选中画面的透明度成功! "));
    } else {
        ui->label_tishi->setText(Text("设置当前选中画面的透明度失败! "));
    }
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
    // Window 0 cannot be closed. m_winid still moves to it.
    if (closeid == 0) {
        ShowInformation(nullptr, Text("第一个画面不能关闭！"));
        return;
    }
    // Status 0 is written before the send. The canvas and list follow it whatever the result.
    m_pController->CurrentMode->m_vecWindow[static_cast<std::size_t>(closeid)]->Window_Status = 0;
    const int r = m_pController->SetWinStatus(static_cast<uint16_t>(closeid));
    ui->label_tishi->setText(r == RC_OK ? Text("关闭当前视频处理器选中画面成功！! ")
                                        : Text("关闭当前视频处理器选中画面失败！! "));
    if (m_pCanvas)
        m_pCanvas->setWindowClosed(closeid);
    // initWinList moves m_winid to the last open window, which the canvas then selects.
    initWinList();
    if (m_pCanvas)
        m_pCanvas->selectWindow(m_winid);
    initWinAttributes();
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
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    window->Window_CustName = QStringToWString(name);
    // The record keeps the new name when the command fails, but the canvas and lists are updated
    // only on success.
    if (m_pController->RenameKYRItem(2, m_winid) != RC_OK) {
        ui->label_tishi->setText(Text("画面名称重命名失败! "));
        return;
    }
    if (m_pCanvas)
        m_pCanvas->setWindowName(m_winid, name);
    rebuildWindowList();
    initWinAttributes();
    ui->label_tishi->setText(Text("画面名称重命名成功! "));
}

void MainWindow::slot_addpic()
{
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode)
        return;
    // With no free window slot the model's maximum is reached and no dialog opens.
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

// The result reports through this slot for a new window whose name was not changed; winNameEdit
// handles one with a new name.
void MainWindow::updateData_addpic(bool ok)
{
    const JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    // A refused add leaves the slot closed (the dialog restores it), so the
    // canvas shows no window the processor does not have, and the selection
    // goes to the last open window.
    emit picdata(m_winid, window->Window_Status == 1, false, false);
    // On success the new window stays selected. On failure initWinList selects the last open
    // window and SelectArea marks it.
    if (ok) {
        rebuildWindowList();
    } else {
        initWinList();
        SelectArea(m_winid);
    }
    ui->label_tishi->setText(ok ? Text("新增视频处理器画面成功! ") : Text("新增视频处理器画面失败! "));
}

// Opens the edit dialog on the selected window; it titles itself with the
// window's number.
void MainWindow::slot_parea_edit()
{
    if (!selectedWindowRecord())
        return;
    // Same dialog as slot_addpic, opened in edit mode on the selected window.
    auto *dialog = new Frm_addpic(m_pController, m_winid);
    dialog->initWinPara(false);
    connect(dialog, &Frm_addpic::winEdit, this, &MainWindow::winEdit);
    connect(dialog, &Frm_addpic::winNameEdit, this, &MainWindow::winNameEdit);
    dialog->show();
}

void MainWindow::winEdit(bool ok)
{
    if (!selectedWindowRecord())
        return;
    if (m_pCanvas)
        m_pCanvas->winEdit();
    rebuildWindowList();
    ui->label_tishi->setText(ok ? Text("编辑视频处理器当前选中画面参数成功! ")
                                : Text("编辑视频处理器当前选中画面参数失败! "));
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
    // The lock flag is read only when the canvas has a record for this window.
    const bool lock = m_winid < records.size() && records[m_winid].texts.lock;
    emit picdata(m_winid, window->Window_Status == 1, lock, false);
    rebuildWindowList();
    if (!paramsOk)
        ui->label_tishi->setText(Text("编辑视频处理器画面参数失败,并且编辑视频处理器画面名称失败! "));
    else if (nameOk)
        ui->label_tishi->setText(Text("编辑视频处理器画面参数成功,并且编辑视频处理器画面名称成功! "));
    else
        // The window is in place but the processor refused its name.
        ui->label_tishi->setText(Text("编辑视频处理器画面参数成功,编辑视频处理器画面名称失败! "));
}

void MainWindow::winFullScreen(bool full)
{
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    if (full) {
        // Full screen covers the whole LED area. For LED 1920×1080, the rectangle becomes 0, 0,
        // 1920, 1080.
        const JxKYRModeParas &mode = *m_pController->CurrentMode;
        window->Window_X = 0;
        window->Window_Y = 0;
        window->Window_W = mode.LED_W;
        window->Window_H = mode.LED_H;
        const int r = m_pController->SetWinRect(m_winid);
        // winEditSignal reaches winEdit, which rebuilds the window list, and the canvas is updated
        // with it.
        emit winEditSignal(r == RC_OK);
        ui->label_tishi->setText(r == RC_OK ? Text("设置视频处理器当前选中画面全屏成功！ ")
                                            : Text("设置视频处理器当前选中画面全屏失败！ "));
        return;
    }
    if (!m_pCanvas)
        return;
    const QVector<WinShow_Info> records = m_pCanvas->getWindows();
    if (m_winid >= records.size())
        return;
    // Restores the rectangle the canvas kept as the window's original size, in LED coordinates;
    // this path writes no status text.
    const QRect led = records.at(m_winid).original_Rect;
    window->Window_X = static_cast<uint16_t>(led.left());
    window->Window_Y = static_cast<uint16_t>(led.top());
    window->Window_W = static_cast<uint16_t>(led.width());
    window->Window_H = static_cast<uint16_t>(led.height());
    emit winEditSignal(m_pController->SetWinRect(m_winid) == RC_OK);
}

// The layout editor, when it can work for the current controller (it tells
// the operator why not otherwise).
void MainWindow::slot_Editpic()
{
    // open returns null when the editor cannot serve this controller.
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
    if (result != RC_OK) {
        ui->label_tishi->setText(Text("设置画面布局失败! "));
        // After a refused layout the parameters are read again, so the views rebuilt below show
        // what the processor kept.
        m_pController->RefreshKYRParas();
    } else if (!bcancel) {
        ui->label_tishi->setText(Text("设置画面布局成功! "));
    }
    initWinList();
    initWinListshow();
    SelectArea(m_winid);
}

void MainWindow::slot_winListExpend()
{
    const bool shown = ui->frameright->isVisible();
    // The window-list frame and the top-right strip swap: exactly one of them shows.
    ui->frameright->setVisible(!shown);
    ui->widgetmidtopright->setVisible(shown);
}

void MainWindow::parea_backup_type()
{
    auto *action = qobject_cast<QAction *>(sender());
    JxKYRWindow *window = selectedWindowRecord();
    if (!action || !window)
        return;
    // The chosen entry's data, the source id plus 1 or 0 for none, goes into the record before the
    // send.
    window->Window_HotSpare = static_cast<uint16_t>(action->data().toInt());
    if (m_pController->SetWinHotSpare(m_winid) != RC_OK) {
        if (JxKYRWindow *still = selectedWindowRecord())
            still->Window_HotSpare = 0;
        ui->label_tishi->setText(Text("设置当前画面热备份失败！! "));
        ShowInformation(nullptr, Text("设置当前画面热备份失败！"));
        return;
    }
    ui->label_tishi->setText(Text("设置当前画面热备份成功！! "));
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
}

// The zoom buttons do nothing.
void MainWindow::on_pushButton_min_clicked() {}
void MainWindow::on_pushButton_max_clicked() {}

// =============================================================================
// User modes
// =============================================================================

namespace {

const char kNoUserModes[] = "当前无任何用户模式";

} // namespace

void MainWindow::initUserModeList()
{
    QListWidget *list = ui->listUserModle;
    list->clear();
    delete m_pUserButtonGroup;
    m_pUserButtonGroup = new QButtonGroup(this);
    m_pUserButtonGroup->setExclusive(true);
    SetUpTileList(list);
    // The list is made the first time it is needed and reused after that, cleared on every
    // rebuild.
    if (!m_vecUserModeInfo)
        m_vecUserModeInfo = std::make_unique<UserModeInfoList>();
    m_vecUserModeInfo->clear();
    // Maps list rows to user-mode indexes, since hidden empty modes make them differ. With mode 0
    // used, mode 1 empty and mode 2 used, and empty modes hidden, row 0 maps to 0 and row 1 to 2.
    m_mapUserModeRows.clear();

    // Without a processor there is nothing to list, not even the notice.
    if (m_pController) {
        m_vecUserModeInfo->refresh(m_pController);
        // An empty list gets one red notice row, which has no map entry and so no context menu.
        if (m_vecUserModeInfo->empty()) {
            auto *item = new QListWidgetItem(Text(kNoUserModes), list);
            item->setTextAlignment(Qt::AlignCenter);
            item->setForeground(QColor(QStringLiteral("red")));
            item->setSizeHint(QSize(1900, 30));
        }
        for (std::size_t i = 0; i < m_vecUserModeInfo->size(); ++i) {
            const bool used = m_vecUserModeInfo->used(i);
            if (!used && !m_bShowEmptyUserModes)
                continue;
            const int number = static_cast<int>(i) + 1;
            // UserMode_Ord is 1-based, so mode i is marked in use when the order equals i + 1.
            const bool inUse = used && m_pController->UserMode_Ord == number;
            QImageUsermode *tile = MakeUserModeTile(UserModeTilePicture(used, number, number > 9 ? 2 : 10), inUse,
                                                    UserModeDisplayName(m_pController, i), QRect(20, 72, 70, 16), list->viewport());
            m_pUserButtonGroup->addButton(tile, static_cast<int>(i));
            m_mapUserModeRows[list->count()] = static_cast<int>(i);
            auto *item = new QListWidgetItem(list);
            item->setSizeHint(QSize(125, 90));
            list->setItemWidget(item, tile);
        }
    }
    // idClicked passes the user-mode index given to addButton.
    connect(m_pUserButtonGroup, &QButtonGroup::idClicked, this,
            &MainWindow::onGroupMemberUserClicked);
}

void MainWindow::onGroupMemberUserClicked(int)
{
    // Reads the group's checked id rather than the argument.
    if (m_pUserButtonGroup && m_pUserButtonGroup->checkedId() >= 0)
        m_nUserModeIndex = static_cast<uint16_t>(m_pUserButtonGroup->checkedId());
}

void MainWindow::on_listUserModle_customContextMenuRequested(const QPoint &pos)
{
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
    // The menu acts on the user mode under the click; a spot without one
    // (the notice, the free end of the list) gets no menu.
    const QModelIndex index = ui->listUserModle->indexAt(pos);
    // A map miss covers the notice row and the empty end of the list.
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
    // Set after the earlier reset, so a rename from this menu targets the user mode chosen here.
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
    // The popup is held through a guarded pointer, so a popup that has already closed itself reads
    // as null here, and deleting null does nothing.
    delete m_pSaveUserPopup.data();
    auto *popup = new saveUserDate(m_pController);
    m_pSaveUserPopup = popup;
    popup->setController(m_pController);
    popup->show();
    QPushButton *button = ui->pushButton_save_user;
    const QPoint at = button->mapToGlobal(button->pos());
    // The popup's bottom edge is placed at the computed point's height, to the right of the
    // button.
    popup->move(at.x() + button->width(), at.y() - popup->height());
    // Queued: the popup finishes handling the pick before the save can ask,
    // wait or close it.
    connect(popup, &saveUserDate::saveuseid, this, &MainWindow::saveuseid, Qt::QueuedConnection);
}

void MainWindow::saveuseid(int index)
{
    // The index must name an existing user mode slot.
    if (!m_pController || index < 0 || static_cast<std::size_t>(index) >= m_pController->UserModes.size())
        return;
    m_nUserModeIndex = static_cast<uint16_t>(index);
    // A slot that could not be re-read may hold a mode stored since the
    // last read: the overwrite question comes then too.
    const bool reread = m_pController->RefreshUserMode(m_nUserModeIndex) == RC_OK;
    // Only a slot that was re-read and is empty is saved without a question; any other case asks
    // for confirmation first.
    if (reread && !m_pController->UserModes[m_nUserModeIndex]->UserMode_Status) {
        saveUserMode();
        return;
    }
    auto *prompt = new Dig_tip_notnull;
    prompt->setWindowTitle(Text("保存用户模式"));
    prompt->setTipText(false);
    connect(prompt, &Dig_tip_notnull::comfire, this, &MainWindow::saveUserMode);
    prompt->show();
}

void MainWindow::saveUserMode()
{
    if (!m_pController || m_nUserModeIndex >= m_pController->UserModes.size())
        return;
    // The save uses the slot saved in m_nUserModeIndex by saveuseid.
    const int r = m_pController->SaveUserMode(m_nUserModeIndex);
    const QString number = QString::number(m_nUserModeIndex + 1);
    if (r != RC_OK) {
        const QString text = Text("保存用户模式") + number + Text("失败！");
        ShowInformation(nullptr, text);
        ui->label_tishi->setText(text + Text("! "));
        return;
    }
    initUserModeList();
    // A save reported as successful whose slot still reads empty is shown as not saved.
    if (!m_pController->UserModes[m_nUserModeIndex]->UserMode_Status) {
        const QString text = Text("保存用户模式") + number + Text("未成功！");
        ShowInformation(nullptr, text);
        ui->label_tishi->setText(text + Text("! "));
    } else {
        ui->label_tishi->setText(Text("保存用户模式") + number + Text("成功！! "));
    }
}

void MainWindow::slot_diaoyonguser()
{
    if (!m_pController)
        return;
    const int r = m_pController->RecallUserMode(m_nUserModeIndex);
    const QString number = QString::number(m_nUserModeIndex + 1);
    if (r == RC_OK) {
        // A recalled mode replaces the windows and sources, so every view is rebuilt.
        showController(m_pController);
        ui->label_tishi->setText(Text("调用用户模式") + number + Text("成功，并且成功刷新界面! "));
    } else if (r == RC_USERMODE_EMPTY) {
        ui->label_tishi->setText(Text("用户模式") + number + Text("未保存，无法调用! "));
    } else {
        ui->label_tishi->setText(Text("调用该用户模式失败! "));
    }
}

void MainWindow::slot_diaoyong(int index)
{
    // Keeps the index within the range of the 16-bit cast.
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
    // Owned here until it is handed on, so each return below frees it.
    std::unique_ptr<JxKYRModeParas> record(read);
    if (r != RC_OK)
        return;
    if (!valid || !record) {
        ui->label_tishi->setText(Text("该用户模式不存在或者用户模式无参数! "));
        return;
    }
    // The preview takes ownership of the parameters.
    auto *preview = new User_preview(record.release());
    preview->setController(m_pController, m_nUserModeIndex);
    preview->show();
    connect(preview, &User_preview::diaoyong, this, &MainWindow::slot_diaoyong);
}

void MainWindow::slot_deleteuser()
{
    if (!m_pController)
        return;
    const int r = m_pController->DeleteUserMode(m_nUserModeIndex);
    const QString number = QString::number(m_nUserModeIndex + 1);
    if (r == RC_OK) {
        initUserModeList();
        ui->label_tishi->setText(Text("删除用户模式") + number + Text("成功! "));
    } else {
        const QString text = Text("删除该用户模式") + number + Text("失败! ");
        ui->label_tishi->setText(text);
        ShowInformation(nullptr, text);
    }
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
    // The menu's right edge meets the label's left edge, 150 px being the menu's width, just below
    // the label.
    menu->popup(QPoint(g.x() - p.x() - 150, g.y() + ui->lbl_usermode_list->height()));
}

void MainWindow::slot_UserHide()
{
    m_bShowEmptyUserModes = !m_bShowEmptyUserModes;
    // Flips whether empty user-mode slots get tiles.
    initUserModeList();
}

void MainWindow::slot_UserEmity()
{
    auto *prompt = new Dig_tip_notnull;
    prompt->setWindowTitle(Text("清空所有用户模式"));
    prompt->setTipText(true);
    // Runs only on confirmation; a not-connected result gets its own text.
    connect(prompt, &Dig_tip_notnull::comfire, this, [this] {
        if (!m_pController)
            return;
        const int r = m_pController->ClearUserModes();
        if (r == RC_OK) {
            initUserModeList();
            ui->label_tishi->setText(Text("清空所有用户模式成功！! "));
            return;
        }
        const QString text = r == RC_NOT_CONNECTED ? Text("该视频处理器不在连接状态! ") : Text("清空所有用户模式失败! ");
        ui->label_tishi->setText(text);
        ShowInformation(nullptr, text);
    });
    prompt->show();
}

void MainWindow::slot_userListExpend()
{
    const bool visible = !ui->frame_usermodelist->isHidden();
    ui->frame_usermodelist->setVisible(!visible);
    // The expand picture shows while the list is hidden, the collapse picture while it shows.
    const char *icon = visible ? ResourcePaths::ListExpand : ResourcePaths::ListCollapse;
    ui->lbl_usermode_expend->setPixmap(
        QPixmap(QString::fromUtf8(icon)).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// =============================================================================
// Processor settings menus
// =============================================================================

namespace {

// The LCD languages by index, as the language submenu names them.
const char *const kLcdLanguageNames[] = {"中文", "英文", "俄文", "越南文"};
// Before the processor's language a dot, before the others three blanks.
const char kLcdLanguageMarker[] = "● ";
// The marker and the blank go before each language name; the chosen language carries the marker.
const char kLcdLanguageBlank[] = "   ";
// Input type 4 of the input-source type table.
constexpr uint16_t kVgaInputType = 4;

// Confirmation text of slot_factory_ResetEDID.
const char kEdidResetWarning[] = "复位EDID参数后，视频处理器所有输入的EDID\n将被恢复出厂设置，是否继续？";

struct ToggleTexts
{
    const char *success;
    const char *failure;
};

// The source tree lists the current mode's sources: whether one is a VGA input.
bool ShowsVgaSource(const JxKYRController *controller)
{
    // Without a controller or a current mode there is no VGA source, and the VGA factory entries
    // are left out.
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
    // A null controller sends nothing and leaves the status as it was.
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
    // For example, with Keyboard_Lock false the record becomes true for the send and goes back to
    // false if the processor refuses. The texts come from the switched-on pair either way.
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
    // Built from the controller shown now, so the entries follow its caps and its sources.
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
    // The language entry gets its submenu from slot_factory_language, and only when there is a
    // controller.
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
    // The entry's text shows the lock state as it is, so every toggle rebuilds the menu.
    if (controller)
        entry(more, controller->Keyboard_Lock ? "按钮锁  开启 " : "按钮锁  关闭 ", &MainWindow::slot_Keyboardlock);
    entry(more, "WIFI ", &MainWindow::slot_WIFIHide);
    entry(more, "校时 ", &MainWindow::slot_CheckTime);
    // The demo-mode and schedule forms have no other way in.
    more->addSeparator();
    entry(more, "演示模式", &MainWindow::slot_advM_demomode);
    entry(more, "定时任务", &MainWindow::slot_advM_timerwork);

    if (controller) {
        // Optional entries appear only when the model's caps enable them.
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
    // The menu's left edge lines up with the button's, just below it.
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
    // A child of the current advanced menu, so it goes with that menu when the menu is rebuilt.
    m_pLanguageMenu = new QMenu(m_pAdvancedMenu);
    m_pLanguageMenu->setFixedWidth(100);

    std::vector<uint16_t> languages;
    if (const JxKYRDeviceCaps *caps = CapsOfController(m_pController))
        caps->GetLcdLanguages(languages);
    // Without caps, or with no languages listed, the submenu holds a single entry with no action.
    if (languages.empty())
        m_pLanguageMenu->addAction(Text("无"));
    for (uint16_t language : languages) {
        // Language numbers beyond the name table are skipped.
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
        // The language is found by its name inside the entry's text, which still matches with the
        // marker or blank in front. If no name matches, the language stays as before.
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
    // Rebuilt only after a success, so the marker moves to the new language.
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
    // The source tree is rebuilt only after a successful reset.
    if (m_pController->ResetEDID() != RC_OK) {
        ui->label_tishi->setText(Text("视频处理器复位EDID参数失败! "));
        return;
    }
    initSourceTree();
    ui->label_tishi->setText(Text("视频处理器复位EDID参数成功! "));
}

// The prompt's own text is the factory-reset warning; it deletes itself once
// answered, and cancelling sends nothing.
void MainWindow::slot_factory_reset()
{
    // Without a controller no prompt opens.
    if (!m_pController)
        return;
    auto *prompt = new Dig_tip_notnull;
    prompt->setWindowTitle(Text("工厂复位"));
    connect(prompt, &Dig_tip_notnull::comfire, this, [this] {
        if (!m_pController)
            return;
        if (m_pController->FactoryResetDSP() == RC_OK) {
            ui->label_tishi->setText(Text("视频处理器DSP参数工厂复位成功！! "));
            return;
        }
        ui->label_tishi->setText(Text("视频处理器DSP参数工厂复位失败！! "));
        ShowInformation(this, Text("视频处理器DSP参数工厂复位失败！"));
    });
    prompt->show();
}

void MainWindow::slot_Keyboardlock()
{
    if (!m_pController)
        return;
    RunSettingToggle(m_pController, ui->label_tishi, &JxKYRController::Keyboard_Lock,
                     &JxKYRController::SetKeyboardLock,
                     {"修改视频处理器按键锁锁定成功！! ", "修改视频处理器按键锁锁定失败！! "},
                     {"修改视频处理器按键锁解锁成功！! ", "修改视频处理器按键锁解锁失败！! "});
    // Rebuilt so the entry's text shows the lock state the processor now has.
    initAdvancedMenu();
}

void MainWindow::slot_WIFIHide()
{
    if (!m_pController)
        return;
    RunSettingToggle(m_pController, ui->label_tishi, &JxKYRController::WIFI_Hide, &JxKYRController::SetWIFIHide,
                     {"修改视频处理器WIFI屏蔽成功! ", "修改视频处理器WIFI屏蔽失败! "},
                     {"修改视频处理器wifi开启成功! ", "修改视频处理器wifi开启失败! "});
    // Same rebuild, for the WIFI entry.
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

void MainWindow::slot_advM_demomode()
{
    (new Frm_demomode(nullptr))->show();
}

// The point-to-point output and USB settings entries do nothing.
void MainWindow::slot_advM_ptpout() {}
void MainWindow::slot_advM_usbset() {}

// =============================================================================
// Picture, audio and LED entries
// =============================================================================

namespace {

// Tag for the window-mode debug output.
const char kLedModeDebug[] = "m_nWindow_Mode";

// Where a popup of an info-bar button goes: below the button, its left edge
// under the button's.
QPoint BelowButton(const QWidget *button)
{
    // The button's position is mapped through the button itself and then taken away again, which
    // leaves the button's own screen position, with the popup placed at its height below.
    const QPoint p = button->pos();
    const QPoint g = button->mapToGlobal(p);
    return QPoint(g.x() - p.x(), g.y() + button->height());
}

// The slider popup of the brightness (audio false) or of the volume, shown
// at a place on the screen. It closes and deletes itself once another
// window is active.
Dig_volume *OpenSliderPopup(QWidget *owner, JxKYRController *controller, bool audio, const QPoint &at)
{
    // Parented to the owner window.
    auto *popup = new Dig_volume(controller, owner);
    popup->setMode(audio);
    popup->move(at);
    popup->show();
    return popup;
}

// The device-output switch for Output_Status 1 (on) and 0 (off); any other
// value leaves the icon as it is.
void ShowOutputIcon(QImageButton *button, uint16_t status)
{
    if (status == 1)
        button->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::SwitchOn)));
    else if (status == 0)
        button->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::SwitchOff)));
}

// Counts only windows with status 1. slot_volume sizes its list by this count.
int OpenWindowCount(const JxKYRModeParas &mode)
{
    int count = 0;
    for (const auto &window : mode.m_vecWindow)
        count += window->Window_Status == 1 ? 1 : 0;
    return count;
}

} // namespace

// The LED screen dialog of the model: the splicing editor for more than one
// output, else the size dialog, whatever the window mode.
void MainWindow::slot_ledpara()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    qDebug() << kLedModeDebug << m_pController->CurrentMode->Window_Mode;
    QWidget *dialog = nullptr;
    // More than one LED output gets the splicing editor. Both dialogs report to the same two slots
    // and pause the canvas the same way.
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
    // Any non-zero result is a failure; on success with a cancel no text is written.
    if (result != 0) {
        ui->label_tishi->setText(Text(failText));
        // The views show what the processor kept, not what was refused.
        if (m_pController)
            m_pController->RefreshKYRParas();
    } else if (!bcancel) {
        ui->label_tishi->setText(Text(okText));
    }
    const uint16_t kept = m_winid;
    // The canvas is rebuilt because the LED size sets its scale. The window list and the selection
    // follow it, and the LED text is refreshed.
    createselcetform();
    initWinList();
    initWinListshow();
    SelectArea(kept);
    if (m_pController && m_pController->CurrentMode)
        m_pBtnLed->setText(Text("LED屏: ") + QString::number(m_pController->CurrentMode->LED_W) + QStringLiteral("*") +
                           QString::number(m_pController->CurrentMode->LED_H));
}

void MainWindow::slot_picquality()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    // Deletes itself when closed; with the window at the latest.
    auto *dialog = new Frm_picquality(m_pController, this);
    dialog->initPicquality();
    connect(dialog, &Frm_picquality::picqualityBirght, this, &MainWindow::picqualityBirght);
    dialog->show();
}

void MainWindow::picqualityBirght()
{
    const JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    if (!mode)
        return;
    m_pBtnLed->setText(Text("LED屏: ") + QString::number(mode->LED_W) + QStringLiteral("*") + QString::number(mode->LED_H));
    m_pBtnBrightness->setText(Text("亮度: ") + QString::number(mode->Birghtness));
    audiovoluation();
    ShowOutputIcon(m_pBtnOutput, mode->Output_Status);

    // Both connections are dropped first, so repeated calls never stack handlers on the button.
    disconnect(m_pBtnAddWindow, &QPushButton::clicked, this, &MainWindow::slot_Editpic);
    disconnect(m_pBtnAddWindow, &QPushButton::clicked, this, &MainWindow::slot_addpic);
    qDebug() << kLedModeDebug << mode->Window_Mode;
    // Any window mode other than 0 edits the fixed layout instead of adding windows.
    if (mode->Window_Mode != 0) {
        m_pBtnAddWindow->setText(Text("编辑画面布局"));
        connect(m_pBtnAddWindow, &QPushButton::clicked, this, &MainWindow::slot_Editpic);
    } else {
        m_pBtnAddWindow->setText(Text("添加画面"));
        connect(m_pBtnAddWindow, &QPushButton::clicked, this, &MainWindow::slot_addpic);
    }
}

void MainWindow::audiovoluation()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    uint16_t window = 0;
    const bool hasAudioWindow = m_pController->GetCurAudioWindow(window);
    bool on = false;
    uint16_t volume = 0;
    m_pController->GetCurAudio(on, volume);
    // The audio window's index shows 1-based, so window 2 reads as number 3.
    const QString prefix = hasAudioWindow ? Text("画面") + QString::number(window + 1) + Text("音量: ") : Text("音量: ");
    m_pBtnVolume->setText(prefix + Text(on ? "开" : "关"));
    m_pBtnVolume->setPixmap(QPixmap(QString::fromUtf8(on ? ResourcePaths::SoundOn : ResourcePaths::SoundOff)));
}

void MainWindow::slot_Bright()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    // Brightness uses the slider popup in non-audio mode, under its button.
    Dig_volume *popup = OpenSliderPopup(this, m_pController, false, BelowButton(m_pBtnBrightness));
    connect(popup, &Dig_volume::changeBirghtness, this, &MainWindow::slot_BirghtnessEdit);
}

void MainWindow::slot_BirghtnessEdit(bool sent, int result)
{
    // An unsent change clears the status line; a sent one shows its result, with 0 as success.
    if (sent)
        ui->label_tishi->setText(Text(result == 0 ? "设置视频处理器亮度成功！" : "设置视频处理器亮度失败！"));
    else
        ui->label_tishi->clear();
    if (!m_pController || !m_pController->CurrentMode)
        return;
    qDebug() << "m_nBirghtness" << m_pController->CurrentMode->Birghtness;
    m_pBtnBrightness->setText(Text("亮度: ") + QString::number(m_pController->CurrentMode->Birghtness));
}

void MainWindow::slot_volume()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    uint16_t window = 0;
    // When an audio window exists the volume is set per window, in a list 35 px high per open
    // window, so 3 open windows give 105 px. Otherwise a single audio slider opens 100 px right of
    // the button.
    if (m_pController->GetCurAudioWindow(window)) {
        // The previous list goes; a change it still holds is sent first.
        if (m_pVolumeMenu)
            m_pVolumeMenu->close();
        // Made anew for each open, replacing the previous list.
        m_pVolumeMenu = std::make_unique<volumeMenu>(m_pController);
        m_pVolumeMenu->resize(m_pVolumeMenu->width(), 35 * OpenWindowCount(*m_pController->CurrentMode));
        m_pVolumeMenu->move(BelowButton(m_pBtnVolume));
        connect(m_pVolumeMenu.get(), &volumeMenu::Audiosource, this, &MainWindow::slot_Audiosource);
        m_pVolumeMenu->show();
        // Its loss of activation closes it: it has to have it first.
        m_pVolumeMenu->activateWindow();
        return;
    }
    Dig_volume *popup = OpenSliderPopup(this, m_pController, true, BelowButton(m_pBtnVolume) + QPoint(100, 0));
    connect(popup, &Dig_volume::Audiosource, this, &MainWindow::slot_Audiosource);
}

void MainWindow::slot_Audiosource(bool sent, int result)
{
    if (sent)
        ui->label_tishi->setText(Text(result == 0 ? "设置视频处理器音频参数成功！" : "设置视频处理器音频参数失败！"));
    else
        ui->label_tishi->clear();
    audiovoluation();
}

void MainWindow::slot_shebeishuchu()
{
    JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    if (!mode)
        return;
    const uint16_t before = mode->Output_Status;
    // Only 0 and 1 are flipped; any other status is sent unchanged.
    if (before == 1)
        mode->Output_Status = 0;
    else if (before == 0)
        mode->Output_Status = 1;
    ShowOutputIcon(m_pBtnOutput, mode->Output_Status);
    const int result = m_pController->SetOutputStatus();
    if (result == 0) {
        ui->label_tishi->setText(Text("设置视频处理器设备输出成功！"));
        return;
    }
    ui->label_tishi->setText(Text("设置视频处理器设备输出失败！"));
    // The processor kept its output: the switch shows that again.
    mode->Output_Status = before;
    ShowOutputIcon(m_pBtnOutput, before);
}

void MainWindow::slot_effect_static()
{
    setSwitchEffect(0, "设置切换特效无缝切换成功！! ", "设置切换特效无缝切换失败！! ");
}

void MainWindow::slot_effect_fade()
{
    setSwitchEffect(1, "设置切换特效淡入淡出成功！! ", "设置切换特效淡入淡出失败！! ");
}

void MainWindow::setSwitchEffect(uint16_t effect, const char *okText, const char *failText)
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    // The record keeps the choice on failure; the next read corrects it.
    m_pController->CurrentMode->SwitchEffect = effect;
    const int result = m_pController->SetSwitchEffect();
    ui->label_tishi->setText(Text(result == 0 ? okText : failText));
}
