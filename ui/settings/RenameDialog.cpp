#include "ui/settings/RenameDialog.h"

#include "ui_RenameDialog.h"

#include <QCloseEvent>

RenameDialog::RenameDialog(QWidget *parent) : QDialog(parent), ui(new Ui::RenameDialog)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString::fromUtf8("重命名"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Enter in the line edit confirms.
    ui->pushButton_confirm->setDefault(true);
}

RenameDialog::~RenameDialog()
{
    delete ui;
}

void RenameDialog::setName(const QString &name)
{
    m_strName = name;
    ui->lineEdit->setText(name);
}

void RenameDialog::reportText()
{
    if (m_bReported)
        return;
    m_bReported = true;
    const QString text = ui->lineEdit->text();
    if (text != m_strName)
        emit renameFinished(text);
    else
        emit renameClose();
}

void RenameDialog::on_pushButton_confirm_clicked()
{
    reportText();
    close();
}

void RenameDialog::on_pushButton_cancel_clicked()
{
    if (!m_bReported) {
        m_bReported = true;
        emit renameClose();
    }
    close();
}

void RenameDialog::closeEvent(QCloseEvent *event)
{
    // The title bar's button (or any other close) keeps what was typed.
    reportText();
    event->accept();
}

void RenameDialog::reject()
{
    // Escape cancels: the typed text is dropped.
    on_pushButton_cancel_clicked();
}
