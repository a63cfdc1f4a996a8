// Runs a command and fails when anything the command started outlives it.
//
//   kyr-reaper [--name TEST] [--grace SECONDS] -- COMMAND [ARGUMENTS]
//
// This process is the child subreaper of everything below it
// (PR_SET_CHILD_SUBREAPER): a process whose parent ends comes to it, not to
// the machine's first process, whatever it did to get away (a double fork,
// setsid, a parent killed first). Once the command has ended, what it
// started gets a bounded moment to end by itself - a program told to end may
// still be saving, a FUSE server ends once its mount is gone. Whatever still
// runs after that is named on standard error (process id, parent, user, how
// long it has run, command line, and the test that started it where its
// environment says so), then killed and collected; the exit status is then
// non-zero even where the command succeeded. Otherwise it is the command's,
// and a command ended by a signal ends this process with the same signal,
// so ctest tells a crash from a failure as it would without us.
//
// --name TEST puts KYR_TEST_NAME=TEST in the command's environment, so a
// process that escapes this run (it is killed by ctest's time-out) is still
// named with its test by the reaper above it. --grace is the moment given,
// 30 seconds unless set, times KYR_HANG_FACTOR (a sanitizer build runs many
// times slower).
//
// Not instrumented by the sanitizers and linked to nothing but the C++
// library: it runs around every test program and around ctest itself.

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kMe[] = "kyr-reaper";

volatile sig_atomic_t g_command = 0;

// The end signals a run is asked to end with go on to the command, which
// ends as it would without us; what it leaves is judged as always.
void passOn(int signal)
{
    if (g_command > 0)
        ::kill(pid_t(g_command), signal);
}

struct Process
{
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';
    unsigned long long started = 0;   // clock ticks after boot
};

bool readFile(const std::string &path, std::string *content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    *content = all.str();
    return true;
}

bool readProcess(pid_t pid, Process *process)
{
    std::string stat;
    if (!readFile("/proc/" + std::to_string(pid) + "/stat", &stat))
        return false;
    // The name in parentheses may hold spaces and parentheses: the fields
    // go on after the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    std::vector<std::string> values;
    while (fields >> field)
        values.push_back(field);
    // state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt
    // cmajflt utime stime cutime cstime priority nice num_threads
    // itrealvalue starttime
    if (values.size() < 20)
        return false;
    process->pid = pid;
    process->state = values[0].empty() ? '?' : values[0][0];
    process->parent = pid_t(std::strtol(values[1].c_str(), nullptr, 10));
    process->started = std::strtoull(values[19].c_str(), nullptr, 10);
    return true;
}

// Every process below this one, but not the ended ones: those are
// collected.
std::vector<Process> descendants()
{
    std::map<pid_t, std::vector<Process>> children;
    if (DIR *proc = ::opendir("/proc")) {
        while (const dirent *entry = ::readdir(proc)) {
            char *end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            Process process;
            if (pid > 0 && *end == '\0' && readProcess(pid_t(pid), &process))
                children[process.parent].push_back(process);
        }
        ::closedir(proc);
    }
    std::vector<Process> found;
    std::vector<pid_t> next{::getpid()};
    while (!next.empty()) {
        const pid_t parent = next.back();
        next.pop_back();
        for (const Process &child : children[parent]) {
            next.push_back(child.pid);
            if (child.state != 'Z' && child.state != 'X')
                found.push_back(child);
        }
    }
    return found;
}

// Collects every child that has ended; false once there is no child left.
bool collectEnded()
{
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended > 0)
            continue;
        if (ended < 0 && errno == EINTR)
            continue;
        return ended == 0;
    }
}

std::string commandLine(const Process &process)
{
    std::string line;
    readFile("/proc/" + std::to_string(process.pid) + "/cmdline", &line);
    while (!line.empty() && line.back() == '\0')
        line.pop_back();
    for (char &c : line)
        if (c == '\0')
            c = ' ';
    if (line.empty() && readFile("/proc/" + std::to_string(process.pid) + "/comm", &line)) {
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        line = "[" + line + "]";
    }
    if (line.size() > 400)
        line = line.substr(0, 400) + "...";
    return line;
}

std::string userOf(const Process &process)
{
    std::string status;
    if (!readFile("/proc/" + std::to_string(process.pid) + "/status", &status))
        return "?";
    const size_t at = status.find("\nUid:");
    if (at == std::string::npos)
        return "?";
    std::istringstream ids(status.substr(at + 5));
    unsigned long real = 0, effective = 0;
    ids >> real >> effective;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(uid_t(effective), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(effective);
}

std::string testOf(const Process &process)
{
    std::string environment;
    if (!readFile("/proc/" + std::to_string(process.pid) + "/environ", &environment))
        return std::string();
    const std::string key = "KYR_TEST_NAME=";
    size_t at = 0;
    while (at < environment.size()) {
        const size_t end = environment.find('\0', at);
        const std::string entry = environment.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (entry.compare(0, key.size(), key) == 0)
            return entry.substr(key.size());
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return std::string();
}

// Seconds it has run, from its start after boot and the time since boot.
long long runningFor(const Process &process)
{
    std::string uptime;
    if (!readFile("/proc/uptime", &uptime))
        return -1;
    const double sinceBoot = std::strtod(uptime.c_str(), nullptr);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0)
        return -1;
    return static_cast<long long>(sinceBoot - double(process.started) / double(ticks));
}

void sleepMs(long ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

long long nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int usage()
{
    std::fprintf(stderr, "usage: %s [--name TEST] [--grace SECONDS] -- COMMAND [ARGUMENTS]\n", kMe);
    return 125;
}

} // namespace

int main(int argc, char **argv)
{
    std::string name;
    double graceSeconds = 30;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (arg == "--name" && first + 1 < argc) {
            name = argv[++first];
        } else if (arg == "--grace" && first + 1 < argc) {
            char *end = nullptr;
            graceSeconds = std::strtod(argv[++first], &end);
            if (*end != '\0' || graceSeconds < 0)
                return usage();
        } else {
            return usage();
        }
    }
    if (first >= argc)
        return usage();
    if (const char *factor = std::getenv("KYR_HANG_FACTOR")) {
        const double times = std::strtod(factor, nullptr);
        if (times >= 1)
            graceSeconds *= times;
    }

    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::fprintf(stderr, "%s: cannot become the subreaper of the command: %s\n", kMe, std::strerror(errno));
        return 125;
    }
    const pid_t me = ::getpid();
    const pid_t command = ::fork();
    if (command < 0) {
        std::fprintf(stderr, "%s: cannot start %s: %s\n", kMe, argv[first], std::strerror(errno));
        return 125;
    }
    if (command == 0) {
        // Killed with us (ctest's time-out kills us): a hung test does not
        // run on after its run is over.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != me)
            ::_exit(125);
        if (!name.empty())
            ::setenv("KYR_TEST_NAME", name.c_str(), 1);
        ::execvp(argv[first], argv + first);
        std::fprintf(stderr, "%s: cannot run %s: %s\n", kMe, argv[first], std::strerror(errno));
        ::_exit(127);
    }
    g_command = command;
    struct sigaction forward{};
    forward.sa_handler = passOn;
    ::sigemptyset(&forward.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ::sigaction(signal, &forward, nullptr);

    // The command's end; whatever else ends meanwhile is collected on the way.
    int status = 0;
    for (;;) {
        int ended = 0;
        const pid_t pid = ::waitpid(-1, &ended, 0);
        if (pid == command) {
            status = ended;
            break;
        }
        if (pid < 0 && errno != EINTR) {
            std::fprintf(stderr, "%s: lost the command: %s\n", kMe, std::strerror(errno));
            return 125;
        }
    }
    g_command = 0;

    // The moment given to what is still ending.
    const long long deadline = nowMs() + static_cast<long long>(graceSeconds * 1000);
    long pause = 5;
    std::vector<Process> left;
    for (;;) {
        if (!collectEnded())
            break;
        left = descendants();
        if (left.empty() || nowMs() >= deadline)
            break;
        sleepMs(pause);
        pause = pause < 200 ? pause * 2 : 200;
    }
    if (!collectEnded())
        left.clear();

    if (!left.empty()) {
        const std::string who = name.empty() ? std::string("the command") : name;
        std::fprintf(stderr, "%s: %s left %zu process%s running %.0f s after it ended; ending %s now:\n", kMe,
                     who.c_str(), left.size(), left.size() == 1 ? "" : "es", graceSeconds,
                     left.size() == 1 ? "it" : "them");
        for (const Process &process : left) {
            const std::string test = testOf(process);
            const std::string by = test.empty() || test == name ? std::string() : "  (started by test " + test + ")";
            std::fprintf(stderr, "  pid %d, parent %d, user %s, running %lld s: %s%s\n", int(process.pid),
                         int(process.parent), userOf(process).c_str(), runningFor(process),
                         commandLine(process).c_str(), by.c_str());
        }
        std::fflush(stderr);
        // Killed and collected, what each starts meanwhile too: a killed
        // parent's children come here.
        const long long killDeadline = nowMs() + 30000;
        for (;;) {
            const std::vector<Process> now = descendants();
            if (now.empty())
                break;
            if (nowMs() >= killDeadline) {
                std::fprintf(stderr, "%s: %zu process%s would not end, the first pid %d\n", kMe, now.size(),
                             now.size() == 1 ? "" : "es", int(now.front().pid));
                break;
            }
            for (const Process &process : now)
                ::kill(process.pid, SIGKILL);
            sleepMs(10);
            collectEnded();
        }
        for (int round = 0; round < 100 && collectEnded(); ++round)
            sleepMs(10);
    }

    if (WIFSIGNALED(status)) {
        // Ended by the same signal; no core of ours beside the command's.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(WTERMSIG(status), SIG_DFL);
        sigset_t only;
        ::sigemptyset(&only);
        ::sigaddset(&only, WTERMSIG(status));
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 125;
    return left.empty() || code != 0 ? code : 1;
}
