#include "ui/settings/Frm_picquality.h"

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/UiServices.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/settings/CommitDelay.h"
#include "ui/settings/PopupSends.h"
#include "ui/texts/StatusText.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_Frm_picquality.h"

#include <QCloseEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace {

const char kNotSupported[] = "通讯协议不支持该功能! ";
const char kResetLabel[] = "恢复画质默认参数";
const char kResetDone[] = "恢复画质默认参数成功! ";
const char kColourTypeSent[] = "设置设备显示色温类型成功! ";
const char kColourTypeFailed[] = "设置设备显示色温类型失败! ";

constexpr uint16_t kCustomColourType = 0;

// What the progress line calls a send: its success text up to "成功".
QString SendLabel(const char *sentText)
{
    return QString::fromUtf8(sentText).section(QString::fromUtf8("成功"), 0, 0);
}

void SetBlocked(QSpinBox *spin, int value)
{
    const QSignalBlocker blocker(spin);
    spin->setValue(value);
}

void SetBlocked(QSlider *slider, int value)
{
    if (!slider)
        return;
    const QSignalBlocker blocker(slider);
    slider->setValue(value);
}

} // namespace

Frm_picquality::Frm_picquality(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(new Ui::Frm_picquality), m_pController(controller), m_pTimer(new QTimer(this))
{
    ui->setupUi(this);
    SetUpDialogWindow(this, DialogTitleBar::DialogOnly);
    ui->pushButton_save->hide();
    ui->pushButton_cancel->hide();

    m_values = {
        {ui->label_liangdu, ui->horizontalSlider_bir, ui->spinBox_Birght, &JxKYRModeParas::Birghtness,
         &JxKYRController::SetBrightness, &PictureRange_Info::Range_Bright_Max, "设置设备亮度成功! ",
         "设置设备亮度失败! ", 0, false},
        {ui->label_ruidu, ui->horizontalSlider_sharp, ui->spinBox_sharp, &JxKYRModeParas::Sharpness,
         &JxKYRController::SetSharpness, &PictureRange_Info::Range_Sharpness_Max, "设置设备锐度成功! ",
         "设置设备锐度失败! ", 0, false},
        {ui->label_duibi, ui->horizontalSlider_duibi, ui->spinBox_contrast, &JxKYRModeParas::Contrast,
         &JxKYRController::SetContrast, &PictureRange_Info::Range_Contrast_Max, "设置设备对比度成功! ",
         "设置设备对比度失败! ", 0, false},
        {ui->label_baohe, ui->horizontalSlider_baohe, ui->spinBox_saturation, &JxKYRModeParas::Saturation,
         &JxKYRController::SetSaturation, &PictureRange_Info::Range_Saturation_Max, "设置设备饱和度成功! ",
         "设置设备饱和度失败! ", 0, false},
        {ui->label_r, ui->horizontalSlider_r, ui->spinBox_r, &JxKYRModeParas::ColorTemp_R,
         &JxKYRController::SetColorTempR, &PictureRange_Info::Range_ColorTemp_R_Max, "设置设备色温红色成功! ",
         "设置设备色温红色失败! ", 0, false},
        {ui->label_g, ui->horizontalSlider_g, ui->spinBox_g, &JxKYRModeParas::ColorTemp_G,
         &JxKYRController::SetColorTempG, &PictureRange_Info::Range_ColorTemp_G_Max, "设置设备色温绿色成功! ",
         "设置设备色温绿色失败! ", 0, false},
        {ui->label_b, ui->horizontalSlider_b, ui->spinBox_b, &JxKYRModeParas::ColorTemp_B,
         &JxKYRController::SetColorTempB, &PictureRange_Info::Range_ColorTemp_B_Max, "设置设备色温蓝色成功! ",
         "设置设备色温蓝色失败! ", 0, false},
        {ui->label_dongtai, nullptr, ui->spinBox_dycontrast, &JxKYRModeParas::Dycontrast,
         &JxKYRController::SetDyContrast, &PictureRange_Info::Range_DyContrast_Max, "设置设备动态对比度成功! ",
         "设置设备动态对比度失败! ", 0, false},
    };

    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &Frm_picquality::SliderValueChange);
    // The progress line of a send lies in the status line's place.
    m_pWorker = WorkerOwner::overStatusLabel(this, ui->label_tishi);
    m_pSends = new PopupSends(this, m_pWorker);
}

Frm_picquality::~Frm_picquality()
{
    delete ui;
}

JxKYRModeParas *Frm_picquality::mode() const
{
    return m_pController ? m_pController->CurrentMode.get() : nullptr;
}

bool Frm_picquality::commitPending() const
{
    return m_pTimer->isActive();
}

bool Frm_picquality::sending() const
{
    return m_pSends->outstanding();
}

void Frm_picquality::initPicquality()
{
    PictureRange_Info range;
    if (m_pController)
        m_pController->GetPicQualityRange(range);
    for (Value &v : m_values) {
        const int maximum = range.*v.maximum;
        // A value the model does not offer is neither shown nor sent.
        const bool offered = maximum != 0;
        v.label->setVisible(offered);
        v.spin->setVisible(offered);
        // Lowering a maximum can move the value: no control may take that
        // for an edit of the operator's.
        const QSignalBlocker spinBlocker(v.spin);
        v.spin->setMaximum(maximum);
        if (v.slider) {
            v.slider->setVisible(offered);
            const QSignalBlocker sliderBlocker(v.slider);
            v.slider->setMaximum(maximum);
        }
    }
    loadControls();
}

void Frm_picquality::loadControls()
{
    const JxKYRModeParas *m = mode();
    if (!m)
        return;
    // The gains are loaded whatever the type: controls that are merely
    // disabled still take part in the commit, and one left at the form's
    // value would send that value over the processor's gain.
    for (Value &v : m_values) {
        v.committed = static_cast<uint16_t>(shownValue(v));
        SetBlocked(v.spin, v.committed);
        SetBlocked(v.slider, v.committed);
    }
    {
        const QSignalBlocker blocker(ui->comboBox_color);
        ui->comboBox_color->setCurrentIndex(m->ColorTemp_Type);
    }
    applyColourType(m->ColorTemp_Type);
}

int Frm_picquality::shownValue(const Value &v) const
{
    const JxKYRModeParas *m = mode();
    // A value waiting for its send is not in the record yet.
    return v.queued || !m ? v.committed : m->*v.field;
}

void Frm_picquality::applyColourType(uint16_t type)
{
    const bool custom = type == kCustomColourType;
    for (int i : {Red, Green, Blue}) {
        Value &v = m_values[i];
        v.spin->setEnabled(custom);
        v.slider->setEnabled(custom);
        if (custom && mode()) {
            v.committed = static_cast<uint16_t>(shownValue(v));
            SetBlocked(v.spin, v.committed);
            SetBlocked(v.slider, v.committed);
        }
    }
}

void Frm_picquality::showStatus(const char *utf8, bool ok)
{
    ShowStatusText(ui->label_tishi, QString::fromUtf8(utf8), ok);
    // Closed, the dialog waits hidden for its sends: its own line is seen
    // by nobody.
    if (!ok && isHidden())
        emit failedAfterClose(QString::fromUtf8(utf8));
}

void Frm_picquality::spinChanged(ValueIndex index, int value)
{
    const Value &v = m_values[index];
    SetBlocked(v.slider, value);
    // The value already committed: set by the dialog, not by the operator.
    if (!mode() || value == v.committed)
        return;
    // A change while another waits sends both now.
    if (m_pTimer->isActive())
        SliderValueChange();
    m_pTimer->stop();
    m_pTimer->start(CommitDelayMs());
}

void Frm_picquality::SliderValueChange()
{
    if (mode()) {
        for (int i = 0; i < ValueCount; ++i) {
            Value &v = m_values[i];
            const int value = v.spin->value();
            // A value the model does not offer (maximum 0) is never sent.
            if (v.spin->maximum() == 0 || value == v.committed)
                continue;
            SetBlocked(v.slider, value);
            // Committed whatever the processor answers: a later commit does
            // not send it again.
            v.committed = static_cast<uint16_t>(value);
            queueValue(static_cast<ValueIndex>(i));
        }
    }
    m_pTimer->stop();
}

void Frm_picquality::queueValue(ValueIndex index)
{
    Value &queued = m_values[index];
    JxKYRController *controller = m_pController;
    const auto send = queued.send;
    DeviceSend job;
    job.label = SendLabel(queued.sentText);
    job.controller = controller;
    job.prepare = [this, index] {
        Value &v = m_values[index];
        JxKYRModeParas *m = mode();
        if (!m || m->*v.field == v.committed)
            return false;
        // The record keeps the value whatever the processor answers.
        m->*v.field = v.committed;
        return true;
    };
    job.operation = [controller, send] { return (controller->*send)(); };
    job.then = [this, index](int result) {
        const Value &v = m_values[index];
        showStatus(result == RC_OK ? v.sentText : v.failedText, result == RC_OK);
        if (index == Brightness)
            emit picqualityBirght();
    };
    m_pSends->postLatest(queued.queued, std::move(job));
}

void Frm_picquality::StopTimer()
{
    if (m_pTimer->isActive())
        SliderValueChange();
    m_pTimer->stop();
}

void Frm_picquality::closeEvent(QCloseEvent *event)
{
    // While the defaults are restored: asked whether to stop (the sends of
    // the controls wait for it and go with the stop).
    if (m_pWorker->running() && m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    StopTimer();
    // What was changed still reaches the processor, but the dialog leaves
    // the screen now, so that nothing waits on it: it stays, hidden, until
    // its sends (each a running worker for every window) are answered, the
    // pointer busy meanwhile.
    if (m_pSends->outstanding())
        m_pSends->deleteWhenSettled(this);
    QWidget::closeEvent(event);
}

void Frm_picquality::on_comboBox_color_currentIndexChanged(int index)
{
    if (!mode() || index < 0)
        return;
    // The type is sent at once; which controls apply follows the choice.
    const auto type = static_cast<uint16_t>(index);
    JxKYRController *controller = m_pController;
    DeviceSend job;
    job.label = SendLabel(kColourTypeSent);
    job.controller = controller;
    job.prepare = [this, type] {
        JxKYRModeParas *m = mode();
        if (!m)
            return false;
        m->ColorTemp_Type = type;
        return true;
    };
    job.operation = [controller] { return controller->SetColorTempType(); };
    job.then = [this](int result) {
        showStatus(result == RC_OK ? kColourTypeSent : kColourTypeFailed, result == RC_OK);
    };
    m_pSends->post(std::move(job));
    applyColourType(type);
}

void Frm_picquality::on_pushButton_cancel_2_clicked()
{
    if (!m_pController)
        return;
    // Not while a value is still being sent: the read-back would show the
    // defaults while that value went out after them.
    if (m_pWorker->busy()) {
        ShowInformation(nullptr, QString::fromUtf8(kWorkerBusyText));
        return;
    }
    JxKYRController *controller = m_pController;
    m_pWorker->run(controller, QString::fromUtf8(kResetLabel), [controller] { return controller->ResetPicQuality(); },
                   [this](int result) {
                       if (result == RC_NOT_SUPPORTED) {
                           showStatus(kNotSupported, false);
                       } else if (result != RC_OK) {
                           // The processor kept its picture; the controls still show it.
                           ShowStatusText(ui->label_tishi,
                                          QString::fromUtf8("恢复画质默认参数失败! (%1)").arg(result), false);
                       } else {
                           showStatus(kResetDone, true);
                           loadControls();
                           // The read-back brightness reaches the main window's info bar.
                           emit picqualityBirght();
                       }
                   });
}

void Frm_picquality::on_spinBox_Birght_valueChanged(int value) { spinChanged(Brightness, value); }
void Frm_picquality::on_spinBox_sharp_valueChanged(int value) { spinChanged(Sharpness, value); }
void Frm_picquality::on_spinBox_contrast_valueChanged(int value) { spinChanged(Contrast, value); }
void Frm_picquality::on_spinBox_saturation_valueChanged(int value) { spinChanged(Saturation, value); }
void Frm_picquality::on_spinBox_r_valueChanged(int value) { spinChanged(Red, value); }
void Frm_picquality::on_spinBox_g_valueChanged(int value) { spinChanged(Green, value); }
void Frm_picquality::on_spinBox_b_valueChanged(int value) { spinChanged(Blue, value); }
void Frm_picquality::on_spinBox_dycontrast_valueChanged(int value) { spinChanged(DynamicContrast, value); }

// A slider move goes through its spin box, which does the rest.
void Frm_picquality::on_horizontalSlider_bir_valueChanged(int value) { ui->spinBox_Birght->setValue(value); }
void Frm_picquality::on_horizontalSlider_sharp_valueChanged(int value) { ui->spinBox_sharp->setValue(value); }
void Frm_picquality::on_horizontalSlider_duibi_valueChanged(int value) { ui->spinBox_contrast->setValue(value); }
void Frm_picquality::on_horizontalSlider_baohe_valueChanged(int value) { ui->spinBox_saturation->setValue(value); }
void Frm_picquality::on_horizontalSlider_r_valueChanged(int value) { ui->spinBox_r->setValue(value); }
void Frm_picquality::on_horizontalSlider_g_valueChanged(int value) { ui->spinBox_g->setValue(value); }
void Frm_picquality::on_horizontalSlider_b_valueChanged(int value) { ui->spinBox_b->setValue(value); }
