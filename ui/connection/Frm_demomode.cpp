#include "ui/connection/Frm_demomode.h"

#include "ui/connection/DialogFrame.h"

#include "ui_Frm_demomode.h"

#include <QPushButton>

Frm_demomode::Frm_demomode(QWidget *parent) : QWidget(parent), ui(new Ui::Frm_demomode)
{
    ui->setupUi(this);
    SetUpMaintenanceWindow(this);
    // A cancel that did nothing would leave the modal form standing.
    connect(ui->pushButton_2, &QPushButton::clicked, this, &QWidget::close);
}

Frm_demomode::~Frm_demomode()
{
    delete ui;
}
