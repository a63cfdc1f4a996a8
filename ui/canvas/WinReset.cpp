#include "ui/canvas/WinReset.h"

#include "ui_WinReset.h"

WinReset::WinReset(QWidget *parent) : QWidget(parent), ui(new Ui::WinReset)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint & ~Qt::WindowMaximizeButtonHint &
                   ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());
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
