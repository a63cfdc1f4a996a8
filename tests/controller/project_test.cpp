// The project against real files and the emulator: the project file and the
// controller files beside it, adding and removing items, importing a
// controller file, and connecting - what a failed connect keeps, when and how
// a controller of another family takes an item's place, and what each family
// reads from the processor.
//
// Every test gets an application folder of its own holding the shipped model
// files and a catalogue with two extra types (one whose protocol names no
// family, one whose model file is missing). The processor is the emulator
// over TCP on 127.0.0.1.

#include "JxCore/JxKYRFamily.h"
#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/InfoHandlers.h"
#include "emulator/RwDnBlock.h"
#include "emulator/ZFamily.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::q;
using testsupport::w;
using testsupport::readFile;

constexpr uint16_t kT32 = 27730;          // family 4, bar code on variants with bit 3
constexpr uint16_t kR20 = 20752;          // family 2, reports its own limits
constexpr uint16_t kD30 = 21008;          // family 3, does not
constexpr uint16_t kNoFamilyType = 29001; // catalogue protocol 9
constexpr uint16_t kGoneModelType = 29002; // model file missing
constexpr uint16_t kUnknownType = 29999;  // not in the catalogue

const QStringList kNames = {QString::fromUtf8("左屏"), QString::fromUtf8("中屏"), QString::fromUtf8("右屏")};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The file's inode: a file written again through a temporary file gets a
// new one.
quint64 inodeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Why each of the damage kinds makes a file unreadable, in their order.
const int kDamageCodes[] = {RC_FILE_NOT_XML, RC_FILE_NOT_UTF8, RC_FILE_EMPTY, RC_FILE_NOT_UTF8, RC_FILE_TOO_LARGE};

// Each of the damage kinds of a file, with the result that names it; and a
// file out of reach, a symbolic link that leads to itself.
void damageRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    int i = 0;
    for (const char *kind : testsupport::kDamageKinds)
        QTest::newRow(kind) << QString(kind) << kDamageCodes[i++];
    QTest::newRow("link loop") << "link loop" << RC_FILE_OPEN_FAILED;
}

// Where a symbolic link leads, as it is written; empty for no link.
QByteArray linkText(const QString &path)
{
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}

// The name a controller file of the test's processors holds.
const QString kSavedName = "KYR-T32";

} // namespace

class ProjectTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_app;   // application folder
    std::unique_ptr<emu::Emulator> m_emulator;
    int m_tcp = -1;

    emu::Device &device() { return m_emulator->device(); }
    QString appPath(const QString &relative) const { return m_app->filePath(relative); }
    std::wstring appDir() const { return w(m_app->path() + "/"); }

    // A TCP port on 127.0.0.1 where nothing listens: one the emulator had.
    uint16_t closedPort()
    {
        const int link = m_emulator->openTcp();
        const uint16_t port = m_emulator->port(link);
        m_emulator->close(link);
        return port;
    }

    void pointAtProcessor(JxKYRController *c, uint16_t port = 0)
    {
        c->CommMode = KYR_COMM_NETWORK;
        c->NetMode = KYR_NET_TCP;
        c->net->ip = L"127.0.0.1";
        c->net->port = port ? port : m_emulator->port(m_tcp);
    }

    // Three fourth-family processors named kNames, saved as the program
    // leaves its project; their ids in list order.
    QStringList saveThreeProcessors()
    {
        return testsupport::saveProcessors(appPath("project/default.jxvppr"), kNames, kT32);
    }

    // A fresh default project in the application folder (no file there).
    JxKYRProject *defaultProject()
    {
        return JxKYRProject::LoadKYRProject(appDir() + L"project/default.jxvppr");
    }

    // The commands the processor received, in order.
    std::vector<int> commands()
    {
        std::vector<int> out;
        for (const auto &r : device().requests())
            out.push_back(r.command);
        return out;
    }

    // Register reads (0x61) as "address+length" texts, in order.
    QStringList registerReads()
    {
        QStringList out;
        for (const auto &r : device().requests()) {
            if (r.command != 0x61 || r.payload.size() < 8)
                continue;
            const uint32_t address = r.payload[0] | (r.payload[1] << 8) | (r.payload[2] << 16) | (uint32_t(r.payload[3]) << 24);
            const uint32_t length = r.payload[4] | (r.payload[5] << 8) | (r.payload[6] << 16) | (uint32_t(r.payload[7]) << 24);
            out << QString("0x%1+%2").arg(address, 0, 16).arg(length);
        }
        return out;
    }

private slots:
    void initTestCase() { SetSleepScalePercent(0); }

    void init()
    {
        m_app = std::make_unique<QTemporaryDir>();
        QVERIFY(m_app->isValid());
        QVERIFY(testsupport::copyShippedConfiguration(m_app->path()));
        QFile::remove(appPath("Configuration/DeviceList.xml"));
        QVERIFY(QFile::copy(QString::fromStdString(testsupport::fixturePath("project/DeviceList.xml")),
                            appPath("Configuration/DeviceList.xml")));
        QVERIFY(InitDeviceCatalog(appDir()));

        m_emulator = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emulator->openTcp();
        QVERIFY(m_tcp >= 0);
    }

    void cleanup()
    {
        delete g_pCurProject;
        QVERIFY(g_pCurProject == nullptr);   // the destructor forgets itself
        m_emulator.reset();
        m_app.reset();
    }

    // ---- loading and saving -----------------------------------------------------------

    // No project file: a default project with one unconnected controller,
    // current; the folder "project/" below the application folder is made,
    // no file is written. g_pProject names the same project, and a second
    // load replaces (and frees) the first.
    void defaultProjectWithoutFile()
    {
        const QByteArray content;
        const QString path = appPath("elsewhere/p.jxvppr");

        JxKYRProject *first = JxKYRProject::LoadKYRProject(w(path));
        QVERIFY(first);
        QVERIFY(g_pCurProject == first && g_pProject == first);
        QCOMPARE(q(g_wstrProjectDir), appPath("project/"));
        QVERIFY(QFileInfo(appPath("project")).isDir());
        QCOMPARE(first->GetItemCount(), size_t(1));
        const KYRItem &item = *first->GetItems().front();
        QVERIFY(first->GetCurController() == item.controller.get());
        QVERIFY(IsKYRItemId(item.id));
        QCOMPARE(item.controller->id, item.id);
        QVERIFY(item.custname.empty());
        QCOMPARE(int(item.controller->Controller_Type), 0);
        QCOMPARE(q(item.controller->Controller_Name), QString("Unknown"));
        QVERIFY(!item.controller->Connected);
        QCOMPARE(QDir(appPath("project")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
        QCOMPARE(readFile(path), content);

        JxKYRProject *second = JxKYRProject::LoadKYRProject(w(path));
        QVERIFY(second && g_pProject == second);   // the first is gone (the sanitizer sees a leak otherwise)
    }

    // Entries whose controller file cannot be read keep their items, ids
    // and names, with a default controller standing in for each; the last
    // one is current when no file loaded. Connecting it answers 5000 without
    // a word on the link (it has no link). Saving lists them and leaves
    // their files exactly as they are (a missing one is not made). An entry
    // without an id gives no item.
    void projectOfUnreadableEntries()
    {
        const QString dir = appPath("p/");
        const QString a = "0b5c4a70-1e2f-4b8e-9c55-0a1b2c3d4e5f";
        const QString b = "1b5c4a70-1e2f-4b8e-9c55-0a1b2c3d4e5f";
        const QString c = "2b5c4a70-1e2f-4b8e-9c55-0a1b2c3d4e5f";
        const QString d = "3b5c4a70-1e2f-4b8e-9c55-0a1b2c3d4e5f";
        const QByteArray notXml = "not xml at all";
        const QByteArray otherRoot = "<?xml version=\"1.0\"?><project><Protocol>4</Protocol></project>";
        const QByteArray protocol7 = "<?xml version=\"1.0\"?><jxkyr><Protocol>7</Protocol></jxkyr>";
        QVERIFY(writeFile(dir + "kyrcontroller/" + a + ".jxvpct", notXml));
        QVERIFY(writeFile(dir + "kyrcontroller/" + b + ".jxvpct", otherRoot));
        QVERIFY(writeFile(dir + "kyrcontroller/" + c + ".jxvpct", protocol7));
        const QByteArray file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project><kyritems>"
                                "<kyrdevice custname=\"not xml\" id=\"" + a.toUtf8() + "\"/>"
                                "<kyrdevice custname=\"other root\" id=\"" + b.toUtf8() + "\"/>"
                                "<kyrdevice custname=\"protocol 7\" id=\"" + c.toUtf8() + "\"/>"
                                "<kyrdevice custname=\"no file\" id=\"" + d.toUtf8() + "\"/>"
                                "<kyrdevice custname=\"no id\"/>"
                                "</kyritems></project>\n";
        QVERIFY(writeFile(dir + "p.jxvppr", file));

        JxKYRProject *project = JxKYRProject::LoadKYRProject(w(dir + "p.jxvppr"));
        QCOMPARE(q(g_wstrProjectDir), dir);
        QCOMPARE(project->GetItemCount(), size_t(4));
        QStringList names;
        for (const auto &item : project->GetItems())
            names << q(item->custname) + "=" + QString::number(item->fileProblem);
        QCOMPARE(names, QStringList({"not xml=1010", "other root=7000", "protocol 7=1011", "no file=1002"}));
        QVERIFY(project->GetCurController() == project->GetItems().back()->controller.get());
        QCOMPARE(project->GetItems().back()->id, w(d));
        QCOMPARE(project->GetFileProblems().size(), size_t(4));
        QCOMPARE(q(project->GetFileProblems().front().path), dir + "kyrcontroller/" + a + ".jxvpct");
        QCOMPARE(project->ConnectCurKYR(), RC_NO_INTERFACE);
        QCOMPARE(device().requestCount(), size_t(0));

        QCOMPARE(project->SaveKYRProject(w(dir + "p.jxvppr")), RC_OK);
        QCOMPARE(readFile(dir + "kyrcontroller/" + a + ".jxvpct"), notXml);
        QCOMPARE(readFile(dir + "kyrcontroller/" + b + ".jxvpct"), otherRoot);
        QCOMPARE(readFile(dir + "kyrcontroller/" + c + ".jxvpct"), protocol7);
        QVERIFY(project->GetMovedAside().empty());
        const QString saved = QString::fromUtf8(readFile(dir + "p.jxvppr"));
        QVERIFY2(saved.contains("custname=\"other root\" id=\"" + b + "\"") &&
                     saved.contains("custname=\"no file\" id=\"" + d + "\""),
                 qPrintable(saved));
        QVERIFY(!QFile::exists(dir + "kyrcontroller/" + d + ".jxvpct"));

        // Removing such an item keeps its file.
        project->RemoveKYR(w(a));
        QCOMPARE(readFile(dir + "kyrcontroller/" + a + ".jxvpct"), notXml);
    }

    // Item ids name files: a stored id that is not a UUID is skipped, even
    // when a controller file sits where it points. Element names count in
    // any case; other elements are ignored; the last item loaded is current.
    void projectFileEntries()
    {
        const QString dir = appPath("p/");
        auto dn = NewFamilyController(KYR_PROTOCOL_DN, kD30, 0, false);
        auto rw = NewFamilyController(KYR_PROTOCOL_RW, kR20, 0, false);
        dn->CurrentMode->LED_W = 1024;
        QCOMPARE(dn->Save(w(dir + "kyrcontroller/" + q(dn->id) + ".jxvpct")), RC_OK);
        QCOMPARE(rw->Save(w(dir + "kyrcontroller/" + q(rw->id) + ".jxvpct")), RC_OK);
        QCOMPARE(rw->Save(w(appPath("escaped.jxvpct"))), RC_OK);
        const QByteArray file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project><kyritems>"
                                "<KYRDevice custname=\"左屏\" id=\"" + q(dn->id).toUtf8() + "\"/>"
                                "<device custname=\"ignored\" id=\"" + q(rw->id).toUtf8() + "\"/>"
                                "<kyrdevice custname=\"outside\" id=\"../../escaped\"/>"
                                "<kyrdevice custname=\"右屏\" id=\"" + q(rw->id).toUtf8() + "\"/>"
                                "<kyrdevice custname=\"again\" id=\"" + q(rw->id).toUtf8() + "\"/>"
                                "</kyritems></project>\n";
        QVERIFY(writeFile(dir + "p.jxvppr", file));

        JxKYRProject *project = JxKYRProject::LoadKYRProject(w(dir + "p.jxvppr"));
        QCOMPARE(project->GetItemCount(), size_t(3));
        auto it = project->GetItems().begin();
        const KYRItem &first = **it++;
        const KYRItem &second = **it++;
        const KYRItem &third = **it;
        QCOMPARE(first.id, dn->id);
        QCOMPARE(q(first.custname), QString("左屏"));
        QCOMPARE(first.controller->GetProtocol(), KYR_PROTOCOL_DN);
        QCOMPARE(q(first.controller->custname), QString("左屏"));
        QCOMPARE(int(first.controller->CurrentMode->LED_W), 1024);
        QVERIFY(!first.controller->Connected);
        QCOMPARE(second.controller->GetProtocol(), KYR_PROTOCOL_RW);
        QCOMPARE(q(second.custname), QString("右屏"));
        QCOMPARE(third.id, rw->id);
        QVERIFY(project->GetCurController() == third.controller.get());

        // A duplicated id: only the first item with it goes (and the file).
        project->RemoveKYR(rw->id);
        QCOMPARE(project->GetItemCount(), size_t(2));
        QCOMPARE(q(project->GetItems().back()->custname), QString("again"));
        QVERIFY(!QFileInfo::exists(dir + "kyrcontroller/" + q(rw->id) + ".jxvpct"));
    }

    // Saving: one controller file per item in "kyrcontroller/" beside the
    // project file (folders made as needed), kyrdevice elements in list
    // order with custname before id; texts are escaped.
    void saveWritesItemsInOrder()
    {
        JxKYRProject *project = defaultProject();
        project->RemoveKYR(project->GetItems().front()->id);
        project->ReleaseRetiredControllers();
        std::wstring first, second;
        project->AddKYR(first, L"大屏 \"A\" <1>", L"", L"", 1, 0);
        project->AddKYR(second, L"second", L"", L"", 1, 0);

        const QString path = appPath("saved/deeper/p.jxvppr");
        const int rc = project->SaveKYRProject(w(path));
        const QString text = QString::fromUtf8(readFile(path));
        const int a = text.indexOf("<kyrdevice custname=\"大屏 &quot;A&quot; &lt;1&gt;\" id=\"" + q(first) + "\"/>");
        const int b = text.indexOf("<kyrdevice custname=\"second\" id=\"" + q(second) + "\"/>");
        QVERIFY2(a > 0 && b > a, qPrintable(text));
        QVERIFY(text.contains("<project>") && text.contains("<kyritems>"));

        QCOMPARE(rc, RC_OK);
        QVERIFY(QFileInfo::exists(appPath("saved/deeper/kyrcontroller/" + q(first) + ".jxvpct")));
        QVERIFY(QFileInfo::exists(appPath("saved/deeper/kyrcontroller/" + q(second) + ".jxvpct")));
    }

    // Only "/" separates folders: a path written with "\\" alone names a
    // file in the working folder, and the controller files go to
    // "kyrcontroller/" there.
    void backslashPathIsOneName()
    {
        JxKYRProject *project = defaultProject();
        const std::wstring id = project->GetItems().front()->id;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_app->path()));
        const int rc = project->SaveKYRProject(L"saved\\p.jxvppr");
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(rc, RC_OK);
        QVERIFY(QFileInfo::exists(appPath("saved\\p.jxvppr")));
        QVERIFY(QFileInfo::exists(appPath("kyrcontroller/" + q(id) + ".jxvpct")));
    }

    // A save that cannot write is reported, never thrown, and leaves no
    // half-written file behind.
    void saveFailureIsReported()
    {
        JxKYRProject *project = defaultProject();
        QVERIFY(writeFile(appPath("blocker"), "a file where a folder should be"));
        QCOMPARE(project->SaveKYRProject(w(appPath("blocker/p.jxvppr"))), RC_FILE_OPEN_FAILED);
        QCOMPARE(readFile(appPath("blocker")), QByteArray("a file where a folder should be"));
    }


    // ---- files that cannot be read -------------------------------------------------------

    // A damaged project file: the processors are the controller files beside
    // it, with the names the damaged file still tells, and where it tells
    // none the name the controller file holds; the first save moves the
    // damaged bytes aside (<name>.unreadable-<time>) before it writes the
    // new file, which then reads as any other. A project file out of reach
    // (a link loop) is such a file, not a missing one: no new processor
    // takes the place of the ones beside it, and the link is kept aside.
    void damagedProjectFileKeepsItsProcessors_data() { damageRows(); }
    void damagedProjectFileKeepsItsProcessors()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        const QStringList ids = saveThreeProcessors();
        const QString path = appPath("project/default.jxvppr");
        QVERIFY(testsupport::damageFile(path, kind));
        const QByteArray damaged = readFile(path);

        JxKYRProject *project = JxKYRProject::LoadKYRProject(w(path));
        QVERIFY(!project->GetFileProblems().empty());
        const KYRFileProblem &problem = project->GetFileProblems().front();
        QCOMPARE(int(problem.kind), int(KYRFileProblem::Project));
        QCOMPARE(q(problem.path), path);
        QCOMPARE(problem.code, code);
        QCOMPARE(q(g_wstrProjectDir), appPath("project/"));
        QStringList loaded;
        for (const auto &item : project->GetItems()) {
            loaded << q(item->id);
            const int index = ids.indexOf(q(item->id));
            // A name is the stored one, or the controller file's where the
            // damaged file no longer tells it.
            QVERIFY2(q(item->custname) == kNames[index] || q(item->custname) == kSavedName,
                     qPrintable(q(item->custname)));
            if (kind == "random bytes" || kind == "empty" || kind == "link loop")
                QCOMPARE(q(item->custname), kSavedName);
            QCOMPARE(item->fileProblem, RC_OK);
            // What the damaged file still tells comes in its order.
            if (kind == "UTF-16" || kind == "20 MiB")
                QCOMPARE(q(item->custname), kNames[index]);
        }
        if (kind == "UTF-16" || kind == "20 MiB")
            QCOMPARE(loaded, ids);
        loaded.sort();
        QStringList expected = ids;
        expected.sort();
        QCOMPARE(loaded, expected);
        QVERIFY(project->GetCurController());

        QCOMPARE(project->SaveKYRProject(w(path)), RC_OK);
        QCOMPARE(project->GetMovedAside().size(), size_t(1));
        QCOMPARE(q(project->GetMovedAside().front().from), path);
        QCOMPARE(project->GetMovedAside().front().why, code);
        const QString aside = q(project->GetMovedAside().front().to);
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(path) + "\\.unreadable-\\d{8}-\\d{6}$")
                     .match(aside).hasMatch(), qPrintable(aside));
        if (kind == "link loop")
            QCOMPARE(linkText(aside), QByteArray("default.jxvppr"));
        else
            QVERIFY(readFile(aside) == damaged);

        JxKYRProject *reopened = JxKYRProject::LoadKYRProject(w(path));
        QVERIFY(reopened->GetFileProblems().empty());
        QCOMPARE(reopened->GetItemCount(), size_t(3));
        // A second save has nothing more to move.
        QCOMPARE(reopened->SaveKYRProject(w(path)), RC_OK);
        QVERIFY(reopened->GetMovedAside().empty());
        QCOMPARE(QDir(appPath("project"))
                     .entryList({"default.jxvppr.unreadable-*"}, QDir::AllEntries | QDir::System)
                     .size(),
                 1);
    }

    // A project file grown to 100 MB is refused by its size, before a byte
    // of it is read; the search for the entries it may still tell reads its
    // first megabyte and no more, so it costs the start no more than any
    // other file would - and finds the entries there, names and order.
    void hugeProjectFileIsRefusedAtOnce()
    {
        const QStringList ids = saveThreeProcessors();
        const QString path = appPath("project/default.jxvppr");
        QFile file(path);
        QVERIFY(file.resize(100 * 1024 * 1024));
        // What else the load may read whole: the controller files, and the
        // model file should it not be cached yet.
        qint64 others = QFileInfo(appPath("Configuration/KYR-T32.xml")).size();
        for (const QString &id : ids)
            others += QFileInfo(appPath("project/kyrcontroller/" + id + ".jxvpct")).size();

        const std::uint64_t before = FileBytesReadOnThisThread();
        JxKYRProject *project = JxKYRProject::LoadKYRProject(w(path));
        const std::uint64_t read = FileBytesReadOnThisThread() - before;
        QVERIFY2(read <= std::uint64_t(others) + 1024 * 1024, qPrintable(QString("%1 bytes read").arg(read)));
        QCOMPARE(project->GetFileProblems().front().code, RC_FILE_TOO_LARGE);
        QStringList names;
        for (const auto &item : project->GetItems())
            names << q(item->custname);
        QCOMPARE(names, kNames);
    }

    // A damaged controller file keeps its item, id and name; a default
    // controller stands in for it, and the last readable item is current.
    // Saves leave the damaged file as it is, and the other files as they
    // were; once the operator sets the stand-in up, the next save moves the
    // damaged bytes aside and writes the new file.
    void damagedControllerFileKeepsItsItem_data() { damageRows(); }
    void damagedControllerFileKeepsItsItem()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        const QStringList ids = saveThreeProcessors();
        const QString path = appPath("project/default.jxvppr");
        auto fileOf = [this, &ids](int i) { return appPath("project/kyrcontroller/" + ids[i] + ".jxvpct"); };
        const QByteArray first = readFile(fileOf(0));
        const QByteArray third = readFile(fileOf(2));
        QVERIFY(testsupport::damageFile(fileOf(1), kind));
        const QByteArray damaged = readFile(fileOf(1));
        const quint64 inode = inodeOf(fileOf(1));

        JxKYRProject *project = JxKYRProject::LoadKYRProject(w(path));
        QCOMPARE(project->GetItemCount(), size_t(3));
        KYRItem &standIn = **std::next(project->GetItems().begin());
        QCOMPARE(q(standIn.id), ids[1]);
        QCOMPARE(q(standIn.custname), kNames[1]);
        QCOMPARE(standIn.fileProblem, code);
        QCOMPARE(int(standIn.controller->Controller_Type), 0);
        QVERIFY(project->GetCurController() == project->GetItems().back()->controller.get());
        QCOMPARE(project->GetFileProblems().size(), size_t(1));
        QCOMPARE(int(project->GetFileProblems().front().kind), int(KYRFileProblem::Controller));
        QCOMPARE(q(project->GetFileProblems().front().path), fileOf(1));
        QCOMPARE(project->GetFileProblems().front().code, code);

        // A stand-in left as it stood is nothing a save would write.
        QVERIFY(!project->GetUnsaved().any());
        QCOMPARE(project->SaveKYRProject(w(path)), RC_OK);
        QVERIFY(readFile(fileOf(1)) == damaged);
        QCOMPARE(inodeOf(fileOf(1)), inode);
        if (kind == "link loop")
            QCOMPARE(linkText(fileOf(1)), (ids[1] + ".jxvpct").toUtf8());
        QCOMPARE(readFile(fileOf(0)), first);
        QCOMPARE(readFile(fileOf(2)), third);
        QVERIFY(project->GetMovedAside().empty());
        QVERIFY(QString::fromUtf8(readFile(path)).contains(ids[1]));

        // The operator sets the stand-in up.
        standIn.controller->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        QCOMPARE(project->GetUnsaved().items, std::vector<const KYRItem *>{&standIn});
        QCOMPARE(project->SaveKYRProject(w(path)), RC_OK);
        QCOMPARE(project->GetMovedAside().size(), size_t(1));
        QCOMPARE(q(project->GetMovedAside().front().from), fileOf(1));
        if (kind == "link loop")
            QCOMPARE(linkText(q(project->GetMovedAside().front().to)), (ids[1] + ".jxvpct").toUtf8());
        else
            QVERIFY(readFile(q(project->GetMovedAside().front().to)) == damaged);
        QVERIFY(JxKYRProject::LoadKYR(w(fileOf(1))));
        QCOMPARE(standIn.fileProblem, RC_OK);
    }

    // Two stand-ins start out alike; the operator sets up one of them, and
    // only its file is moved aside and written again.
    void onlyTheChangedStandInIsWritten()
    {
        const QStringList ids = saveThreeProcessors();
        const QString path = appPath("project/default.jxvppr");
        auto fileOf = [this, &ids](int i) { return appPath("project/kyrcontroller/" + ids[i] + ".jxvpct"); };
        QVERIFY(testsupport::damageFile(fileOf(0), testsupport::kDamageKinds[0]));
        QVERIFY(testsupport::damageFile(fileOf(2), testsupport::kDamageKinds[1]));
        const QByteArray first = readFile(fileOf(0));
        const QByteArray third = readFile(fileOf(2));
        const quint64 thirdInode = inodeOf(fileOf(2));

        JxKYRProject *project = JxKYRProject::LoadKYRProject(w(path));
        QCOMPARE(project->GetItemCount(), size_t(3));
        KYRItem &changed = *project->GetItems().front();
        QVERIFY(changed.fileProblem != RC_OK && project->GetItems().back()->fileProblem != RC_OK);
        changed.controller->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        QCOMPARE(project->SaveKYRProject(w(path)), RC_OK);
        QCOMPARE(project->GetMovedAside().size(), size_t(1));
        QCOMPARE(q(project->GetMovedAside().front().from), fileOf(0));
        QVERIFY(readFile(q(project->GetMovedAside().front().to)) == first);
        QVERIFY(JxKYRProject::LoadKYR(w(fileOf(0))));
        QVERIFY(readFile(fileOf(2)) == third);
        QCOMPARE(inodeOf(fileOf(2)), thirdInode);
    }

    // A model capability file (or the catalogue) that cannot be read: the
    // controllers of the model keep what their files hold - no fitting to
    // the empty record such a file would give - and their files are not
    // written again until one of them changes; the changed one is written
    // with all its windows, crops and user modes. The model file is named
    // once.
    void unreadableModelFileFitsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("code");
        int i = 0;
        for (const char *kind : testsupport::kDamageKinds)
            QTest::newRow(qPrintable(QString("model file, ") + kind))
                << QString(kind) << "Configuration/KYR-T32.xml" << kDamageCodes[i++];
        QTest::newRow("model file, link loop") << "link loop" << "Configuration/KYR-T32.xml" << RC_FILE_OPEN_FAILED;
        QTest::newRow("catalogue, cut in half") << "cut in half" << "Configuration/DeviceList.xml" << RC_FILE_NOT_XML;
        QTest::newRow("catalogue, link loop") << "link loop" << "Configuration/DeviceList.xml" << RC_FILE_OPEN_FAILED;
    }
    void unreadableModelFileFitsNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        const QStringList ids = saveThreeProcessors();
        const QString path = appPath("project/default.jxvppr");
        auto fileOf = [this, &ids](int i) { return appPath("project/kyrcontroller/" + ids[i] + ".jxvpct"); };
        QList<QByteArray> before;
        QList<quint64> inodes;
        for (int i = 0; i < 3; ++i) {
            before << readFile(fileOf(i));
            inodes << inodeOf(fileOf(i));
        }
        QVERIFY(testsupport::damageFile(appPath(file), kind));
        const QByteArray damaged = readFile(appPath(file));
        QCOMPARE(InitDeviceCatalog(appDir()), file.endsWith("DeviceList.xml") ? false : true);

        JxKYRProject *project = JxKYRProject::LoadKYRProject(w(path));
        QCOMPARE(project->GetItemCount(), size_t(3));
        for (const auto &item : project->GetItems()) {
            const JxKYRModeParas &mode = *item->controller->CurrentMode;
            QCOMPARE(item->fileProblem, RC_OK);
            QCOMPARE(int(mode.m_vecWindow.size()), 16);
            QCOMPARE(int(mode.m_vecCrop.size()), 32);
            QCOMPARE(int(mode.m_vecOutput.size()), 2);
            QCOMPARE(int(item->controller->UserModes.size()), 32);
        }
        QFETCH(int, code);
        if (file.endsWith("KYR-T32.xml")) {
            QCOMPARE(project->GetFileProblems().size(), size_t(1));
            QCOMPARE(int(project->GetFileProblems().front().kind), int(KYRFileProblem::Model));
            QCOMPARE(q(project->GetFileProblems().front().path), appPath(file));
            QCOMPARE(project->GetFileProblems().front().code, code);
        } else {
            QCOMPARE(DeviceCatalogProblem(), code);
        }

        // Nothing a save would write, and it writes nothing.
        QVERIFY(!project->GetUnsaved().any());
        QCOMPARE(project->SaveKYRProject(w(path)), RC_OK);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(readFile(fileOf(i)), before[i]);
            QCOMPARE(inodeOf(fileOf(i)), inodes[i]);
        }
        // A change of the operator's is written, from everything the file held.
        JxKYRController &changed = *project->GetItems().front()->controller;
        changed.LCDBrightness = 77;
        const KYRUnsaved unsaved = project->GetUnsaved();
        QVERIFY(!unsaved.projectFile);
        QCOMPARE(unsaved.items, std::vector<const KYRItem *>{project->GetItems().front().get()});
        QCOMPARE(project->SaveKYRProject(w(path)), RC_OK);
        QVERIFY(inodeOf(fileOf(0)) != inodes[0]);
        QCOMPARE(inodeOf(fileOf(1)), inodes[1]);
        QVERIFY(readFile(appPath(file)) == damaged);
        if (kind == "link loop")
            QCOMPARE(linkText(appPath(file)), QFileInfo(file).fileName().toUtf8());
        else
            QVERIFY(testsupport::damageFile(appPath(file), "empty"));   // the reload must not fit either
        InitDeviceCatalog(appDir());
        const std::unique_ptr<JxKYRController> reread = JxKYRProject::LoadKYR(w(fileOf(0)));
        QVERIFY(reread);
        QCOMPARE(int(reread->LCDBrightness), 77);
        QCOMPARE(int(reread->CurrentMode->m_vecWindow.size()), 16);
        QCOMPARE(int(reread->CurrentMode->m_vecCrop.size()), 32);
        QCOMPARE(int(reread->UserModes.size()), 32);
    }

    // ---- items ------------------------------------------------------------------------

    // AddKYR makes the controller the catalogue names for the type, sets what
    // it is given and makes it current; the id comes back both ways.
    void addKYR_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("connected");
        QTest::newRow("no device type: base controller") << 0 << KYR_PROTOCOL_BASE << false;
        QTest::newRow("protocol names no family: base controller") << int(kNoFamilyType) << KYR_PROTOCOL_BASE << false;
        QTest::newRow("not in the catalogue: base controller") << int(kUnknownType) << KYR_PROTOCOL_BASE << false;
        QTest::newRow("fourth family") << int(kT32) << KYR_PROTOCOL_Z << true;
        QTest::newRow("second family") << int(kR20) << KYR_PROTOCOL_RW << true;
        QTest::newRow("model file missing: family class, not connected") << int(kGoneModelType) << KYR_PROTOCOL_Z
                                                                          << false;
    }
    void addKYR()
    {
        QFETCH(int, type);
        QFETCH(int, protocol);
        QFETCH(bool, connected);
        JxKYRProject *project = defaultProject();
        auto serial = std::make_unique<JxSerialProerty>(L"/dev/ttyUSB1", 9600);
        auto net = std::make_unique<JxNetProperty>(L"10.1.2.3", L"10.1.2.1", L"255.255.0.0");
        auto ap = std::make_unique<JxAPProperty>(L"10.9.9.9");
        const JxSerialProerty *serialPtr = serial.get();
        const JxNetProperty *netPtr = net.get();
        const JxAPProperty *apPtr = ap.get();
        const std::wstring longName(300, L'名');

        std::wstring id = L"untouched";
        const std::wstring returned = project->AddKYR(id, longName, L"pid", L"bar", 2, 1, std::move(serial),
                                                      std::move(net), std::move(ap), uint16_t(type), 0);
        QCOMPARE(project->GetItemCount(), size_t(2));
        const KYRItem &item = *project->GetItems().back();
        QCOMPARE(returned, id);
        QCOMPARE(item.id, id);
        QVERIFY(IsKYRItemId(id));
        JxKYRController *c = item.controller.get();
        QVERIFY(project->GetCurController() == c);
        QCOMPARE(c->id, id);
        QCOMPARE(c->GetProtocol(), protocol);
        QCOMPARE(c->Connected, connected);
        QCOMPARE(int(c->Controller_Type), type);
        QCOMPARE(item.custname, std::wstring(KYR_ITEM_TEXT_MAX, L'名'));
        QCOMPARE(c->custname, item.custname);
        QCOMPARE(q(c->PID), QString("pid"));
        QCOMPARE(q(c->BarCode), QString("bar"));
        QCOMPARE(int(c->CommMode), 2);
        QCOMPARE(int(c->NetMode), 1);
        QVERIFY(c->serial.get() == serialPtr && c->net.get() == netPtr && c->ap.get() == apPtr);

        // Without records the controller keeps its own.
        project->AddKYR(id, L"unknow", L"", L"", 1, 0);
        QVERIFY(project->GetCurController()->net && project->GetCurController()->serial &&
                project->GetCurController()->ap);
    }

    // RemoveKYR takes out the first item with the id and its controller file;
    // removing the current item makes the last remaining one current (none
    // when the list is empty). The removed controller stays readable until
    // the GUI thread releases it.
    void removeKYR()
    {
        JxKYRProject *project = defaultProject();
        std::wstring a = project->GetItems().front()->id, b, c;
        project->AddKYR(b, L"b", L"", L"", 1, 0);
        project->AddKYR(c, L"c", L"", L"", 1, 0);
        const QString folder = appPath("project/kyrcontroller/");
        QVERIFY(writeFile(folder + q(a) + ".jxvpct", "a"));
        QVERIFY(writeFile(folder + q(c) + ".jxvpct", "c"));
        QVERIFY(writeFile(folder + "keep.jxvpct", "of no item"));

        project->RemoveKYR(L"no-such-id");
        QCOMPARE(project->GetItemCount(), size_t(3));

        JxKYRController *removed = project->GetCurController();
        project->RemoveKYR(c);
        QCOMPARE(project->GetItemCount(), size_t(2));
        QCOMPARE(project->GetItems().back()->id, b);
        QVERIFY(project->GetCurController() == project->GetItems().back()->controller.get());
        QVERIFY(!QFileInfo::exists(folder + q(c) + ".jxvpct"));
        QCOMPARE(project->GetRetiredCount(), size_t(1));
        float percent, speed;
        int stage;
        uint16_t step;
        removed->GetProgress(percent, speed, stage, step);   // still a live object
        project->ReleaseRetiredControllers();
        QCOMPARE(project->GetRetiredCount(), size_t(0));

        JxKYRController *current = project->GetCurController();
        project->RemoveKYR(a);   // not the current one: current stays
        QVERIFY(project->GetCurController() == current);
        QVERIFY(!QFileInfo::exists(folder + q(a) + ".jxvpct"));
        project->RemoveKYR(b);   // no file: no error
        QCOMPARE(project->GetItemCount(), size_t(0));
        QVERIFY(!project->GetCurController());
        QVERIFY(QFileInfo::exists(folder + "keep.jxvpct"));
    }

    // ---- import -----------------------------------------------------------------------

    void importControllerFile_data()
    {
        QTest::addColumn<QByteArray>("content");   // "-" : no file
        QTest::addColumn<int>("result");
        QTest::newRow("missing") << QByteArray("-") << RC_FILE_MISSING;
        QTest::newRow("not XML") << QByteArray("<jxkyr><Protocol>4") << RC_FILE_NOT_XML;
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0j\0x\0k\0y\0r\0/\0>\0", 16) << RC_FILE_NOT_UTF8;
        QTest::newRow("empty") << QByteArray("") << RC_FILE_EMPTY;
        QTest::newRow("another root") << QByteArray("<project><Controller_Type>0</Controller_Type></project>")
                                      << RC_NOT_CONTROLLER_FILE;
        QTest::newRow("another device type, after a comment")
            << QByteArray("<!-- exported --><jxkyr><Protocol>4</Protocol><Controller_Type>27730</Controller_Type>"
                          "</jxkyr>")
            << RC_TYPE_MISMATCH;
        QTest::newRow("protocol of no family") << QByteArray("<jxkyr><Protocol>-1</Protocol></jxkyr>") << RC_OK;
        QTest::newRow("protocol that is no number")
            << QByteArray("<jxkyr><Protocol>four</Protocol><Controller_Type>0</Controller_Type></jxkyr>") << RC_OK;
    }
    // The failures of an import, and a file whose protocol names no family:
    // nothing handed out, the project unchanged. The current controller here
    // has device type 0.
    void importControllerFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        JxKYRProject *project = defaultProject();
        JxKYRController *current = project->GetCurController();
        const QString path = appPath("import/c.jxvpct");
        if (content != "-")
            QVERIFY(writeFile(path, content));
        JxKYRController *imported = reinterpret_cast<JxKYRController *>(&content);   // must be cleared
        QCOMPARE(project->LoadCurKYRConfig(w(path), imported), result);
        QVERIFY(!imported);
        QVERIFY(project->GetCurController() == current);
        QCOMPARE(project->GetItemCount(), size_t(1));
    }

    // A file of the current processor's type: a controller of the file's
    // family that took over the processor's connection, id and bar code and
    // then the file's parameters; the caller owns it. Without "kyr": 6000.
    void importIntoNewController()
    {
        JxKYRProject *project = defaultProject();
        std::wstring id;
        project->AddKYR(id, L"屏", L"", L"BC-1", 1, 1, nullptr, nullptr, nullptr, kR20, 0);
        JxKYRController *current = project->GetCurController();
        pointAtProcessor(current, 4321);
        current->CurrentMode->LED_W = 512;

        auto exported = NewFamilyController(KYR_PROTOCOL_RW, kR20, 0, false);
        exported->CurrentMode->LED_W = 1280;
        exported->LCDBrightness = 33;
        const QString path = appPath("export/r20.jxvpct");
        QCOMPARE(exported->Save(w(path)), RC_OK);

        JxKYRController *imported = nullptr;
        QCOMPARE(project->LoadCurKYRConfig(w(path), imported), RC_OK);
        std::unique_ptr<JxKYRController> owned(imported);
        QVERIFY(imported && imported != current);
        QCOMPARE(imported->GetProtocol(), KYR_PROTOCOL_RW);
        QCOMPARE(imported->id, id);
        QCOMPARE(q(imported->BarCode), QString("BC-1"));
        QCOMPARE(imported->net->port, 4321);
        QCOMPARE(int(imported->CurrentMode->LED_W), 1280);
        QCOMPARE(int(imported->LCDBrightness), 33);
        QCOMPARE(int(current->CurrentMode->LED_W), 512);   // the project is not changed
        QCOMPARE(project->GetItemCount(), size_t(2));

        QVERIFY(writeFile(path, "<jxkyr><Protocol>2</Protocol><Controller_Type>20752</Controller_Type></jxkyr>"));
        QCOMPARE(project->LoadCurKYRConfig(w(path), imported), RC_CONFIG_UNREADABLE);
        QVERIFY(!imported);
    }

    // ---- connect ------------------------------------------------------------------------

    // A connect that fails keeps the controller object with everything it
    // holds, only marked not connected, and answers the failure.
    void connectFailureKeepsController_data()
    {
        QTest::addColumn<QString>("processor");
        QTest::addColumn<int>("result");
        QTest::newRow("switched off") << "off" << RC_NO_INTERFACE;
        QTest::newRow("status byte on the device information") << "status" << 0x21;
        QTest::newRow("type not in the catalogue") << "unknown" << RC_MODEL_UNKNOWN;
        QTest::newRow("model file missing") << "gone" << RC_CONFIG_UNREADABLE;
        QTest::newRow("protocol names no family") << "nofamily" << RC_CONFIG_UNREADABLE;
    }
    void connectFailureKeepsController()
    {
        QFETCH(QString, processor);
        QFETCH(int, result);
        JxKYRProject *project = defaultProject();
        JxKYRController *c = project->GetCurController();
        const std::wstring id = c->id;
        pointAtProcessor(c, processor == "off" ? closedPort() : 0);
        c->Address = 1;
        c->Connected = true;
        c->BarCode = L"OLD";
        c->LCDBrightness = 77;
        c->CurrentMode->LED_W = 1000;
        const int port = c->net->port;
        const uint16_t type = processor == "unknown"    ? kUnknownType
                              : processor == "gone"     ? kGoneModelType
                              : processor == "nofamily" ? kNoFamilyType
                                                        : kT32;
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(type, 0x08));
        if (processor == "status")
            device().addFault(emu::Fault::status(0x21).forCommand(0x82));

        QCOMPARE(project->ConnectCurKYR(), result);
        // The file behind a model that cannot be read is named.
        const KYRFileProblem behind = project->GetConnectProblem();
        QCOMPARE(q(behind.path), processor == "gone" ? appPath("Configuration/KYR-GONE.xml") : QString());
        QCOMPARE(behind.code, processor == "gone" ? RC_FILE_MISSING : RC_OK);
        QVERIFY(project->GetCurController() == c);
        QCOMPARE(project->GetItemCount(), size_t(1));
        QCOMPARE(project->GetRetiredCount(), size_t(0));
        QVERIFY(!c->Connected);
        QCOMPARE(c->id, id);
        QCOMPARE(project->GetItems().front()->id, id);
        QCOMPARE(int(c->Controller_Type), 0);
        QCOMPARE(q(c->Controller_Name), QString("Unknown"));
        QCOMPARE(q(c->BarCode), QString("OLD"));
        QCOMPARE(int(c->LCDBrightness), 77);
        QCOMPARE(int(c->CurrentMode->LED_W), 1000);
        QCOMPARE(c->net->port, port);
        QCOMPARE(q(c->net->ip), QString("127.0.0.1"));
        // Only the identification (device information, bar code) went out;
        // nothing was read after it.
        for (int command : commands())
            QVERIFY2(command == 0x82 || command == 0xA2, qPrintable(QString::number(command, 16)));
    }

    // The processor is switched off: the connect fails, and after saving and
    // loading the project again the item, its settings, records and file are
    // all there - also for a controller that was never identified.
    void switchedOffProcessorSurvivesSaveAndReload_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("protocol");
        QTest::newRow("fourth family") << int(kT32) << KYR_PROTOCOL_Z;
        QTest::newRow("second family") << int(kR20) << KYR_PROTOCOL_RW;
        QTest::newRow("never identified") << 0 << KYR_PROTOCOL_BASE;
    }
    void switchedOffProcessorSurvivesSaveAndReload()
    {
        QFETCH(int, type);
        QFETCH(int, protocol);
        JxKYRProject *project = defaultProject();
        project->RemoveKYR(project->GetItems().front()->id);
        std::wstring id;
        project->AddKYR(id, L"控制室", L"", L"", 1, 1, nullptr, nullptr, nullptr, uint16_t(type), 0);
        JxKYRController *c = project->GetCurController();
        QCOMPARE(c->GetProtocol(), protocol);
        pointAtProcessor(c, closedPort());
        c->Address = 9;
        c->CurrentMode->LED_W = 1536;
        c->LCDBrightness = 61;
        const int port = c->net->port;

        QCOMPARE(project->ConnectCurKYR(), RC_NO_INTERFACE);
        QVERIFY(project->GetCurController() == c && !c->Connected);
        const QString path = appPath("project/default.jxvppr");
        QCOMPARE(project->SaveKYRProject(w(path)), RC_OK);
        const QString file = appPath("project/kyrcontroller/" + q(id) + ".jxvpct");
        QVERIFY(QFileInfo::exists(file));

        project = JxKYRProject::LoadKYRProject(w(path));
        QCOMPARE(project->GetItemCount(), size_t(1));
        const KYRItem &item = *project->GetItems().front();
        QCOMPARE(item.id, id);
        QCOMPARE(q(item.custname), QString("控制室"));
        JxKYRController *reloaded = item.controller.get();
        QVERIFY(project->GetCurController() == reloaded);
        QCOMPARE(reloaded->GetProtocol(), protocol);
        QCOMPARE(int(reloaded->Address), 9);
        QCOMPARE(int(reloaded->CommMode), 1);
        QCOMPARE(int(reloaded->NetMode), 1);
        QCOMPARE(q(reloaded->net->ip), QString("127.0.0.1"));
        QCOMPARE(reloaded->net->port, port);
        QCOMPARE(int(reloaded->CurrentMode->LED_W), 1536);
        QCOMPARE(int(reloaded->LCDBrightness), 61);
        QVERIFY(QFileInfo::exists(file));
    }

    // A fourth-family processor end to end: identified (with its bar code,
    // where the variant has one), its model file loaded, then its own limits,
    // the parameters, the user modes and the custom names read - a processor
    // without a name file is no failure. The project began with the default
    // controller, which the family controller replaced in its place.
    void connectFourthFamily_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("barCode");
        QTest::addColumn<bool>("nameFile");
        QTest::newRow("variant with a bar code, names stored") << 0x08 << true << true;
        QTest::newRow("variant without, no name file") << 0x01 << false << false;
    }
    void connectFourthFamily()
    {
        QFETCH(int, variant);
        QFETCH(bool, barCode);
        QFETCH(bool, nameFile);
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kT32, uint8_t(variant)));
        emu::setBarCode(device(), "KYR-BC-0001");
        std::vector<uint8_t> caps(42, 0);
        caps[2 * 15] = 12;   // crops
        emu::setCapabilityBlock(device(), caps);
        emu::setSourceTypes(device(), {3, 3, 2});
        device().writeRegisters(0x562, {0x00, 0x05});   // LED width 1280
        emu::storeUserMode(device(), 1, {0x01, 0x02});
        if (nameFile) {
            const std::string names = "{\"filename\":\"alias.json\",\"namelist\":{\"usermode\":"
                                      "[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"早场\"}]}}\n";
            emu::putFile(device(), "ALIS", 5, std::vector<uint8_t>(names.begin(), names.end()));
        }

        JxKYRProject *project = defaultProject();
        JxKYRController *old = project->GetCurController();
        const std::wstring id = old->id;
        pointAtProcessor(old);

        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        JxKYRController *c = project->GetCurController();
        QVERIFY(c != old);
        QCOMPARE(project->GetRetiredCount(), size_t(1));
        QCOMPARE(project->GetItemCount(), size_t(1));
        QVERIFY(project->GetItems().front()->controller.get() == c);
        QCOMPARE(c->GetProtocol(), KYR_PROTOCOL_Z);
        QVERIFY(c->Connected);
        QCOMPARE(c->id, id);
        QCOMPARE(int(c->Controller_Type), int(kT32));
        QCOMPARE(q(c->Controller_Name), QString("KYR-T32"));
        QCOMPARE(q(c->BarCode), barCode ? QString("KYR-BC-0001") : QString());
        // Limits: the processor's own block and source list over the model's.
        QCOMPARE(int(c->DeviceCaps->Range_Crop_Count), 12);
        QCOMPARE(c->DeviceCaps->Range_Source_List, (std::vector<uint16_t>{3, 3, 2}));
        // Parameters, user modes, names.
        QCOMPARE(int(c->CurrentMode->LED_W), 1280);
        QCOMPARE(c->UserModes.size(), size_t(32));
        QVERIFY(!c->UserModes[0]->UserMode_Status);
        QVERIFY(c->UserModes[1]->UserMode_Status);
        QCOMPARE(q(c->UserModes[0]->UserMode_CustName), nameFile ? QString("早场") : QString());

        // On the wire: identification, then the reads in their order.
        const std::vector<int> sent = commands();
        QCOMPARE(sent.front(), 0x82);
        QCOMPARE(std::count(sent.begin(), sent.end(), 0xA2), barCode ? 1L : 0L);
        const QStringList reads = registerReads();
        QVERIFY2(reads.size() > 3 && reads[0] == "0x600040+42" && reads[1] == "0x600000+40" &&
                     reads[2].startsWith("0x100+"),
                 qPrintable(reads.join(" ")));
        QVERIFY2(!reads.filter(QRegularExpression("^0x20000\\+")).isEmpty(), qPrintable(reads.join(" ")));   // slot 31
        QCOMPARE(sent.back(), 0xC0);   // the name file last

        // The old controller is still readable until the GUI thread lets it go.
        float percent, speed;
        int stage;
        uint16_t step;
        old->GetProgress(percent, speed, stage, step);
        project->ReleaseRetiredControllers();
        QCOMPARE(project->GetRetiredCount(), size_t(0));
    }

    // Families 2 and 3 read nothing but their capability block (when the
    // model asks for it); the read steps pass through their stages and the
    // connect answers 0. The stored controller of the same family stays.
    void connectSecondAndThirdFamily_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QStringList>("reads");
        QTest::newRow("second family, own limits") << int(kR20) << KYR_PROTOCOL_RW << QStringList{"0x800+42"};
        QTest::newRow("third family, limits from the model") << int(kD30) << KYR_PROTOCOL_DN << QStringList{};
    }
    void connectSecondAndThirdFamily()
    {
        QFETCH(int, type);
        QFETCH(int, protocol);
        QFETCH(QStringList, reads);
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(uint16_t(type), 0));
        std::vector<uint8_t> caps(42, 0);
        caps[2 * 13] = 3;   // timed-switch lists
        emu::setRwDnCapabilityBlock(device(), caps);

        JxKYRProject *project = defaultProject();
        std::wstring id;
        project->AddKYR(id, L"rw", L"", L"", 1, 1, nullptr, nullptr, nullptr, uint16_t(type), 0);
        JxKYRController *c = project->GetCurController();
        pointAtProcessor(c);
        c->Connected = false;

        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        QVERIFY(project->GetCurController() == c);
        QCOMPARE(project->GetRetiredCount(), size_t(0));
        QCOMPARE(c->GetProtocol(), protocol);
        QVERIFY(c->Connected);
        QCOMPARE(registerReads(), reads);
        std::vector<int> expected{0x82};
        expected.insert(expected.end(), size_t(reads.size()), 0x61);
        QCOMPARE(commands(), expected);
        QCOMPARE(int(c->DeviceCaps->Range_Circular_Count), reads.isEmpty() ? 0 : 3);
        float percent, speed;
        int stage;
        uint16_t step;
        c->GetProgress(percent, speed, stage, step);
        QCOMPARE(stage, STEP_READ_CUSTOM_NAMES);
    }

    // A processor of another model of the same family: the controller stays
    // and takes the new identity and the new model's limits.
    void sameFamilyKeepsTheController()
    {
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kT32, 0x08));
        emu::setBarCode(device(), "T32-0002");
        JxKYRProject *project = defaultProject();
        std::wstring id;
        project->AddKYR(id, L"t12", L"", L"", 1, 1, nullptr, nullptr, nullptr, 27714, 0);
        JxKYRController *c = project->GetCurController();
        QCOMPARE(int(c->DeviceCaps->Max_Width), 2048);
        pointAtProcessor(c);

        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        QVERIFY(project->GetCurController() == c);
        QCOMPARE(project->GetRetiredCount(), size_t(0));
        QCOMPARE(c->id, id);
        QCOMPARE(int(c->Controller_Type), int(kT32));
        QCOMPARE(q(c->Controller_Name), QString("KYR-T32"));
        QCOMPARE(q(c->BarCode), QString("T32-0002"));
        QCOMPARE(int(c->DeviceCaps->Max_Width), 3840);
        QCOMPARE(c->UserModes.size(), size_t(32));   // the lists follow the new model
        QVERIFY(c->Connected);
    }

    // A failed limit read is the connect's result although the steps after
    // it (which read nothing in this family) succeed; the progress ends on
    // the step that failed, so the window can name it.
    void failedLimitReadIsTheResult()
    {
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kR20, 0));
        device().addFault(emu::Fault::status(0x31).forCommand(0x61));
        JxKYRProject *project = defaultProject();
        std::wstring id;
        project->AddKYR(id, L"rw", L"", L"", 1, 1, nullptr, nullptr, nullptr, kR20, 0);
        pointAtProcessor(project->GetCurController());
        QCOMPARE(project->ConnectCurKYR(), 0x31);
        float percent, speed;
        int stage;
        uint16_t step;
        project->GetCurController()->GetProgress(percent, speed, stage, step);
        QCOMPARE(stage, STEP_READ_LIMITS);
    }

    // A stored second-family item whose processor now reports a type the
    // catalogue gives the fourth family: a fourth-family controller takes the
    // item's place - same position, id, custom name, address, connection and
    // file; nothing is removed.
    void replacementTakesTheItemsPlace()
    {
        m_emulator = std::make_unique<emu::Emulator>(5);
        m_tcp = m_emulator->openTcp();
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kT32, 0));

        JxKYRProject *project = defaultProject();
        const std::wstring firstId = project->GetItems().front()->id;
        std::wstring id;
        project->AddKYR(id, L"舞台", L"", L"", 1, 1, nullptr, nullptr, nullptr, kR20, 0);
        JxKYRController *old = project->GetCurController();
        pointAtProcessor(old);
        old->Address = 5;
        old->net->macaddress = L"00-4B-59-52-00-05";
        const QString path = appPath("project/default.jxvppr");
        QCOMPARE(project->SaveKYRProject(w(path)), RC_OK);
        const QString file = appPath("project/kyrcontroller/" + q(id) + ".jxvpct");
        QVERIFY(readFile(file).contains("<Protocol>2</Protocol>"));

        QCOMPARE(project->ConnectCurKYR(), RC_OK);
        JxKYRController *c = project->GetCurController();
        QVERIFY(c != old);
        QCOMPARE(c->GetProtocol(), KYR_PROTOCOL_Z);
        QCOMPARE(project->GetItemCount(), size_t(2));
        QCOMPARE(project->GetItems().front()->id, firstId);
        const KYRItem &item = *project->GetItems().back();
        QVERIFY(item.controller.get() == c);
        QCOMPARE(item.id, id);
        QCOMPARE(c->id, id);
        QCOMPARE(q(item.custname), QString("舞台"));
        QCOMPARE(q(c->custname), QString("舞台"));
        QCOMPARE(int(c->Address), 5);
        QCOMPARE(q(c->net->ip), QString("127.0.0.1"));
        QCOMPARE(c->net->port, int(m_emulator->port(m_tcp)));
        QCOMPARE(q(c->net->macaddress), QString("00-4B-59-52-00-05"));
        QVERIFY(QFileInfo::exists(file));   // not removed

        project->ReleaseRetiredControllers();
        QCOMPARE(project->SaveKYRProject(w(path)), RC_OK);
        QVERIFY(readFile(file).contains("<Protocol>4</Protocol>"));
    }

    // The read-all step runs every read and reports the first failure: a
    // status byte on the parameter read fails the connect with that byte even
    // though the names read after it succeeds.
    void statusByteOnParameterReadFailsTheConnect()
    {
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kT32, 0));
        const std::string names = "{\"filename\":\"alias.json\",\"namelist\":{\"usermode\":"
                                  "[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"晚场\"}]}}\n";
        emu::putFile(device(), "ALIS", 5, std::vector<uint8_t>(names.begin(), names.end()));
        // The capability block and the source list come first.
        device().addFault(emu::Fault::status(0x23).forCommand(0x61).after(2));

        JxKYRProject *project = defaultProject();
        pointAtProcessor(project->GetCurController());
        QCOMPARE(project->ConnectCurKYR(), 0x23);
        JxKYRController *c = project->GetCurController();
        QCOMPARE(q(c->UserModes[0]->UserMode_CustName), QString("晚场"));   // the names were still read
        QVERIFY(c->Connected);   // identified; only a read failed
    }
};

QTEST_GUILESS_MAIN(ProjectTest)
#include "project_test.moc"
