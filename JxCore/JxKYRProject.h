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
// Nothing here throws for a tree, XML or file-system error: loading skips
// what it cannot use, the other operations answer a result code.

#include "JxCore/JxKYRController.h"

#include <boost/property_tree/ptree.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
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
};

class JxKYRProject
{
public:
    // A project with one item holding a default controller (device type 0,
    // model "Unknown", a new id, empty custom name), which is current.
    JxKYRProject();
    // A project built from a loaded project file tree: one item per usable
    // kyrdevice entry, in document order, read from the controller files in
    // the current g_wstrProjectDir. Entries whose id is not a UUID or whose
    // controller file does not load are skipped. The last item loaded is
    // current; none when no entry loaded.
    explicit JxKYRProject(const boost::property_tree::wptree &tree);
    // Deletes every item's controller and every retired controller.
    virtual ~JxKYRProject();

    JxKYRProject(const JxKYRProject &) = delete;
    JxKYRProject &operator=(const JxKYRProject &) = delete;

    // ---- loading and saving --------------------------------------------------------
    // Loads the project file at path, or - when there is no such file or it is
    // not XML - makes a default project for the folder g_wstrAppDir +
    // "project/" (created when missing; no file is written). The project
    // g_pCurProject held before is deleted, g_pCurProject (and so g_pProject)
    // becomes the new one and g_wstrProjectDir its folder. Never null. Call it
    // on the GUI thread with no worker running.
    static JxKYRProject *LoadKYRProject(const std::wstring &path);

    // Writes one controller file per item into the folder "kyrcontroller/"
    // beside path (created when missing), then the project file at path. A
    // project without items writes nothing. 0, or 1004 (RC_FILE_OPEN_FAILED)
    // when a folder or a file could not be written - the first failure; the
    // other files are still written, and an old file that could not be
    // replaced stays whole. Controller files of no item are left alone.
    int SaveKYRProject(const std::wstring &path);

    // One controller from a controller file, of the family class the file's
    // Protocol names (2, 3 or 4; -1, a controller never identified, gives a
    // base controller), fitted to its capability record and with its
    // parameters re-clamped. Null when the file is missing, not XML, its
    // first element is not "jxkyr" or Protocol is any other value.
    static std::unique_ptr<JxKYRController> LoadKYR(const std::wstring &path);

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
    // the project folder (a missing file is no error). Its controller is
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

    // Frees every retired controller. GUI thread only, after the worker that
    // replaced one has reported and every holder has fetched the current
    // controller again.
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

private:
    // Appends an item for controller and makes it current.
    KYRItem *AppendItem(std::unique_ptr<JxKYRController> controller, const std::wstring &id,
                        const std::wstring &custname);
    KYRItem *FindCurrentItem() const;
    // Moves a controller that holders may still read to the retired list.
    void Retire(std::unique_ptr<JxKYRController> controller);
    // The connect's steps after the device information was read.
    int BindCurrent(KYRItem &item, const DeviceInfo &info, const std::wstring &barCode);

    std::list<std::unique_ptr<KYRItem>> m_listItems;
    std::atomic<JxKYRController *> m_pCurController{nullptr};
    std::wstring m_wstrProjectDir;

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
