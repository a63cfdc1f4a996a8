// The main window's session with the project: the default project loaded at
// start (and the one box that names the files it could not read), and the
// window's close, which saves it (a failed save asks to retry, quit without
// saving or cancel). And the end without the operator: a signal asks the
// program to end, or the desktop session ends. Either runs what the window's
// close runs (any operation stopped at its next exchange, the project saved),
// without a question, since nobody may be there to answer it, and says in
// the log what it did once done. And what a program that may not write its
// folder (unguarded, or an owner another program took the folder from) does
// where the others save: it names what it leaves unsaved, or saves after
// all once it can own its folder.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/Logging.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/mainwindow/ProgramFolder.h"
#include "ui/texts/OperationTexts.h"
#include "ui/workers/WorkerOwner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// How often the end looks whether the workers have gone.
constexpr int kWorkerPollMs = 20;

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
    const bool firstStart = m_nControllerCount == 0 || IsStandInProject(*g_pProject, fresh);
    if (firstStart) {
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
    // What the close of a program that cannot write its folder (unguarded
    // from the start, or an owner whose folder another program took while
    // it ran) compares the records with, where the project's own knowledge
    // of its files is not that (m_recordsBaseline). A run that changes
    // nothing leaves nothing unsaved.
    m_recordsBaseline.reset();
    if (!projectSaved() || firstStart)
        m_recordsBaseline = std::make_shared<const KYRRecordsState>(g_pProject->GetRecordsState());
}

void MainWindow::reportUnreadableFiles()
{
    if (m_strUnreadableNotice.isEmpty())
        return;
    if (!m_strUnreadableStatus.isEmpty())
        showStatus(m_strUnreadableStatus, false);
    ShowInformation(this, Text(kNoticeTitle), m_strUnreadableNotice);
}

void MainWindow::stopEveryOperation(std::function<void()> then)
{
    KYRThread::StopAll();
    // Done once every operation has ended and its result has reached its
    // window (the records are then what that result step leaves): the
    // results waiting in the queue are handed over first, and a result
    // step that starts another operation is waited for too. (Waiting for
    // the workers to be deleted would wait forever inside a nested event
    // loop, which deletes nothing.)
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [poll, then = std::move(then)] {
        if (KYRThread::UnfinishedCount() > 0)
            return;
        QCoreApplication::sendPostedEvents();
        if (KYRThread::UnfinishedCount() > 0 || WorkerActivity::instance().busyOwners() > 0)
            return;
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start(kWorkerPollMs);
}

KYRUnsaved MainWindow::unsavedRecords() const
{
    return g_pProject ? g_pProject->GetUnsaved(m_recordsBaseline.get()) : KYRUnsaved();
}

MainWindow::MayWrite MainWindow::mayWriteProject(UnsavedWord word, QWidget *parent, bool *stay)
{
    if (stay)
        *stay = false;
    // Asked before every save. An owner's lock file may have been replaced
    // under it (a backup put back over the folder) and another program own
    // the folder by now; an unguarded program's folder may have become
    // writable, or its owner gone, since the start: then what a guarded
    // program saves is saved.
    bool lostNow = false;
    if (projectSaved()) {
        if (!m_options.folder || m_options.folder->ownFolderNow())
            return MayWrite::Yes;
        // Judged just now: not tried again.
        m_options.saveProject = false;
        lostNow = true;
    }
    const KYRUnsaved unsaved = unsavedRecords();
    if (unsaved.any() && !lostNow && m_options.folder && m_options.folder->ownFolderNow()) {
        // An owner from here on: its project knows what it writes.
        m_options.saveProject = true;
        m_recordsBaseline.reset();
        return MayWrite::Yes;
    }
    // That another program took the folder, where no box said so yet.
    const QString taken = m_options.folder ? m_options.folder->takeFolderTakenNotice() : QString();
    QString text;
    if (unsaved.any()) {
        const QString folder = m_options.folder && !m_options.folder->unguardedFolder().isEmpty()
                                   ? m_options.folder->unguardedFolder()
                                   : QFileInfo(defaultProjectPath()).path();
        text = UnsavedAtCloseNotice(folder, m_options.folder ? m_options.folder->unguardedWhy() : QString(),
                                    UnsavedRecordLines(unsaved));
    } else if (taken.isEmpty()) {
        return MayWrite::NothingToWrite;
    } else {
        // Nothing left unsaved: said all the same, but asked nothing.
        word = word == UnsavedWord::Log ? word : UnsavedWord::Tell;
    }
    if (!taken.isEmpty())
        text = text.isEmpty() ? taken : taken + QStringLiteral("\n\n") + text;
    switch (word) {
    case UnsavedWord::Ask: {
        // Escape and the box's close are 取消: the program runs on, and may
        // still save once the folder can be had.
        const int answer = AskChoice(parent, Text(kNoticeTitle), text, {Text("关闭"), Text("取消")}, 1);
        if (stay)
            *stay = answer != 0;
        break;
    }
    case UnsavedWord::Tell:
        ShowInformation(parent, Text(kNoticeTitle), text);
        break;
    case UnsavedWord::Log:
        qCWarning(lcShell).noquote() << "nothing saved:" << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        break;
    }
    return unsaved.any() ? MayWrite::LeftUnsaved : MayWrite::NothingToWrite;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // While the processor talks: asked whether to stop; the window closes
    // once the operation has stopped.
    if (m_pWorker && m_pWorker->askToStopForClose(Text(kStopAndQuitQuestion))) {
        event->ignore();
        return;
    }
    if (!saveProjectForClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MainWindow::saveProjectForClose()
{
    if (!g_pProject)
        return true;
    bool stay = false;
    if (mayWriteProject(UnsavedWord::Ask, this, &stay) != MayWrite::Yes)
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

MainWindow::EndSave MainWindow::saveQuietly()
{
    if (!g_pProject)
        return EndSave::NothingToSave;
    switch (mayWriteProject(UnsavedWord::Log)) {
    case MayWrite::Yes:
        break;
    case MayWrite::NothingToWrite:
        return EndSave::NothingToSave;
    case MayWrite::LeftUnsaved:
        return EndSave::LeftUnsaved;
    }
    const std::uint64_t replacedBefore = FileReplaceTotals().replaced;
    const int result = g_pProject->SaveKYRProject(QStringToWString(defaultProjectPath()));
    // Nobody may be there to read a box: the files that had to give way
    // are named in the log.
    for (const KYRMovedFile &moved : g_pProject->TakeNewlyMovedAside())
        qCWarning(lcShell) << "kept aside:" << QString::fromStdWString(moved.from) << "->"
                           << QString::fromStdWString(moved.to) << "reason" << moved.why;
    if (result != RC_OK)
        qCWarning(lcShell) << "the project could not be saved at the end:" << result;
    if (result != RC_OK)
        return EndSave::Failed;
    return FileReplaceTotals().replaced != replacedBefore ? EndSave::Saved : EndSave::HeldAlready;
}

void MainWindow::logEnd(EndSave saved, const char *what) const
{
    const char *said = "";
    switch (saved) {
    case EndSave::Saved:
        said = "the project saved";
        break;
    case EndSave::HeldAlready:
        said = "the project saved: its files held it already, nothing written";
        break;
    case EndSave::Failed:
        said = "the project not saved whole: a file could not be written";
        break;
    case EndSave::LeftUnsaved:
        said = "the project not saved: this program may not write its folder now (what it leaves unsaved is "
               "logged above)";
        break;
    case EndSave::NothingToSave:
        said = "nothing to save: this program may not write its folder now, and the run changed nothing a save "
               "would write";
        break;
    }
    qCDebug(lcShell).nospace() << what << ": operations stopped, " << said;
}

void MainWindow::endProgram()
{
    if (m_bEnding)
        return;
    m_bEnding = true;
    qCDebug(lcShell) << "ending: stopping every operation";
    stopEveryOperation([this] {
        const EndSave saved = saveQuietly();
        logEnd(saved, "ended");
        // Ends every event loop, a modal box's too; no close (and no second
        // save) follows.
        QCoreApplication::exit(saved == EndSave::Failed ? 1 : 0);
    });
}

bool MainWindow::saveForSessionEnd()
{
    if (m_bEnding)
        return true;
    QEventLoop wait;
    stopEveryOperation([&wait] { wait.quit(); });
    wait.exec();
    const EndSave saved = saveQuietly();
    logEnd(saved, "session ends");
    KYRThread::AllowAll();
    return saved != EndSave::Failed;
}
