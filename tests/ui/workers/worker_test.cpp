// The worker thread and the owner pattern every window with a worker follows.
#include "JxCore/JxKYRController.h"
#include "ui/support/HeldWorker.h"
#include "ui/support/QuestionWatch.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/texts/StatusText.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/workers/WorkerOwner.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <mutex>
#include <stdexcept>

namespace {

// A controller whose LED screen write answers with a chosen code, or throws.
class ScriptedController : public JxKYRController
{
public:
    int answer = 0;
    int throwKind = 0;   // 1: a standard exception, 2: anything else
    std::atomic<int> calls{0};

    int SetLEDParas() override
    {
        ++calls;
        if (throwKind == 1)
            throw std::runtime_error("malformed model file");
        if (throwKind == 2)
            throw 42;
        return answer;
    }
};

// A worker's result handed to the GUI thread (queued, as an owner gets it),
// where a QSignalSpy records it: a spy on the worker itself would record in
// the worker's thread while the test reads it.
class ResultRelay : public QObject
{
    Q_OBJECT

public:
    explicit ResultRelay(KYRThread *worker)
    {
        connect(worker, &KYRThread::resultReady, this, &ResultRelay::resultReady, Qt::QueuedConnection);
    }

signals:
    void resultReady(ushort sendtype, int result);
};

int RunToResult(KYRThread *worker)
{
    const ResultRelay relay(worker);
    QSignalSpy ready(&relay, &ResultRelay::resultReady);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    if (!ready.wait(5000) && ready.isEmpty())
        return -12345;
    return ready.at(0).at(1).toInt();
}

// A window that runs workers the way every owner does.
class Owner : public QWidget
{
    Q_OBJECT

public:
    Owner()
    {
        auto *layout = new QVBoxLayout(this);
        status = new QLabel(QStringLiteral("idle"), this);
        progress = new ProgressBarWgt(this);
        layout->addWidget(status);
        layout->addWidget(progress);
        progress->hide();
        worker = new WorkerOwner(this, SLOT(slotTimeout()), progress, status);
    }

    QLabel *status;
    ProgressBarWgt *progress;
    WorkerOwner *worker;
    int polls = 0;
    QList<QPair<ushort, int>> results;
    // The result step ends with a notice and the window's close, as a
    // dialog's save does.
    bool closesOnResult = false;

protected:
    // The close of every window whose operation may be stopped.
    void closeEvent(QCloseEvent *event) override
    {
        if (worker->askToStopForClose(QStringLiteral("停止吗？")))
            event->ignore();
        else
            event->accept();
    }

public slots:
    void slotTimeout() { ++polls; }
    void threadResults(ushort sendtype, int result)
    {
        results.append({sendtype, result});
        worker->finish(result, OperationShortName(sendtype) + (result == 0 ? "成功!" : "失败!"));
        worker->done();
        if (closesOnResult)
            finishWithClose();
    }

public:
    void finishWithClose()
    {
        ShowInformation(this, QStringLiteral("完成"));
        close();
    }
};

} // namespace

class WorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void operations_data();
    void operations();
    void controllerOperation();
    void workerCatchesEverything();
    void pollReadsTheControllersProgress();
    void ownerPattern();
    void ownerGoneWhileWorkerRuns();
    void windowOperation();
    void windowOperationOwnerGone();
    void operationsTakeTurns();
    void sends();
    void closeStopsTheOperationBetweenExchanges();
    void questionWithdrawnWhenTheOperationEnds_data();
    void questionWithdrawnWhenTheOperationEnds();
    void endingStopsEveryWorkerButAFirmwareUpgrade();
};

void WorkerTest::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE(KYRThread::LiveCount(), 0);
}

// What a worker reports for a send type without a project or controller.
void WorkerTest::operations_data()
{
    QTest::addColumn<int>("sendType");
    QTest::addColumn<int>("result");
    QTest::newRow("0 without a project") << 0 << 5000;
    QTest::newRow("1 without a controller") << 1 << 5000;
    QTest::newRow("2 without a controller") << 2 << 5000;
    QTest::newRow("3 without a controller") << 3 << 5000;
    QTest::newRow("4 without a controller") << 4 << 5000;
    QTest::newRow("5 runs nothing") << 5 << 0;
    QTest::newRow("1000 runs nothing") << 1000 << 0;
}

void WorkerTest::operations()
{
    QFETCH(int, sendType);
    QFETCH(int, result);
    KYRThread *worker = sendType == 0 ? new KYRThread(static_cast<JxKYRProject *>(nullptr), 0)
                                      : new KYRThread(static_cast<JxKYRController *>(nullptr),
                                                      static_cast<uint16_t>(sendType), QStringLiteral("/no/file.kyr"));
    QCOMPARE(worker->GetSendType(), sendType);
    const ResultRelay relay(worker);
    QSignalSpy ready(&relay, &ResultRelay::resultReady);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    QPointer<KYRThread> alive(worker);
    worker->start();
    QVERIFY(ready.wait(5000) || ready.count() == 1);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.at(0).at(0).value<ushort>(), static_cast<ushort>(sendType));
    QCOMPARE(ready.at(0).at(1).toInt(), result);
    QTRY_VERIFY(alive.isNull());   // it deletes itself after it has finished
}

void WorkerTest::controllerOperation()
{
    ScriptedController controller;
    controller.answer = 1234;
    QCOMPARE(RunToResult(new KYRThread(&controller, SENDTYPE_SET_LED_SCREEN)), 1234);
    QCOMPARE(controller.calls.load(), 1);
    // A send type outside the table touches no device.
    QCOMPARE(RunToResult(new KYRThread(&controller, 9)), 0);
    QCOMPARE(controller.calls.load(), 1);
}

void WorkerTest::workerCatchesEverything()
{
    ScriptedController controller;
    for (int kind : {1, 2}) {
        controller.throwKind = kind;
        QCOMPARE(RunToResult(new KYRThread(&controller, SENDTYPE_SET_LED_SCREEN)), RC_WORKER_EXCEPTION);
    }
    QCOMPARE(controller.calls.load(), 2);
}

void WorkerTest::pollReadsTheControllersProgress()
{
    Owner owner;
    ScriptedController controller;
    controller.Progress.percent.store(42.9f);
    controller.Progress.speed.store(0.5f);
    controller.Progress.stage.store(STEP_READ_MODE_PARAMS);
    controller.Progress.stepArg.store(0);
    owner.worker->poll(&controller);
    QVERIFY(!owner.progress->isHidden());
    QCOMPARE(owner.progress->value(), 42);
    QCOMPARE(owner.progress->percentLabel()->text(), QStringLiteral("42%"));
    QCOMPARE(owner.progress->speedLabel()->text(), QStringLiteral("512.00kb/s"));
    QCOMPARE(owner.progress->textLabel()->text(), QStringLiteral("  读取当前模式参数中，请等待..."));

    controller.Progress.stage.store(STEP_UPGRADE_PART);
    controller.Progress.stepArg.store(9);
    owner.worker->poll(&controller);
    QCOMPARE(owner.progress->textLabel()->text(), QStringLiteral("  升级固件程序(Font字库)中，请等待..."));
}

void WorkerTest::ownerPattern()
{
    RecordingInformation boxes;
    Owner owner;
    owner.show();
    QSignalSpy idle(&WorkerActivity::instance(), &WorkerActivity::becameIdle);
    QVERIFY(!owner.worker->running());
    QCOMPARE(owner.worker->timer()->parent(), &owner);

    auto *worker = new uitest::HeldWorker(SENDTYPE_QUERY_PARAMS, 7002);
    QPointer<KYRThread> alive(worker);
    owner.worker->start(worker, &owner, SLOT(threadResults(ushort, int)));

    QVERIFY(owner.worker->running());
    QVERIFY(!owner.isEnabled());
    QVERIFY(owner.status->isHidden());
    QVERIFY(!owner.progress->isHidden());
    QCOMPARE(owner.progress->textLabel()->text(), QStringLiteral("  "));
    QVERIFY(owner.worker->timer()->isActive());
    QCOMPARE(owner.worker->timer()->interval(), 250);
    QCOMPARE(WorkerActivity::instance().busyOwners(), 1);
    QTRY_VERIFY(owner.polls >= 1);

    // A second start and a close are refused while it runs.
    QVERIFY(owner.worker->refuseWhileRunning(QStringLiteral("正在通讯中，请稍后再试！")));
    QVERIFY(owner.worker->refuseClose(QStringLiteral("正在通讯中，无法关闭当前页面!")));
    QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("正在通讯中，请稍后再试！"),
                                         QStringLiteral("正在通讯中，无法关闭当前页面!")}));
    QCOMPARE(boxes.shown.at(0).title, QStringLiteral("提示"));
    QVERIFY(boxes.shown.at(0).parent == nullptr);

    // Polls show the stage of the running operation.
    owner.worker->showProgress(37.9f, 0.0f, 0, 0);
    QCOMPARE(owner.progress->value(), 37);
    QCOMPARE(owner.progress->percentLabel()->text(), QStringLiteral("37%"));
    QCOMPARE(owner.progress->textLabel()->text(), QStringLiteral("  查询视频处理器参数中，请等待..."));
    owner.worker->showProgress(0.0f, 5.0f, 0x804, 3);
    QVERIFY(owner.progress->percentLabel()->isHidden());
    QVERIFY(owner.progress->speedLabel()->isHidden());
    QCOMPARE(owner.progress->textLabel()->text(), QStringLiteral("  读取用户模式3参数中，请等待..."));
    owner.worker->showProgress(50.0f, 0.0f, 14, 0);
    QCOMPARE(owner.progress->textLabel()->text(), QStringLiteral("  "));
    owner.worker->poll(nullptr);   // no controller: nothing happens

    worker->release.release();
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(owner.results.at(0).first, static_cast<ushort>(SENDTYPE_QUERY_PARAMS));
    QCOMPARE(owner.results.at(0).second, 7002);
    QVERIFY(owner.isEnabled());
    QVERIFY(!owner.worker->running());
    QVERIFY(!owner.worker->timer()->isActive());
    QVERIFY(owner.progress->isHidden());
    QVERIFY(!owner.status->isHidden());
    QCOMPARE(owner.status->text(), QStringLiteral("查询视频处理器参数失败!"));
    QCOMPARE(idle.count(), 1);
    QCOMPARE(WorkerActivity::instance().busyOwners(), 0);
    QTRY_VERIFY(alive.isNull());

    QVERIFY(!owner.worker->refuseWhileRunning(QStringLiteral("x")));
    QCOMPARE(boxes.shown.size(), 2);
}

void WorkerTest::ownerGoneWhileWorkerRuns()
{
    auto *owner = new Owner;
    auto *worker = new uitest::HeldWorker(SENDTYPE_SET_PARAMS);
    QPointer<KYRThread> alive(worker);
    owner->worker->start(worker, owner, SLOT(threadResults(ushort, int)));
    QCOMPARE(WorkerActivity::instance().busyOwners(), 1);
    delete owner;
    QCOMPARE(WorkerActivity::instance().busyOwners(), 0);
    worker->release.release();
    QTRY_VERIFY(alive.isNull());
}

// A single device operation of a window: run on the worker with the whole
// pattern, its result handed to the window in the GUI thread.
void WorkerTest::windowOperation()
{
    RecordingInformation boxes;
    Owner owner;
    owner.show();
    ScriptedController controller;
    controller.Progress.stage.store(STEP_OPERATION);
    QSemaphore release;
    QSignalSpy painter(owner.worker, &WorkerOwner::stopPainterRequested);
    std::atomic<bool> onWorkerThread{false};
    QList<int> results;
    QThread *gui = QThread::currentThread();
    // What the line said before; this operation's result step shows nothing.
    ShowStatusText(owner.status, QStringLiteral("设置画面布局成功!"), true);
    const QString before = owner.status->styleSheet();
    owner.worker->run(
        &controller, QStringLiteral("设置画面布局"),
        [&] {
            onWorkerThread = QThread::currentThread() != gui;
            release.acquire();
            return 7107;
        },
        [&](int result) {
            QVERIFY(QThread::currentThread() == gui);
            QVERIFY(owner.isEnabled());   // enabled before the window shows the result
            results << result;
        });
    QVERIFY(owner.worker->running());
    QVERIFY(!owner.isEnabled());
    QCOMPARE(painter.count(), 1);
    QCOMPARE(painter.at(0).at(0).toBool(), true);
    // The line names the operation at once, and every poll after (stage 0).
    QCOMPARE(owner.progress->textLabel()->text(), QStringLiteral("  设置画面布局中，请等待..."));
    QVERIFY(!owner.progress->isHidden());
    QVERIFY(owner.status->isHidden());
    owner.worker->poll(&controller);
    QCOMPARE(owner.progress->textLabel()->text(), QStringLiteral("  设置画面布局中，请等待..."));
    controller.Progress.stage.store(STEP_WRITE_LOGO);
    owner.worker->poll(&controller);
    QCOMPARE(owner.progress->textLabel()->text(), QStringLiteral("  写入LOGO图片文件中，请等待..."));
    QVERIFY(owner.worker->refuseWhileRunning(QStringLiteral("正在通讯中，请稍后再试！")));
    QCOMPARE(boxes.shown.size(), 1);

    // The worker's thread ends before the GUI thread takes its result: the
    // operation runs until its result step, as the disabled window says.
    QPointer<KYRThread> thread = owner.worker->worker();
    QVERIFY(thread);
    release.release();
    QVERIFY(thread->wait(10000));
    QVERIFY(results.isEmpty());
    QVERIFY(owner.worker->running());
    QVERIFY(!owner.isEnabled());
    QTRY_COMPARE(results, QList<int>{7107});
    QVERIFY(onWorkerThread);
    QVERIFY(owner.isEnabled());
    QVERIFY(!owner.worker->running());
    QVERIFY(!owner.worker->timer()->isActive());
    QVERIFY(owner.progress->isHidden());
    QVERIFY(!owner.status->isHidden());
    // The earlier success stays as it was shown: a failure that the result
    // step does not report never turns an old text red.
    QCOMPARE(owner.status->text(), QStringLiteral("设置画面布局成功!"));
    QCOMPARE(owner.status->styleSheet(), before);
    QCOMPARE(painter.count(), 2);
    QCOMPARE(painter.at(1).at(0).toBool(), false);
    QCOMPARE(WorkerActivity::instance().busyOwners(), 0);
    // A throwing operation is a result like any other.
    owner.worker->run(nullptr, QStringLiteral("x"), []() -> int { throw std::runtime_error("bad"); },
                      [&](int result) { results << result; });
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(results.last(), RC_WORKER_EXCEPTION);
}

void WorkerTest::windowOperationOwnerGone()
{
    auto *owner = new Owner;
    QSemaphore release;
    bool called = false;
    owner->worker->run(
        nullptr, QStringLiteral("x"),
        [&] {
            release.acquire();
            return 0;
        },
        [&](int) { called = true; });
    delete owner;
    release.release();
    QTRY_COMPARE(KYRThread::LiveCount(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

// Two windows' operations never reach the processor at once: the second
// waits, its window showing its progress, until the first has ended; one
// whose window went before its turn came never runs.
void WorkerTest::operationsTakeTurns()
{
    Owner first, second, gone;
    std::mutex guard;
    QStringList order;
    const auto note = [&](const char *what) {
        const std::lock_guard<std::mutex> lock(guard);
        order << QString::fromLatin1(what);
    };
    const auto noted = [&] {
        const std::lock_guard<std::mutex> lock(guard);
        return order;
    };
    QSemaphore release;
    first.worker->run(
        nullptr, QStringLiteral("first"),
        [&] {
            note("first begins");
            release.acquire();
            note("first ends");
            return 0;
        },
        nullptr);
    QTRY_COMPARE(noted(), QStringList{"first begins"});
    second.worker->run(nullptr, QStringLiteral("second"), [&] { note("second"); return 0; }, nullptr);
    auto *owner = new Owner;
    std::atomic<bool> ranWithoutOwner{false};
    owner->worker->run(nullptr, QStringLiteral("gone"), [&] { ranWithoutOwner = true; return 0; }, nullptr);
    QSemaphore lastBegun;
    Owner last;
    last.worker->run(
        nullptr, QStringLiteral("last"),
        [&] {
            note("last");
            lastBegun.release();
            return 0;
        },
        nullptr);
    QVERIFY(second.worker->running());
    QVERIFY(!second.isEnabled());
    QCOMPARE(second.progress->textLabel()->text(), QStringLiteral("  second中，请等待..."));
    QTest::qWait(100);
    QCOMPARE(noted(), QStringList{"first begins"});
    delete owner;

    // The turns run on without the GUI thread: until the last one has
    // begun, no event is handled here (a busy machine may hand the GUI
    // thread no time meanwhile), so the gone owner's worker is not deleted
    // yet. Its turn, between the second's and the last's, must not begin.
    release.release();
    QVERIFY(lastBegun.tryAcquire(1, 60000));
    QVERIFY(!ranWithoutOwner);
    QTRY_VERIFY(!first.worker->running() && !second.worker->running() && !last.worker->running());
    QCOMPARE(noted(), (QStringList{"first begins", "first ends", "second", "last"}));
    QTRY_COMPARE(KYRThread::LiveCount(), 0);
    QVERIFY(!ranWithoutOwner);
}

// Sends run one after another in the order given, with the window enabled
// and the send's label in the progress line; a send prepares when its turn
// comes (one with nothing to send ends there), waits while a window's
// worker runs, and its result is handled before another window's
// operation reaches the processor.
void WorkerTest::sends()
{
    Owner owner, other;
    owner.show();
    QStringList steps;
    QSemaphore release;
    std::atomic<bool> otherBegan{false};
    bool otherHadBegunAtResult = true;
    const auto send = [&](const QString &name, bool toSend, bool hold) {
        DeviceSend s;
        s.label = QStringLiteral("设置") + name;
        s.prepare = [&steps, name, toSend] {
            steps << name + QStringLiteral(" prepared");
            return toSend;
        };
        s.operation = [&release, hold] {
            if (hold)
                release.acquire();
            return 0;
        };
        s.then = [&, name](int result) {
            steps << name + QStringLiteral(" answered ") + QString::number(result);
            if (name == QStringLiteral("A"))
                otherHadBegunAtResult = otherBegan;
        };
        owner.worker->send(std::move(s));
    };
    send(QStringLiteral("A"), true, true);
    // Nothing ahead of it: prepared at once, on its way.
    QCOMPARE(steps, QStringList{"A prepared"});
    QVERIFY(owner.worker->sending());
    QVERIFY(!owner.worker->running());
    QVERIFY(owner.isEnabled());
    QVERIFY(!owner.progress->isHidden());
    QVERIFY(owner.status->isHidden());
    QCOMPARE(owner.progress->textLabel()->text(), QStringLiteral("  设置A中，请等待..."));
    send(QStringLiteral("B"), false, false);
    send(QStringLiteral("C"), true, false);
    QCOMPARE(steps, QStringList{"A prepared"});
    // Another window's operation started meanwhile takes its turn after A's
    // result.
    other.worker->run(nullptr, QStringLiteral("other"), [&] { otherBegan = true; return 0; }, nullptr);

    release.release();
    QTRY_VERIFY(!owner.worker->sending() && !other.worker->running());
    QCOMPARE(steps, (QStringList{"A prepared", "A answered 0", "B prepared", "C prepared", "C answered 0"}));
    QVERIFY(!otherHadBegunAtResult);
    QVERIFY(otherBegan);
    QVERIFY(owner.progress->isHidden());
    QVERIFY(!owner.status->isHidden());

    // While a window's worker runs, a send waits for its result.
    steps.clear();
    other.worker->run(nullptr, QStringLiteral("other"), [&] { release.acquire(); return 0; }, nullptr);
    send(QStringLiteral("D"), true, false);
    QVERIFY(steps.isEmpty());
    QVERIFY(owner.worker->sending());
    // A close of the owner is refused meanwhile.
    RecordingInformation boxes;
    QVERIFY(owner.worker->refuseClose(QStringLiteral("正在通讯中，无法关闭当前页面!")));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("正在通讯中，无法关闭当前页面!")});
    release.release();
    QTRY_COMPARE(steps, (QStringList{"D prepared", "D answered 0"}));
    QVERIFY(!owner.worker->busy());
    QVERIFY(!owner.worker->refuseClose(QStringLiteral("x")));
}

// A close answered 确定 while an operation of many exchanges runs: it ends at
// the next exchange with RC_OPERATION_STOPPED, its result step runs without
// showing a box, a send still waiting goes without sending, and the window
// closes once nothing runs.
void WorkerTest::closeStopsTheOperationBetweenExchanges()
{
    RecordingInformation boxes;
    Owner owner;
    owner.show();
    std::atomic<int> exchanges{0};
    QSemaphore begun;
    QList<int> results;
    owner.worker->run(
        nullptr, QStringLiteral("读取"),
        [&] {
            for (int i = 0; i < 100000; ++i) {
                // Every exchange passes the gate right before it would send.
                if (const int gate = BeginExchange())
                    return gate;
                ++exchanges;
                if (i == 2)
                    begun.release();
                QThread::msleep(2);
            }
            return 0;
        },
        [&](int result) {
            results << result;
            ShowInformation(&owner, QStringLiteral("读取失败!"));
        });
    bool sent = false;
    QList<int> sendResults;
    DeviceSend waiting;
    waiting.label = QStringLiteral("发送");
    waiting.operation = [&sent] {
        sent = true;
        return 0;
    };
    waiting.then = [&sendResults](int result) { sendResults << result; };
    owner.worker->send(std::move(waiting));
    QVERIFY(begun.tryAcquire(1, 5000));
    {
        RecordingConfirmation stop(true);
        QVERIFY(!owner.close());
        QCOMPARE(stop.asked.size(), 1);
        QCOMPARE(stop.asked.at(0).text, QStringLiteral("停止吗？"));
    }
    const int atTheStop = exchanges;
    QTRY_VERIFY(!owner.isVisible());
    QVERIFY(exchanges <= atTheStop + 1);
    QCOMPARE(results, QList<int>{RC_OPERATION_STOPPED});
    QCOMPARE(sendResults, QList<int>{RC_OPERATION_STOPPED});
    QVERIFY(!sent);
    QVERIFY(boxes.texts().isEmpty());
}

// The close's question, open when the operation ends: the program takes it
// back, and the result step then runs as it would have without it (after
// the close that asked has returned): its notice stands alone and the close
// it makes closes the window, once. The same for an operation the owner
// runs and for a worker started with a result slot of the window.
void WorkerTest::questionWithdrawnWhenTheOperationEnds_data()
{
    QTest::addColumn<bool>("resultSlot");
    QTest::newRow("run") << false;
    QTest::newRow("start") << true;
}

void WorkerTest::questionWithdrawnWhenTheOperationEnds()
{
    QFETCH(bool, resultSlot);
    QStringList log;
    uitest::NoticeLog notices(log);
    Owner owner;
    owner.show();
    int hidden = 0;
    uitest::HideCount count(hidden);
    owner.installEventFilter(&count);

    QSemaphore gate;
    if (resultSlot) {
        auto *worker = new uitest::HeldWorker(SENDTYPE_QUERY_PARAMS, 0);
        owner.closesOnResult = true;
        owner.worker->start(worker, &owner, SLOT(threadResults(ushort, int)));
        QSemaphore *release = &worker->release;
        uitest::QuestionWatch watch(QStringLiteral("停止吗？"), log, [release] { release->release(); }, 30000);
        QVERIFY(!owner.close());
        QTRY_VERIFY(!owner.isVisible());
        QCOMPARE(owner.results.size(), 1);
    } else {
        int ran = 0;
        owner.worker->run(
            nullptr, QStringLiteral("读取"),
            [&gate] {
                gate.acquire();
                return 0;
            },
            [&](int) {
                ++ran;
                owner.finishWithClose();
            });
        uitest::QuestionWatch watch(QStringLiteral("停止吗？"), log, [&gate] { gate.release(); }, 30000);
        QVERIFY(!owner.close());
        QTRY_VERIFY(!owner.isVisible());
        QCOMPARE(ran, 1);
    }
    QCOMPARE(log, (QStringList{uitest::QuestionWatch::shownEntry(), uitest::QuestionWatch::goneEntry(),
                               QStringLiteral("完成")}));
    QCOMPARE(hidden, 1);
    QVERIFY(!owner.worker->busy());
}

// The program's end stops every worker there is and every one made after,
// except a firmware upgrade, which would leave a processor that no longer
// starts; after a session end that did not end the program, workers run
// again.
void WorkerTest::endingStopsEveryWorkerButAFirmwareUpgrade()
{
    KYRThread read(static_cast<JxKYRController *>(nullptr), SENDTYPE_QUERY_PARAMS);
    KYRThread upgrade(static_cast<JxKYRController *>(nullptr), SENDTYPE_UPGRADE_FIRMWARE, QStringLiteral("a.kyr"));
    KYRThread::StopAll();
    KYRThread later(QStringLiteral("later"), [] { return 0; });
    KYRThread laterUpgrade(static_cast<JxKYRController *>(nullptr), SENDTYPE_UPGRADE_FIRMWARE, QString());
    const bool stopped[] = {read.stopRequested(), upgrade.stopRequested(), later.stopRequested(),
                            laterUpgrade.stopRequested()};
    KYRThread::AllowAll();
    KYRThread again(QStringLiteral("again"), [] { return 0; });
    QCOMPARE(stopped[0], true);
    QCOMPARE(stopped[1], false);
    QCOMPARE(stopped[2], true);
    QCOMPARE(stopped[3], false);
    QVERIFY(!again.stopRequested());
    QCOMPARE(RunToResult(new KYRThread(QStringLiteral("runs"), [] { return 7; })), 7);
}

QTEST_MAIN(WorkerTest)
#include "worker_test.moc"
