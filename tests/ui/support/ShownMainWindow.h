#pragma once
// A main window as the program's start makes it: on an application folder,
// connecting at start or not, at the form's minimum size and shown. The
// start-up connect runs on the worker once the window is shown; unless told
// not to, this waits for its result, as a test of the connected window needs.

#include "ui/mainwindow/MainWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <memory>

namespace uitest {

inline std::unique_ptr<MainWindow> ShowMainWindow(const MainWindowOptions &options, bool waitForConnect = true)
{
    auto window = std::make_unique<MainWindow>(nullptr, options);
    window->resize(1280, 768);
    window->show();
    if (options.connectAtStart && waitForConnect) {
        QElapsedTimer clock;
        clock.start();
        while ((window->workerRunning() || !window->isEnabled()) && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The caller's checks fail then; this says what did not come.
        if (window->workerRunning() || !window->isEnabled())
            qWarning("the start-up connect had not reported after 30000 ms");
    }
    return window;
}

inline std::unique_ptr<MainWindow> ShowMainWindow(const QString &appDir, bool connectAtStart,
                                                  bool waitForConnect = true)
{
    MainWindowOptions options;
    options.appDir = appDir;
    options.connectAtStart = connectAtStart;
    return ShowMainWindow(options, waitForConnect);
}

} // namespace uitest
