// The main window's frame: the constructor and its steps, the destructor,
// the menus the frame builds once (configuration, canvas, mirror), the top
// tool row and the info bar under it, the scroll-bar looks, the form's click
// wiring, the worker's owner and what waits for every window's worker, the
// status line and progress, and the resize and show events. The behaviour
// behind the buttons, lists and menus lives in the MainWindow*.cpp files
// beside this one, one per concern; the close in MainWindowSession.cpp.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ExchangeGate.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/UiText.h"
#include "ui/mainwindow/MainWindowSupport.h"
#include "ui/mainwindow/SourceTreeModel.h"
#include "ui/settings/volumeMenu.h"
#include "ui/texts/StatusText.h"
#include "ui/widgets/DeferredFileIcon.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/widgets/QImageButton.h"
#include "ui/widgets/UserModeTiles.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScrollBar>
#include <QTimer>

#include <utility>

namespace {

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

// The four mirror modes in order (0 to 3): the mirror submenu's entries and
// the tooltips of the attribute panel's mirror buttons.
const std::pair<const char *, void (MainWindow::*)()> kMirrorModes[] = {
    {"正常", &MainWindow::slot_acM_normal},
    {"水平", &MainWindow::slot_acM_hor},
    {"垂直", &MainWindow::slot_acM_vet},
    {"水平垂直", &MainWindow::slot_acM_horvet},
};

} // namespace

MainWindow::MainWindow(QWidget *parent, const MainWindowOptions &options)
    : QMainWindow(parent), ui(new Ui::MainWindow), m_options(options)
{
    if (m_options.appDir.isEmpty())
        m_options.appDir = g_strAppDir;
    // The window's thread is the one that must never wait on a processor.
    MarkGuiThread();

    ui->setupUi(this);
    initWindowFrame();
    initMenus();
    initTopToolButtons();
    applyScrollBarStyles();
    initToolIcons();
    initInfoBar();
    initViewWidgets();

    loadDefaultProject(defaultProjectPath());

    connectFormClicks();
    initWorker();
    followOtherWindows();

    // The window shows first; the connect then runs on the worker (showEvent).
    m_bConnectWhenShown = m_options.connectAtStart && g_pProject;
    connectControl();
    // Once the window is up, the operator is told of files that could not
    // be read (one box for all of them).
    if (!m_strUnreadableNotice.isEmpty())
        QTimer::singleShot(0, this, &MainWindow::reportUnreadableFiles);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    // Stops the poll timer and hands a worker still set to deleteLater.
    delete m_pWorker;
    m_pWorker = nullptr;
    delete ui;
    ui = nullptr;
}

void MainWindow::initWindowFrame()
{
    setAttribute(Qt::WA_StaticContents);
    setWindowTitle(QStringLiteral("KYR Vureziv pro"));
    setWindowIcon(DeferredFileIcon(QString::fromUtf8(ResourcePaths::AppIcon)));
    // 1280 x 768 at the least, unless the screen has less room: maximised on
    // a 1366 x 768 laptop the window must fit under its title bar, or the
    // status line ends below the screen's edge.
    setMinimumSize(FitClientSize(QSize(1280, 768), UsableArea(nullptr)));

    ui->label_tishi->clear();
    // The form's controls this window does not offer: the fast switch, the
    // quick layouts, and the panel's level and opacity controls.
    for (QWidget *hidden : {static_cast<QWidget *>(ui->pushButton_fast_cut), static_cast<QWidget *>(ui->frame_right_b),
                            static_cast<QWidget *>(ui->label_8), static_cast<QWidget *>(ui->label_10),
                            static_cast<QWidget *>(ui->label_11), static_cast<QWidget *>(ui->spinBox),
                            static_cast<QWidget *>(ui->lbl_cengci_up), static_cast<QWidget *>(ui->lbl_cengci_down),
                            static_cast<QWidget *>(ui->lbl_cengci_front), static_cast<QWidget *>(ui->lbl_cengci_back),
                            static_cast<QWidget *>(ui->label_butouming), static_cast<QWidget *>(ui->horizontalSlider)})
        hidden->hide();
}

void MainWindow::initViewWidgets()
{
    // A double click on a tree row binds its source to the selected window,
    // rather than folding the row.
    ui->treeView->setExpandsOnDoubleClick(false);
    ui->treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pSourceModel = new SourceTreeModel(ui->treeView);
    ui->treeView->setModel(m_pSourceModel);
    ui->listPicArea->setFocusPolicy(Qt::NoFocus);
    // The window list starts unfolded: the handle that unfolds it is hidden.
    ui->widgetmidtopright->hide();
    initSpareTiles();
}

void MainWindow::initWorker()
{
    ui->pb_update->setText(QString());
    ui->pb_update->hide();
    ui->pb_update->setProgress(false, 0, 0.0f);

    // The poll timer is made by the owner pattern, timeout to slotTimeout.
    m_pWorker = new WorkerOwner(this, SLOT(slotTimeout()), ui->pb_update, ui->label_tishi);
    // stopPainter reaches each canvas that createselcetform makes.
    connect(m_pWorker, &WorkerOwner::stopPainterRequested, this, &MainWindow::stopPainter);
}

void MainWindow::followOtherWindows()
{
    // What waited for every window's worker to report.
    connect(&WorkerActivity::instance(), &WorkerActivity::becameIdle, this, &MainWindow::catchUpWhenIdle);
    // Any window's operation that finds the processor gone, or that was
    // stopped before its end.
    connect(&WorkerActivity::instance(), &WorkerActivity::processorLost, this, &MainWindow::processorLostElsewhere);
    connect(&WorkerActivity::instance(), &WorkerActivity::operationStopped, this, &MainWindow::noteStoppedOperation);
    // Arrow keys taken while an operation runs, and input refused while
    // another window's operation holds the records (eventFilter).
    qApp->installEventFilter(this);
}

void MainWindow::catchUpWhenIdle()
{
    // A connection change or a resize during any window's worker left the
    // views as they were; a lost processor waited for the operations to
    // report. This runs after the result step that ended the last one, and
    // after the next send it let start, if any.
    if (m_refusalCovers)
        QMetaObject::invokeMethod(this, [this] { endRefusal(); }, Qt::QueuedConnection);
    if (m_bConnectPending)
        connectControl();
    settleAwaitedImport();
    if (m_bCanvasRebuildPending)
        rebuildCanvasForSize();
    if (!m_strLostPending.isEmpty()) {
        const QString text = m_strLostPending;
        showProcessorLost(text);
    }
    // After the result step that ended the last one.
    if (!m_stoppedTexts.isEmpty())
        QMetaObject::invokeMethod(this, [this] { showStoppedOperations(); }, Qt::QueuedConnection);
}

QString MainWindow::defaultProjectPath() const
{
    return m_options.appDir + QLatin1String("/project/default.jxvppr");
}

bool MainWindow::workerRunning() const
{
    return m_pWorker && m_pWorker->running();
}

bool MainWindow::showsDeviceValues() const
{
    return m_pController && (m_pController->Connected || m_pController == m_pImported.get());
}

void MainWindow::initMenus()
{
    // The advanced menu follows the controller: connectControl, which the
    // constructor ends with, builds it.
    m_pConfigMenu = new QMenu(this);
    m_pConfigMenu->setFixedWidth(100);
    connect(m_pConfigMenu->addAction(Text("导入配置")), &QAction::triggered, this, &MainWindow::slot_configM_input);
    connect(m_pConfigMenu->addAction(Text("导出配置")), &QAction::triggered, this, &MainWindow::slot_configM_export);

    m_pMirrorMenu = new QMenu(this);
    for (const auto &[text, slot] : kMirrorModes) {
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
    m_pBtnLed->setText(Text(kLedUnknown));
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
    ui->listPicArea->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarVertical));
}

void MainWindow::connectFormClicks()
{
    for (MyClickLabel *label : {ui->lbl_Control_connect, ui->label_wifi, ui->label_ip, ui->lbl_Control_connect_1,
                                ui->lbl_Control_connect_ip, ui->label_lianjie})
        connect(label, &MyClickLabel::clicked, this, &MainWindow::configconnect);

    // The mirror buttons show only pictures: each names its mode when the
    // pointer rests on it, as the canvas's window buttons do.
    QPushButton *const mirrorButtons[] = {ui->lbl_mirror_normal, ui->lbl_mirror_hor, ui->lbl_mirror_ver,
                                          ui->lbl_mirror_hor_ver};
    for (int mode = 0; mode < 4; ++mode) {
        connect(mirrorButtons[mode], &QPushButton::clicked, this, kMirrorModes[mode].second);
        mirrorButtons[mode]->setToolTip(Text(kMirrorModes[mode].first));
    }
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

void MainWindow::showStatus(const QString &text, bool ok)
{
    // Whatever the line says next replaces a refusal and what it covered.
    m_refusalCovers.reset();
    ui->pb_update->hide();
    ShowStatusText(ui->label_tishi, text, ok);
    ui->label_tishi->show();
}

void MainWindow::showRefusal(const QString &text)
{
    // A refusal repeated covers what the first one covered.
    std::optional<CoveredLine> covers = m_refusalCovers;
    if (!covers || ui->label_tishi->text() != covers->refusal)
        covers = CoveredLine{text, ui->label_tishi->text(), ui->label_tishi->styleSheet()};
    showStatus(text, false);
    m_refusalCovers = std::move(covers);
}

void MainWindow::endRefusal()
{
    // Only once nothing runs any more: between two sends of a popup the
    // next one is already on its way.
    if (!m_refusalCovers || WorkerActivity::instance().busyOwners() > 0 || m_pWorker->running())
        return;
    const CoveredLine covered = *m_refusalCovers;
    m_refusalCovers.reset();
    // A result written into the line since (by an operation's own owner)
    // stays.
    if (ui->label_tishi->text() != covered.refusal)
        return;
    ui->label_tishi->setStyleSheet(covered.style);
    ui->label_tishi->setText(covered.text);
}

void MainWindow::showResult(int result, const char *ok, const char *failed, const char *notSupported)
{
    if (result == RC_OK)
        showStatus(Text(ok), true);
    else
        showStatus(Text(notSupported && result == RC_NOT_SUPPORTED ? notSupported : failed), false);
}

void MainWindow::showPopupResult(bool sent, int result, const char *ok, const char *failed)
{
    if (sent)
        showResult(result, ok, failed);
    else
        ui->label_tishi->clear();
}

void MainWindow::configmenu()
{
    m_pConfigMenu->popup(m_pBtnConfig->mapToGlobal(QPoint(0, m_pBtnConfig->height())));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    // A hidden window's layouts have not placed the scroll area yet: the
    // canvas is fitted when the window is shown (showEvent), not twice.
    if (isVisible())
        rebuildCanvasForSize();
    QMainWindow::resizeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Started before the canvas is made: the connect may replace the
    // controller it would show (the canvas follows its result).
    if (m_bConnectWhenShown) {
        m_bConnectWhenShown = false;
        connectAtStartup();
    }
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
        m_bCanvasRebuildPending = true;
        return;
    }
    m_bCanvasRebuildPending = false;
    createselcetform();
    initWinListshow();
}
