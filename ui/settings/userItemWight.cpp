/*
 * Fills one list row's form: setNum writes the number as decimal text and setText writes the name,
 * each into its own label.
 */
#include "ui/settings/userItemWight.h"

#include "ui_userItemWight.h"

userItemWight::userItemWight(QWidget *parent) : QWidget(parent), ui(new Ui::userItemWight)
{
    ui->setupUi(this);
}

userItemWight::~userItemWight()
{
    delete ui;
}

void userItemWight::setNum(int number)
{
    ui->labelid->setText(QString::number(number));
}

void userItemWight::setText(QString name)
{
    ui->label_name->setText(name);
}
