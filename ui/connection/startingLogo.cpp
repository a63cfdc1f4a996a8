/*
 * Sets up the boot logo dialog. On construction it reads the model's logo limits and file types
 * from the controller, fills the type list and previews the controller's stored logo path if that
 * path passes the check. Picking a file checks it through the controller, then either previews the
 * decoded picture or reports why it was refused. Save stores the path on the controller and runs
 * WriteLOGO on a worker that owns the progress line, then reports the result. Closing while that
 * worker runs goes through the worker's stop question, which can keep the dialog open.
 */
#include "ui/connection/startingLogo.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxPicture.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/Logging.h"
#include "ui/common/UiServices.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/texts/OperationTexts.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_startingLogo.h"

#include <QCloseEvent>
#include <QRect>

namespace {

// Size of the preview box; only pictures larger in both directions are shrunk to fit it (see
// LogoPreview).
constexpr int kPreviewWidth = 500;
constexpr int kPreviewHeight = 375;
// The load's progress line, left of the two buttons.
constexpr QRect kProgressPlace(10, 503, 310, 24);
// What the progress line calls the load.
constexpr const char *kLoadLabel = "设置Logo开机";
constexpr const char *kPickerTitle = "选择开机Logo图片";
constexpr const char *kChosenTypeFilter = "开机Logo图片 (%1)";
constexpr const char *kAllTypesFilter = "全部支持的类型 (%1)";
constexpr const char *kAnyFileFilter = "所有文件 (*)";

// Why a picture cannot be the boot logo, as the check and the load report it.
constexpr CodeText kCheckTexts[] = {
    {RC_LOGO_SIZE, "LOGO图片的大小不匹配! "},
    {RC_FILE_OPEN_FAILED, "文件打开失败! "},
    {RC_LOGO_TYPE, "LOGO文件不支持该图片类型! "},
};

// Results of the load; the check's refusals come back from it too.
constexpr CodeText kLoadTexts[] = {
    {RC_NOT_CONNECTED, "该视频处理器不在连接状态"},
    {RC_FILE_OPEN_FAILED, "文件打开失败"},
    {RC_NO_INTERFACE, "通讯接口为空"},
    {RC_LOGO_SIZE, "LOGO图片的大小不匹配! "},
    {RC_LOGO_TYPE, "LOGO文件不支持该图片类型! "},
};

// Looks up the text of code in table; a code without an entry gets the fallback with its number in
// %1, so code 7 gives "… (错误码 7)".
template <std::size_t N>
QString TextOf(const CodeText (&table)[N], int code, const char *otherwise)
{
    for (const CodeText &entry : table)
        if (entry.code == code)
            return QString::fromUtf8(entry.text);
    return QString::fromUtf8(otherwise).arg(code);
}

} // namespace

QPixmap LogoPreview(const QPixmap &picture)
{
    // Both sides must exceed the box: a 600 x 300 picture is shown as is, while a 1000 x 750 one
    // becomes 500 x 375.
    if (picture.width() > kPreviewWidth && picture.height() > kPreviewHeight)
        return picture.scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
    return picture;
}

QString LogoPickerFilter(const QStringList &types, const QString &chosen)
{
    auto patterns = [](const QStringList &list) {
        QStringList out;
        for (const QString &type : list)
            out << QStringLiteral("*.") + type;
        return out.join(QLatin1Char(' '));
    };
    // With types {"bmp","jpg"} and chosen "jpg", the result is the chosen filter with "*.jpg",
    // then ";;" and the all-types filter with "*.bmp *.jpg".
    if (types.isEmpty() && chosen.isEmpty())
        return QString::fromUtf8(kAnyFileFilter);
    // An empty combo text falls back to the first allowed type.
    const QString lead = chosen.isEmpty() ? types.first() : chosen;
    const QString first = QString::fromUtf8(kChosenTypeFilter).arg(patterns({lead}));
    // With one type, the all-types entry would only repeat the first, so it is left out.
    if (types.size() < 2)
        return first;
    return first + QStringLiteral(";;") + QString::fromUtf8(kAllTypesFilter).arg(patterns(types));
}

startingLogo::startingLogo(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::startingLogo>()), m_pController(controller)
{
    ui->setupUi(this);
    setWindowTitle(QString::fromUtf8("开机Logo"));
    SetUpDialogWindow(this);

    // The load runs on a worker: the dialog keeps painting while the
    // processor takes its time, and shows how far the transfer is.
    m_pWorker = WorkerOwner::withProgressLine(this, kProgressPlace);
    // The owner's line: the form has none of its own.
    m_pProgress = findChild<ProgressBarWgt *>(QString(), Qt::FindDirectChildrenOnly);

    // Without a controller the limits and types stay default-constructed, so the size label shows
    // those defaults and the type list stays empty.
    if (m_pController)
        m_pController->GetLogoLimits(m_limits, m_fileTypes);
    ui->label_daxiao->setText(QStringLiteral("%1*%2").arg(m_limits.Width).arg(m_limits.Height));
    ui->comboBox->clear();
    for (const std::wstring &type : m_fileTypes) {
        qCDebug(lcDialogs) << "logofiletypelist~~~~~~" << WStringToQString(type);
        ui->comboBox->addItem(WStringToQString(type));
    }

    m_strLOGO_FileName = m_pController ? WStringToQString(m_pController->LogoPath) : QString();
    qCDebug(lcDialogs) << "m_strLOGO_FileName~~~~~~" << m_strLOGO_FileName;
    JxPicture picture;
    // The path is empty whenever there is no controller, so the controller is only dereferenced
    // once it exists; a stored path that fails the check is kept but not previewed.
    if (!m_strLOGO_FileName.isEmpty() &&
        m_pController->CheckLOGOPicture(QStringToWString(m_strLOGO_FileName), m_limits, picture) == RC_OK)
        preview(picture);
}

startingLogo::~startingLogo() = default;

void startingLogo::preview(const JxPicture &picture)
{
    // When the check decoded no image, the label keeps whatever it showed before.
    if (picture.GetImage())
        ui->label_pixmap->setPixmap(LogoPreview(QPixmap::fromImage(*picture.GetImage())));
}

void startingLogo::on_pushButtonopen_clicked()
{
    QStringList types;
    for (const std::wstring &type : m_fileTypes)
        types << WStringToQString(type);
    const QString path = PickOpenFile(this, QString::fromUtf8(kPickerTitle), QStringLiteral("./"),
                                      LogoPickerFilter(types, ui->comboBox->currentText()));
    // The pick is kept even when the check refuses it; a cancelled picker leaves an empty path,
    // which Save then refuses with its prompt.
    m_strLOGO_FileName = path;
    qCDebug(lcDialogs) << "fileName~~~~~~" << path;
    if (path.isEmpty() || !m_pController)
        return;
    JxPicture picture;
    const int result = m_pController->CheckLOGOPicture(QStringToWString(path), m_limits, picture);
    if (result == RC_OK) {
        preview(picture);
        return;
    }
    ShowInformation(this, TextOf(kCheckTexts, result, "LOGO图片检查失败! (错误码 %1)"));
}

void startingLogo::on_pushButton_save_clicked()
{
    qCDebug(lcDialogs) << "fileName~~~~~~" << m_strLOGO_FileName;
    if (m_strLOGO_FileName.isEmpty()) {
        ShowInformation(this, QString::fromUtf8("请选择开机Logo的路径！"));
        return;
    }
    // A second Save while the load runs gets the busy text. The controller and limits are captured
    // by value, so the worker does not read the dialog's members.
    if (!m_pController || m_pWorker->refuseWhileRunning(QString::fromUtf8(kWorkerBusyText)))
        return;
    // The next dialog reads this stored path in its constructor and previews it from there.
    m_pController->LogoPath = QStringToWString(m_strLOGO_FileName);
    JxKYRController *controller = m_pController;
    const LogoLimits limits = m_limits;
    m_pWorker->run(
        controller, QString::fromUtf8(kLoadLabel), [controller, limits] { return controller->WriteLOGO(limits); },
        [this](int result) { showLoadResult(result); });
}

void startingLogo::showLoadResult(int result)
{
    if (result == RC_OK) {
        ShowInformation(this, QString::fromUtf8("       设置Logo开机成功！      "));
        return;
    }
    ShowInformation(this, TextOf(kLoadTexts, result, "设置Logo开机失败! (错误码 %1)"));
}

void startingLogo::on_pushButton_cancel_clicked()
{
    close();
}

void startingLogo::closeEvent(QCloseEvent *event)
{
    // A true answer means the load keeps running, so the close is ignored and the dialog stays
    // open.
    if (m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
