// The main window's attribute panel: the selected window's name, mirror,
// layer, black-screen, frozen-frame, level and transparency controls, shown
// from the window's record and written to the processor from here.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/WindowTexts.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiText.h"
#include "ui/mainwindow/MainWindowSupport.h"
#include "ui/workers/RecordOwnership.h"

#include "ui_MainWindow.h"

#include <QPushButton>

#include <vector>

namespace {

// The layer images: up, down, front (top), back (bottom) buttons.
enum LayerImageSet { LayersTop, LayersBottom, LayersMiddle };
const char *const kLayerImages[3][4] = {
    {ResourcePaths::LayerUpOff, ResourcePaths::LayerDown, ResourcePaths::LayerTopOff, ResourcePaths::LayerBottom},
    {ResourcePaths::LayerUp, ResourcePaths::LayerDownOff, ResourcePaths::LayerTop, ResourcePaths::LayerBottomOff},
    {ResourcePaths::LayerUp, ResourcePaths::LayerDown, ResourcePaths::LayerTop, ResourcePaths::LayerBottom},
};

// Mirror buttons normal, hor, ver, hor_ver: the chosen mode's picture, grey
// for the others (all grey for kNoMirrorMode).
const char *const kMirrorImages[4][2] = {
    {ResourcePaths::MirrorNormal, ResourcePaths::MirrorNormalOff},
    {ResourcePaths::MirrorHor, ResourcePaths::MirrorHorOff},
    {ResourcePaths::MirrorVer, ResourcePaths::MirrorVerOff},
    {ResourcePaths::MirrorHorVer, ResourcePaths::MirrorHorVerOff},
};

constexpr uint16_t kNoMirrorMode = 4;

// A style sheet that is set again, even unchanged, is parsed anew and its
// image loaded as a new icon, whose scaled copies pile up in the pixmap
// cache (every read-all selects a window again): set it only when it changes.
void SetPanelImage(QWidget *widget, const char *path)
{
    const QString sheet = QStringLiteral("image: url(") + QString::fromUtf8(path) + QStringLiteral(");border:0px;");
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

std::vector<uint16_t> WindowLevels(const JxKYRModeParas &mode)
{
    std::vector<uint16_t> levels;
    for (const auto &window : mode.m_vecWindow)
        levels.push_back(window->Window_Level);
    return levels;
}

} // namespace

void MainWindow::setMirrorImages(uint16_t mode)
{
    QPushButton *buttons[] = {ui->lbl_mirror_normal, ui->lbl_mirror_hor, ui->lbl_mirror_ver, ui->lbl_mirror_hor_ver};
    for (uint16_t b = 0; b < 4; ++b)
        SetPanelImage(buttons[b], kMirrorImages[b][b == mode ? 0 : 1]);
}

void MainWindow::setLayerImages(int set)
{
    QPushButton *buttons[] = {ui->lbl_cengci_up, ui->lbl_cengci_down, ui->lbl_cengci_front, ui->lbl_cengci_back};
    for (int b = 0; b < 4; ++b)
        SetPanelImage(buttons[b], kLayerImages[set][b]);
}

namespace {

void ShowBlack(Ui::MainWindow *ui, bool on)
{
    SetPanelImage(ui->m_pIL_heiping, on ? ResourcePaths::BlackOn : ResourcePaths::BlackOff);
    ui->label_heipin->setText(on ? Text("黑屏开启") : Text("黑屏"));
}

void ShowFreeze(Ui::MainWindow *ui, bool on)
{
    SetPanelImage(ui->m_pIL_jingzhen, on ? ResourcePaths::FreezeOn : ResourcePaths::FreezeOff);
    ui->label_jing->setText(on ? Text("静帧开启") : Text("静帧"));
}

} // namespace

void MainWindow::initWinAttributes()
{
    RecordOwnership::requireGuiOwns(m_pController, "MainWindow::initWinAttributes");
    if (!showsDeviceValues()) {
        // No window to describe: the panel keeps no name, mirror mode, black
        // screen or frozen frame of one, and the info bar shows its
        // placeholders.
        ui->lineEdit_picname->clear();
        setMirrorImages(kNoMirrorMode);
        ShowFreeze(ui, false);
        ShowBlack(ui, false);
        picqualityBirght();
        return;
    }
    const JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    // The line edit and the spin box lay out their text as soon as it is
    // set. Before the window's first show they still have the platform's
    // font, not the style sheet's, and would lay it out twice, the first time
    // in fonts no one sees: polished first, they lay it out in the font they
    // are shown in. (Both are polished with the window anyway.)
    ui->lineEdit_picname->ensurePolished();
    ui->spinBox->ensurePolished();
    ui->lineEdit_picname->setText(WindowTexts::windowName(*window, m_winid));
    // A name longer than the field shows its beginning, not its end.
    ui->lineEdit_picname->setCursorPosition(0);
    if (window->Window_Rotation <= 3)
        setMirrorImages(window->Window_Rotation);
    ui->label_butouming->setText(QString::number(window->Window_Transparent));
    ui->horizontalSlider->setValue(window->Window_Transparent);
    ui->spinBox->setValue(window->Window_Level);
    const int count = m_pController->DeviceCaps ? m_pController->DeviceCaps->Range_Win_Count : 0;
    if (window->Window_Level == 0)
        setLayerImages(LayersTop);
    else if (window->Window_Level + 1 == count)
        setLayerImages(LayersBottom);
    else
        setLayerImages(LayersMiddle);
    ShowFreeze(ui, window->Window_StaticFrame);
    ShowBlack(ui, window->Window_BlackScreen);
    picqualityBirght();
}

void MainWindow::slot_Black()
{
    toggleWindowFlag(true);
}

void MainWindow::slot_StaticFrame()
{
    toggleWindowFlag(false);
}

void MainWindow::toggleWindowFlag(bool black)
{
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    bool JxKYRWindow::*flag = black ? &JxKYRWindow::Window_BlackScreen : &JxKYRWindow::Window_StaticFrame;
    auto show = [this, black](uint16_t index, bool on) {
        (black ? ShowBlack : ShowFreeze)(ui, on);
        if (m_pCanvas && black)
            m_pCanvas->setWindowBlack(index, on);
        else if (m_pCanvas)
            m_pCanvas->setWindowFreeze(index, on);
    };
    const uint16_t index = m_winid;
    const bool on = !(window->*flag);
    window->*flag = on;
    show(index, on);
    runDeviceOperation(
        black ? Text("设置当前选中画面黑屏") : Text("设置当前选中画面静帧"),
        [black, index](JxKYRController *c) { return black ? c->SetWinBlackScreen(index) : c->SetWinStaticFrame(index); },
        [this, black, flag, index, on, show](int r) {
            if (r == RC_OK) {
                showStatus(black ? Text("设置当前选中画面黑屏成功! ") : Text("设置当前选中画面静帧成功! "), true);
                return;
            }
            // The processor kept its state: so do the record, the panel and the canvas.
            if (JxKYRWindow *still = selectedWindowRecord(); still && m_winid == index) {
                still->*flag = !on;
                show(index, !on);
            }
            showStatus(black ? Text("设置当前选中画面黑屏失败！") : Text("设置当前选中画面静帧失败！"), false);
        });
}

void MainWindow::setMirror(uint16_t mode)
{
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    const uint16_t before = window->Window_Rotation;
    if (m_pCanvas)
        m_pCanvas->setWindowMirror(m_winid, mode);
    window->Window_Rotation = mode;
    setMirrorImages(mode);
    const uint16_t index = m_winid;
    runDeviceOperation(Text("设置当前选中画面的镜像"), [index](JxKYRController *c) { return c->SetWinRotation(index); },
                       [this, index, before](int r) {
                           showResult(r, "设置当前选中画面的镜像成功！! ", "设置当前选中画面的镜像失败！! ");
                           // The processor kept its mirror mode: so do the
                           // record, the panel and the canvas.
                           JxKYRWindow *still = selectedWindowRecord();
                           if (r == RC_OK || !still || m_winid != index)
                               return;
                           still->Window_Rotation = before;
                           if (m_pCanvas && before <= 3)
                               m_pCanvas->setWindowMirror(index, before);
                           setMirrorImages(before <= 3 ? before : kNoMirrorMode);
                       });
}

void MainWindow::slot_acM_normal()
{
    setMirror(0);
}

void MainWindow::slot_acM_hor()
{
    setMirror(1);
}

void MainWindow::slot_acM_vet()
{
    setMirror(2);
}

void MainWindow::slot_acM_horvet()
{
    setMirror(3);
}

void MainWindow::moveWindowLevel(void (JxKYRController::*move)(uint16_t), int layerImages)
{
    if (!selectedWindowRecord())
        return;
    const std::vector<uint16_t> before = WindowLevels(*m_pController->CurrentMode);
    // The controller normalises the levels before it moves one.
    (m_pController->*move)(m_winid);
    ui->spinBox->setValue(selectedWindowRecord()->Window_Level);
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
    setLayerImages(layerImages);
    runDeviceOperation(Text("设置当前选中画面的层级"), [](JxKYRController *c) { return c->SetWinLevels(); },
                       [this, before](int r) {
                           showResult(r, "设置当前选中画面的层级成功！! ", "设置当前选中画面的层级失败！! ");
                           if (r != RC_OK)
                               restoreWindowLevels(before);
                       });
}

void MainWindow::slot_parea_front()
{
    moveWindowLevel(&JxKYRController::MoveWinTop, LayersTop);
}

void MainWindow::slot_parea_back()
{
    moveWindowLevel(&JxKYRController::MoveWinBottom, LayersBottom);
}

void MainWindow::slot_parea_up()
{
    moveWindowLevel(&JxKYRController::MoveWinUp, LayersMiddle);
}

void MainWindow::slot_parea_down()
{
    moveWindowLevel(&JxKYRController::MoveWinDown, LayersMiddle);
}

void MainWindow::on_spinBox_editingFinished()
{
    if (!selectedWindowRecord())
        return;
    const std::vector<uint16_t> before = WindowLevels(*m_pController->CurrentMode);
    m_pController->SetWinLevel(m_winid, static_cast<uint16_t>(ui->spinBox->value()));
    ui->spinBox->setValue(selectedWindowRecord()->Window_Level);
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
    runDeviceOperation(Text("设置当前选中画面的层级"), [](JxKYRController *c) { return c->SetWinLevels(); },
                       [this, before](int r) {
                           showResult(r, "设置当前选中画面的层级成功! ", "设置当前选中画面的层级失败! ",
                                      "通讯协议不支持该命令! ");
                           if (r != RC_OK)
                               restoreWindowLevels(before);
                       });
}

// The processor kept its window levels: so do the records, the canvas's
// order and the panel.
void MainWindow::restoreWindowLevels(const std::vector<uint16_t> &levels)
{
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode || mode->m_vecWindow.size() != levels.size())
        return;
    for (std::size_t i = 0; i < levels.size(); ++i)
        mode->m_vecWindow[i]->Window_Level = levels[i];
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
}

void MainWindow::on_horizontalSlider_sliderReleased()
{
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    const int value = ui->horizontalSlider->value();
    const uint16_t before = window->Window_Transparent;
    ui->label_butouming->setText(QString::number(value));
    window->Window_Transparent = static_cast<uint16_t>(value);
    const uint16_t index = m_winid;
    runDeviceOperation(Text("设置当前选中画面的透明度"),
                       [index](JxKYRController *c) { return c->SetWinTransparent(index); },
                       [this, value, index, before](int r) {
                           if (r == RC_OK) {
                               ui->label_butouming->setText(QString::number(value));
                               showStatus(Text("设置当前选中画面的透明度成功! "), true);
                               return;
                           }
                           // The processor kept its transparency: so do the
                           // record and the panel.
                           if (JxKYRWindow *still = selectedWindowRecord(); still && m_winid == index) {
                               still->Window_Transparent = before;
                               ui->horizontalSlider->setValue(before);
                               ui->label_butouming->setText(QString::number(before));
                           }
                           showStatus(Text("设置当前选中画面的透明度失败! "), false);
                       });
}
