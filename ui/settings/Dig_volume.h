#pragma once
// A small frameless popup under an info-bar button of the main window: one
// slider and one button. In brightness mode it sets the picture brightness;
// in audio mode the volume of the current audio output (the main window uses
// it when the mode has no audio windows), and its button mutes.
//
// A slider move changes the controller's records at once and is sent a
// commit delay (CommitDelay.h) after the last move; the mute is sent at
// once. Each step is reported as (sent, result): (false, 0) after a move,
// (true, the operation's result) after a send. The popup closes, sending
// what is pending, when it loses activation, and deletes itself once its
// sends have been answered.
//
// Sends run on a worker (PopupSends), through the opener's worker owner
// when it names one (sendThrough), so they outlive the popup. A move made
// while a send runs reaches the records once that send has been answered.

#include "ui/settings/AudioCommit.h"

#include <QDialog>

#include <cstdint>

namespace Ui {
class Dig_volume;
}

class JxKYRController;
class PopupSends;
class QTimer;
class WorkerOwner;

class Dig_volume : public QDialog
{
    Q_OBJECT

public:
    // The controller is not owned and must outlive the popup.
    explicit Dig_volume(JxKYRController *controller, QWidget *parent = nullptr);
    ~Dig_volume() override;

    // true: volume of the audio output; false: brightness. Loads the value
    // and the slider's maximum.
    void setMode(bool audio);

    // Sends through owner, which outlives the popup (the main window's).
    void sendThrough(WorkerOwner *owner);

    Ui::Dig_volume *form() const { return ui; }
    bool audioMode() const { return m_bAudio; }
    bool commitPending() const;
    // A send of the popup runs or waits.
    bool sending() const;

signals:
    void changeBirghtness(bool sent, int result);
    void Audiosource(bool sent, int result);

private slots:
    void on_pushButton_clicked();
    void on_horizontalSlider_valueChanged(int value);
    void SliderValueChange();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape and reject() hide a dialog without a close event: they send
    // what is pending as a close does.
    void done(int result) override;

private:
    void showValue(bool soundOn, uint16_t value);
    // Brightness mode: the operator's last move into the records, once no
    // send reads them.
    void applyBrightness();
    // A close sends what waits; the popup goes once that has been answered.
    void closing();

    Ui::Dig_volume *ui;
    JxKYRController *m_pController;
    PopupSends *m_pSends;
    bool m_bAudio = false;
    // Brightness mode: the brightness last sent, the operator's last move
    // (the record's value unless it waits for a send), the value being
    // sent, and the commit wait.
    uint16_t m_nValue = 0;
    uint16_t m_nWanted = 0;
    uint16_t m_nSending = 0;
    bool m_bApplyQueued = false;
    bool m_bCommitQueued = false;
    QTimer *m_pTimer;
    // Audio mode: the sound, its last sent values and its commit wait.
    AudioCommit *m_pAudio;
};
