#include "ui/settings/Frm_vgacorrect.h"

#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/dialogs/DialogWindow.h"

#include "ui_Frm_vgacorrect.h"

Frm_vgacorrect::Frm_vgacorrect(JxKYRController *controller, int, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::Frm_vgacorrect>()), m_pController(controller)
{
    ui->setupUi(this);
    SetUpDialogWindow(this);
}

Frm_vgacorrect::~Frm_vgacorrect() = default;

Frm_vgacorrect *Frm_vgacorrect::open(JxKYRController *controller, int sourceId)
{
    auto *form = new Frm_vgacorrect(controller, sourceId, nullptr);
    form->show();
    return form;
}

const char Frm_vgacorrect::kProcessorMenuText[] = "VGA校正请在视频处理器自身的菜单中进行，本软件不发送VGA校正参数！";

// The program has no operation that sends a VGA position or starts the
// processor's automatic adjustment: a button that cannot act says so instead
// of seeming to have done something.
void Frm_vgacorrect::on_pushButton_zidong_clicked()
{
    ShowInformation(nullptr, Text(kProcessorMenuText));
}

void Frm_vgacorrect::on_pushButton_save_clicked()
{
    ShowInformation(nullptr, Text(kProcessorMenuText));
}

void Frm_vgacorrect::on_pushButton_cancel_clicked()
{
    close();
}
