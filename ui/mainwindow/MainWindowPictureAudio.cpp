// The main window's picture, audio and LED entries of the info bar: the LED
// screen dialogs and their results, picture quality, the brightness and volume
// popups and the texts they leave on their buttons, the device-output switch,
// the add-window or layout button of the window mode, and the switch effects.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "ui/canvas/Frm_ledpara.h"
#include "ui/canvas/LedEditOut.h"
#include "ui/common/Logging.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiText.h"
#include "ui/mainwindow/MainWindowSupport.h"
#include "ui/settings/Dig_volume.h"
#include "ui/settings/Frm_picquality.h"
#include "ui/settings/volumeMenu.h"
#include "ui/widgets/QImageButton.h"

#include "ui_MainWindow.h"

#include <QLabel>

namespace {

const char kLedModeDebug[] = "m_nWindow_Mode";

// Where a popup of an info-bar button goes: below the button, its left edge
// under the button's.
QPoint BelowButton(const QWidget *button)
{
    const QPoint p = button->pos();
    const QPoint g = button->mapToGlobal(p);
    return QPoint(g.x() - p.x(), g.y() + button->height());
}

// The slider popup of the brightness (audio false) or of the volume, shown
// at a place on the screen. It closes once another window is active and
// goes once its sends, which sender runs, have been answered.
Dig_volume *OpenSliderPopup(QWidget *owner, WorkerOwner *sender, JxKYRController *controller, bool audio,
                            const QPoint &at)
{
    auto *popup = new Dig_volume(controller, owner);
    popup->sendThrough(sender);
    popup->setMode(audio);
    popup->move(at);
    popup->show();
    return popup;
}

// The device-output switch for Output_Status 1 (on) and 0 (off); any other
// value leaves the icon as it is.
void ShowOutputIcon(QImageButton *button, uint16_t status)
{
    if (status == 1)
        button->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::SwitchOn)));
    else if (status == 0)
        button->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::SwitchOff)));
}

int OpenWindowCount(const JxKYRModeParas &mode)
{
    int count = 0;
    for (const auto &window : mode.m_vecWindow)
        count += window->Window_Status == 1 ? 1 : 0;
    return count;
}

} // namespace

// The LED screen dialog of the model: the splicing editor for more than one
// output, else the size dialog, whatever the window mode.
void MainWindow::slot_ledpara()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    qCDebug(lcShell) << kLedModeDebug << m_pController->CurrentMode->Window_Mode;
    QWidget *dialog = nullptr;
    if (m_pController->DeviceCaps && m_pController->DeviceCaps->Range_LED_OutCount > 1) {
        auto *editor = new LedEditOut(m_pController);
        connect(editor, &LedEditOut::KYRledChange, this, &MainWindow::ledEdit);
        connect(editor, &LedEditOut::KYRledwinChange, this, &MainWindow::ledwinEdit);
        connect(editor, &LedEditOut::stopPainter, this, &MainWindow::stopPainter);
        dialog = editor;
    } else {
        auto *sizes = new Frm_ledpara(m_pController);
        sizes->initLedPara();
        connect(sizes, &Frm_ledpara::KYRledChange, this, &MainWindow::ledEdit);
        connect(sizes, &Frm_ledpara::KYRledwinChange, this, &MainWindow::ledwinEdit);
        connect(sizes, &Frm_ledpara::stopPainter, this, &MainWindow::stopPainter);
        dialog = sizes;
    }
    dialog->show();
}

void MainWindow::ledEdit(int result, bool bcancel)
{
    showLedResult(result, bcancel, "设置LED屏参成功! ", "设置LED屏参失败! ");
}

void MainWindow::ledwinEdit(int result, bool bcancel)
{
    showLedResult(result, bcancel, "设置LED屏参和画面布局成功! ", "设置LED屏参成功,设置画面布局失败! ");
}

void MainWindow::showLedResult(int result, bool bcancel, const char *okText, const char *failText)
{
    const uint16_t kept = m_winid;
    auto showScreen = [this, kept] {
        createselcetform();
        initWinList();
        initWinListshow();
        SelectArea(kept);
    };
    if (result != 0) {
        // The views show what the processor kept, not what was refused.
        if (rereadAfterRefusal(Text(failText).section(Text("失败"), 0, 0) + Text("失败"), Text(failText), showScreen))
            return;
    } else if (!bcancel) {
        showStatus(Text(okText), true);
    }
    showScreen();
    if (m_pController && m_pController->CurrentMode)
        m_pBtnLed->setText(Text("LED屏: ") + QString::number(m_pController->CurrentMode->LED_W) + QStringLiteral("*") +
                           QString::number(m_pController->CurrentMode->LED_H));
}

void MainWindow::slot_picquality()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    // Deletes itself when closed; with the window at the latest.
    auto *dialog = new Frm_picquality(m_pController, this);
    dialog->initPicquality();
    connect(dialog, &Frm_picquality::picqualityBirght, this, &MainWindow::picqualityBirght);
    connect(dialog, &Frm_picquality::failedAfterClose, this, [this](const QString &text) { showStatus(text, false); });
    dialog->show();
}

void MainWindow::picqualityBirght()
{
    if (!showsDeviceValues()) {
        // Nothing read from a processor: unknown, not the records' defaults;
        // the pictures and the window button as the bar starts.
        m_pBtnLed->setText(Text(kLedUnknown));
        m_pBtnBrightness->setText(Text(kBrightnessUnknown));
        m_pBtnVolume->setText(Text(kVolumeUnknown));
        m_pBtnVolume->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::SoundOn)));
        m_pBtnOutput->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::SwitchOn)));
        disconnect(m_pBtnAddWindow, &QPushButton::clicked, this, &MainWindow::slot_Editpic);
        disconnect(m_pBtnAddWindow, &QPushButton::clicked, this, &MainWindow::slot_addpic);
        m_pBtnAddWindow->setText(Text("添加画面"));
        return;
    }
    const JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    if (!mode)
        return;
    m_pBtnLed->setText(Text("LED屏: ") + QString::number(mode->LED_W) + QStringLiteral("*") + QString::number(mode->LED_H));
    m_pBtnBrightness->setText(Text("亮度: ") + QString::number(mode->Birghtness));
    audiovoluation();
    ShowOutputIcon(m_pBtnOutput, mode->Output_Status);

    disconnect(m_pBtnAddWindow, &QPushButton::clicked, this, &MainWindow::slot_Editpic);
    disconnect(m_pBtnAddWindow, &QPushButton::clicked, this, &MainWindow::slot_addpic);
    qCDebug(lcShell) << kLedModeDebug << mode->Window_Mode;
    if (mode->Window_Mode != 0) {
        m_pBtnAddWindow->setText(Text("编辑画面布局"));
        connect(m_pBtnAddWindow, &QPushButton::clicked, this, &MainWindow::slot_Editpic);
    } else {
        m_pBtnAddWindow->setText(Text("添加画面"));
        connect(m_pBtnAddWindow, &QPushButton::clicked, this, &MainWindow::slot_addpic);
    }
    // Values an operation changed on the processor and did not read back:
    // unknown, as where no processor reported them.
    if (valuesUnread()) {
        m_pBtnLed->setText(Text(kLedUnknown));
        m_pBtnBrightness->setText(Text(kBrightnessUnknown));
        m_pBtnVolume->setText(Text(kVolumeUnknown));
    }
}

void MainWindow::audiovoluation()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    uint16_t window = 0;
    const bool hasAudioWindow = m_pController->GetCurAudioWindow(window);
    bool on = false;
    uint16_t volume = 0;
    m_pController->GetCurAudio(on, volume);
    const QString prefix = hasAudioWindow ? Text("画面") + QString::number(window + 1) + Text("音量: ") : Text("音量: ");
    m_pBtnVolume->setText(prefix + Text(on ? "开" : "关"));
    m_pBtnVolume->setPixmap(QPixmap(QString::fromUtf8(on ? ResourcePaths::SoundOn : ResourcePaths::SoundOff)));
}

void MainWindow::slot_Bright()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    Dig_volume *popup = OpenSliderPopup(this, m_pWorker, m_pController, false, BelowButton(m_pBtnBrightness));
    connect(popup, &Dig_volume::changeBirghtness, this, &MainWindow::slot_BirghtnessEdit);
}

void MainWindow::slot_BirghtnessEdit(bool sent, int result)
{
    showPopupResult(sent, result, "设置视频处理器亮度成功！", "设置视频处理器亮度失败！");
    if (!m_pController || !m_pController->CurrentMode)
        return;
    qCDebug(lcShell) << "m_nBirghtness" << m_pController->CurrentMode->Birghtness;
    m_pBtnBrightness->setText(Text("亮度: ") + QString::number(m_pController->CurrentMode->Birghtness));
}

void MainWindow::slot_volume()
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    uint16_t window = 0;
    if (m_pController->GetCurAudioWindow(window)) {
        // The previous list goes once a change it still holds has been sent
        // and answered.
        if (m_pVolumeMenu) {
            m_pVolumeMenu->close();
            m_pVolumeMenu.release()->deleteWhenSent();
        }
        m_pVolumeMenu = std::make_unique<volumeMenu>(m_pController);
        m_pVolumeMenu->sendThrough(m_pWorker);
        m_pVolumeMenu->resize(m_pVolumeMenu->width(), 35 * OpenWindowCount(*m_pController->CurrentMode));
        m_pVolumeMenu->move(BelowButton(m_pBtnVolume));
        connect(m_pVolumeMenu.get(), &volumeMenu::Audiosource, this, &MainWindow::slot_Audiosource);
        m_pVolumeMenu->show();
        // Its loss of activation closes it: it has to have it first.
        m_pVolumeMenu->activateWindow();
        return;
    }
    Dig_volume *popup =
        OpenSliderPopup(this, m_pWorker, m_pController, true, BelowButton(m_pBtnVolume) + QPoint(100, 0));
    connect(popup, &Dig_volume::Audiosource, this, &MainWindow::slot_Audiosource);
}

void MainWindow::slot_Audiosource(bool sent, int result)
{
    showPopupResult(sent, result, "设置视频处理器音频参数成功！", "设置视频处理器音频参数失败！");
    audiovoluation();
}

void MainWindow::slot_shebeishuchu()
{
    JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    if (!mode)
        return;
    const uint16_t before = mode->Output_Status;
    if (before == 1)
        mode->Output_Status = 0;
    else if (before == 0)
        mode->Output_Status = 1;
    ShowOutputIcon(m_pBtnOutput, mode->Output_Status);
    runDeviceOperation(Text("设置视频处理器设备输出"), [](JxKYRController *c) { return c->SetOutputStatus(); },
                       [this, before](int result) {
                           if (result == 0) {
                               showStatus(Text("设置视频处理器设备输出成功！"), true);
                               return;
                           }
                           showStatus(Text("设置视频处理器设备输出失败！"), false);
                           // The processor kept its output: the switch shows that again.
                           if (JxKYRModeParas *still = m_pController ? m_pController->CurrentMode.get() : nullptr)
                               still->Output_Status = before;
                           ShowOutputIcon(m_pBtnOutput, before);
                       });
}

void MainWindow::slot_effect_static()
{
    setSwitchEffect(0, "设置切换特效无缝切换成功！! ", "设置切换特效无缝切换失败！! ");
}

void MainWindow::slot_effect_fade()
{
    setSwitchEffect(1, "设置切换特效淡入淡出成功！! ", "设置切换特效淡入淡出失败！! ");
}

void MainWindow::setSwitchEffect(uint16_t effect, const char *okText, const char *failText)
{
    if (!m_pController || !m_pController->CurrentMode)
        return;
    // The record keeps the choice on failure; the next read corrects it.
    m_pController->CurrentMode->SwitchEffect = effect;
    runSettingAction(&JxKYRController::SetSwitchEffect, okText, failText);
}
