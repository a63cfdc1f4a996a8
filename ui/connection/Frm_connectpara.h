#pragma once
// The connection settings dialog: how the program reaches the processor of
// the project's current controller (serial port, network by UDP broadcast or
// fixed IP, the processor's WiFi module), and the connect itself on the
// worker thread.
//
// Every edit goes straight into the controller through its connection
// setters. The processor stays connected as long as the settings are those
// of the connection in use: looking at another page and back changes
// nothing, while a setting left changed clears the connected flag (and the
// main window then says so). The connect may
// replace the project's current controller by one of another family: the
// progress poll reads the project's current controller at every tick and the
// result takes it again, so the dialog never reads a replaced one. The main
// window frees replaced controllers once it has rebuilt its views
// (KYRConnectedChange).
//
// The serial ports and the local adapters come from replaceable services
// (SerialPorts.h, ConnectionInputs.h). "IP配置" and "WIFI设置" open the device
// network and WiFi module dialogs; a change there shows here again.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Ui {
class Frm_connectpara;
}

class JxKYRController;
class JxKYRProject;
class QButtonGroup;
class QCloseEvent;
class QImageLabel;
class WorkerOwner;

// The settings that make the link to a processor, those of its
// communication mode only.
struct LinkSettings
{
    uint16_t commMode = 0;
    uint16_t netMode = 0;
    std::wstring localIp;
    std::wstring address;   // serial port, device IP or WiFi module IP
    int port = 0;

    bool operator==(const LinkSettings &other) const
    {
        return commMode == other.commMode && netMode == other.netMode && localIp == other.localIp &&
               address == other.address && port == other.port;
    }
    bool operator!=(const LinkSettings &other) const { return !(*this == other); }
};
LinkSettings LinkSettingsOf(const JxKYRController &controller);

class Frm_connectpara : public QWidget
{
    Q_OBJECT

public:
    Frm_connectpara(JxKYRController *controller, JxKYRProject *project, QWidget *parent = nullptr);
    ~Frm_connectpara() override;

    // Shows the stored settings.
    void initPara();
    // Asked as the dialog closes while connected, before it saves the
    // project: false, and it saves nothing (a program that runs unguarded
    // writes nothing into its folder, and the answer has said so). Unset:
    // it saves.
    void setSavesProject(std::function<bool()> saves) { m_savesProject = std::move(saves); }
    // Told after the close's save wrote the project whole.
    void setProjectSaved(std::function<void()> saved) { m_projectSaved = std::move(saved); }

    Ui::Frm_connectpara *form() const { return ui; }
    QButtonGroup *modeGroup() const { return m_pModeGroup; }
    QImageLabel *modeIcon(int mode) const { return mode >= 0 && mode < 3 ? m_pModeIcons[mode] : nullptr; }
    WorkerOwner *workerOwner() const { return m_pWorker; }
    bool isShownConnected() const { return m_bConnected; }

signals:
    void KYRConnectedChange();
    // The processor is not connected any more, for the reason why says (a
    // connect that failed, settings left changed at the close).
    void KYRDisconnected(const QString &why);
    void stopPainter(bool stop);

public slots:
    void onGroupMemberClicked(int num);
    void on_radioButton_danji_clicked(bool checked);
    void on_radioButton_IP_clicked(bool checked);
    void on_pushButton_IP_clicked();
    void on_pushButton_connect_clicked();
    void on_pushButton_WIFI_clicked();
    void KYRNetChange();
    void KYRWIFIChange();
    void on_cmb_serialcom_currentTextChanged(const QString &text);
    void on_edt_wifi_ip_editingFinished();
    void on_edt_wifi_port_editingFinished();
    void on_edt_net_ip_editingFinished();
    void on_edt_net_port_editingFinished();
    void on_cmb_net_device_currentIndexChanged(int index);
    void on_cmb_wifi_device_currentIndexChanged(int index);
    void slotTimeout();
    void initPrompt(bool showProgress, const QString &text);
    void threadResults(ushort sendtype, int result);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initModeIcons();
    void showConnectState();
    void initSerialPort();
    void initNetPage();
    void initNetDevice();
    void initWifiDevice();
    // The controller the dialog edits, never null while the project has one.
    JxKYRController *controller() const { return m_pController; }
    // The connected flag follows the settings: set again when they are back
    // to those of the connection in use, clear while they differ.
    void settleConnected(JxKYRController *current);
    // The project saved as the dialog closes while connected; a failure is shown.
    void saveProject();

    Ui::Frm_connectpara *ui;
    QButtonGroup *m_pModeGroup = nullptr;
    QImageLabel *m_pModeIcons[3] = {nullptr, nullptr, nullptr};
    bool m_bConnected = false;
    std::function<bool()> m_savesProject;
    std::function<void()> m_projectSaved;
    JxKYRController *m_pController = nullptr;
    JxKYRProject *m_pProject = nullptr;
    // The worker, its poll timer and the owner pattern.
    WorkerOwner *m_pWorker = nullptr;
    // The settings of the connection in use; none while not connected.
    std::optional<LinkSettings> m_inUse;
    // The main window has been told that the processor is not connected.
    bool m_bToldDisconnected = false;
    // The last network and WiFi module dialogs opened from here (they delete
    // themselves when closed).
    QPointer<QWidget> m_pNetDialog;
    QPointer<QWidget> m_pWifiDialog;
};
