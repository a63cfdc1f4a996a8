#pragma once
// The sound of the current audio output as the volume popups edit it. A
// slider move changes the controller's records at once (and turns the sound
// on); the commit sends them when they differ from what was last sent; the
// mute button flips the sound and sends at once. Both popups (Dig_volume in
// its audio mode and volumeMenu) work through one of these, so they cannot
// drift apart.

#include <cstdint>

class JxKYRController;
class QPushButton;
class QSlider;

class AudioCommit
{
public:
    // The controller is not owned; null gives silence and sends nothing.
    explicit AudioCommit(JxKYRController *controller) : m_pController(controller) {}

    // Takes the records' sound as the last sent.
    void load();
    // The records' sound now.
    void current(bool &on, uint16_t &volume) const;
    bool sentOn() const { return m_bOn; }
    uint16_t sentVolume() const { return m_nVolume; }

    // A slider move: false when the records already hold that volume;
    // otherwise they take it with the sound on.
    bool move(uint16_t volume);
    // Sends the records' sound when it differs from the last sent (the
    // volume, or the sound turned on by a move); false when nothing was
    // sent, else true with the operation's result.
    bool commit(int &result);
    // The mute button: flips the sound in the records and sends it. on and
    // volume receive what the records now hold, which are the last sent
    // from then on.
    int toggle(bool &on, uint16_t &volume);

private:
    JxKYRController *m_pController;
    bool m_bOn = false;
    uint16_t m_nVolume = 0;
};

// The value button and slider of a popup: the number in black, or "静音" in
// red when showNumber is false; each control changes only when what it
// shows differs, without reporting it.
void ShowSoundValue(QPushButton *button, QSlider *slider, bool showNumber, uint16_t value);
