#pragma once
// What ends the program besides closing its window, made to end it the way
// the close does: SIGTERM, SIGHUP (the terminal closed) and SIGINT (Ctrl+C),
// and the end of the desktop session (logout). See MainWindow::endProgram and
// MainWindow::saveForSessionEnd.
//
// A signal handler may do next to nothing safely: ours writes the signal's
// number into a socket pair and returns; the event loop reads it there and
// ends the program as the window's own code.
//
// The handlers are there from the program's first steps, before it takes
// its folder's lock: a signal that comes before the main window exists is
// never the signal's default action (which would leave the lock behind). The
// start looks for one between its steps (EndSignalCame) and ends there with
// status 0, its lock removed; a box open meanwhile (the start's own) is
// closed by it.

class MainWindow;
class QApplication;

// Installs the handlers and their socket pair, once per process; the first
// thing the program does.
void HandleEndSignals();

// Once the application exists: its event loop watches the pair. An end
// signal that comes while no window has taken the signals over ends every
// event loop that runs (a box's) and is kept for EndSignalCame.
void WatchEndSignals(QApplication &app);

// Whether an end signal has come, and no window has taken it: the start
// ends instead of going on. Reads what waits on the pair.
bool EndSignalCame();

// From here on the window ends the program when an end signal comes, as its
// close does; the end of the desktop session saves. Installs the handlers
// first if that was not done (once per process); the pair is watched by the
// event loop of app.
void EndProgramLikeAClose(QApplication &app, MainWindow &window);

// Waits up to timeoutMs until an end signal's byte waits on the pair, and
// leaves it there; false when none came (or no handler is installed: the
// wait then lasts the whole time, and a signal meanwhile has its default
// action). For the tests' stop points of the start (StartPause.cpp).
bool WaitForEndSignal(int timeoutMs);

// What the event loop found on the read end of the signal pair when its
// notifier fired. Only a byte the handler wrote - the number of an end
// signal - ends the program: a notifier that fires with nothing to read, or
// with anything else, ends nothing.
enum class SignalPairRead {
    Nothing,      // nothing to read, or no end signal's number
    EndSignal,    // at least one end signal
    Closed,       // the pair is gone (its write end closed, or the read failed)
};
// Reads everything waiting on fd (non-blocking) and tells what it was.
SignalPairRead ReadSignalPair(int fd);
