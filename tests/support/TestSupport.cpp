/*
 * Helpers shared by the test programs. They build hex byte strings and small protocol records,
 * load the device catalogue and projects through the core, damage files in set ways, and probe the
 * process from the kernel's side: descriptors, bytes read per thread, modes, inodes, folder
 * snapshots and children. The functions keep no state between calls except the catalogue copies of
 * loadCatalogueCopy and the per-thread tally of threadBytesRead. NamedPipe owns one background
 * thread, started by its constructor and joined by its destructor.
 */
#include "support/TestSupport.h"

#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "emulator/Emulator.h"

#include "JxCore/Records/JxKYRDeviceList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

uint16_t closedTcpPort(emu::Emulator &emulator)
{
    // The link is opened only to learn a port number; closing it before returning leaves that port
    // with nothing listening.
    const int link = emulator.openTcp();
    const uint16_t port = emulator.port(link);
    emulator.close(link);
    return port;
}

std::vector<uint8_t> deviceInfoRecord(uint16_t type, uint8_t variant)
{
    // Bytes 0..1 and 6..15 stay zero; for type 0x1234 and variant 2 the record starts 00 00 34 12
    // 01 02.
    std::vector<uint8_t> record(16, 0);
    record[2] = uint8_t(type & 0xFF);
    record[3] = uint8_t(type >> 8);
    record[4] = 1;
    record[5] = variant;
    return record;
}

bool loadCatalogueCopy(const std::string &folder)
{
    // One copy per source folder, kept until the program ends: the core reads
    // a model's capability file when it first needs it.
    static QMap<QString, std::shared_ptr<QTemporaryDir>> copies;
    QString source = QString::fromStdString(folder);
    // Trailing slashes are dropped so "a/" and "a" share one cached copy; a lone "/" is kept.
    while (source.endsWith(QLatin1Char('/')) && source.size() > 1)
        source.chop(1);
    // operator[] inserts a null pointer the first time a folder is seen, which the check below
    // fills with a new temporary folder.
    std::shared_ptr<QTemporaryDir> &copy = copies[source];
    if (!copy) {
        copy = std::make_shared<QTemporaryDir>();
        const QDir from(source + QStringLiteral("/Configuration"));
        if (!copy->isValid() || !QDir().mkpath(copy->filePath(QStringLiteral("Configuration"))))
            return false;
        for (const QString &name : from.entryList(QDir::Files))
            if (!QFile::copy(from.filePath(name), copy->filePath(QStringLiteral("Configuration/") + name)))
                return false;
    }
    return InitDeviceCatalog((copy->path() + QLatin1Char('/')).toStdWString());
}

QStringList saveProcessors(const QString &projectPath, const QStringList &names, uint16_t type,
                           const std::function<void(JxKYRController &, int)> &adjust)
{
    const std::wstring path = projectPath.toStdWString();
    JxKYRProject *project = JxKYRProject::LoadKYRProject(path);
    // The loaded project is emptied first so the saved file holds only the processors named here.
    while (!project->GetItems().empty())
        project->RemoveKYR(project->GetItems().front()->id);
    project->ReleaseRetiredControllers();
    QStringList ids;
    for (const QString &name : names) {
        std::wstring id;
        // The new controller becomes the current one, which adjust receives; its index is
        // ids.size() before the id is appended, 0 for the first name.
        project->AddKYR(id, name.toStdWString(), L"", L"", KYR_COMM_NETWORK, KYR_NET_TCP, nullptr, nullptr, nullptr,
                        type, 0);
        if (adjust)
            adjust(*project->GetCurController(), ids.size());
        ids << QString::fromStdWString(id);
    }
    if (project->SaveKYRProject(path) != RC_OK)
        return {};
    // The second load and save rewrite every file in the form a load-then-save gives.
    project = JxKYRProject::LoadKYRProject(path);
    if (project->SaveKYRProject(path) != RC_OK)
        return {};
    return ids;
}

bool damageFile(const QString &path, const QString &kind)
{
    if (kind == QLatin1String("link loop")) {
        const QByteArray name = QFile::encodeName(path);
        // The link's target is the file's own bare name, relative, so it resolves to itself in the
        // same folder and any attempt to follow it loops.
        const QByteArray self = QFile::encodeName(QFileInfo(path).fileName());
        return QFile::remove(path) && ::symlink(self.constData(), name.constData()) == 0;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    QByteArray damaged;
    if (kind == QLatin1String("cut in half")) {
        // Integer halving: a 7-byte file keeps 3 bytes.
        damaged = bytes.left(bytes.size() / 2);
    } else if (kind == QLatin1String("random bytes")) {
        // A fixed seed gives the same bytes on every run, so a failure repeats exactly.
        std::mt19937 random(20240601);
        damaged.resize(bytes.size());
        for (char &c : damaged)
            c = static_cast<char>(random() & 0xFF);
    } else if (kind == QLatin1String("empty")) {
    } else if (kind == QLatin1String("UTF-16")) {
        // Each UTF-16 unit is written as two bytes straight from utf16() after the FF FE mark;
        // "ab" becomes FF FE 61 00 62 00 on a little-endian machine.
        const QString text = QString::fromUtf8(bytes);
        damaged = QByteArray("\xFF\xFE", 2) +
                  QByteArray(reinterpret_cast<const char *>(text.utf16()), int(text.size() * 2));
    } else if (kind == QLatin1String("20 MiB")) {
        // Holes, not written bytes: a test makes it at once.
        return file.resize(20 * 1024 * 1024);
    } else {
        // Any other kind leaves the file untouched.
        return false;
    }
    // Truncating and seeking to 0 first makes the new bytes replace the old ones instead of
    // overwriting their start; for "empty" nothing is written back.
    return file.resize(0) && file.seek(0) && file.write(damaged) == damaged.size();
}

int openDescriptors()
{
    int count = 0;
    // The count includes "." and ".." and the descriptor opendir itself holds, so only the
    // difference between two calls means anything; 0 when the folder cannot be opened.
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

uint16_t freeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    // Port 0, left by the value-initialisation, makes bind pick a free ephemeral port, which
    // getsockname reads back; once the socket is closed the port is free only as of that moment.
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

std::string fixturePath(const std::string &relative)
{
    // relative is appended after a slash with no normalising, so "" gives the folder with a
    // trailing slash.
    return std::string(KYR_TEST_FIXTURES) + "/" + relative;
}

std::string sourcePath(const std::string &relative)
{
    return std::string(KYR_SOURCE_DIR) + "/" + relative;
}

std::vector<uint8_t> hex(const std::string &text)
{
    std::vector<uint8_t> out;
    // high holds the first digit of a pending pair, -1 when none; separators may even fall between
    // the two digits of a byte, so "A 5" gives 0xA5.
    int high = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',')
            continue;
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else throw std::invalid_argument("bad hex digit in test data");
        if (high < 0) {
            high = v;
        } else {
            // For "a5", high 10 and v 5 give 10 * 16 + 5 = 165.
            out.push_back(uint8_t(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits in test data");
    return out;
}

std::string toHex(const uint8_t *bytes, size_t count)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < count; ++i) {
        // buf holds a space, two digits and the terminator; only the first byte has no leading
        // space.
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

std::string toHex(const std::vector<uint8_t> &bytes)
{
    return toHex(bytes.data(), bytes.size());
}

std::vector<uint8_t> gifPicture(uint16_t screenWidth, uint16_t screenHeight, uint16_t left, uint16_t top,
                                uint16_t frameWidth, uint16_t frameHeight)
{
    char sizes[64];
    // Each value is written low byte first, as GIF stores it: a width of 300 (0x012C) becomes "2C
    // 01 ".
    std::snprintf(sizes, sizeof sizes, "%02X %02X %02X %02X ", screenWidth & 0xFF, screenWidth >> 8,
                  screenHeight & 0xFF, screenHeight >> 8);
    char frame[64];
    std::snprintf(frame, sizeof frame, "%02X %02X %02X %02X %02X %02X %02X %02X ", left & 0xFF, left >> 8,
                  top & 0xFF, top >> 8, frameWidth & 0xFF, frameWidth >> 8, frameHeight & 0xFF, frameHeight >> 8);
    // "GIF89a", the screen, a global table of two colours (flags 80, black
    // and white), the image descriptor (2C) with the frame, no local table,
    // LZW code size 2, one data block of two bytes, its end, the trailer.
    return hex(std::string("47 49 46 38 39 61 ") + sizes + "80 00 00 00 00 00 FF FF FF 2C " + frame +
               "00 02 02 4C 01 00 3B");
}

NamedPipe::NamedPipe(const QString &path, int graceMs)
{
    const QByteArray name = QFile::encodeName(path);
    // When mkfifo fails, for example because the path already exists, no thread starts and the
    // destructor has nothing to join.
    m_made = ::mkfifo(name.constData(), 0600) == 0;
    if (!m_made)
        return;
    m_unblocker = std::thread([this, name, graceMs] {
        for (int waited = 0; !m_stop; waited += 50) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // With the default 20000 the first open comes after 401 sleeps of 50 ms, about 20050
            // ms.
            if (waited < graceMs)
                continue;
            // Without a reader a non-blocking open for writing fails.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // Opening completes a reader blocked in its own open; closing at once gives a
                // blocked read end-of-file.
                ++m_readersMet;
                ::close(fd);
            }
        }
    });
}

NamedPipe::~NamedPipe()
{
    // The thread sees m_stop within one 50 ms sleep, so destruction waits about that long plus at
    // most one open.
    m_stop = true;
    if (m_unblocker.joinable())
        m_unblocker.join();
}

int64_t threadBytesRead()
{
    // What the kernel counts for this thread includes the reads of this
    // function before; those are taken off again.
    thread_local int64_t ownReads = 0;
    // The per-thread io file is found by the kernel thread id, which differs from getpid in any
    // thread but the main one.
    const std::string path = "/proc/self/task/" + std::to_string(long(::syscall(SYS_gettid))) + "/io";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[512];
    ssize_t got = 0;
    for (;;) {
        // One byte is held back for the terminator added below; reading stops when the buffer is
        // full.
        const ssize_t n = ::read(fd, text + got, sizeof text - 1 - size_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    const int64_t counted = [&] {
        text[got] = '\0';
        const char *at = std::strstr(text, "rchar:");
        return at ? int64_t(std::strtoll(at + 6, nullptr, 10)) : int64_t(-1);
    }();
    if (counted < 0)
        return -1;
    // The bytes of this read are counted once it has returned: after the
    // figure was made.
    const int64_t result = counted - ownReads;
    ownReads += got;
    return result;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one give the same empty result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

int modeOf(const QString &path)
{
    struct stat st{};
    // 07777 keeps the permission, set-id and sticky bits and drops the type bits; a 0644 file
    // gives 420.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

int waitForChild(pid_t child, qint64 timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    int status = 0;
    for (;;) {
        // With WNOHANG waitpid returns 0 while the child runs, so polling every millisecond keeps
        // the timeout check in this loop.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return status;
        if (ended < 0)
            return -1;
        // The killed child is reaped with a blocking wait so no zombie is left, and -1 is returned
        // whatever its status.
        if (waited.elapsed() > timeoutMs) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        ::usleep(1000);
    }
}

pid_t endedPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // The pid is returned only after a clean exit (status 0) was reaped.
    return child > 0 && waitForChild(child, 60000) == 0 ? child : 0;
}

qint64 hangGuardMs()
{
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so the
    // floor of 1 yields 60000 ms then; a factor of 5 gives 300000.
    return 60000LL * std::max(1, qEnvironmentVariableIntValue("KYR_HANG_FACTOR"));
}

bool becomeUser(uid_t user)
{
    // Groups go before the user id: once setresuid drops root, the process may no longer change
    // them.
    return ::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setresgid, user, user, user) == 0 &&
           ::syscall(SYS_setresuid, user, user, user) == 0;
}

quint64 inodeOf(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

QString nameAsWaiting(const QString &made, const QString &path, const QString &why, qint64 pid)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(made).constData(), &st) != 0)
        return QString();
    // For path "/p/a.xml", why "x", pid 42 and inode 7 the name is "/p/a.xml.swap-x-42-7"; a
    // rename keeps the inode read before it.
    const QString waiting = QStringLiteral("%1.swap-%2-%3-%4").arg(path, why).arg(pid).arg(quint64(st.st_ino));
    return ::rename(QFile::encodeName(made).constData(), QFile::encodeName(waiting).constData()) == 0 ? waiting
                                                                                                     : QString();
}

QStringList folderSnapshot(const QString &dir)
{
    QStringList lines;
    // Hidden and system entries include dotfiles, sockets and pipes; without FollowSymlinks the
    // iterator does not descend through links.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st{};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QByteArray content;
        QFile file(path);
        if (S_ISLNK(st.st_mode))
            content = QFile::encodeName(QFile::symLinkTarget(path));
        else if (S_ISREG(st.st_mode) && st.st_size <= 1024 * 1024 && file.open(QIODevice::ReadOnly))
            content = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        // Mode goes out in octal and the modification time as seconds.nanoseconds, so a rewrite
        // within the same second still shows.
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7.%8 %9")
                     .arg(QDir(dir).relativeFilePath(path))
                     .arg(st.st_mode, 0, 8)
                     .arg(st.st_uid)
                     .arg(qint64(st.st_size))
                     .arg(qint64(st.st_blocks))
                     .arg(quint64(st.st_ino))
                     .arg(qint64(st.st_mtim.tv_sec))
                     .arg(qint64(st.st_mtim.tv_nsec))
                     .arg(QString::fromLatin1(content));
    }
    // Sorting removes the iterator's visiting order, so two snapshots compare with ==.
    lines.sort();
    return lines;
}

bool copyShippedConfiguration(const QString &appFolder)
{
    const QDir shipped(QString::fromStdString(sourcePath("Configuration")));
    const QString target = appFolder + QStringLiteral("/Configuration/");
    if (!QDir().mkpath(target))
        return false;
    // Only *.xml files directly in the shipped folder are copied; QFile::copy fails when the
    // target file already exists, which makes the whole call return false.
    for (const QString &name : shipped.entryList({QStringLiteral("*.xml")}, QDir::Files))
        if (!QFile::copy(shipped.filePath(name), target + name))
            return false;
    return true;
}

} // namespace testsupport
