#include "ui/program/EndSignals.h"

#include "ui/common/Logging.h"
#include "ui/mainwindow/MainWindow.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signals that end the program as a close does.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// [0]: written by the handler; [1]: read by the event loop.
int g_signalPair[2] = {-1, -1};
// The handlers are installed (with or without a pair).
bool g_handled = false;
// An end signal came while no window had taken the signals over.
bool g_endCame = false;
// Why the pair could not be made (errno), 0 when it was or was not tried.
int g_pairError = 0;
// The window an end signal ends (EndProgramLikeAClose); none before it is made.
QPointer<MainWindow> g_window;
QPointer<QSocketNotifier> g_notifier;

void OnEndSignal(int signal)
{
    const int saved = errno;
    const char number = static_cast<char>(signal);
    // Non-blocking: a burst of signals fills the pair at worst, and one
    // byte in it is enough to end the program.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPair[0], &number, 1);
    errno = saved;
}

bool IsEndSignal(int number)
{
    for (int signal : kEndSignals)
        if (number == signal)
            return true;
    return false;
}

// What the notifier does when the pair can be read.
void TakeSignalPair()
{
    switch (ReadSignalPair(g_signalPair[1])) {
    case SignalPairRead::EndSignal:
        if (g_window) {
            g_window->endProgram();
        } else {
            // The start is still on its way to the window: it looks for
            // this between its steps and ends. A box it shows meanwhile
            // ends with every other event loop.
            g_endCame = true;
            QCoreApplication::exit(0);
        }
        break;
    case SignalPairRead::Closed:
        // Would fire for ever; signals then end the program at once.
        qCWarning(lcShell) << "the end signals' socket pair is gone";
        if (g_notifier)
            g_notifier->setEnabled(false);
        break;
    case SignalPairRead::Nothing:
        break;
    }
}

} // namespace

SignalPairRead ReadSignalPair(int fd)
{
    bool ended = false;
    char numbers[16];
    for (;;) {
        const ssize_t n = ::read(fd, numbers, sizeof numbers);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                ended = ended || IsEndSignal(static_cast<unsigned char>(numbers[i]));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const bool gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        if (ended)
            return SignalPairRead::EndSignal;
        return gone ? SignalPairRead::Closed : SignalPairRead::Nothing;
    }
}

void HandleEndSignals()
{
    if (g_handled)
        return;
    g_handled = true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPair) != 0) {
        // Said once the logging can be used (WatchEndSignals): this may
        // run before any library has been initialised.
        g_pairError = errno;
        g_signalPair[0] = g_signalPair[1] = -1;
        return;
    }
    struct sigaction action{};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kEndSignals)
        ::sigaction(signal, &action, nullptr);
}

void WatchEndSignals(QApplication &app)
{
    HandleEndSignals();
    if (g_pairError != 0) {
        qCWarning(lcShell) << "signals end the program at once: no socket pair," << strerror(g_pairError);
        g_pairError = 0;
    }
    if (g_notifier || g_signalPair[1] < 0)
        return;
    g_notifier = new QSocketNotifier(g_signalPair[1], QSocketNotifier::Read, &app);
    QObject::connect(g_notifier, &QSocketNotifier::activated, &app, [] { TakeSignalPair(); });
}

bool EndSignalCame()
{
    if (!g_endCame && g_signalPair[1] >= 0 && ReadSignalPair(g_signalPair[1]) == SignalPairRead::EndSignal)
        g_endCame = true;
    return g_endCame;
}

bool WaitForEndSignal(int timeoutMs)
{
    if (g_signalPair[1] < 0) {
        ::poll(nullptr, 0, timeoutMs);
        return false;
    }
    pollfd pair{g_signalPair[1], POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&pair, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (pair.revents & POLLIN);
}

void EndProgramLikeAClose(QApplication &app, MainWindow &window)
{
    WatchEndSignals(app);
    g_window = &window;

    // Logout: the save without a question, and no window closed by Qt on
    // its own (its close would ask, with nobody to answer).
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager &manager) {
        // The project is the program's state: started again it opens the
        // same project, nothing to restore beyond it.
        manager.setRestartHint(QSessionManager::RestartIfRunning);
        window.saveForSessionEnd();
    });
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &window, [](QSessionManager &manager) {
        manager.setRestartHint(QSessionManager::RestartIfRunning);
    });
}
