#include "ui/connection/Frm_demomode.h"

#include "ui/connection/DialogFrame.h"

#include "ui_Frm_demomode.h"

Frm_demomode::Frm_demomode(QWidget *parent) : QWidget(parent), ui(new Ui::Frm_demomode)
{
    ui->setupUi(this);
    SetUpMaintenanceWindow(this);
}

Frm_demomode::~Frm_demomode()
{
    delete ui;
}
