#include "ui/settings/AudioCommit.h"

#include "JxCore/JxKYRController.h"
#include "ui/settings/CommitDelay.h"
#include "ui/settings/PopupSends.h"
#include "ui/workers/WorkerOwner.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

AudioCommit::AudioCommit(JxKYRController *controller, PopupSends *sends, QObject *parent)
    : QObject(parent), m_pController(controller), m_pSends(sends), m_pTimer(new QTimer(this))
{
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &AudioCommit::commit);
}

void AudioCommit::load()
{
    m_sent = current();
    m_wanted = m_sent;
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
    if (!m_pController || m_wanted.volume == volume)
        return;
    m_pTimer->stop();
    m_wanted = Sound{true, volume};
    emit soundShown(m_wanted.on, m_wanted.volume);
    applyWanted();
    m_pTimer->start(CommitDelayMs());
}

void AudioCommit::applyWanted()
{
    DeviceSend apply;
    apply.controller = m_pController;
    apply.prepare = [this] {
        m_pController->SetCurAudio(m_wanted.on, m_wanted.volume);
        // A model without sound keeps its silence: show what the records say.
        m_wanted = current();
        emit soundShown(m_wanted.on, m_wanted.volume);
        emit reported(false, 0);
        return false;
    };
    m_pSends->postLatest(m_bApplyQueued, std::move(apply));
}

void AudioCommit::commit()
{
    m_pTimer->stop();
    if (!m_pController)
        return;
    DeviceSend send = soundSend(
        [this] {
            const Sound now = current();
            // A move turns the sound on: a muted output moved and moved back
            // still has to hear that, or the records say "on" while the
            // processor is mute.
            return now.volume != m_sent.volume || now.on != m_sent.on;
        },
        [this](int result) {
            emit soundShown(m_wanted.on, m_wanted.volume);
            emit reported(true, result);
        });
    m_pSends->postLatest(m_bCommitQueued, std::move(send));
}

DeviceSend AudioCommit::soundSend(std::function<bool()> prepare, std::function<void(int)> report)
{
    JxKYRController *controller = m_pController;
    DeviceSend send;
    send.label = QString::fromUtf8(kAudioSendLabel);
    send.controller = controller;
    send.prepare = std::move(prepare);
    send.operation = [controller] { return controller->SetAudioVolume(); };
    send.then = [this, report = std::move(report)](int result) {
        // What was sent is what the next commit compares with; otherwise
        // moving back to the volume before a mute would not send the sound
        // on again.
        m_sent = current();
        if (!m_bApplyQueued)
            m_wanted = m_sent;
        report(result);
    };
    return send;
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
    DeviceSend send = soundSend(
        [this] {
            const Sound before = current();
            m_pController->SetCurAudio(!before.on, before.volume);
            return true;
        },
        [this](int result) {
            emit reported(true, result);
            emit soundShown(m_wanted.on, m_wanted.volume);
        });
    m_pSends->post(std::move(send));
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
