#include "ui/program/HolderProcess.h"

#include "Protocol/Common/ProcessStart.h"
#include "ui/program/KernelLockFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough of a command line for what a box shows of it: more characters
// than it shows, at up to four bytes each.
constexpr qint64 kCommandReadBytes = 8 * kCommandShownChars;

// A process's arguments as /proc keeps them, one after another, each ended
// by a NUL: at most kCommandReadBytes of them. Empty for a process without
// any (a kernel thread, a zombie) or one kept from this user.
QByteArray ArgumentsOf(qint64 pid)
{
    QFile file(QString::fromLatin1(ProcFile(pid, "cmdline")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    QByteArray bytes;
    while (bytes.size() < kCommandReadBytes) {
        const QByteArray some = file.read(kCommandReadBytes - bytes.size());
        if (some.isEmpty())
            break;
        bytes += some;
    }
    return bytes;
}

QString ThisProgramsName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// Whether a character may stand in a box as it is: no control character
// (a line break, an escape sequence), no format character (a change of
// writing direction that shows the text after it reversed) and no line or
// paragraph separator.
bool Harmless(uint ucs4)
{
    switch (QChar::category(ucs4)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

} // namespace

HolderProgram ProgramOfProcess(qint64 pid)
{
    const QByteArray theirs = ProcFile(pid, "exe");
    struct stat mine{}, its{};
    if (::stat("/proc/self/exe", &mine) == 0 && ::stat(theirs.constData(), &its) == 0 &&
        mine.st_dev == its.st_dev && mine.st_ino == its.st_ino)
        return HolderProgram::This;
    char target[4096];
    const ssize_t n = ::readlink(theirs.constData(), target, sizeof target - 1);
    QString program;
    if (n > 0) {
        program = QFile::decodeName(QByteArray(target, int(n)));
        const QString deleted = QStringLiteral(" (deleted)");
        if (program.endsWith(deleted))
            program.chop(deleted.size());
    } else if (errno == EACCES || errno == EPERM) {
        // Kept from this user: the name its command was started by.
        const QByteArray arguments = ArgumentsOf(pid);
        const int end = arguments.indexOf('\0');
        program = QFile::decodeName(end < 0 ? arguments : arguments.left(end));
        if (program.isEmpty())
            return HolderProgram::Unknown;
    } else {
        // Gone, or no program at all (a kernel thread).
        return HolderProgram::Other;
    }
    return QFileInfo(program).fileName() == ThisProgramsName() ? HolderProgram::This : HolderProgram::Other;
}

QString CommandOfProcess(qint64 pid)
{
    QByteArray arguments = ArgumentsOf(pid);
    while (arguments.endsWith('\0'))
        arguments.chop(1);
    QString command;
    if (!arguments.isEmpty()) {
        arguments.replace('\0', ' ');
        command = QString::fromUtf8(arguments);
    } else {
        // No arguments: its name, in brackets, as ps shows it.
        QFile comm(QString::fromLatin1(ProcFile(pid, "comm")));
        if (!comm.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray name = comm.readAll().trimmed();
        if (name.isEmpty())
            return QString();
        command = QLatin1Char('[') + QString::fromUtf8(name) + QLatin1Char(']');
    }
    // By characters, not UTF-16 units: a cut never splits one.
    QVector<uint> characters = command.toUcs4();
    const bool more = characters.size() > kCommandShownChars;
    if (more)
        characters.resize(kCommandShownChars);
    for (uint &character : characters)
        if (!Harmless(character))
            character = '?';
    QString shown = QString::fromUcs4(characters.constData(), characters.size());
    if (more)
        shown += QStringLiteral("…");
    return shown;
}

bool StartedAroundThisStart(qint64 pid, qint64 ms)
{
    // One boot for both: what compares them is their start ticks.
    const std::int64_t boot = BootTimeNs();
    ProcessStart its, mine;
    if (!ReadProcessStart(long(pid), its, boot) || !ReadProcessStart(long(::getpid()), mine, boot) ||
        !its.startKnown || !mine.startKnown)
        return true;
    return its.startNs >= mine.startNs - ms * 1000000LL;
}
