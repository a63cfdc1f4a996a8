#pragma once
// Start-up of the program and the few globals every window shares: the
// application folder, the two text conversions between the windows (QString)
// and the core (std::wstring), and the project-file association.
//
// main() runs the steps in this order: PrepareProcess (SIGPIPE ignored), create
// the QApplication, claim the program folder (ProgramInstance.h: a second
// start on the folder ends here), then StartKYRApplication (association,
// locale codec, fonts, style sheet, application folder, data model, main
// window shown maximised), then the event loop.

#include <QString>

#include <functional>
#include <memory>
#include <string>

class JxKYRProject;
class QApplication;
class MainWindow;
struct MainWindowOptions;

// The folder of the executable (forward slashes, no trailing slash); empty
// until start-up sets it. Windows build their file paths from it.
extern QString g_strAppDir;

// The loaded project; null until the main window has loaded one. The core's
// g_pCurProject under the name the windows use (JxCore/JxKYRProject.h).
extern JxKYRProject *&g_pProject;

// QString <-> std::wstring (UTF-32 on Linux), for every text handed to the core.
std::wstring QStringToWString(const QString &text);
QString WStringToQString(const std::wstring &text);

// ---- file association --------------------------------------------------------
// The project file's association. The MIME type is named after the ProgID.
constexpr const char *kProjectProgId = "kyr-vureziv-project";
constexpr const char *kProjectExtension = ".jxvppr";
// The description text shown for project files (stored as UTF-8).
extern const char kProjectDescription[];

// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or not absolute.
QString UserDataHome();
// Where RegisterFileRelation puts its two files for a ProgID.
QString MimePackagePath(const QString &progId);
QString DesktopEntryPath(const QString &progId);
// The MIME type name of a ProgID: "application/x-" + progId.
QString MimeTypeName(const QString &progId);

// Writes the association for the current user, every time it is called:
// a MIME type for "*" + extension with the description as its comment
// ($XDG_DATA_HOME/mime/packages/<progId>.xml) and a desktop entry that opens
// such files with the executable ($XDG_DATA_HOME/applications/<progId>.desktop),
// then starts update-mime-database on the user's MIME database when that
// program exists (spawned, never forked, and not waited for; its exit is
// collected once the event loop runs). Failures are not reported
// (start-up goes on); a ProgID or
// extension with characters outside [A-Za-z0-9._-] writes nothing.
// updaterPid, when given, receives the process id of update-mime-database
// (0 when none was started).
void RegisterFileRelation(const QString &progId, const QString &executablePath, const QString &extension,
                          const QString &description, qint64 *updaterPid = nullptr);

// The two steps of RegisterFileRelation: the files (false when they could not
// be written or the names are refused), then the MIME database update
// (the updater's process id, 0 when none was started).
bool WriteFileRelation(const QString &progId, const QString &executablePath, const QString &extension,
                       const QString &description);
qint64 RefreshMimeDatabase();

// The Exec line value of the desktop entry: the executable quoted and escaped
// as the desktop entry format requires, then the file placeholder. Empty when
// the path holds a control character (it cannot be written safely).
QString DesktopExecValue(const QString &executablePath);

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
// Loads that translation from Qt's translations folder into the application;
// false (the texts stay in English) when it is not installed.
bool InstallQtTranslation(QApplication &app);
// Reads the compiled-in style sheet and applies it to the whole application;
// false (after the debug line "无法打开文件") when it cannot be opened.
bool ApplyStyleSheet(QApplication &app, const QString &resourcePath);

// Steps 2 to 8 of start-up on an existing QApplication: association (its
// MIME database refresh once the event loop runs), the core's logging, Qt's
// own texts in Chinese, the dialogs' placement and keys, codec,
// fonts, style sheet, g_strAppDir (options.appDir, or the executable's folder
// when empty), the data model's catalogue, and the main window, shown
// maximised. The caller runs the event loop and then destroys the window.
std::unique_ptr<MainWindow> StartKYRApplication(QApplication &app, const MainWindowOptions &options);

// The program, on an existing QApplication: the folder claimed (a second
// start brings the first to the front and ends with 0; one that cannot
// reach the owner says so and ends with 1), StartKYRApplication (the project
// saved only when the folder is this program's), started (when given) with
// the window, then the event loop; its result.
int RunKYRProgram(QApplication &app, const std::function<void(MainWindow &)> &started = {});
