#include "ui/settings/Frm_vgacorrect.h"

#include "ui/connection/DialogFrame.h"

#include "ui_Frm_vgacorrect.h"

Frm_vgacorrect::Frm_vgacorrect(JxKYRController *controller, int, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::Frm_vgacorrect>()), m_pController(controller)
{
    ui->setupUi(this);
    SetUpMaintenanceWindow(this);
}

Frm_vgacorrect::~Frm_vgacorrect() = default;

Frm_vgacorrect *Frm_vgacorrect::open(JxKYRController *controller, int sourceId)
{
    auto *form = new Frm_vgacorrect(controller, sourceId, nullptr);
    form->show();
    return form;
}

// The buttons are placeholders of the form; nothing is read or sent.
void Frm_vgacorrect::on_pushButton_zidong_clicked() {}
void Frm_vgacorrect::on_pushButton_save_clicked() {}
void Frm_vgacorrect::on_pushButton_cancel_clicked() {}
