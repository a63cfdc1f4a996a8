// Start-up: the interface's locale, the locale codec, fonts, style sheet,
// the application folder, one program per folder, and the program itself
// started as a user would (its file association: association_test.cpp).
//
// The whole test runs with LANG=C and LC_ALL=C (set in main before the
// QApplication, and passed on to the programs it starts): a desktop that
// formats dates and times the C way, which the interface must not follow.
#include "JxCore/JxKYRProject.h"
#include "ui/common/UiServices.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/program/ProgramInstance.h"
#include "ui/settings/Frm_jihua_add.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/texts/OperationTexts.h"

#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFont>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimeEdit>
#include <QTreeView>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <unistd.h>

using namespace uitest;

namespace {

const char kOwned[] = "program folder owned";
const char kAskedToRaise[] = "asked it to come to the front";

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textConversions();
    void codecFontsAndStyleSheet();
    void qtTextsInChinese();
    void brokenPipeDoesNotEndTheProgram();   // and no GL integration by default
    void startInProcess();
    void programStartsAndLeavesTheWorkingDirectoryAlone();
    void socketPathOfAFolder();
    void secondClaimRaisesTheFirst();
    void unwrittenLockIsTakenOver();
    void strangerOnTheSocketIsIgnored();
    void folderThatCannotBeLockedIsReported();
    void secondStartRaisesTheFirstAndWritesNothing();
    void startsOnTwoFoldersBothRun();
    void lockOfAKilledStartIsTakenOver();

private:
    bool m_private = false;
};

void StartupTest::initTestCase()
{
    // The programs these tests start inherit the namespace: nothing they
    // send leaves the machine.
    std::string why;
    m_private = testsupport::enterPrivateNetwork({}, &why);
}

void StartupTest::textConversions()
{
    const QString text = QStringLiteral("HDMI 源 \U0001F600 ü");
    const std::wstring wide = QStringToWString(text);
    QCOMPARE(wide, std::wstring(L"HDMI 源 \U0001F600 ü"));
    QCOMPARE(WStringToQString(wide), text);
    QCOMPARE(WStringToQString(std::wstring()), QString());
}

void StartupTest::codecFontsAndStyleSheet()
{
    SetLocaleCodecUtf8();
    QCOMPARE(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));
    QCOMPARE(QString::fromLocal8Bit("视频处理器"), QStringLiteral("视频处理器"));

    ApplyFontSubstitutions();
    for (const QString &family : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"), QStringLiteral("黑体"),
                                  QStringLiteral("Agency FB")})
    {
        QCOMPARE(QFont::substitute(family).toLower(), QString::fromLatin1(kSubstituteFontFamily).toLower());
        // The installed CJK font is what a label asking for the family gets.
        QCOMPARE(QFontInfo(QFont(family)).family(), QString::fromLatin1(kSubstituteFontFamily));
    }

    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The debug line is there for a developer who turns the category on.
    QLoggingCategory::setFilterRules(QStringLiteral("kyr.shell.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "无法打开文件");
    QVERIFY(!ApplyStyleSheet(*app, QStringLiteral(":/no/such.qss")));
    QLoggingCategory::setFilterRules(QString());

    QTemporaryDir dir;
    const QString sheet = QStringLiteral("QWidget{font: 13px \"微软雅黑\";}");
    QFile file(dir.filePath(QStringLiteral("style.qss")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sheet.toUtf8());
    file.close();
    QVERIFY(ApplyStyleSheet(*app, file.fileName()));
    QCOMPARE(app->styleSheet(), sheet);
    app->setStyleSheet(QString());
}

// Qt's own texts follow the interface into Chinese: the standard buttons of
// a message box, a file dialog's buttons and column headers.
void StartupTest::qtTextsInChinese()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QVERIFY2(InstallQtTranslation(*app), "Qt's Chinese translation (qttranslations5-l10n) is not installed");

    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("是否继续？"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
    QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
    QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
    QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(buttons.button(QDialogButtonBox::No)->text(), QStringLiteral("否(&N)"));

    QTemporaryDir dir;
    QFileDialog dialog(nullptr, QStringLiteral("Open Project"), dir.path(), QStringLiteral("Project File (*.jxvpct)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    auto *box2 = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(box2);
    QCOMPARE(box2->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)"));
    QCOMPARE(box2->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    SaveArtifact(&dialog, QStringLiteral("file_dialog_chinese"));
}

void StartupTest::brokenPipeDoesNotEndTheProgram()
{
    const bool wasSet = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
    const QByteArray chosen = qgetenv("QT_XCB_GL_INTEGRATION");
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
    PrepareProcess();   // an integration the environment names stays
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_egl"));
    qunsetenv("QT_XCB_GL_INTEGRATION");
    PrepareProcess();
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
    if (wasSet)
        qputenv("QT_XCB_GL_INTEGRATION", chosen);
    else
        qunsetenv("QT_XCB_GL_INTEGRATION");

    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    QCOMPARE(::write(fds[1], "x", 1), ssize_t(-1));
    QCOMPARE(errno, EPIPE);
    ::close(fds[1]);
}

// The program's start in this process, which runs under LANG=C and LC_ALL=C
// (main): the window is up, the association is written on a thread of its
// own, and every date, time and number the interface shows is in Chinese
// form, as the system's locale would never give it: the schedule form's
// dates and times (24 hours, with seconds) and the file dialog's sizes and
// times contain no Latin letter.
void StartupTest::startInProcess()
{
    QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
    ScratchUser user;
    NoUpdater noUpdater;
    QDir(user.root.path()).mkpath(QStringLiteral("app"));
    MainWindowOptions options;
    options.appDir = user.root.path() + QStringLiteral("/app");
    options.connectAtStart = false;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());

    std::unique_ptr<MainWindow> window = StartKYRApplication(*app, options);
    QCOMPARE(g_strAppDir, options.appDir);
    QVERIFY(window->isVisible());
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QCOMPARE(window->defaultProjectPath(), options.appDir + QStringLiteral("/project/default.jxvppr"));
    // The association, from its own thread, waited for as the program waits
    // for it when it quits.
    auto *writer = app->findChild<FileRelationWriter *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(writer);
    writer->wait();
    QVERIFY(writer->finished());
    QCOMPARE(writer->result().written, int(ProgramIconSizes().size()) + 2);
    QCOMPARE(writer->updaterPid(), qint64(0));   // no updater on the PATH
    QVERIFY(QFile::exists(DesktopEntryPath(QString::fromLatin1(kProjectProgId))));
    QVERIFY(ReadAll(DesktopEntryPath(QString::fromLatin1(kProjectProgId)))
                .contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() + QStringLiteral("\" %f")));
    QVERIFY(EntriesOf(user.cwd()).isEmpty());

    // The interface's locale, whatever LANG says.
    QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    Frm_jihua_add form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QList<QDateEdit *> dates = form.findChildren<QDateEdit *>(QRegularExpression(QStringLiteral("^dateEdit")));
    const QList<QTimeEdit *> times = form.findChildren<QTimeEdit *>(QRegularExpression(QStringLiteral("^timeEdit")));
    QCOMPARE(dates.size(), 3);
    QCOMPARE(times.size(), 3);
    for (QDateEdit *date : dates) {
        QVERIFY2(!date->text().contains(latin), qPrintable(date->text()));
        QCOMPARE(date->text(), date->date().toString(QStringLiteral("yyyy/MM/dd")));
    }
    for (QTimeEdit *time : times) {
        time->setTime(QTime(15, 4, 5));
        QCOMPARE(time->text(), QStringLiteral("15:04:05"));
    }
    for (int page = 0; page < 2; ++page) {
        form.findChild<QAbstractButton *>(page ? QStringLiteral("btn_singalmode") : QStringLiteral("btn_usermode"))
            ->click();
        SaveArtifact(&form, QStringLiteral("frm_jihua_add_lang_c_page%1").arg(page));
    }

    // The file dialog: a file of 1.5 KiB last changed on 25 March 2021 at 14:27.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("fw.kyr")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1536, 'x'));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.setFileTime(QDateTime(QDate(2021, 3, 25), QTime(14, 27, 33)), QFileDevice::FileModificationTime));
    file.close();
    QFileDialog dialog(nullptr, QStringLiteral("选择固件文件"), folder.path());
    SetUpFileDialog(dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
    const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
    QCOMPARE(FileDialogCellText(row.siblingAtColumn(kFileDateColumn)), QStringLiteral("2021/03/25 14:27"));
    QCOMPARE(FileDialogCellText(row.siblingAtColumn(kFileSizeColumn)),
             QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(1536));
    // What Qt's own model says follows LANG: that is what the dialog no longer shows.
    QVERIFY(row.siblingAtColumn(kFileDateColumn).data().toString().contains(latin));
    SaveArtifact(&dialog, QStringLiteral("file_dialog_lang_c"));
    dialog.close();

    // Styled, with the compiled-in pictures; at its minimum size, as the
    // offscreen screen is smaller than that.
    window->showNormal();
    window->resize(window->minimumSize());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    SaveArtifact(window.get(), QStringLiteral("mainwindow_started"));
    window.reset();
    app->setStyleSheet(QString());
}

// The real program, copied into a folder of its own: started as the file
// association would start it, it writes the association into the user's data
// folder and nothing into the working directory, and it ignores the path.
void StartupTest::programStartsAndLeavesTheWorkingDirectoryAlone()
{
    ScratchUser user;
    const QString appDir = user.root.path() + QStringLiteral("/app");
    QVERIFY(QDir().mkpath(appDir + QStringLiteral("/Configuration")));
    const QString program = appDir + QStringLiteral("/KYRVurezivPro");
    QVERIFY(QFile::copy(QStringLiteral(KYR_PROGRAM), program));
    for (const QString &xml : QDir(QStringLiteral(KYR_CONFIGURATION_DIR)).entryList({QStringLiteral("*.xml")}))
        QVERIFY(QFile::copy(QStringLiteral(KYR_CONFIGURATION_DIR "/") + xml, appDir + QStringLiteral("/Configuration/") + xml));

    const QString opened = user.root.path() + QStringLiteral("/show.jxvppr");
    QFile openedFile(opened);
    QVERIFY(openedFile.open(QIODevice::WriteOnly));
    openedFile.write("not a project");
    openedFile.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), user.xdg());
    env.insert(QStringLiteral("HOME"), user.home());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));   // no MIME update left running
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(user.cwd());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {opened});
    QVERIFY(process.waitForStarted(10000));

    const QString desktop = user.xdg() + QStringLiteral("/applications/kyr-vureziv-project.desktop");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(desktop), 20000);
    // Give it time to build and show its window; it must still be running.
    QTest::qWait(1500);
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    QVERIFY(process.waitForFinished(60000));   // it saves as it ends: a hang guard for a busy machine

    QVERIFY(ReadAll(desktop).contains(QStringLiteral("Exec=\"") + program + QStringLiteral("\" %f")));
    QVERIFY(ReadAll(user.xdg() + QStringLiteral("/mime/packages/kyr-vureziv-project.xml")).contains(kDescription));
    QVERIFY2(EntriesOf(user.cwd()).isEmpty(), qPrintable(EntriesOf(user.cwd()).join(QLatin1Char(' '))));
    QCOMPARE(ReadAll(opened), QStringLiteral("not a project"));
}

// The socket of a program folder: in the user's private runtime folder,
// one name however the folder is written, another for another folder;
// none where the runtime folder is not the user's alone or the name would
// not fit a local socket.
void StartupTest::socketPathOfAFolder()
{
    ScratchUser user;
    const QString a = user.root.path() + QStringLiteral("/a");
    const QString b = user.root.path() + QStringLiteral("/b");
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
    QVERIFY(QFile::link(a, user.root.path() + QStringLiteral("/to-a")));

    const QString path = ProgramInstance::SocketPath(a);
    QVERIFY2(path.startsWith(user.runtime() + QLatin1Char('/')), qPrintable(path));
    QCOMPARE(ProgramInstance::SocketPath(a + QStringLiteral("/")), path);
    QCOMPARE(ProgramInstance::SocketPath(user.root.path() + QStringLiteral("/to-a")), path);
    QCOMPARE(ProgramInstance::SocketPath(b + QStringLiteral("/../a")), path);
    QVERIFY(ProgramInstance::SocketPath(b) != path);

    // Group and others may enter: no socket there.
    QVERIFY(QFile::setPermissions(user.runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup));
    QCOMPARE(ProgramInstance::SocketPath(a), QString());
    // A runtime folder too deep for a socket's name.
    QString deep = user.root.path() + QStringLiteral("/") + QString(60, QLatin1Char('d'));
    deep += QStringLiteral("/") + QString(60, QLatin1Char('e'));
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", deep.toUtf8());
    QCOMPARE(ProgramInstance::SocketPath(a), QString());
    // No runtime folder at all: one of the user's own below TMPDIR, made private.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", user.root.path().toUtf8());
    const QString own = ProgramInstance::SocketPath(a);
    qputenv("TMPDIR", oldTmp);
    QVERIFY2(own.startsWith(user.root.path() + QStringLiteral("/kyr-vureziv-")), qPrintable(own));
    QCOMPARE(QFileInfo(QFileInfo(own).path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// In one process, as two starts on one folder: the first owns it, the
// second finds it taken, asks the first to come to the front and writes
// nothing. Once the first lets go, the folder can be owned again.
void StartupTest::secondClaimRaisesTheFirst()
{
    ScratchUser user;
    const QString folder = user.root.path() + QStringLiteral("/app");
    QVERIFY(QDir().mkpath(folder));
    QWidget window;
    window.showMinimized();
    {
        ProgramInstance first(folder);
        QCOMPARE(first.claim(), ProgramInstance::Claim::Owner);
        first.serve(&window);
        QSignalSpy raised(&first, &ProgramInstance::raiseRequested);
        const QStringList before = Snapshot(folder);
        QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName)));

        ProgramInstance second(folder);
        QCOMPARE(second.claim(), ProgramInstance::Claim::OtherRunning);
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 20000);
        QVERIFY(!window.isMinimized());
        QCOMPARE(Snapshot(folder), before);
    }
    // Let go: the lock file is gone, and the next start owns the folder.
    QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName)));
    ProgramInstance again(folder);
    QCOMPARE(again.claim(), ProgramInstance::Claim::Owner);
}

// A lock file that names no program - a crash between making it and
// writing it - does not keep the folder: no process holds it, and the next
// start takes it over.
void StartupTest::unwrittenLockIsTakenOver()
{
    ScratchUser user;
    const QString folder = user.root.path() + QStringLiteral("/app");
    const QString lock = folder + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
    QVERIFY(QDir().mkpath(QFileInfo(lock).path()));
    QFile empty(lock);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    QVERIFY(empty.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    empty.close();

    ProgramInstance instance(folder);
    QCOMPARE(instance.claim(), ProgramInstance::Claim::Owner);
    qint64 owner = 0;
    QString host, app;
    QVERIFY(QLockFile(lock).getLockInfo(&owner, &host, &app));
    QCOMPARE(owner, QCoreApplication::applicationPid());
}

// The socket answers one request, to come to the front, and nothing else:
// a peer that sends anything else is cut off and nothing happens.
void StartupTest::strangerOnTheSocketIsIgnored()
{
    ScratchUser user;
    const QString folder = user.root.path() + QStringLiteral("/app");
    QVERIFY(QDir().mkpath(folder));
    ProgramInstance owner(folder);
    QCOMPARE(owner.claim(), ProgramInstance::Claim::Owner);
    QSignalSpy raised(&owner, &ProgramInstance::raiseRequested);
    for (const QByteArray &request : {QByteArrayLiteral("open /etc/passwd\n"), QByteArrayLiteral("raisE\n"),
                                      QByteArray(70000, 'r')}) {
        QLocalSocket peer;
        peer.connectToServer(ProgramInstance::SocketPath(folder));
        QVERIFY(peer.waitForConnected(10000));
        peer.write(request);
        peer.flush();
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 20000);
    }
    QCOMPARE(raised.count(), 0);
    // Sent in pieces, the one request still counts.
    QLocalSocket peer;
    peer.connectToServer(ProgramInstance::SocketPath(folder));
    QVERIFY(peer.waitForConnected(10000));
    peer.write("rai");
    peer.flush();
    QTest::qWait(50);
    peer.write("se\n");
    peer.flush();

    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 20000);
}

// A program folder where no lock can be made (here "project" is a file,
// as a folder that cannot be written would be): the program runs, and once
// its window is up the operator is told that the project cannot be saved
// there. Nothing of the folder is changed.
void StartupTest::folderThatCannotBeLockedIsReported()
{
    ScratchUser user;
    const QString folder = user.root.path() + QStringLiteral("/app");
    QVERIFY(QDir().mkpath(folder));
    QFile blocker(folder + QStringLiteral("/project"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    const QStringList before = Snapshot(folder);

    RecordingInformation boxes;
    ProgramInstance instance(folder);
    QCOMPARE(instance.claim(), ProgramInstance::Claim::Unguarded);
    QCOMPARE(instance.unguardedFolder(), folder + QStringLiteral("/project"));
    QWidget window;
    window.show();
    instance.serve(&window);
    QTRY_COMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.front().text, UnlockedFolderNotice(folder + QStringLiteral("/project")));
    QCOMPARE(boxes.shown.front().text, QStringLiteral("程序文件夹无法锁定，在能锁定之前不会保存工程：") + folder +
                                           QStringLiteral("/project（文件夹无法写入）"));
    QCOMPARE(Snapshot(folder), before);
}

// The real program started twice on one folder, as an operator's double
// click twice would: the second start ends by itself with status 0, the
// first keeps running and is brought to the front (it says so in its debug
// lines), and the second wrote nothing - neither in the program folder nor
// in the user's association files.
void StartupTest::secondStartRaisesTheFirstAndWritesNothing()
{
    ScratchUser user;
    const QString appDir = user.root.path() + QStringLiteral("/app");
    QVERIFY(InstallProgram(appDir));
    ProgramRun first(user, appDir);
    QVERIFY2(first.waitForLine(kOwned), first.output.constData());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(DesktopEntryPath(QString::fromLatin1(kProjectProgId))), 60000);
    const QStringList folderBefore = Snapshot(appDir);
    const QStringList userBefore = Snapshot(user.xdg());

    ProgramRun second(user, appDir);
    QVERIFY2(second.process.waitForFinished(60000), second.output.constData());   // a hang guard only
    second.said("");
    QVERIFY2(second.process.exitStatus() == QProcess::NormalExit && second.process.exitCode() == 0,
             second.output.constData());
    QVERIFY2(second.output.contains(kAskedToRaise), second.output.constData());
    QVERIFY2(first.waitForLine(kRaised), first.output.constData());
    QCOMPARE(first.process.state(), QProcess::Running);
    QCOMPARE(Snapshot(appDir), folderBefore);
    QCOMPARE(Snapshot(user.xdg()), userBefore);
    QCOMPARE(EntriesOf(user.cwd()), QStringList());
}

// Starts on two folders are two programs: both own their folder and run.
void StartupTest::startsOnTwoFoldersBothRun()
{
    ScratchUser user;
    const QString one = user.root.path() + QStringLiteral("/one");
    const QString two = user.root.path() + QStringLiteral("/two");
    QVERIFY(InstallProgram(one));
    QVERIFY(InstallProgram(two));
    ProgramRun first(user, one);
    ProgramRun second(user, two);
    QVERIFY2(first.waitForLine(kOwned), first.output.constData());
    QVERIFY2(second.waitForLine(kOwned), second.output.constData());
    // Both went on to their windows (the association comes after the
    // claim) and are still running.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(DesktopEntryPath(QString::fromLatin1(kProjectProgId))), 60000);
    QTest::qWait(500);
    QCOMPARE(first.process.state(), QProcess::Running);
    QCOMPARE(second.process.state(), QProcess::Running);
    QVERIFY(!first.said(kRaised) && !second.said(kRaised));
}

// A program killed outright leaves its lock file and its socket behind; the
// next start on the folder takes both over, and a start after that brings
// it to the front.
void StartupTest::lockOfAKilledStartIsTakenOver()
{
    ScratchUser user;
    const QString appDir = user.root.path() + QStringLiteral("/app");
    QVERIFY(InstallProgram(appDir));
    const QString lock = appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
    {
        ProgramRun killed(user, appDir);
        QVERIFY2(killed.waitForLine(kOwned), killed.output.constData());
        // The socket comes right after the lock: killed once both are there.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ProgramInstance::SocketPath(appDir)), 60000);
        killed.process.kill();   // SIGKILL: no code of the program runs
        QVERIFY(killed.process.waitForFinished(60000));
    }
    QVERIFY(QFileInfo::exists(lock));
    QVERIFY(QFileInfo::exists(ProgramInstance::SocketPath(appDir)));

    ProgramRun next(user, appDir);
    QVERIFY2(next.waitForLine(kOwned), next.output.constData());
    qint64 owner = 0;
    QString host, app;
    QVERIFY(QLockFile(lock).getLockInfo(&owner, &host, &app));
    QCOMPARE(owner, next.process.processId());

    ProgramRun third(user, appDir);
    QVERIFY2(third.process.waitForFinished(60000), third.output.constData());
    third.said("");
    QVERIFY2(third.process.exitStatus() == QProcess::NormalExit && third.process.exitCode() == 0,
             third.output.constData());
    QVERIFY2(next.waitForLine(kRaised), next.output.constData());
    QCOMPARE(next.process.state(), QProcess::Running);
}

int main(int argc, char *argv[])
{
    // A desktop that speaks no Chinese and formats dates and times the C
    // way, for this process and the programs it starts.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    StartupTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "startup_test.moc"
