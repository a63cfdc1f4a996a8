#pragma once
// Shared bits of the test programs: fixture paths, hex byte strings and a
// temporary folder that cleans itself up.

#include <QByteArray>
#include <QTemporaryDir>
#include <QString>

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace emu {
class Emulator;
}
class JxKYRController;

namespace testsupport {

// The core speaks wide strings, the tests Qt's.
inline QString q(const std::wstring &text)
{
    return QString::fromStdWString(text);
}
inline std::wstring w(const QString &text)
{
    return text.toStdWString();
}

// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Writes bytes as the file's whole content; false when that failed.
bool writeFile(const QString &path, const QByteArray &bytes);
// A file's permission bits (mode & 07777), or -1 when it cannot be stat'ed.
int modeOf(const QString &path);

// Waits for a child process to end, at most timeoutMs; its wait status, or
// -1 when it did not end in time (it is then killed and reaped) or could not
// be waited for.
int waitForChild(pid_t child, qint64 timeoutMs);

// The pid of a child of this process that has ended and been reaped: no
// process holds it. 0 when none could be made.
pid_t endedPid();

// A minute, times the build's hang factor (KYR_HANG_FACTOR: a sanitizer
// build runs many times slower): a guard against a hang, far beyond what
// a start or an end of a process a test waits for takes.
qint64 hangGuardMs();

// Makes the calling process the user's, with the group of the same number
// and no supplementary groups (root only); false when that failed. Raw
// system calls only, so a child may call it between fork and exec: the C
// library's wrappers would wait for threads the child does not have.
bool becomeUser(uid_t user);

// The inode of the file at path (a link itself, not followed); 0 when
// nothing is there.
quint64 inodeOf(const QString &path);

// Gives the file at made the name a save of path gives its own file while
// it waits to take the path: <path>.swap-<why>-<pid>-<inode>, the inode
// made's own. That name, or empty when made is not there or could not be
// renamed.
QString nameAsWaiting(const QString &made, const QString &path, const QString &why, qint64 pid);

// Everything below a folder, one line per entry: path, mode, owner, size,
// blocks, inode and modification time, with where a link leads and the
// hash of a file's bytes (of one up to a megabyte: a larger one is told by
// the rest). Nothing followed, no pipe opened. Two equal snapshots: nothing
// there was written, renamed, replaced or given another owner or mode in
// between. Not the change time: the installed program is a hard link of the
// built one, whose change time moves whenever another test links it.
QStringList folderSnapshot(const QString &dir);

// A TCP port on 127.0.0.1 where nothing listens: one the emulator had.
uint16_t closedTcpPort(emu::Emulator &emulator);

// Folder of the test fixtures in the source tree.
std::string fixturePath(const std::string &relative);

// Folder of the shipped Configuration/ in the source tree.
std::string sourcePath(const std::string &relative);

// Copies the shipped Configuration/*.xml into <appFolder>/Configuration.
bool copyShippedConfiguration(const QString &appFolder);

// Loads the device catalogue of <folder>/Configuration (folder: an absolute
// path, such as fixturePath("mainwindow") or sourcePath("")) from a copy in a
// temporary folder of this process, which becomes the core's application
// folder. What the core makes below that folder (the default project's folder
// when a project file is missing) then lands there, never in the source tree.
bool loadCatalogueCopy(const std::string &folder);

// "A5 A5 10 F0" -> bytes; blanks, commas and newlines are ignored.
std::vector<uint8_t> hex(const std::string &text);

// Bytes -> "A5 A5 10 F0", for readable failure messages.
std::string toHex(const std::vector<uint8_t> &bytes);
std::string toHex(const uint8_t *bytes, size_t count);

// A GIF of one frame: a logical screen of screenWidth x screenHeight, its
// first frame at (left, top) and frameWidth x frameHeight, two colours and
// a few bytes of picture data (a reader fills the rest of the frame). 35
// bytes, whatever sizes it declares.
std::vector<uint8_t> gifPicture(uint16_t screenWidth, uint16_t screenHeight, uint16_t left, uint16_t top,
                                uint16_t frameWidth, uint16_t frameHeight);

// The 16-byte device information record a processor answers: device type at
// bytes 2..3 (little-endian), hardware kind 1 at byte 4, variant at byte 5.
std::vector<uint8_t> deviceInfoRecord(uint16_t type, uint8_t variant = 0);

// A UDP port nobody uses right now, for a transport's fixed local port.
uint16_t freeUdpPort();

// A project of processors of one device type, one per name, as the program
// leaves it after a close: saved to projectPath, loaded and saved again, so
// every file is in the form each later save gives. adjust, when given, sets
// up the controller of the i-th name before the first save. The ids in list
// order; empty when a save failed. The reloaded project stays loaded
// (g_pCurProject).
QStringList saveProcessors(const QString &projectPath, const QStringList &names, uint16_t type,
                           const std::function<void(JxKYRController &, int)> &adjust = {});

// The ways a file of ours is found damaged: "cut in half", "random bytes"
// (as many as the file had, from a fixed seed), "empty", "UTF-16" (the text
// re-encoded as UTF-16 with its byte order mark, as an editor saves it) and
// "20 MiB" (the file extended to 20 MiB, the content first); also, beside
// those, "link loop" (the file replaced by a symbolic link that leads to
// itself, so it can be neither followed nor read). False when the file
// cannot be read or written, or the kind is none of these.
bool damageFile(const QString &path, const QString &kind);
// The kinds in that order.
const char *const kDamageKinds[] = {"cut in half", "random bytes", "empty", "UTF-16", "20 MiB"};

// Descriptors this process has open right now; the same count before and
// after a test shows it leaked none.
int openDescriptors();

// A named pipe made where a file is expected, for code that must never wait
// on one. Should that code block on it after all, a writer opens and closes
// the pipe every 50 ms once graceMs have passed, which lets a blocked open
// or read go on, late, and is counted (readersMet): the test fails on that
// count instead of hanging. The pipe stays when this object goes.
class NamedPipe
{
public:
    explicit NamedPipe(const QString &path, int graceMs = 20000);
    ~NamedPipe();
    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    // The pipe could be made.
    bool made() const { return m_made; }
    // How often the writer found someone holding the pipe open for reading
    // once the grace had passed: someone waited on it.
    int readersMet() const { return m_readersMet; }

private:
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_readersMet{0};
    std::thread m_unblocker;
};

// Bytes the calling thread has read from files, pipes and sockets so far
// (read and pread, as the kernel counts them), leaving out what this function
// itself reads to learn it. The difference of two calls around a piece of
// code is what that code read, to the byte. -1 when the kernel does not
// count reads per thread.
int64_t threadBytesRead();

} // namespace testsupport
