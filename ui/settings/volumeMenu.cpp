/*
 * Builds the audio-source popup: one row per open window of the current mode and a sound button,
 * backed by a PopupSends queue for device sends and an AudioCommit for the sound values.
 * initaudiolist reads the controller's mode and audio window, fills the rows and selects the audio
 * window's row. When that window is closed, it records the first row's window instead. A row click
 * records the chosen window and posts a send whose prepare sets it in the controller and whose
 * then shows the new window's sound. The mute button and hidden slider go to AudioCommit, whose
 * reports come back through Audiosource and showSound.
 */
#include "ui/settings/volumeMenu.h"

#include "JxCore/JxKYRController.h"
#include "ui/common/Logging.h"
#include "ui/common/ResourcePaths.h"
#include "ui/settings/PopupSends.h"

#include "ui_volumeMenu.h"

#include <QCloseEvent>
#include <QSignalBlocker>

#include <memory>

namespace {

constexpr int kMenuWidth = 140;
// Rows fill the 35 pixels per open window the opener gives the menu.
constexpr int kRowHeight = 33;

QString WindowLabel(size_t index)
{
    // The row label is the one-based window number after the fixed prefix: index 0 gives "画面1".
    // Click handling maps labels back to indexes by this same text.
    return QString::fromUtf8("画面") + QString::number(index + 1);
}

} // namespace

volumeMenu::volumeMenu(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(new Ui::volumeMenu), m_pController(controller), m_pSends(new PopupSends(this)),
      m_pAudio(new AudioCommit(controller, m_pSends, this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    ui->horizontalSlider->hide();
    ui->pushButton->hide();
    // Fixed width; the height stays whatever the form gives.
    setGeometry(0, 0, kMenuWidth, height());
    // AudioCommit's reports are forwarded unchanged as this menu's own Audiosource signal.
    connect(m_pAudio, &AudioCommit::reported, this, &volumeMenu::Audiosource);
    connect(m_pAudio, &AudioCommit::soundShown, this, &volumeMenu::showSound);
    initaudiolist();
}

volumeMenu::~volumeMenu()
{
    delete ui;
}

void volumeMenu::sendThrough(WorkerOwner *owner)
{
    m_pSends->sendThrough(owner);
}

void volumeMenu::deleteWhenSent()
{
    m_pSends->deleteWhenSettled(this);
}

bool volumeMenu::commitPending() const
{
    return m_pAudio->pending();
}

bool volumeMenu::sending() const
{
    return m_pSends->outstanding();
}

void volumeMenu::initaudiolist()
{
    PictureRange_Info range;
    if (m_pController)
        m_pController->GetPicQualityRange(range);
    {
        // Blocked so that a new maximum, which can clamp the value, does not reach
        // on_horizontalSlider_valueChanged and start a commit.
        const QSignalBlocker blocker(ui->horizontalSlider);
        ui->horizontalSlider->setMaximum(range.Range_Audio_Volume_Max);
    }
    {
        // Blocked so that clearing and selecting rows do not count as operator choices.
        const QSignalBlocker blocker(ui->listWidget);
        ui->listWidget->clear();
        const JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
        uint16_t index = 0;
        // Rows are built only when there is a mode and the controller reports an audio window;
        // otherwise the list stays empty.
        if (mode && m_pController->GetCurAudioWindow(index)) {
            std::vector<uint16_t> rowWindows;
            for (size_t w = 0; w < mode->m_vecWindow.size(); ++w) {
                // Only windows whose status is 1 get a row, so row numbers and window indexes can
                // differ; rowWindows keeps the index for each row.
                if (mode->m_vecWindow[w]->Window_Status != 1)
                    continue;
                auto *item = new QListWidgetItem(WindowLabel(w), ui->listWidget);
                item->setSizeHint(QSize(0, kRowHeight));
                rowWindows.push_back(static_cast<uint16_t>(w));
            }
            qCDebug(lcDialogs) << "initaudiolist" << index;
            const QList<QListWidgetItem *> found =
                ui->listWidget->findItems(WindowLabel(mode->Audio_Output), Qt::MatchExactly);
            m_nAudioWindow = index;
            if (!found.isEmpty()) {
                ui->listWidget->setCurrentItem(found.first());
            } else if (!rowWindows.empty()) {
                // The audio window is closed: the first row's window becomes
                // the audio window in the records, so the list and the info
                // bar name the same one. Nothing is sent.
                ui->listWidget->setCurrentRow(0);
                uint16_t chosen = rowWindows.front();
                bool on = false;
                uint16_t volume = 0;
                m_pController->SetCurAudioWindow(chosen, on, volume);
                m_nAudioWindow = chosen;
            }
        }
    }
    // The sound is loaded and shown even when no rows were built.
    m_pAudio->load();
    showSound(m_pAudio->sent().on, m_pAudio->sent().volume);
}

void volumeMenu::showSound(bool on, uint16_t volume)
{
    {
        const QSignalBlocker blocker(ui->pushButton_2);
        ui->pushButton_2->setStyleSheet(QStringLiteral("image: url(%1);border:0px;")
                                            .arg(QString::fromUtf8(on ? ResourcePaths::SoundOn : ResourcePaths::SoundOff)));
    }
    ShowSoundValue(ui->pushButton, ui->horizontalSlider, on, volume);
}

void volumeMenu::on_listWidget_itemClicked(QListWidgetItem *item)
{
    const JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    if (!mode || !item)
        return;
    // Whatever sound commit is pending is flushed while the old window is still the audio window.
    m_pAudio->flush();
    size_t w = 0;
    while (w < mode->m_vecWindow.size() && WindowLabel(w) != item->text())
        ++w;
    // An unknown label, or the window that is already chosen, sends nothing.
    if (w == mode->m_vecWindow.size() || w == m_nAudioWindow)
        return;
    m_nAudioWindow = static_cast<uint16_t>(w);
    qCDebug(lcDialogs) << "on_listWidget_itemClicked" << ui->listWidget->currentRow() << m_nAudioWindow;
    JxKYRController *controller = m_pController;
    // Shared by prepare and then, so then shows the sound values that SetCurAudioWindow filled in.
    auto sound = std::make_shared<AudioCommit::Sound>();
    DeviceSend send;
    send.label = QString::fromUtf8(kAudioSendLabel);
    send.controller = controller;
    // Runs later than the click, so it uses m_nAudioWindow as it stands then, which is the last
    // choice.
    send.prepare = [this, sound] {
        // Chosen and then chosen back while a send ran: nothing new to send.
        uint16_t current = 0;
        if (m_pController->GetCurAudioWindow(current) && current == m_nAudioWindow)
            return false;
        uint16_t index = m_nAudioWindow;
        const bool chosen = m_pController->SetCurAudioWindow(index, sound->on, sound->volume);
        // SetCurAudioWindow can change the index through its reference, and that value is what
        // gets recorded.
        m_nAudioWindow = index;
        // On failure the menu reports an unsent choice and shows the sound of whatever window the
        // controller now has.
        if (!chosen) {
            emit Audiosource(false, 0);
            m_pAudio->load();
            showSound(sound->on, sound->volume);
        }
        return chosen;
    };
    send.operation = [controller] { return controller->SetAudioWindow(); };
    send.then = [this, sound](int result) {
        emit Audiosource(true, result);
        // The new window's own sound is what the processor plays now.
        m_pAudio->load();
        showSound(sound->on, sound->volume);
    };
    // A choice still waiting for its turn takes this one instead.
    m_pSends->postLatest(m_bChoiceQueued, std::move(send));
}

void volumeMenu::on_horizontalSlider_valueChanged(int value)
{
    m_pAudio->slide(static_cast<uint16_t>(value));
}

void volumeMenu::on_pushButton_2_clicked()
{
    m_pAudio->toggle();
}

bool volumeMenu::event(QEvent *event)
{
    // Every event first goes through the check that closes the menu on lost activation, then
    // through normal handling.
    CloseOnLostActivation(this, event);
    return QWidget::event(event);
}

void volumeMenu::closeEvent(QCloseEvent *event)
{
    // The pending sound commit is flushed before the window closes.
    m_pAudio->flush();
    QWidget::closeEvent(event);
}
