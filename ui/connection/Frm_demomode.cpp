#include "ui/connection/Frm_demomode.h"

#include "ui/connection/PromptWindow.h"

#include "ui_Frm_demomode.h"

Frm_demomode::Frm_demomode(QWidget *parent) : QWidget(parent), ui(new Ui::Frm_demomode)
{
    ui->setupUi(this);
    SetUpPromptWindow(this, false);
}

Frm_demomode::~Frm_demomode()
{
    delete ui;
}
