#pragma once
// What the tests of the main window as the program starts it share: a
// network of the test's own (the start-up connect broadcasts there), an
// application folder of each test's own holding the shipped catalogue, the
// emulated KYR-T32 that answers the broadcasts, the window, and every notice
// it would have shown (none blocks a test). A test class derives from it and
// calls these from its own initTestCase, init, cleanup and test functions.

#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/support/AppFolder.h"
#include "ui/support/BoundedWait.h"
#include "ui/support/BroadcastProcessor.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/ShownMainWindow.h"
#include "ui/workers/WorkerOwner.h"

#include "emulator/Emulator.h"
#include "support/PrivateNetwork.h"

#include "ui_MainWindow.h"

#include <QObject>
#include <QtTest>

#include <memory>
#include <string>

namespace uitest {

// Long enough for every time-out and retry of one operation of the window.
constexpr int kWindowOperationMs = 30000;

class StartedWindowTest : public QObject
{
protected:
    bool m_private = false;
    std::string m_why;
    std::unique_ptr<TestAppFolder> m_app;
    std::unique_ptr<emu::Emulator> m_emu;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<RecordingInformation> m_boxes;

    emu::Device &dev() { return m_emu->device(); }
    Ui::MainWindow *ui() const { return m_window->form(); }

    // For initTestCase: the network of the test's own, and none of the
    // protocol's own pauses (its time-outs stay).
    void enterTestNetwork()
    {
        m_private = testsupport::enterPrivateNetwork({}, &m_why);
        SetSleepScalePercent(0);
    }

    // For initTestCase of a test that cannot run without a network of its
    // own (its programs' start-up connects, its processor): the test is
    // skipped, saying why, where none can be had.
    void enterTestNetworkOrSkip()
    {
        enterTestNetwork();
        if (!m_private)
            QTest::qSkip(("needs a network namespace of its own: " + m_why).c_str(), __FILE__, __LINE__);
    }

    // For init: a fresh application folder, and the notices from now on.
    void openAppFolder()
    {
        m_app = std::make_unique<TestAppFolder>();
        QVERIFY(m_app->ok());
        m_boxes = std::make_unique<RecordingInformation>();
    }

    // A fresh emulated KYR-T32, listening for the broadcasts.
    void startProcessor()
    {
        std::string why;
        m_emu = BroadcastT32(&why);
        QVERIFY2(m_emu, why.c_str());
    }

    // The folder's project saved as one processor, 大厅, reached at
    // 127.0.0.1 over TCP on the emulator's listener `tcp`; its id. The
    // project stays loaded.
    std::wstring saveOneTcpProcessorProject(int tcp)
    {
        std::wstring id;
        [&] {
            QVERIFY(tcp >= 0);
            JxKYRProject::LoadKYRProject(QStringToWString(m_app->projectPath()));
            while (g_pProject->GetItemCount() > 0)
                g_pProject->RemoveKYR(g_pProject->GetItems().front()->id);
            g_pProject->AddKYR(id, L"大厅", L"", L"", KYR_COMM_NETWORK, KYR_NET_TCP, nullptr, nullptr, nullptr, 27730,
                               0);
            g_pProject->GetCurController()->net->ip = L"127.0.0.1";
            g_pProject->GetCurController()->net->port = m_emu->port(tcp);
            QCOMPARE(g_pProject->SaveKYRProject(QStringToWString(m_app->projectPath())), RC_OK);
        }();
        return id;
    }

    // A main window as start-up makes it, on the test's application folder.
    MainWindow *openWindow(bool connect = true)
    {
        m_window = ShowMainWindow(m_app->path(), connect);
        return m_window.get();
    }

    // A window connected at start to the emulated processor, its start-up
    // connect over.
    void connectedWindow()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        UITEST_WAIT_FOR(!m_window->workerRunning(), kWindowOperationMs, "the start-up connect to report");
        QVERIFY(m_window->currentController() && m_window->currentController()->Connected);
    }

    // The read-all button, to its result shown (settled). The test looks at
    // the result itself.
    void readAll()
    {
        QTest::mouseClick(ui()->pushButton_query_parameters, Qt::LeftButton);
        UITEST_WAIT_FOR(!m_window->workerRunning() && m_window->isEnabled(), kWindowOperationMs,
                        "回读参数 to report and the window to take input again");
        SettleEvents();
    }

    // For cleanup: the window once its worker has reported, every other
    // window and worker, the processor, the project and the folder.
    void closeEverything()
    {
        if (m_window && m_window->workerRunning())
            UITEST_WAIT_FOR(!m_window->workerRunning(), kWindowOperationMs,
                            "the main window's operation to report before the window goes");
        m_window.reset();
        CloseTopLevelWindows();
        UITEST_WAIT_FOR(KYRThread::LiveCount() == 0, kWindowOperationMs, "every worker to end");
        m_emu.reset();
        JxKYRProject *project = g_pProject;
        delete project;
        m_boxes.reset();
        m_app.reset();
    }
};

} // namespace uitest
