/*
 * Drives the WiFi module dialog. showRecord copies the controller's access-point record into the
 * fields, and each button hands one exchange with the module to runOnWorker, whose callback writes
 * the outcome to the status label. A finished search or send sets m_bChanged, and closeEvent turns
 * that into one KYRWIFIChange. The free helpers map record values to combo items: encryption codes
 * by their place in kWifiEncryptions, channels by item = channel - 1. In WiFi communication mode,
 * the adapter combo sets the controller's local address.
 */
#include "ui/connection/dig_wificonfig.h"

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxWifiModule.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiServices.h"
#include "ui/connection/ConnectionInputs.h"
#include "ui/connection/OpenSettingsDialog.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_dig_wificonfig.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QIcon>

#include <iterator>
#include <memory>

namespace {

constexpr char kOkStyle[] = "color: #1175D9;";
constexpr char kFailStyle[] = "color: #ff5038;";
// Shown for an empty network name and a port of 0.
constexpr char kDefaultName[] = "KYR_WiFi_C1";
constexpr int kDefaultPort = 5008;

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Searches the table in order, so the first item with the code wins; a code that is not in the
// table gives -1, which clears the combo's selection.
int WifiEncryptionItem(int code)
{
    for (int i = 0; i < int(std::size(kWifiEncryptions)); ++i)
        if (kWifiEncryptions[i].code == code)
            return i;
    return -1;
}

QString WifiChannelText(int channel)
{
    // Example: channel 6 gives "2437MHz(Channel 6)", since 2407 + 5 × 6 = 2437.
    return QStringLiteral("%1MHz(Channel %2)").arg(2407 + 5 * channel).arg(channel);
}

int WifiChannelItem(int channel)
{
    // Channel 6 gives item 5, channels 12 and above give item 0, and 0 or below gives -1, which
    // means no selection.
    if (channel >= 12)
        return 0;
    return channel >= 1 ? channel - 1 : -1;
}

dig_wificonfig::dig_wificonfig(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::dig_wificonfig>()), m_pController(controller)
{
    ui->setupUi(this);
    SetUpDialogWindow(this);

    // Items follow table order, so an item index is also an index into kWifiEncryptions; the send
    // handler relies on this.
    for (const WifiEncryption &e : kWifiEncryptions)
        ui->lineEdit_Password->addItem(Utf8(e.text));
    // Item i holds channel i + 1, and the send handler adds the 1 back.
    for (int channel = 1; channel <= kWifiChannelCount; ++channel)
        ui->lineEdit_Channel->addItem(WifiChannelText(channel));

    ui->pushButto_wifi->setIcon(QIcon(Utf8(ResourcePaths::LinkWifi)));
    ui->pushButton_restart->setIcon(QIcon(Utf8(ResourcePaths::RestartModule)));
    ui->pushButton_factory->setIcon(QIcon(Utf8(ResourcePaths::FactoryReset)));
    m_pGroup = new QButtonGroup(this);
    // The group is exclusive, so checking one of the three buttons unchecks the others; idClicked
    // reports the ids 0 to 2.
    m_pGroup->setExclusive(true);
    m_pGroup->addButton(ui->pushButto_wifi, 0);
    m_pGroup->addButton(ui->pushButton_restart, 1);
    m_pGroup->addButton(ui->pushButton_factory, 2);
    ui->pushButto_wifi->setChecked(true);
    connect(m_pGroup, &QButtonGroup::idClicked, this, &dig_wificonfig::onGroupMemberClicked);

    ui->textEdit->setFocusPolicy(Qt::NoFocus);
    ui->lineEdit_address->setValidator(NewIpv4Validator(this));
    m_pWorker = WorkerOwner::overStatusLabel(this, ui->label_tishi);
}

// Returns false and starts nothing when there is no controller or the worker is busy. Otherwise
// the exchange receives the controller on the worker, and then receives its result code.
bool dig_wificonfig::runOnWorker(const char *label, std::function<int(JxKYRController *)> exchange,
                                 std::function<void(int)> then)
{
    if (!m_pController || m_pWorker->refuseWhileRunning(Utf8(kWorkerBusyText)))
        return false;
    JxKYRController *controller = m_pController;
    m_pWorker->run(
        controller, Utf8(label), [controller, exchange = std::move(exchange)] { return exchange(controller); },
        std::move(then));
    return true;
}

dig_wificonfig::~dig_wificonfig() = default;

dig_wificonfig *dig_wificonfig::open(JxKYRController *controller, QObject *context, std::function<void()> onChange)
{
    return OpenSettingsDialog<dig_wificonfig>(controller, &dig_wificonfig::KYRWIFIChange, context,
                                              std::move(onChange));
}

void dig_wificonfig::showRecord()
{
    // Needs a controller with an access-point record; each caller checks both first.
    const JxAPProperty &ap = *m_pController->ap;
    ui->lineEdit_name->setText(WStringToQString(ap.apssid));
    // A code without an item selects none: it is never written back as
    // another code the operator did not choose.
    ui->lineEdit_Password->setCurrentIndex(WifiEncryptionItem(ap.apsecret));
    ui->lineEdit_pass->setText(WStringToQString(ap.appassword));
    ui->lineEdit_Channel->setCurrentIndex(WifiChannelItem(ap.apchannel));
    ui->lineEdit_address->setText(WStringToQString(ap.apip));
    ui->lineEdit_port->setValue(ap.apport);
}

void dig_wificonfig::initPara()
{
    ui->label_tishi->clear();
    // Defaults replace what showRecord wrote, but only for an empty network name or a port of 0.
    if (m_pController && m_pController->ap) {
        showRecord();
        if (m_pController->ap->apssid.empty())
            ui->lineEdit_name->setText(Utf8(kDefaultName));
        if (m_pController->ap->apport == 0)
            ui->lineEdit_port->setValue(kDefaultPort);
    }
    initWifiDevice();
}

void dig_wificonfig::initWifiDevice()
{
    // The adapter list is filled only in WiFi communication mode; in any other mode the combo
    // stays as the form built it.
    if (!m_pController || m_pController->CommMode != KYR_COMM_WIFI)
        return;
    JxKYRController *controller = m_pController;
    // Passed the controller's current local address and a setter that stores a newly chosen one.
    FillAdapterList(ui->cmb_wifi_device, AdapterListKind::Wifi, controller->APLocalIP,
                    [controller](const std::wstring &ip) { return controller->SetAPLocalIP(ip); });
}

void dig_wificonfig::on_cmb_wifi_device_currentIndexChanged(int index)
{
    if (!m_pController)
        return;
    JxKYRController *controller = m_pController;
    // The getter and setter let ChooseAdapter read and change the controller's local address for
    // the chosen item.
    ChooseAdapter(
        ui->cmb_wifi_device, index, [controller] { return controller->APLocalIP; },
        [controller](const std::wstring &ip) { return controller->SetAPLocalIP(ip); });
}

void dig_wificonfig::onGroupMemberClicked(int) {}

void dig_wificonfig::showResult(bool ok, const QString &text)
{
    ui->label_tishi->setStyleSheet(Utf8(ok ? kOkStyle : kFailStyle));
    ui->label_tishi->setText(text);
}

void dig_wificonfig::on_pushButton_search_clicked()
{
    // m_bChanged is set even by a failed search, so closing still signals a possible change.
    runOnWorker("网络检索", [](JxKYRController *c) { return c->SearchWifiModule(); }, [this](int result) {
        m_bChanged = true;
        if (result != RC_OK) {
            showResult(false, Utf8("网络检索失败！"));
            return;
        }
        // A successful search can still leave no record; in that case the fields keep their text.
        if (m_pController->ap)
            showRecord();
        showResult(true, Utf8("网络检索成功！"));
    });
}

QString dig_wificonfig::refusedText() const
{
    // The name is checked before the password, so the first refused field picks the message; an
    // empty result means both fields pass.
    if (!IsWifiTextAllowed(QStringToWString(ui->lineEdit_name->text())))
        return Utf8("网络名称不能含有“,”、“=”或控制字符！");
    if (!IsWifiTextAllowed(QStringToWString(ui->lineEdit_pass->text())))
        return Utf8("密码不能含有“,”、“=”或控制字符！");
    return QString();
}

bool dig_wificonfig::acceptAnswerEnd()
{
    // Returns true at once when neither field holds the answer-end character; otherwise the
    // operator decides.
    const QChar end = QLatin1Char(kWifiAnswerEnd);
    if (!ui->lineEdit_name->text().contains(end) && !ui->lineEdit_pass->text().contains(end))
        return true;
    return AskConfirmation(this, Utf8(kNoticeTitle),
                           Utf8("网络名称或密码中含有大写字母“Z”：WiFi模块的应答在“Z”处结束，"
                                "之后网络检索将读不到完整的设置。\n确定发送吗？"));
}

void dig_wificonfig::on_pushButton_send_clicked()
{
    if (!m_pController)
        return;
    // A combo with no selection gives -1, and the send stops with a message.
    const int encryption = ui->lineEdit_Password->currentIndex();
    const int channel = ui->lineEdit_Channel->currentIndex();
    if (encryption < 0) {
        showResult(false, Utf8("请先选择加密方式！"));
        return;
    }
    if (channel < 0) {
        showResult(false, Utf8("请先选择无线信道！"));
        return;
    }
    // The character checks come before the answer-end question, so the operator is asked only
    // about fields that could actually be sent.
    const QString refused = refusedText();
    if (!refused.isEmpty()) {
        showResult(false, refused);
        return;
    }
    if (!acceptAnswerEnd()) {
        ui->label_tishi->clear();
        return;
    }

    // Every value is read from the widgets now and copied into the task. The encryption item is
    // turned back into its code, and the channel item back into its channel number.
    runOnWorker(
        "网络发送",
        [ssid = QStringToWString(ui->lineEdit_name->text()), secret = kWifiEncryptions[encryption].code,
         password = QStringToWString(ui->lineEdit_pass->text()), channel = channel + 1,
         address = QStringToWString(ui->lineEdit_address->text()),
         port = ui->lineEdit_port->value()](JxKYRController *c) {
            return c->SetWifiModule(ssid, secret, password, channel, address, port);
        },
        [this](int result) {
            // Any finished write, whether it succeeded or failed, marks the dialog as changed.
            m_bChanged = true;
            if (result == RC_OK)
                showResult(true, Utf8("网络发送成功！"));
            else if (result == RC_BAD_TEXT)   // the characters passed above: the command is too long
                showResult(false, Utf8("网络名称或密码过长，无法发送！"));
            else
                showResult(false, Utf8("网络发送失败！"));
        });
}

void dig_wificonfig::on_pushButton_version_clicked()
{
    // Filled on the worker, read in the GUI thread once the result is in.
    auto version = std::make_shared<WifiModuleVersion>();
    runOnWorker("查询WIFI固件版本", [version](JxKYRController *c) { return c->GetWifiVersion(*version); },
                [this, version](int result) {
                    if (result != RC_OK) {
                        showResult(false, Utf8("查询WIFI固件版本失败！"));
                        return;
                    }
                    // The module name shown here comes from the name field, not from the module's
                    // answer.
                    ui->textEdit->setText(Utf8("WiFi模块：") + ui->lineEdit_name->text());
                    ui->textEdit->append(Utf8("版本号：") + WStringToQString(version->text2));
                    showResult(true, Utf8("查询WIFI固件版本成功！"));
                });
}

void dig_wificonfig::on_pushButton_restart_clicked()
{
    runOnWorker("WIFI模块重启", [](JxKYRController *c) { return c->RestartWifiModule(); }, [this](int result) {
        // A restart leaves m_bChanged as it is, so by itself it causes no change signal at close.
        if (result == RC_OK)
            showResult(true, Utf8("WIFI模块重启成功！"));
        else
            showResult(false, Utf8("WIFI模块重启失败！"));
    });
}

void dig_wificonfig::on_pushButton_factory_clicked()
{
    if (!m_pController)
        return;
    // The busy check comes before the question, so a busy worker spares the operator the question;
    // runOnWorker checks again.
    if (m_pWorker->refuseWhileRunning(Utf8(kWorkerBusyText)))
        return;
    if (!AskConfirmation(this, Utf8(kNoticeTitle), Utf8("确定要将WIFI模块恢复出厂设置吗？")))
        return;
    runOnWorker("WIFI模块恢复出厂设置", [](JxKYRController *c) { return c->ResetWifiModule(); }, [this](int result) {
        if (result != RC_OK) {
            showResult(false, Utf8("WIFI模块恢复出厂设置失败！"));
            return;
        }
        const QString done = Utf8("WIFI模块恢复出厂设置成功！");
        // The success is reported twice: in a message box without a parent and in the status
        // label.
        ShowInformation(nullptr, done);
        showResult(true, done);
    });
}

void dig_wificonfig::closeEvent(QCloseEvent *event)
{
    if (m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    // Sends one signal per dialog, at close, after any search or write has finished.
    if (m_bChanged)
        emit KYRWIFIChange();
    event->accept();
}
