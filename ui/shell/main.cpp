// The program: start-up in its fixed order, then the event loop. The command
// line goes to the QApplication only; a project path that the file
// association passes is not read (the default project opens).
#include "ui/shell/AppStartup.h"
#include "ui/shell/EndSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    PrepareProcess();
    // First: a signal from here on ends the program as the program ends it.
    HandleEndSignals();
    QApplication app(argc, argv);
    return RunKYRProgram(app);
}
