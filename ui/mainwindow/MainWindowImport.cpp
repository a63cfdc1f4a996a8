// The main window's import and export of a controller file: the export
// writes the current processor's file where the operator chooses; the import
// reads one, shows it and asks whether to send it to the processor
// (slot_SetConfig sends it); declined, the views show the processor's own
// parameters again.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/Logging.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/connection/Dig_tip_addpara.h"
#include "ui/texts/OperationTexts.h"
#include "ui/workers/WorkerOwner.h"

#include <QDateTime>

namespace {

const char kShowsProcessorAgain[] = "界面成功刷新为视频处理器的参数信息！";

// What the import tells the operator for a file it cannot use, besides the
// model mismatch: the picker's cancel and our own texts for the rest.
struct ImportFailure
{
    int code;
    const char *text;
};
constexpr ImportFailure kImportFailures[] = {
    {RC_TYPE_MISMATCH, kModelMismatchText},
    {RC_FILE_MISSING, "导入文件不存在！"},
    {RC_NOT_CONTROLLER_FILE, "导入文件不是视频处理器配置文件！"},
    {RC_CONFIG_UNREADABLE, "导入文件缺少视频处理器参数！"},
};
// A controller file whose protocol family the program does not know.
const char kImportUnknownFamily[] = "导入文件的通讯协议无法识别！";

// A file that is there but cannot be read whole: the import says why.
bool IsReadFailure(int code)
{
    return code == RC_FILE_OPEN_FAILED || code == RC_FILE_TOO_LARGE || code == RC_FILE_EMPTY ||
           code == RC_FILE_NOT_UTF8 || code == RC_FILE_NOT_XML;
}

QString ImportFailureText(int code)
{
    if (IsReadFailure(code))
        return Text("导入文件无法读取！") + Text("（") + FileProblemReason(code) + Text("）");
    for (const ImportFailure &f : kImportFailures)
        if (f.code == code)
            return Text(f.text);
    return Text("导入文件失败！(%1)").arg(code);
}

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
        ShowInformation(this, Text(kNoticeTitle), IsReadFailure(result) ? text + QLatin1Char('\n') + path : text);
        return;
    }

    m_pImported = std::move(imported);
    m_pController = m_pImported.get();
    fullRefresh();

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
    if (!m_pImported || m_bImportedAwaitsWorker)
        return;
    m_pController = g_pProject ? g_pProject->GetCurController() : nullptr;
    fullRefresh();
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
    fullRefresh();
    releaseImported();
}

void MainWindow::releaseImported()
{
    m_pImported.reset();
}
