// One owner per record: from its start until the GUI thread takes its
// result, a worker holds the records it works on. A canvas of that
// controller holds its picture meanwhile, the owner's result step finds the
// records back, a send is a running worker like any other, and a read of
// held records ends a test program with the reader named (every test
// program of the user interface has the checks on).
#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/support/HeldWorker.h"
#include "ui/workers/RecordOwnership.h"
#include "ui/workers/WorkerOwner.h"

#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

namespace {

// A window with a worker owner, as the popups make theirs.
struct Window
{
    QWidget widget;
    WorkerOwner *worker = new WorkerOwner(&widget, nullptr, nullptr, nullptr);
};

// A send of controller that lasts until release, and notes its steps.
DeviceSend HeldSend(JxKYRController *controller, QSemaphore &release, QStringList &steps, const QString &name)
{
    DeviceSend send;
    send.label = name;
    send.controller = controller;
    send.prepare = [&steps, name] {
        steps << name + QStringLiteral(" prepared");
        return true;
    };
    send.operation = [&release] {
        release.acquire();
        return 0;
    };
    send.then = [&steps, name, controller](int) {
        steps << name + (controller->RecordOwner.WithWorker() ? QStringLiteral(" answered, held")
                                                              : QStringLiteral(" answered"));
    };
    return send;
}

} // namespace

class RecordOwnerTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QTRY_COMPARE(KYRThread::LiveCount(), 0); }

    // A window's operation: its controller's canvases hold (a paint then
    // reads nothing of the records) until the result, and the result step
    // finds the records the GUI thread's again; a canvas of another
    // controller goes on as before.
    void operationHoldsItsRecordsToTheResult()
    {
        JxKYRController controller, other;
        CustomWidget canvas(&controller, 256, 256), otherCanvas(&other, 256, 256);
        for (CustomWidget *c : {&canvas, &otherCanvas}) {
            c->setLedSize(1920, 1080, 10);
            c->addWindow(0, 0, 960, 540, 0, 0, QColor(), QStringLiteral("1"));
            c->show();
        }
        Window window;
        QSemaphore release;
        bool heldInResultStep = true;
        bool answered = false;
        window.worker->run(
            &controller, QStringLiteral("x"),
            [&] {
                release.acquire();
                return 0;
            },
            [&](int) {
                heldInResultStep = controller.RecordOwner.WithWorker() || canvas.isHeld();
                answered = true;
            });
        QCOMPARE(controller.RecordOwner.Workers(), 1);
        QVERIFY(canvas.isHeld());
        QVERIFY(!otherCanvas.isHeld() && !other.RecordOwner.WithWorker());
        canvas.repaint();
        otherCanvas.repaint();
        release.release();
        QTRY_VERIFY(answered);
        QVERIFY(!heldInResultStep);
        QVERIFY(!canvas.isHeld());
    }

    // A connect holds the project and the controller current at its start
    // until its result; a retired controller a worker holds is not freed.
    void connectHoldsTheProject()
    {
        JxKYRProject project;
        JxKYRController *current = project.GetCurController();
        QVERIFY(current);
        Window window;
        auto *worker = new uitest::HeldWorker(&project, SENDTYPE_SEARCH_DEVICES);
        QSignalSpy results(worker, &KYRThread::resultReady);
        window.worker->start(worker, nullptr, nullptr);
        QVERIFY(project.RecordOwner.WithWorker());
        QVERIFY(current->RecordOwner.WithWorker());
        std::wstring id;
        project.AddKYR(id, L"second", std::wstring(), std::wstring(), KYR_COMM_NETWORK, KYR_NET_UDP);
        project.RemoveKYR(project.GetItems().front()->id);
        project.ReleaseRetiredControllers();
        QCOMPARE(project.GetRetiredCount(), std::size_t(1));
        worker->release.release();
        QTRY_COMPARE(results.count(), 1);
        QTRY_VERIFY(!project.RecordOwner.WithWorker());
        QVERIFY(!current->RecordOwner.WithWorker());
        project.ReleaseRetiredControllers();
        QCOMPARE(project.GetRetiredCount(), std::size_t(0));
        window.worker->done();
    }

    // A send is a running worker: it holds its controller, counts for
    // every window, and another window's send prepares only after its
    // result has been handled (with the records back).
    void sendsAreRunningWorkers()
    {
        JxKYRController controller;
        Window first, second;
        QSemaphore release;
        QStringList steps;
        QSignalSpy idle(&WorkerActivity::instance(), &WorkerActivity::becameIdle);
        first.worker->send(HeldSend(&controller, release, steps, QStringLiteral("A")));
        QCOMPARE(steps, QStringList{"A prepared"});
        QVERIFY(controller.RecordOwner.WithWorker());
        QCOMPARE(WorkerActivity::instance().busyOwners(), 1);
        QCOMPARE(WorkerActivity::instance().sendsRunning(), 1);
        second.worker->send(HeldSend(&controller, release, steps, QStringLiteral("B")));
        QTest::qWait(50);
        QCOMPARE(steps, QStringList{"A prepared"});
        release.release(2);
        QTRY_COMPARE(steps, (QStringList{"A prepared", "A answered", "B prepared", "B answered"}));
        QTRY_VERIFY(!second.worker->busy());
        QVERIFY(!controller.RecordOwner.WithWorker());
        QCOMPARE(WorkerActivity::instance().busyOwners(), 0);
        QCOMPARE(WorkerActivity::instance().sendsRunning(), 0);
        QVERIFY(idle.count() >= 1);
    }

    // With the checks on, a read of records a worker holds ends the program
    // at once and names the reader (run in a program of its own).
    void readingHeldRecordsFailsLoudly()
    {
        QVERIFY(RecordOwnership::checked());
        if (qEnvironmentVariableIsSet("KYR_READ_HELD_RECORDS")) {
            JxKYRController controller;
            RecordOwnership::handToWorker(&controller);
            RecordOwnership::requireGuiOwns(&controller, "the test's reader");
            QFAIL("the read went through");
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KYR_READ_HELD_RECORDS"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("readingHeldRecordsFailsLoudly")});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("one owner per record: the test's reader read the records of a "
                                                "controller while 1 worker operation(s) held them")),
                 qPrintable(output));
        QVERIFY(!output.contains(QStringLiteral("the read went through")));
    }
};

QTEST_MAIN(RecordOwnerTest)
#include "recordowner_test.moc"
