/*
 * Drives the device network dialog. showRecord copies the controller's network record into the
 * fields, a search on the worker refreshes that record, and a write sends the edited fields by
 * broadcast. Sending needs a successful search in this same dialog, three valid IPv4 texts and the
 * operator's confirmation. Both operations run through WorkerOwner, whose result callback writes
 * the status label and emits KYRNetChange on success.
 */
#include "ui/connection/dig_ipconfig.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/Records/VersionText.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/UiServices.h"
#include "ui/connection/ConnectionInputs.h"
#include "ui/connection/OpenSettingsDialog.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/workers/WorkerOwner.h"

#include "ui/common/UiText.h"
#include "ui_dig_ipconfig.h"

#include <QCloseEvent>

namespace {

// Status label colours for success and for failure, chosen by showResult.
constexpr char kOkStyle[] = "color: #1175D9;";
constexpr char kFailStyle[] = "color: #ff5038;";

} // namespace

dig_ipconfig::dig_ipconfig(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::dig_ipconfig>()), m_pController(controller)
{
    ui->setupUi(this);
    SetUpDialogWindow(this);
    ui->lineEdit_ip->setValidator(NewIpv4Validator(this));
    ui->lineEdit_mask->setValidator(NewIpv4Validator(this));
    ui->lineEdit_gateway->setValidator(NewIpv4Validator(this));
    m_pWorker = WorkerOwner::overStatusLabel(this, ui->label_tishi);
}

dig_ipconfig::~dig_ipconfig() = default;

dig_ipconfig *dig_ipconfig::open(JxKYRController *controller, QObject *context, std::function<void()> onChange)
{
    return OpenSettingsDialog<dig_ipconfig>(controller, &dig_ipconfig::KYRNetChange, context, std::move(onChange));
}

void dig_ipconfig::initPara()
{
    ui->label_tishi->clear();
    showRecord();
}

void dig_ipconfig::showRecord()
{
    // Without a controller or a network record, the fields keep what they already hold.
    if (!m_pController || !m_pController->net)
        return;
    const JxNetProperty &net = *m_pController->net;
    ui->lineEdit_ip->setText(WStringToQString(net.ip));
    ui->lineEdit_mask->setText(WStringToQString(net.subnetmask));
    ui->lineEdit_gateway->setText(WStringToQString(net.gateway));
    // The box holds 1024 to 65535: a stored port below shows (and is sent) as 1024.
    ui->lineEdit_port->setValue(net.port);
}

void dig_ipconfig::showResult(bool ok, const char *text)
{
    ui->label_tishi->setStyleSheet(Text(ok ? kOkStyle : kFailStyle));
    ui->label_tishi->setText(Text(text));
}

void dig_ipconfig::on_pushButton_ser_clicked()
{
    // No search starts while another operation of this worker is running.
    if (!m_pController || m_pWorker->refuseWhileRunning(Text(kWorkerBusyText)))
        return;
    JxKYRController *controller = m_pController;
    m_pWorker->run(controller, Text("网络检索"), [controller] { return controller->SearchKYRNet(); },
                   [this](int result) {
                       if (result != RC_OK) {
                           showResult(false, "网络检索失败！");
                           return;
                       }
                       // Only a successful search unlocks sending, and it stays unlocked for the
                       // dialog's life.
                       m_bSearched = true;
                       showRecord();
                       ui->label_tishi->setStyleSheet(Text(kOkStyle));
                       emit KYRNetChange();
                       ui->label_tishi->setText(Text("网络检索成功！"));
                   });
}

void dig_ipconfig::closeEvent(QCloseEvent *event)
{
    // A true answer keeps the dialog open; otherwise the base class handles the close.
    if (m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void dig_ipconfig::on_pushButton_send_clicked()
{
    if (!m_pController)
        return;
    const QString ip = ui->lineEdit_ip->text();
    const QString mask = ui->lineEdit_mask->text();
    const QString gateway = ui->lineEdit_gateway->text();
    // Text that is not a number gives 0.
    const uint16_t port = static_cast<uint16_t>(ui->lineEdit_port->text().toUInt());

    // The broadcast reaches every processor of this device address: the
    // operator must have found the processor first and must agree to the
    // address they will all take.
    if (!m_bSearched) {
        showResult(false, "发送前请先网络检索，确认要设置的视频处理器！");
        return;
    }
    // The search check comes first, so without a search no field is judged.
    if (!IsValidIPv4(QStringToWString(ip)) || !IsValidIPv4(QStringToWString(mask)) ||
        !IsValidIPv4(QStringToWString(gateway))) {
        showResult(false, "网络发送失败！");
        return;
    }
    const QString question =
        Text("网络设置以广播发送：局域网内所有设备地址为 %1 的视频处理器都将改用IP地址 %2"
             "（子网掩码 %3，网关 %4，端口 %5）。\n确定发送吗？")
            .arg(m_pController->Address)
            .arg(ip, mask, gateway)
            .arg(port);
    if (!AskConfirmation(this, Text(kNoticeTitle), question)) {
        // Declining leaves no stale status text behind.
        ui->label_tishi->clear();
        return;
    }

    // The busy check follows the confirmation, so the worker's state is read at the moment of
    // sending, not before the box opened.
    if (m_pWorker->refuseWhileRunning(Text(kWorkerBusyText)))
        return;
    JxKYRController *controller = m_pController;
    m_pWorker->run(
        controller, Text("网络发送"),
        [controller, ip = QStringToWString(ip), mask = QStringToWString(mask), gateway = QStringToWString(gateway),
         port] { return controller->SetKYRNet(ip, mask, gateway, port, true); },
        [this](int result) {
            if (result != RC_OK) {
                showResult(false, "网络发送失败！");
                return;
            }
            // The opener is signalled only after a write that returned RC_OK.
            emit KYRNetChange();
            showResult(true, "网络发送成功！");
        });
}
