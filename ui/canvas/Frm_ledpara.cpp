/*
 * Wraps a LedScreenEdit around the one-output size form: the form only holds the two spin boxes,
 * and each slot forwards to the edit, which normalises, sends, polls and closes. setupUi must run
 * before the edit is built, because the edit is given the form's progress button and prompt label.
 */
#include "ui/canvas/Frm_ledpara.h"

#include "JxCore/Records/JxKYRParameter.h"
#include "ui/canvas/LedScreenEdit.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_Frm_ledpara.h"

#include <QCloseEvent>
#include <QSignalBlocker>

Frm_ledpara::Frm_ledpara(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(new Ui::Frm_ledpara), m_pController(controller)
{
    ui->setupUi(this);
    SetUpDialogWindow(this, DialogTitleBar::OwnFlags);
    setWindowTitle(QString::fromUtf8("屏参设置"));

    m_pEdit = new LedScreenEdit(this, controller, ui->pb_update, ui->label_tishi, QString());
    connect(m_pEdit, &LedScreenEdit::KYRledChange, this, &Frm_ledpara::KYRledChange);
    connect(m_pEdit, &LedScreenEdit::KYRledwinChange, this, &Frm_ledpara::KYRledwinChange);
    connect(m_pEdit, &LedScreenEdit::stopPainter, this, &Frm_ledpara::stopPainter);
    ui->pb_update->hide();
}

Frm_ledpara::~Frm_ledpara()
{
    delete ui;
}

void Frm_ledpara::initLedPara()
{
    m_pEdit->begin();
    const LEDRange &range = m_pEdit->range();
    // The ranges are set before the values, so QSpinBox clamps a record value that lies outside
    // them: with Max_Width 3840 and LED_W 4096, the box shows 3840.
    ui->spinBox_width->setRange(range.Range_LED_W_Min, range.Max_Width);
    ui->spinBox_height->setRange(range.Range_LED_H_Min, range.Max_Height);
    if (const JxKYRModeParas *paras = m_pEdit->paras()) {
        // The blockers keep these programmatic sets from emitting valueChanged, and they end at
        // the closing brace.
        const QSignalBlocker blockWidth(ui->spinBox_width);
        const QSignalBlocker blockHeight(ui->spinBox_height);
        ui->spinBox_width->setSingleStep(range.Range_LED_W_Increment);
        ui->spinBox_width->setValue(paras->LED_W);
        ui->spinBox_height->setSingleStep(range.Range_LED_H_Increment);
        ui->spinBox_height->setValue(paras->LED_H);
    }
    // Integer division drops the remainder below ten thousand: a Max_Area of 2,655,360 is shown as
    // "265万".
    ui->label_5->setText(QString::fromUtf8("屏宽<= ") + QString::number(range.Max_Width) + QStringLiteral(" ;") +
                         QString::fromUtf8("屏高<= ") + QString::number(range.Max_Height) + QStringLiteral("; ") +
                         QString::fromUtf8("带载：屏宽x屏高<= ") + QString::number(range.Max_Area / 10000) +
                         QString::fromUtf8("万"));
}

void Frm_ledpara::on_spinBox_width_editingFinished()
{
    // syncSize gets both boxes, whichever one was edited, and only when editWidth returns true.
    if (m_pEdit->editWidth(ui->spinBox_width->value()))
        m_pEdit->syncSize(ui->spinBox_width, ui->spinBox_height);
}

void Frm_ledpara::on_spinBox_height_editingFinished()
{
    if (m_pEdit->editHeight(ui->spinBox_height->value()))
        m_pEdit->syncSize(ui->spinBox_width, ui->spinBox_height);
}

void Frm_ledpara::on_pushButton_confirm_clicked()
{
    m_pEdit->send();
}

void Frm_ledpara::on_pushButton_cancel_clicked()
{
    close();
}

void Frm_ledpara::slotTimeout()
{
    m_pEdit->poll();
}

void Frm_ledpara::threadResults(ushort sendtype, int result)
{
    m_pEdit->finishSend(sendtype, result);
}

void Frm_ledpara::KYRledwinChangeSlot(int result, bool bcancel)
{
    m_pEdit->KYRledwinChangeSlot(result, bcancel);
}

// The event goes to the edit, which decides what the close does.
void Frm_ledpara::closeEvent(QCloseEvent *event)
{
    m_pEdit->close(event);
}
