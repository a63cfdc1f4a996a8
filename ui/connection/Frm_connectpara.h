#pragma once
// The connection settings dialog: how the program reaches the processor of
// the project's current controller (serial port, network by UDP broadcast or
// fixed IP, the processor's WiFi module), and the connect itself on the
// worker thread.
//
// Every edit goes straight into the controller through its connection
// setters; a changed value clears the connected flag. The connect may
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

namespace Ui {
class Frm_connectpara;
}

class JxKYRController;
class JxKYRProject;
class QButtonGroup;
class QCloseEvent;
class QImageLabel;
class WorkerOwner;

class Frm_connectpara : public QWidget
{
    Q_OBJECT

public:
    Frm_connectpara(JxKYRController *controller, JxKYRProject *project, QWidget *parent = nullptr);
    ~Frm_connectpara() override;

    // Shows the stored settings.
    void initPara();

    Ui::Frm_connectpara *form() const { return ui; }
    QButtonGroup *modeGroup() const { return m_pModeGroup; }
    QImageLabel *modeIcon(int mode) const { return mode >= 0 && mode < 3 ? m_pModeIcons[mode] : nullptr; }
    WorkerOwner *workerOwner() const { return m_pWorker; }
    bool isShownConnected() const { return m_bConnected; }

signals:
    void KYRConnectedChange();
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

    Ui::Frm_connectpara *ui;
    QButtonGroup *m_pModeGroup = nullptr;
    QImageLabel *m_pModeIcons[3] = {nullptr, nullptr, nullptr};
    bool m_bConnected = false;
    JxKYRController *m_pController = nullptr;
    JxKYRProject *m_pProject = nullptr;
    // The worker, its poll timer and the owner pattern.
    WorkerOwner *m_pWorker = nullptr;
    // The current controller when the connect started: only compared, never
    // read (the connect may have replaced it).
    const void *m_pControllerAtStart = nullptr;
    // The last network and WiFi module dialogs opened from here (they delete
    // themselves when closed).
    QPointer<QWidget> m_pNetDialog;
    QPointer<QWidget> m_pWifiDialog;
};
