#pragma once
// Start-up of the program: the steps main() runs, and the project-file
// association. The globals every window shares are in ui/common/AppGlobals.h.
//
// main() runs the steps in this order: PrepareProcess (SIGPIPE ignored), the
// end signals' handlers (EndSignals.h), create the QApplication, claim the
// program folder (ProgramInstance.h: a second start on the folder ends
// here), then StartKYRApplication (locale, association, locale codec, fonts,
// style sheet, application folder, data model, main window shown
// maximised), then the event loop. An end signal before the main window
// exists ends the start between these steps, with status 0.

#include "ui/common/AppGlobals.h"
#include "ui/program/FileAssociation.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QApplication;
class MainWindow;
struct MainWindowOptions;

// ---- start-up steps ------------------------------------------------------------
void IgnoreBrokenPipes();
// Before the QApplication: SIGPIPE ignored, and no OpenGL integration on X11
// (the windows paint with the raster engine only; loading the GL stack costs
// some 50 MB and 50 ms at start) unless the environment names one.
void PrepareProcess();
// The locale codec is UTF-8: the "system" code page of a Linux desktop.
void SetLocaleCodecUtf8();
// The UI asks for Windows font families; map them to the installed CJK font.
void ApplyFontSubstitutions();
// The family the Windows families are mapped to.
constexpr const char *kSubstituteFontFamily = "WenQuanYi Micro Hei";
// The interface speaks Simplified Chinese: Qt's own texts (standard buttons,
// file dialogs, context menus) come from Qt's "qtbase" translation for this
// locale, installed with the other dependencies.
constexpr const char *kInterfaceLocale = "zh_CN";
// Dates, times and numbers follow that locale too, whatever LANG says: the
// default locale of every widget made after this (date and time editors,
// spin boxes, Qt's own dialogs) is zh_CN. Start-up calls it before it makes
// any window.
void UseInterfaceLocale();
// Loads that translation from Qt's translations folder into the application;
// false (the texts stay in English) when it is not installed.
bool InstallQtTranslation(QApplication &app);
// Reads the compiled-in style sheet and applies it to the whole application;
// false (after the debug line "无法打开文件") when it cannot be opened.
bool ApplyStyleSheet(QApplication &app, const QString &resourcePath);

// Steps 2 to 8 of start-up on an existing QApplication: the interface's
// locale, the association (written on a thread of its own, FileRelationWriter,
// a child of app), the core's logging, Qt's own texts in Chinese, the
// dialogs' placement and keys, codec,
// fonts, style sheet, g_strAppDir (options.appDir, or the executable's folder
// when empty), the data model's catalogue, and the main window, shown
// maximised. The caller runs the event loop and then destroys the window.
// Null when an end signal came before the window was up (EndSignalCame):
// the caller ends.
std::unique_ptr<MainWindow> StartKYRApplication(QApplication &app, const MainWindowOptions &options);

// The program, on an existing QApplication: the end signals handled, the
// folder claimed (a second start brings the first to the front and ends
// with 0; one that cannot reach the owner says so and ends with 1),
// StartKYRApplication (the project saved only when the folder is this
// program's, or is by the close), started (when given) with the window,
// then the event loop; its result. An end signal before the window is up
// ends it with 0, its lock removed.
int RunKYRProgram(QApplication &app, const std::function<void(MainWindow &)> &started = {});
