// Saving a project writes what changed, and only that: a file that already
// holds the bytes a save would give is left as it is (same bytes, inode and
// modification time; no temporary file, nothing flushed), the file of a
// processor that changed is written, and a file someone else changed or
// removed since is written again, what the other hand wrote kept beside it.
// A file someone else put where a damaged or missing file was is kept
// beside it too, and so is one put there after a save failed.
// A name recovered from a damaged project file is saved as XML can hold it.
// A large project, reopened, gives the very bytes it was saved with.
//
// Every test gets an application folder of its own holding the shipped
// model files and catalogue; the processors are KYR-T32s saved as the
// program leaves its project at close.

#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/FileReplace.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/XmlFile.h"

#include "support/TestSupport.h"

#include <QtTest>
#include <QXmlStreamReader>

#include <memory>

#include <algorithm>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

Q_DECLARE_METATYPE(KeepStep)

namespace {

using testsupport::q;
using testsupport::w;
using testsupport::readFile;
using testsupport::waitForChild;
using testsupport::writeFile;

constexpr uint16_t kT32 = 27730;
const QStringList kNames = {QString::fromUtf8("左屏"), QString::fromUtf8("中屏"), QString::fromUtf8("右屏")};

// What tells a file written again from one left alone: its bytes, its inode
// (a replaced file has a new one) and its modification time (a file written
// in place has a new one).
struct FileState
{
    QByteArray bytes;
    quint64 inode = 0;
    qint64 modifiedNs = 0;

    bool operator==(const FileState &o) const
    {
        return bytes == o.bytes && inode == o.inode && modifiedNs == o.modifiedNs;
    }
};

FileState stateOf(const QString &path)
{
    FileState s;
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.bytes = readFile(path);
    s.inode = quint64(st.st_ino);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

// Waits until a file written now gets other times than path has (the
// kernel stamps files with a clock that moves in ticks); false when the
// clock does not move past them within a second.
bool waitPastTimesOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    const qint64 latest = std::max(ns(st.st_mtim), ns(st.st_ctim));
    for (int i = 0; i < 1000; ++i) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (ns(now) > latest)
            return true;
        ::usleep(1000);
    }
    return false;
}

// Another program's edit of path in place: one character changed, the
// length and the inode kept. The bytes written; empty when that failed.
QByteArray rewriteInPlace(const QString &path)
{
    QByteArray bytes = readFile(path);
    const int at = bytes.indexOf("1.0");
    if (at < 0)
        return QByteArray();
    bytes[at + 2] = '1';
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size())
        return QByteArray();
    return bytes;
}

// Sets path's modification time (which sets its status-change time to now).
bool setModifiedTime(const QString &path, const timespec &modified)
{
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Names in a folder that a save left behind while it wrote.
QStringList temporaryFiles(const QString &folder)
{
    return QDir(folder).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden);
}

// A stored user mode's block for processor n, slot i: bytes that differ
// between processors and slots, as a processor's stored setups do.
std::vector<uint8_t> storedBlock(int n, std::size_t i)
{
    std::vector<uint8_t> block(1762);
    block[0] = block[1] = 0xAA;
    for (std::size_t b = 2; b < block.size(); ++b)
        block[b] = static_cast<uint8_t>(b * 13 + i * 7 + std::size_t(n));
    return block;
}

// Another program's save of path: a new file (written beside it, renamed
// over it) holding the old bytes and a comment. The bytes; empty when that
// failed.
QByteArray replaceFromOutside(const QString &path)
{
    const QByteArray theirs = readFile(path) + "<!-- edited by another program -->\n";
    const QString beside = path + ".edit";
    if (!writeFile(beside, theirs) ||
        ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) != 0)
        return QByteArray();
    return theirs;
}

// The files in folder whose names start with file's name and a dot: what a
// save keeps, leaves waiting or leaves behind of it.
QStringList besideFile(const QString &file)
{
    return QDir(QFileInfo(file).absolutePath())
        .entryList({QFileInfo(file).fileName() + ".*"}, QDir::Files | QDir::Hidden | QDir::System);
}

KeepStep g_killAt = KeepStep::Written;

void killAtStep(KeepStep step)
{
    if (step == g_killAt)
        ::raise(SIGKILL);
}

int hangFactor()
{
    return std::max(1, qEnvironmentVariableIntValue("KYR_HANG_FACTOR"));
}

} // namespace

class ProjectSaveTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_app;
    QStringList m_ids;

    QString appPath(const QString &relative) const { return m_app->filePath(relative); }
    QString projectFile() const { return appPath("project/default.jxvppr"); }
    QString controllerFile(int i) const { return appPath("project/kyrcontroller/" + m_ids[i] + ".jxvpct"); }
    QString controllerFolder() const { return appPath("project/kyrcontroller"); }

    // The project file and every controller file, in list order.
    QList<FileState> allFiles() const
    {
        QList<FileState> states{stateOf(projectFile())};
        for (int i = 0; i < m_ids.size(); ++i)
            states << stateOf(controllerFile(i));
        return states;
    }

    // The default project of three processors, loaded as the next start
    // loads it.
    JxKYRProject *openThreeProcessors()
    {
        m_ids = testsupport::saveProcessors(projectFile(), kNames, kT32,
                                            [](JxKYRController &c, int n) {
                                                c.UserModes[1]->SetData(storedBlock(n, 1).data(), 1762);
                                                c.UserModes[1]->UserMode_Status = true;
                                                c.CurrentMode->m_vecWindow[0]->Window_CustName = L"主画面";
                                            });
        if (m_ids.size() != 3)
            return nullptr;
        return JxKYRProject::LoadKYRProject(w(projectFile()));
    }

private slots:
    void init()
    {
        m_app = std::make_unique<QTemporaryDir>();
        QVERIFY(m_app->isValid());
        QVERIFY(testsupport::copyShippedConfiguration(m_app->path()));
        QVERIFY(InitDeviceCatalog(w(m_app->path() + "/")));
        m_ids.clear();
    }

    void cleanup()
    {
        delete g_pCurProject;
        m_app.reset();
    }

    // Opened and saved with nothing changed: every file as it was - bytes,
    // inode, modification time - no temporary file made, nothing replaced
    // or flushed; the same again for a second save.
    void unchangedSaveTouchesNoFile()
    {
        JxKYRProject *project = openThreeProcessors();
        QVERIFY(project);
        const QList<FileState> before = allFiles();
        QVERIFY(!project->GetUnsaved().any());
        for (int save = 0; save < 2; ++save) {
            const FileReplaceCounts counts = FileReplaceTotals();
            QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_OK);
            QCOMPARE(FileReplaceTotals().replaced, counts.replaced);
            QCOMPARE(FileReplaceTotals().synced, counts.synced);
            QVERIFY(allFiles() == before);
            QCOMPARE(temporaryFiles(appPath("project")), QStringList());
            QCOMPARE(temporaryFiles(controllerFolder()), QStringList());
        }
    }

    // A change writes the files it changes and no other: a processor's own
    // file, the project file for the list of items and their names.
    void changeWritesOnlyItsFiles_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<int>>("written");   // 0 the project file, 1 + i controller i
        QTest::newRow("window renamed on the first") << "window" << QList<int>{1};
        QTest::newRow("brightness of the third") << "brightness" << QList<int>{3};
        QTest::newRow("user mode of the second emptied") << "usermode" << QList<int>{2};
        QTest::newRow("second processor renamed") << "custname" << QList<int>{0};
    }
    void changeWritesOnlyItsFiles()
    {
        QFETCH(QString, change);
        QFETCH(QList<int>, written);
        JxKYRProject *project = openThreeProcessors();
        QVERIFY(project);
        std::vector<KYRItem *> items;
        for (const auto &item : project->GetItems())
            items.push_back(item.get());
        const KYRRecordsState loaded = project->GetRecordsState();
        if (change == "window")
            items[0]->controller->CurrentMode->m_vecWindow[0]->Window_CustName = L"副画面";
        else if (change == "brightness")
            items[2]->controller->LCDBrightness = 17;
        else if (change == "usermode")
            items[1]->controller->UserModes[1]->SetEmptySlot();
        else
            items[1]->custname = L"新中屏";
        // What a save would write, told before it writes: against what the
        // files held as read, and against the records as loaded alike.
        auto named = [&items](const KYRUnsaved &unsaved) {
            QList<int> files;
            if (unsaved.projectFile)
                files << 0;
            for (const KYRItem *item : unsaved.items)
                files << 1 + int(std::find(items.begin(), items.end(), item) - items.begin());
            return files;
        };
        QCOMPARE(named(project->GetUnsaved()), written);
        QCOMPARE(named(project->GetUnsaved(&loaded)), written);
        const QList<FileState> before = allFiles();
        const FileReplaceCounts counts = FileReplaceTotals();

        QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_OK);
        const QList<FileState> after = allFiles();
        for (int f = 0; f < before.size(); ++f)
            QVERIFY2((after[f] == before[f]) != written.contains(f), qPrintable(QString::number(f)));
        QCOMPARE(FileReplaceTotals().replaced - counts.replaced, quint64(written.size()));
        for (int f : written) {
            if (f > 0)
                QCOMPARE(after[f].bytes, QByteArray::fromStdString(items[std::size_t(f - 1)]->controller->FileBytes()));
        }
        // Written once: the next save has nothing to write.
        QCOMPARE(named(project->GetUnsaved()), QList<int>());
        QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_OK);
        QVERIFY(allFiles() == after);
    }

    // A file that changed on disk since the project read or wrote it - by
    // another hand, or gone - is written again, though the project did not
    // change: the save does not take its own memory for the file. What the
    // other hand wrote is kept beside it, <name>.changed-<time>, and the
    // save names it; a file only touched, or gone, has nothing to keep. A
    // rewrite in place to the same length keeps inode and size: only its
    // times tell it from the file the project read (the status-change time
    // alone where the modification time was put back).
    void fileChangedOnDiskIsWrittenAgain_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("kept");   // the other hand's bytes are kept aside
        QTest::newRow("rewritten") << "rewritten" << true;
        QTest::newRow("same length, in place") << "in place" << true;
        QTest::newRow("same length, in place, modification time put back") << "in place, mtime back" << true;
        QTest::newRow("touched") << "touched" << false;
        QTest::newRow("removed") << "removed" << false;
    }
    void fileChangedOnDiskIsWrittenAgain()
    {
        QFETCH(QString, how);
        QFETCH(bool, kept);
        JxKYRProject *project = openThreeProcessors();
        QVERIFY(project);
        const QByteArray ours = readFile(controllerFile(1));
        const QByteArray project0 = readFile(projectFile());
        const QStringList changed{controllerFile(1), projectFile()};
        // Whatever the clock's grain, the other hand writes after it moved on.
        for (const QString &file : changed)
            QVERIFY(waitPastTimesOf(file));
        QList<QByteArray> theirs;
        for (const QString &file : changed) {
            if (how == "rewritten") {
                theirs << "<?xml version=\"1.0\"?><jxkyr/>\n";
                QVERIFY(writeFile(file, theirs.back()));
            } else if (how.startsWith("in place")) {
                struct stat was{};
                QCOMPARE(::stat(QFile::encodeName(file).constData(), &was), 0);
                theirs << rewriteInPlace(file);
                QVERIFY(!theirs.back().isEmpty());
                if (how.endsWith("mtime back"))
                    QVERIFY(setModifiedTime(file, was.st_mtim));
            } else if (how == "touched") {
                theirs << readFile(file);
                QVERIFY(setModifiedTime(file, timespec{1700000000, 0}));
            } else {
                QVERIFY(QFile::remove(file));
            }
        }
        const FileState untouched = stateOf(controllerFile(0));
        // The records changed nothing: what another hand did to the files
        // is no change of this run's.
        QVERIFY(!project->GetUnsaved().any());

        QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_OK);
        QCOMPARE(readFile(controllerFile(1)), ours);
        QCOMPARE(readFile(projectFile()), project0);
        QVERIFY(stateOf(controllerFile(0)) == untouched);

        const std::vector<KYRMovedFile> &moved = project->GetMovedAside();
        QCOMPARE(int(moved.size()), kept ? 2 : 0);
        for (int i = 0; kept && i < changed.size(); ++i) {
            QCOMPARE(q(moved[std::size_t(i)].from), changed[i]);
            QCOMPARE(moved[std::size_t(i)].why, RC_FILE_CHANGED_ELSEWHERE);
            const QString aside = q(moved[std::size_t(i)].to);
            QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(changed[i]) + "\\.changed-\\d{8}-\\d{6}$")
                         .match(aside).hasMatch(), qPrintable(aside));
            QCOMPARE(readFile(aside), theirs[i]);
        }
        // Nothing more to keep or write at the next save.
        const QList<FileState> after = allFiles();
        QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_OK);
        QVERIFY(allFiles() == after);
        QCOMPARE(int(project->GetMovedAside().size()), kept ? 2 : 0);
    }

    // A file someone else put at a project or controller file's path while
    // the project was open - a good file restored over the damaged one by a
    // rename (a new file) or a copy in place (the same inode), or a file made
    // where none was at the start - is theirs: the save that writes there
    // keeps it as <file>.changed-<time> and names it. Only the damaged file
    // itself, still as it was found (left alone, or only touched: the same
    // bytes), is kept as <file>.unreadable-<time>. A controller whose file did
    // not read or was missing writes nothing until the operator sets up its
    // stand-in, so until then whatever stands there stays where it is.
    void fileSomeoneElsePutThereIsKept_data()
    {
        QTest::addColumn<QString>("file");      // "project" or "controller" (the second processor's)
        QTest::addColumn<QString>("atStart");   // "damaged" (cut to 40 bytes) or "missing"
        QTest::addColumn<bool>("setUp");        // the operator sets up the controller's stand-in
        QTest::addColumn<QString>("then");      // what the other hand does while the project is open
        QTest::addColumn<QString>("kept");      // "changed", "unreadable" or "in place"
        QTest::newRow("project file damaged, restored by mv") << "project" << "damaged" << false << "mv" << "changed";
        QTest::newRow("project file damaged, restored by cp") << "project" << "damaged" << false << "cp" << "changed";
        QTest::newRow("project file damaged, touched") << "project" << "damaged" << false << "touch" << "unreadable";
        QTest::newRow("project file damaged, left alone") << "project" << "damaged" << false << "" << "unreadable";
        QTest::newRow("project file missing, made") << "project" << "missing" << false << "cp" << "changed";
        QTest::newRow("controller file damaged, restored by mv")
            << "controller" << "damaged" << true << "mv" << "changed";
        QTest::newRow("controller file damaged, restored by cp")
            << "controller" << "damaged" << true << "cp" << "changed";
        QTest::newRow("controller file damaged, left alone") << "controller" << "damaged" << true << "" << "unreadable";
        QTest::newRow("controller file missing, made") << "controller" << "missing" << true << "cp" << "changed";
        QTest::newRow("controller file damaged, restored by mv, stand-in as it was")
            << "controller" << "damaged" << false << "mv" << "in place";
        QTest::newRow("controller file missing, made, stand-in as it was")
            << "controller" << "missing" << false << "cp" << "in place";
    }
    void fileSomeoneElsePutThereIsKept()
    {
        QFETCH(QString, file);
        QFETCH(QString, atStart);
        QFETCH(bool, setUp);
        QFETCH(QString, then);
        QFETCH(QString, kept);
        m_ids = testsupport::saveProcessors(projectFile(), kNames, kT32);
        QCOMPARE(m_ids.size(), 3);
        const QString target = file == "project" ? projectFile() : controllerFile(1);
        const QString folder = QFileInfo(target).absolutePath();
        const QByteArray good = readFile(target);
        if (atStart == "damaged")
            QVERIFY(QFile(target).resize(40));
        else
            QVERIFY(QFile::remove(target));
        const QByteArray damaged = readFile(target);

        JxKYRProject *project = JxKYRProject::LoadKYRProject(w(projectFile()));
        // A missing project file is a first start, not a problem.
        QCOMPARE(int(project->GetFileProblems().size()), file == "project" && atStart == "missing" ? 0 : 1);
        if (setUp) {
            KYRItem &standIn = **std::next(project->GetItems().begin());
            QVERIFY(standIn.fileProblem != RC_OK);
            standIn.controller->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        }

        // Whatever the clock's grain, the other hand acts after it moved on.
        if (atStart == "damaged")
            QVERIFY(waitPastTimesOf(target));
        if (then == "mv") {
            const QString restored = target + ".restored";
            QVERIFY(writeFile(restored, good));
            QCOMPARE(::rename(QFile::encodeName(restored).constData(), QFile::encodeName(target).constData()), 0);
        } else if (then == "cp") {
            QVERIFY(writeFile(target, good));
        } else if (then == "touch") {
            QVERIFY(setModifiedTime(target, timespec{1700000000, 0}));
        }
        const QByteArray theirs = readFile(target);

        QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_OK);
        const std::vector<KYRMovedFile> moved = project->GetMovedAside();
        const QStringList changedAside = QDir(folder).entryList({"*.changed-*"}, QDir::Files);
        const QStringList unreadableAside = QDir(folder).entryList({"*.unreadable-*"}, QDir::Files);
        if (kept == "in place") {
            QCOMPARE(int(moved.size()), 0);
            QCOMPARE(readFile(target), good);
            QCOMPARE(changedAside + unreadableAside, QStringList());
        } else {
            QCOMPARE(int(moved.size()), 1);
            QCOMPARE(q(moved.front().from), target);
            const QString aside = q(moved.front().to);
            QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(target) + "\\." + kept + "-\\d{8}-\\d{6}$")
                         .match(aside).hasMatch(), qPrintable(aside));
            if (kept == "changed") {
                QCOMPARE(moved.front().why, RC_FILE_CHANGED_ELSEWHERE);
                QCOMPARE(readFile(aside), good);
                QCOMPARE(unreadableAside, QStringList());
            } else {
                QCOMPARE(moved.front().why, RC_FILE_NOT_XML);
                QCOMPARE(readFile(aside), damaged);
                QCOMPARE(changedAside, QStringList());
            }
            // The save's own file stands there now, whole.
            boost::property_tree::wptree tree;
            QCOMPARE(ReadXmlFile(w(target), tree, XmlText::ExactUtf8), RC_OK);
            QVERIFY(readFile(target) != theirs);
        }

        // What the save wrote is its own: a later save that writes again
        // moves nothing more aside.
        project->GetItems().front()->custname = L"新名称";
        QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_OK);
        QCOMPARE(project->GetMovedAside().size(), moved.size());
    }

    // A save that could not write a file (a folder stood in its place) still
    // knows what stood there before: a file someone puts there before the
    // next save is kept aside, not written over.
    void failedSaveStillKnowsTheFile()
    {
        JxKYRProject *project = openThreeProcessors();
        QVERIFY(project);
        const QString target = controllerFile(1);
        std::next(project->GetItems().begin())->get()->controller->LCDBrightness = 17;
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir().mkdir(target));
        QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_FILE_OPEN_FAILED);

        QVERIFY(QDir().rmdir(target));
        const QByteArray theirs = "<?xml version=\"1.0\"?><jxkyr/>\n";
        QVERIFY(writeFile(target, theirs));
        QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_OK);
        QCOMPARE(int(project->GetMovedAside().size()), 1);
        QCOMPARE(q(project->GetMovedAside().front().from), target);
        QCOMPARE(project->GetMovedAside().front().why, RC_FILE_CHANGED_ELSEWHERE);
        QCOMPARE(readFile(q(project->GetMovedAside().front().to)), theirs);
        QVERIFY(JxKYRProject::LoadKYR(w(target)));
    }

    // A processor first added while the program runs has no file yet:
    // whatever someone else puts at its controller file's path before the
    // save is theirs, kept as <file>.changed-<time> and named, and the
    // processor's own file takes the path - added to a loaded project, or at
    // a first start, where the program makes a processor of its own.
    void processorAddedDuringTheRunKeepsAFilePutThere_data()
    {
        QTest::addColumn<bool>("firstStart");
        QTest::newRow("added to a loaded project") << false;
        QTest::newRow("first start") << true;
    }
    void processorAddedDuringTheRunKeepsAFilePutThere()
    {
        QFETCH(bool, firstStart);
        JxKYRProject *project = nullptr;
        if (firstStart) {
            project = JxKYRProject::LoadKYRProject(w(projectFile()));
            project->RemoveKYR(project->GetItems().front()->id);
            project->ReleaseRetiredControllers();
        } else {
            project = openThreeProcessors();
        }
        QVERIFY(project);
        std::wstring id;
        project->AddKYR(id, L"新屏", L"", L"", KYR_COMM_NETWORK, KYR_NET_TCP, nullptr, nullptr, nullptr, kT32, 0);
        const QString added = appPath("project/kyrcontroller/" + q(id) + ".jxvpct");
        QVERIFY(QDir().mkpath(controllerFolder()));
        const QByteArray theirs = "<?xml version=\"1.0\"?><jxkyr><Address>9</Address></jxkyr>\n";
        QVERIFY(writeFile(added, theirs));

        QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_OK);
        QCOMPARE(readFile(added), QByteArray::fromStdString(project->GetCurController()->FileBytes()));
        const std::vector<KYRMovedFile> &moved = project->GetMovedAside();
        QCOMPARE(int(moved.size()), 1);
        QCOMPARE(q(moved.front().from), added);
        QCOMPARE(moved.front().why, RC_FILE_CHANGED_ELSEWHERE);
        QCOMPARE(readFile(q(moved.front().to)), theirs);
        QCOMPARE(besideFile(added), QStringList{QFileInfo(q(moved.front().to)).fileName()});
    }

    // A close that keeps a file - one someone else replaced, or the damaged
    // file of a processor set up again - killed at each step of that file's
    // save, in a real process. Right after the kill the path holds one whole
    // file, the other one or the close's, and the other bytes are kept. The
    // next start finishes the save before it reads the file: from the step
    // where the close's file was whole and named, the path holds it and the
    // processor is read from it, the other file is kept beside it
    // (.changed- or .unreadable-<time>) and named with why, as the close would
    // have named it; nothing is reported missing, nothing is left waiting.
    void killedKeepingSaveIsFinishedAtNextStart_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("exchange");
        QTest::newRow("changed, exchange") << false << true;
        QTest::newRow("changed, no exchange") << false << false;
        QTest::newRow("damaged, exchange") << true << true;
        QTest::newRow("damaged, no exchange") << true << false;
    }
    void killedKeepingSaveIsFinishedAtNextStart()
    {
        QFETCH(bool, damaged);
        QFETCH(bool, exchange);
        // Where the kill comes; whether the next start finds the close's file
        // at the path, and whether it is that start that names the kept file.
        struct Stop
        {
            KeepStep step;
            bool ours;
            bool namedAtStart;
        };
        const QList<Stop> stops = exchange ? QList<Stop>{{KeepStep::Written, false, false},
                                                         {KeepStep::Named, true, true},
                                                         {KeepStep::Swapped, true, true},
                                                         {KeepStep::KeptAside, true, false}}
                                           : QList<Stop>{{KeepStep::Written, false, false},
                                                         {KeepStep::Named, true, true},
                                                         {KeepStep::Linked, true, true},
                                                         {KeepStep::Swapped, true, false}};
        const QString word = damaged ? "unreadable" : "changed";
        for (int run = 0; run < stops.size(); ++run) {
            const Stop &stop = stops[run];
            const QString label = QString("kill at step %1").arg(int(stop.step));
            const QString project = appPath(QString("run%1/default.jxvppr").arg(run));
            const QStringList ids = testsupport::saveProcessors(project, kNames, kT32);
            QCOMPARE(ids.size(), 3);
            const QString target = appPath(QString("run%1/kyrcontroller/%2.jxvpct").arg(run).arg(ids[1]));
            if (damaged)
                QVERIFY(QFile(target).resize(40));
            JxKYRProject *loaded = JxKYRProject::LoadKYRProject(w(project));
            KYRItem &item = **std::next(loaded->GetItems().begin());
            QByteArray theirs;
            if (damaged) {
                QCOMPARE(item.fileProblem, RC_FILE_NOT_XML);
                item.controller->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
                theirs = readFile(target);
            } else {
                theirs = replaceFromOutside(target);
                QVERIFY(!theirs.isEmpty());
            }
            const QByteArray ours = QByteArray::fromStdString(item.controller->FileBytes());

            const pid_t child = ::fork();
            if (child == 0) {
                g_killAt = stop.step;
                SetKeepStepHook(killAtStep);
                SetKeepWithoutExchange(!exchange);
                loaded->SaveKYRProject(w(project));
                ::_exit(3);
            }
            const int status = waitForChild(child, 60000 * hangFactor());
            QVERIFY2(status != -1, qPrintable(label + ": the close did not end"));
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                     qPrintable(label + ": the close was not killed at that step"));
            const QByteArray atPath = readFile(target);
            QVERIFY2(atPath == ours || atPath == theirs, qPrintable(label + ": the path holds no whole file"));
            bool kept = atPath == theirs;
            for (const QString &name : besideFile(target))
                kept = kept || readFile(QFileInfo(target).absolutePath() + "/" + name) == theirs;
            QVERIFY2(kept, qPrintable(label + ": the other file is lost"));

            JxKYRProject *next = JxKYRProject::LoadKYRProject(w(project));
            QVERIFY2(readFile(target) == (stop.ours ? ours : theirs), qPrintable(label));
            QCOMPARE(int(next->GetFileProblems().size()), damaged && !stop.ours ? 1 : 0);
            const QStringList beside = besideFile(target);
            const QRegularExpression keptName("^" + QRegularExpression::escape(QFileInfo(target).fileName()) + "\\." +
                                              word + "-\\d{8}-\\d{6}(-\\d+)?$");
            for (const QString &name : beside) {
                QVERIFY2(keptName.match(name).hasMatch(), qPrintable(label + ": " + name));
                QCOMPARE(readFile(QFileInfo(target).absolutePath() + "/" + name), theirs);
            }
            QVERIFY2(beside.isEmpty() != stop.ours, qPrintable(label + ": " + beside.join(' ')));
            const std::vector<KYRMovedFile> moved = next->GetMovedAside();
            QVERIFY2(int(moved.size()) == (stop.namedAtStart ? 1 : 0), qPrintable(label));
            if (stop.namedAtStart) {
                QCOMPARE(q(moved.front().from), target);
                QVERIFY(beside.contains(QFileInfo(q(moved.front().to)).fileName()));
                QCOMPARE(moved.front().why, damaged ? RC_FILE_NOT_XML : RC_FILE_CHANGED_ELSEWHERE);
            }
            if (stop.ours)
                QCOMPARE(QByteArray::fromStdString(std::next(next->GetItems().begin())->get()->controller->FileBytes()),
                         ours);
        }
    }

    // A close killed at any moment, in a real process: 8 processors whose
    // files, and the project file, another program replaced while the
    // project was open; the close's save timed once, then killed at moments
    // spread over that time. Right after each kill every path holds one
    // whole file (the other program's or the close's) and every file of the
    // other program is kept; the next start reads every file (none missing
    // or damaged) and leaves nothing waiting, the other program's bytes at
    // the path or kept beside it, and what it names holds them.
    void closeKilledAtAnyMomentLeavesEveryFileWhole()
    {
        constexpr int kProcessors = 8;
        constexpr int kKills = 12;
        QStringList names;
        for (int n = 0; n < kProcessors; ++n)
            names << QString("处理器 %1").arg(n + 1);
        const QStringList ids = testsupport::saveProcessors(appPath("model/default.jxvppr"), names, kT32);
        QCOMPARE(ids.size(), kProcessors);
        QStringList files{"default.jxvppr"};
        for (const QString &id : ids)
            files << "kyrcontroller/" + id + ".jxvpct";
        qint64 saveUs = 0;
        for (int run = 0; run <= kKills; ++run) {
            const QString folder = appPath(QString("run%1").arg(run));
            QVERIFY(QDir().mkpath(folder + "/kyrcontroller"));
            for (const QString &file : files)
                QVERIFY(QFile::copy(appPath("model/" + file), folder + "/" + file));
            const QString project = folder + "/default.jxvppr";
            JxKYRProject *loaded = JxKYRProject::LoadKYRProject(w(project));
            QCOMPARE(int(loaded->GetFileProblems().size()), 0);
            QList<QByteArray> ours, theirs;
            for (const QString &file : files) {
                ours << readFile(folder + "/" + file);
                theirs << replaceFromOutside(folder + "/" + file);
                QVERIFY(!theirs.back().isEmpty());
            }

            // The first close runs to its end, timed; the others are killed
            // from its start to almost its end.
            QElapsedTimer timer;
            timer.start();
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(loaded->SaveKYRProject(w(project)) == RC_OK ? 0 : 1);
            if (run == 0) {
                QVERIFY2(waitForChild(child, 60000 * hangFactor()) == 0, "the close did not end, or it failed");
                saveUs = timer.nsecsElapsed() / 1000;
            } else {
                ::usleep(useconds_t(saveUs * (run - 1) / kKills));
                ::kill(child, SIGKILL);
                QVERIFY2(waitForChild(child, 60000 * hangFactor()) != -1, "the killed close did not end");
            }
            const QString label = QString("run %1: ").arg(run);
            for (int i = 0; i < files.size(); ++i) {
                const QString path = folder + "/" + files[i];
                const QByteArray atPath = readFile(path);
                QVERIFY2(atPath == ours[i] || atPath == theirs[i],
                         qPrintable(label + files[i] + " holds no whole file after the kill"));
                bool kept = atPath == theirs[i];
                for (const QString &name : besideFile(path))
                    kept = kept || readFile(QFileInfo(path).absolutePath() + "/" + name) == theirs[i];
                QVERIFY2(kept, qPrintable(label + "the other program's " + files[i] + " is lost"));
            }

            JxKYRProject *next = JxKYRProject::LoadKYRProject(w(project));
            for (const KYRFileProblem &problem : next->GetFileProblems())
                QFAIL(qPrintable(label + q(problem.path) + " is not read: " + QString::number(problem.code)));
            QCOMPARE(int(next->GetItemCount()), kProcessors);
            for (int i = 0; i < files.size(); ++i) {
                const QString path = folder + "/" + files[i];
                const QByteArray atPath = readFile(path);
                QVERIFY2(atPath == ours[i] || atPath == theirs[i], qPrintable(label + files[i]));
                const QRegularExpression keptName("^" + QRegularExpression::escape(QFileInfo(path).fileName()) +
                                                  "\\.changed-\\d{8}-\\d{6}(-\\d+)?$");
                bool kept = atPath == theirs[i];
                for (const QString &name : besideFile(path)) {
                    QVERIFY2(keptName.match(name).hasMatch(), qPrintable(label + name));
                    QCOMPARE(readFile(QFileInfo(path).absolutePath() + "/" + name), theirs[i]);
                    kept = true;
                }
                QVERIFY2(kept, qPrintable(label + "the other program's " + files[i] + " is lost"));
            }
            for (const KYRMovedFile &moved : next->GetMovedAside()) {
                const int i = files.indexOf(q(moved.from).mid(folder.size() + 1));
                QVERIFY2(i >= 0, qPrintable(label + q(moved.from)));
                QCOMPARE(readFile(q(moved.to)), theirs[i]);
            }
        }
    }

    // A name recovered from a damaged project file that holds what XML 1.0
    // cannot (a control character, as a byte or a reference, a non-character,
    // half a surrogate pair) comes out with U+FFFD there: the project file
    // the save writes is one a strict XML reader takes, and reads back with
    // the same name.
    void recoveredNameIsXmlSafe_data()
    {
        QTest::addColumn<QByteArray>("written");   // the middle of the name, as the damaged file holds it
        QTest::newRow("control character as a byte") << QByteArray("\x01");
        QTest::newRow("control character as a reference") << QByteArray("&#1;");
        QTest::newRow("escape as a hex reference") << QByteArray("&#x1B;");
        QTest::newRow("non-character") << QByteArray("&#xFFFE;");
        QTest::newRow("half a surrogate pair") << QByteArray("&#xD800;");
    }
    void recoveredNameIsXmlSafe()
    {
        QFETCH(QByteArray, written);
        const QStringList ids = testsupport::saveProcessors(projectFile(), kNames, kT32);
        QCOMPARE(ids.size(), 3);
        const QString path = projectFile();
        // The program's own form, cut short after the second entry.
        QByteArray damaged = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project>\n\t<kyritems>\n";
        damaged += "\t\t<kyrdevice custname=\"" + QString::fromUtf8("左").toUtf8() + written +
                   QString::fromUtf8("屏").toUtf8() + "\" id=\"" + ids[0].toUtf8() + "\"/>\n";
        damaged += "\t\t<kyrdevice custname=\"" + kNames[1].toUtf8() + "\" id=\"" + ids[1].toUtf8() + "\"/>\n\t\t<kyrdev";
        QVERIFY(writeFile(path, damaged));

        JxKYRProject *project = JxKYRProject::LoadKYRProject(w(path));
        QVERIFY(!project->GetFileProblems().empty());
        const QString safe = QString::fromUtf8("左") + QChar(0xFFFD) + QString::fromUtf8("屏");
        QCOMPARE(q(project->GetItems().front()->id), ids[0]);
        QCOMPARE(q(project->GetItems().front()->custname), safe);

        QCOMPARE(project->SaveKYRProject(w(path)), RC_OK);
        QXmlStreamReader reader(readFile(path));
        QStringList names;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("kyrdevice"))
                names << reader.attributes().value(QLatin1String("custname")).toString();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(names.value(0), safe);
        JxKYRProject *reopened = JxKYRProject::LoadKYRProject(w(path));
        QVERIFY(reopened->GetFileProblems().empty());
        QCOMPARE(q(reopened->GetItems().front()->custname), safe);
    }

    // The temporary file of a save that was cut short goes with the next
    // save of its file, even one that finds nothing to write.
    void leftoverOfAnInterruptedSaveGoes()
    {
        JxKYRProject *project = openThreeProcessors();
        QVERIFY(project);
        const QString leftover = controllerFile(2) + ".tmp-" + QString::number(::getpid()) + "-999999";
        QVERIFY(writeFile(leftover, readFile(controllerFile(2))));
        const QList<FileState> before = allFiles();

        QCOMPARE(project->SaveKYRProject(w(projectFile())), RC_OK);
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(allFiles() == before);
    }

    // A project of 64 processors, each with 16 stored user modes (the rest
    // empty), named sources, windows and crops: reopened, every controller
    // gives the bytes its file holds, its stored blocks read back exactly,
    // and a save into another folder writes the very same files.
    void largeProjectSavesTheSameBytes()
    {
        constexpr int kProcessors = 64;
        QStringList names;
        for (int n = 0; n < kProcessors; ++n)
            names << QString("处理器 %1").arg(n + 1);
        m_ids = testsupport::saveProcessors(projectFile(), names, kT32, [](JxKYRController &c, int n) {
            JxKYRModeParas &mode = *c.CurrentMode;
            for (std::size_t i = 0; i < mode.m_vecSource.size(); ++i)
                mode.m_vecSource[i]->Source_CustName = L"输入 " + std::to_wstring(i + 1);
            for (std::size_t i = 0; i < mode.m_vecCrop.size(); ++i)
                mode.m_vecCrop[i]->Crop_CustName = L"截取" + std::to_wstring(i);
            for (std::size_t i = 0; i < mode.m_vecWindow.size(); ++i)
                mode.m_vecWindow[i]->Window_CustName = L"画面" + std::to_wstring(i + 1);
            for (std::size_t i = 0; i < 16 && i < c.UserModes.size(); ++i) {
                const std::vector<uint8_t> block = storedBlock(n, i);
                c.UserModes[i]->SetData(block.data(), block.size());
                c.UserModes[i]->UserMode_Status = true;
                c.UserModes[i]->UserMode_CustName = L"模式" + std::to_wstring(i + 1);
            }
        });
        QCOMPARE(m_ids.size(), kProcessors);
        QList<QByteArray> files;
        for (int i = 0; i < kProcessors; ++i)
            files << readFile(controllerFile(i));

        JxKYRProject *project = JxKYRProject::LoadKYRProject(w(projectFile()));
        QCOMPARE(project->GetItemCount(), std::size_t(kProcessors));
        int n = 0;
        for (const auto &item : project->GetItems()) {
            JxKYRController &c = *item->controller;
            QCOMPARE(QByteArray::fromStdString(c.FileBytes()), files[n]);
            QCOMPARE(int(c.UserModes.size()), 32);
            for (std::size_t i = 0; i < c.UserModes.size(); ++i) {
                const JxKYRUserMode &mode = *c.UserModes[i];
                const std::vector<uint8_t> expected =
                    i < 16 ? storedBlock(n, i) : std::vector<uint8_t>{0xFF, 0xFF};
                QCOMPARE(mode.UserMode_Status, i < 16);
                QCOMPARE(std::size_t(mode.UserMode_DataLen), expected.size());
                QVERIFY2(std::equal(expected.begin(), expected.end(), mode.UserMode_Data.head(expected.size())),
                         qPrintable(QString("processor %1, user mode %2").arg(n).arg(i)));
            }
            ++n;
        }

        const QString elsewhere = appPath("copy/default.jxvppr");
        QCOMPARE(project->SaveKYRProject(w(elsewhere)), RC_OK);
        QCOMPARE(readFile(elsewhere), readFile(projectFile()));
        for (int i = 0; i < kProcessors; ++i)
            QCOMPARE(readFile(appPath("copy/kyrcontroller/" + m_ids[i] + ".jxvpct")), files[i]);
    }
};

QTEST_GUILESS_MAIN(ProjectSaveTest)
#include "projectsave_test.moc"
