/*
 * Builds the fast-switch form from its layout and applies the dialog-window setup. It replaces the
 * state label's content with a switch picture scaled to a fixed 33 by 16 area. open() creates an
 * instance without a parent and shows it.
 */
#include "ui/settings/Frm_fastchange.h"

#include "ui/common/ResourcePaths.h"
#include "ui/dialogs/DialogWindow.h"

#include "ui_Frm_fastchange.h"

Frm_fastchange::Frm_fastchange(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::Frm_fastchange>())
{
    ui->setupUi(this);
    SetUpDialogWindow(this);
    // The state is a switch picture, not the form's placeholder text.
    ui->lbl_changestate->setGeometry(237, 10, 33, 16);
    ui->lbl_changestate->setScaledContents(true);
    ui->lbl_changestate->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::SwitchOn)));
}

Frm_fastchange::~Frm_fastchange() = default;

Frm_fastchange *Frm_fastchange::open()
{
    auto *form = new Frm_fastchange(nullptr);
    form->show();
    return form;
}
