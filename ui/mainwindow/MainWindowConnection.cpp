// The main window's connection and transfer: loading the default project and
// its device list, connecting at start and from the connection dialog, the
// controls of the connected and not-connected states, the full refresh of
// every view from a controller, the worker that queries or sends all
// parameters and its result line, and saving the project when the window
// closes. Importing and exporting a controller file are in
// MainWindowImport.cpp; input while another window's operation holds the
// records in MainWindowHeldInput.cpp.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/Logging.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/connection/Dig_tip_addpara.h"
#include "ui/connection/Frm_connectpara.h"
#include "ui/dialogs/NameFileQuestion.h"
#include "ui/texts/OperationTexts.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/FailedRead.h"
#include "ui/workers/RecordOwnership.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_MainWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWindow>

namespace {

// The device box's border: on the box itself only. A rule for every QFrame
// would reach its labels too (a QLabel is a QFrame) and frame each of them.
const char kFrameConnected[] =
    "QFrame#frametop_left {border:1px solid rgb(0, 255,0); border-radius:4px; background:transparent;}";
const char kFrameNotConnected[] =
    "QFrame#frametop_left {border:1px solid rgb(255, 0,0); border-radius:4px; background:transparent;}";

// The result line of a worker of the main window.
QString WorkerResultText(ushort sendType, int result)
{
    if (result == RC_OK)
        return OperationShortName(sendType) + Text("成功!");
    if (result == RC_TYPE_MISMATCH)
        return Text(kModelMismatchText);
    if (result == RC_NOT_CONNECTED)
        return Text("视频处理器不在连接状态");
    if (result == RC_NOT_CONTROLLER_FILE)
        return Text("未查找到视频处理器");
    if (result == RC_NO_INTERFACE)
        // No link could be opened to it: the processor is off, unplugged or
        // elsewhere, which the operator mends by connecting again.
        return OperationShortName(sendType) + Text("失败! 无法连接到视频处理器（通讯接口为空），请重新连接设备！");
    if (result < 0)
        return Text("查询视频处理器失败，未检测到设备! ");
    if (result == RC_NAME_FILE_UNREADABLE)
        // Everything else was written; the names were held back from a name
        // file the operator chose to keep.
        return OperationShortName(sendType) + Text("成功!") + Text(kNameFileKept);
    return OperationShortName(sendType) + Text("失败!");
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

// The core's stand-in: a project file that is not there gives a project of
// one default controller, which the first start replaces with its own. A
// project file that is there is the operator's, whatever its processors
// are: one that no processor ever identified (a base controller of no
// type, loaded from its file) keeps its id, name and settings.
bool IsStandInProject(const JxKYRProject &project, bool projectFileMissing)
{
    return projectFileMissing && project.GetItemCount() == 1;
}

// What could not be read at start: the catalogue, then the project's files.
// A catalogue that is not there at all is no damage (the window opens
// without it, and a connect says it knows no model).
std::vector<KYRFileProblem> StartProblems(const JxKYRProject &project)
{
    std::vector<KYRFileProblem> problems;
    if (DeviceCatalogProblem() != RC_OK && DeviceCatalogProblem() != RC_FILE_MISSING)
        problems.push_back(KYRFileProblem{KYRFileProblem::Catalogue, DeviceCatalogPath(), DeviceCatalogProblem()});
    problems.insert(problems.end(), project.GetFileProblems().begin(), project.GetFileProblems().end());
    return problems;
}

} // namespace

void MainWindow::loadDefaultProject(const QString &path)
{
    // As the core decides whether there is a file to load.
    const bool fresh = StatFile(QFile::encodeName(path).toStdString()) == RC_FILE_MISSING;
    // Unguarded, the folder is not this program's to write: a save a kill cut
    // short there is left for its owner to finish.
    g_pProject = JxKYRProject::LoadKYRProject(QStringToWString(path), m_options.saveProject);
    if (!g_pProject) {
        ShowInformation(this, Text(kNoticeTitle), Text("配置文件不存在! "));
        return;
    }
    m_nControllerCount = int(g_pProject->GetItemCount());
    if (m_nControllerCount == 0 || IsStandInProject(*g_pProject, fresh)) {
        // A first start: one processor reached by UDP broadcast.
        if (m_nControllerCount != 0)
            g_pProject->RemoveKYR(g_pProject->GetItems().front()->id);
        std::wstring id;
        g_pProject->AddKYR(id, L"unknow", std::wstring(), std::wstring(), KYR_COMM_NETWORK, KYR_NET_UDP);
        g_pProject->ReleaseRetiredControllers();
    }
    m_pController = g_pProject->GetCurController();
    initDeviceList();
    const std::vector<KYRFileProblem> problems = StartProblems(*g_pProject);
    m_strUnreadableNotice = UnreadableFilesNotice(problems);
    m_strUnreadableStatus = UnreadableFilesStatus(problems);
    // A save a kill cut short was finished as the files loaded: what stood in
    // its way was kept under another name, said here as a save says it, with
    // the waiting files that were not the save's and were left as they are.
    const QString finished =
        MovedAsideNotice(g_pProject->TakeNewlyMovedAside(), g_pProject->GetUnusedWaitingFiles());
    if (!finished.isEmpty())
        m_strUnreadableNotice += (m_strUnreadableNotice.isEmpty() ? QString() : QStringLiteral("\n")) + finished;
    // What a run that changes nothing would leave to save: asked only by
    // an unguarded program's close, which saves nothing where it is so.
    if (!projectSaved())
        m_loadedRecords = recordsDigest();
}

void MainWindow::reportUnreadableFiles()
{
    if (m_strUnreadableNotice.isEmpty())
        return;
    if (!m_strUnreadableStatus.isEmpty())
        showStatus(m_strUnreadableStatus, false);
    ShowInformation(this, Text(kNoticeTitle), m_strUnreadableNotice);
}

void MainWindow::initDeviceList()
{
    m_deviceList.clear();
    m_nControllerCount = g_pProject ? int(g_pProject->GetItemCount()) : 0;
    if (!g_pProject)
        return;
    for (const auto &item : g_pProject->GetItems())
        m_deviceList.append({int(m_deviceList.size()), WStringToQString(item->id), false});
}

bool MainWindow::refuseWhileBusy()
{
    if (m_pWorker->refuseWhileRunning(Text(kWorkerBusyText)))
        return true;
    // Another window's operation (the connection dialog's connect, say)
    // holds the records until its result. A popup's send is short: an
    // operation started meanwhile waits its turn after it.
    const WorkerActivity &activity = WorkerActivity::instance();
    const bool otherOperation = activity.busyOwners() > activity.sendsRunning();
    if (!RecordOwnership::withWorker(g_pProject) && !(otherOperation && RecordOwnership::withWorker(m_pController)))
        return false;
    ShowInformation(nullptr, Text(kWorkerBusyText));
    return true;
}

void MainWindow::connectAtStartup()
{
    if (!g_pProject || refuseWhileBusy())
        return;
    emit stopPainter(true);
    BeginConnectProgress(g_pProject);
    makeTilesAhead();
    m_pWorker->start(new KYRThread(g_pProject, SENDTYPE_SEARCH_DEVICES), this, SLOT(threadResults(ushort, int)));
}

bool MainWindow::runDeviceOperation(const QString &label, std::function<int(JxKYRController *)> operation,
                                    std::function<void(int)> then)
{
    if (!m_pController || refuseWhileBusy())
        return false;
    JxKYRController *controller = m_pController;
    // The canvas keeps showing (a nudge meanwhile too) without reading the
    // records the operation may change (it holds while the worker has
    // them); arrow keys meant for it are taken while the window is disabled
    // (eventFilter).
    m_pWorker->run(
        controller, label, [controller, operation = std::move(operation)] { return operation(controller); },
        [this, then = std::move(then)](int result) {
            if (then)
                then(result);
            // Keys pressed meanwhile go to the processor as one edit; not
            // to one that is gone, nor from a window that is closing.
            if (LinkIsGone(result) || m_pWorker->stoppingForClose())
                m_heldNudge.reset();
            sendHeldNudge();
        });
    return true;
}

bool MainWindow::rereadAfterRefusal(const QString &label, const QString &failure, std::function<void()> showViews)
{
    showStatus(failure, false);
    return runDeviceOperation(label, [](JxKYRController *c) { return c->RefreshKYRParas(); },
                              [this, failure, showViews = std::move(showViews)](int result) {
                                  if (result == RC_OK)
                                      valuesReadWhole();
                                  showStatus(failure, false);
                                  showViews();
                              });
}

void MainWindow::configconnect()
{
    if (!g_pProject)
        return;
    auto *dialog = new Frm_connectpara(g_pProject->GetCurController(), g_pProject, nullptr);
    // Unguarded, its close saves only once the folder can be owned, and
    // otherwise says so; a dialog that outlives the window keeps to what
    // the window did when it opened it.
    dialog->setSavesProject([window = QPointer<MainWindow>(this), dialog, saves = m_options.saveProject] {
        return window ? window->mayWriteProject(UnsavedWord::Tell, dialog) : saves;
    });
    dialog->initPara();
    connect(dialog, &Frm_connectpara::KYRConnectedChange, this, &MainWindow::connectControl);
    connect(dialog, &Frm_connectpara::KYRDisconnected, this, &MainWindow::showProcessorLost);
    // Through the window's own signal, which reaches whichever canvas it shows.
    connect(dialog, &Frm_connectpara::stopPainter, this, &MainWindow::stopPainter);
    dialog->show();
}

void MainWindow::setConnectedControls(bool connected)
{
    for (QWidget *w : {static_cast<QWidget *>(m_pBtnConfig), static_cast<QWidget *>(m_pBtnAdvanced),
                       static_cast<QWidget *>(ui->widgetclient), static_cast<QWidget *>(ui->framebottom)})
        w->setEnabled(connected);
    if (!connected) {
        ui->frametop_left->setEnabled(true);
        m_pBtnConnect->setEnabled(true);
    }
}

void MainWindow::connectControl()
{
    // While any window's operation (a send included) still runs on the
    // records, the views are rebuilt once it has reported.
    if (WorkerActivity::instance().busyOwners() > 0 || m_pWorker->running()) {
        m_bConnectPending = true;
        return;
    }
    m_bConnectPending = false;
    RecordOwnership::requireGuiOwns(g_pProject, "MainWindow::connectControl");
    // A connect may have replaced the controller: every view is rebuilt
    // from the project's current one before a replaced one is freed.
    JxKYRController *current = g_pProject ? g_pProject->GetCurController() : nullptr;
    const bool connected = current && current->Connected;
    m_bShowsConnected = connected;
    QString nameFileNotice;
    // A connect reads everything, and not connected nothing is shown.
    valuesReadWhole();

    QWidget *connectedLabels[] = {ui->label_sn, ui->lbl_Control_connect_1, ui->lbl_Control_connect,
                                  ui->lbl_Control_connect_ip, ui->label_3, ui->label_4,
                                  ui->lbl_Control_Name, ui->label_wifi, ui->line};
    QWidget *missingLabels[] = {ui->label_shebei, ui->label_sn_wu, ui->label_lianjie};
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
        ui->label_ip->setVisible(!address.isEmpty());
        showStatus(Text("连接视频处理器成功！"), true);
        // A name file on the processor that is no name list: the connect
        // stands, and the operator learns which file and why.
        m_bNameFileTold = current->NameFileUnreadable;
        if (current->NameFileUnreadable) {
            showStatus(NameFileStatus(current->NameFileWhy), false);
            nameFileNotice = NameFileNotice(current->NameFileWhy);
        }
    } else {
        ui->label_ip->hide();
        ui->frametop_left->setStyleSheet(QString::fromLatin1(kFrameNotConnected));
        showStatus(Text("连接视频处理器失败！请重新连接设备！"), false);
    }
    // The views, and the controls that follow the connection.
    showController(current);
    initAdvancedMenu();

    // An import still on show loses its views with this rebuild.
    if (m_pImported && !m_bImportedAwaitsWorker)
        releaseImported();
    // Not under a popup's send either, which holds the controller it began on.
    if (g_pProject && !m_pWorker->busy())
        g_pProject->ReleaseRetiredControllers();
    initDeviceList();
    // The box stands over views that show what was read.
    if (!nameFileNotice.isEmpty())
        ShowInformation(this, Text(kNoticeTitle), nameFileNotice);
}

void MainWindow::fullRefresh()
{
    createselcetform();
    initSourceTree();
    initWinList();
    initWinListshow();
    initUserModeList();
    initWinAttributes();
}

void MainWindow::on_pushButton_query_parameters_clicked()
{
    if (!m_pController || refuseWhileBusy())
        return;
    emit stopPainter(true);
    m_pWorker->start(new KYRThread(m_pController, SENDTYPE_QUERY_PARAMS), this, SLOT(threadResults(ushort, int)));
}

void MainWindow::slotTimeout()
{
    m_pWorker->poll(m_pController);
}

void MainWindow::threadResults(ushort sendtype, int result)
{
    const QString text = WorkerResultText(sendtype, result);
    m_pWorker->finish(result, text);
    emit stopPainter(false);
    // Every holder takes the current controller again after a worker.
    if (g_pProject && !m_pImported)
        m_pController = g_pProject->GetCurController();

    if (sendtype == SENDTYPE_SEARCH_DEVICES) {
        // The start-up connect: connectControl shows its result and rebuilds
        // every view (the canvas a resize postponed included) from the
        // project's current controller, then frees a replaced one. A connect
        // is a success only when its read is: after any failure the
        // processor is not connected and nothing shows as if it were read.
        const QString failedStep = result != RC_OK ? SettleFailedConnect(g_pProject) : QString();
        m_bCanvasRebuildPending = false;
        const bool closing = m_pWorker->stoppingForClose();
        m_pWorker->done();
        connectControl();
        dropSpareTiles();
        if (!failedStep.isEmpty() && !closing)
            showStatus(failedStep, false);
        // The files that could not be read stay what the status line says
        // (the connection shows in the device labels).
        if (!m_strUnreadableStatus.isEmpty())
            showStatus(m_strUnreadableStatus, false);
        return;
    }

    if (sendtype == SENDTYPE_QUERY_PARAMS && result == RC_OK) {
        valuesReadWhole();
        createselcetform();
        initSourceTree();
        initWinList();
        initWinListshow();
        initUserModeList();
        SelectArea(m_winid);
        initPrompt(false, text);
        if (m_pController && m_pController->NameFileUnreadable) {
            showStatus(NameFileStatus(m_pController->NameFileWhy), false);
            m_bNameFileTold = true;
        }
    }
    const bool closing = m_pWorker->stoppingForClose();
    m_pWorker->done();
    if (LinkIsGone(result) && !closing)
        showProcessorLost(text);
}

void MainWindow::showProcessorLost(const QString &text)
{
    // While another window's operation still runs on the records, the views
    // are rebuilt once it has reported.
    if (WorkerActivity::instance().busyOwners() > 0 || m_pWorker->running()) {
        m_strLostPending = text;
        return;
    }
    m_strLostPending.clear();
    // The processor did not answer: it is not connected any more, and the
    // window says so everywhere (device box, controls, views) until the
    // operator connects again. The line keeps what happened.
    if (JxKYRController *current = g_pProject ? g_pProject->GetCurController() : nullptr)
        current->Connected = false;
    if (m_bShowsConnected)
        connectControl();
    showStatus(text, false);
}

void MainWindow::processorLostElsewhere(QWidget *owner, const QString &label, int result)
{
    // Only for the processor the views show (not an imported file on show).
    if (!g_pProject || m_pImported || !m_pController || m_pController != g_pProject->GetCurController())
        return;
    // Another model answers where the processor was (the device-type check
    // then leaves it not connected): that is what the operator must know,
    // whichever operation found it. A mismatch that leaves the processor
    // connected is a file's (a firmware image of another model): the
    // processor is still there. Otherwise the window's own operations have
    // put their failure into the line.
    if (result == RC_TYPE_MISMATCH) {
        if (!m_pController->Connected)
            showProcessorLost(Text(kModelMismatchText));
        return;
    }
    showProcessorLost(owner == this ? ui->label_tishi->text() : label + Text("失败!"));
}

void MainWindow::noteStoppedOperation(QWidget *, const StoppedOperation &op)
{
    if (m_bEnding)
        return;
    m_stoppedTexts << StoppedOperationText(op);
    // The records of the processor the views show missed what it now holds.
    m_bStoppedBeforeReadBack = m_bStoppedBeforeReadBack || op.readBackMissing();
    // After the result steps that follow it (a re-read the stop's window
    // asked for, say), which would otherwise put their line over it.
    QMetaObject::invokeMethod(this, [this] { showStoppedOperations(); }, Qt::QueuedConnection);
}

void MainWindow::showStoppedOperations()
{
    // Once every window's operation has reported (becameIdle comes back here).
    if (m_stoppedTexts.isEmpty() || WorkerActivity::instance().busyOwners() > 0)
        return;
    const QString text = m_stoppedTexts.join(QString());
    m_stoppedTexts.clear();
    const bool unread = m_bStoppedBeforeReadBack;
    m_bStoppedBeforeReadBack = false;
    // A window that shows no processor (a stopped connect left it not
    // connected) says so already, and what to do.
    if (!showsDeviceValues())
        return;
    if (unread) {
        // What was not read back is not shown as if it were: unknown, as the
        // not-connected window shows it, until the values are read whole.
        m_pValuesUnread = m_pController;
        picqualityBirght();
    }
    showStatus(text, false);
}

bool MainWindow::valuesUnread() const
{
    return m_pController && m_pValuesUnread == m_pController;
}

void MainWindow::valuesReadWhole()
{
    if (!m_pValuesUnread)
        return;
    m_pValuesUnread = nullptr;
    // The info bar shows them again whatever else the result rebuilds.
    picqualityBirght();
}

void MainWindow::slot_SetConfig()
{
    if (!m_pImported || m_bImportedAwaitsWorker || !g_pProject)
        return;
    JxKYRController *processor = g_pProject->GetCurController();
    if (workerRunning() || WorkerActivity::instance().busyOwners() > 0) {
        ShowInformation(nullptr, Text(kWorkerBusyText));
        m_pController = processor;
        showStatus(Text(kWorkerBusyText), false);
        // A worker (this window's or another's) is changing the records the
        // views would read: they are rebuilt, and the imported copy freed,
        // with its result.
        m_bImportedAwaitsWorker = true;
        return;
    }
    const int result = processor ? processor->UpdateFrom(m_pImported.get(), false) : RC_IMPORT_NO_RECORD;
    m_pController = g_pProject->GetCurController();
    // The views leave the imported copy before it goes.
    fullRefresh();
    releaseImported();
    if (result == RC_OK) {
        // The names go last: over a name file that is no list only once the
        // operator agreed; kept, everything else is still written.
        MayWriteNames(this, m_pController);
        emit stopPainter(true);
        m_pWorker->start(new KYRThread(m_pController, SENDTYPE_SET_PARAMS), this, SLOT(threadResults(ushort, int)));
        return;
    }
    if (result == RC_TYPE_MISMATCH)
        showStatus(Text(kModelMismatchText), false);
    else if (result == RC_IMPORT_NO_RECORD)
        showStatus(Text("导入视频处理器参数异常! "), false);
}

bool MainWindow::saveProjectForClose()
{
    if (!g_pProject)
        return true;
    bool stay = false;
    if (!mayWriteProject(UnsavedWord::Ask, this, &stay))
        return !stay;
    const QString path = defaultProjectPath();
    for (;;) {
        const int result = g_pProject->SaveKYRProject(QStringToWString(path));
        // Files that could not be read, or that someone else changed, and
        // had to give way are named with their new names.
        const QString moved = MovedAsideNotice(g_pProject->TakeNewlyMovedAside());
        if (!moved.isEmpty())
            ShowInformation(this, Text(kNoticeTitle), moved);
        if (result == RC_OK)
            return true;
        // Escape and the box's close are 取消: the window stays, nothing is lost.
        const int answer = AskChoice(this, Text(kNoticeTitle),
                                     SaveFailureNotice(result, QStringToWString(path), g_pProject->GetSaveFailures()),
                                     {Text("重试"), Text("不保存退出"), Text("取消")}, 2);
        if (answer == 0)
            continue;
        return answer == 1;
    }
}

void MainWindow::showController(JxKYRController *controller)
{
    RecordOwnership::requireGuiOwns(controller, "MainWindow::showController");
    m_pController = controller;
    setConnectedControls(controller && controller->Connected);
    createselcetform();
    initSourceTree();
    initWinList();
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
    initUserModeList();
    initWinAttributes();
}
