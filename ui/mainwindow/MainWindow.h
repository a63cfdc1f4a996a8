#pragma once
// The program's main window, defined in one file per concern beside this
// header. The class is laid out as the map of those files: one section per
// file, each headed "// == <file>: <what it holds>", and every function a
// section declares is defined in that section's file - in MainWindow.h's
// section where it stands, in moc's by moc. The last section holds the
// members every file shares. The suite's test mainwindow_map checks the map
// both ways (scripts/check-mainwindow-map.cmake). Every slot is safe while
// no project is loaded.

#include "ui/mainwindow/MainWindowOptions.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QVector>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class MainWindow;
}

class CustomWidget;
class JxKYRController;
class JxKYRSource;
struct KYRRecordsState;
struct KYRUnsaved;
class JxKYRWindow;
class WorkerOwner;
class QAction;
class QButtonGroup;
class QFrame;
class QKeyEvent;
class QImageButton;
class QListWidget;
class QMenu;
class QStandardItemModel;
class QTimer;
class saveUserDate;
class SpareTiles;
struct StoppedOperation;
class UserModeInfoList;
class volumeMenu;

// One entry of the device list: one per project item.
struct DeviceListEntry
{
    int row = 0;
    QString id;
    bool flag = false;
};

class MainWindow : public QMainWindow
{
    Q_OBJECT

    // == MainWindow.cpp: the frame - form, menus, tool row, info bar, status line, worker's owner, resize, show
public:
    explicit MainWindow(QWidget *parent = nullptr, const MainWindowOptions &options = MainWindowOptions());
    ~MainWindow() override;
    QString defaultProjectPath() const;
    bool workerRunning() const;
    // True when the views show device values: the processor is connected, or
    // the controller is an imported file shown for approval. Otherwise they
    // show none (LED size, windows, brightness, volume, sources, user modes):
    // no processor reported them.
    bool showsDeviceValues() const;
public slots:
    // true: the progress line shows text in the status label's place; false: the label does.
    void initPrompt(bool showProgress, const QString &text);
    void configmenu();
protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
private:
    // Title, icon, least size; the form's controls it does not offer hidden.
    void initWindowFrame();
    void initMenus();
    void initTopToolButtons();
    void initInfoBar();
    void initToolIcons();
    void applyScrollBarStyles();
    // The source tree, window list and tiles made ahead, before a controller fills them.
    void initViewWidgets();
    void connectFormClicks();
    void initWorker();
    // What other windows' operations tell this one; the input this one watches.
    void followOtherWindows();
    // Once every window's worker has reported (WorkerActivity::becameIdle):
    // what waited for it - a refusal's line, a connection change, an answered
    // import, a canvas to fit, a lost processor, stopped operations.
    void catchUpWhenIdle();
    // Blue for a success (ok), red for a failure; the progress line gives way.
    void showStatus(const QString &text, bool ok);
    // A click refused while another window's sends hold the records; once they
    // end, the line they left (their result, or the one it covered) is back.
    void showRefusal(const QString &text);
    void endRefusal();
    // ok for RC_OK, notSupported (where given) for RC_NOT_SUPPORTED, failed else.
    void showResult(int result, const char *ok, const char *failed, const char *notSupported = nullptr);
    // A popup's send answered: its result; an empty line when it sent nothing.
    void showPopupResult(bool sent, int result, const char *ok, const char *failed);
    // For the window's size; pending while a worker runs (its result rebuilds the views).
    void rebuildCanvasForSize();

    // == MainWindow.h: read access, for tests and the files that extend the frame
public:
    bool projectSaved() const { return m_options.saveProject; }
    WorkerOwner *workerOwner() const { return m_pWorker; }
    // A canvas rebuild that a resize postponed while a worker ran.
    bool canvasRebuildPending() const { return m_bCanvasRebuildPending; }
    Ui::MainWindow *form() const { return ui; }
    JxKYRController *currentController() const { return m_pController; }
    QMenu *configMenu() const { return m_pConfigMenu; }
    QMenu *canvasMenu() const { return m_pCanvasMenu; }
    QMenu *mirrorMenu() const { return m_pMirrorMenu; }
    QMenu *advancedMenu() const { return m_pAdvancedMenu; }
    const QList<QAction *> &canvasActions() const { return m_canvasActions; }
    QImageButton *configButton() const { return m_pBtnConfig; }
    QImageButton *connectButton() const { return m_pBtnConnect; }
    QImageButton *presetButton() const { return m_pBtnPreset; }
    QImageButton *advancedButton() const { return m_pBtnAdvanced; }
    QImageButton *ledButton() const { return m_pBtnLed; }
    QImageButton *pictureButton() const { return m_pBtnPicture; }
    QImageButton *brightnessButton() const { return m_pBtnBrightness; }
    QImageButton *volumeButton() const { return m_pBtnVolume; }
    QImageButton *outputButton() const { return m_pBtnOutput; }
    QImageButton *addWindowButton() const { return m_pBtnAddWindow; }
    CustomWidget *canvas() const { return m_pCanvas; }
    uint16_t selectedWindow() const { return m_winid; }
    QMenu *hotBackupMenu() const { return m_pHotBackupMenu; }
private:
    // The selected window's record, or null when m_winid names no window.
    JxKYRWindow *selectedWindowRecord() const { return windowRecord(m_winid); }

    // == moc: the signals
signals:
    void picdata(int index, bool open, bool lock, bool unused);
    void winEditSignal(bool ok);
    void stopPainter(bool stop);

    // == MainWindowConnection.cpp: connect, the read of all parameters, a worker's result to its operation
public slots:
    void configconnect();
    void connectControl();
    void on_pushButton_query_parameters_clicked();
    // The result of this window's connect, read of all parameters or
    // import's send, handed to the step of its operation.
    void threadResults(ushort sendtype, int result);
private:
    void initDeviceList();
    // The start-up connect on the worker, once the window is shown: its
    // progress shows meanwhile, connectControl shows its result.
    void connectAtStartup();
    // The results of the start-up connect and of a read of all parameters
    // (text: the worker's result line).
    void showStartupConnect(int result);
    void showReadAll(int result, const QString &text);

    // == MainWindowOperations.cpp: the runner of every device operation, a lost processor, a stopped operation
public slots:
    void slotTimeout();
private:
    // True (after the busy box) while this window's worker runs or another
    // window's operation (not a send) holds the controller's or the
    // project's records.
    bool refuseWhileBusy();
    // One operation of the current controller on the worker: the window
    // disabled, the canvas not painting and the progress line (label) shown
    // until then(result) shows its result in the GUI thread. False (after
    // the busy box) where refuseWhileBusy refuses.
    bool runDeviceOperation(const QString &label, std::function<int(JxKYRController *)> operation,
                            std::function<void(int)> then);
    // After an operation the processor refused: failure in the status line,
    // the processor's parameters read again on the worker (that read's
    // result not shown), showViews rebuilds the views from them and failure
    // shows again. False when the read could not start (after the busy
    // box): the caller rebuilds the views now.
    bool rereadAfterRefusal(const QString &label, const QString &failure, std::function<void()> showViews);
    // The end of a worker this window started itself (a read of all
    // parameters, an import's send): the worker forgotten, the window
    // enabled, a processor it could not reach shown lost with text - not
    // while the window closes.
    void endWorkerResult(int result, const QString &text);
    // The controller marked not connected, the not-connected window, text in
    // the status line - once every window's running operation has reported.
    void showProcessorLost(const QString &text);
    // An operation of any window lost the processor (owner: its window,
    // label: the operation's name).
    void processorLostElsewhere(QWidget *owner, const QString &label, int result);
    // An operation of any window (this one's too) stopped before its end:
    // once every window's operation has reported, the status line says in
    // red what it did and did not, and when it changed the processor without
    // reading the values back, the views stop showing those values as the
    // processor's (valuesUnread).
    void noteStoppedOperation(QWidget *owner, const StoppedOperation &op);
    void showStoppedOperations();
    // The info bar shows such values unknown, as when not connected, until
    // a read of all of them (a connect, 回读参数, the re-read after a
    // refusal) ends well (valuesReadWhole).
    bool valuesUnread() const;
    void valuesReadWhole();

    // == MainWindowViews.cpp: every view rebuilt from a controller, in the refresh order
public:
    // Makes controller the current one, sets the controls of its connection
    // state and rebuilds every view (fullRefresh, ListedWindow). The
    // connection flow hands in the project's current controller, tests one
    // of their own; null leaves every view empty.
    void showController(JxKYRController *controller);
private:
    // What a full refresh selects once its builders have run.
    enum class RefreshSelection
    {
        // Nothing anew, the tree's rows unmarked: the panel shows the window
        // the list left selected. An imported file shown, and the
        // processor's views again after it.
        PanelOnly,
        // The window the list selected (the last open one; with none open,
        // the one selected before) selected on the canvas, in the list and
        // in the tree, and the panel shown: a controller shown, a read of
        // all parameters.
        ListedWindow,
    };
    // The builders in the refresh order: canvas, source tree, window list,
    // the windows on the canvas, user modes; then the selection.
    void fullRefresh(RefreshSelection selection);
    // Not connected: configuration, advanced, client and bottom areas
    // disabled, the connection entries enabled.
    void setConnectedControls(bool connected);

    // == MainWindowImport.cpp: import and export of controller files, and the import's send
public slots:
    void slot_configM_input();
    void slot_configM_export();
    void slot_SetConfig();
    void slot_configM_inputCancel();
private:
    void endImportSend(int result, const QString &text);
    // Frees the imported controller once no view shows it any more.
    void releaseImported();
    // An import answered while a worker ran: the views leave the imported
    // copy once every worker has reported (becameIdle).
    void settleAwaitedImport();

    // == MainWindowSources.cpp: the source tree and crops
public slots:
    void on_treeView_clicked(const QModelIndex &index);
    void on_treeView_doubleClicked(const QModelIndex &index);
    void on_treeView_customContextMenuRequested(const QPoint &pos);
    void on_pushButton_fast_cut_clicked();
    void slot_rename();
    void slot_inputcorp();
    void slot_modifycrop();
    void slot_deletecrop();
    void slot_edidset();
    void slot_vgacorrect();
    void dropevent();
    void cropEdit(bool ok);
    void cropNameEdit(bool cropOk, bool nameOk);
    void slot_renameMenuFinished(const QString &name);
    void slot_renameMenuClose();
private:
    void initSourceTree();
    // The source of a tree row (a crop row: its source) becomes
    // m_nSource_ID; false when the row is no source of the tree.
    bool takeTreeSource(const QModelIndex &index, const JxKYRSource *&source);
    // Binds the selected window to the tree's source or crop (a double
    // click or a drop), and shows the result.
    void assignTreeSource(bool crop, bool fromDrop);
    void openCropDialog(bool isNew);
    void showSourceAssigned(int r, bool crop, bool fromDrop, uint16_t oldSource, uint16_t oldCropStatus);
    void showCropAdded(int r);
    // Source tree, window list and canvas after a crop or a name changed.
    void refreshAfterSourceEdit();

    // == MainWindowWindows.cpp: the window list and the selection
public slots:
    void SelectArea(int index);
    void winIdValue(int id);
    void onGroupMemberClicked(int num);
    void slot_winListExpend();
private:
    void initWinList();
    // Tiles the start-up connect's result will likely show, made while it runs.
    void initSpareTiles();
    void makeTilesAhead();
    void makeSpareTile();
    void dropSpareTiles();
    // Empties a list of tiles for a new set, their button group made anew.
    void resetTileList(QListWidget *list, QButtonGroup *&group);
    void initWinListshow();
    // The window list anew, the selected window selected again.
    void rebuildWindowList();
    // Null when the views show no window at index (m_winid may be stale after a
    // connect to a model with fewer windows, an index kept across a worker too).
    JxKYRWindow *windowRecord(uint16_t index) const;

    // == MainWindowAttributes.cpp: the selected window's panel
public slots:
    void slot_parea_front();
    void slot_parea_back();
    void slot_parea_up();
    void slot_parea_down();
    void slot_acM_normal();
    void slot_acM_hor();
    void slot_acM_vet();
    void slot_acM_horvet();
    void slot_Black();
    void slot_StaticFrame();
    void on_spinBox_editingFinished();
    void on_horizontalSlider_sliderReleased();
private:
    void initWinAttributes();
    // A level move of the selected window, then the levels to the processor.
    void moveWindowLevel(void (JxKYRController::*move)(uint16_t), int layerImages);
    void restoreWindowLevels(const std::vector<uint16_t> &levels);
    void setLayerImages(int set);
    void setMirrorImages(uint16_t mode);
    void setMirror(uint16_t mode);
    // Black screen (true) or frozen frame of the selected window, inverted.
    void toggleWindowFlag(bool black);

    // == MainWindowCanvas.cpp: the canvas with its menu, and the actions on its windows
public slots:
    void slot_win_parea_close(int closeid);
    void winFullScreen(bool full);
    void slot_parea_edit();
    void winEdit(bool ok);
    void winNameEdit(bool paramsOk, bool nameOk);
    // The name-list step of a window or crop edit failed though the edit
    // went through: told on its own, after the edit's own result.
    void slot_namelist_failed(int result);
    // The operator kept the processor's name file, so the name typed was not
    // saved and everything shows the processor's: the status line adds so,
    // in red. For windows, sources, crops and user modes alike.
    void slot_nameNotSaved(const QString &name);
    void updateData_addpic(bool ok);
    void slot_addpic();
    void slot_Editpic();
    void KYRwinChangeSlot(int result, bool bcancel);
    void slot_parea_rename();
    void slot_parea_close();
    void slot_renameFinished(const QString &name);
    void parea_backup_type();
    void on_pushButton_min_clicked();
    void on_pushButton_max_clicked();
private:
    // The canvas anew for the current controller's mode and the scroll
    // area's size, with its menu; none without an LED size, while no
    // processor is shown, or while the window is hidden.
    void createselcetform();
    // The menu's hot-backup entries, and the entries the window mode allows.
    void buildHotBackupMenu();
    void setCanvasMenuMode(bool editable);
    // Sends the name typed for item kind (0 source by Source_ID, 1 user
    // mode, 2 window, 3 crop) and index to the processor's name list on the
    // worker; show(result) shows the outcome. Over a name file the program
    // cannot take as its list the operator is asked first, also when the
    // rename is what finds it. A name not taken (the file kept, or any
    // failure) leaves the record's name; a file kept gives show 1012, then
    // slot_nameNotSaved. False (after the busy box) while a worker runs, or
    // when there is no such item.
    bool renameOnProcessor(const QString &label, int16_t kind, uint16_t index, const QString &name,
                           std::function<void(int)> show);

    // == MainWindowUserModes.cpp: the user-mode list, its saves and recalls
public slots:
    void onGroupMemberUserClicked(int id);
    void on_listUserModle_customContextMenuRequested(const QPoint &pos);
    void on_pbt_usermode_left_clicked();
    void on_pbt_usermode_right_clicked();
    void on_pushButton_save_user_clicked();
    void saveuseid(int index);
    void slot_preview();
    void slot_diaoyonguser();
    void slot_deleteuser();
    void slot_diaoyong(int index);
    void slot_User_menu();
    void slot_UserHide();
    void slot_UserEmity();
    void slot_userListExpend();
private:
    void initUserModeList();
    void saveUserMode();
    void showUserModeSaveFailure(uint16_t slot);

    // == MainWindowSettingsMenu.cpp: the advanced menu's processor settings
public slots:
    // Anew from the current controller, after every connection change and toggle.
    void initAdvancedMenu();
    void advancedconfigmenu();
    void slot_advM_demomode();
    void slot_advM_timerwork();
    void slot_advM_colortest();
    void slot_advM_ptpout();
    void slot_advM_tpdevicechange();
    void slot_advM_usbset();
    void slot_advM_firmware();
    void slot_Version();
    void slot_logo();
    void slot_Keyboardlock();
    void slot_WIFIHide();
    void slot_CheckTime();
    void slot_factory_reset();
    void slot_factory_vgaadc();
    void slot_factory_vgaddc();
    void slot_factory_ResetEDID();
    void slot_factory_language();
    void slot_padvconfig_factory_Childlanguage();
private:
    // One operation on the worker, its text in the status line (named in
    // the progress line by that text's action).
    void runSettingAction(int (JxKYRController::*operation)(), const char *success, const char *failure);
    // The record takes the new state for the call and keeps it only when
    // the processor took it; the menu is rebuilt with the result.
    void runSettingToggle(bool JxKYRController::*flag, int (JxKYRController::*send)(), const char *onOk,
                          const char *onFailed, const char *offOk, const char *offFailed);

    // == MainWindowPictureAudio.cpp: the picture, audio and LED entries of the info bar
public slots:
    void slot_ledpara();
    void ledEdit(int result, bool bcancel);
    void ledwinEdit(int result, bool bcancel);
    void slot_picquality();
    void picqualityBirght();
    void audiovoluation();
    void slot_Bright();
    void slot_BirghtnessEdit(bool sent, int result);
    void slot_volume();
    void slot_Audiosource(bool sent, int result);
    void slot_shebeishuchu();
    void slot_effect_static();
    void slot_effect_fade();
private:
    // The LED dialogs' result: the text, a re-read after a failure, the views.
    void showLedResult(int result, bool bcancel, const char *okText, const char *failText);
    // Both switch-effect entries: record, send, the text for the result.
    void setSwitchEffect(uint16_t effect, const char *okText, const char *failText);

    // == MainWindowHeldInput.cpp: input held or refused while the records are away
protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
private:
    // An arrow key while a window operation runs moves the selected window
    // on the canvas at once; the move waits for the operation's end. False
    // for a key that is no such nudge.
    bool takeNudgeKey(QObject *watched, QKeyEvent *key);
    // The keys taken meanwhile, as one edit, once no operation runs.
    void sendHeldNudge();
    // While another window's operation or send holds the records the views
    // show (this window's own operations disable it): a press, double click
    // or menu on a view of them (canvas, window list, source tree, user
    // modes) or an arrow key for the canvas is not carried out, the status
    // line says why, and the rest of the press goes nowhere. True: refused.
    bool refuseHeldInput(QObject *watched, QEvent *event);
    bool recordsWithOtherWorker() const;

    // == MainWindowSession.cpp: the project loaded at start, the close and its save, the end without the operator
public:
    // The program is told to end (SIGTERM, SIGHUP, SIGINT): every operation
    // on the processor stops at its next exchange (a firmware upgrade runs
    // to its end), the project is saved without a question once every
    // worker has reported, and the event loop ends: status 0 after a good
    // save, 1 when a file could not be written (each still whole, old or new).
    void endProgram();
    // The desktop session ends: the same stop and save, done before this
    // returns (the session manager waits for it); the program goes on until
    // the session ends it. True when the save wrote every file.
    bool saveForSessionEnd();
protected:
    void closeEvent(QCloseEvent *event) override;
private:
    void loadDefaultProject(const QString &path);
    // The status line and the one box that name the files the start could
    // not read; nothing when it read them all.
    void reportUnreadableFiles();
    // Saves the default project before the window closes; a failed save
    // asks to retry, quit without saving or cancel. False: stay open.
    bool saveProjectForClose();
    // Stops every window's operations and calls then once every worker has
    // reported and gone (events keep running meanwhile).
    void stopEveryOperation(std::function<void()> then);
    // What the save of an end without the operator did.
    enum class EndSave {
        Saved,           // the project written into its files
        HeldAlready,     // saved, and its files held it already: nothing written
        Failed,          // a file could not be written (each still whole, old or new)
        LeftUnsaved,     // the folder may not be written, and the run changed records (logged)
        NothingToSave,   // the folder may not be written, and nothing of the run is lost
    };
    // The save of the close without its boxes; what it left unsaved, and
    // the files it kept aside, in the log.
    EndSave saveQuietly();
    // Says in the log what an end without the operator did, once done.
    void logEnd(EndSave saved, const char *what) const;
    // What a program that runs unguarded says before a save that it may not
    // make: asked with 关闭 / 取消 (the window's close), told in a box (the
    // connection dialog's close), written in the log (a signal, the
    // session's end).
    enum class UnsavedWord { Ask, Tell, Log };
    enum class MayWrite { Yes, NothingToWrite, LeftUnsaved };
    // Whether the project may be written now, just before a save. An
    // owner's window: yes while its lock file is still the one it holds
    // (or it could take the lock again); where another program took the
    // folder meanwhile, it is unguarded from here on, and says so once.
    // Unguarded: no, silently, when a save would write nothing this run
    // changed (unsavedRecords; nothing of it is lost); when it would, yes
    // once the folder can be owned after all - it is owned then, and this
    // window saves as an owner's does from here on - and otherwise no,
    // after saying so, naming each record, as word tells (parent: the
    // box's); with Ask, *stay is set when the operator chose to keep the
    // program running.
    MayWrite mayWriteProject(UnsavedWord word, QWidget *parent = nullptr, bool *stay = nullptr);
    // What a save would write that this run changed: against the records
    // as loaded where the program took them (m_recordsBaseline), else
    // against what the project last read or wrote at each path.
    // Serialises every controller: asked only where the folder may not be
    // written.
    KYRUnsaved unsavedRecords() const;

    // == members: the window's state, which the files above share
private:
    Ui::MainWindow *ui = nullptr;
    MainWindowOptions m_options;
    JxKYRController *m_pController = nullptr;
    CustomWidget *m_pCanvas = nullptr;
    uint16_t m_winid = 0;
    int m_nControllerCount = 0;
    QList<DeviceListEntry> m_deviceList;
    // What the start tells about files it could not read (empty: none).
    QString m_strUnreadableNotice;
    QString m_strUnreadableStatus;
    // The operator was told the processor's name file is no name list (by the
    // connect, or the first edit that found it): later edits do not tell again.
    bool m_bNameFileTold = false;
    QStandardItemModel *m_pSourceModel = nullptr;
    WorkerOwner *m_pWorker = nullptr;   // made by initWorker
    bool m_bCanvasRebuildPending = false;
    bool m_bConnectWhenShown = false;
    bool m_bShowsConnected = false;
    bool m_bEnding = false;   // endProgram is under way
    // The records as loaded, where what the project read is not what it
    // compares with: an unguarded start (what it read may not be what a
    // save writes, and it writes nothing) and a first start (nothing is on
    // disk yet); dropped once this program has saved. Otherwise none is
    // taken: an owner's project knows what it last read or wrote at each
    // path, and a start serialises no controller for a close that may
    // never ask.
    std::shared_ptr<const KYRRecordsState> m_recordsBaseline;
    // A lost processor's line, waiting for the running operations to report.
    QString m_strLostPending;
    // A connection change reported while operations ran: the views follow later.
    bool m_bConnectPending = false;
    // Stopped operations not told yet (their texts), and whether one of
    // them left values not read back.
    QStringList m_stoppedTexts;
    bool m_bStoppedBeforeReadBack = false;
    JxKYRController *m_pValuesUnread = nullptr;
    // The widget whose press was refused, until its release.
    QPointer<QWidget> m_pRefusedGesture;
    // While the status line shows a refusal: the refusal, and the line it
    // covers (text and style sheet).
    struct CoveredLine
    {
        QString refusal;
        QString text;
        QString style;
    };
    std::optional<CoveredLine> m_refusalCovers;
    // Arrow keys taken while an operation ran: the window, where the first
    // of them found it and where the last left it (LED pixels).
    struct HeldNudge
    {
        int index = -1;
        QPoint from;
        QPoint to;
    };
    std::optional<HeldNudge> m_heldNudge;
    // Read from an imported file, shown until the import prompt is answered.
    std::unique_ptr<JxKYRController> m_pImported;
    // The import answered while a worker ran: its copy shows until the results have come.
    bool m_bImportedAwaitsWorker = false;

    // Selection state of the source tree and the user-mode list.
    int m_nSource_ID = 0;
    int m_nSource_Type = 0;
    uint16_t m_nCropIndex = 0;
    uint16_t m_nSourceCrop_ID = 0;
    bool m_bCropSelected = false;
    uint16_t m_nUserModeIndex = 0;
    bool m_bRenameSource = false;
    bool m_bRenameCrop = false;
    bool m_bRenameUserMode = false;
    // Source_ID of tree row r, as the source tree was built.
    QVector<uint16_t> m_treeSourceIds;

    int m_nOpenWinCount = 0;
    QButtonGroup *m_pWinButtonGroup = nullptr;
    // The hot-backup entries of the canvas menu, rebuilt with every canvas.
    QMenu *m_pHotBackupMenu = nullptr;

    // User-mode list: tiles in an exclusive group (id = user-mode index), list
    // row -> user-mode index, the decoded user modes (owned), the save popup
    // (deletes itself when closed).
    bool m_bShowEmptyUserModes = true;
    QButtonGroup *m_pUserButtonGroup = nullptr;
    QMap<int, int> m_mapUserModeRows;
    std::unique_ptr<UserModeInfoList> m_vecUserModeInfo;
    QPointer<saveUserDate> m_pSaveUserPopup;

    // Tiles made while the start-up connect runs, one per turn of the event
    // loop, up to as many as its result can show.
    std::unique_ptr<SpareTiles> m_pSpareWindowTiles;
    std::unique_ptr<SpareTiles> m_pSpareUserModeTiles;
    QTimer *m_pSpareTileTimer = nullptr;
    int m_nWindowTilesAhead = 0;
    int m_nUserModeTilesAhead = 0;

    QMenu *m_pConfigMenu = nullptr;
    QMenu *m_pCanvasMenu = nullptr;
    QMenu *m_pMirrorMenu = nullptr;
    QList<QAction *> m_canvasActions;       // the 11 canvas actions, in menu order
    QList<QAction *> m_mirrorActions;       // 正常, 水平, 垂直, 水平垂直
    QAction *m_pActHotBackup = nullptr;
    // The advanced menu owns its submenus and entries; the language submenu
    // hangs from the "语言" entry and is rebuilt on its own.
    QMenu *m_pAdvancedMenu = nullptr;
    QAction *m_pLanguageEntry = nullptr;
    QMenu *m_pLanguageMenu = nullptr;

    // Top tool row, then the info bar.
    QImageButton *m_pBtnConfig = nullptr;
    QImageButton *m_pBtnConnect = nullptr;
    QImageButton *m_pBtnPreset = nullptr;
    QImageButton *m_pBtnAdvanced = nullptr;
    QFrame *m_pTopSeparator = nullptr;
    QImageButton *m_pBtnLed = nullptr;
    QImageButton *m_pBtnPicture = nullptr;
    QImageButton *m_pBtnBrightness = nullptr;
    QImageButton *m_pBtnVolume = nullptr;
    QImageButton *m_pBtnOutput = nullptr;
    QImageButton *m_pBtnAddWindow = nullptr;
    QList<QFrame *> m_infoSeparators;
    // The volume button's list of audio windows, replaced at every opening.
    std::unique_ptr<volumeMenu> m_pVolumeMenu;
};
