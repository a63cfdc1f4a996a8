// The main window's import and export of a controller file: the export
// writes the current processor's file where the operator chooses; the import
// reads one, shows it and asks whether to send it to the processor
// (slot_SetConfig sends it; threadResults hands its result to
// endImportSend); declined, the views show the processor's own parameters
// again.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/Logging.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/connection/Dig_tip_addpara.h"
#include "ui/dialogs/NameFileQuestion.h"
#include "ui/texts/OperationTexts.h"
#include "ui/workers/WorkerOwner.h"

#include <QDateTime>

namespace {

const char kShowsProcessorAgain[] = "界面成功刷新为视频处理器的参数信息！";

} // namespace

void MainWindow::slot_configM_export()
{
    if (!m_pController)
        return;
    const QString proposed = WStringToQString(m_pController->Controller_Name) + QLatin1Char(' ') +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    const QString path = PickSaveFile(this, QStringLiteral("Save As"), proposed, QStringLiteral("Project File(*.jxvpct)"));
    qCDebug(lcShell) << "reSave_path~~~~~~" << path;
    if (path.isEmpty()) {
        showStatus(Text("导出文件路径不存在！"), false);
        return;
    }
    const int result = m_pController->Save(QStringToWString(path));
    if (result != RC_OK) {
        // The old file, if any, is still whole; the operator must know the export did not happen.
        const QString failed = Text("导出配置文件失败！(%1)\n%2").arg(result).arg(path);
        showStatus(Text("导出配置文件失败！"), false);
        ShowInformation(this, Text(kNoticeTitle), failed);
    }
}

void MainWindow::slot_configM_input()
{
    if (!g_pProject)
        return;
    const QString path = PickOpenFile(this, QStringLiteral("Open Project"), QStringLiteral("./"),
                                      QStringLiteral("Project File (*.jxvpct)"));
    qCDebug(lcShell) << "fileName~~~~~~" << path;
    if (path.isEmpty()) {
        showStatus(Text("导入文件路径不存在！"), false);
        return;
    }
    // A previous import still unanswered is given up first.
    if (m_pImported)
        slot_configM_inputCancel();

    JxKYRController *loaded = nullptr;
    const int result = g_pProject->LoadCurKYRConfig(QStringToWString(path), loaded);
    std::unique_ptr<JxKYRController> imported(loaded);
    if (result != RC_OK || !imported) {
        const QString text = result != RC_OK ? ImportFailureText(result) : Text(kImportUnknownFamily);
        showStatus(text, false);
        // The box names the file that could not be read.
        ShowInformation(this, Text(kNoticeTitle), IsFileReadFailure(result) ? text + QLatin1Char('\n') + path : text);
        return;
    }

    m_pImported = std::move(imported);
    m_pController = m_pImported.get();
    fullRefresh(RefreshSelection::PanelOnly);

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
    fullRefresh(RefreshSelection::PanelOnly);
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

void MainWindow::endImportSend(int result, const QString &text)
{
    // The views show the processor's records, the import copied into them,
    // since the send began; the status line (text) says whether the
    // processor took them all.
    endWorkerResult(result, text);
}

void MainWindow::slot_configM_inputCancel()
{
    if (!m_pImported || m_bImportedAwaitsWorker)
        return;
    m_pController = g_pProject ? g_pProject->GetCurController() : nullptr;
    fullRefresh(RefreshSelection::PanelOnly);
    initPrompt(false, Text(kShowsProcessorAgain));
    releaseImported();
}

void MainWindow::settleAwaitedImport()
{
    if (!m_bImportedAwaitsWorker || WorkerActivity::instance().busyOwners() > 0 || m_pWorker->running())
        return;
    // The import answered during a worker still shows on the views.
    m_bImportedAwaitsWorker = false;
    if (g_pProject)
        m_pController = g_pProject->GetCurController();
    fullRefresh(RefreshSelection::PanelOnly);
    releaseImported();
}

void MainWindow::releaseImported()
{
    m_pImported.reset();
}
