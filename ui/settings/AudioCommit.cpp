#include "ui/settings/AudioCommit.h"

#include "JxCore/JxKYRController.h"
#include "ui/settings/CommitDelay.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

AudioCommit::AudioCommit(JxKYRController *controller, QObject *parent)
    : QObject(parent), m_pController(controller), m_pTimer(new QTimer(this))
{
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &AudioCommit::commit);
}

void AudioCommit::load()
{
    m_sent = current();
}

AudioCommit::Sound AudioCommit::current() const
{
    Sound sound;
    if (m_pController)
        m_pController->GetCurAudio(sound.on, sound.volume);
    return sound;
}

bool AudioCommit::pending() const
{
    return m_pTimer->isActive();
}

void AudioCommit::slide(uint16_t volume)
{
    if (!m_pController || current().volume == volume)
        return;
    m_pTimer->stop();
    m_pController->SetCurAudio(true, volume);
    const Sound now = current();
    emit soundShown(now.on, now.volume);
    emit reported(false, 0);
    m_pTimer->start(CommitDelayMs());
}

void AudioCommit::commit()
{
    m_pTimer->stop();
    const Sound now = current();
    // A move turns the sound on: a muted output moved and moved back still
    // has to hear that, or the records say "on" while the processor is mute.
    if (!m_pController || (now.volume == m_sent.volume && now.on == m_sent.on))
        return;
    const int result = m_pController->SetAudioVolume();
    load();
    emit soundShown(m_sent.on, m_sent.volume);
    emit reported(true, result);
}

void AudioCommit::flush()
{
    if (pending())
        commit();
}

void AudioCommit::toggle()
{
    if (!m_pController)
        return;
    // The send below carries a waiting move as well.
    m_pTimer->stop();
    const Sound before = current();
    m_pController->SetCurAudio(!before.on, before.volume);
    const int result = m_pController->SetAudioVolume();
    // What was sent is what the next commit compares with; otherwise moving
    // back to the volume before the mute would not send the sound on again.
    load();
    emit reported(true, result);
    emit soundShown(m_sent.on, m_sent.volume);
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

bool CloseOnLostActivation(QWidget *popup, const QEvent *event)
{
    if (event->type() != QEvent::ActivationChange || !popup->isVisible() || QApplication::activeWindow() == popup)
        return false;
    popup->close();
    return true;
}
