// The program: start-up in its fixed order, then the event loop. The command
// line goes to the QApplication only; a project path that the file
// association passes is not read (the default project opens).
#include "ui/program/AppStartup.h"
#include "ui/program/EndSignals.h"

#include <QApplication>

namespace {

// Before the libraries' own initialisation (Qt's among them), which takes
// a good part of a start: a signal from here on ends the program as the
// program ends it, never by its default action. Only the C library is
// used here.
void HandleEndSignalsFirst(int, char **, char **)
{
    HandleEndSignals();
}

// Run by the dynamic loader before any library's initialisation; only an
// executable has this list.
__attribute__((section(".preinit_array"), used)) void (*const kFirstSteps)(int, char **, char **) =
    HandleEndSignalsFirst;

} // namespace

int main(int argc, char *argv[])
{
    PrepareProcess();
    HandleEndSignals();   // done already, unless the loader ran no list
    QApplication app(argc, argv);
    return RunKYRProgram(app);
}
