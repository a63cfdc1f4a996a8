/*
 * Builds the add-entry form from its designer layout and applies the shared dialog-window setup.
 */
#include "ui/settings/Frm_dingshi_add.h"

#include "ui/dialogs/DialogWindow.h"

#include "ui_Frm_dingshi_add.h"

Frm_dingshi_add::Frm_dingshi_add(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::Frm_dingshi_add>())
{
    ui->setupUi(this);
    SetUpDialogWindow(this);
}

Frm_dingshi_add::~Frm_dingshi_add() = default;
