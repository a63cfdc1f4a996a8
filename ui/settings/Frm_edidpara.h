#pragma once
// The EDID timing one input announces: width, height and field frequency.
// The main window's source tree opens it for the selected source; the combo
// box switches to any other source of the processor.
//
// The three values stay inside the limits of the source's input type and
// inside its pixel-clock budget: leaving any of the fields clamps all three
// (ClampEDIDTiming). Saving writes them into the source record, sends them
// and closes; the outcome is shown either way, and after a refusal the
// record keeps the values it had.

#include "JxCore/Records/JxKYRRanges.h"

#include <QWidget>

#include <cstdint>
#include <vector>

namespace Ui {
class Frm_edidpara;
}

class JxKYRController;
class WorkerOwner;

class Frm_edidpara : public QWidget
{
    Q_OBJECT

public:
    // The controller is not owned and must outlive the dialog.
    Frm_edidpara(JxKYRController *controller, int sourceId, int sourceType, QWidget *parent = nullptr);
    ~Frm_edidpara() override;

    // Lists the sources, selects the one given to the constructor and loads
    // its limits and values.
    void initEdidpara();

    Ui::Frm_edidpara *form() const { return ui; }
    EDIDRange_Info limits() const { return m_range; }
    int sourceId() const { return m_nSourceId; }
    // The save runs on its worker; the dialog closes with the result.
    WorkerOwner *workerOwner() const { return m_pWorker; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_cancel_clicked();
    void on_comboBox_activated(int index);
    void on_spinBox_width_editingFinished();
    void on_spinBox_height_editingFinished();
    void on_spinBox_freq_editingFinished();

private:
    // Reads limits and levels for the current source type; false when the
    // type has no EDID (nothing else changes then).
    bool loadLimits();
    // The spin boxes' ranges from the limits.
    void applyRanges();
    // The source's stored values into the spin boxes, the frequency maximum
    // from the levels.
    void loadValues();
    void normalise();

    Ui::Frm_edidpara *ui;
    JxKYRController *m_pController;
    EDIDRange_Info m_range;
    std::vector<EDIDLevel_Info> m_levels;
    int m_nSourceId;
    int m_nSourceType;
    WorkerOwner *m_pWorker = nullptr;
};
