#include "ui/settings/GrabWidgetScreen.h"

#include "ui/connection/DialogFrame.h"

#include "ui_GrabWidgetScreen.h"

GrabWidgetScreen::GrabWidgetScreen(const QPixmap &picture, QWidget *parent)
    : QWidget(parent), ui(new Ui::GrabWidgetScreen)
{
    ui->setupUi(this);
    setWindowTitle(QString::fromUtf8("画面参数"));
    SetUpMaintenanceWindow(this);
    if (!picture.isNull())
        ui->label->setPixmap(picture.scaled(ui->label->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

GrabWidgetScreen::~GrabWidgetScreen()
{
    delete ui;
}
