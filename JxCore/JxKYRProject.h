#pragma once
// The project: the processors the program knows, one item per processor, each
// holding one controller, and the current controller on which the main window
// and every dialog work.
//
// Files. The project file (".jxvppr") is XML: project > kyritems > one
// kyrdevice element per item, in list order, with the attributes custname
// (first) and id. The controller of the item with id I lives in
// D + "kyrcontroller/" + I + ".jxvpct", D being the project file's folder with
// its trailing "/". Every file is written to a temporary file beside it and
// renamed over the old one, so a failed save never leaves half a file.
//
// Item ids name files, so only UUID texts (8-4-4-4-12 hex digits) are taken
// from a project file; any other id is skipped as unknown.
//
// Connect. ConnectCurKYR identifies the processor on the current controller's
// link. A connect that fails (no answer, 1005, 1006, 6000) leaves the current
// controller, its id, custom name, settings, records and file as they were,
// only marked not connected. After a successful identification the
// controller is replaced only when the catalogue's protocol family differs
// from its own; the replacement takes the item's place in the list (same
// position, same id and so the same file, same custom name, same Address and
// connection settings). A catalogue entry whose protocol names no family
// keeps the controller, not connected, and answers 6000.
//
// Threads and lifetimes. ConnectCurKYR runs on the worker thread; every other
// operation runs on the GUI thread, which does not touch the project while a
// worker runs (it may read the progress record of the controller it holds and
// GetCurController). A controller that a connect replaces - or that
// RemoveKYR takes out - is not deleted at once: it is retired, so a holder of
// the old pointer (the worker owner's progress poll, a canvas) still reads a
// live object. The user interface, after the worker's resultReady, fetches
// the current controller again, rebuilds what showed the old one and then
// calls ReleaseRetiredControllers on the GUI thread. The destructor frees
// whatever is still retired.
//
// Files that cannot be read. Nothing of a file the project cannot read
// whole is lost, and the operator is told which one and why
// (GetFileProblems):
// - a project file that does not read (or cannot be reached: a loop of
//   symbolic links) leaves the project to be rebuilt from the controller
//   files beside it, with the names that can still be found in the first
//   megabyte of the damaged file, and for the others the model name their
//   controller file holds; the damaged file is renamed to
//   <name>.unreadable-<yyyyMMdd-HHmmss> by the first save to it, before the
//   new one is written;
// - a controller file that does not read (1002 aside: a missing file has
//   nothing to keep) keeps its item, id and custom name, with a default
//   controller standing in, and the file stays as it is; should the stand-in
//   be changed (set up and connected by the operator), the file is moved
//   aside before the new one is written;
// - a controller whose model capability file cannot be read, or read while
//   the catalogue could not be, is not fitted or clamped to the record such
//   a file would give: it keeps what its file holds, and its file is not
//   written again unless the operator or the processor changed the
//   controller since.
// A save writes a controller file only from a controller read whole or
// changed since; what it renamed is in GetMovedAside.
//
// Files changed by someone else. Every project and controller file is known
// from the load (or, for a new item, from its making) by what stood at its
// path: the file read (identity, size, times, a hash of its bytes), the file
// that did not read (its identity), or that nothing stood there; each save
// that writes it knows it anew. A file found there that is not what stood
// there (FileChangedSince: another program wrote it, in place or anew, moved
// or copied one into its place, or made one where there was none) is renamed
// to <name>.changed-<yyyyMMdd-HHmmss> by the save that would replace it:
// the other hand's bytes are kept, and the save names the file
// (GetMovedAside). Only the damaged file that is still the very file found
// (same identity, size and times) is renamed .unreadable-; a file only
// touched, its bytes as they were read, is simply written again. Such a save
// writes its own file whole before the two change places (ReplaceKeepingFile),
// so a kill never leaves the path empty; what a kill left of one is finished
// by the next load, before it reads the file, and the files it kept are named
// with the save's (GetMovedAside). The load puts a waiting file in place only
// when it is the user's own and reads whole as a file of its kind; it names
// any other file under such a name, with why, and leaves it
// (GetUnusedWaitingFiles).
//
// Nothing here throws for a tree, XML or file-system error: loading skips
// what it cannot use, the other operations answer a result code.

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/FileReplace.h"

#include <boost/property_tree/ptree.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Most characters an item's id or custom name keeps; longer texts are cut.
constexpr std::size_t KYR_ITEM_TEXT_MAX = 255;

// One project item: the processor's controller with the item's id and the
// operator's name for it.
struct KYRItem
{
    std::wstring id;                               // a UUID text; names the controller file
    std::wstring custname;                         // at most 255 characters
    std::unique_ptr<JxKYRController> controller;   // owned by the project; never null
    // Why the controller file could not be read at load; 0 when it was. The
    // controller is then a default one standing in for it - but for 1012
    // (its processor report did not read), where it is read from the file
    // as from one without a report.
    int fileProblem = 0;
    // For a controller whose file must not be written from the state it was
    // loaded in (a stand-in, or one not fitted to its model): the file that
    // state gives. A save skips the file while the controller still gives it.
    std::optional<std::string> keptState;
    // What stood at the controller file's path when this project last read
    // or wrote it - read or not, or nothing: a save whose bytes are those, to
    // that same untouched file, writes nothing, and one that finds another
    // file there keeps it aside.
    FileFingerprint savedFile;
};

// A file that could not be read whole, and why.
struct KYRFileProblem
{
    enum Kind { Project, Controller, Model, Catalogue };
    Kind kind = Project;
    std::wstring path;
    int code = 0;   // ReadXmlFile's codes, 7000 not a controller file, 1011 no family, 1012 a report that does
                    // not read, 6000 no model sections
};

// A file a save renamed aside before it wrote its own in that place.
struct KYRMovedFile
{
    std::wstring from;   // the file's name, which the new file now has
    std::wstring to;     // the name the old bytes have now
    // Why it gave way: the code it could not be read with, or
    // RC_FILE_CHANGED_ELSEWHERE for a file someone else changed.
    int why = 0;
    // A save a kill cut short kept it as a file it could not read, and it
    // reads now (why is then RC_OK: what failed then is not known).
    bool readsNow = false;
};

// A file a start found under the waiting name of a save's own file and did
// not put in place (FinishInterruptedSaves): it stays as it is, and so does
// the file at the path it waited for.
struct KYRUnusedWaitingFile
{
    std::wstring path;
    UnusedWaitingFile::Why why = UnusedWaitingFile::Why::NotWhole;
    long pid = 0;   // MayStillBeWritten: the process that may still write it
};

// The records as a save writes them, in short: the items' ids and custom
// names in list order (what the project file holds) and a hash
// (ContentHash) of the controller file each item's state gives (none for an
// item whose state cannot be written out).
struct KYRRecordsState
{
    std::vector<std::pair<std::wstring, std::wstring>> items;
    std::vector<std::optional<std::uint64_t>> files;   // in the items' order
};

// What a save would write that differs from what it was compared with
// (JxKYRProject::GetUnsaved).
struct KYRUnsaved
{
    bool projectFile = false;             // the list of items or a name
    std::vector<const KYRItem *> items;   // controller files, in list order
    bool any() const { return projectFile || !items.empty(); }
};

class JxKYRProject
{
public:
    // A project with one item holding a default controller (device type 0,
    // model "Unknown", a new id, empty custom name), which is current.
    JxKYRProject();
    // A project built from a loaded project file tree: one item per
    // kyrdevice entry, in document order, read from the controller files in
    // the current g_wstrProjectDir. Entries whose id is not a UUID or whose
    // controller file is missing are skipped; one whose controller file
    // cannot be read gets a stand-in (see the file comment). The last item
    // whose file loaded is current; the last stand-in when none did; none
    // without items.
    explicit JxKYRProject(const boost::property_tree::wptree &tree);
    // Deletes every item's controller and every retired controller.
    virtual ~JxKYRProject();

    JxKYRProject(const JxKYRProject &) = delete;
    JxKYRProject &operator=(const JxKYRProject &) = delete;

    // ---- loading and saving --------------------------------------------------------
    // Loads the project file at path, or - when there is no such file - makes
    // a default project for the folder g_wstrAppDir + "project/" (created
    // when missing; no file is written). A file that cannot be read, or is
    // there but out of reach, gives the project its folder still holds (see
    // the file comment). The project
    // g_pCurProject held before is deleted, g_pCurProject (and so g_pProject)
    // becomes the new one and g_wstrProjectDir its folder. Never null. Call it
    // on the GUI thread with no worker running. Before a file is read, a save
    // of it that a kill cut short is finished (FinishInterruptedSaves) - not
    // with mayWriteFolder false: a program that runs without owning its
    // folder writes nothing there, and leaves that to the folder's owner.
    static JxKYRProject *LoadKYRProject(const std::wstring &path, bool mayWriteFolder = true);

    // Writes one controller file per item into the folder "kyrcontroller/"
    // beside path (created when missing), then the project file at path. A
    // project without items writes nothing. 0, or 1004 (RC_FILE_OPEN_FAILED)
    // when a folder or a file could not be written or a file that could not
    // be read could not be moved aside - the first failure; the other files
    // are still written, and an old file that could not be replaced stays
    // whole. Controller files of no item are left alone, and so is the file
    // of an item that must not be written from its state (see the file
    // comment). A file that already holds exactly the bytes a save would
    // write (as this project last read or wrote it, and untouched since) is
    // not written again: no temporary file, no flush.
    int SaveKYRProject(const std::wstring &path);

    // ---- what a save would write ----------------------------------------------------
    // The records as a save writes them, in short (KYRRecordsState).
    // Serialises every controller.
    KYRRecordsState GetRecordsState() const;
    // What a save would write that differs from what it is compared with:
    // the project file (the list of items or a name) and each item's
    // controller file. Compared with since where given (an item since does
    // not hold is compared as below); else with what this project last
    // read or wrote at each path (its fingerprint's hash), where a path of
    // which it holds no bytes (nothing stood there, a file it could not
    // read) counts as differing. An item that still gives the state its
    // file must not be written from (keptState) differs in nothing, and an
    // empty project writes nothing. No file is looked at: what another
    // program put at a path since counts for nothing here. Serialises every
    // controller.
    KYRUnsaved GetUnsaved(const KYRRecordsState *since = nullptr) const;

    // One controller from a controller file, of the family class the file's
    // Protocol names (2, 3 or 4; -1, a controller never identified, gives a
    // base controller), fitted to its capability record and with its
    // parameters re-clamped - when its model capability file (and the
    // catalogue) could be read; otherwise it keeps what the file holds. Null
    // when the file is missing or cannot be read whole, its first element is
    // not "jxkyr" or Protocol is any other value; problem (when given)
    // receives why: 1002, ReadXmlFile's codes, 7000 or 1011. read (when
    // given) receives what stood at path, read or not (ReadXmlFile).
    static std::unique_ptr<JxKYRController> LoadKYR(const std::wstring &path, int *problem = nullptr,
                                                    FileFingerprint *read = nullptr);

    // Files that could not be read when this project was loaded, in the
    // order met: the project file, controller files, model capability files
    // (each once; one that is not there at all is no damage and not listed,
    // though its controllers are not fitted either).
    const std::vector<KYRFileProblem> &GetFileProblems() const { return m_problems; }
    // Files the saves renamed aside, oldest first.
    const std::vector<KYRMovedFile> &GetMovedAside() const { return m_movedAside; }
    // Those of them not handed out by an earlier call, so a window tells the
    // operator of each once.
    std::vector<KYRMovedFile> TakeNewlyMovedAside();
    // The files the load found waiting as a save's own and left as they are,
    // the project file's first.
    const std::vector<KYRUnusedWaitingFile> &GetUnusedWaitingFiles() const { return m_unusedWaiting; }
    // The file behind the last connect's 1006 or 6000 (the catalogue, the
    // model file), with why; code 0 when the last connect had no such
    // failure. Read it on the GUI thread after the worker's result.
    KYRFileProblem GetConnectProblem() const { return m_connectProblem; }
    // The files the last SaveKYRProject could not write (the project file,
    // controller files), each with the result code of its save; empty after
    // a save that wrote everything.
    const std::vector<KYRFileProblem> &GetSaveFailures() const { return m_saveFailures; }

    // ---- items -----------------------------------------------------------------------
    // Adds an item with a new controller of the family the catalogue gives the
    // device type (a base controller, not connected, when it gives none) and
    // makes it current. The controller gets the custom name (cut to 255
    // characters), the PID and bar code texts, the two modes and each settings
    // record that is not null (taking it over). itemId receives the new item's
    // id, which is also returned.
    std::wstring AddKYR(std::wstring &itemId, const std::wstring &custname, const std::wstring &pid,
                        const std::wstring &barCode, uint16_t commMode, uint16_t netMode,
                        std::unique_ptr<JxSerialProerty> serial = nullptr, std::unique_ptr<JxNetProperty> net = nullptr,
                        std::unique_ptr<JxAPProperty> ap = nullptr, uint16_t type = 0, uint16_t variant = 0);

    // Removes the first item with this id and deletes its controller file in
    // the project folder (a missing file is no error; a file that could not
    // be read is left as it is). Its controller is
    // retired (see above). When it was the current controller, the controller
    // of the last remaining item becomes current (none when the list is
    // empty). An unknown id changes nothing.
    void RemoveKYR(const std::wstring &id);

    // ---- the processor -------------------------------------------------------------
    // Connects and binds the current controller to the processor on its link
    // (worker operation 0): device information and bar code, catalogue entry
    // (1006), model capability file (6000), replacement when the family
    // differs, then the controller's read-all step (its first failure). 5000
    // without a current controller. See the file comment for what a failure
    // keeps. Writes the progress record of the controller that is current.
    int ConnectCurKYR();

    // Reads a controller file for import. imported is set to null first; 1002
    // no such file, 1004 not readable as XML, 7000 its first element is not
    // "jxkyr", 1005 its Controller_Type differs from the current controller's
    // (or there is no current controller), 6000 it has no "kyr" element.
    // Otherwise 0 and, when its Protocol is 2, 3 or 4, a new controller of that
    // family that took over the current controller's connection, id and bar
    // code and then the file's parameters; owned by the caller. Protocol
    // naming no family: 0 and imported stays null. The project is not changed.
    int LoadCurKYRConfig(std::wstring path, JxKYRController *&imported);

    // Frees every retired controller that no worker holds (RecordOwner).
    // GUI thread only, after the worker that replaced one has reported and
    // every holder has fetched the current controller again.
    void ReleaseRetiredControllers();

    // ---- reading the project -------------------------------------------------------
    // The current controller; null while the project has no item. Safe to
    // call from the GUI thread while a worker connects.
    JxKYRController *GetCurController() const;
    // The items in list order.
    const std::list<std::unique_ptr<KYRItem>> &GetItems() const { return m_listItems; }
    std::size_t GetItemCount() const { return m_listItems.size(); }
    // The folder controller files are read from and removed in (with "/").
    const std::wstring &GetProjectDir() const { return m_wstrProjectDir; }
    // How many replaced or removed controllers wait to be freed.
    std::size_t GetRetiredCount() const;

    // Whose the item list and the choice of the current controller are: a
    // connect's worker holds them from its start until the GUI thread takes
    // its result (JxRecordOwner.h).
    JxRecordOwner RecordOwner;

private:
    // Appends an item for controller and, unless told otherwise, makes it
    // current.
    KYRItem *AppendItem(std::unique_ptr<JxKYRController> controller, const std::wstring &id,
                        const std::wstring &custname, bool makeCurrent = true);
    // One kyrdevice entry of a project file tree, as the tree constructor
    // reads it. standIn: the file a stand-in gives, once one was made.
    // recovered: the entries come from a damaged project file and the
    // controller files beside it; an entry without a custom name takes the
    // name its controller file holds.
    void LoadItem(const std::wstring &id, const std::wstring &custname, std::optional<std::string> &standIn,
                  bool recovered);
    // A project rebuilt from what a damaged project file and its folder
    // still tell (see LoadItem); finishSaves as LoadKYRProject's mayWriteFolder.
    JxKYRProject(const boost::property_tree::wptree &tree, bool recovered, bool finishSaves);
    // LoadKYR; savedName (when given) receives the Controller_Name the file
    // holds, as it holds it, and read the fingerprint of the bytes read.
    static std::unique_ptr<JxKYRController> loadControllerFile(const std::wstring &path, int &why,
                                                               std::wstring *savedName,
                                                               FileFingerprint *read = nullptr);
    // Adds a problem, each file once.
    void NoteProblem(KYRFileProblem::Kind kind, const std::wstring &path, int code);
    // The project file's bytes as a save writes them (the items with a
    // UUID id, in list order).
    std::string projectFileBytes() const;
    // Writes the controller file of one item (see SaveKYRProject); 0 or 1004.
    int SaveItem(KYRItem &item, const std::wstring &dir);
    // Moves the file at path aside for why (its read problem, or
    // RC_FILE_CHANGED_ELSEWHERE); false when that failed.
    bool MoveAside(const std::wstring &path, int why);
    // What SaveKeeping did: whether the new file is in place, and whether
    // what stood there before is gone from the path (kept, or nothing was).
    struct SaveOutcome
    {
        bool written = false;
        bool gone = false;
    };
    // Writes bytes to path (known: what stood there when this project last
    // read or wrote it; the new file's fingerprint once it is in place). What
    // someone else put there since (as changed), or else - unreadable being
    // why it could not be read - the file found damaged that still stands
    // there, is kept under another name (GetMovedAside) as the new file takes
    // its place, without leaving the path empty (ReplaceKeepingFile).
    SaveOutcome SaveKeeping(const std::string &bytes, const std::wstring &path, bool ownerOnly,
                            FileFingerprint &known, int unreadable = 0);
    KYRItem *FindCurrentItem() const;
    // Moves a controller that holders may still read to the retired list.
    void Retire(std::unique_ptr<JxKYRController> controller);
    // The connect's steps after the device information was read.
    int BindCurrent(KYRItem &item, const DeviceInfo &info, const std::wstring &barCode);

    std::list<std::unique_ptr<KYRItem>> m_listItems;
    std::atomic<JxKYRController *> m_pCurController{nullptr};
    std::wstring m_wstrProjectDir;
    // Saves of controller files that a kill cut short are finished as the
    // files load (not by a program that may not write its folder).
    bool m_bFinishSaves = true;

    std::vector<KYRFileProblem> m_problems;
    std::vector<KYRMovedFile> m_movedAside;
    std::size_t m_nMovedAsideTaken = 0;
    std::vector<KYRUnusedWaitingFile> m_unusedWaiting;
    KYRFileProblem m_connectProblem;
    std::vector<KYRFileProblem> m_saveFailures;
    // The project file that could not be read (empty when it could): the
    // first save to it moves it aside, while it is still the file
    // m_projectFile describes.
    std::wstring m_wstrUnreadableProjectFile;
    // What stood at the project file's path when this project last read or
    // wrote it, read or not, or that nothing stood there.
    FileFingerprint m_projectFile;

    mutable std::mutex m_retiredMutex;
    std::vector<std::unique_ptr<JxKYRController>> m_retired;
};

// The project made by the last LoadKYRProject (null before the first).
extern JxKYRProject *g_pCurProject;
// The user interface's name for the same pointer: assigning either assigns
// both.
extern JxKYRProject *&g_pProject;
// The folder of the last loaded project file, with its trailing "/".
extern std::wstring g_wstrProjectDir;

// True for a UUID text: 36 characters, hex digits in groups of 8-4-4-4-12
// joined by "-" (either case). Only such ids name controller files.
bool IsKYRItemId(const std::wstring &id);

// The controller file of item id in a project folder (dir ends with "/" or is
// empty): dir + "kyrcontroller/" + id + ".jxvpct".
std::wstring KYRControllerFilePath(const std::wstring &dir, const std::wstring &id);
