#include "ui/connection/Frm_demomode.h"

#include "ui/dialogs/DialogWindow.h"

#include "ui_Frm_demomode.h"

#include <QPushButton>

Frm_demomode::Frm_demomode(QWidget *parent) : QWidget(parent), ui(new Ui::Frm_demomode)
{
    ui->setupUi(this);
    SetUpDialogWindow(this);
    // A cancel that did nothing would leave the modal form standing.
    connect(ui->pushButton_2, &QPushButton::clicked, this, &QWidget::close);
}

Frm_demomode::~Frm_demomode()
{
    delete ui;
}
