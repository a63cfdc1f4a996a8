// The program folder's lock, from outside and from within.
//
// BM_OwnerCheck: the check a running owner makes every minute and before
// every save (KernelLockFile::stillAtPath: is the lock file at the path
// still the one it holds?), beside a bare lstat of that path in the same
// loop. Goal: the check is that one stat (x_lstat about 1).
//
// BM_HeldFolder: a start refused a held folder, to its decision (the box
// comes right after it), beside a start on a free folder of the same
// iteration, both fresh processes. Goal: where the holder cannot answer - another user's
// `flock -s` on the folder's lock, a script's lock of this user - the
// refused start decides within 300 ms on an idle machine: it does not wait
// for a socket nobody can open.
//
// Each iteration spawns this program again in a child mode that does what
// main() does up to the folder's claim (PrepareProcess, a QApplication, the
// claim of the folder through ProgramInstance) and prints the monotonic
// clock and the claim's outcome. The time is spawn to decision. The holder
// is started once per benchmark and ended, with its children, at its end.
// BM_HeldFolder/0 holds the lock as another user (root only: through
// setpriv as user 65534), /1 as a script of this user (`flock -s lock
// sleep`); each reports the refused start's median_ms beside free_median_ms
// and their ratio x_free.
//
// Run inside a private network namespace, offscreen:
//   unshare -n bash -c 'ip link set lo up; QT_QPA_PLATFORM=offscreen build-bench/bench/bench_startup_folderlock_bench'

#include "RunBenchmarks.h"
#include "ui/program/AppStartup.h"
#include "ui/program/ProgramInstance.h"

#include "ChildProcess.h"
#include "Median.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::MonotonicNs;

int RunClaim(const char *appDir, int argc, char **argv)
{
    PrepareProcess();
    QApplication app(argc, argv);
    ProgramInstance instance(QString::fromLocal8Bit(appDir));
    const ProgramInstance::Claim claim = instance.claim();
    std::printf("%lld %d\n", MonotonicNs(), int(claim));
    std::fflush(stdout);
    return 0;
}

// A program folder with its "project/" and a runtime folder of its own for
// the children (the socket a start looks for lives there).
struct Scratch
{
    Scratch()
    {
        QDir(dir.path()).mkpath(QStringLiteral("app/project"));
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Another user reaches the lock file through these.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther);
    }
    QString appDir() const { return dir.path() + QStringLiteral("/app"); }
    QString lock() const { return appDir() + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName); }
    QString runtime() const { return dir.path() + QStringLiteral("/runtime"); }
    QTemporaryDir dir;
};

struct Decision
{
    double seconds = 0;
    int claim = -1;
};

Decision Spawn(const QString &appDir, const QString &runtime)
{
    Decision decision;
    const bench::ChildOutput child =
        bench::SpawnSelf({"--child-claim", appDir.toStdString()}, {{"XDG_RUNTIME_DIR", runtime.toStdString()}});
    long long decided = 0;
    if (bench::EndedWell(child) && std::sscanf(child.out.c_str(), "%lld %d", &decided, &decision.claim) == 2 &&
        decided > child.spawnedNs)
        decision.seconds = double(decided - child.spawnedNs) / 1e9;
    return decision;
}

// A process holding a shared flock on the folder's lock for as long as the
// benchmark runs: itself the locker (the shell's open file handed to sleep
// by exec), in a process group of its own that is ended whole.
class Holder
{
public:
    Holder(const QString &lock, bool otherUser)
    {
        QFile made(lock);
        if (!made.open(QIODevice::WriteOnly))
            return;
        made.close();
        QFile::setPermissions(lock, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        std::vector<std::string> args;
        if (otherUser) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (::geteuid() != 0 || setpriv.isEmpty())
                return;
            args = {setpriv.toStdString(), "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        }
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (flock.isEmpty())
            return;
        const std::string script = "exec 9<\"$1\" && \"$2\" -s 9 && echo held && exec sleep 600";
        for (const std::string &arg : {std::string("/bin/sh"), std::string("-c"), script, std::string("sh"),
                                       lock.toStdString(), flock.toStdString()})
            args.push_back(arg);
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int spawned = posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(out[1]);
        char said[8] = {};
        m_held = spawned == 0 && ::read(out[0], said, sizeof said - 1) > 0 && std::strncmp(said, "held", 4) == 0;
        ::close(out[0]);
        if (spawned != 0)
            m_pid = 0;
    }
    ~Holder()
    {
        if (m_pid <= 0)
            return;
        ::kill(-m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    bool held() const { return m_held; }

private:
    pid_t m_pid = 0;
    bool m_held = false;
};

constexpr int kOwner = int(ProgramInstance::Claim::Owner);
constexpr int kRefused = int(ProgramInstance::Claim::OwnerUnreachable);

void BM_HeldFolder(benchmark::State &state)
{
    const bool otherUser = state.range(0) == 0;
    Scratch held, free;
    const Holder holder(held.lock(), otherUser);
    if (!holder.held()) {
        bench::Fail(state, otherUser ? "the folder could not be held as another user (run as root with setpriv)"
                                     : "the folder could not be held with flock");
        return;
    }
    std::vector<double> refused, owned;
    auto iteration = [&] {
        const Decision baseline = Spawn(free.appDir(), free.runtime());
        const Decision run = Spawn(held.appDir(), held.runtime());
        if (baseline.claim != kOwner || baseline.seconds <= 0 || run.claim != kRefused || run.seconds <= 0)
            return false;
        refused.push_back(run.seconds);
        owned.push_back(baseline.seconds);
        return true;
    };
    if (!bench::WarmUp(state, 1, iteration))
        return;
    refused.clear();
    owned.clear();
    for (auto _ : state) {
        if (!iteration()) {
            bench::Fail(state, "a start was not refused the held folder, or did not own the free one");
            return;
        }
        state.SetIterationTime(refused.back());
    }
    const long long starts = static_cast<long long>(refused.size());
    const double refusedMedian = bench::Median(refused), ownedMedian = bench::Median(owned);
    bench::Figure(state, "median_ms", refusedMedian * 1000.0, starts, "starts refused the held folder");
    bench::Figure(state, "free_median_ms", ownedMedian * 1000.0, starts, "starts that owned the free folder");
    bench::Figure(state, "x_free", refusedMedian / ownedMedian, starts,
                  "refused starts beside starts on the free folder");
}

// Batches of checks and of bare lstat calls, one after the other in each
// iteration, so a busy machine weighs on both alike.
void BM_OwnerCheck(benchmark::State &state)
{
    Scratch scratch;
    KernelLockFile lock(scratch.lock());
    if (lock.take() != KernelLockFile::Take::Taken) {
        bench::Fail(state, "the scratch folder's lock could not be taken");
        return;
    }
    const QByteArray path = QFile::encodeName(scratch.lock());
    constexpr int kBatch = 2000;
    std::vector<double> checks, stats;
    auto batch = [&] {
        long long start = MonotonicNs();
        bool still = true;
        for (int i = 0; i < kBatch; ++i)
            still = lock.stillAtPath() && still;
        const long long checked = MonotonicNs();
        int seen = 0;
        for (int i = 0; i < kBatch; ++i) {
            struct stat st{};
            seen += ::lstat(path.constData(), &st) == 0 ? 1 : 0;
        }
        const long long statted = MonotonicNs();
        if (!still || seen != kBatch)
            return false;
        checks.push_back(double(checked - start) / kBatch);
        stats.push_back(double(statted - checked) / kBatch);
        return true;
    };
    if (!bench::WarmUp(state, 3, batch))
        return;
    checks.clear();
    stats.clear();
    for (auto _ : state) {
        if (!batch()) {
            bench::Fail(state, "the lock file was no longer the one held");
            return;
        }
        state.SetIterationTime(checks.back() * kBatch / 1e9);
    }
    const long long checked = static_cast<long long>(checks.size()) * kBatch;
    const double checkMedian = bench::Median(checks), statMedian = bench::Median(stats);
    bench::Figure(state, "check_ns", checkMedian, checked, "checks of the held lock");
    bench::Figure(state, "lstat_ns", statMedian, checked, "bare lstat calls");
    bench::Figure(state, "x_lstat", checkMedian / statMedian, checked, "checks beside bare lstat calls");
}

BENCHMARK(BM_OwnerCheck)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_HeldFolder)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child-claim") == 0) {
        int childArgc = 1;
        return RunClaim(argv[2], childArgc, argv);
    }
    return bench::RunBenchmarks(argc, argv);
}
