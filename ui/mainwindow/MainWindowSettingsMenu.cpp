// The main window's advanced menu for the processor's settings: built anew
// from the current controller after every connection change and toggle, with
// the factory submenu (LCD language, VGA ADC and DDC, EDID reset, factory
// reset), the more submenu (switch effect, boot logo, key lock, WiFi, time)
// and the windows it opens (test pattern, firmware, about, demo, schedule).

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/connection/Dig_tip_notnull.h"
#include "ui/connection/Frm_demomode.h"
#include "ui/connection/Frm_firmware.h"
#include "ui/connection/KYRVersion.h"
#include "ui/connection/startingLogo.h"
#include "ui/settings/Frm_colortest.h"
#include "ui/settings/Frm_jihuadingshi.h"
#include "ui/texts/StatusText.h"
#include "ui/widgets/QImageButton.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <iterator>
#include <vector>

namespace {

// The LCD languages by index, as the language submenu names them.
const char *const kLcdLanguageNames[] = {"中文", "英文", "俄文", "越南文"};
// Before the processor's language a dot, before the others three blanks.
const char kLcdLanguageMarker[] = "● ";
const char kLcdLanguageBlank[] = "   ";
// Input type 4 of the input-source type table.
constexpr uint16_t kVgaInputType = 4;

const char kEdidResetWarning[] = "复位EDID参数后，视频处理器所有输入的EDID\n将被恢复出厂设置，是否继续？";


// The source tree lists the current mode's sources: whether one is a VGA input.
bool ShowsVgaSource(const JxKYRController *controller)
{
    if (!controller || !controller->CurrentMode)
        return false;
    for (const auto &source : controller->CurrentMode->m_vecSource)
        if (source && source->Source_Type == kVgaInputType)
            return true;
    return false;
}

const JxKYRDeviceCaps *CapsOfController(const JxKYRController *controller)
{
    return controller ? controller->DeviceCaps.get() : nullptr;
}

// What the progress line calls an entry: its success text up to "成功".
QString ActionLabel(const char *success)
{
    return Text(success).section(Text("成功"), 0, 0);
}

} // namespace

void MainWindow::runSettingAction(int (JxKYRController::*operation)(), const char *success, const char *failure)
{
    runDeviceOperation(
        ActionLabel(success), [operation](JxKYRController *c) { return (c->*operation)(); },
        [this, success, failure](int result) { showResult(result, success, failure); });
}

void MainWindow::runSettingToggle(bool JxKYRController::*flag, int (JxKYRController::*send)(), const char *onOk,
                                  const char *onFailed, const char *offOk, const char *offFailed)
{
    if (!m_pController)
        return;
    const bool on = !(m_pController->*flag);
    const char *ok = on ? onOk : offOk;
    const char *failed = on ? onFailed : offFailed;
    m_pController->*flag = on;
    const bool started = runDeviceOperation(
        ActionLabel(ok), [send](JxKYRController *c) { return (c->*send)(); },
        [this, flag, on, ok, failed](int result) {
            if (result != RC_OK && m_pController)
                m_pController->*flag = !on;
            showResult(result, ok, failed);
            initAdvancedMenu();
        });
    if (!started)
        m_pController->*flag = !on;
}

void MainWindow::initAdvancedMenu()
{
    // A toggle rebuilds the menu from inside one of its entries: the old
    // menus go once control is back in the event loop.
    if (m_pAdvancedMenu)
        m_pAdvancedMenu->deleteLater();
    JxKYRController *controller = m_pController;
    const JxKYRDeviceCaps *caps = CapsOfController(controller);

    m_pAdvancedMenu = new QMenu(this);
    m_pAdvancedMenu->setFixedWidth(150);
    auto submenu = [this](int width) {
        auto *menu = new QMenu(m_pAdvancedMenu);
        menu->setFixedWidth(width);
        return menu;
    };
    auto entry = [this](QMenu *menu, const char *text, void (MainWindow::*slot)()) {
        QAction *action = menu->addAction(Text(text));
        if (slot)
            connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu *factory = submenu(150);
    m_pLanguageEntry = entry(factory, "语言", nullptr);
    m_pLanguageMenu = nullptr;
    if (ShowsVgaSource(controller)) {
        entry(factory, "VGA ADC校正", &MainWindow::slot_factory_vgaadc);
        entry(factory, "VGA DDC烧写", &MainWindow::slot_factory_vgaddc);
    }
    entry(factory, "复位EDID参数", &MainWindow::slot_factory_ResetEDID);
    entry(factory, "工厂复位", &MainWindow::slot_factory_reset);

    QMenu *effect = submenu(100);
    entry(effect, "无缝切换", &MainWindow::slot_effect_static);
    entry(effect, "淡入淡出", &MainWindow::slot_effect_fade);

    QMenu *more = submenu(130);
    entry(more, "切换特效 ", nullptr)->setMenu(effect);
    entry(more, "开机logo ", &MainWindow::slot_logo);
    if (controller)
        entry(more, controller->Keyboard_Lock ? "按钮锁  开启 " : "按钮锁  关闭 ", &MainWindow::slot_Keyboardlock);
    entry(more, "WIFI ", &MainWindow::slot_WIFIHide);
    entry(more, "校时 ", &MainWindow::slot_CheckTime);
    // The demo-mode and schedule forms have no other way in.
    more->addSeparator();
    entry(more, "演示模式", &MainWindow::slot_advM_demomode);
    entry(more, "定时任务", &MainWindow::slot_advM_timerwork);

    if (controller) {
        if (caps && caps->Enable_Point)
            entry(m_pAdvancedMenu, "点对点输出", &MainWindow::slot_advM_ptpout);
        if (caps && caps->Enable_WiFiScreen)
            entry(m_pAdvancedMenu, "投屏设备切换", &MainWindow::slot_advM_tpdevicechange);
        if (caps && caps->Enable_USBList)
            entry(m_pAdvancedMenu, "USB设置", &MainWindow::slot_advM_usbset);
        m_pAdvancedMenu->addSeparator();
        slot_factory_language();
    }
    entry(m_pAdvancedMenu, "测试图", &MainWindow::slot_advM_colortest);
    m_pAdvancedMenu->addSeparator();
    entry(m_pAdvancedMenu, "设备固件升级", &MainWindow::slot_advM_firmware);
    entry(m_pAdvancedMenu, "工厂设置", nullptr)->setMenu(factory);
    entry(m_pAdvancedMenu, "更多", nullptr)->setMenu(more);
    entry(m_pAdvancedMenu, "关于", &MainWindow::slot_Version);
}

void MainWindow::advancedconfigmenu()
{
    if (!m_pAdvancedMenu)
        return;
    QImageButton *button = m_pBtnAdvanced;
    const QPoint at = button->mapToGlobal(button->pos()) - QPoint(button->x(), 0) + QPoint(0, button->height());
    m_pAdvancedMenu->popup(at);
}

void MainWindow::slot_factory_language()
{
    if (!m_pLanguageEntry)
        return;
    // Rebuilt from inside one of its own entries: the old one goes later.
    if (m_pLanguageMenu)
        m_pLanguageMenu->deleteLater();
    m_pLanguageMenu = new QMenu(m_pAdvancedMenu);
    m_pLanguageMenu->setFixedWidth(100);

    std::vector<uint16_t> languages;
    if (const JxKYRDeviceCaps *caps = CapsOfController(m_pController))
        caps->GetLcdLanguages(languages);
    if (languages.empty())
        m_pLanguageMenu->addAction(Text("无"));
    for (uint16_t language : languages) {
        if (language >= std::size(kLcdLanguageNames))
            continue;
        const bool current = m_pController->LCDLanguage == language;
        QAction *action = m_pLanguageMenu->addAction(Text(current ? kLcdLanguageMarker : kLcdLanguageBlank) +
                                                     Text(kLcdLanguageNames[language]));
        connect(action, &QAction::triggered, this, &MainWindow::slot_padvconfig_factory_Childlanguage);
    }
    m_pLanguageEntry->setMenu(m_pLanguageMenu);
}

void MainWindow::slot_padvconfig_factory_Childlanguage()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!m_pController || !action)
        return;
    const uint16_t before = m_pController->LCDLanguage;
    for (uint16_t language = 0; language < std::size(kLcdLanguageNames); ++language) {
        if (action->text().contains(Text(kLcdLanguageNames[language]))) {
            m_pController->LCDLanguage = language;
            break;
        }
    }
    const uint16_t requested = m_pController->LCDLanguage;
    const bool started = runDeviceOperation(
        Text("视频处理器LCD的语言"), [](JxKYRController *c) { return c->SetLCDLanguage(); },
        [this, before, requested](int result) {
            if (result != RC_OK) {
                // The marker stays on what the processor shows: the language
                // it reported when it refused the choice, else the one before.
                if (result != RC_LCD_LANGUAGE || m_pController->LCDLanguage == requested)
                    m_pController->LCDLanguage = before;
                showStatus(Text("视频处理器LCD的语言失败! "), false);
                return;
            }
            slot_factory_language();
            showStatus(Text("视频处理器LCD的语言成功! "), true);
        });
    if (!started)
        m_pController->LCDLanguage = before;
}

void MainWindow::slot_CheckTime()
{
    runSettingAction(&JxKYRController::SetDeviceTime, "视频处理器校时成功! ", "视频处理器校时失败! ");
}

void MainWindow::slot_factory_vgaadc()
{
    runSettingAction(&JxKYRController::CorrectVGAADC, "视频处理器VGA ADC校正成功! ", "视频处理器VGA ADC校正失败! ");
}

void MainWindow::slot_factory_vgaddc()
{
    runSettingAction(&JxKYRController::WriteVGADDC, "视频处理器VGA DDC烧写成功! ", "视频处理器VGA DDC烧写失败! ");
}

void MainWindow::slot_advM_tpdevicechange()
{
    runDeviceOperation(Text("视频处理器切换投屏设备"), [](JxKYRController *c) { return c->SwitchCastDevice(); },
                       [this](int result) {
                           // The switch reads the parameters back: the views show them.
                           showController(m_pController);
                           showResult(result, "视频处理器切换投屏设备成功! ", "视频处理器切换投屏设备失败! ",
                                      "通讯协议不支持该功能! ");
                       });
}

void MainWindow::slot_factory_ResetEDID()
{
    // Every input's EDID goes back to its factory value: asked first.
    if (!m_pController || !AskConfirmation(nullptr, Text("复位EDID参数"), Text(kEdidResetWarning)))
        return;
    runDeviceOperation(Text("视频处理器复位EDID参数"), [](JxKYRController *c) { return c->ResetEDID(); },
                       [this](int result) {
                           if (result != RC_OK) {
                               showStatus(Text("视频处理器复位EDID参数失败! "), false);
                               return;
                           }
                           initSourceTree();
                           showStatus(Text("视频处理器复位EDID参数成功! "), true);
                       });
}

// The prompt's own text is the factory-reset warning; it deletes itself once
// answered, and cancelling sends nothing.
void MainWindow::slot_factory_reset()
{
    if (!m_pController)
        return;
    auto *prompt = new Dig_tip_notnull;
    prompt->setWindowTitle(Text("工厂复位"));
    connect(prompt, &Dig_tip_notnull::comfire, this, [this] {
        if (!m_pController)
            return;
        runDeviceOperation(Text("视频处理器DSP参数工厂复位"), [](JxKYRController *c) { return c->FactoryResetDSP(); },
                           [this](int result) {
                               // The parameters were read back after the reset,
                               // whatever it gave: every view shows them.
                               showController(m_pController);
                               if (result == RC_OK) {
                                   showStatus(Text("视频处理器DSP参数工厂复位成功！! "), true);
                                   return;
                               }
                               showStatus(Text("视频处理器DSP参数工厂复位失败！! "), false);
                               ShowInformation(this, Text("视频处理器DSP参数工厂复位失败！"));
                           });
    });
    prompt->show();
}

void MainWindow::slot_Keyboardlock()
{
    if (!m_pController)
        return;
    runSettingToggle(&JxKYRController::Keyboard_Lock, &JxKYRController::SetKeyboardLock, "修改视频处理器按键锁锁定成功！! ",
                     "修改视频处理器按键锁锁定失败！! ", "修改视频处理器按键锁解锁成功！! ", "修改视频处理器按键锁解锁失败！! ");
}

void MainWindow::slot_WIFIHide()
{
    if (!m_pController)
        return;
    runSettingToggle(&JxKYRController::WIFI_Hide, &JxKYRController::SetWIFIHide, "修改视频处理器WIFI屏蔽成功! ",
                     "修改视频处理器WIFI屏蔽失败! ", "修改视频处理器wifi开启成功! ", "修改视频处理器wifi开启失败! ");
}

// The windows the menu opens: each without parent, deleting itself when closed.
void MainWindow::slot_advM_colortest()
{
    (new Frm_colortest(m_pController, nullptr))->show();
}

void MainWindow::slot_advM_firmware()
{
    (new Frm_firmware(m_pController, nullptr))->show();
}

void MainWindow::slot_logo()
{
    (new startingLogo(m_pController, nullptr))->show();
}

// Opens a new version box without parent; it deletes itself when closed.
void MainWindow::slot_Version()
{
    (new KYRVersion(nullptr))->show();
}

void MainWindow::slot_advM_timerwork()
{
    (new Frm_jihuadingshi(nullptr))->show();
}

void MainWindow::slot_advM_demomode()
{
    (new Frm_demomode(nullptr))->show();
}

// The point-to-point output and USB settings entries do nothing.
void MainWindow::slot_advM_ptpout() {}
void MainWindow::slot_advM_usbset() {}
