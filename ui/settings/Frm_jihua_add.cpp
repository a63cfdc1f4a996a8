/*
 * Builds the add-task form: two switch-image buttons on the status frame and the output-control
 * page, and an exclusive group of four page buttons. Each click slot passes a fixed id to
 * showPage, and that id is used both as the group's button id and as the stacked widget's page
 * index. The form opens on page 2, device output.
 */
#include "ui/settings/Frm_jihua_add.h"

#include "ui/common/ResourcePaths.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/settings/ScheduleWidgets.h"

#include "ui_Frm_jihua_add.h"

#include <QButtonGroup>

Frm_jihua_add::Frm_jihua_add(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::Frm_jihua_add>())
{
    ui->setupUi(this);
    SetUpDialogWindow(this);

    ScheduleImageButton(ui->frame, {107, 20, 100, 17}, {174, 21, 33, 16}, {107, 20, 52, 17},
                        ResourcePaths::SwitchOn, QString::fromUtf8("任务状态"));
    ScheduleImageButton(ui->page_outcontrol, {20, 24, 120, 17}, {107, 25, 33, 16}, {20, 24, 82, 17},
                        ResourcePaths::SwitchOn, QString::fromUtf8("设备输出控制:"));

    // The group is parented to the form, so Qt deletes it with the form. Ids 0–3 must stay equal
    // to the page indices, because showPage looks up the button and the page with one number.
    m_pGroup = new QButtonGroup(this);
    m_pGroup->setExclusive(true);
    m_pGroup->addButton(ui->btn_usermode, 0);
    m_pGroup->addButton(ui->btn_singalmode, 1);
    m_pGroup->addButton(ui->btn_deviceout, 2);
    m_pGroup->addButton(ui->btn_listtimer, 3);
    ui->stackedWidget->setCurrentIndex(2);
}

Frm_jihua_add::~Frm_jihua_add() = default;

void Frm_jihua_add::showPage(int page)
{
    m_pGroup->button(page)->setCheckable(true);
    ui->stackedWidget->setCurrentIndex(page);
}

void Frm_jihua_add::on_btn_usermode_clicked()
{
    showPage(0);
}

void Frm_jihua_add::on_btn_singalmode_clicked()
{
    showPage(1);
}

void Frm_jihua_add::on_btn_deviceout_clicked()
{
    showPage(2);
}

void Frm_jihua_add::on_btn_listtimer_clicked()
{
    showPage(3);
}
