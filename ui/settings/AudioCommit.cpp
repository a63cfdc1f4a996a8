#include "ui/settings/AudioCommit.h"

#include "JxCore/JxKYRController.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

void AudioCommit::load()
{
    current(m_bOn, m_nVolume);
}

void AudioCommit::current(bool &on, uint16_t &volume) const
{
    on = false;
    volume = 0;
    if (m_pController)
        m_pController->GetCurAudio(on, volume);
}

bool AudioCommit::move(uint16_t volume)
{
    bool on = false;
    uint16_t now = 0;
    current(on, now);
    if (!m_pController || now == volume)
        return false;
    m_pController->SetCurAudio(true, volume);
    return true;
}

bool AudioCommit::commit(int &result)
{
    bool on = false;
    uint16_t volume = 0;
    current(on, volume);
    // A move turns the sound on: a muted output moved and moved back still
    // has to hear that, or the records say "on" while the processor is mute.
    if (!m_pController || (volume == m_nVolume && on == m_bOn))
        return false;
    result = m_pController->SetAudioVolume();
    load();
    return true;
}

int AudioCommit::toggle(bool &on, uint16_t &volume)
{
    current(on, volume);
    if (!m_pController)
        return 0;
    on = !on;
    m_pController->SetCurAudio(on, volume);
    const int result = m_pController->SetAudioVolume();
    // What was sent is what the next commit compares with; otherwise moving
    // back to the volume before the mute would not send the sound on again.
    load();
    on = m_bOn;
    volume = m_nVolume;
    return result;
}

void ShowSoundValue(QPushButton *button, QSlider *slider, bool showNumber, uint16_t value)
{
    const QString text = showNumber ? QString::number(value) : QString::fromUtf8("静音");
    const QString style = showNumber ? QStringLiteral("color: rgb(0, 0, 0);") : QStringLiteral("color: rgb(255, 0, 0);");
    // The form's own "静音" is not yet red: the style counts as well.
    if (button->text() != text || button->styleSheet() != style) {
        const QSignalBlocker blocker(button);
        button->setText(text);
        button->setStyleSheet(style);
    }
    if (slider->value() != value) {
        const QSignalBlocker blocker(slider);
        slider->setValue(value);
    }
}
