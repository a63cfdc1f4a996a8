#pragma once
// The sound of the current audio output as the volume popups edit it, and
// what the two popups (Dig_volume in its audio mode, volumeMenu) share.
//
// A slider move changes the controller's records at once (and turns the
// sound on) and is sent a commit delay (CommitDelay.h) after the last move;
// the mute button flips the sound and sends at once. Each step is reported
// as (sent, result): (false, 0) after a move, (true, the operation's result)
// after a send; soundShown says what the popup should show.
//
// The sends run on a worker (PopupSends). While one runs, the records it
// reads are left alone: a move made meanwhile shows at once and reaches the
// records (and is reported) when the send has been answered; moves that
// pile up behind a slow processor become one send of the last value.

#include <QObject>

#include <cstdint>
#include <functional>

class JxKYRController;
class PopupSends;
struct DeviceSend;
class QEvent;
class QPushButton;
class QSlider;
class QTimer;
class QWidget;

class AudioCommit : public QObject
{
    Q_OBJECT

public:
    struct Sound
    {
        bool on = false;
        uint16_t volume = 0;
    };

    // The controller is not owned; null gives silence and sends nothing.
    // Sends go through sends, which outlives this object's use.
    AudioCommit(JxKYRController *controller, PopupSends *sends, QObject *parent = nullptr);

    // Takes the records' sound as the last sent.
    void load();
    // The records' sound now, and as last sent.
    Sound current() const;
    Sound sent() const { return m_sent; }
    // A move waits for its commit.
    bool pending() const;

    // A slider move: nothing when the records already hold the volume (or
    // will, once a send has been answered); otherwise they take it with the
    // sound on, and the commit waits anew.
    void slide(uint16_t volume);
    // The wait's end: sends the records' sound when it differs from the last
    // sent (the volume, or the sound a move turned on), once the sends
    // before it have been answered.
    void commit();
    // Commits a move that still waits (a popup closing, another window chosen).
    void flush();
    // The mute button: flips the sound in the records and sends it at once;
    // what was sent is the last sent from then on.
    void toggle();

signals:
    void reported(bool sent, int result);
    void soundShown(bool on, uint16_t volume);

private:
    // Puts the operator's last move into the records when no send reads them.
    void applyWanted();
    // The send of the records' sound (the commit's and the mute's): prepare
    // writes what goes out; once answered, the records' sound is the last
    // sent and report tells of it.
    DeviceSend soundSend(std::function<bool()> prepare, std::function<void(int)> report);

    JxKYRController *m_pController;
    PopupSends *m_pSends;
    Sound m_sent;
    // What the operator chose last: the records' sound unless a move waits
    // for a send to be answered.
    Sound m_wanted;
    bool m_bApplyQueued = false;
    bool m_bCommitQueued = false;
    QTimer *m_pTimer;
};

// What the progress line calls an audio send of the popups.
constexpr char kAudioSendLabel[] = "设置视频处理器音频参数";

// The value button and slider of a popup: the number in black, or "静音" in
// red when showNumber is false; each control changes only when what it
// shows differs, without reporting it.
void ShowSoundValue(QPushButton *button, QSlider *slider, bool showNumber, uint16_t value);

// The popups close once another window is the active one. Call from the
// popup's event(); true when it closed the popup.
bool CloseOnLostActivation(QWidget *popup, const QEvent *event);
