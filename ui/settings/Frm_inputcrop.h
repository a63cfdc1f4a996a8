#pragma once
// The rectangle and name of one input crop: a part of an input source that
// windows can show instead of the whole source. The main window's source tree
// opens it for a crop it has just added (initCroppara(true)) or for an
// existing one (initCroppara(false)).
//
// The spin boxes carry no limits of their own: leaving a field clamps the
// pair it belongs to (X with the width, Y with the height) to the source's
// crop limits. Confirming sends the rectangle, and a changed name, to the
// processor; closing without confirming removes a new crop again. Every
// close reports through cropEdit, and a close with a changed name field also
// through cropNameEdit.

#include "JxCore/Records/JxKYRRanges.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace Ui {
class Frm_inputcrop;
}

class JxKYRController;
class WorkerOwner;

class Frm_inputcrop : public QWidget
{
    Q_OBJECT

public:
    // The controller is not owned and must outlive the dialog. Reads the
    // crop limits of the source once.
    Frm_inputcrop(JxKYRController *controller, int sourceId, int cropNumber, uint16_t cropIndex,
                  QWidget *parent = nullptr);
    ~Frm_inputcrop() override;

    // Fills the fields from the crop record; isNew: the crop was just added
    // and is removed again unless confirmed.
    void initCroppara(bool isNew);

    Ui::Frm_inputcrop *form() const { return ui; }
    CropRange_Info limits() const { return m_range; }
    // The crop's write (and a new crop's removal on cancel) runs on its
    // worker; the dialog closes with the result.
    WorkerOwner *workerOwner() const { return m_pWorker; }

signals:
    // ok: confirmed and the processor took the rectangle.
    void cropEdit(bool ok);
    // Closed without confirming: nothing was edited (a new crop was
    // removed again), so there is no result to tell.
    void cropCancelled();
    // The name field differs from the name shown at loading: cropOk as for
    // cropEdit, nameOk: the processor took the new name.
    void cropNameEdit(bool cropOk, bool nameOk);
    // The rectangle went through, the name field is unchanged, and the
    // name-list step of the edit failed (its result).
    void nameListFailed(int result);
    // The operator kept the processor's name file: the name typed (name) was
    // not sent; the crop keeps the name the processor holds. Follows
    // cropEdit.
    void nameNotSaved(const QString &name);

private slots:
    void on_pushButto_comfire_clicked();
    void on_pushButton_cancel_clicked();
    void on_spinBox_X_editingFinished();
    void on_spinBox_Y_editingFinished();
    void on_spinBox_width_editingFinished();
    void on_spinBox_height_editingFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // One axis: read the pair, clamp it, write both back.
    void clampPair(class QSpinBox *position, class QSpinBox *size,
                   void (*clamp)(CropRange_Info, uint16_t &, uint16_t &));

    Ui::Frm_inputcrop *ui;
    JxKYRController *m_pController;
    CropRange_Info m_range;
    uint16_t m_nCropIndex;
    int m_nCropNumber;
    int m_nSourceId;
    bool m_bNew = true;
    bool m_bReported = false;
    // The confirm sent the rectangle and the processor answered.
    bool m_bConfirmed = false;
    int m_nCropResult = 1;
    int m_nNameResult = 1;
    int m_nNameListResult = 0;
    QString m_strShownName;
    // The name typed when the operator kept the processor's name file.
    std::optional<QString> m_nameNotSaved;
    WorkerOwner *m_pWorker = nullptr;
};
