#pragma once
// The VGA correction form of a VGA source: position spin boxes, an automatic
// adjustment and save and cancel buttons. It sends nothing: 自动调整 and 保存
// tell the operator that VGA correction is done from the processor's own
// menu, 取消 closes the form. The processor's VGA ADC correction is an entry
// of the factory menu.

#include <QWidget>

#include <memory>

namespace Ui {
class Frm_vgacorrect;
}
class JxKYRController;

class Frm_vgacorrect : public QWidget
{
    Q_OBJECT

public:
    // The source id names the VGA source the form was opened for; only the
    // controller is kept.
    Frm_vgacorrect(JxKYRController *controller, int sourceId, QWidget *parent = nullptr);
    ~Frm_vgacorrect() override;

    // A new form without parent for the source, shown; it deletes itself
    // when closed.
    static Frm_vgacorrect *open(JxKYRController *controller, int sourceId);

    Ui::Frm_vgacorrect *form() const { return ui.get(); }

    // What 自动调整 and 保存 tell the operator (UTF-8).
    static const char kProcessorMenuText[];

private slots:
    void on_pushButton_zidong_clicked();
    void on_pushButton_save_clicked();
    void on_pushButton_cancel_clicked();

private:
    std::unique_ptr<Ui::Frm_vgacorrect> ui;
    JxKYRController *m_pController;
};
