#pragma once
// A user of the program for one test: scratch folders in place of the
// user's data, home, runtime and working folders, the program installed in
// a folder of its own as an operator has it, and runs of the real program
// with their output. Reading files and folders the way these tests compare
// them (whole, listed, snapshot).

#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "ui/shell/AppStartup.h"

#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

extern "C" const char *__lsan_default_suppressions();

namespace uitest {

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

// Points XDG_DATA_HOME and HOME at fresh folders and the working directory
// at an empty one for one test, and puts everything back afterwards.
class ScratchUser
{
public:
    ScratchUser()
        : m_oldXdg(qgetenv("XDG_DATA_HOME")), m_oldHome(qgetenv("HOME")), m_hadXdg(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
          m_oldCwd(QDir::currentPath())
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

// A detached process has ended once it is gone or a zombie (it is not ours
// to reap).
inline bool ProcessEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z' || line.at(close + 2) == 'X';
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

// Everything below a folder, one line per entry: path, mode, size,
// modification time, inode and, for a file, its content's hash. Two equal
// snapshots: nothing was written there in between.
inline QStringList Snapshot(const QString &dir)
{
    QStringList lines;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st{};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QByteArray hash;
        QFile file(path);
        if (S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        lines << QStringLiteral("%1 %2 %3 %4.%5 %6 %7")
                     .arg(QDir(dir).relativeFilePath(path))
                     .arg(st.st_mode, 0, 8)
                     .arg(qint64(st.st_size))
                     .arg(qint64(st.st_mtim.tv_sec))
                     .arg(qint64(st.st_mtim.tv_nsec))
                     .arg(quint64(st.st_ino))
                     .arg(QString::fromLatin1(hash));
    }
    lines.sort();
    return lines;
}

// A folder the program is installed in, as an operator would have it: the
// program and the model files, and a project of one processor at an address
// where nothing listens, so the start-up connect fails at once and nothing
// is sent beyond this machine.
inline bool InstallProgram(const QString &appDir)
{
    if (!QDir().mkpath(appDir + QStringLiteral("/Configuration")) ||
        !QFile::copy(QStringLiteral(KYR_PROGRAM), appDir + QStringLiteral("/KYRVurezivPro")))
        return false;
    for (const QString &xml : QDir(QStringLiteral(KYR_CONFIGURATION_DIR)).entryList({QStringLiteral("*.xml")}))
        if (!QFile::copy(QStringLiteral(KYR_CONFIGURATION_DIR "/") + xml,
                         appDir + QStringLiteral("/Configuration/") + xml))
            return false;
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const uint16_t port = closed.serverPort();
    closed.close();
    InitDeviceCatalog(QStringToWString(appDir + QLatin1Char('/')));
    const QStringList ids = testsupport::saveProcessors(appDir + QStringLiteral("/project/default.jxvppr"),
                                                        {QStringLiteral("甲")}, 27730, [port](JxKYRController &c, int) {
        c.net->ip = L"127.0.0.1";
        c.net->port = port;
    });
    delete g_pProject;
    return ids.size() == 1;
}

// One run of the real program for the scratch user, with the start-up's
// debug lines on, its output gathered as it comes.
class ProgramRun
{
public:
    // changed: variables of the environment set otherwise for this run.
    ProgramRun(const ScratchUser &user, const QString &appDir, const QMap<QString, QString> &changed = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), user.xdg());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.runtime());
        env.insert(QStringLiteral("HOME"), user.home());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));   // no MIME update left running
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kyr.shell.debug=true"));
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            env.insert(it.key(), it.value());
        // A start that ends by itself is checked for leaks, like this test:
        // with the offscreen platform's own excused (QtOffscreenLeak.cpp).
        const QString suppressions = user.root.path() + QStringLiteral("/lsan-suppressions");
        QFile file(suppressions);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write(__lsan_default_suppressions());
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(user.cwd());
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        process.start(appDir + QStringLiteral("/KYRVurezivPro"), QStringList());
    }
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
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

    QProcess process;
    QByteArray output;
};

} // namespace uitest
