#include "ui/texts/OperationTexts.h"

#include "ui/common/UiText.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

template <std::size_t N>
const char *Lookup(const CodeText (&table)[N], int code)
{
    for (const CodeText &entry : table)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

// Digit runs compare by their value, the rest character by character, so
// "-2" comes before "-10" (a file's pid, inode or number); texts equal so
// keep their plain order.
bool NaturalLess(const QString &a, const QString &b)
{
    // i and j advance separately, because digit runs of different lengths are consumed whole.
    // Comparing "-2" with "-10": the '-' characters are equal, then the runs "2" and "10" have
    // lengths 1 and 2, so "-2" is less.
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            int endA = i, endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // Leading zeros left out, the longer number is the larger.
            int startA = i, startB = j;
            // At least one digit is kept, so a run of only zeros compares as "0".
            while (startA + 1 < endA && a.at(startA) == QLatin1Char('0'))
                ++startA;
            while (startB + 1 < endB && b.at(startB) == QLatin1Char('0'))
                ++startB;
            // Runs of equal length compare as text, which for digits matches their numeric order:
            // "19" against "25" is decided by '1' < '2'.
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB;
            const int digits = QStringRef(&a, startA, endA - startA).compare(QStringRef(&b, startB, endB - startB));
            if (digits != 0)
                return digits < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    // The loop ended on one side. The text with fewer characters left is less, so "a" sorts before
    // "a1". Texts that tie under the numeric rule fall back to plain order, so "007" sorts before
    // "7".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;
}

// Entries of a box's list in the natural order of their keys (a file's
// path), each entry's lines kept together.
QStringList InNaturalOrder(std::vector<std::pair<QString, QStringList>> entries)
{
    // stable_sort keeps entries with the same path in the order given.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &x, const auto &y) { return NaturalLess(x.first, y.first); });
    QStringList lines;
    for (const auto &entry : entries)
        lines << entry.second;
    return lines;
}

} // namespace

QString OperationShortName(uint16_t sendType)
{
    const char *text = Lookup(kSendTypeLabels, sendType);
    return text ? QString::fromUtf8(text) : QString();
}

QString FirmwarePartSuffix(uint16_t part)
{
    if (part >= std::size(kFirmwarePartSuffixes))
        return QString();
    return QString::fromUtf8(kFirmwarePartSuffixes[part]);
}

// The tables are tried in a fixed order: the label for stage 0, then fixed texts, then user-mode
// prefixes, then firmware prefixes. A user-mode stage with stepArg 3 gives prefix + "3" + suffix,
// and with stepArg 0 it gives prefix + suffix. A firmware stage with part 13 or more gets its
// prefix alone.
QString OperationName(uint16_t sendType, int stage, uint16_t stepArg)
{
    if (stage == STEP_OPERATION)
        return OperationShortName(sendType);
    if (const char *text = Lookup(kStageTexts, stage))
        return QString::fromUtf8(text);
    if (const char *prefix = Lookup(kUserModeStagePrefixes, stage)) {
        QString result = QString::fromUtf8(prefix);
        if (stepArg != 0)
            result += QString::number(stepArg);
        return result + QString::fromUtf8(kUserModeStageSuffix);
    }
    if (const char *prefix = Lookup(kFirmwareStagePrefixes, stage))
        return QString::fromUtf8(prefix) + FirmwarePartSuffix(stepArg);
    return QString();
}

// An unknown stage gives no line at all, rather than the wait suffix on its own.
QString ProgressLineText(uint16_t sendType, int stage, uint16_t stepArg)
{
    const QString text = OperationName(sendType, stage, stepArg);
    return text.isEmpty() ? text : text + QString::fromUtf8(kProgressWaitSuffix);
}

bool LinkIsGone(int result)
{
    return IsLinkGoneResult(result);
}

// The search send type is passed because a connect is that operation. OperationName reads the send
// type only at stage 0, which is excluded first.
QString ConnectStepFailureText(int stage, uint16_t stepArg)
{
    // Stage 0 is the whole operation, not a step of it.
    const QString step = stage == STEP_OPERATION ? QString() : OperationName(SENDTYPE_SEARCH_DEVICES, stage, stepArg);
    return step.isEmpty() ? step : QString::fromUtf8(kConnectStepFailed).arg(step);
}

// Order matters. The named codes are tested before the catch-all for negative results, so each
// keeps its own text whatever its sign. Any other negative result reads as no device found, and
// any remaining unnamed code as the operation's failure.
QString WorkerResultText(uint16_t sendType, int result)
{
    if (result == RC_OK)
        return OperationShortName(sendType) + Text("成功!");
    if (result == RC_TYPE_MISMATCH)
        return Text(kModelMismatchText);
    if (result == RC_NOT_CONNECTED)
        return Text("视频处理器不在连接状态");
    if (result == RC_NOT_CONTROLLER_FILE)
        return Text("未查找到视频处理器");
    if (result == RC_NO_INTERFACE)
        // No link could be opened to it: the processor is off, unplugged or
        // elsewhere, which the operator mends by connecting again.
        return OperationShortName(sendType) + Text("失败! 无法连接到视频处理器（通讯接口为空），请重新连接设备！");
    if (result < 0)
        return Text("查询视频处理器失败，未检测到设备! ");
    if (result == RC_NAME_FILE_UNREADABLE)
        // Everything else was written; the names were held back from a name
        // file the operator chose to keep.
        return OperationShortName(sendType) + Text("成功!") + Text(kNameFileKept);
    return OperationShortName(sendType) + Text("失败!");
}

bool IsReadStage(int stage)
{
    for (int read : kReadStages)
        if (read == stage)
            return true;
    return false;
}

// There are four outcomes: nothing sent; stopped in a read stage, split by whether a writing stage
// was sent before it; otherwise, stopped partway through what it sends. The send type 0 passed to
// OperationName is never used, because stage 0 is excluded first.
QString StoppedOperationText(const StoppedOperation &op)
{
    if (!op.sentBefore)
        return QString::fromUtf8(kStoppedBeforeSending).arg(op.label);
    // The stage's own text; the operation itself where the stage has none.
    QString step = op.stage == STEP_OPERATION ? QString() : OperationName(0, op.stage, op.stepArg);
    if (step.isEmpty())
        step = op.label;
    if (op.readBackMissing()) {
        const QString prefix = QString::fromUtf8(kReadStagePrefix);
        // The read prefix is cut off so the template names only the values: a stage text of prefix
        // + "X" gives "X". A step without the prefix, such as the label fallback, is used whole.
        const QString values = step.startsWith(prefix) ? step.mid(prefix.size()) : step;
        return QString::fromUtf8(op.wroteBefore() ? kStoppedBeforeReadBack : kStoppedDuringRead).arg(op.label, values);
    }
    return QString::fromUtf8(kStoppedPartway).arg(op.label, step);
}

namespace {

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

QString FileKindName(int kind)
{
    const char *text = Lookup(kFileKindTexts, kind);
    return text ? Utf8(text) : QString();
}

} // namespace

// An unknown code still gives a reason, one that shows the code itself.
QString FileProblemReason(int code)
{
    const char *text = Lookup(kFileProblemTexts, code);
    return text ? Utf8(text) : Utf8(kFileProblemOther).arg(code);
}

namespace {

// A kind with no table entry yields an empty name, so the line then begins with the colon.
QString KindPathReason(const KYRFileProblem &problem, const QString &reason)
{
    return FileKindName(problem.kind) + Utf8("：") + QString::fromStdWString(problem.path) + Utf8("（") + reason +
           Utf8("）");
}

} // namespace

// RC_FILE_MISSING is not among these, so a missing import file takes its import-table text
// instead.
bool IsFileReadFailure(int code)
{
    return code == RC_FILE_OPEN_FAILED || code == RC_FILE_TOO_LARGE || code == RC_FILE_EMPTY ||
           code == RC_FILE_NOT_UTF8 || code == RC_FILE_NOT_XML;
}

// Three tiers: a read failure gets the generic prefix and its reason, then the import table is
// tried, then the bare code; for example, an unlisted code 42 gives the last form with 42.
QString ImportFailureText(int code)
{
    if (IsFileReadFailure(code))
        return Text("导入文件无法读取！") + Text("（") + FileProblemReason(code) + Text("）");
    if (const char *text = Lookup(kImportFailureTexts, code))
        return Text(text);
    return Text("导入文件失败！(%1)").arg(code);
}

QString FileProblemLine(const KYRFileProblem &problem)
{
    return KindPathReason(problem, FileProblemReason(problem.code));
}

// With no failures listed, only the project path follows the header. Otherwise each failure uses
// the save-specific reason where one exists, which is only RC_FILE_OPEN_FAILED, and the general
// reason for any other code.
QString SaveFailureNotice(int result, const std::wstring &projectPath, const std::vector<KYRFileProblem> &failures)
{
    QStringList lines{Utf8(kSaveFailedHeader).arg(result)};
    if (failures.empty())
        lines << QString::fromStdWString(projectPath);
    for (const KYRFileProblem &failure : failures) {
        const char *reason = Lookup(kSaveProblemTexts, failure.code);
        lines << KindPathReason(failure, reason ? Utf8(reason) : FileProblemReason(failure.code));
    }
    return lines.join(QLatin1Char('\n'));
}

QString FileProblemShortLine(const KYRFileProblem &problem)
{
    return QFileInfo(QString::fromStdWString(problem.path)).fileName() + Utf8("（") +
           FileProblemReason(problem.code) + Utf8("）");
}

// Each problem is keyed by its path and sorted naturally. The project note follows the list once
// if any problem is of the Project kind.
QString UnreadableFilesNotice(const std::vector<KYRFileProblem> &problems)
{
    if (problems.empty())
        return QString();
    QStringList lines{Utf8(kUnreadableFilesHeader)};
    bool project = false;
    std::vector<std::pair<QString, QStringList>> files;
    for (const KYRFileProblem &problem : problems) {
        files.push_back({QString::fromStdWString(problem.path), {FileProblemLine(problem)}});
        project = project || problem.kind == KYRFileProblem::Project;
    }
    lines << InNaturalOrder(std::move(files));
    if (project)
        lines << Utf8(kUnreadableProjectNote);
    return lines.join(QLatin1Char('\n'));
}

// Only the first problem as given is named, unsorted. Three problems give that file's line
// followed by the more-text with 3.
QString UnreadableFilesStatus(const std::vector<KYRFileProblem> &problems)
{
    if (problems.empty())
        return QString();
    QString text = Utf8(kUnreadableFilesStatus) + FileProblemShortLine(problems.front());
    if (problems.size() > 1)
        text += Utf8(kUnreadableFilesMore).arg(problems.size());
    return text;
}

namespace {

// header, the folder and why it cannot be locked (that it cannot be
// written, where nothing more is known).
QString UnlockableFolderLine(const char *header, const QString &folder, const QString &why)
{
    const QString reason = why.isEmpty() ? Utf8(kFolderNotWritable) : why;
    return Utf8(header) + folder + Utf8("（") + reason + Utf8("）");
}

} // namespace

QString UnlockedFolderNotice(const QString &folder, const QString &why)
{
    return UnlockableFolderLine(kUnlockedFolderHeader, folder, why);
}

// Each item must be non-null, and so must the controller of an unnamed one. The file path is built
// with an empty folder because only its last component is shown.
QStringList UnsavedRecordLines(const KYRUnsaved &unsaved)
{
    QStringList lines;
    if (unsaved.projectFile)
        lines << Utf8(kUnsavedProjectLine);
    for (const KYRItem *item : unsaved.items) {
        if (!item->custname.empty()) {
            lines << Utf8(kUnsavedProcessorLine).arg(QString::fromStdWString(item->custname));
            continue;
        }
        const QString file = QString::fromStdWString(KYRControllerFilePath(std::wstring(), item->id));
        lines << Utf8(kUnsavedUnnamedProcessorLine)
                     .arg(QString::fromStdWString(item->controller->Controller_Name), QFileInfo(file).fileName());
    }
    return lines;
}

QString UnsavedAtCloseNotice(const QString &folder, const QString &why, const QStringList &unsaved)
{
    QStringList lines{UnlockableFolderLine(kUnsavedAtCloseHeader, folder, why)};
    if (!unsaved.isEmpty())
        lines << Utf8(kUnsavedListHeader) << unsaved;
    lines << Utf8(kUnsavedAtCloseEnd);
    return lines.join(QLatin1Char('\n'));
}

namespace {

QString Named(const char *line, const ProgramNamed &program)
{
    auto known = [](const QString &text) { return text.isEmpty() ? Utf8(kFolderInUseUnknown) : text; };
    return Utf8(line).arg(known(program.pid), known(program.user), known(program.host));
}

} // namespace

QString FolderInUseOwnerLine(const ProgramNamed &holder)
{
    return Named(kFolderInUseOwner, holder);
}

QString FolderInUseLockSaysLine(const ProgramNamed &recorded, RecordRuns runs)
{
    const QString line = Named(kFolderInUseLockSays, recorded);
    switch (runs) {
    case RecordRuns::Yes:
        return line + Utf8(kFolderInUseStillRuns);
    case RecordRuns::No:
        return line + Utf8(kFolderInUseNoLongerRuns);
    case RecordRuns::NotTold:
        break;
    }
    return line;
}

// The lines go in this order: the header with the folder, who, end, after. An empty end still adds
// an empty line.
QString FolderInUseNotice(const QString &folder, const QStringList &who, const QString &end,
                          const QStringList &after)
{
    QStringList lines{Utf8(kFolderInUseHeader) + folder};
    lines << who << end << after;
    return lines.join(QLatin1Char('\n'));
}

QString FolderInUseFreeingLine(const QString &lockPath)
{
    return Utf8(kFolderInUseFreeing).arg(lockPath);
}

QString FolderTakenNotice(const QString &folder, const QStringList &who)
{
    QStringList lines{Utf8(kFolderTakenHeader) + folder};
    lines << who << Utf8(kFolderTakenWhy) << Utf8(kFolderTakenWhile) << Utf8(kFolderTakenAtClose)
          << Utf8(kFolderTakenAdvice);
    return lines.join(QLatin1Char('\n'));
}

// readsNow takes precedence over the changed-elsewhere reason, and any other moved file counts as
// unreadable. Each entry is two lines, sorted by original path. Groups appear only when non-empty,
// in the order unreadable, reads now, changed, unused, in use. With no files at all the result is
// empty.
QString MovedAsideNotice(const std::vector<KYRMovedFile> &moved, const std::vector<KYRUnusedWaitingFile> &unused)
{
    std::vector<std::pair<QString, QStringList>> unreadable, readsNow, changed;
    for (const KYRMovedFile &file : moved) {
        auto &entries = file.readsNow                             ? readsNow
                        : file.why == RC_FILE_CHANGED_ELSEWHERE ? changed
                                                                : unreadable;
        const QString from = QString::fromStdWString(file.from);
        const QString why = file.readsNow ? Utf8(kReadsNowAsideText) : FileProblemReason(file.why);
        entries.push_back({from, {from + Utf8("（") + why + Utf8("）"),
                                  Utf8(kMovedAsideTo) + QString::fromStdWString(file.to)}});
    }
    QStringList lines;
    if (!unreadable.empty())
        lines << Utf8(kMovedAsideHeader) << InNaturalOrder(std::move(unreadable));
    if (!readsNow.empty())
        lines << Utf8(kReadsNowAsideHeader) << InNaturalOrder(std::move(readsNow));
    if (!changed.empty())
        lines << Utf8(kChangedAsideHeader) << InNaturalOrder(std::move(changed));
    std::vector<std::pair<QString, QStringList>> left, inUse;
    for (const KYRUnusedWaitingFile &file : unused) {
        const QString path = QString::fromStdWString(file.path);
        if (file.why == UnusedWaitingFile::Why::MayStillBeWritten) {
            inUse.push_back({path, {path + Utf8("（") + Utf8(kWaitingInUseText).arg(file.pid) + Utf8("）")}});
            continue;
        }
        // A Why with no entry shows its numeric value through kFileProblemOther.
        const char *why = Lookup(kUnusedWaitingTexts, int(file.why));
        left.push_back(
            {path, {path + Utf8("（") + (why ? Utf8(why) : Utf8(kFileProblemOther).arg(int(file.why))) + Utf8("）")}});
    }
    if (!left.empty())
        lines << Utf8(kUnusedWaitingHeader) << InNaturalOrder(std::move(left)) << Utf8(kUnusedWaitingEnd);
    if (!inUse.empty())
        lines << Utf8(kWaitingInUseHeader) << InNaturalOrder(std::move(inUse)) << Utf8(kWaitingInUseEnd);
    return lines.join(QLatin1Char('\n'));
}

// The generic reason stands unless the report is OtherDocument or TooLarge; TooLarge fills in the
// file's size and kCustNameFileMaxSize.
QString NameFileStatus(const NameFileReport &why)
{
    QString reason = Utf8(kNameFileReason);
    if (why.why == NameFileReport::Why::OtherDocument)
        reason = Utf8(kNameFileOtherDocument);
    else if (why.why == NameFileReport::Why::TooLarge)
        reason = Utf8(kNameFileTooLarge).arg(why.size).arg(kCustNameFileMaxSize);
    return Utf8(kNameFileStatus) + Utf8(kNameFileName) + Utf8("（") + reason + Utf8("）");
}

// The notice and the question both start with the same status line and differ only in their second
// line.
QString NameFileNotice(const NameFileReport &why)
{
    return NameFileStatus(why) + QLatin1Char('\n') + Utf8(kNameFileNoticeTail);
}

QString ReplaceNameFileQuestion(const NameFileReport &why)
{
    return NameFileStatus(why) + QLatin1Char('\n') + Utf8(kReplaceNameFileQuestionTail);
}

QString NameNotSavedText(const QString &name)
{
    return Utf8(kNameNotSaved).arg(name);
}
