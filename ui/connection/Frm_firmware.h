#pragma once
// The firmware upgrade dialog: pick a firmware file, see the model, version
// and build time it carries (refused when made for another model), query the
// versions of the firmware parts running in the processor, and upgrade the
// processor from the file on the worker thread.

#include "JxCore/JxKYRController.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class Frm_firmware;
}
class QCloseEvent;
class WorkerOwner;

// How the version list names a part ("MCU: ", "DSP: " or "DSP1: " ...);
// empty for numbers beyond the known parts. dsp2 and fpga2 are the flags a
// query sets when the processor has a second DSP or a second FPGA.
QString FirmwarePartName(uint32_t part, bool dsp2, bool fpga2);
// The version list below the two header lines: a block of name, version and
// firmware area per part that answered, "<name>未知" for a part that did not.
QString FirmwareVersionBody(const FirmwareVersionMap &versions, bool dsp2, bool fpga2);
// A fixed-width text field of the file header (8-bit code page), up to the
// zero bytes that pad it.
QString FirmwareHeaderText(const char *bytes, size_t width);

class Frm_firmware : public QWidget
{
    Q_OBJECT

public:
    explicit Frm_firmware(JxKYRController *controller, QWidget *parent = nullptr);
    ~Frm_firmware() override;

    Ui::Frm_firmware *form() const { return ui.get(); }
    WorkerOwner *workerOwner() const { return m_pWorker; }

public slots:
    void initPrompt(bool showProgress, const QString &text);

private slots:
    void on_pushButton_query_clicked();
    void on_pushButton_update_clicked();
    void on_pushButton_cancel_clicked();
    void slot_label_file();
    void slotTimeout();
    void threadResults(ushort sendtype, int result);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void clearHeaderFields();

    std::unique_ptr<Ui::Frm_firmware> ui;
    JxKYRController *m_pController;
    WorkerOwner *m_pWorker = nullptr;
    // Set by a version query when the processor has a second DSP, and a
    // second FPGA or card; never cleared.
    bool m_bDSP2 = false;
    bool m_bFPGA2 = false;
    QString m_strFileName;
    // Result of the last file check; nothing is sent before one passed.
    int m_nCheckResult = 1;
};
