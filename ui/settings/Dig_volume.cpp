#include "ui/settings/Dig_volume.h"

#include "JxCore/JxKYRController.h"
#include "ui/settings/CommitDelay.h"

#include "ui_Dig_volume.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

Dig_volume::Dig_volume(JxKYRController *controller, QWidget *parent)
    : QDialog(parent), ui(new Ui::Dig_volume), m_pController(controller), m_audio(controller),
      m_pTimer(new QTimer(this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &Dig_volume::SliderValueChange);
}

Dig_volume::~Dig_volume()
{
    delete ui;
}

bool Dig_volume::commitPending() const
{
    return m_pTimer->isActive();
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
        m_audio.load();
        showValue(m_audio.sentOn(), m_audio.sentVolume());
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
        // The records take the volume with the sound on at once.
        if (!m_audio.move(v))
            return;
        m_pTimer->stop();
        bool on = false;
        uint16_t volume = 0;
        m_audio.current(on, volume);
        showValue(on, volume);
        emit Audiosource(false, 0);
    } else {
        JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
        if (!mode || mode->Birghtness == v)
            return;
        m_pTimer->stop();
        mode->Birghtness = v;
        showValue(false, v);
        emit changeBirghtness(false, 0);
    }
    m_pTimer->start(CommitDelayMs());
}

void Dig_volume::SliderValueChange()
{
    m_pTimer->stop();
    if (m_bAudio) {
        int result = 0;
        if (!m_audio.commit(result))
            return;
        showValue(m_audio.sentOn(), m_audio.sentVolume());
        emit Audiosource(true, result);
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
    if (!m_bAudio || !m_pController)
        return;
    m_pTimer->stop();
    bool on = false;
    uint16_t volume = 0;
    const int result = m_audio.toggle(on, volume);
    emit Audiosource(true, result);
    showValue(on, volume);
}

bool Dig_volume::event(QEvent *event)
{
    // Another window became the active one: the popup has done its work.
    if (event->type() == QEvent::ActivationChange && isVisible() && QApplication::activeWindow() != this)
        close();
    return QDialog::event(event);
}

void Dig_volume::closeEvent(QCloseEvent *event)
{
    if (m_pTimer->isActive())
        SliderValueChange();
    QDialog::closeEvent(event);
}

void Dig_volume::done(int result)
{
    if (m_pTimer->isActive())
        SliderValueChange();
    QDialog::done(result);
}
