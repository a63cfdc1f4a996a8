#pragma once
// The device network dialog: reads and sets the processor's own Ethernet
// settings (IP address, subnet mask, gateway, TCP port) through the
// controller's network record.
//
// The settings are written by broadcast, so every processor on the segment
// with the controller's device address takes them. A write is therefore
// allowed only after a search in this dialog found the processor, and only
// after the operator confirmed the address they will all take.

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class dig_ipconfig;
}
class JxKYRController;
class WorkerOwner;

class dig_ipconfig : public QWidget
{
    Q_OBJECT

public:
    explicit dig_ipconfig(JxKYRController *controller, QWidget *parent = nullptr);
    ~dig_ipconfig() override;

    // What the connection dialog's "IP配置" button does: a new dialog on the
    // controller, without parent, filled and shown; onChange runs (in
    // context) after every successful search or write.
    static dig_ipconfig *open(JxKYRController *controller, QObject *context, std::function<void()> onChange);

    Ui::dig_ipconfig *form() const { return ui.get(); }
    // The search and the write run on its worker.
    WorkerOwner *workerOwner() const { return m_pWorker; }

    // Shows the network record; the opener calls it once after construction.
    void initPara();

signals:
    void KYRNetChange();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_ser_clicked();
    void on_pushButton_send_clicked();

private:
    void showResult(bool ok, const char *text);
    void showRecord();

    std::unique_ptr<Ui::dig_ipconfig> ui;
    JxKYRController *m_pController;
    bool m_bSearched = false;   // a search in this dialog found the processor
    WorkerOwner *m_pWorker = nullptr;
};
