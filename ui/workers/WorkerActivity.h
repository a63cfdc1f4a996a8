#pragma once

#include "ui/texts/OperationTexts.h"

#include <QObject>
#include <QString>

class QWidget;

// Counts the owners, in every window, whose worker runs, and the sends that
// run: views that share a controller with a running worker wait for
// becameIdle before they rebuild.
class WorkerActivity : public QObject
{
    Q_OBJECT

public:
    static WorkerActivity &instance();
    // Owners whose worker runs, and sends that run.
    int busyOwners() const { return m_nBusy; }
    // Of those, the sends.
    int sendsRunning() const { return m_nSends; }

signals:
    void becameIdle();
    // An operation of owner's window (label names it) ended with a result
    // that says the processor cannot be reached (LinkIsGone): the main
    // window shows it not connected.
    void processorLost(QWidget *owner, const QString &label, int result);
    // An operation of owner's window was stopped before its end (at a
    // close, or at the program's end): the main window says what it did
    // and what it did not, and stops showing values it did not read back.
    void operationStopped(QWidget *owner, const StoppedOperation &op);

private:
    friend class WorkerOwner;
    void enter(bool send = false);
    void leave(bool send = false);

    int m_nBusy = 0;
    int m_nSends = 0;
};
