/*
 * A confirmation window: saving emits ResetWindowLayout and then closes, while cancelling only
 * closes.
 */
#include "ui/canvas/WinReset.h"

#include "ui/dialogs/DialogWindow.h"

#include "ui_WinReset.h"

WinReset::WinReset(QWidget *parent) : QWidget(parent), ui(new Ui::WinReset)
{
    ui->setupUi(this);
    SetUpDialogWindow(this, DialogTitleBar::OwnFlags);
}

WinReset::~WinReset()
{
    delete ui;
}

void WinReset::on_pushButton_save_clicked()
{
    // The signal goes out before close(), so its receivers run while this window is still open.
    emit ResetWindowLayout();
    close();
}

void WinReset::on_pushButton_cancel_clicked()
{
    close();
}
