/*
 * Audio mode hands every move, commit and mute to AudioCommit; brightness mode repeats that scheme
 * itself, with m_nValue as the last sent value, m_nWanted as the last move and m_nSending as the
 * value going out. A brightness move writes the record through a queued apply send and restarts
 * the single-shot m_pTimer, whose timeout posts the real send. Each kind of send has its own
 * queued flag, so moves that pile up become one send. setMode must come before any move.
 */
#include "ui/settings/Dig_volume.h"

#include "JxCore/JxKYRController.h"
#include "ui/settings/CommitDelay.h"
#include "ui/settings/PopupSends.h"

#include "ui_Dig_volume.h"

#include <QCloseEvent>
#include <QTimer>

Dig_volume::Dig_volume(JxKYRController *controller, QWidget *parent)
    : QDialog(parent), ui(new Ui::Dig_volume), m_pController(controller), m_pSends(new PopupSends(this)),
      m_pTimer(new QTimer(this)), m_pAudio(new AudioCommit(controller, m_pSends, this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    m_pTimer->setSingleShot(true);
    // Only brightness mode starts this timer: in audio mode a move returns before it, and
    // AudioCommit keeps its own wait.
    connect(m_pTimer, &QTimer::timeout, this, &Dig_volume::SliderValueChange);
    connect(m_pAudio, &AudioCommit::reported, this, &Dig_volume::Audiosource);
    connect(m_pAudio, &AudioCommit::soundShown, this, &Dig_volume::showValue);
}

Dig_volume::~Dig_volume()
{
    delete ui;
}

void Dig_volume::sendThrough(WorkerOwner *owner)
{
    m_pSends->sendThrough(owner);
}

bool Dig_volume::commitPending() const
{
    return m_bAudio ? m_pAudio->pending() : m_pTimer->isActive();
}

bool Dig_volume::sending() const
{
    return m_pSends->outstanding();
}

void Dig_volume::setMode(bool audio)
{
    m_bAudio = audio;
    PictureRange_Info range;
    if (m_pController)
        m_pController->GetPicQualityRange(range);
    // Blocked because a maximum below the slider's value clamps it, which would otherwise run the
    // value handler as if the operator had moved it.
    ui->horizontalSlider->blockSignals(true);
    ui->horizontalSlider->setMaximum(audio ? range.Range_Audio_Volume_Max : range.Range_Bright_Max);
    ui->horizontalSlider->blockSignals(false);
    if (audio) {
        m_pAudio->load();
        showValue(m_pAudio->sent().on, m_pAudio->sent().volume);
    } else {
        m_nValue = m_pController && m_pController->CurrentMode ? m_pController->CurrentMode->Birghtness : 0;
        m_nWanted = m_nValue;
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
    // With no mode record there is nothing to set; repeating the last move neither restarts the
    // wait nor queues another apply.
    if (!mode || m_nWanted == v)
        return;
    m_pTimer->stop();
    // The record follows at once; the processor after the wait.
    m_nWanted = v;
    showValue(false, v);
    applyBrightness();
    m_pTimer->start(CommitDelayMs());
}

void Dig_volume::applyBrightness()
{
    DeviceSend apply;
    apply.controller = m_pController;
    apply.prepare = [this] {
        JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
        // Reads m_nWanted when the worker reaches this send, so moves made meanwhile write only
        // their last value; returning false keeps the send to the record alone.
        if (mode && mode->Birghtness != m_nWanted) {
            mode->Birghtness = m_nWanted;
            emit changeBirghtness(false, 0);
        }
        return false;
    };
    m_pSends->postLatest(m_bApplyQueued, std::move(apply));
}

void Dig_volume::SliderValueChange()
{
    m_pTimer->stop();
    if (m_bAudio) {
        m_pAudio->commit();
        return;
    }
    if (!m_pController)
        return;
    JxKYRController *controller = m_pController;
    DeviceSend send;
    send.label = QString::fromUtf8("设置视频处理器亮度");
    send.controller = controller;
    send.prepare = [this] {
        const JxKYRModeParas *mode = m_pController->CurrentMode.get();
        // Compared with the last sent value when the send runs: moves 40→55→40 before the commit
        // leave the record at 40, which equals m_nValue, so nothing goes out.
        if (!mode || mode->Birghtness == m_nValue)
            return false;
        m_nSending = mode->Birghtness;
        return true;
    };
    send.operation = [controller] { return controller->SetBrightness(); };
    send.then = [this](int result) {
        // Takes the value that was sent, not the record's value now, so a move made during the
        // send still differs and is sent by the next commit.
        m_nValue = m_nSending;
        // Shows the latest move, so the slider does not jump back to the sent value.
        showValue(false, m_nWanted);
        emit changeBirghtness(true, result);
    };
    m_pSends->postLatest(m_bCommitQueued, std::move(send));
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

void Dig_volume::closing()
{
    // A waiting move is sent now rather than after the delay.
    if (commitPending())
        SliderValueChange();
    // Its sends report through it: it stays, hidden, until they are answered.
    if (m_pSends->outstanding())
        m_pSends->deleteWhenSettled(this);
}

void Dig_volume::closeEvent(QCloseEvent *event)
{
    closing();
    QDialog::closeEvent(event);
}

void Dig_volume::done(int result)
{
    closing();
    QDialog::done(result);
}
