// The program: start-up in its fixed order, then the event loop. The command
// line goes to the QApplication only; a project path that the file
// association passes is not read (the default project opens).
#include "ui/shell/AppStartup.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ProgramInstance.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    PrepareProcess();
    QApplication app(argc, argv);
    // One program per program folder: a second start brings the running one
    // to the front and ends here, before it has written anything.
    ProgramInstance instance(QCoreApplication::applicationDirPath());
    if (instance.claim() == ProgramInstance::Claim::OtherRunning)
        return 0;
    std::unique_ptr<MainWindow> window = StartKYRApplication(app, MainWindowOptions());
    instance.serve(window.get());
    const int result = app.exec();
    window.reset();
    return result;
}
