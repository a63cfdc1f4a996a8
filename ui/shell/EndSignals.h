#pragma once
// What ends the program besides closing its window, made to end it the way
// the close does: SIGTERM, SIGHUP (the terminal closed) and SIGINT (Ctrl+C),
// and the end of the desktop session (logout). See MainWindow::endProgram and
// MainWindow::saveForSessionEnd.
//
// A signal handler may do next to nothing safely: ours writes the signal's
// number into a socket pair and returns; the event loop reads it there and
// ends the program as the window's own code.

class MainWindow;
class QApplication;

// Installs the handlers for the window's lifetime (once per process).
void EndProgramLikeAClose(QApplication &app, MainWindow &window);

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
