/*
 * Sets up the form; Qt::Popup makes it close on an outside click.
 */
#include "ui/connection/dig_deviceslist.h"

#include "ui_dig_deviceslist.h"

dig_deviceslist::dig_deviceslist(QWidget *parent) : QDialog(parent), ui(new Ui::dig_deviceslist)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
}

dig_deviceslist::~dig_deviceslist()
{
    delete ui;
}
