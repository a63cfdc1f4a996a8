#pragma once
// The WiFi module dialog: shows and sets the access point the processor's
// WiFi module offers (name, encryption, password, channel, IP address,
// port), reads the module's version, restarts it and restores its factory
// settings. Every command goes to the module by broadcast over the WiFi
// link, whatever communication mode the controller is in.
//
// What is written is what is shown: the channel goes out as the channel
// number shown (item index + 1, the numbering the module reports), an
// encryption code the dialog does not know must be chosen before a write,
// and a name or password that would break the module's command is refused
// before anything is sent. The password field is masked.

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class dig_wificonfig;
}
class JxKYRController;
class QButtonGroup;
class QCloseEvent;
class WorkerOwner;

// Encryption codes of the access point and their items, in item order.
struct WifiEncryption
{
    int code;
    const char *text;
};
constexpr WifiEncryption kWifiEncryptions[] = {
    {0, "OPEN"},
    {2, "WPA_PSK"},
    {3, "WPA2_PSK"},
    {4, "WPA_WPA2_PSK"},
};
// The item of an encryption code; -1 for a code without one.
int WifiEncryptionItem(int code);
// Channels 1 to 11, 5 MHz apart from 2412 MHz.
constexpr int kWifiChannelCount = 11;
QString WifiChannelText(int channel);
// The channel item of a stored channel: channel - 1 for 1 to 11, item 0 from
// 12 on, none (-1) below 1.
int WifiChannelItem(int channel);

class dig_wificonfig : public QWidget
{
    Q_OBJECT

public:
    explicit dig_wificonfig(JxKYRController *controller, QWidget *parent = nullptr);
    ~dig_wificonfig() override;

    // What the connection dialog's "WIFI设置" button does: a new dialog on
    // the controller, without parent, filled and shown; onChange runs (in
    // context) when it closes after a query or a write.
    static dig_wificonfig *open(JxKYRController *controller, QObject *context, std::function<void()> onChange);

    Ui::dig_wificonfig *form() const { return ui.get(); }
    WorkerOwner *workerOwner() const { return m_pWorker; }

    // Fills the form from the access-point record; the opener calls it once.
    void initPara();
    // The local WiFi adapters (only in the WiFi module mode).
    void initWifiDevice();

signals:
    void KYRWIFIChange();

private slots:
    void onGroupMemberClicked(int id);
    void on_pushButton_search_clicked();
    void on_pushButton_send_clicked();
    void on_pushButton_version_clicked();
    void on_pushButton_restart_clicked();
    void on_pushButton_factory_clicked();
    void on_cmb_wifi_device_currentIndexChanged(int index);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showRecord();
    void showResult(bool ok, const QString &text);
    // One exchange with the module on the worker; then(result) shows it.
    bool runOnWorker(const char *label, std::function<int(JxKYRController *)> exchange,
                     std::function<void(int)> then);
    // Why the name and password cannot be sent (empty when they can), and
    // whether the operator agreed to a "Z" in them.
    QString refusedText() const;
    bool acceptAnswerEnd();

    std::unique_ptr<Ui::dig_wificonfig> ui;
    JxKYRController *m_pController;
    QButtonGroup *m_pGroup = nullptr;
    bool m_bChanged = false;   // a query or write ran (whatever its result)
    WorkerOwner *m_pWorker = nullptr;   // runs every exchange with the module
};
