/*
 * Implements the connection settings dialog. initPara picks the page for the controller's
 * communication mode and fills it; each edit slot writes into the controller through its setter
 * and then calls showConnectState, which through settleConnected sets or clears the connected flag
 * by comparing the current LinkSettings with m_inUse. The connect button starts a device search on
 * the WorkerOwner, slotTimeout polls it, and threadResults takes the project's current controller
 * again, records the new link in use and tells the main window the outcome. closeEvent commits the
 * field being edited, may refuse while the worker runs, then saves the project when connected or
 * reports settings left changed.
 */
#include "ui/connection/Frm_connectpara.h"

#include "JxCore/JxKYRProject.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiServices.h"
#include "ui/connection/ConnectionInputs.h"
#include "ui/connection/SerialPorts.h"
#include "ui/connection/dig_ipconfig.h"
#include "ui/connection/dig_wificonfig.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/texts/OperationTexts.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/widgets/QImageLabel.h"
#include "ui/workers/FailedRead.h"
#include "ui/workers/WorkerOwner.h"

#include "ui/common/UiText.h"
#include "ui_Frm_connectpara.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QRegExp>
#include <QRegExpValidator>
#include <QSignalBlocker>

namespace {

// Status and success texts are blue, failures red.
const char kBlue[] = "color: #1175D9;";
const char kRed[] = "color: #ff5038;";
// Accepts 0 to 65535 without leading zeros: "65535" matches through 6553[0-5], while "65536" and
// "080" match no alternative.
const char kPortPattern[] =
    "^([0-9]|[1-9]\\d{1,3}|[1-5]\\d{4}|6[0-4]\\d{3}|65[0-4]\\d{2}|655[0-2]\\d|6553[0-5])$";
const char kBadIp[] = "输入IP地址格式异常！";

// The link named in the connect's failure text, by communication mode.
QString LinkName(uint16_t commMode)
{
    // An unknown mode gives an empty name, so the failure text is then built without a link name.
    switch (commMode) {
    case KYR_COMM_SERIAL:
        return Text("串口");
    case KYR_COMM_NETWORK:
        return Text("网口");
    case KYR_COMM_WIFI:
        return Text("WiFi");
    default:
        return QString();
    }
}

// A decimal port text as the setters take it; 0 when it is not a number.
int PortValue(const QString &text)
{
    // An empty or non-numeric text is passed to the setter as port 0.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

LinkSettings LinkSettingsOf(const JxKYRController &c)
{
    // Only the fields of the current mode are filled, so a changed value in another mode's
    // settings never makes two LinkSettings differ.
    LinkSettings link;
    link.commMode = c.CommMode;
    switch (c.CommMode) {
    case KYR_COMM_SERIAL:
        if (c.serial)
            link.address = c.serial->serialport;
        break;
    case KYR_COMM_NETWORK:
        link.netMode = c.NetMode;
        link.localIp = c.NetLocalIP;
        // A broadcast reaches whichever processor answers: no address.
        if (c.NetMode == KYR_NET_TCP && c.net) {
            link.address = c.net->ip;
            link.port = c.net->port;
        }
        break;
    case KYR_COMM_WIFI:
        link.localIp = c.APLocalIP;
        if (c.ap) {
            link.address = c.ap->apip;
            link.port = c.ap->apport;
        }
        break;
    default:
        break;
    }
    return link;
}

Frm_connectpara::Frm_connectpara(JxKYRController *controller, JxKYRProject *project, QWidget *parent)
    : QWidget(parent), ui(new Ui::Frm_connectpara)
{
    ui->setupUi(this);
    SetUpDialogWindow(this);

    m_pController = controller;
    m_pProject = project;
    initModeIcons();

    // One pattern shared by the network and WiFi port fields.
    const QRegExp port(QString::fromLatin1(kPortPattern));
    ui->edt_net_ip->setValidator(NewIpv4Validator(this));
    ui->edt_wifi_ip->setValidator(NewIpv4Validator(this));
    ui->edt_net_port->setValidator(new QRegExpValidator(port, this));
    ui->edt_wifi_port->setValidator(new QRegExpValidator(port, this));

    // The button ids are passed to SetCommMode as the communication mode, so the order serial,
    // network, WiFi must match those mode values.
    m_pModeGroup = new QButtonGroup(this);
    m_pModeGroup->setExclusive(true);
    QPushButton *modeButtons[] = {ui->btn_connect_com, ui->btn_connect_net, ui->btn_connect_wifi};
    for (int id = 0; id < 3; ++id) {
        modeButtons[id]->setCheckable(true);
        m_pModeGroup->addButton(modeButtons[id], id);
        modeButtons[id]->setStyleSheet(QStringLiteral("QPushButton:checked{background-color:#F0F4FF;}"));
    }
    connect(m_pModeGroup, &QButtonGroup::idClicked, this,
            &Frm_connectpara::onGroupMemberClicked);

    // These extra fields and error labels start hidden; the pages show them when their mode or an
    // error needs them.
    ui->lineEdit_wangka->hide();
    ui->label_8->hide();
    ui->label_tishi_3->hide();
    ui->label_tishi_4->hide();
    ui->cmb_serialcom->clear();
    ui->cmb_net_device->clear();
    ui->cmb_wifi_device->clear();

    // The progress bar stays hidden until a connect starts; WorkerOwner gets it, the status label
    // and slotTimeout as its poll slot.
    ui->pb_update->setText(QString());
    ui->pb_update->hide();
    ui->pb_update->setProgress(false, 0, 0.0f);
    ui->label_tishi->clear();
    ui->label_tishi->hide();
    m_pWorker = new WorkerOwner(this, SLOT(slotTimeout()), ui->pb_update, ui->label_tishi);

    JxKYRController *current = m_pProject ? m_pProject->GetCurController() : m_pController;
    // The link in use is recorded only when the processor is already connected, as the baseline
    // settleConnected compares edits against.
    if (current && current->Connected)
        m_inUse = LinkSettingsOf(*current);
    // An operation that found the processor gone (from a dialog opened here,
    // say): its connection is no longer in use.
    connect(&WorkerActivity::instance(), &WorkerActivity::processorLost, this, [this] { m_inUse.reset(); });

    initPara();
}

Frm_connectpara::~Frm_connectpara()
{
    // Stops the poll timer and hands a worker still set to deleteLater.
    delete m_pWorker;
    // Nulled so nothing after this destructor body can reach the deleted owner through the member.
    m_pWorker = nullptr;
    delete ui;
}

void Frm_connectpara::initModeIcons()
{
    QPushButton *buttons[] = {ui->btn_connect_com, ui->btn_connect_net, ui->btn_connect_wifi};
    const char *icons[] = {ResourcePaths::ModeSerial, ResourcePaths::ModeNetwork, ResourcePaths::ModeWifi};
    for (int i = 0; i < 3; ++i) {
        // One icon label per mode button, kept in m_pModeIcons for modeIcon(); the WiFi button's
        // text area is wider.
        auto *label = new QImageLabel(45, 18, 17, 17, true, buttons[i]);
        label->setGeometries(45, 18, 16, 16, 83, i == 2 ? 38 : 17, 52, 17);
        label->setPixmap(QPixmap(QString::fromUtf8(icons[i])));
        label->setText(QString());
        m_pModeIcons[i] = label;
    }
}

void Frm_connectpara::initPara()
{
    JxKYRController *c = controller();
    // Without a controller nothing is shown; an unknown mode leaves the pages as they are.
    if (!c)
        return;
    switch (c->CommMode) {
    case KYR_COMM_NETWORK: {
        // Blocked so showing the stored mode emits no toggled or currentChanged signals back into
        // the dialog.
        const QSignalBlocker button(ui->btn_connect_net), stack(ui->stackedWidget);
        ui->btn_connect_net->setChecked(true);
        ui->stackedWidget->setCurrentWidget(ui->page_net);
        initNetPage();
        break;
    }
    case KYR_COMM_WIFI: {
        // A bad-address warning from an earlier visit to the WiFi page is cleared.
        ui->label_tishi_4->hide();
        ui->label_5->show();
        ui->cmb_wifi_device->show();
        {
            const QSignalBlocker button(ui->btn_connect_wifi), stack(ui->stackedWidget);
            ui->btn_connect_wifi->setChecked(true);
            ui->stackedWidget->setCurrentWidget(ui->page_wifi);
        }
        {
            // Filled with signals blocked; a missing WiFi module record leaves both fields empty.
            const QSignalBlocker port(ui->edt_wifi_port), ip(ui->edt_wifi_ip);
            ui->edt_wifi_port->setText(c->ap ? QString::number(c->ap->apport) : QString());
            ui->edt_wifi_ip->setText(c->ap ? WStringToQString(c->ap->apip) : QString());
        }
        initWifiDevice();
        break;
    }
    case KYR_COMM_SERIAL: {
        const QSignalBlocker button(ui->btn_connect_com), stack(ui->stackedWidget);
        ui->btn_connect_com->setChecked(true);
        ui->stackedWidget->setCurrentWidget(ui->page_com);
        initSerialPort();
        break;
    }
    default:
        break;
    }
}

void Frm_connectpara::initSerialPort()
{
    JxKYRController *c = controller();
    if (!c || c->CommMode != KYR_COMM_SERIAL)
        return;
    {
        const QSignalBlocker blocker(ui->cmb_serialcom);
        ui->cmb_serialcom->clear();
        // Only ports that can be opened are offered.
        ui->cmb_serialcom->addItems(OpenableSerialPorts());
        const QString stored = c->serial ? WStringToQString(c->serial->serialport) : QString();
        const int at = ui->cmb_serialcom->findText(stored);
        if (at >= 0) {
            ui->cmb_serialcom->setCurrentIndex(at);
        } else {
            // The stored port is not among them: item 0 is chosen and written to the controller;
            // with no port at all the empty current text is what gets written.
            ui->cmb_serialcom->setCurrentIndex(0);
            c->SetSerialPort(QStringToWString(ui->cmb_serialcom->currentText()));
        }
    }
    showConnectState();
}

void Frm_connectpara::initNetPage()
{
    JxKYRController *c = controller();
    if (!c || c->CommMode != KYR_COMM_NETWORK)
        return;
    ui->label_tishi_3->clear();
    ui->label_tishi_3->hide();
    ui->label_4->show();
    ui->cmb_net_device->show();
    QWidget *fixedIpFields[] = {ui->edt_net_ip, ui->edt_net_port, ui->label_12, ui->label_10};
    // UDP broadcast needs no device address, so the fixed-IP fields are hidden and the one-device
    // note shown; TCP shows and fills them.
    if (c->NetMode == KYR_NET_UDP) {
        {
            const QSignalBlocker blocker(ui->radioButton_danji);
            ui->radioButton_danji->setChecked(true);
        }
        for (QWidget *w : fixedIpFields)
            w->hide();
        ui->label_tishi_2->setStyleSheet(QString::fromLatin1(kBlue));
        ui->label_tishi_2->setText(Text("注意：单机直连只能连接一台设备！"));
        ui->label_tishi_2->show();
    } else if (c->NetMode == KYR_NET_TCP) {
        {
            const QSignalBlocker blocker(ui->radioButton_IP);
            ui->radioButton_IP->setChecked(true);
        }
        for (QWidget *w : fixedIpFields)
            w->show();
        ui->label_tishi_2->hide();
        const QSignalBlocker port(ui->edt_net_port), ip(ui->edt_net_ip);
        ui->edt_net_port->setText(c->net ? QString::number(c->net->port) : QString());
        ui->edt_net_ip->setText(c->net ? WStringToQString(c->net->ip) : QString());
    }
    // Reached for any network mode, so the adapter list is filled even when NetMode is neither UDP
    // nor TCP.
    initNetDevice();
}

void Frm_connectpara::initNetDevice()
{
    JxKYRController *c = controller();
    if (!c || c->CommMode != KYR_COMM_NETWORK)
        return;
    // A stored local IP missing from the list is replaced by item 0's address through
    // SetNetLocalIP.
    FillAdapterList(ui->cmb_net_device, AdapterListKind::Network, c->NetLocalIP,
                    [c](const std::wstring &ip) { return c->SetNetLocalIP(ip); });
    showConnectState();
}

void Frm_connectpara::initWifiDevice()
{
    JxKYRController *c = controller();
    if (!c || c->CommMode != KYR_COMM_WIFI)
        return;
    FillAdapterList(ui->cmb_wifi_device, AdapterListKind::Wifi, c->APLocalIP,
                    [c](const std::wstring &ip) { return c->SetAPLocalIP(ip); });
    showConnectState();
}

void Frm_connectpara::settleConnected(JxKYRController *current)
{
    // A setter clears the flag when it changes a value, also on the way back
    // to the one in use; the connect sets it itself.
    if (current && m_inUse && !m_pWorker->running())
        current->Connected = LinkSettingsOf(*current) == *m_inUse;
}

void Frm_connectpara::showConnectState()
{
    // The project's current controller, not m_pController, since a connect may have replaced it.
    JxKYRController *current = m_pProject ? m_pProject->GetCurController() : m_pController;
    settleConnected(current);
    m_bConnected = current && current->Connected;
    if (m_bConnected) {
        ui->label_tishi->setStyleSheet(QString::fromLatin1(kBlue));
        ui->label_tishi->setText(Text("网络已连接！"));
        // Connected: the field shows the processor's name; otherwise "未连接".
        ui->edt_controlname->setText(WStringToQString(current->Controller_Name));
    } else {
        ui->label_tishi->setStyleSheet(QString::fromLatin1(kRed));
        ui->label_tishi->setText(Text("网络未连接，请连接设备！"));
        ui->edt_controlname->setText(Text("未连接"));
    }
}

// ---- edits ----------------------------------------------------------------------

void Frm_connectpara::onGroupMemberClicked(int num)
{
    JxKYRController *c = controller();
    // Clicking the mode already in use changes nothing.
    if (!c || num == c->CommMode)
        return;
    // The network mode is kept, so returning to the network page restores UDP or TCP as it was.
    c->SetCommMode(uint16_t(num), c->NetMode);
    initPara();
    showConnectState();
}

void Frm_connectpara::on_radioButton_IP_clicked(bool checked)
{
    JxKYRController *c = controller();
    if (!c)
        return;
    // Only a check that changes the network mode rewrites it and redraws the page; the status is
    // refreshed either way.
    if (checked && c->NetMode != KYR_NET_TCP) {
        c->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
        initNetPage();
    }
    showConnectState();
}

void Frm_connectpara::on_radioButton_danji_clicked(bool checked)
{
    JxKYRController *c = controller();
    if (!c)
        return;
    if (checked && c->NetMode != KYR_NET_UDP) {
        c->SetCommMode(KYR_COMM_NETWORK, KYR_NET_UDP);
        initNetPage();
    }
    showConnectState();
}

void Frm_connectpara::on_edt_net_ip_editingFinished()
{
    JxKYRController *c = controller();
    // Ignored unless the page in use is network over TCP; a nonzero result from SetNetIP shows the
    // format warning, zero hides it.
    if (!c || c->CommMode != KYR_COMM_NETWORK || c->NetMode != KYR_NET_TCP)
        return;
    if (c->SetNetIP(QStringToWString(ui->edt_net_ip->text())) != 0) {
        ui->label_tishi_3->setStyleSheet(QString::fromLatin1(kRed));
        ui->label_tishi_3->setText(Text(kBadIp));
        ui->label_tishi_3->show();
    } else {
        ui->label_tishi_3->hide();
    }
    showConnectState();
}

void Frm_connectpara::on_edt_net_port_editingFinished()
{
    JxKYRController *c = controller();
    if (!c || c->CommMode != KYR_COMM_NETWORK || c->NetMode != KYR_NET_TCP)
        return;
    // PortValue turns an empty or non-numeric text into 0 before it reaches the setter.
    c->SetNetPort(PortValue(ui->edt_net_port->text()));
    showConnectState();
}

void Frm_connectpara::on_edt_wifi_ip_editingFinished()
{
    JxKYRController *c = controller();
    if (!c || c->CommMode != KYR_COMM_WIFI)
        return;
    // Same rule as the network IP field: nonzero from SetAPIP shows the warning below the WiFi
    // fields.
    if (c->SetAPIP(QStringToWString(ui->edt_wifi_ip->text())) != 0) {
        ui->label_tishi_4->setStyleSheet(QString::fromLatin1(kRed));
        ui->label_tishi_4->setText(Text(kBadIp));
        ui->label_tishi_4->show();
    } else {
        ui->label_tishi_4->hide();
    }
    showConnectState();
}

void Frm_connectpara::on_edt_wifi_port_editingFinished()
{
    JxKYRController *c = controller();
    if (!c || c->CommMode != KYR_COMM_WIFI)
        return;
    c->SetAPPort(PortValue(ui->edt_wifi_port->text()));
    showConnectState();
}

void Frm_connectpara::on_cmb_serialcom_currentTextChanged(const QString &text)
{
    JxKYRController *c = controller();
    // An empty text, as when the list is cleared, and a controller without a serial record write
    // nothing.
    if (c && !text.isEmpty() && c->serial)
        c->SetSerialPort(QStringToWString(text));
    showConnectState();
}

void Frm_connectpara::on_cmb_net_device_currentIndexChanged(int index)
{
    JxKYRController *c = controller();
    // Index -1 comes from a cleared list and is ignored.
    if (index < 0 || !c)
        return;
    // ChooseAdapter keeps the choice when SetNetLocalIP accepts it, else puts the list back on the
    // stored adapter.
    ChooseAdapter(
        ui->cmb_net_device, index, [c] { return c->NetLocalIP; },
        [c](const std::wstring &ip) { return c->SetNetLocalIP(ip); });
    showConnectState();
}

void Frm_connectpara::on_cmb_wifi_device_currentIndexChanged(int index)
{
    JxKYRController *c = controller();
    if (index < 0 || !c)
        return;
    ChooseAdapter(
        ui->cmb_wifi_device, index, [c] { return c->APLocalIP; },
        [c](const std::wstring &ip) { return c->SetAPLocalIP(ip); });
    showConnectState();
}

void Frm_connectpara::KYRNetChange()
{
    // Called when the device network dialog reports a change; everything is read again from the
    // controller.
    initPara();
}

void Frm_connectpara::KYRWIFIChange()
{
    initPara();
}

// ---- sub-dialogs -------------------------------------------------------------------

void Frm_connectpara::on_pushButton_IP_clicked()
{
    if (controller())
        m_pNetDialog = dig_ipconfig::open(controller(), this, [this] { KYRNetChange(); });
}

void Frm_connectpara::on_pushButton_WIFI_clicked()
{
    if (controller())
        m_pWifiDialog = dig_wificonfig::open(controller(), this, [this] { KYRWIFIChange(); });
}

// ---- connect -------------------------------------------------------------------------

void Frm_connectpara::on_pushButton_connect_clicked()
{
    // The search works on the project, so without one nothing starts; refuseWhileRunning shows the
    // given text and refuses while a worker runs.
    if (!m_pProject || m_pWorker->refuseWhileRunning(Text("正在通讯中，请稍后再试！")))
        return;
    // Painting stops for the search and resumes in threadResults.
    emit stopPainter(true);
    BeginConnectProgress(m_pProject);
    m_pWorker->start(new KYRThread(m_pProject, SENDTYPE_SEARCH_DEVICES), this, SLOT(threadResults(ushort, int)));
    // Stays until threadResults writes the name or "未连接".
    ui->edt_controlname->setText(Text("连接中"));
}

void Frm_connectpara::slotTimeout()
{
    // The connect may replace the controller the dialog started with: the
    // poll reads whichever is current now (a replaced one stays alive until
    // the main window lets it go after the result).
    m_pWorker->poll(m_pProject ? m_pProject->GetCurController() : m_pController);
}

void Frm_connectpara::threadResults(ushort sendtype, int result)
{
    // Results of other send types are not this dialog's.
    if (sendtype != SENDTYPE_SEARCH_DEVICES)
        return;
    JxKYRController *current = m_pProject ? m_pProject->GetCurController() : m_pController;
    // Later edits go to the controller the search left current.
    m_pController = current;
    // A connect is a success only when its read is: after any failure the
    // processor is not connected, and the step of the read that failed is
    // named.
    const QString failedStep = result != RC_OK && m_pProject ? SettleFailedConnect(m_pProject) : QString();
    m_bConnected = result == RC_OK && current && current->Connected;
    if (m_bConnected)
        m_inUse = LinkSettingsOf(*current);
    else
        m_inUse.reset();
    ui->edt_controlname->setText(m_bConnected ? WStringToQString(current->Controller_Name) : Text("未连接"));
    emit stopPainter(false);

    QString text;
    const char *style = kRed;
    // The catalogue or model file behind the failure, and why it could not
    // be read.
    const KYRFileProblem behind = m_pProject ? m_pProject->GetConnectProblem() : KYRFileProblem();
    const QString file = behind.code != RC_OK ? FileProblemShortLine(behind) : QString();
    // Checked in order: unknown model, unreadable configuration, a named failed read step, no
    // device found, success. Example: a serial search that finds nothing and names no step gives
    // "串口未检测到设备，请检查该串口是否与设备相连!".
    if (result == RC_MODEL_UNKNOWN) {
        text = Text("无法识别当前视频处理器型号！") + file;
    } else if (result == RC_CONFIG_UNREADABLE) {
        text = Text("读取配置文件异常！") + file;
    } else if (!failedStep.isEmpty()) {
        text = failedStep;
    } else if (result != RC_OK) {
        const QString link = current ? LinkName(current->CommMode) : QString();
        text = link + Text("未检测到设备，请检查该") + link + Text("是否与设备相连!");
    } else {
        style = kBlue;
        text = Text("连接视频处理器") + (current ? WStringToQString(current->Controller_Name) : QString()) +
               Text("成功!");
    }
    ui->label_tishi->setStyleSheet(QString::fromLatin1(style));
    // Taken before finish: a failure that arrives while the dialog waits to close sends
    // KYRConnectedChange instead of the failure text.
    const bool closing = m_pWorker->stoppingForClose();
    m_pWorker->finish(result, text);
    // The main window rebuilds its views from the current controller: the
    // processor connected, or not connected any more and why.
    if (result == RC_OK) {
        m_bToldDisconnected = false;
        emit KYRConnectedChange();
    } else {
        // Recorded so closeEvent does not tell the main window again.
        m_bToldDisconnected = true;
        if (closing)
            emit KYRConnectedChange();
        else
            emit KYRDisconnected(text);
    }
    // Called last, after the main window has been told.
    m_pWorker->done();
}

void Frm_connectpara::initPrompt(bool showProgress, const QString &text)
{
    ShowProgressOrStatus(ui->pb_update, ui->label_tishi, showProgress, text);
}

void Frm_connectpara::saveProject()
{
    // Always the same file under the application folder's project directory.
    const QString path = g_strAppDir + QStringLiteral("/project/default.jxvppr");
    // Without a project nothing is saved, the result counts as success and m_projectSaved is still
    // told.
    const int result = m_pProject ? m_pProject->SaveKYRProject(QStringToWString(path)) : RC_OK;
    const QString moved =
        m_pProject ? MovedAsideNotice(m_pProject->TakeNewlyMovedAside()) : QString();
    // A notice of files moved aside comes before any failure notice.
    if (!moved.isEmpty())
        ShowInformation(nullptr, moved);
    if (result != RC_OK)
        ShowInformation(nullptr, SaveFailureNotice(result, QStringToWString(path), m_pProject->GetSaveFailures()));
    else if (m_projectSaved)
        m_projectSaved();
}

void Frm_connectpara::closeEvent(QCloseEvent *event)
{
    // A port typed and the title bar's close clicked: the port is a setting
    // of the connection like any other before the close compares them.
    CommitFieldBeingEdited(this);
    // While a worker runs the operator is asked; a true answer keeps the dialog open.
    if (m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    JxKYRController *current = m_pProject ? m_pProject->GetCurController() : m_pController;
    settleConnected(current);
    m_bConnected = current && current->Connected;
    // Connected: the project is saved unless m_savesProject answers false.
    if (m_bConnected) {
        if (!m_savesProject || m_savesProject())
            saveProject();
    } else if (m_inUse) {
        // Connected when the dialog opened (or after its connect), and a
        // setting left changed: no connect failed, the settings did.
        m_inUse.reset();
        emit KYRDisconnected(Text(kConnectionSettingsChanged));
    } else if (!m_bToldDisconnected) {
        emit KYRConnectedChange();
    }
    event->accept();
}
