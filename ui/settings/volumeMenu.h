#pragma once
// The audio sources of the main window's volume button when the mode has
// windows: one row "画面n" per open window beside a sound on/off button.
// Choosing a row makes that window the audio output at once; the button
// mutes and unmutes it at once. The form's volume slider and value button
// stay hidden; they keep the value as the popup of the audio mode does.
//
// A frameless top-level window that closes itself, sending what is pending,
// when it loses activation. It is not deleted when closed: the main window
// keeps the last one and lets it go when it opens the next (deleteWhenSent).
//
// Sends run on a worker (PopupSends), through the opener's worker owner
// when it names one (sendThrough); rows chosen while a send runs become one
// choice, the last.

#include "ui/settings/AudioCommit.h"

#include <QWidget>

#include <cstdint>

namespace Ui {
class volumeMenu;
}

class JxKYRController;
class PopupSends;
class QListWidgetItem;
class WorkerOwner;

class volumeMenu : public QWidget
{
    Q_OBJECT

public:
    // The controller is not owned and must outlive the menu. Fills the list.
    explicit volumeMenu(JxKYRController *controller, QWidget *parent = nullptr);
    ~volumeMenu() override;

    // Rows for the open windows, the audio window's row current, the sound
    // button for its sound. Sends nothing.
    void initaudiolist();

    // Sends through owner, which outlives the menu (the main window's).
    void sendThrough(WorkerOwner *owner);
    // The menu is done with: it is deleted once its sends are answered.
    void deleteWhenSent();

    Ui::volumeMenu *form() const { return ui; }
    uint16_t audioWindow() const { return m_nAudioWindow; }
    bool commitPending() const;
    // A send of the menu runs or waits.
    bool sending() const;

signals:
    void Audiosource(bool sent, int result);

private slots:
    void on_listWidget_itemClicked(QListWidgetItem *item);
    void on_horizontalSlider_valueChanged(int value);
    void on_pushButton_2_clicked();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showSound(bool on, uint16_t volume);

    Ui::volumeMenu *ui;
    JxKYRController *m_pController;
    PopupSends *m_pSends;
    // The audio window the operator chose last (sent, or waiting to be).
    uint16_t m_nAudioWindow = 0;
    bool m_bChoiceQueued = false;
    // The sound, its last sent values and the commit wait of the (hidden)
    // slider.
    AudioCommit *m_pAudio;
};
