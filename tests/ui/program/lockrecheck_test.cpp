// A held lock checked again while its program runs (KernelLockFile::recheck),
// in the test's own process: the file at the path, replaced or removed under
// the lock, is judged as a start judges it - nobody's is taken (its record
// written again), another process's is given up, one this very process
// holds is still its own, and one that can no longer be locked (a folder
// turned read-only over a lock file nobody holds) is lost. The usual check,
// nothing changed, is one stat and says so.

#include "ui/program/KernelLockFile.h"

#include "support/TestSupport.h"
#include "ui/support/LockFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::inodeOf;
using uitest::OtherHolder;
using uitest::RecordedPid;

QByteArray Name(const QString &path)
{
    return QFile::encodeName(path);
}

// Whether some lock on the file at path keeps another open file from an
// exclusive flock (the test's own open file: it meets this process's other
// locks too).
bool LockedAt(const QString &path)
{
    const int fd = ::open(Name(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// A file put at path in place of what stands there: a copy of it made
// beside and renamed over it, as tar or a sync tool does.
bool ReplaceWithCopy(const QString &path)
{
    const QString copy = path + QStringLiteral(".copy");
    return QFile::copy(path, copy) && ::rename(Name(copy).constData(), Name(path).constData()) == 0;
}

} // namespace

class LockRecheckTest : public QObject
{
    Q_OBJECT

private slots:
    // Nothing changed: still at the path, and the check says Own.
    void unchangedLockIsStillOwn()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/instance.lock");
        KernelLockFile lock(path);
        QCOMPARE(lock.take(), KernelLockFile::Take::Taken);
        QVERIFY(lock.stillAtPath());
        LockTable table;
        QCOMPARE(lock.recheck(table), KernelLockFile::Recheck::Own);
        QVERIFY(lock.held());
        QVERIFY(!table.tried());
    }

    void fileNobodyHoldsIsTakenAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("removed") << "removed";
        QTest::newRow("a copy naming this process renamed over it") << "copy";
        QTest::newRow("a file naming a live process of another program") << "other record";
    }

    // The lock file replaced or removed, and nobody holds what stands there:
    // the lock is taken on a file at the path again, its record naming this
    // process, and released as usual afterwards.
    void fileNobodyHoldsIsTakenAgain()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/instance.lock");
        KernelLockFile lock(path);
        QCOMPARE(lock.take(), KernelLockFile::Take::Taken);
        const quint64 first = inodeOf(path);
        if (change == QLatin1String("removed")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("copy")) {
            QVERIFY(ReplaceWithCopy(path));
        } else {
            QVERIFY(testsupport::writeFile(path + QStringLiteral(".new"),
                                           QByteArray::number(qint64(::getppid())) + "\nsomething\nhost\n"));
            QVERIFY(::rename(Name(path + QStringLiteral(".new")).constData(), Name(path).constData()) == 0);
        }
        QVERIFY(!lock.stillAtPath());
        LockTable table;
        QCOMPARE(lock.recheck(table), KernelLockFile::Recheck::Retaken);
        QVERIFY(lock.held());
        QVERIFY(lock.stillAtPath());
        QVERIFY(inodeOf(path) != 0);
        QVERIFY(inodeOf(path) != first || change == QLatin1String("removed"));
        QCOMPARE(RecordedPid(path), qint64(::getpid()));
        QVERIFY(LockedAt(path));
        lock.release();
        QVERIFY(!QFile::exists(path));
    }

    // Another process holds what stands there now: the lock is given up
    // (this program holds nothing any more), held by the kernel's word, and
    // the file and its holder are left as they are.
    void fileAnotherProcessHoldsIsGivenUp()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/instance.lock");
        KernelLockFile lock(path);
        QCOMPARE(lock.take(), KernelLockFile::Take::Taken);
        QVERIFY(ReplaceWithCopy(path));
        const quint64 there = inodeOf(path);
        const QByteArray content = testsupport::readFile(path);
        OtherHolder other(path);
        QVERIFY(other.held());
        LockTable table;
        QCOMPARE(lock.recheck(table), KernelLockFile::Recheck::Held);
        QCOMPARE(lock.heldBy(), KernelLockFile::HeldBy::Kernel);
        QVERIFY(!lock.held());
        QVERIFY(!lock.stillAtPath());
        lock.release();
        QCOMPARE(inodeOf(path), there);
        QCOMPARE(testsupport::readFile(path), content);
    }

    // This very process holds a lock on what stands there (as where a file
    // system numbers the held file anew): still its own, and from then on
    // the one stat finds it at the path.
    void fileThisProcessHoldsIsStillOwn()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/instance.lock");
        KernelLockFile lock(path);
        QCOMPARE(lock.take(), KernelLockFile::Take::Taken);
        QVERIFY(ReplaceWithCopy(path));
        const int own = ::open(Name(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(own >= 0);
        QVERIFY(::flock(own, LOCK_SH | LOCK_NB) == 0);
        LockTable table;
        QCOMPARE(lock.recheck(table), KernelLockFile::Recheck::Own);
        QVERIFY(lock.held());
        QVERIFY(lock.stillAtPath());
        ::close(own);
    }

    // The folder turned read-only over a lock file put back in it that
    // nobody holds: no lock can be had there, and the lock is lost as a
    // stale lock kept. Run as a plain user, whom the folder's rights bind
    // (as root, in a child that becomes one).
    void lockThatCannotBeTakenAgainIsLost()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
        const QString folder = dir.path() + QStringLiteral("/project");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/instance.lock");
        const uid_t plain = ::geteuid() == 0 ? 65534 : ::geteuid();
        QVERIFY(::chown(Name(folder).constData(), plain, plain) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::geteuid() == 0 && !testsupport::becomeUser(plain))
                ::_exit(10);
            KernelLockFile lock(path);
            if (lock.take() != KernelLockFile::Take::Taken)
                ::_exit(11);
            if (!ReplaceWithCopy(path) || ::chmod(Name(folder).constData(), 0555) != 0)
                ::_exit(12);
            LockTable table;
            KernelLockFile::Take lostAs = KernelLockFile::Take::Taken;
            const KernelLockFile::Recheck recheck = lock.recheck(table, &lostAs);
            ::chmod(Name(folder).constData(), 0755);
            if (recheck != KernelLockFile::Recheck::Lost)
                ::_exit(20 + int(recheck));
            if (lostAs != KernelLockFile::Take::StaleKept)
                ::_exit(30 + int(lostAs));
            ::_exit(lock.held() ? 13 : 0);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(QFile::exists(path));
    }
};

QTEST_MAIN(LockRecheckTest)
#include "lockrecheck_test.moc"
