#include "ui/settings/Dig_volume.h"

#include "JxCore/JxKYRController.h"
#include "ui/settings/CommitDelay.h"

#include "ui_Dig_volume.h"

#include <QCloseEvent>
#include <QTimer>

Dig_volume::Dig_volume(JxKYRController *controller, QWidget *parent)
    : QDialog(parent), ui(new Ui::Dig_volume), m_pController(controller), m_pTimer(new QTimer(this)),
      m_pAudio(new AudioCommit(controller, this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &Dig_volume::SliderValueChange);
    connect(m_pAudio, &AudioCommit::reported, this, &Dig_volume::Audiosource);
    connect(m_pAudio, &AudioCommit::soundShown, this, &Dig_volume::showValue);
}

Dig_volume::~Dig_volume()
{
    delete ui;
}

bool Dig_volume::commitPending() const
{
    return m_bAudio ? m_pAudio->pending() : m_pTimer->isActive();
}

void Dig_volume::setMode(bool audio)
{
    m_bAudio = audio;
    PictureRange_Info range;
    if (m_pController)
        m_pController->GetPicQualityRange(range);
    ui->horizontalSlider->blockSignals(true);
    ui->horizontalSlider->setMaximum(audio ? range.Range_Audio_Volume_Max : range.Range_Bright_Max);
    ui->horizontalSlider->blockSignals(false);
    if (audio) {
        m_pAudio->load();
        showValue(m_pAudio->sent().on, m_pAudio->sent().volume);
    } else {
        m_nValue = m_pController && m_pController->CurrentMode ? m_pController->CurrentMode->Birghtness : 0;
        showValue(false, m_nValue);
    }
}

void Dig_volume::showValue(bool soundOn, uint16_t value)
{
    // Brightness always shows its number.
    ShowSoundValue(ui->pushButton, ui->horizontalSlider, !m_bAudio || soundOn, value);
}

void Dig_volume::on_horizontalSlider_valueChanged(int value)
{
    const auto v = static_cast<uint16_t>(value);
    if (m_bAudio) {
        m_pAudio->slide(v);
        return;
    }
    JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    if (!mode || mode->Birghtness == v)
        return;
    m_pTimer->stop();
    // The record follows at once; the processor after the wait.
    mode->Birghtness = v;
    showValue(false, v);
    emit changeBirghtness(false, 0);
    m_pTimer->start(CommitDelayMs());
}

void Dig_volume::SliderValueChange()
{
    m_pTimer->stop();
    if (m_bAudio) {
        m_pAudio->commit();
        return;
    }
    JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    if (!mode || mode->Birghtness == m_nValue)
        return;
    const int result = m_pController->SetBrightness();
    m_nValue = mode->Birghtness;
    showValue(false, m_nValue);
    emit changeBirghtness(true, result);
}

void Dig_volume::on_pushButton_clicked()
{
    // The brightness popup's button only shows the value.
    if (m_bAudio)
        m_pAudio->toggle();
}

bool Dig_volume::event(QEvent *event)
{
    CloseOnLostActivation(this, event);
    return QDialog::event(event);
}

void Dig_volume::closeEvent(QCloseEvent *event)
{
    if (commitPending())
        SliderValueChange();
    QDialog::closeEvent(event);
}

void Dig_volume::done(int result)
{
    if (commitPending())
        SliderValueChange();
    QDialog::done(result);
}
