#pragma once
// Adds a window (layer) on the LED screen or changes an existing one: its
// name, position and size in LED pixels. The values are kept inside the
// screen by the window limits while the operator types and again when the
// dialog confirms; the window goes to the processor in one operation and the
// result is reported to the opener by a signal.

#include "JxCore/Records/JxKYRRanges.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace Ui {
class Frm_addpic;
}

class JxKYRController;
class JxKYRWindow;
class QSpinBox;
class WorkerOwner;

class Frm_addpic : public QWidget
{
    Q_OBJECT

public:
    // The window index must be a window of the controller's current
    // parameters (the opener makes sure).
    Frm_addpic(JxKYRController *controller, int windowIndex, QWidget *parent = nullptr);
    ~Frm_addpic() override;

    // Called by the opener after construction and before show(); sets the
    // title ("新增画面", or "编辑画面：" and the window number), the name and
    // the rectangle.
    void initWinPara(bool isNew);

    Ui::Frm_addpic *form() const { return ui; }
    // The add or edit runs on its worker; the dialog closes with the result.
    WorkerOwner *workerOwner() const { return m_pWorker; }

signals:
    void sendWinData(bool ok);
    void winEdit(bool ok);
    void winNameEdit(bool ok, bool nameOk);
    // An edit that went through whose name-list step failed (the result).
    void nameListFailed(int result);
    // The operator kept the processor's name file: the name typed (name) was
    // not sent; the window keeps the name the processor holds. Follows the
    // edit's own signal.
    void nameNotSaved(const QString &name);

public slots:
    void on_pushButton_cancel_clicked();
    void on_pushButton_cpmfire_clicked();
    void on_spb_x_editingFinished();
    void on_spb_y_editingFinished();
    void on_spb_w_editingFinished();
    void on_spb_h_editingFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    using Clamp = void (*)(WinRange_Info, uint16_t &, uint16_t &);
    // Reads the position and size of one axis from their spin boxes, clamps
    // them and shows the result.
    void clampAxis(QSpinBox *position, QSpinBox *size, uint16_t &pos, uint16_t &len, Clamp clamp);
    void confirmNew(bool nameChanged, const JxKYRWindow &before);
    void confirmEdit(bool nameChanged, const JxKYRWindow &before);
    // After a rename the processor did not take (nameResult not 0): the
    // window's record keeps the name before it.
    void keepProcessorsName(int nameResult, const JxKYRWindow &before);
    // After a rename that found the processor's name file to be no list:
    // that file and the name kept off the processor are told.
    void tellNameFileFound(int nameResult);

    Ui::Frm_addpic *ui;
    JxKYRController *m_pController;
    int m_nWinIndex;
    WinRange m_range;
    uint16_t m_nX = 0;
    uint16_t m_nW = 0;
    uint16_t m_nY = 0;
    uint16_t m_nH = 0;
    bool m_bNew = false;
    QString m_strShownName;
    // The name typed when the operator kept the processor's name file.
    std::optional<QString> m_nameNotSaved;
    int m_nAddResult = 1;
    int m_nEditResult = 1;
    WorkerOwner *m_pWorker = nullptr;
};
