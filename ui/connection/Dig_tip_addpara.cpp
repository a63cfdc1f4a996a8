/*
 * Shows the load-configuration question with its picture and turns each button into one signal
 * followed by close.
 */
#include "ui/connection/Dig_tip_addpara.h"

#include "ui/common/ResourcePaths.h"
#include "ui/dialogs/DialogWindow.h"

#include "ui_Dig_tip_addpara.h"

#include <QPixmap>

Dig_tip_addpara::Dig_tip_addpara(QWidget *parent) : QDialog(parent), ui(new Ui::Dig_tip_addpara)
{
    ui->setupUi(this);
    // The picture is scaled to the label's size from the form.
    ui->label->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::LoadConfig)).scaled(ui->label->size()));
    SetUpDialogWindow(this);
}

Dig_tip_addpara::~Dig_tip_addpara()
{
    delete ui;
}

void Dig_tip_addpara::on_pushButton_confire_clicked()
{
    // Emitted before close, so the asker's slots run while the prompt still exists.
    emit comfireparaSignal();
    close();
}

void Dig_tip_addpara::on_pushButton_2_clicked()
{
    emit cancelparaSignal();
    close();
}
