#pragma once
// The program's main window.
//
// The frame (form, top tool row, info bar, menus, status line and progress,
// the worker's owner, resize, destruction) lives in MainWindow.cpp; the
// behaviour behind its buttons, lists and menus in one file per concern
// beside it: the connection and the read of all parameters, the device
// operations every area runs, the views rebuilt from a controller, import
// and export (the import's send included), source tree and crops, window
// list, attribute panel, the canvas and its actions, user modes, processor
// settings menus, picture, audio and LED entries, input held while the
// records are away, and the session (the project loaded at start, the close
// and its save, the end without the operator). Each group of declarations
// below names the file that defines them; a declaration with its body here
// is defined where it stands. Every slot is safe while no project is loaded.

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
class JxKYRWindow;
class KYRThread;
class ProgramFolder;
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

// How the main window starts. The defaults are what the program does; tests
// pass their own application folder and leave the processor alone.
struct MainWindowOptions
{
    // Folder of the default project ("<appDir>/project/default.jxvppr");
    // empty: g_strAppDir.
    QString appDir;
    // Connect to the project's current processor while constructing.
    bool connectAtStart = true;
    // Save the project (at the close, when the connection dialog closes).
    // Off for a program that runs unguarded on a folder it could not lock:
    // it writes nothing into the folder, as the box at its start said.
    bool saveProject = true;
    // Without saveProject: the program's claim on its folder, asked once
    // more before a save (ProgramFolder::ownFolderNow); null, the folder
    // is not asked for again.
    ProgramFolder *folder = nullptr;
};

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

public:
    // ---- frame (MainWindow.cpp) ----
    explicit MainWindow(QWidget *parent = nullptr, const MainWindowOptions &options = MainWindowOptions());
    ~MainWindow() override;

    // The default project's path below the application folder.
    QString defaultProjectPath() const;
    // True while a worker of this window exists and has not finished.
    bool workerRunning() const;
    // True when the views show device values: the controller's processor is
    // connected, or the controller is an imported file shown for approval.
    // Otherwise they show none (no LED size, windows, brightness, volume,
    // sources or user modes), since no processor reported them.
    bool showsDeviceValues() const;

    // ---- read access (defined here, in this header) ----
    // Whether this window saves the project (MainWindowOptions::saveProject).
    bool projectSaved() const { return m_options.saveProject; }
    WorkerOwner *workerOwner() const { return m_pWorker; }
    // A canvas rebuild that a resize postponed while a worker ran.
    bool canvasRebuildPending() const { return m_bCanvasRebuildPending; }

    // Read access for tests and the areas that extend the frame.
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

    // ---- leaving without the operator (MainWindowSession.cpp) ----
    // The program is told to end (SIGTERM, SIGHUP, SIGINT): every operation
    // on the processor stops at its next exchange (a firmware upgrade runs to
    // its end), the project is saved without a question once every worker
    // has reported, and the event loop ends: status 0 after a good save, 1
    // when a file could not be written (each file is then still whole, the
    // old one or the new one).
    void endProgram();
    // The desktop session ends: the same stop and save, done before this
    // returns (the session manager waits for it). The program goes on
    // until the session ends it. True when the save wrote every file.
    bool saveForSessionEnd();

    // ---- the views rebuilt from a controller (MainWindowViews.cpp) ----
    // Makes controller the current controller, sets the controls of its
    // connection state and rebuilds every view in the refresh order: canvas,
    // source tree, window list, the windows on the canvas, user modes, then
    // the window the list selected, selected again, and the attribute panel.
    // The connection flow hands in the project's current controller; tests
    // hand in one of their own. Null leaves every view empty.
    void showController(JxKYRController *controller);

signals:
    // ---- made by moc ----
    void picdata(int index, bool open, bool lock, bool unused);
    void winEditSignal(bool ok);
    void stopPainter(bool stop);

public slots:
    // ---- frame (MainWindow.cpp) ----
    // true: the progress line with text replaces the status label; false:
    // the status label shows text.
    void initPrompt(bool showProgress, const QString &text);
    void configmenu();

    // ---- connection (MainWindowConnection.cpp) ----
    void configconnect();
    void connectControl();
    void on_pushButton_query_parameters_clicked();
    // The result of this window's connect, read of all parameters or
    // import's send, handed to the step of its operation.
    void threadResults(ushort sendtype, int result);

    // ---- device operations (MainWindowOperations.cpp) ----
    void slotTimeout();

    // ---- import and export (MainWindowImport.cpp) ----
    void slot_configM_input();
    void slot_configM_export();
    void slot_SetConfig();
    void slot_configM_inputCancel();

    // ---- source tree and crops (MainWindowSources.cpp) ----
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

    // ---- window list (MainWindowWindows.cpp) ----
    void SelectArea(int index);
    void winIdValue(int id);
    void onGroupMemberClicked(int num);
    void slot_winListExpend();

    // ---- attribute panel (MainWindowAttributes.cpp) ----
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

    // ---- the canvas and its actions (MainWindowCanvas.cpp) ----
    void slot_win_parea_close(int closeid);
    void winFullScreen(bool full);
    void slot_parea_edit();
    void winEdit(bool ok);
    void winNameEdit(bool paramsOk, bool nameOk);
    // The name-list step of a window or crop edit failed although the edit
    // itself went through: told on its own, after the edit's own result.
    void slot_namelist_failed(int result);
    // The operator kept the processor's name file, so the name typed was not
    // saved and everything shows the name the processor holds: the status
    // line adds so, in red, to what the operation did. For windows, sources,
    // crops and user modes alike.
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

    // ---- user modes (MainWindowUserModes.cpp) ----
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

    // ---- processor settings menus (MainWindowSettingsMenu.cpp) ----
    // Builds the advanced menu and its submenus anew from the current
    // controller: after every connection change and every toggle.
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

    // ---- picture, audio and LED entries (MainWindowPictureAudio.cpp) ----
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

protected:
    // ---- frame (MainWindow.cpp) ----
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // ---- input held or refused while the records are away (MainWindowHeldInput.cpp) ----
    bool eventFilter(QObject *watched, QEvent *event) override;

    // ---- the close (MainWindowSession.cpp) ----
    void closeEvent(QCloseEvent *event) override;

private:
    // ---- frame (MainWindow.cpp) ----
    // The window's title, icon and least size; the form's controls it does
    // not offer hidden.
    void initWindowFrame();
    void initMenus();
    void initTopToolButtons();
    void initInfoBar();
    void initToolIcons();
    void applyScrollBarStyles();
    // The source tree, the window list and the tiles made ahead, before any
    // controller fills them.
    void initViewWidgets();
    void connectFormClicks();
    // The progress line and the worker's owner.
    void initWorker();
    // What other windows' operations tell this one, and the application's
    // input this one watches.
    void followOtherWindows();
    // Once every window's worker has reported (WorkerActivity::becameIdle):
    // what waited for it - a refusal's line, a connection change, an answered
    // import, a canvas to fit, a lost processor, stopped operations.
    void catchUpWhenIdle();
    // The status line shows text, blue for a success (ok) and red for a
    // failure; the progress line, if shown, gives way to it.
    void showStatus(const QString &text, bool ok);
    // The status line refuses a click while another window's sends hold the
    // records; once they have ended, the line they left (their result, or
    // the one the refusal covered) takes its place again.
    void showRefusal(const QString &text);
    void endRefusal();
    // A device operation's result there: ok for RC_OK, notSupported (where
    // given) for RC_NOT_SUPPORTED, failed for any other.
    void showResult(int result, const char *ok, const char *failed, const char *notSupported = nullptr);
    // What a popup reports once its send has been answered: the send's
    // result, or an empty status line when it sent nothing.
    void showPopupResult(bool sent, int result, const char *ok, const char *failed);
    // Rebuilds the canvas for the window's size, or marks it pending while a
    // worker runs (its result rebuilds the views).
    void rebuildCanvasForSize();

    // ---- connection (MainWindowConnection.cpp) ----
    void initDeviceList();
    // The start-up connect on the worker, once the window is shown: its
    // progress shows meanwhile, connectControl shows its result.
    void connectAtStartup();
    // The results of the start-up connect and of a read of all parameters
    // (text: the worker's result line).
    void showStartupConnect(int result);
    void showReadAll(int result, const QString &text);

    // ---- device operations (MainWindowOperations.cpp) ----
    // True (after the busy box) while this window's worker runs or another
    // window's operation (not a send) holds the controller's or the
    // project's records.
    bool refuseWhileBusy();
    // Runs one device operation of the current controller on the worker:
    // the window disabled, the canvas not painting and the progress line
    // (label) shown until the result, which then(result) shows in the GUI
    // thread. False (after the busy box) while a worker runs, or while
    // another window's operation holds the controller's records
    // (refuseWhileBusy).
    bool runDeviceOperation(const QString &label, std::function<int(JxKYRController *)> operation,
                            std::function<void(int)> then);
    // After an operation the processor refused: failure in the status line,
    // then the processor's own parameters read again on the worker (that
    // read's result is not shown) and showViews rebuilds the views from
    // them, failure shown again. False when the read could not start (after
    // the busy box): the caller rebuilds the views now.
    bool rereadAfterRefusal(const QString &label, const QString &failure, std::function<void()> showViews);
    // The end of the result of a worker this window started itself (a read
    // of all parameters, an import's send): the worker forgotten, the window
    // enabled, and a processor it could not reach shown lost with text -
    // not while the window closes.
    void endWorkerResult(int result, const QString &text);
    // After an operation lost the processor: the controller marked not
    // connected, the not-connected window, text in the status line. Waits
    // for every window's running operation to report first.
    void showProcessorLost(const QString &text);
    // An operation of any window lost the processor (owner: its window,
    // label: the operation's name).
    void processorLostElsewhere(QWidget *owner, const QString &label, int result);
    // An operation of any window (this one's too) was stopped before its
    // end: once every window's operation has reported, the status line
    // says in red what it did and what it did not, and when it had changed
    // the processor but not read the values back, the views stop showing
    // those values as the processor's (valuesUnread).
    void noteStoppedOperation(QWidget *owner, const StoppedOperation &op);
    void showStoppedOperations();
    // The processor's parameter values the views show were not read back
    // after an operation changed them: the info bar shows them unknown, as
    // when not connected, until a read of all of them (a connect, 回读参数,
    // the re-read after a refusal) ends well (valuesReadWhole).
    bool valuesUnread() const;
    void valuesReadWhole();

    // ---- the views rebuilt from a controller (MainWindowViews.cpp) ----
    // What a full refresh selects once its builders have run.
    enum class RefreshSelection
    {
        // No window anew, the source tree's rows left unmarked: the attribute
        // panel shows the window the window list left selected. An imported
        // file shown, and the processor's views again after it.
        PanelOnly,
        // The window the window list selected (the last open one; with none
        // open, the one selected before) selected on the canvas, in the list
        // and in the source tree, and the panel shown: a controller shown
        // (showController), a read of all parameters.
        ListedWindow,
    };
    // The view builders in the refresh order: canvas, source tree, window
    // list, the windows on the canvas, user modes; then the selection.
    void fullRefresh(RefreshSelection selection);
    // The controls of the not-connected state: configuration, advanced,
    // client and bottom areas disabled; the connection entries enabled.
    void setConnectedControls(bool connected);

    // ---- import and export (MainWindowImport.cpp) ----
    // The result of the send of an import the operator confirmed.
    void endImportSend(int result, const QString &text);
    // Frees the imported controller once no view shows it any more.
    void releaseImported();
    // An import answered while a worker ran: the views leave the imported
    // copy for the processor's records once every worker has reported
    // (becameIdle).
    void settleAwaitedImport();

    // ---- input held or refused while the records are away (MainWindowHeldInput.cpp) ----
    // An arrow key while a window operation runs: the selected window moves
    // on the canvas at once and the move waits for the operation's end.
    // False for a key that is not such a nudge.
    bool takeNudgeKey(QObject *watched, QKeyEvent *key);
    // The keys taken meanwhile, as one edit, once no operation runs.
    void sendHeldNudge();
    // While another window's operation or send holds the records of the
    // processor the views show (this window's own operations disable it):
    // a press, double click or menu on a view of those records (canvas,
    // window list, source tree, user modes) or an arrow key for the canvas
    // is not carried out, and the status line says why; the rest of a
    // refused press (moves, release) goes nowhere either. True: refused.
    bool refuseHeldInput(QObject *watched, QEvent *event);
    bool recordsWithOtherWorker() const;

    // ---- the project at start and at the close (MainWindowSession.cpp) ----
    void loadDefaultProject(const QString &path);
    // The status line and the one box that name the files the start could
    // not read; nothing when it read them all.
    void reportUnreadableFiles();
    // Saves the default project before the window closes; a failed save
    // asks to retry, quit without saving or cancel. False: stay open.
    bool saveProjectForClose();

    // ---- leaving without the operator (MainWindowSession.cpp) ----
    // Stops every window's operations and calls then once every worker has
    // reported and gone (events keep running meanwhile).
    void stopEveryOperation(std::function<void()> then);
    // The save of the close without its boxes; true when it wrote every file
    // (or, unguarded, was not to write any).
    bool saveQuietly();
    // What a program that runs unguarded says before a save that it may not
    // make: asked with 关闭 / 取消 (the window's close), told in a box (the
    // connection dialog's close), written in the log (a signal, the
    // session's end).
    enum class UnsavedWord { Ask, Tell, Log };
    // Whether the project may be written now, just before a save. An
    // owner's window: yes. Unguarded: no, silently, when this run changed
    // no project or controller record (nothing of it is lost); when it did,
    // yes once the folder can be owned after all - it is owned then, and
    // this window saves as an owner's does from here on - and otherwise
    // no, after saying so as word tells (parent: the box's); with Ask,
    // *stay is set when the operator chose to keep the program running.
    bool mayWriteProject(UnsavedWord word, QWidget *parent = nullptr, bool *stay = nullptr);
    // The project's records as a save would write them: the items' ids and
    // names and their controller files, hashed.
    QByteArray recordsDigest() const;

    // ---- source tree and crops (MainWindowSources.cpp) ----
    void initSourceTree();
    // The source of a tree row (a crop row: its source) becomes
    // m_nSource_ID; false when the row is no source of the tree.
    bool takeTreeSource(const QModelIndex &index, const JxKYRSource *&source);
    // Binds the selected window to the tree's source or crop; the text and
    // redraw of a double click or a drop.
    void assignTreeSource(bool crop, bool fromDrop);
    void openCropDialog(bool isNew);
    // The results of a window's source binding and of a new crop.
    void showSourceAssigned(int r, bool crop, bool fromDrop, uint16_t oldSource, uint16_t oldCropStatus);
    void showCropAdded(int r);
    // Source tree, window list and canvas after a crop or a name changed.
    void refreshAfterSourceEdit();

    // ---- window list (MainWindowWindows.cpp) ----
    void initWinList();
    // The tiles the start-up connect's result will likely show, made while
    // it runs (see m_pSpareWindowTiles).
    void initSpareTiles();
    void makeTilesAhead();
    void makeSpareTile();
    void dropSpareTiles();
    // Empties a list of tiles for a new set, their button group made anew.
    void resetTileList(QListWidget *list, QButtonGroup *&group);
    void initWinListshow();
    // The window list anew, the selected window selected again.
    void rebuildWindowList();
    // The record of the window the views show at index, or null when there
    // is none (m_winid may be stale after a connect to a model with fewer
    // windows, an index kept across a worker likewise).
    JxKYRWindow *windowRecord(uint16_t index) const;
    // The selected window's record, or null when m_winid names no window
    // (defined here, in this header).
    JxKYRWindow *selectedWindowRecord() const { return windowRecord(m_winid); }

    // ---- attribute panel (MainWindowAttributes.cpp) ----
    void initWinAttributes();
    // A level move of the selected window, then the levels to the processor.
    void moveWindowLevel(void (JxKYRController::*move)(uint16_t), int layerImages);
    void restoreWindowLevels(const std::vector<uint16_t> &levels);
    void setLayerImages(int set);
    void setMirrorImages(uint16_t mode);
    void setMirror(uint16_t mode);
    // Black screen (true) or frozen frame of the selected window, inverted.
    void toggleWindowFlag(bool black);

    // ---- the canvas and its actions (MainWindowCanvas.cpp) ----
    // The canvas anew for the current controller's mode and the scroll
    // area's size, with its menu; none without an LED size, while no
    // processor is shown, or while the window is hidden.
    void createselcetform();
    // The canvas menu's hot-backup entries, and the entries the window mode
    // allows.
    void buildHotBackupMenu();
    void setCanvasMenuMode(bool editable);
    // Gives item kind (0 source by Source_ID, 1 user mode, 2 window, 3 crop)
    // and index the name the operator typed and sends it to the processor's
    // name list on the worker; show(result) shows the outcome. Over a name
    // file the program cannot take as its list the operator is asked first -
    // also when the rename is what finds such a file. A name the processor
    // did not take (the file kept, or any failure) leaves the record with
    // the name it had, and a file kept gives show 1012 and then the line
    // naming the name that was not saved (slot_nameNotSaved). False (after
    // the busy box) while a worker runs, or when there is no such item.
    bool renameOnProcessor(const QString &label, int16_t kind, uint16_t index, const QString &name,
                           std::function<void(int)> show);

    // ---- processor settings menus (MainWindowSettingsMenu.cpp) ----
    // An entry of the settings menus on the worker: one operation, its text
    // in the status line (named in the progress line by that text's action).
    void runSettingAction(int (JxKYRController::*operation)(), const char *success, const char *failure);
    // A toggle: the record takes the new state for the call and keeps it
    // only when the processor took it; the menu is rebuilt with the result.
    void runSettingToggle(bool JxKYRController::*flag, int (JxKYRController::*send)(), const char *onOk,
                          const char *onFailed, const char *offOk, const char *offFailed);

    // ---- user modes (MainWindowUserModes.cpp) ----
    void initUserModeList();
    void saveUserMode();
    // The box and the status line of a save into user mode slot that failed.
    void showUserModeSaveFailure(uint16_t slot);

    // ---- picture, audio and LED entries (MainWindowPictureAudio.cpp) ----
    // The LED dialogs' result: the text, a re-read after a failure, the views.
    void showLedResult(int result, bool bcancel, const char *okText, const char *failText);
    // Both switch-effect entries: record, send, the text for the result.
    void setSwitchEffect(uint16_t effect, const char *okText, const char *failText);

    Ui::MainWindow *ui = nullptr;
    MainWindowOptions m_options;

    // Shared by every area.
    JxKYRController *m_pController = nullptr;   // the current controller
    CustomWidget *m_pCanvas = nullptr;
    uint16_t m_winid = 0;
    int m_nControllerCount = 0;
    QList<DeviceListEntry> m_deviceList;
    // What the start tells about files it could not read (empty: none).
    QString m_strUnreadableNotice;
    QString m_strUnreadableStatus;
    // The operator has been told that the processor's name file is no name
    // list (after the connect, or by the first edit that found it), so the
    // edits after it do not tell again.
    bool m_bNameFileTold = false;
    QStandardItemModel *m_pSourceModel = nullptr;
    // The worker, its poll timer and the owner pattern (made by initWorker).
    WorkerOwner *m_pWorker = nullptr;
    bool m_bCanvasRebuildPending = false;
    // The start-up connect waits for the window's first showing.
    bool m_bConnectWhenShown = false;
    // The device box shows the processor connected.
    bool m_bShowsConnected = false;
    // endProgram is under way.
    bool m_bEnding = false;
    // recordsDigest() of the project as it was loaded, in an unguarded
    // program: a run that leaves it so has nothing to save.
    QByteArray m_loadedRecords;
    // What a lost processor's line will say once the running operations have
    // reported (empty: nothing waits).
    QString m_strLostPending;
    // A connection change reported while operations ran: the views follow
    // once they have reported.
    bool m_bConnectPending = false;
    // Stopped operations not told yet (their texts), and whether one of
    // them left values not read back.
    QStringList m_stoppedTexts;
    bool m_bStoppedBeforeReadBack = false;
    // The controller whose values the views show as not read back.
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
    // A controller read from an imported file, shown until the operator
    // answers the import prompt; owned here.
    std::unique_ptr<JxKYRController> m_pImported;
    // The import was answered while a worker ran: the views still show the
    // imported copy, which goes once the workers' results have come.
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

    // Window list.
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

    // Window and user-mode tiles made while the start-up connect runs, one
    // per turn of the event loop, up to as many as its result can show.
    std::unique_ptr<SpareTiles> m_pSpareWindowTiles;
    std::unique_ptr<SpareTiles> m_pSpareUserModeTiles;
    QTimer *m_pSpareTileTimer = nullptr;
    int m_nWindowTilesAhead = 0;
    int m_nUserModeTilesAhead = 0;

    // Menus.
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

    // Top tool row.
    QImageButton *m_pBtnConfig = nullptr;
    QImageButton *m_pBtnConnect = nullptr;
    QImageButton *m_pBtnPreset = nullptr;
    QImageButton *m_pBtnAdvanced = nullptr;
    QFrame *m_pTopSeparator = nullptr;

    // Info bar.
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
