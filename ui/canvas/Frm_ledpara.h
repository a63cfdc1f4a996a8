#pragma once
// The LED screen size dialog of models with one output: the operator sets
// the screen's width and height, the controller normalises each value, and
// the screen parameters go to the processor on a worker. After a successful
// send on a model with window layouts the dialog hands over to the layout
// editor. Leaving without a send restores the parameters as they were.

#include <QWidget>

#include <memory>

namespace Ui {
class Frm_ledpara;
}

class JxKYRController;
class LedScreenEdit;

class Frm_ledpara : public QWidget
{
    Q_OBJECT

public:
    explicit Frm_ledpara(JxKYRController *controller, QWidget *parent = nullptr);
    ~Frm_ledpara() override;

    // Called by the opener right after construction, before show().
    void initLedPara();

    Ui::Frm_ledpara *form() const { return ui; }
    LedScreenEdit *edit() const { return m_pEdit; }

signals:
    void KYRledChange(int result, bool bcancel);
    void stopPainter(bool stop);
    void KYRledwinChange(int result, bool bcancel);

public slots:
    void on_pushButton_confirm_clicked();
    void on_pushButton_cancel_clicked();
    void on_spinBox_width_editingFinished();
    void on_spinBox_height_editingFinished();
    void threadResults(ushort sendtype, int result);
    void slotTimeout();
    void KYRledwinChangeSlot(int result, bool bcancel);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::Frm_ledpara *ui;
    JxKYRController *m_pController;
    LedScreenEdit *m_pEdit;
};
