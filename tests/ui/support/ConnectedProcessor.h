#pragma once
// The processor behind a window under test: a fourth-family controller of a
// model in the test's catalogue, connected over TCP to an emulator (whose
// main unit the test makes report that model's device type). And the end of
// a window test.

#include "JxCore/JxZController.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/workers/WorkerOwner.h"

#include "emulator/Emulator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <memory>

// tcp: a TCP link the emulator opened (Emulator::openTcp).
inline std::unique_ptr<JxZController> ConnectedZController(emu::Emulator &emulator, int tcp, uint16_t type)
{
    auto controller = std::make_unique<JxZController>(type, 0, true);
    controller->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
    controller->NetLocalIP = L"0.0.0.0";
    controller->net->ip = L"127.0.0.1";
    controller->net->port = emulator.port(tcp);
    controller->Connected = true;
    return controller;
}

// The visible top-level window of type W, or null.
template <typename W>
W *OpenTopLevel()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<W *>(top); w && w->isVisible())
            return w;
    return nullptr;
}

// Lets queued calls and deleteLater run, a few rounds deep.
inline void SettleEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Lets every worker a window started run to its end and its result reach
// the window (a device operation of a window runs on a worker); false when
// one still runs after timeoutMs.
inline bool FinishWorkers(int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    // A queued call may start a worker, and a result the next one (a
    // re-read, then the save): settled until none is left.
    do {
        while (KYRThread::LiveCount() > 0 && clock.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        SettleEvents();
    } while (KYRThread::LiveCount() > 0 && clock.elapsed() < timeoutMs);
    // The caller's check fails then; this says what did not come.
    if (KYRThread::LiveCount() > 0)
        qWarning("%d workers had not reported after %d ms", KYRThread::LiveCount(), timeoutMs);
    return KYRThread::LiveCount() == 0;
}

// A click, and the device operation it started (on a worker) run to its
// result.
inline void ClickAndFinish(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(FinishWorkers());
}

// Closes every window a test left open and lets those that delete themselves go.
// A window whose close still had a device operation to run (a new crop
// cancelled, say) closes once that has ended: the workers are finished
// before the controllers they use may go.
inline void CloseTopLevelWindows()
{
    {
        // A window still talking to the processor asks whether to stop:
        // answered 取消, it goes on and is closed again below.
        RecordingConfirmation keepGoing(false);
        for (QWidget *top : QApplication::topLevelWidgets())
            top->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (KYRThread::LiveCount() == 0)
        return;
    FinishWorkers();
    for (QWidget *top : QApplication::topLevelWidgets())
        top->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
