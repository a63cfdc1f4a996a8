#pragma once
// The program's diagnostic output. Every developer message goes through one
// of these logging categories; their debug and info messages are off unless
// turned on, so the operator's terminal stays quiet (warnings and errors
// still show). A developer turns a category on with QT_LOGGING_RULES, e.g.
//   QT_LOGGING_RULES="kyr.canvas.debug=true"   or   "kyr.*.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcShell)      // kyr.shell: start-up and the main window
Q_DECLARE_LOGGING_CATEGORY(lcWorker)     // kyr.worker: the worker thread and its progress
Q_DECLARE_LOGGING_CATEGORY(lcCanvas)     // kyr.canvas: the canvas and the screen editors
Q_DECLARE_LOGGING_CATEGORY(lcDialogs)    // kyr.dialogs: the connection, source and settings dialogs
Q_DECLARE_LOGGING_CATEGORY(lcCore)       // kyr.core: the device link and core (transfers, files)

// Routes the core's diagnostic lines to kyr.core. Start-up calls it once.
void InstallCoreLogging();
