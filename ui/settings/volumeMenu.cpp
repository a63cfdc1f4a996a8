#include "ui/settings/volumeMenu.h"

#include "JxCore/JxKYRController.h"
#include "ui/settings/CommitDelay.h"
#include "ui/shell/ResourcePaths.h"

#include "ui_volumeMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QSignalBlocker>
#include <QTimer>

namespace {

constexpr int kMenuWidth = 140;
// Rows fill the 35 pixels per open window the opener gives the menu.
constexpr int kRowHeight = 33;

QString WindowLabel(size_t index)
{
    return QString::fromUtf8("画面") + QString::number(index + 1);
}

} // namespace

volumeMenu::volumeMenu(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(new Ui::volumeMenu), m_pController(controller), m_audio(controller),
      m_pTimer(new QTimer(this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    ui->horizontalSlider->hide();
    ui->pushButton->hide();
    setGeometry(0, 0, kMenuWidth, height());
    initaudiolist();
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &volumeMenu::slidervalueChanged);
}

volumeMenu::~volumeMenu()
{
    delete ui;
}

bool volumeMenu::commitPending() const
{
    return m_pTimer->isActive();
}

void volumeMenu::initaudiolist()
{
    PictureRange_Info range;
    if (m_pController)
        m_pController->GetPicQualityRange(range);
    {
        const QSignalBlocker blocker(ui->horizontalSlider);
        ui->horizontalSlider->setMaximum(range.Range_Audio_Volume_Max);
    }
    {
        const QSignalBlocker blocker(ui->listWidget);
        ui->listWidget->clear();
        const JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
        uint16_t index = 0;
        if (mode && m_pController->GetCurAudioWindow(index)) {
            std::vector<uint16_t> rowWindows;
            for (size_t w = 0; w < mode->m_vecWindow.size(); ++w) {
                if (mode->m_vecWindow[w]->Window_Status != 1)
                    continue;
                auto *item = new QListWidgetItem(WindowLabel(w), ui->listWidget);
                item->setSizeHint(QSize(0, kRowHeight));
                rowWindows.push_back(static_cast<uint16_t>(w));
            }
            qDebug() << "initaudiolist" << index;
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
    m_audio.load();
    showSound(m_audio.sentOn(), m_audio.sentVolume());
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
    if (m_pTimer->isActive())
        slidervalueChanged();
    size_t w = 0;
    while (w < mode->m_vecWindow.size() && WindowLabel(w) != item->text())
        ++w;
    if (w == mode->m_vecWindow.size() || w == m_nAudioWindow)
        return;
    m_nAudioWindow = static_cast<uint16_t>(w);
    qDebug() << "on_listWidget_itemClicked" << ui->listWidget->currentRow() << m_nAudioWindow;
    uint16_t index = m_nAudioWindow;
    bool on = false;
    uint16_t volume = 0;
    if (m_pController->SetCurAudioWindow(index, on, volume)) {
        const int result = m_pController->SetAudioWindow();
        emit Audiosource(true, result);
    } else {
        emit Audiosource(false, 0);
    }
    // The new window's own sound is what the processor plays now.
    m_audio.load();
    showSound(on, volume);
}

void volumeMenu::on_horizontalSlider_valueChanged(int value)
{
    if (!m_audio.move(static_cast<uint16_t>(value)))
        return;
    m_pTimer->stop();
    bool on = false;
    uint16_t volume = 0;
    m_audio.current(on, volume);
    showSound(on, volume);
    emit Audiosource(false, 0);
    m_pTimer->start(CommitDelayMs());
}

void volumeMenu::slidervalueChanged()
{
    m_pTimer->stop();
    int result = 0;
    if (!m_audio.commit(result))
        return;
    showSound(m_audio.sentOn(), m_audio.sentVolume());
    emit Audiosource(true, result);
}

void volumeMenu::on_pushButton_2_clicked()
{
    if (!m_pController)
        return;
    m_pTimer->stop();
    bool on = false;
    uint16_t volume = 0;
    const int result = m_audio.toggle(on, volume);
    emit Audiosource(true, result);
    showSound(on, volume);
}

bool volumeMenu::event(QEvent *event)
{
    // Another window became the active one: the menu has done its work.
    if (event->type() == QEvent::ActivationChange && isVisible() && QApplication::activeWindow() != this)
        close();
    return QWidget::event(event);
}

void volumeMenu::closeEvent(QCloseEvent *event)
{
    if (m_pTimer->isActive())
        slidervalueChanged();
    QWidget::closeEvent(event);
}
