#pragma once
// A main window as the program's start makes it: on an application folder,
// connecting at start or not, at the form's minimum size and shown.

#include "ui/shell/MainWindow.h"

#include <QString>

#include <memory>

namespace uitest {

inline std::unique_ptr<MainWindow> ShowMainWindow(const QString &appDir, bool connectAtStart)
{
    MainWindowOptions options;
    options.appDir = appDir;
    options.connectAtStart = connectAtStart;
    auto window = std::make_unique<MainWindow>(nullptr, options);
    window->resize(1280, 768);
    window->show();
    return window;
}

} // namespace uitest
