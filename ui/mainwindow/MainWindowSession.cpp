// The main window's end without the operator: a signal asks the program to
// end, or the desktop session ends. Either runs what the window's close runs
// (any operation stopped at its next exchange, the project saved), without a
// question, since nobody may be there to answer it. And what a program that
// runs unguarded does where the others save: it tells what it leaves
// unsaved, or saves after all once it can own its folder.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/Logging.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/mainwindow/ProgramFolder.h"
#include "ui/texts/OperationTexts.h"
#include "ui/workers/WorkerOwner.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <exception>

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

QByteArray MainWindow::recordsDigest() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!g_pProject)
        return hash.result();
    auto add = [&hash](const QByteArray &bytes) {
        const qint64 size = bytes.size();
        hash.addData(reinterpret_cast<const char *>(&size), sizeof size);
        hash.addData(bytes);
    };
    // What a save writes of each item, in the list's order: its id and
    // name (the project file) and its controller file.
    for (const auto &item : g_pProject->GetItems()) {
        add(WStringToQString(item->id).toUtf8());
        add(WStringToQString(item->custname).toUtf8());
        try {
            add(QByteArray::fromStdString(item->controller->FileBytes()));
        } catch (const std::exception &) {
            add(QByteArrayLiteral("\0no file"));
        }
    }
    return hash.result();
}

bool MainWindow::mayWriteProject(UnsavedWord word, QWidget *parent, bool *stay)
{
    if (stay)
        *stay = false;
    if (projectSaved())
        return true;
    if (!g_pProject || recordsDigest() == m_loadedRecords)
        return false;
    // The folder may have become writable, or its owner may have gone,
    // since the start: then what a guarded program saves is saved.
    if (m_options.folder && m_options.folder->ownFolderNow()) {
        m_options.saveProject = true;
        return true;
    }
    const QString folder = m_options.folder && !m_options.folder->unguardedFolder().isEmpty()
                               ? m_options.folder->unguardedFolder()
                               : QFileInfo(defaultProjectPath()).path();
    const QString text = UnsavedAtCloseNotice(folder, m_options.folder ? m_options.folder->unguardedWhy() : QString());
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
    return false;
}

bool MainWindow::saveQuietly()
{
    if (!g_pProject || !mayWriteProject(UnsavedWord::Log))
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
