// The main window's end without the operator: a signal asks the program to
// end, or the desktop session ends. Either runs what the window's close runs
// (any operation stopped at its next exchange, the project saved), without a
// question, since nobody may be there to answer it.

#include "ui/shell/MainWindow.h"

#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/shell/AppStartup.h"
#include "ui/shell/KYRThread.h"
#include "ui/shell/Logging.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// How often the end looks whether the workers have gone.
constexpr int kWorkerPollMs = 20;

} // namespace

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

bool MainWindow::saveQuietly()
{
    if (!g_pProject || !projectSaved())
        return true;
    const int result = g_pProject->SaveKYRProject(QStringToWString(defaultProjectPath()));
    // Nobody may be there to read a box: the files that had to give way
    // are named in the log.
    for (const KYRMovedFile &moved : g_pProject->TakeNewlyMovedAside())
        qCWarning(lcShell) << "kept aside:" << QString::fromStdWString(moved.from) << "->"
                           << QString::fromStdWString(moved.to) << "reason" << moved.why;
    if (result != RC_OK)
        qCWarning(lcShell) << "the project could not be saved at the end:" << result;
    return result == RC_OK;
}

void MainWindow::endProgram()
{
    if (m_bEnding)
        return;
    m_bEnding = true;
    qCDebug(lcShell) << "ending: operations stopped, then the project saved";
    stopEveryOperation([this] {
        const int status = saveQuietly() ? 0 : 1;
        // Ends every event loop, a modal box's too; no close (and no second
        // save) follows.
        QCoreApplication::exit(status);
    });
}

bool MainWindow::saveForSessionEnd()
{
    if (m_bEnding)
        return true;
    QEventLoop wait;
    stopEveryOperation([&wait] { wait.quit(); });
    wait.exec();
    const bool saved = saveQuietly();
    KYRThread::AllowAll();
    return saved;
}
