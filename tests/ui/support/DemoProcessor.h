#pragma once
// The demo run's processor and project for a test: the emulator on the
// committed demo fixture, reached over TCP on the loopback (and reporting
// that address, as the demo's emulator does), and an application folder of
// the test's own holding the shipped Configuration/ and the demo's project,
// written by the demo's own tool.

#include "ui/support/AppFolder.h"
#include "ui/support/BoundedWait.h"
#include "ui/support/EmulatedProcessor.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "emulator/InfoHandlers.h"
#include "ui/mainwindow/MainWindow.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QtTest>

#include <memory>
#include <string>

namespace uitest {

class DemoProcessor
{
public:
    // False (with the reason) when the processor or the project cannot be made.
    bool start(std::string *why)
    {
        if (!processor.startFile(std::string(KYR_SOURCE_DIR) + "/tools/demo/demo-processor.txt") ||
            !emu::reportServedAddress(processor.dev(), "127.0.0.1", uint16_t(processor.tcpPort()))) {
            *why = "the demo processor did not start";
            return false;
        }
        app = std::make_unique<TestAppFolder>();
        QProcess tool;
        tool.start(QFileInfo(QStringLiteral(KYR_PROGRAM)).absolutePath() + QStringLiteral("/kyr-demo-project"),
                   {app->path(), QString::number(processor.tcpPort())});
        if (!app->ok() || !tool.waitForFinished(30000) || tool.exitCode() != 0) {
            *why = "the demo project could not be written";
            return false;
        }
        return true;
    }

    void stop()
    {
        processor.stop();
        app.reset();
    }

    EmulatedProcessor processor;
    std::unique_ptr<TestAppFolder> app;
};

// The main window on the demo's project inside the offscreen platform's
// 800 x 600 screen, so its dialogs have room to be centred over it, shown
// and past the start-up connect, whose records are the worker's until its
// result. The window stays in `window` whatever comes of it; a failure
// ends the calling test function.
inline void ShowConnectedDemoWindow(const DemoProcessor &demo, std::unique_ptr<MainWindow> &window)
{
    MainWindowOptions options;
    options.appDir = demo.app->path();
    window = std::make_unique<MainWindow>(nullptr, options);
    window->move(0, 0);
    window->resize(800, 570);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    UITEST_WAIT_FOR(!window->workerRunning(), 30000, "the start-up connect to the demo processor to report");
    QVERIFY(g_pProject && g_pProject->GetCurController() && g_pProject->GetCurController()->Connected);
}

} // namespace uitest
