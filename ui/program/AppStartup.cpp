#include "ui/program/AppStartup.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "ui/common/Logging.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiServices.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/EndSignals.h"
#include "ui/program/ProgramInstance.h"
#include "ui/program/StartPause.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextCodec>
#include <QTranslator>

#include <csignal>

// ---- start-up steps ----------------------------------------------------------------

void IgnoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void PrepareProcess()
{
    IgnoreBrokenPipes();
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void SetLocaleCodecUtf8()
{
    // codecForName("system") is null on Linux; the system code page is UTF-8.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void ApplyFontSubstitutions()
{
    const QString target = QString::fromLatin1(kSubstituteFontFamily);
    for (const char *family : {"微软雅黑", "Microsoft YaHei", "黑体", "Agency FB"})
        QFont::insertSubstitution(QString::fromUtf8(family), target);
}

void UseInterfaceLocale()
{
    QLocale::setDefault(QLocale(QString::fromLatin1(kInterfaceLocale)));
}

bool InstallQtTranslation(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QString::fromLatin1(kInterfaceLocale)), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

bool ApplyStyleSheet(QApplication &app, const QString &resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcShell) << "无法打开文件";
        return false;
    }
    // The sheet is stored in UTF-8, like every source and form of the program.
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
    file.close();
    return true;
}

std::unique_ptr<MainWindow> StartKYRApplication(QApplication &app, const MainWindowOptions &options)
{
    // Before any window: the widgets take the default locale as they are made.
    UseInterfaceLocale();
    // The association is checked and written on a thread of its own; the
    // application waits for it when it quits.
    new FileRelationWriter(&app);
    // The core's diagnostic lines join the program's silent logging categories.
    InstallCoreLogging();
    InstallQtTranslation(app);
    // Dialogs open over the main window; Escape cancels them, Enter confirms.
    InstallDialogBehaviour(app);
    SetLocaleCodecUtf8();
    ApplyFontSubstitutions();
    ApplyStyleSheet(app, QString::fromUtf8(ResourcePaths::StyleSheet));
    g_strAppDir = options.appDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.appDir;
    // Its result is not needed: without a catalogue the connect cannot name the model.
    InitDeviceCatalog(QStringToWString(g_strAppDir + QLatin1Char('/')));

    // Told to end meanwhile: no window is made (or kept) for that.
    if (EndSignalCame())
        return nullptr;
    PauseForTestsAt("window");
    MainWindowOptions windowOptions = options;
    windowOptions.appDir = g_strAppDir;
    auto window = std::make_unique<MainWindow>(nullptr, windowOptions);
    if (EndSignalCame())
        return nullptr;
    EndProgramLikeAClose(app, *window);
    window->showMaximized();
    return window;
}

int RunKYRProgram(QApplication &app, const std::function<void(MainWindow &)> &started)
{
    // Before the folder's lock is taken: an end signal from here on ends
    // the start with its lock removed, never by the signal's default action.
    HandleEndSignals();
    WatchEndSignals(app);
    // One program per program folder: a second start brings the running one
    // to the front and ends here, before it has written anything.
    ProgramInstance instance(QCoreApplication::applicationDirPath());
    PauseForTestsAt("claim");
    const ProgramInstance::Claim claim = instance.claim();
    PauseForTestsAt("owned");
    if (claim == ProgramInstance::Claim::OtherRunning)
        return 0;
    if (claim == ProgramInstance::Claim::OwnerUnreachable) {
        // Told in the interface's language, then nothing more.
        InstallQtTranslation(app);
        ApplyFontSubstitutions();
        if (!EndSignalCame())
            ShowInformation(nullptr, instance.ownerNotice());
        return EndSignalCame() ? 0 : 1;
    }
    // The lock goes with instance as this returns.
    if (EndSignalCame())
        return 0;
    MainWindowOptions options;
    options.saveProject = claim == ProgramInstance::Claim::Owner;
    // Unguarded, the close asks once more for the folder before it tells
    // what it leaves unsaved.
    options.folder = &instance;
    std::unique_ptr<MainWindow> window = StartKYRApplication(app, options);
    if (!window)
        return 0;
    instance.serve(window.get());
    if (started)
        started(*window);
    const int result = app.exec();
    window.reset();
    return result;
}
