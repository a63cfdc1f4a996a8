#pragma once
// The project file's association for the current user, the freedesktop way,
// in the user's data folder ($XDG_DATA_HOME):
//  - a MIME type for "*" + extension with the description as its comment
//    (mime/packages/<progId>.xml),
//  - the program's icon in the user's icon theme folder, one PNG per size
//    the compiled-in window icon holds (icons/hicolor/<n>x<n>/apps/<progId>.png),
//  - a desktop entry that opens such files with the program, names that
//    icon and the class of the program's windows (applications/<progId>.desktop),
// then the user's MIME database refreshed by update-mime-database.
//
// A file is written only when what it would hold differs from what is
// there, and the MIME database is refreshed only when the MIME type was
// written or the database does not know it yet: a start with nothing
// changed writes nothing and starts nothing.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <thread>
#include <vector>

// The project file's association. The MIME type and the icon are named after
// the ProgID; the desktop entry's file name is the ProgID too.
constexpr const char *kProjectProgId = "kyr-vureziv-project";
constexpr const char *kProjectExtension = ".jxvppr";
// The description text shown for project files (stored as UTF-8).
extern const char kProjectDescription[];

// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or not absolute.
QString UserDataHome();
// Where the association's files go for a ProgID.
QString MimePackagePath(const QString &progId);
QString DesktopEntryPath(const QString &progId);
QString IconPath(const QString &progId, int size);
// The MIME type name of a ProgID: "application/x-" + progId.
QString MimeTypeName(const QString &progId);

// The Exec line value of the desktop entry: the executable quoted and escaped
// as the desktop entry format requires, then the file placeholder. Empty when
// the path holds a control character (it cannot be written safely).
QString DesktopExecValue(const QString &executablePath);

// The class the window system knows the program's windows by (X11's
// WM_CLASS, which Qt takes from the application name: the executable's file
// name unless the program sets another). The desktop entry's StartupWMClass.
QString WindowClassName();

// The sizes of the compiled-in window icon, in pixels, smallest first: the
// icon sizes the association installs.
std::vector<int> ProgramIconSizes();

// One file of the association: where it goes and what it holds.
struct AssociationFile
{
    QString path;
    QByteArray content;
};

// The association's files in the order they are written: the icons first,
// then the MIME type, and last the desktop entry, which names both. Empty
// when the names are refused (a ProgID or extension with characters outside
// [A-Za-z0-9._-], an executable path with a control character).
std::vector<AssociationFile> FileRelationFiles(const QString &progId, const QString &executablePath,
                                               const QString &extension, const QString &description,
                                               const QString &windowClass);

struct FileRelationResult
{
    bool refused = false;          // nothing to write: the names were refused
    int written = 0;               // files replaced because they differed
    int failed = 0;                // files that differed and could not be written
    bool mimeTypeWritten = false;  // the MIME type's file was among the written ones
};

// Writes those of the association's files that differ from what is there.
// A failure is not reported to the operator (start-up goes on).
FileRelationResult WriteFileRelation(const QString &progId, const QString &executablePath, const QString &extension,
                                     const QString &description, const QString &windowClass = WindowClassName());

// True when the user's MIME database (mime/globs2) maps "*" + extension to
// the ProgID's MIME type.
bool MimeDatabaseKnows(const QString &progId, const QString &extension);

// Starts update-mime-database on the user's MIME database when that program
// exists (spawned, never forked, and not waited for; its exit is collected
// once the event loop runs). Returns its process id, 0 when none was started.
qint64 RefreshMimeDatabase();
// The same without the collection: for a thread that is not the GUI thread,
// which hands the process id to CollectMimeRefresh on the GUI thread.
qint64 SpawnMimeRefresh();
void CollectMimeRefresh(qint64 pid);

// WriteFileRelation, then the MIME database refresh when the MIME type was
// written or the database does not know it. updaterPid, when given, receives
// the process id of update-mime-database (0 when none was started).
void RegisterFileRelation(const QString &progId, const QString &executablePath, const QString &extension,
                          const QString &description, qint64 *updaterPid = nullptr);

// The program's own association (kProjectProgId, the running executable,
// kProjectExtension, kProjectDescription), written on a thread of its own so
// that nothing of it runs on the GUI thread: reading what is there, writing
// what differs and starting the MIME refresh. The refresh's process is
// collected on the writer's thread of affinity (the GUI thread).
//
// Whoever owns it (start-up: the application) waits for the thread when the
// application is about to quit and when the writer is destroyed, so a close
// right after start ends only once every file is whole in its place.
class FileRelationWriter : public QObject
{
    Q_OBJECT

public:
    explicit FileRelationWriter(QObject *parent = nullptr);
    ~FileRelationWriter() override;

    // Waits until the thread has ended (at once when it has).
    void wait();
    bool finished() const { return m_bFinished.load(); }
    // Once finished: what was written, and the refresh's process id (0: none).
    FileRelationResult result() const;
    qint64 updaterPid() const;

private:
    void run(const QString &executablePath, const QString &windowClass);

    std::thread m_thread;
    std::atomic<bool> m_bFinished{false};
    FileRelationResult m_result;   // written by the thread before m_bFinished
    qint64 m_nUpdaterPid = 0;      // likewise
};
