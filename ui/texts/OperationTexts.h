#pragma once
// Names of the worker's operations and of the stages that a running device
// operation reports in its progress record, as the progress line shows them;
// and what the operator is told about a file that cannot be read. The tables
// are read by the code and the tests alike.

#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The operations a worker thread runs (KYRThread's send type).
enum KYRSendType : uint16_t {
    SENDTYPE_SEARCH_DEVICES = 0,   // connect and identify (the project's current controller)
    SENDTYPE_UPGRADE_FIRMWARE = 1,
    SENDTYPE_SET_LED_SCREEN = 2,
    SENDTYPE_QUERY_PARAMS = 3,
    SENDTYPE_SET_PARAMS = 4,
};

struct CodeText
{
    int code;
    const char *text;   // UTF-8
};

constexpr CodeText kSendTypeLabels[] = {
    {SENDTYPE_SEARCH_DEVICES, "检索视频处理器"},
    {SENDTYPE_UPGRADE_FIRMWARE, "升级固件程序"},
    {SENDTYPE_SET_LED_SCREEN, "设置LED屏参"},
    {SENDTYPE_QUERY_PARAMS, "查询视频处理器参数"},
    {SENDTYPE_SET_PARAMS, "设置视频处理器参数"},
};

// Stages with a fixed text. Stage 0 is the send type's label; the user-mode
// and firmware stages are built from their step argument.
constexpr CodeText kStageTexts[] = {
    {STEP_WRITE_LOGO, "写入LOGO图片文件"},
    {STEP_READ_NET_INFO, "读取当前设备网口信息"},
    {STEP_READ_LCD_IMAGE, "读取LCD屏幕图片"},
    {STEP_READ_LIMITS, "读取当前设备限值条件"},
    {STEP_SET_CUSTOM_NAMES, "设置自定义名称"},
    {STEP_READ_CUSTOM_NAMES, "读取自定义名称"},
    {STEP_SET_MODE_PARAMS, "设置当前模式参数"},
    {STEP_READ_MODE_PARAMS, "读取当前模式参数"},
    {STEP_SET_LED_SCREEN, "设置LED屏参"},
    {STEP_SET_WINDOW_PARAMS, "设置画面参数"},
    {STEP_READ_WINDOW_PARAMS, "读取画面参数"},
    {STEP_READ_CROP_PARAMS, "读取截取参数"},
};

// "写入用户模式" + n + "参数"; without the number when n is 0.
constexpr CodeText kUserModeStagePrefixes[] = {
    {STEP_WRITE_USER_MODE, "写入用户模式"},
    {STEP_READ_USER_MODE, "读取用户模式"},
};
constexpr const char *kUserModeStageSuffix = "参数";

// Text + the firmware part's suffix.
constexpr CodeText kFirmwareStagePrefixes[] = {
    {STEP_QUERY_VERSION, "查询版本号"},
    {STEP_UPGRADE_PART, "升级固件程序"},
};

// Suffix per firmware part, indexed by the part number; parts beyond have none.
constexpr const char *kFirmwarePartSuffixes[] = {
    "(MCU)",  "(LCD)",   "(DSP1)",   "(DSP2)",  "(FPGA1)",      "(FPGA2)",  "(FPGA3)",
    "(TXC1)", "(TXC2)",  "(Font字库)", "(MCU文件)", "(Kernel文件)", "(BOOT文件)",
};

// Appended to a non-empty stage text while the worker runs.
constexpr const char *kProgressWaitSuffix = "中，请等待...";

// The label of a send type; empty for codes outside the table.
QString OperationShortName(uint16_t sendType);
// The text of a stage (stage 0: the send type's label); empty for stages
// without a text, negative ones included.
QString OperationName(uint16_t sendType, int stage, uint16_t stepArg);
// The suffix of a firmware part; empty from 13 on.
QString FirmwarePartSuffix(uint16_t part);
// The progress line: the stage text followed by "中，请等待...", or empty.
QString ProgressLineText(uint16_t sendType, int stage, uint16_t stepArg);

// ---- the processor, and leaving while it talks ----------------------------------

// Results after which the processor is taken as unreachable, whatever the
// operation was (the core's table, kLinkGoneResults: every code below 0,
// 5000, 7002, 7000, and 1005 for another model at its address). A window
// then shows it not connected.
bool LinkIsGone(int result);
// What the status line says for another model at the processor's address.
constexpr const char *kModelMismatchText = "视频处理器型号不匹配! ";

// A connect that found the processor but could not read it: the step that
// failed first (the stage it failed in), then what to do.
constexpr const char *kConnectStepFailed = "%1失败！请重新连接设备！";
// Empty for a stage that names no step of the read.
QString ConnectStepFailureText(int stage, uint16_t stepArg);

// The result line of a worker of the main window (the connect, the read of
// all parameters, the send of an imported file): the operation's label and
// 成功/失败, or what kept it from the processor.
QString WorkerResultText(uint16_t sendType, int result);

// Closing a window while it talks to the processor asks first.
constexpr const char *kStopAndQuitQuestion = "正在与视频处理器通讯，是否停止并退出？";
constexpr const char *kStopAndCloseQuestion = "正在与视频处理器通讯，是否停止并关闭当前页面？";
// The connection dialog closed with other settings than the connection's.
constexpr const char *kConnectionSettingsChanged = "连接设置已更改，请重新连接设备！";

// ---- an operation stopped before its end ---------------------------------------
// An operation stopped at a close (or at the program's end) ends at its next
// exchange. The main window's status line then says, in red, what it did and
// what it did not: %1 is the operation, %2 the step it was stopped in.

// Stopped before anything of it was sent.
constexpr const char *kStoppedBeforeSending = "%1已停止，未向视频处理器发送任何内容。";
// Sent, then stopped while it read the processor's values back: those values
// were not read (%2 names them), and the views show them as unknown.
constexpr const char *kStoppedBeforeReadBack = "%1已停止：已发送到视频处理器，%2未读回，请点击“回读参数”。";
// The same for an operation that only read, or whose write no stage names.
constexpr const char *kStoppedDuringRead = "%1已停止：%2未读回，请点击“回读参数”。";
// Stopped in the middle of what it sends.
constexpr const char *kStoppedPartway = "%1已停止：%2未完成，视频处理器可能只执行了其中一部分。";
// The stage texts of reads begin with this; what follows names the values.
constexpr const char *kReadStagePrefix = "读取";

// The stages in which an operation reads the processor.
constexpr int kReadStages[] = {
    STEP_READ_NET_INFO,      STEP_READ_LCD_IMAGE,     STEP_READ_LIMITS,    STEP_READ_CUSTOM_NAMES,
    STEP_READ_MODE_PARAMS,   STEP_READ_WINDOW_PARAMS, STEP_READ_CROP_PARAMS, STEP_READ_USER_MODE,
    STEP_QUERY_VERSION,
};
bool IsReadStage(int stage);

// What an operation that was stopped had done when the stop came.
struct StoppedOperation
{
    // The operation's name (its progress label).
    QString label;
    // Something of it reached the processor before the stop.
    bool sentBefore = false;
    // The stages of what it sent (STEP_OPERATION where it named none).
    std::vector<int> stagesSent;
    // The stage it was in when the stop kept an exchange back, and that
    // stage's step argument (STEP_OPERATION: the operation as a whole).
    int stage = STEP_OPERATION;
    uint16_t stepArg = 0;

    // It was stopped while it read values back after it had begun: the
    // records do not hold those values as the processor now has them.
    bool readBackMissing() const { return sentBefore && IsReadStage(stage); }
    // It sent in a stage that writes (one a stage names: an action, a
    // setting), so the processor changed.
    bool wroteBefore() const
    {
        for (int sent : stagesSent)
            if (sent != STEP_OPERATION && !IsReadStage(sent))
                return true;
        return false;
    }
};
// The status line's text for op: kStoppedBeforeSending, kStoppedBeforeReadBack,
// kStoppedDuringRead or kStoppedPartway.
QString StoppedOperationText(const StoppedOperation &op);

// ---- files that cannot be read ------------------------------------------------
// The start (one box, and the status line), the import, the connection
// dialog and the close name the file and say why; the file itself stays as
// it is, or is renamed aside before a new one takes its name. A box that
// lists files lists them in the natural order of their paths (a number in
// a name by its value: "-2" before "-10"), each file's lines together.

// What the file is (KYRFileProblem::Kind).
constexpr CodeText kFileKindTexts[] = {
    {KYRFileProblem::Project, "工程文件"},
    {KYRFileProblem::Controller, "视频处理器配置文件"},
    {KYRFileProblem::Model, "型号配置文件"},
    {KYRFileProblem::Catalogue, "设备列表文件"},
};

// Why it could not be read.
constexpr const char *kFileTooLargeText = "文件超过16MB";
constexpr CodeText kFileProblemTexts[] = {
    {RC_FILE_MISSING, "文件不存在"},
    {RC_FILE_OPEN_FAILED, "文件无法打开"},
    {RC_FILE_TOO_LARGE, kFileTooLargeText},
    {RC_FILE_EMPTY, "文件为空"},
    {RC_FILE_NOT_UTF8, "文件不是UTF-8编码"},
    {RC_FILE_NOT_XML, "文件内容不完整或已损坏"},
    {RC_NOT_CONTROLLER_FILE, "不是视频处理器配置文件"},
    {RC_FILE_UNKNOWN_PROTOCOL, "通讯协议无法识别"},
    {RC_FILE_BAD_REPORT, "视频处理器上报的参数无法读取"},
    {RC_CONFIG_UNREADABLE, "缺少型号参数"},
    {RC_FILE_CHANGED_ELSEWHERE, "文件已被其他程序修改"},
};
// A reason the table does not know: the code.
constexpr const char *kFileProblemOther = "文件无法读取(%1)";

// The box at start: this line, then one line per file, "<kind>：<path>（<why>）".
constexpr const char *kUnreadableFilesHeader = "以下文件无法读取，已原样保留，未作任何修改：";
// Added to the box when the project file is among them.
constexpr const char *kUnreadableProjectNote =
    "工程已按视频处理器配置文件重新建立，原工程文件将在保存时改名保留。";
// The status line: this, the first file's name and why; "等%1个文件" when there are more.
constexpr const char *kUnreadableFilesStatus = "文件无法读取：";
constexpr const char *kUnreadableFilesMore = "等%1个文件";

// The box after a save renamed such files: this line, then per file
// "<path>（<why>）" and "改名为：<new path>". Files someone else changed
// since the program read or wrote them follow under their own line.
constexpr const char *kMovedAsideHeader = "无法读取的文件已改名保留：";
constexpr const char *kChangedAsideHeader = "以下文件在程序运行期间被其他程序修改，其内容已改名保留，原文件名已写入本程序的内容：";
constexpr const char *kMovedAsideTo = "改名为：";
// A start that finished a save a kill cut short, which was to keep a file
// it could not read, and the kept file reads now (KYRMovedFile::readsNow):
// their own line and why, never called unreadable.
constexpr const char *kReadsNowAsideHeader =
    "以下文件名处的文件在一次中断的保存时无法读取，该次保存现已完成，原来的文件已改名保留：";
constexpr const char *kReadsNowAsideText = "保存时无法读取，现在可以读取";
// Files a start found under the name a save gives its own file while it
// waits to take the path, and did not put there: this line, then per file
// "<path>（<why>）", then what the operator may do with them. The file at
// the path stays as it was. Every start names them again while they are
// there.
constexpr const char *kUnusedWaitingHeader = "以下文件像是一次中断的保存留下的，但未被采用，已原样保留：";
// Why, by UnusedWaitingFile::Why.
constexpr CodeText kUnusedWaitingTexts[] = {
    {int(UnusedWaitingFile::Why::NotWhole), "文件不完整或已损坏"},
    {int(UnusedWaitingFile::Why::OtherUser), "文件属于另一个用户"},
    {int(UnusedWaitingFile::Why::Unreadable), "没有读取此文件的权限"},
    {int(UnusedWaitingFile::Why::TooLarge), kFileTooLargeText},
    {int(UnusedWaitingFile::Why::NotPlainFile), "不是普通文件"},
    {int(UnusedWaitingFile::Why::PathsOwnFile), "是原文件本身的另一个名称"},
    {int(UnusedWaitingFile::Why::PathNotPlainFile), "原文件名处不是普通文件，无法替换"},
    {int(UnusedWaitingFile::Why::NamesAnotherFile),
     "文件名中的编号与文件本身不符，可能是随文件夹复制而来，无法判断是哪次保存的文件"},
};
constexpr const char *kUnusedWaitingEnd =
    "本程序不会使用或删除这些文件。检查之后可以将它们删除；若其中某个文件正是需要的内容，"
    "可在关闭本程序后将它改名为原文件名（去掉名称中“.swap-”及其后的部分）。";
// Such files whose writer may still be writing them (MayStillBeWritten),
// after the others: this line, then per file "<path>（<why>）", why naming
// the process, then the end line. A later start takes one in once its
// writer is gone, as it would have been.
constexpr const char *kWaitingInUseHeader = "以下文件可能属于一次仍在进行的保存，已原样保留：";
constexpr const char *kWaitingInUseText = "可能仍在被进程 %1 写入";
constexpr const char *kWaitingInUseEnd =
    "在该进程结束之前，请不要删除或改名这些文件；本程序每次启动都会再检查它们。";

// What the import tells the operator for a file it cannot use, besides the
// model mismatch: the picker's cancel and our own texts for the rest.
constexpr CodeText kImportFailureTexts[] = {
    {RC_TYPE_MISMATCH, kModelMismatchText},
    {RC_FILE_MISSING, "导入文件不存在！"},
    {RC_NOT_CONTROLLER_FILE, "导入文件不是视频处理器配置文件！"},
    {RC_CONFIG_UNREADABLE, "导入文件缺少视频处理器参数！"},
};
// A controller file whose protocol family the program does not know.
constexpr const char *kImportUnknownFamily = "导入文件的通讯协议无法识别！";
// A file that is there but cannot be read whole: the import says why.
bool IsFileReadFailure(int code);
// The status line (and box) of an import that could not use the file:
// "导入文件无法读取！（<why>）" for a file that could not be read, the
// table's text, or the code.
QString ImportFailureText(int code);

// Why a file cannot be read; kFileProblemOther for a code of no entry.
QString FileProblemReason(int code);
// "<kind>：<path>（<why>）".
QString FileProblemLine(const KYRFileProblem &problem);
// "<file name>（<why>）", for one line of little room.
QString FileProblemShortLine(const KYRFileProblem &problem);
// The box at start for these files; empty without any.
QString UnreadableFilesNotice(const std::vector<KYRFileProblem> &problems);
// The status line at start for these files; empty without any.
QString UnreadableFilesStatus(const std::vector<KYRFileProblem> &problems);
// The box after a save that could not write every file: this line with the
// save's result code, then per file "<kind>：<path>（<why>）" (the project
// path alone when the save named no file).
constexpr const char *kSaveFailedHeader = "保存工程文件失败！(%1)";
constexpr CodeText kSaveProblemTexts[] = {
    {RC_FILE_OPEN_FAILED, "文件无法写入"},
};
QString SaveFailureNotice(int result, const std::wstring &projectPath, const std::vector<KYRFileProblem> &failures);
// The box at start when the program folder cannot be locked:
// "<header><folder>（<why>）", why kFolderNotWritable unless given. The
// program runs unguarded, and writes nothing into the folder until it can
// lock it (it tries again when it would save).
constexpr const char *kUnlockedFolderHeader = "程序文件夹无法锁定，在能锁定之前不会保存工程：";
// Why, when no lock file can be made there.
constexpr const char *kFolderNotWritable = "文件夹无法写入";
// Why, when the lock there is held by no program but cannot be removed.
constexpr const char *kStaleLockKept = "锁文件无人持有，但无法删除";
// Why, when another program took the folder while this one ran unguarded.
constexpr const char *kFolderOwnedByAnother = "它正被另一个程序使用";
QString UnlockedFolderNotice(const QString &folder, const QString &why = QString());
// The close of a program that may not write its folder (unguarded, or an
// owner another program took the folder from) and whose records this run
// changed: "<header><folder>（<why>）", why as above; the list's head, then
// one line per record a save would write (UnsavedRecordLines); then the
// last line. Asked with 关闭 (nothing saved) and 取消 (the program runs on);
// written in the log at a signal or the session's end.
constexpr const char *kUnsavedAtCloseHeader = "本次运行对工程的修改尚未保存，程序文件夹无法锁定：";
constexpr const char *kUnsavedListHeader = "未保存的修改：";
// The project file: which processors the project has, and their names.
constexpr const char *kUnsavedProjectLine = "工程文件（视频处理器列表及名称）";
// A processor's file, by the name the operator gave it.
constexpr const char *kUnsavedProcessorLine = "视频处理器“%1”的参数";
// One the operator gave no name: its model and its file's name, as the
// main window and the folder show them.
constexpr const char *kUnsavedUnnamedProcessorLine = "未命名的视频处理器（型号 %1，文件 %2）的参数";
constexpr const char *kUnsavedAtCloseEnd = "关闭程序将放弃这些修改。";
// The lines of the list: the project file first, then each processor in
// the project's order.
QStringList UnsavedRecordLines(const KYRUnsaved &unsaved);
QString UnsavedAtCloseNotice(const QString &folder, const QString &why, const QStringList &unsaved);
// The box of a start that finds the folder owned by a program it cannot
// reach, before it ends: the header and the folder; then who uses it - the
// process the kernel shows holding the lock and its user, where the kernel
// shows a lock; what the lock file records, where that differs (for a
// process of this machine, whether it still runs); then why that program
// cannot be asked to come to the front; and where only the lock file says
// the folder is in use (a folder another machine may reach) and the
// program it names is gone or on another machine, how the operator frees
// the folder.
constexpr const char *kFolderInUseHeader = "程序文件夹正被另一个程序使用：";
// The process the kernel shows holding the lock: process, user, machine.
constexpr const char *kFolderInUseOwner = "使用它的程序：进程 %1，用户 %2，计算机 %3";
// The lock is held, but the lock table names no process for it (a lock
// owned by an open file, a process out of sight), and none was found.
constexpr const char *kFolderInUseOwnerUnnamed = "使用它的程序：锁表未记录持有锁的进程";
// The lock is held, but the process the lock table names (%1), which took
// it, has ended - it handed the lock on - and the process holding it now
// was not found.
constexpr const char *kFolderInUseOwnerEnded = "使用它的程序：锁表记录的进程 %1 已结束，现持有锁的进程未能查明";
// What the lock file records: process, user, machine; for a process of this
// machine one of the two marks after it. The user of a process that still
// runs is the one it runs as; else the lock file's owner.
constexpr const char *kFolderInUseLockSays = "锁文件记录的程序：进程 %1，用户 %2，计算机 %3";
constexpr const char *kFolderInUseStillRuns = "（仍在运行）";
constexpr const char *kFolderInUseNoLongerRuns = "（已不再运行）";
// Only the lock file speaks, and it cannot be read: its owner (%1).
constexpr const char *kFolderInUseLockUnreadable = "锁文件记录的程序：无法读取锁文件，其所有者为用户 %1";
constexpr const char *kFolderInUseUnknown = "未知";
constexpr const char *kFolderInUseEnd = "无法请它显示窗口（%1），本次启动将退出。";
constexpr const char *kFolderInUseFreeing = "若该程序已不再运行，请删除锁文件 %1 后再启动。";
constexpr const char *kFolderOwnerOtherUser = "它属于另一个用户";
constexpr const char *kFolderOwnerNoSocket = "运行目录不可用或路径过长";
// A socket for the folder was there, and the exchange with it failed.
constexpr const char *kFolderOwnerNoAnswer = "它没有应答";
constexpr const char *kFolderOwnerNotFound = "在本会话的运行目录中找不到它";
constexpr const char *kFolderOwnerOtherMachine = "它在另一台计算机上运行";
// The program the lock file records runs on this machine, but holds no lock
// this path shows: it reached the folder through another path or mount (a
// FUSE view, a second mount), whose socket this start cannot name. The
// line after the end says what to do.
constexpr const char *kFolderOwnerOtherPath = "它通过另一路径或挂载点使用该文件夹";
constexpr const char *kFolderInUseOtherPathAdvice = "请按该程序启动时的路径启动本程序。";
// Another user's program: only that user, or an administrator, can end it.
constexpr const char *kFolderInUseOtherUserAdvice = "请该用户或管理员关闭该程序后再启动本程序。";
// Where the system shows that what holds the lock is not this program, the
// box says nothing of this program's session (it has no window to show):
// after the line of the process holding it, that process's command (as
// `ps -o args` shows it), then in place of the end line that it is not
// this program - for a lock handed on or an open-file lock, with how that
// is known - and how to free the folder: the user's own process ended by
// its pid, another user's by that user or an administrator, and one the
// system does not name found by an administrator with fuser (as root:
// another user's open files show to nobody else).
constexpr const char *kFolderInUseCommand = "该进程的命令：%1";
constexpr const char *kFolderInUseNotThisProgram = "持有锁的不是本程序，本次启动将退出。";
// The process that took the lock ended and another holds it now: this
// program hands its lock to no other process.
constexpr const char *kFolderInUseNotThisProgramHandedOn =
    "持有锁的不是本程序（本程序不会把锁交给其他进程），本次启动将退出。";
// An open-file lock (F_OFD_SETLK), which names no process: this program
// takes none.
constexpr const char *kFolderInUseNotThisProgramOpenFile =
    "持有锁的不是本程序（这是打开的文件持有的锁，本程序不使用这种锁），本次启动将退出。";
constexpr const char *kFolderInUseEndItAdvice = "请结束该进程（kill %1）后再启动本程序。";
constexpr const char *kFolderInUseFindItAdvice = "请管理员以 root 身份运行 fuser -v %1 找出持有锁的进程，结束它后再启动本程序。";
// A program as the box names it; an empty field is not known.
struct ProgramNamed
{
    QString pid;
    QString user;
    QString host;
    bool operator==(const ProgramNamed &other) const
    {
        return pid == other.pid && user == other.user && host == other.host;
    }
};
// Whether the process a lock file records still runs, where that can be
// told (a process of this machine).
enum class RecordRuns { NotTold, Yes, No };
// "使用它的程序：进程 …": the process the kernel shows holding the lock.
QString FolderInUseOwnerLine(const ProgramNamed &holder);
// "锁文件记录的程序：进程 …", with whether it still runs.
QString FolderInUseLockSaysLine(const ProgramNamed &recorded, RecordRuns runs);
// The box: header and folder, the lines of who uses it (as above), the end
// line (kFolderInUseEnd with why, or what says the holder is not this
// program), then the lines after it (the advice, the freeing line).
QString FolderInUseNotice(const QString &folder, const QStringList &who, const QString &end,
                          const QStringList &after);
// "若该程序已不再运行，请删除锁文件 <path> 后再启动。"
QString FolderInUseFreeingLine(const QString &lockPath);
// The box of a running program whose lock file was replaced or removed under
// it (a backup put back over the folder, a sync tool, an archive unpacked
// there) and that another program has locked since: the header and the
// folder, who uses it (the lines above), what happened, what this program
// does while that one holds the folder and at its own close, and what the
// operator does about it. Shown once, over the window; a close that comes
// first says it before what it leaves unsaved.
constexpr const char *kFolderTakenHeader = "程序文件夹已被另一个程序使用：";
constexpr const char *kFolderTakenWhy =
    "本程序的锁文件在运行期间被替换或删除（例如从备份恢复了该文件夹），另一个程序随后锁定了该文件夹。";
constexpr const char *kFolderTakenWhile = "在另一个程序使用该文件夹期间，本程序不向其中保存工程。";
constexpr const char *kFolderTakenAtClose =
    "本程序关闭时：若该文件夹已无程序使用，将把工程保存到其中，另一个程序保存的文件改名保留"
    "（名称后加“.changed-”及时间）并逐一列出；若该文件夹仍被使用，将列出未保存的修改并询问是否放弃。";
constexpr const char *kFolderTakenAdvice = "请关闭两个程序中的一个：后关闭的程序保存的工程将留在该文件夹中。";
QString FolderTakenNotice(const QString &folder, const QStringList &who);
// The box after a save renamed these files aside, each with why, then the
// waiting files a start left as they were, each with why, and what the
// operator may do with them - those a process may still be writing last,
// on their own; empty when there are none.
QString MovedAsideNotice(const std::vector<KYRMovedFile> &moved,
                         const std::vector<KYRUnusedWaitingFile> &unused = {});

// ---- the processor's custom-name file -----------------------------------------
// A name file on the processor that the program cannot take whole as its list
// (NameFileReport): the connect stands with every name at its default and
// says which file and why (a box, and the status line); a later write of
// names asks first, since it replaces the file.
constexpr const char *kNameFileName = "alias.json";
// Why, by NameFileReport::Why.
constexpr const char *kNameFileReason = "文件内容不是JSON格式的自定义名称列表";
constexpr const char *kNameFileOtherDocument = "文件是另一个文档，其“filename”不是“alias.json”";
// "%1": the file's size, "%2": the most the program reads, both in bytes.
constexpr const char *kNameFileTooLarge = "文件大小为%1字节，超过本程序可读取的%2字节";
// "<file>（<why>）" follows.
constexpr const char *kNameFileStatus = "视频处理器的自定义名称文件无法读取：";
constexpr const char *kNameFileNoticeTail = "名称暂显示为默认名称；修改名称时将先询问是否替换该文件。";
constexpr const char *kReplaceNameFileQuestionTail =
    "保存名称将用本程序的名称列表替换该文件，文件中原有的内容将丢失。是否替换？";
constexpr const char *kReplaceNameFileAnswers[] = {"替换", "取消"};
// The operator kept the file: the names were not written.
constexpr const char *kNameFileKept = "名称未保存：视频处理器的自定义名称文件未替换。";
// The same for one name the operator typed ("%1"): it shows as it was.
constexpr const char *kNameNotSaved = "名称未保存：“%1”，视频处理器的自定义名称文件未替换。";
// "视频处理器的自定义名称文件无法读取：alias.json（<why>）".
QString NameFileStatus(const NameFileReport &why);
// The box after the connect: the status, then what it means.
QString NameFileNotice(const NameFileReport &why);
// The question before names replace the file.
QString ReplaceNameFileQuestion(const NameFileReport &why);
// The status line after the operator kept the file: the name was not saved.
QString NameNotSavedText(const QString &name);
