#include "ui/canvas/WinReset.h"

#include "ui/canvas/ScreenEditorFrame.h"

#include "ui_WinReset.h"

WinReset::WinReset(QWidget *parent) : QWidget(parent), ui(new Ui::WinReset)
{
    ui->setupUi(this);
    SetUpEditorWindow(this);
}

WinReset::~WinReset()
{
    delete ui;
}

void WinReset::on_pushButton_save_clicked()
{
    emit ResetWindowLayout();
    close();
}

void WinReset::on_pushButton_cancel_clicked()
{
    close();
}
