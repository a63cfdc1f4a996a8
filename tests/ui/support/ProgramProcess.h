#pragma once
// The program started as a process, as an operator starts it: a scratch
// user (data, home, runtime and working folders of its own), a program
// folder installed as an operator would have it, one run of the program
// with its debug lines gathered as they come, a port where nothing listens,
// and a snapshot of a folder to tell that nothing was written there. A plain user (PlainUser) runs it
// where a folder's rights must bind: root writes into a read-only folder.

#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "ui/program/AppStartup.h"

#include "support/TestSupport.h"
#include "ui/support/ProcessGroup.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

extern "C" const char *__lsan_default_suppressions();

namespace uitest {

// What the program writes in its log as it starts, as its worker ends an
// operation, and as it raises its window for a second start.
inline const char kStarted[] = "started";
inline const char kWorkerResult[] = "kyr.worker: result";
inline const char kRaised[] = "brought to the front for a second start";

// A box as the printing program writes it.
inline QByteArray BoxLine(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return "box: " + text.toUtf8() + "\n";
}

// A question with a choice as the printing program writes it (answered as
// Escape would), without its line's end.
inline QByteArray ChoiceLine(const QString &text)
{
    return "choice: " + QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")).toUtf8();
}

// What the program left unsaved as its log says it at an end nobody
// answers: the close's text on one line.
inline QByteArray NothingSavedLine(const QString &text)
{
    return "nothing saved: " + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8();
}

// The project files' description as the association writes it.
inline const QString kDescription = QStringLiteral("xx 工程文件");

inline QString ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

inline QStringList EntriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
}

// A detached process has ended once it is gone or a zombie (it is not ours
// to reap).
inline bool ProcessEnded(qint64 pid)
{
    qint64 group = 0;
    quint64 start = 0;
    bool ended = false;
    return !GroupAndStartOf(pid, &group, &start, &ended) || ended;
}

// A TCP port on 127.0.0.1 where nothing listens: a connect there fails at
// once.
inline uint16_t ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Hides update-mime-database (and every other program) from a start-up that
// cannot say when its update ends.
class NoUpdater
{
public:
    NoUpdater() : m_oldPath(qgetenv("PATH")) { qputenv("PATH", "/nonexistent"); }
    ~NoUpdater() { qputenv("PATH", m_oldPath); }

private:
    QByteArray m_oldPath;
};

// Points XDG_DATA_HOME, HOME and XDG_RUNTIME_DIR at fresh folders and the
// working directory at an empty one for one test, and puts everything back
// afterwards.
class ScratchUser
{
public:
    ScratchUser()
        : m_oldXdg(qgetenv("XDG_DATA_HOME")), m_oldHome(qgetenv("HOME")),
          m_hadXdg(qEnvironmentVariableIsSet("XDG_DATA_HOME")), m_oldCwd(QDir::currentPath())
    {
        QDir(root.path()).mkpath(QStringLiteral("xdg"));
        QDir(root.path()).mkpath(QStringLiteral("home"));
        QDir(root.path()).mkpath(QStringLiteral("cwd"));
        // The session's private runtime folder, where the program's socket lives.
        QDir(root.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_DATA_HOME", xdg().toUtf8());
        qputenv("HOME", home().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime().toUtf8());
        QDir::setCurrent(cwd());
    }
    ~ScratchUser()
    {
        QDir::setCurrent(m_oldCwd);
        if (m_hadXdg)
            qputenv("XDG_DATA_HOME", m_oldXdg);
        else
            qunsetenv("XDG_DATA_HOME");
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        qputenv("HOME", m_oldHome);
    }
    QString xdg() const { return root.path() + QStringLiteral("/xdg"); }
    QString home() const { return root.path() + QStringLiteral("/home"); }
    QString cwd() const { return root.path() + QStringLiteral("/cwd"); }
    QString runtime() const { return root.path() + QStringLiteral("/runtime"); }

    QTemporaryDir root;

private:
    QByteArray m_oldXdg;
    QByteArray m_oldHome;
    bool m_hadXdg;
    QString m_oldCwd;
    QByteArray m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    bool m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
};

// The runtime folder of another session of the scratch user: a start there
// meets no program of this session at the user's own lock, nor its socket.
inline QString OtherSession(const ScratchUser &user)
{
    const QString folder = user.root.path() + QStringLiteral("/runtime2");
    return QDir().mkpath(folder) &&
                   QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
               ? folder
               : QString();
}

// Everything below a folder, one line per entry (testsupport::folderSnapshot):
// two equal snapshots, nothing there changed in between.
inline QStringList Snapshot(const QString &dir)
{
    return testsupport::folderSnapshot(dir);
}

// The pid of a process that has ended (and been reaped): no process holds it.
inline qint64 EndedPid()
{
    return testsupport::endedPid();
}

// A folder the program is installed in, as an operator would have it: the
// program (the one given, named "KYRVurezivPro"; a hard link where the file
// system allows one, else a copy) and the model files, and a project of the
// processors named (KYR-T32s; ids receives their ids), each at an address
// where nothing listens, so the start-up connect fails at once and nothing
// is sent beyond this machine - or, given a port, over TCP at that port of
// 127.0.0.1 (an emulated processor's).
inline bool InstallProgram(const QString &appDir, const QString &program = QStringLiteral(KYR_PROGRAM),
                           const QStringList &processors = {QStringLiteral("甲")}, QStringList *ids = nullptr,
                           uint16_t processorPort = 0)
{
    const QString installed = appDir + QStringLiteral("/KYRVurezivPro");
    if (!QDir().mkpath(appDir + QStringLiteral("/Configuration")) ||
        (::link(QFile::encodeName(program).constData(), QFile::encodeName(installed).constData()) != 0 &&
         !QFile::copy(program, installed)))
        return false;
    for (const QString &xml : QDir(QStringLiteral(KYR_CONFIGURATION_DIR)).entryList({QStringLiteral("*.xml")}))
        if (!QFile::copy(QStringLiteral(KYR_CONFIGURATION_DIR "/") + xml,
                         appDir + QStringLiteral("/Configuration/") + xml))
            return false;
    const uint16_t port = processorPort != 0 ? processorPort : ClosedPort();
    InitDeviceCatalog(QStringToWString(appDir + QLatin1Char('/')));
    const QStringList saved = testsupport::saveProcessors(appDir + QStringLiteral("/project/default.jxvppr"),
                                                          processors, 27730, [port](JxKYRController &c, int) {
        c.net->ip = L"127.0.0.1";
        c.net->port = port;
    });
    delete g_pProject;
    if (ids)
        *ids = saved;
    return saved.size() == processors.size();
}

// The user the programs of a test run as where a folder's rights must bind.
// As root (whose rights override a folder's), programs run through setpriv
// as the user of the given id, with no groups and no capabilities, and the
// test gives that user the folders they use; as anyone else, as the test's
// own user, whom the rights bind already.
class PlainUser
{
public:
    explicit PlainUser(uint id = 65534) : m_id(id) {}

    bool asRoot() const { return ::geteuid() == 0; }
    // False, with why, where no plain user can be had: root without setpriv,
    // or the root of a user namespace that holds no such user (a plain
    // user's suite runs under `unshare -r`, where only that user's own id
    // is mapped, as root).
    bool available(QString *why) const
    {
        if (!asRoot())
            return true;
        if (!userExists()) {
            *why = QStringLiteral("running as the root of a user namespace in which user %1 does not exist, so "
                                  "no program can run as a plain user")
                       .arg(m_id);
            return false;
        }
        if (!QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            return true;
        *why = QStringLiteral("running as root, and setpriv is not installed to run the program as a plain user");
        return false;
    }
    uint id() const { return asRoot() ? m_id : uint(::geteuid()); }
    // What a program's command line starts with.
    QStringList prefix() const
    {
        if (!asRoot())
            return {};
        const QString id = QString::number(m_id);
        return {QStandardPaths::findExecutable(QStringLiteral("setpriv")), QStringLiteral("--reuid=") + id,
                QStringLiteral("--regid=") + id, QStringLiteral("--clear-groups"), QStringLiteral("--")};
    }
    // Makes everything below path (path too) the user's; a file linked from
    // elsewhere (the installed program) keeps its owner.
    bool give(const QString &path) const
    {
        if (!asRoot())
            return true;
        bool ok = own(path);
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ok = own(it.next()) && ok;
        return ok;
    }

private:
    // Whether the user's id is mapped into this process's user namespace
    // (/proc/self/uid_map: first id inside, first id outside, count).
    bool userExists() const
    {
        QFile map(QStringLiteral("/proc/self/uid_map"));
        if (!map.open(QIODevice::ReadOnly))
            return true;   // no user namespaces: every id is there
        for (const QByteArray &line : map.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() == 3 && m_id >= fields.at(0).toULongLong() &&
                m_id - fields.at(0).toULongLong() < fields.at(2).toULongLong())
                return true;
        }
        return false;
    }
    bool own(const QString &path) const
    {
        struct stat st{};
        const QByteArray name = QFile::encodeName(path);
        if (::lstat(name.constData(), &st) != 0)
            return false;
        if (S_ISREG(st.st_mode) && st.st_nlink > 1)
            return true;
        return ::lchown(name.constData(), m_id, m_id) == 0;
    }

    uint m_id;
};

// The scratch user's program folder with a program (the printing one by
// default) and the processors named, for the plain user; skips the test
// (and answers false) where no plain user can be had, fails it (and
// answers false) where the folder cannot be installed.
inline bool InstallForPlainUser(const PlainUser &plain, const QString &appDir,
                                const QString &program = QStringLiteral(KYR_PROGRAM_PRINTING_BOXES),
                                const QStringList &processors = {QStringLiteral("甲")}, QStringList *ids = nullptr,
                                uint16_t processorPort = 0)
{
    QString why;
    if (!plain.available(&why)) {
        QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
        return false;
    }
    if (InstallProgram(appDir, program, processors, ids, processorPort))
        return true;
    QTest::qFail(qPrintable(QStringLiteral("no program folder could be installed at ") + appDir), __FILE__, __LINE__);
    return false;
}

// The controller file of processor `id` in the program folder's project.
inline QString ControllerFile(const QString &appDir, const QString &id)
{
    return appDir + QStringLiteral("/project/kyrcontroller/") + id + QStringLiteral(".jxvpct");
}

// InstallForPlainUser with the printing program and one processor, 甲,
// reached over TCP on this machine at `processorPort` (a closed port where
// 0); its controller file, or an empty string where the test was skipped
// or failed.
inline QString InstallOneProcessorForPlainUser(const PlainUser &plain, const QString &appDir,
                                               uint16_t processorPort = 0)
{
    QStringList ids;
    if (!InstallForPlainUser(plain, appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES), {QStringLiteral("甲")}, &ids,
                             processorPort))
        return QString();
    return ControllerFile(appDir, ids.front());
}

// Gives the scratch user's folders to the plain user, as their own; the
// scratch folder's owner may enter it (another user's start must, to reach
// the program folder).
inline bool GiveScratchFolders(const ScratchUser &user, const PlainUser &plain)
{
    return plain.give(user.root.path()) &&
           QFile::setPermissions(user.root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ExeGroup | QFile::ExeOther);
}

// A folder made read-only for a test, writable again at its end (a plain
// user's scratch folder must be removable).
struct ReadOnlyFolder
{
    explicit ReadOnlyFolder(const QString &path) : path(path)
    {
        ok = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::ExeOther);
    }
    ~ReadOnlyFolder() { QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner); }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    QString path;
    bool ok = false;
};

// One run of a program in appDir ("KYRVurezivPro") for the scratch user,
// with the start-up's and the worker's debug lines on (the worker says
// "result" as an operation ends), its output gathered as it comes.
// prefix: what the command line starts with (PlainUser::prefix); runtime:
// the runtime folder, the scratch user's when empty.
class ProgramRun
{
public:
    // prefix: what runs the program (e.g. a plain user's setpriv); runtime:
    // another runtime folder; changed: variables of the environment set
    // otherwise for this run (a null value: not set at all).
    ProgramRun(const ScratchUser &user, const QString &appDir, const QStringList &prefix = {},
               const QString &runtime = QString(), const QMap<QString, QString> &changed = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), user.xdg());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.isEmpty() ? user.runtime() : runtime);
        env.insert(QStringLiteral("HOME"), user.home());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));   // no MIME update left running
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kyr.shell.debug=true;kyr.worker.debug=true"));
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            if (it.value().isNull())
                env.remove(it.key());
            else
                env.insert(it.key(), it.value());
        }
        // A start that ends by itself is checked for leaks, like the tests:
        // with the offscreen platform's own excused (QtOffscreenLeak.cpp).
        const QString suppressions = user.root.path() + QStringLiteral("/lsan-suppressions");
        QFile file(suppressions);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write(__lsan_default_suppressions());
        file.close();
        file.setPermissions(file.permissions() | QFile::ReadOther);
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(user.cwd());
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        const QString program = appDir + QStringLiteral("/KYRVurezivPro");
        if (prefix.isEmpty())
            process.start(program, QStringList());
        else
            process.start(prefix.front(), prefix.mid(1) << program);
    }
    // The program ends with the run, and whatever it started with it: here,
    // while output still stands (process's own end comes after output is
    // gone, and the last of the program's output still lands in it).
    ~ProgramRun() { process.endGroup(); }
    // Waits (a hang guard only) until the program said this.
    bool waitForLine(const char *text, int guardMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!said(text) && clock.elapsed() < guardMs) {
            if (process.state() == QProcess::NotRunning)
                return said(text);
            QTest::qWait(20);
        }
        return said(text);
    }
    bool said(const char *text)
    {
        output += process.readAll();
        return output.contains(text);
    }
    // Waits for the end (a hang guard only): the exit code, -1 when a signal
    // ended it, -2 when it did not end.
    int ended(int guardMs = 60000)
    {
        if (!process.waitForFinished(guardMs))
            return -2;
        said("");
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    GroupProcess process;
    QByteArray output;
};

} // namespace uitest
