// The window never waits on the processor: while a processor that has gone
// silent runs every exchange into its time-out, the GUI thread's event loop
// keeps turning (its largest pause stays under 100 ms), the window shows the
// operation's progress, and the result is shown once the time-out has
// passed. End to end through the program's own windows against the
// emulated processor, which is told to stay silent, in a network namespace
// of the test's own.
#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "ui/connection/startingLogo.h"
#include "ui/shell/KYRThread.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ProgressBarWgt.h"
#include "ui/support/AppFolder.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/EventLoopGap.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/ShownMainWindow.h"

#include "emulator/Emulator.h"
#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include "ui_startingLogo.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// The largest pause the event loop may take while the processor is silent.
constexpr qint64 kLargestGapMs = 100;
// Long enough for every time-out and retry of one operation.
constexpr int kOperationMs = 30000;

} // namespace

class ResponsivenessTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;
    std::unique_ptr<TestAppFolder> m_app;
    std::unique_ptr<emu::Emulator> m_emu;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<RecordingInformation> m_boxes;

    emu::Device &dev() { return m_emu->device(); }

    // The emulated KYR-T32, listening for the network broadcasts.
    void startProcessor()
    {
        m_emu = std::make_unique<emu::Emulator>(1);
        std::string error;
        QVERIFY2(dev().loadFixture(testsupport::fixturePath("emulator/zprocessor.txt"), &error), error.c_str());
        QVERIFY(m_emu->openUdp(kProcessorUdpPort) >= 0);
    }

    void silence() { dev().addFault(emu::Fault::silence().always()); }

    // A main window connected at start to the emulated processor.
    void connectedWindow()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        m_window = uitest::ShowMainWindow(m_app->path(), true);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning(), kOperationMs);
        QVERIFY(m_window->currentController() && m_window->currentController()->Connected);
    }

private slots:
    void initTestCase()
    {
        m_private = testsupport::enterPrivateNetwork({}, &m_why);
        // The protocol's own pauses are not what is measured; the time-outs are.
        SetSleepScalePercent(0);
    }

    void init()
    {
        m_app = std::make_unique<TestAppFolder>();
        QVERIFY(m_app->ok());
        m_boxes = std::make_unique<RecordingInformation>();
    }

    void cleanup()
    {
        if (m_window && m_window->workerRunning())
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning(), kOperationMs);
        m_window.reset();
        CloseTopLevelWindows();
        QTRY_COMPARE(KYRThread::LiveCount(), 0);
        m_emu.reset();
        JxKYRProject *project = g_pProject;
        delete project;
        m_boxes.reset();
        m_app.reset();
    }

    // The boot logo write: the dialog shows the transfer's progress and
    // refuses to close until the processor's silence has become the result.
    void logoWrite()
    {
        connectedWindow();
        JxKYRController *c = m_window->currentController();
        LogoLimits limits;
        std::vector<std::wstring> types;
        c->GetLogoLimits(limits, types);
        QVERIFY(!types.empty());
        const QString path = m_app->file(QStringLiteral("logo.") + QString::fromStdWString(types.front()));
        QImage picture(limits.Width, limits.Height, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        QVERIFY(picture.save(path));
        c->LogoPath = path.toStdWString();

        QPointer<startingLogo> dialog = new startingLogo(c, nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        silence();
        uitest::EventLoopGap gap;
        gap.start();
        QTest::mouseClick(dialog->form()->pushButton_save, Qt::LeftButton);
        QVERIFY(!dialog->isEnabled());
        QVERIFY(dialog->progressLine()->isVisible());
        QCOMPARE(dialog->progressLine()->textLabel()->text().trimmed(), QString::fromUtf8("设置Logo开机中，请等待..."));
        SaveArtifact(dialog, "responsive_logo_running");
        // A close while the write runs is refused.
        QVERIFY(!dialog->close());
        QCOMPARE(m_boxes->texts(), QStringList({QString::fromUtf8(kWorkerCloseBusyText)}));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isEnabled(), kOperationMs);
        const qint64 largest = gap.stop();
        qInfo("logo write: largest event-loop gap %lld ms over %d ticks", largest, gap.ticks());
        QVERIFY2(largest < kLargestGapMs, qPrintable(QString::number(largest)));
        QVERIFY(gap.ticks() > 50);   // the silence lasted its time-outs
        QVERIFY(dialog->progressLine()->isHidden());
        QCOMPARE(m_boxes->texts().size(), 2);
        QVERIFY2(m_boxes->texts().last().startsWith(QString::fromUtf8("设置Logo开机失败!")),
                 qPrintable(m_boxes->texts().last()));
        QVERIFY(dialog->close());
    }
};

QTEST_MAIN(ResponsivenessTest)
#include "responsiveness_test.moc"
