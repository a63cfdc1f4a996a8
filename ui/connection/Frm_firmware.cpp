#include "ui/connection/Frm_firmware.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/VersionText.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxFirmware.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/Logging.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiServices.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/texts/OperationTexts.h"
#include "ui/texts/StatusText.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_Frm_firmware.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QScrollBar>

#include <cstring>
#include <iterator>
#include <memory>

#include <unistd.h>

namespace {

constexpr char kScrollBarStyle[] =
    "QScrollBar{background:transparent; width: 15px;}"
    "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::handle:hover{background:gray;}"
    "QScrollBar::sub-line{background:transparent;}"
    "QScrollBar::add-line{background:transparent;}";

constexpr char kBusyText[] = "正在升级中，请稍后再试！";
constexpr char kCloseBusyText[] = "正在升级中，无法关闭当前页面!";
constexpr char kModelMismatch[] = "视频处理器型号不一致！";
constexpr char kFileOpenFailed[] = "文件打开失败! ";
constexpr char kNotFirmware[] = "所选文件不是固件文件! ";
constexpr char kNoFile[] = "请先选择固件文件! ";
constexpr char kPickerTitle[] = "选择固件文件";
constexpr char kPickerFilter[] = "固件文件 (*.kyr)";

// Names of the firmware parts in the version list, by part number; the DSP
// and the first FPGA (and card) take a number only when a second one exists.
constexpr const char *kPartNames[] = {
    "MCU: ", "LCD: ", nullptr, "DSP2: ", nullptr, "FPGA2: ", "FPGA3: ",
    nullptr, "FPGA2: ", "FONT: ", "MCUFile: ", "KernelFile: ", "BootFile: ",
};

// Upgrade results with a text of their own; any other failure has the
// common one.
constexpr CodeText kUpgradeTexts[] = {
    {RC_OK, "升级固件程序成功!"},
    {RC_COMM_MODE_UNSUPPORTED, "当前通讯模式不支持该功能!"},
};
constexpr char kUpgradeFailed[] = "升级固件程序失败!";

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The check answers 1004 both for a file that cannot be opened and for one
// too short to hold a firmware header; only the first is an open failure to
// the operator, the second is no firmware file.
bool cannotBeRead(const QString &path, int checkResult)
{
    if (checkResult != RC_FILE_OPEN_FAILED)
        return false;
    int fd = -1;
    if (OpenRegularFile(path.toUtf8().toStdString(), fd) != RC_OK)
        return true;
    ::close(fd);
    return false;
}

} // namespace

QString FirmwarePartName(uint32_t part, bool dsp2, bool fpga2)
{
    if (part == FIRMWARE_PART_DSP1)
        return Utf8(dsp2 ? "DSP1: " : "DSP: ");
    if (part == FIRMWARE_PART_FPGA1 || part == FIRMWARE_PART_TXC1)
        return Utf8(fpga2 ? "FPGA1: " : "FPGA: ");
    if (part >= std::size(kPartNames))
        return QString();
    return Utf8(kPartNames[part]);
}

QString FirmwareVersionBody(const FirmwareVersionMap &versions, bool dsp2, bool fpga2)
{
    QString body;
    for (const auto &[part, entry] : versions) {
        const QString name = FirmwarePartName(part, dsp2, fpga2);
        // A part that did not answer keeps its line, so the operator sees
        // which one is missing, and the parts that answered stay listed.
        if (!entry.valid) {
            body += name + Utf8("未知") + QLatin1Char('\n');
            continue;
        }
        body += name + QLatin1Char('\n');
        body += Utf8("版本号：") + WStringToQString(FormatVersionText(entry.record)) + QLatin1Char('\n');
        body += Utf8("固件区：") + Utf8(entry.record[0] != 0 ? "升级固件区" : "出厂固件区") + QLatin1Char('\n');
    }
    return body;
}

QString FirmwareHeaderText(const char *bytes, size_t width)
{
    const void *end = std::memchr(bytes, 0, width);
    const size_t length = end ? size_t(static_cast<const char *>(end) - bytes) : width;
    return QString::fromLocal8Bit(bytes, int(length));
}

Frm_firmware::Frm_firmware(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::Frm_firmware>()), m_pController(controller)
{
    ui->setupUi(this);
    SetUpDialogWindow(this);

    ui->label_file->setPixmap(QPixmap(Utf8(ResourcePaths::OpenFile)));
    connect(ui->label_file, &MyClickLabel::clicked, this, &Frm_firmware::slot_label_file);
    ui->pushButton_cancel->hide();
    ui->pb_update->setText(QString());
    ui->pb_update->setProgress(false, 0, 0.0f);
    ui->pb_update->hide();
    ui->label_tishi->clear();
    ui->label_tishi->hide();
    // The poll timer (g_nProgressInterval) comes with the owner pattern.
    m_pWorker = new WorkerOwner(this, SLOT(slotTimeout()), ui->pb_update, ui->label_tishi);
    // This dialog shows the waiting suffix even behind an empty stage text.
    m_pWorker->setWaitSuffixAlways(true);
    ui->textEdit->verticalScrollBar()->setStyleSheet(Utf8(kScrollBarStyle));
}

// The owner pattern stops the timer and hands a worker still set to deleteLater.
Frm_firmware::~Frm_firmware() = default;

void Frm_firmware::initPrompt(bool showProgress, const QString &text)
{
    ShowProgressOrStatus(ui->pb_update, ui->label_tishi, showProgress, text);
}

void Frm_firmware::clearHeaderFields()
{
    ui->lineEdit_model->clear();
    ui->lineEdit_version->clear();
    ui->lineEdit_time->clear();
}

void Frm_firmware::slot_label_file()
{
    const QString path = PickOpenFile(this, Utf8(kPickerTitle), QStringLiteral("./"), Utf8(kPickerFilter));
    qCDebug(lcDialogs) << "fileName~~~~~~" << path;
    m_strFileName = path;
    if (path.isEmpty()) {
        // Nothing chosen: nothing can be sent, and the form no longer shows
        // a file that would not be the one sent. 更新 stays pressable and
        // says that a file is needed.
        m_nCheckResult = 1;
        ui->pushButton_update->setEnabled(true);
        ui->lineEdit_name->clear();
        clearHeaderFields();
        return;
    }

    ui->lineEdit_name->setText(path);
    FirmwareHeaderBytes header{};
    m_nCheckResult = CheckFirmwareFile(QStringToWString(path), m_pController ? m_pController->Controller_Type : 0,
                                       header);
    ui->pushButton_update->setEnabled(m_nCheckResult == RC_OK);
    if (m_nCheckResult != RC_OK && m_nCheckResult != RC_TYPE_MISMATCH) {
        // Unreadable, or no firmware file at all: its header means nothing,
        // so nothing of it is shown. This dialog's boxes stand over it, so it
        // stays in front of the main window while they are open.
        clearHeaderFields();
        ShowInformation(this, Utf8(cannotBeRead(path, m_nCheckResult) ? kFileOpenFailed : kNotFirmware));
        return;
    }
    const FirmwareFileHeader fields = FirmwareFileHeader::FromBytes(header.data());
    ui->lineEdit_model->setText(WStringToQString(GetControllerName(fields.deviceType, g_szDeviceFamily)));
    ui->lineEdit_version->setText(FirmwareHeaderText(fields.version.data(), fields.version.size()));
    ui->lineEdit_time->setText(FirmwareHeaderText(fields.created.data(), fields.created.size()));
    if (m_nCheckResult != RC_OK)
        ShowInformation(this, Utf8(kModelMismatch));
}

void Frm_firmware::on_pushButton_query_clicked()
{
    if (!m_pController || m_pWorker->refuseWhileRunning(Utf8(kBusyText), this))
        return;
    ui->textEdit->clear();
    // Filled on the worker, read here once the result is in.
    auto versions = std::make_shared<FirmwareVersionMap>();
    JxKYRController *controller = m_pController;
    m_pWorker->run(
        controller, Utf8("查询版本号"), [controller, versions] { return controller->QueryFirmwareVersion(*versions); },
        [this, versions](int result) {
            if (versions->count(FIRMWARE_PART_DSP2))
                m_bDSP2 = true;
            if (versions->count(FIRMWARE_PART_FPGA2) || versions->count(FIRMWARE_PART_FPGA3) ||
                versions->count(FIRMWARE_PART_TXC2))
                m_bFPGA2 = true;
            const QString header = Utf8("设备类型：") + WStringToQString(m_pController->Controller_Name) +
                                   QLatin1Char('\n') + Utf8("设备ID：") + QString::number(m_pController->Address) +
                                   QLatin1Char('\n');
            ui->textEdit->setPlainText(header + FirmwareVersionBody(*versions, m_bDSP2, m_bFPGA2));
            ShowStatusText(ui->label_tishi, Utf8(result == RC_OK ? "查询版本号成功！" : "查询版本号失败！"),
                           result == RC_OK);
        });
}

void Frm_firmware::on_pushButton_update_clicked()
{
    if (m_strFileName.isEmpty()) {
        ui->pb_update->hide();
        ShowStatusText(ui->label_tishi, Utf8(kNoFile), false);
        ui->label_tishi->show();
        return;
    }
    if (m_nCheckResult != RC_OK || !m_pController)
        return;
    if (m_pWorker->refuseWhileRunning(Utf8(kBusyText), this))
        return;
    m_pWorker->start(new KYRThread(m_pController, SENDTYPE_UPGRADE_FIRMWARE, m_strFileName), this,
                     SLOT(threadResults(ushort, int)));
}

void Frm_firmware::on_pushButton_cancel_clicked()
{
    close();
}

void Frm_firmware::slotTimeout()
{
    m_pWorker->poll(m_pController);
}

void Frm_firmware::threadResults(ushort sendtype, int result)
{
    QString text;
    if (sendtype == SENDTYPE_UPGRADE_FIRMWARE) {
        text = Utf8(kUpgradeFailed);
        for (const CodeText &entry : kUpgradeTexts)
            if (entry.code == result)
                text = Utf8(entry.text);
    } else {
        text = OperationShortName(sendtype) + Utf8(result == RC_OK ? "成功!" : "失败!");
    }
    m_pWorker->finish(result, text);
    m_pWorker->done();
    m_pWorker->noteResult(OperationShortName(sendtype), result);
}

void Frm_firmware::closeEvent(QCloseEvent *event)
{
    if (m_pWorker->refuseClose(Utf8(kCloseBusyText))) {
        event->ignore();
        return;
    }
    event->accept();
}
