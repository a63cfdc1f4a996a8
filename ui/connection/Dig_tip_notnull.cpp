/*
 * Asks a yes-or-no question before a destructive action, with the factory reset text until a
 * setter replaces it, and turns each button into one signal followed by close.
 */
#include "ui/connection/Dig_tip_notnull.h"

#include "ui/dialogs/DialogWindow.h"

#include "ui_Dig_tip_notnull.h"

Dig_tip_notnull::Dig_tip_notnull(QWidget *parent) : QDialog(parent), ui(new Ui::Dig_tip_notnull)
{
    ui->setupUi(this);
    ui->label_2->setText(QString::fromUtf8("启用工厂复位后，视频处理器种所有的数据\n将被恢复出厂设置，是否继续？？"));
    SetUpDialogWindow(this);
}

Dig_tip_notnull::~Dig_tip_notnull()
{
    delete ui;
}

void Dig_tip_notnull::setTipText(bool clearAll)
{
    // Replaces the whole label text, including a question set earlier.
    ui->label_2->setText(clearAll ? QString::fromUtf8("确定清空所有用户模式？")
                                  : QString::fromUtf8("当前用户模式非空，保存将会覆盖此用户模式\n数据，是否继续？"));
}

void Dig_tip_notnull::setQuestion(const QString &text)
{
    ui->label_2->setText(text);
}

void Dig_tip_notnull::on_pushButton_save_clicked()
{
    // Emitted before close, so the asker's slots run while the dialog still exists.
    emit comfire();
    close();
}

void Dig_tip_notnull::on_pushButton_cancel_clicked()
{
    emit cancel();
    close();
}
