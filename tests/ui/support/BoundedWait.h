#pragma once
// A wait for something the window does - a question, a window, a result -
// that ends after a bound of real time, with the events running meanwhile.
//
// QTRY_VERIFY and its kin count their bound in the pieces of time they wait,
// not in the time that passes: one piece that runs into the loop of a modal
// box the code under test shows lasts as long as that box stays open. A wait
// that keeps running into such boxes goes on far past its bound. This one
// reads the clock. (A box nobody answers at all is closed by the tests' own
// guard, UnansweredBoxes.cpp, which fails the test.)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <functional>

namespace uitest {

// Runs the events until done() holds or guardMs of real time have passed;
// whether done() held.
inline bool WaitUntil(const std::function<bool()> &done, int guardMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= guardMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

} // namespace uitest

// QVERIFY2 of a wait: fails, naming what did not come, once guardMs of real
// time have passed without it.
#define UITEST_WAIT_FOR(condition, guardMs, what)                                                               \
    QVERIFY2(uitest::WaitUntil([&]() -> bool { return bool(condition); }, (guardMs)),                           \
             qPrintable(QStringLiteral("after %1 ms still waiting for: %2").arg(guardMs).arg(QString(what))))
