// The main window's connection: the search for the processor and the
// connect (at start on the worker, and from the connection dialog), its
// result in the device box and the status line, the device list of the
// project's processors, and the worker's read of all parameters (回读参数).
// The results of these workers, and of an imported file's send, come back
// to threadResults, which hands each to the step of its operation: the
// connect's and the read's here, the send's in MainWindowImport.cpp. The
// runner of every other device operation is in MainWindowOperations.cpp; the
// rebuild of the views (the read's included) in MainWindowViews.cpp; the
// project loaded at start and saved at the close in MainWindowSession.cpp.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/connection/Frm_connectpara.h"
#include "ui/texts/OperationTexts.h"
#include "ui/workers/FailedRead.h"
#include "ui/workers/RecordOwnership.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_MainWindow.h"

#include <QPointer>

namespace {

// The device box's border: on the box itself only. A rule for every QFrame
// would reach its labels too (a QLabel is a QFrame) and frame each of them.
const char kFrameConnected[] =
    "QFrame#frametop_left {border:1px solid rgb(0, 255,0); border-radius:4px; background:transparent;}";
const char kFrameNotConnected[] =
    "QFrame#frametop_left {border:1px solid rgb(255, 0,0); border-radius:4px; background:transparent;}";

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

} // namespace

void MainWindow::initDeviceList()
{
    m_deviceList.clear();
    m_nControllerCount = g_pProject ? int(g_pProject->GetItemCount()) : 0;
    if (!g_pProject)
        return;
    for (const auto &item : g_pProject->GetItems())
        m_deviceList.append({int(m_deviceList.size()), WStringToQString(item->id), false});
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

void MainWindow::configconnect()
{
    if (!g_pProject)
        return;
    auto *dialog = new Frm_connectpara(g_pProject->GetCurController(), g_pProject, nullptr);
    // Unguarded, its close saves only once the folder can be owned, and
    // otherwise says so; a dialog that outlives the window keeps to what
    // the window did when it opened it.
    dialog->setSavesProject([window = QPointer<MainWindow>(this), dialog, saves = m_options.saveProject] {
        return window ? window->mayWriteProject(UnsavedWord::Tell, dialog) == MayWrite::Yes : saves;
    });
    // Saved: the project knows from here on what its files hold, and a
    // close that can no longer save (another program took the folder
    // since) leaves unsaved only what changed after it.
    dialog->setProjectSaved([window = QPointer<MainWindow>(this)] {
        if (window)
            window->m_recordsBaseline.reset();
    });
    dialog->initPara();
    connect(dialog, &Frm_connectpara::KYRConnectedChange, this, &MainWindow::connectControl);
    connect(dialog, &Frm_connectpara::KYRDisconnected, this, &MainWindow::showProcessorLost);
    // Through the window's own signal, which reaches whichever canvas it shows.
    connect(dialog, &Frm_connectpara::stopPainter, this, &MainWindow::stopPainter);
    dialog->show();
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

void MainWindow::on_pushButton_query_parameters_clicked()
{
    if (!m_pController || refuseWhileBusy())
        return;
    emit stopPainter(true);
    m_pWorker->start(new KYRThread(m_pController, SENDTYPE_QUERY_PARAMS), this, SLOT(threadResults(ushort, int)));
}

void MainWindow::threadResults(ushort sendtype, int result)
{
    const QString text = WorkerResultText(sendtype, result);
    m_pWorker->finish(result, text);
    emit stopPainter(false);
    // Every holder takes the current controller again after a worker.
    if (g_pProject && !m_pImported)
        m_pController = g_pProject->GetCurController();

    switch (sendtype) {
    case SENDTYPE_SEARCH_DEVICES:
        showStartupConnect(result);
        break;
    case SENDTYPE_QUERY_PARAMS:
        showReadAll(result, text);
        break;
    case SENDTYPE_SET_PARAMS:
        endImportSend(result, text);
        break;
    default:
        endWorkerResult(result, text);
        break;
    }
}

void MainWindow::showStartupConnect(int result)
{
    // connectControl shows the connect's result and rebuilds every view (the
    // canvas a resize postponed included) from the project's current
    // controller, then frees a replaced one. A connect is a success only
    // when its read is: after any failure the processor is not connected
    // and nothing shows as if it were read.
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
}

void MainWindow::showReadAll(int result, const QString &text)
{
    // A read that ended well shows what it read in every view; after a
    // failure the views keep what they showed.
    if (result == RC_OK) {
        valuesReadWhole();
        fullRefresh(RefreshSelection::ListedWindow);
        initPrompt(false, text);
        if (m_pController && m_pController->NameFileUnreadable) {
            showStatus(NameFileStatus(m_pController->NameFileWhy), false);
            m_bNameFileTold = true;
        }
    }
    endWorkerResult(result, text);
}
